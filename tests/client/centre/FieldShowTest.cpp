/*
 * Tests drive the field-visibility dialog TFrm_FieldShow against a real database on both engines.
 * Each test opens the dialog for a grid key, moves entries between SrcList (the hidden rows) and
 * DstList (the shown rows) with its buttons, confirms or cancels, then reads T_FieldShow back to
 * see which show flags changed. The FieldShow helpers find lists and buttons by object name and
 * query the table directly. FieldShowFromTheFrame opens the dialog through the main window's
 * action instead, and checks what the centre's grid looks like once the dialog closes. Messages
 * are checked through ports.
 */
#include "client/centre/CentreWindows.h"
#include "client/centre/FieldShowStore.h"
#include "client/centre/TFrm_FieldShow.h"
#include "common/SqlText.h"
#include "tests/client/support/FrameTest.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>

using namespace crm;
using namespace crm::client;

namespace {

class FieldShow : public test::ClientTest
{
protected:
    // Returns the dialog after load(), so callers always see both lists filled. The default key is
    // lower case while the seed rows store Custom, which exercises the key lookup.
    std::unique_ptr<TFrm_FieldShow> open(const QString& key = "custom")
    {
        auto w = std::make_unique<TFrm_FieldShow>(conn(), key);
        w->load();
        return w;
    }
    // Every helper finds widgets by object name, so these tests depend on the dialog keeping those
    // names.
    static QListWidget* list(QDialog& w, const char* name)
    {
        return w.findChild<QListWidget*>(name);
    }
    static QStringList entries(QDialog& w, const char* name)
    {
        QStringList out;
        QListWidget* l = list(w, name);
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }
    static void click(QDialog& w, const char* name) { w.findChild<QPushButton*>(name)->click(); }
    // The selection is cleared first so only the given rows end up selected. Rows are indices into
    // the list's current order, which shifts after each move.
    static void select(QDialog& w, const char* name, std::initializer_list<int> rows)
    {
        QListWidget* l = list(w, name);
        l->clearSelection();
        for (int r : rows)
            l->item(r)->setSelected(true);
    }
    // id and show of every row of a grid, in id order.
    QList<std::pair<qint64, int>> flags(const QString& table = "Custom")
    {
        QList<std::pair<qint64, int>> out;
        QSqlQuery q = conn().query(
            "select id, show from T_FieldShow where TableName=" + sql::q(table) + " order by id");
        while (q.next())
            out << std::pair(q.value(0).toLongLong(), q.value(1).toInt());
        return out;
    }
    // Adds a Tel row with the given caption and flag and returns its new id. Table names go
    // through sql::q and captions through conn().literal.
    qint64 addRow(const QString& table, const QString& caption, int show)
    {
        return conn().insert("insert into T_FieldShow (TableName,Field,Name,Width,show,ShowID) "
                             "values (" +
                                 sql::q(table) + ",'Tel'," + conn().literal(caption) + ",80," +
                                 sql::num(qint64(show)) + ",99)",
                             "id");
    }
    int count(const QString& sql) { return conn().scalar(sql).toInt(); }
};

TEST_P(FieldShow, ListsTheGridsRowsWhateverTheSpellingOfItsKey)
{
    // Hiding the Tel row guarantees at least one hidden entry. The asserts then make sure the seed
    // data has enough rows of each kind.
    conn().exec("update T_FieldShow set show=0 where TableName='Custom' and Field='Tel'");
    const int shown = count("select count(*) from T_FieldShow where TableName='Custom' and show=1");
    const int hidden =
        count("select count(*) from T_FieldShow where TableName='Custom' and show=0");
    ASSERT_GT(shown, 2);
    ASSERT_GT(hidden, 0);
    // The same counts for all three spellings show that the key is matched regardless of case.
    for (const char* key : {"custom", "CUSTOM", "Custom"}) {
        auto w = open(key);
        EXPECT_EQ(w->windowTitle(), "选择显示的字段");
        EXPECT_EQ(list(*w, "SrcList")->count(), hidden) << key;
        EXPECT_EQ(list(*w, "DstList")->count(), shown) << key;
        EXPECT_TRUE(entries(*w, "SrcList").contains("电话"));
    }
    // The contact grid's rows are its own.
    auto contacts = open("contact");
    // The Contact lists add up to that grid's own row count, not to Custom's.
    EXPECT_EQ(list(*contacts, "DstList")->count() + list(*contacts, "SrcList")->count(),
              count("select count(*) from T_FieldShow where TableName='Contact'"));
}

TEST_P(FieldShow, EntriesMoveBetweenTheListsAndTheButtonsFollow)
{
    auto w = open();
    ASSERT_FALSE(entries(*w, "SrcList").isEmpty());
    // Once SrcList is empty, both right-moving buttons are disabled and only the left ones stay
    // usable.
    click(*w, "SP_allright");
    const QStringList dst = entries(*w, "DstList");
    ASSERT_GE(dst.size(), 4);
    EXPECT_TRUE(entries(*w, "SrcList").isEmpty());
    EXPECT_FALSE(w->findChild<QPushButton*>("SP_right")->isEnabled());
    EXPECT_FALSE(w->findChild<QPushButton*>("SP_allright")->isEnabled());
    EXPECT_TRUE(w->findChild<QPushButton*>("SP_left")->isEnabled());

    // "<": the selected entries, from the last one backwards, to the end of the other list.
    select(*w, "DstList", {0, 2});
    // Say dst is [a,b,c,d]. Selecting rows 0 and 2 appends c and then a to SrcList, giving [c,a].
    // DstList keeps [b,d] with b selected.
    click(*w, "SP_left");
    EXPECT_EQ(entries(*w, "SrcList"), (QStringList{dst[2], dst[0]}));
    EXPECT_EQ(list(*w, "DstList")->count(), dst.size() - 2);
    EXPECT_TRUE(list(*w, "DstList")->item(0)->isSelected()); // the first remaining one
    EXPECT_TRUE(w->findChild<QPushButton*>("SP_right")->isEnabled());

    // A double-click moves the entry under the cursor back.
    select(*w, "SrcList", {1});
    // SrcList is [dst[2], dst[0]] here. The double-click on row 1 returns dst[0] to the end of
    // DstList and leaves [dst[2]].
    Q_EMIT list(*w, "SrcList")->itemDoubleClicked(list(*w, "SrcList")->item(1));
    EXPECT_EQ(entries(*w, "SrcList"), QStringList{dst[2]});
    EXPECT_EQ(entries(*w, "DstList").last(), dst[0]);

    // Emptying DstList disables both left buttons. Moving everything right restores the full
    // count.
    click(*w, "SP_allleft");
    EXPECT_TRUE(entries(*w, "DstList").isEmpty());
    EXPECT_FALSE(w->findChild<QPushButton*>("SP_left")->isEnabled());
    EXPECT_FALSE(w->findChild<QPushButton*>("SP_allleft")->isEnabled());
    click(*w, "SP_allright");
    EXPECT_EQ(list(*w, "DstList")->count(), dst.size());
    EXPECT_TRUE(entries(*w, "SrcList").isEmpty());
}

TEST_P(FieldShow, ConfirmWritesEveryRowByItsKeyAndStaysOpen)
{
    // Two rows of one caption: hiding one leaves the other shown.
    const qint64 first = addRow("Custom", "重复标题", 1);
    const qint64 second = addRow("Custom", "重复标题", 1);
    auto w = open();
    int closed = 0;
    // Counts finished signals, to prove that OK leaves the dialog open.
    QObject::connect(w.get(), &QDialog::finished, [&closed] { ++closed; });
    const QStringList dst = entries(*w, "DstList");
    select(*w, "DstList", {int(dst.indexOf("重复标题"))});
    click(*w, "SP_left");

    // Closing without 确定 changes nothing.
    const auto before = flags();
    {
        // The second dialog is edited, cancelled and destroyed inside this scope, before the table
        // is checked.
        auto other = open();
        select(*other, "DstList", {0});
        click(*other, "SP_left");
        click(*other, "Btn_Cancel");
    }
    EXPECT_EQ(flags(), before);

    click(*w, "Btn_OK");
    EXPECT_EQ(ports.lastText(), "修改完成！");
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(count("select show from T_FieldShow where id=" + sql::num(first)), 0);
    EXPECT_EQ(count("select show from T_FieldShow where id=" + sql::num(second)), 1);
    // An index-wise comparison is valid because no rows were added or removed since the snapshot.
    // Exactly one flag, the first duplicate's, may differ.
    const auto after = flags();
    int changed = 0;
    for (int i = 0; i < after.size(); ++i)
        changed += after[i] != before[i];
    EXPECT_EQ(changed, 1);

    // Moved back and confirmed again in the same window.
    select(*w, "SrcList", {int(entries(*w, "SrcList").indexOf("重复标题"))});
    click(*w, "SP_right");
    click(*w, "Btn_OK");
    EXPECT_EQ(flags(), before);
}

TEST_P(FieldShow, AtLeastOneColumnStaysShown)
{
    const auto before = flags();
    auto w = open();
    // Hiding everything yields a warning and no write. Calling saveFieldVisibility directly, with
    // no ids in its first list and one in its second, throws db::DbError, so the rule also holds
    // outside the dialog.
    click(*w, "SP_allleft");
    click(*w, "Btn_OK");
    EXPECT_EQ(ports.lastText(), "至少要选择一个显示的字段！");
    EXPECT_EQ(flags(), before);
    EXPECT_THROW(centre::saveFieldVisibility(conn(), "custom", {}, {before[0].first}), db::DbError);
    EXPECT_EQ(flags(), before);
}

TEST_P(FieldShow, AFailureLeavesNothingHalfWritten)
{
    const auto before = flags();
    auto w = open();
    // Everything hidden but the last entry, whose row another user removes meanwhile.
    QListWidget* dst = list(*w, "DstList");
    dst->clearSelection();
    // The loop bound i + 1 < count selects every entry except the last.
    for (int i = 0; i + 1 < dst->count(); ++i)
        dst->item(i)->setSelected(true);
    click(*w, "SP_left");
    ASSERT_EQ(dst->count(), 1);
    // The last entry's row id comes from its Qt::UserRole data. That row is deleted behind the
    // dialog's back, so the save meets a missing row.
    conn().exec("delete from T_FieldShow where id=" +
                sql::num(dst->item(0)->data(Qt::UserRole).toLongLong()));
    const auto remaining = flags();

    // A Critical message appears, and the table still equals the snapshot taken after the delete.
    // So the hides queued for the other rows were not kept either.
    click(*w, "Btn_OK");
    ASSERT_FALSE(ports.shown.empty());
    EXPECT_EQ(ports.shown.back().icon, QMessageBox::Critical);
    EXPECT_NE(ports.lastText(), "修改完成！");
    EXPECT_EQ(flags(), remaining); // the hidden ones were not written either
    EXPECT_EQ(remaining.size(), before.size() - 1);
}

TEST_P(FieldShow, HostileCaptionsAndKeysNeverBreakAStatement)
{
    if (engine() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(conn());
    // The captions carry a quote, a percent sign, a comment marker, backslashes and a
    // 300-character string. All of them must round-trip unchanged.
    const QStringList captions = {"O'Brien", "100%", "a -- b", "C:\\x\\", QString(300, u'长')};
    QList<qint64> ids;
    for (const QString& c : captions)
        ids << addRow("contact", c, 1);
    auto w = open("Contact");
    for (const QString& c : captions)
        EXPECT_TRUE(entries(*w, "DstList").contains(c)) << c.left(10).toStdString();
    click(*w, "SP_allleft");
    // Only the first four captions go back to DstList, so row i must end with show equal to i < 4.
    // The long caption stays hidden.
    for (const QString& c : captions.mid(0, 4)) {
        const int row = int(entries(*w, "SrcList").indexOf(c));
        select(*w, "SrcList", {row});
        click(*w, "SP_right");
    }
    click(*w, "Btn_OK");
    EXPECT_EQ(ports.lastText(), "修改完成！");
    for (int i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(count("select show from T_FieldShow where id=" + sql::num(ids[i])), i < 4);
        EXPECT_EQ(
            conn().scalar("select Name from T_FieldShow where id=" + sql::num(ids[i])).toString(),
            captions[i]);
    }
    // A key of no grid lists nothing.
    auto none = open("cus'tom%");
    EXPECT_EQ(list(*none, "DstList")->count() + list(*none, "SrcList")->count(), 0);
}

// The window as the centre's pop-up command opens it: closing rebuilds the centre's grid.
class FieldShowFromTheFrame : public test::FrameTest
{
};

TEST_P(FieldShowFromTheFrame, ClosingRebuildsTheCentresGrid)
{
    open();
    // Registering the real dialog lets the ShowGridCust action open TFrm_FieldShow itself.
    registerCentreWindows(main->windows()); // the real window in place of the stand-in
    action("Cust_CustContact")->trigger();
    test::StandInCentre* c = centre();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(action("ShowGridCust")->isEnabled());
    const int shown = conn()
                          .scalar("select count(*) from T_FieldShow where TableName='Custom' "
                                  "and show=1")
                          .toInt();
    QString hidden;
    // The callback runs when the dialog is shown. It hides the first shown entry, confirms (which
    // keeps the dialog open), then cancels to close it, and returns the result.
    ports.onNextDialog([&](QDialog& d) {
        QListWidget* dst = d.findChild<QListWidget*>("DstList");
        dst->clearSelection();
        dst->item(0)->setSelected(true);
        hidden = dst->item(0)->text();
        d.findChild<QPushButton*>("SP_left")->click();
        d.findChild<QPushButton*>("Btn_OK")->click();
        d.findChild<QPushButton*>("Btn_Cancel")->click();
        return d.result();
    });
    action("ShowGridCust")->trigger();
    EXPECT_EQ(ports.dialogsShown.last(), "crm::client::TFrm_FieldShow");
    // After closing, the grid has one column fewer than the shown rows, and none of its columns
    // carries the hidden title.
    EXPECT_EQ(c->grid->columnCount(), shown - 1);
    for (int i = 0; i < c->grid->columnCount(); ++i)
        EXPECT_NE(c->grid->column(i).title, hidden);
}

// Each fixture is instantiated once per database engine.
CRM_ON_BOTH_ENGINES(FieldShow);
CRM_ON_BOTH_ENGINES(FieldShowFromTheFrame);

} // namespace
