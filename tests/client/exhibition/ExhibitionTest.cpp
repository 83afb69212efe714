/*
 * Drives the exhibition management window, the exhibition search window and the exhibition store
 * against a real database on each engine. The main window's dialogs and message boxes are answered
 * through FrameTest's ports. The Exhibitions fixture registers the real exhibition windows and
 * seeds three exhibitions, one of them with no project group. Tests trigger toolbar actions by
 * object name and fill the edit panel. They then check the window mode, the enabled actions, the
 * messages in ports.shown, and the rows left in T_Exhibition and the tables that name exhibitions.
 * One plain test checks renameInNameList alone, and one saves a single name from several threads
 * at once.
 */
#include "client/core/Names.h"
#include "client/core/TFrm_Data.h"
#include "client/exhibition/ExhibitionStore.h"
#include "client/exhibition/ExhibitionWindows.h"
#include "client/exhibition/TFrm_Exhibition.h"
#include "client/exhibition/TfrmSearchExhibit.h"
#include "client/main/TFrm_Main.h"
#include "common/Gbk.h"
#include "common/SqlText.h"
#include "common/ui/DataGrid.h"
#include "tests/client/support/FrameTest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <QThread>
#include <atomic>

#include <memory>
#include <thread>

using namespace crm;
using namespace crm::client;
namespace ex = crm::client::exhibition;

namespace {

class Exhibitions : public test::FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The seeds run after open(), so each test starts with exactly three exhibition rows.
        open();
        registerExhibitionWindows(main->windows()); // the real windows over the stand-ins
        addExhibition("2025春展", "默认项目组", "综合展");
        addExhibition("秋季展", "默认项目组二", "专业展");
        addExhibition("无组展", {}, "综合展");
    }

    void addExhibition(const QString& name, const QString& project, const QString& type,
                       const QString& year = "2025", const QDate& start = {2025, 4, 1})
    {
        // The code is the first two characters of the name, and empty for 无组展. A null project is
        // written as SQL null. The end date is three days after the start, so the default run is
        // 2025-04-01 to 2025-04-04; the date cases in the search test rely on this.
        conn().exec(QStringLiteral("insert into T_Exhibition (ExhibitionCode, ExhibitionName, "
                                   "ProjectName, F_Type, YearMonth, StartDate, EndDate) "
                                   "values (%1, %2, %3, %4, %5, %6, %7)")
                        .arg(sql::q(name == "无组展" ? "" : name.left(2)), sql::q(name),
                             project.isNull() ? "null" : sql::q(project), sql::q(type),
                             sql::q(year), sql::date(start), sql::date(start.addDays(3))));
    }
    qint64 idOf(const QString& name)
    {
        return conn()
            .scalar(QStringLiteral("select F_ID from T_Exhibition where ExhibitionName=%1")
                        .arg(sql::q(name)))
            .toLongLong();
    }
    int count(const QString& sql) { return conn().scalar(sql).toInt(); }
    QString text(const QString& sql) { return conn().scalar(sql).toString(); }

    // Makes the window without going through the main window's action, so a test can call its
    // methods and read its grid directly.
    std::unique_ptr<TFrm_Exhibition> window(bool picking = false)
    {
        auto w = std::make_unique<TFrm_Exhibition>(*main);
        w->setPicking(picking);
        w->prepare();
        return w;
    }
    static QStringList names(db::Dataset& list)
    {
        QStringList n;
        for (int r = 0; r < list.recordCount(); ++r)
            n << list.textAt(r, list.fieldIndex("ExhibitionName"));
        return n;
    }
    // Sets the name, category and project group that saving validates. The default group is the
    // first seeded group.
    static void fill(TFrm_Exhibition& w, const QString& name, const QString& type,
                     const QString& project = "默认项目组")
    {
        w.findChild<QLineEdit*>("Edit_Name")->setText(name);
        w.findChild<QLineEdit*>("Edit_Type")->setText(type);
        w.findChild<QComboBox*>("Cmb_Project")->setEditText(project);
    }
    // QAction::trigger does nothing while the action is disabled, so pressing a disabled action
    // leaves the window unchanged.
    static void press(TFrm_Exhibition& w, const char* action)
    {
        w.findChild<QAction*>(action)->trigger();
    }
};

TEST_P(Exhibitions, AnAdministratorKeepsExhibitionsFromTheMainWindow)
{
    // The handler runs when the main window shows the management dialog, and its return value
    // stands as the dialog's result.
    ports.onNextDialog([&](QDialog& d) {
        auto& w = dynamic_cast<TFrm_Exhibition&>(d);
        EXPECT_EQ(w.windowTitle(), "展会管理");
        // Rows without a project group are listed too.
        EXPECT_EQ(names(*w.grid()->dataset()), (QStringList{"无组展", "2025春展", "秋季展"}));
        EXPECT_FALSE(w.findChild<QAction*>("T_Save")->isEnabled());
        EXPECT_FALSE(w.findChild<QAction*>("T_XDing")->isVisible());

        press(w, "T_Add");
        // Adding fills the dates with 2026-03-10, the day the window takes as today in this
        // fixture.
        EXPECT_EQ(w.findChild<QDateEdit*>("Date_Start")->date(), QDate(2026, 3, 10));
        fill(w, "2026春展", "综合展");
        w.findChild<QLineEdit*>("Edit_YearMonth")->setText("2026-04");
        w.findChild<QDateEdit*>("Date_Start")->setDate({2026, 4, 8});
        w.findChild<QDateEdit*>("Date_End")->setDate({2026, 4, 11});
        press(w, "T_Save");
        // Ready for the next one: an empty panel with today's dates, still adding.
        EXPECT_EQ(w.mode(), TFrm_Exhibition::Mode::Adding);
        EXPECT_EQ(w.findChild<QLineEdit*>("Edit_Name")->text(), "");
        EXPECT_EQ(w.findChild<QDateEdit*>("Date_End")->date(), QDate(2026, 3, 10));
        fill(w, "2026秋展", "专业展");
        press(w, "T_Save");
        press(w, "T_Cancel");
        EXPECT_EQ(w.mode(), TFrm_Exhibition::Mode::Browsing);
        w.grab().save(QStringLiteral("%1/exhibition-%2.png")
                          .arg(test::scratchDir(), engine() == db::Engine::SQLite ? "s" : "p"));
        press(w, "T_Exit");
        return w.result();
    });
    action(names::A_Exhibit)->trigger();
    ASSERT_EQ(ports.dialogsShown.size(), 1);
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    // Three seeded rows plus the two saved here.
    EXPECT_EQ(count("select count(*) from T_Exhibition"), 5);
    EXPECT_EQ(text("select YearMonth from T_Exhibition where ExhibitionName='2026春展'"),
              "2026-04");
    EXPECT_EQ(text("select ProjectName from T_Exhibition where ExhibitionName='2026秋展'"),
              "默认项目组");
    // A new exhibition gets a code of its own, in the order added.
    const QString first = text("select ExhibitionCode from T_Exhibition where "
                               "ExhibitionName='2026春展'");
    const QString second = text("select ExhibitionCode from T_Exhibition where "
                                "ExhibitionName='2026秋展'");
    // Codes are six characters long, and the later code compares greater as text.
    EXPECT_EQ(first.size(), 6);
    EXPECT_LT(first, second);
}

TEST_P(Exhibitions, SavingChecksNameDuplicatesAndCategoryInOrder)
{
    auto w = window();
    // Each refusal must show one information box captioned 询问 and leave focus on the offending
    // field, or on no widget at all. The list is then cleared for the next step.
    const auto expectRefused = [&](const QString& message, const char* focus) {
        ASSERT_FALSE(ports.shown.empty());
        EXPECT_EQ(ports.shown.back().text, message);
        EXPECT_EQ(ports.shown.back().caption, "询问");
        EXPECT_EQ(ports.shown.back().icon, QMessageBox::Information);
        EXPECT_EQ(QApplication::focusWidget() == nullptr ||
                      QApplication::focusWidget()->objectName() == focus,
                  true);
        ports.shown.clear();
    };
    press(*w, "T_Add");
    // These three saves show the order of the checks: first a blank name, then a name already in
    // use, then a blank category. Each time, the fields checked later are still invalid.
    fill(*w, "  ", "");
    press(*w, "T_Save");
    expectRefused("请输入展会名称", "Edit_Name");
    fill(*w, "2025春展", "");
    press(*w, "T_Save");
    expectRefused("展会名称重复,请您换一个展会名称!", "Edit_Name");
    fill(*w, "2025春展二", " ");
    press(*w, "T_Save");
    expectRefused("请输入展会类别名称", "Edit_Type");
    EXPECT_EQ(w->mode(), TFrm_Exhibition::Mode::Adding);
    // None of the refused saves wrote a row.
    EXPECT_EQ(count("select count(*) from T_Exhibition"), 3);

    // Editing without changing the name saves; a name another row has is refused.
    press(*w, "T_Cancel");
    w->grid()->dataset()->locate("ExhibitionName", "秋季展");
    press(*w, "T_Edit");
    EXPECT_EQ(w->findChild<QLineEdit*>("Edit_Name")->text(), "秋季展");
    // The row being edited cannot be deleted meanwhile, nor the panel cleared for a new one.
    EXPECT_FALSE(w->findChild<QAction*>("T_Del")->isEnabled());
    // remove() and add() are called directly because their actions are disabled. While editing,
    // neither shows a message nor leaves the edited values.
    w->remove();
    EXPECT_TRUE(ports.shown.empty());
    EXPECT_FALSE(w->findChild<QAction*>("T_Add")->isEnabled());
    w->add();
    EXPECT_EQ(w->mode(), TFrm_Exhibition::Mode::Editing);
    EXPECT_EQ(w->findChild<QLineEdit*>("Edit_Name")->text(), "秋季展");
    w->findChild<QLineEdit*>("Edit_YearMonth")->setText("2025-10");
    press(*w, "T_Save");
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_EQ(w->mode(), TFrm_Exhibition::Mode::Browsing);
    EXPECT_EQ(text("select YearMonth from T_Exhibition where ExhibitionName='秋季展'"), "2025-10");
    press(*w, "T_Edit");
    // Renaming to another row's name is refused, and the window stays in editing.
    w->findChild<QLineEdit*>("Edit_Name")->setText("2025春展");
    press(*w, "T_Save");
    expectRefused("展会名称重复,请您换一个展会名称!", "Edit_Name");
    EXPECT_EQ(w->mode(), TFrm_Exhibition::Mode::Editing);
}

TEST_P(Exhibitions, RenamingCarriesTheRecordsAndDeletingRefusesWhileTheyExist)
{
    // One row in each of the three tables that name an exhibition gives the count of 3 in the
    // refusal.
    conn().exec("insert into T_Exhibit (F_CustCode, F_ExhibitName) values (1, '秋季展')");
    conn().exec("insert into T_Finance (F_CustCode, F_ExhibitName) values (1, '秋季展')");
    conn().exec("insert into T_Image (F_ExhibitName, F_Name) values ('秋季展', 'a.jpg')");
    auto w = window();
    w->grid()->dataset()->locate("ExhibitionName", "秋季展");
    // The confirmation is answered Yes, so the refusal that follows comes from the record check.
    ports.answerNext(QMessageBox::Yes);
    press(*w, "T_Del");
    ASSERT_EQ(ports.shown.size(), 2u);
    EXPECT_EQ(ports.shown[0].text, "您确定要删除这条展会记录吗?");
    EXPECT_EQ(ports.shown[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(ports.shown[1].text, "展会“秋季展”已有 3 条服务记录或图片，不能删除");
    EXPECT_EQ(count("select count(*) from T_Exhibition where ExhibitionName='秋季展'"), 1);

    // The rename moves all three records to the new name.
    press(*w, "T_Edit");
    w->findChild<QLineEdit*>("Edit_Name")->setText("2025秋季展");
    press(*w, "T_Save");
    EXPECT_EQ(count("select count(*) from T_Exhibit where F_ExhibitName='2025秋季展'"), 1);
    EXPECT_EQ(count("select count(*) from T_Finance where F_ExhibitName='2025秋季展'"), 1);
    EXPECT_EQ(count("select count(*) from T_Image where F_ExhibitName='2025秋季展'"), 1);
    EXPECT_EQ(count("select count(*) from T_Exhibit where F_ExhibitName='秋季展'"), 0);

    // Without records it goes; "No" keeps it.
    w->grid()->dataset()->locate("ExhibitionName", "无组展");
    ports.shown.clear();
    ports.answerNext(QMessageBox::No);
    press(*w, "T_Del");
    EXPECT_EQ(count("select count(*) from T_Exhibition"), 3);
    ports.answerNext(QMessageBox::Yes);
    press(*w, "T_Del");
    EXPECT_EQ(count("select count(*) from T_Exhibition"), 2);
    EXPECT_EQ(names(*w->grid()->dataset()).size(), 2);
    // Deleting an id with no row throws ExhibitionError.
    EXPECT_THROW(ex::deleteExhibition(conn(), 999), ex::ExhibitionError);
}

TEST_P(Exhibitions, RenamingRewritesTheCustomersWantedExhibitionsInTheSameTransaction)
{
    // Customer 9001 wants two exhibitions on CRLF-separated lines. The name of 9002 only begins
    // with the old name, 9003 is marked Trash 1, and 9004 has no list.
    conn().exec("insert into T_Exhibit (F_CustCode, F_ExhibitName) values (9001, '秋季展')");
    conn().exec("insert into Custom (CustCode, Company, F_ExhibitName, Trash) values "
                "(9001, '甲', '2025春展' || chr(13) || chr(10) || '秋季展', 0), "
                "(9002, '乙', '秋季展国际', 0), (9003, '丙', '秋季展', 1), (9004, '丁', null, 0)");
    const auto wanted = [this](int code) {
        return conn()
            .scalar(QStringLiteral("select F_ExhibitName from Custom where CustCode=%1").arg(code))
            .toString();
    };
    auto w = window();
    w->grid()->dataset()->locate("ExhibitionName", "秋季展");

    // A failure on the way leaves the exhibition and its records under the old name.
    conn().exec("alter table Custom rename to Custom_away");
    press(*w, "T_Edit");
    w->findChild<QLineEdit*>("Edit_Name")->setText("2025秋季展");
    press(*w, "T_Save");
    ASSERT_FALSE(ports.shown.empty());
    // The typed name stays in the panel, so saving again after the table is restored retries the
    // same rename.
    EXPECT_EQ(w->mode(), TFrm_Exhibition::Mode::Editing);
    conn().exec("alter table Custom_away rename to Custom");
    EXPECT_EQ(count("select count(*) from T_Exhibition where ExhibitionName='秋季展'"), 1);
    EXPECT_EQ(count("select count(*) from T_Exhibit where F_ExhibitName='秋季展'"), 1);

    ports.shown.clear();
    press(*w, "T_Save");
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_EQ(count("select count(*) from T_Exhibit where F_ExhibitName='2025秋季展'"), 1);
    // Only the matching line is replaced, and the CRLF between the lines is kept.
    EXPECT_EQ(wanted(9001), "2025春展\r\n2025秋季展");
    EXPECT_EQ(wanted(9002), "秋季展国际"); // another exhibition's name
    EXPECT_EQ(wanted(9003), "2025秋季展"); // the recycle bin's customers come back right
    EXPECT_TRUE(conn().scalar("select F_ExhibitName from Custom where CustCode=9004").isNull());
}

TEST(ExhibitionNameList, WholeLinesAreRenamedAndEverythingElseKept)
{
    // The text is split on CR, LF or CRLF, and each separator is kept. A line equal to the old
    // name apart from surrounding spaces gets the new name between the same spaces. Lines that
    // only contain the name, such as 国际秋季展 or 秋季展2, stay as they are, and empty or blank-line
    // input comes back unchanged.
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"秋季展", "新展"},
        {"春展\r\n秋季展\r\n秋季展国际", "春展\r\n新展\r\n秋季展国际"},
        {"  秋季展 \n春展\n", "  新展 \n春展\n"},
        {"秋季展\r春展\r秋季展", "新展\r春展\r新展"},
        {"国际秋季展\n秋季展2", "国际秋季展\n秋季展2"},
        {"", ""},
        {"\n\n", "\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ex::renameInNameList(QString::fromUtf8(c.text), "秋季展", "新展"),
                  QString::fromUtf8(c.expected));
    }
    // Names compare as the database compares them: without regard to letter case.
    EXPECT_EQ(ex::renameInNameList("EXPO\nexpo 2025", "Expo", "Fair"), "Fair\nexpo 2025");
}

TEST_P(Exhibitions, TwoClientsAddingOneNameAtOnceMakeOneRow)
{
    // Each client opens its own connection from settings read once on the test thread.
    const db::ConnectionSettings s = settings();
    std::atomic<int> ready{0};
    std::atomic<int> refused{0};
    std::atomic<int> failed{0};
    constexpr int kClients = 4;
    // Qt's own threads: database connections made in adopted threads can hang the exit.
    std::vector<std::unique_ptr<QThread>> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back(QThread::create([&] {
            db::Connection c;
            if (!c.open(s)) {
                ++failed;
                return;
            }
            // Each client counts itself ready and then waits until all four are, so the saves
            // overlap as closely as the threads allow.
            ++ready;
            while (ready < kClients)
                std::this_thread::yield();
            try {
                // Id 0 makes a new row, as the final count of one row shows.
                ex::saveExhibition(c, 0, {{"ExhibitionName", "2026春展"}, {"F_Type", "综合展"}});
            } catch (const ex::ExhibitionError& e) {
                // Only the duplicate-name message counts as a refusal; any other error counts as a
                // failure.
                if (e.message() == ex::duplicateNameMessage())
                    ++refused;
                else
                    ++failed;
            } catch (const std::exception&) {
                ++failed;
            }
        }));
    for (auto& t : clients)
        t->start();
    for (auto& t : clients)
        t->wait();
    EXPECT_EQ(failed, 0);
    // Exactly one insert succeeds, and the other three are refused rather than failing.
    EXPECT_EQ(refused, kClients - 1);
    EXPECT_EQ(count("select count(*) from T_Exhibition where ExhibitionName='2026春展'"), 1);
    // Letter case does not make a second name either.
    ex::saveExhibition(conn(), 0, {{"ExhibitionName", "Expo"}});
    EXPECT_THROW(ex::saveExhibition(conn(), 0, {{"ExhibitionName", "EXPO"}}), ex::ExhibitionError);
}

TEST_P(Exhibitions, TheManagersListKeepsTheNamesChosen)
{
    addUser("张三", "x");
    addUser("李四", "x");
    // The user added with 0 does not appear among the names offered below.
    addUser("停用", "x", 0);
    // The stored list uses the full-width comma and names 旧人, who is not a user. The list still
    // offers that name and ticks it.
    conn().exec("update T_Exhibition set F_Managers='李四，旧人' where ExhibitionName='2025春展'");
    auto w = window();
    w->grid()->dataset()->locate("ExhibitionName", "2025春展");
    auto* field = w->findChild<QLineEdit*>("Edit_Managers");
    auto* list = w->findChild<QListWidget*>("List_Managers");
    auto* button = w->findChild<QToolButton*>("Btn_Managers");
    button->click(); // browsing: the panel is disabled, nothing opens
    EXPECT_TRUE(list->isHidden());

    press(*w, "T_Edit");
    button->click();
    ASSERT_FALSE(list->isHidden());
    QStringList ticked;
    QStringList offered;
    for (int i = 0; i < list->count(); ++i) {
        offered << list->item(i)->text();
        if (list->item(i)->checkState() == Qt::Checked)
            ticked << list->item(i)->text();
    }
    // The users come first, and 旧人 is offered only because the stored field names it.
    EXPECT_EQ(offered, (QStringList{"Admin", "张三", "李四", "旧人"}));
    EXPECT_EQ(ticked, (QStringList{"李四", "旧人"}));
    // Ticks 张三 and unticks 旧人. Closing the list writes the ticked names to the field in list
    // order, joined by the full-width comma.
    list->item(1)->setCheckState(Qt::Checked);
    list->item(3)->setCheckState(Qt::Unchecked);
    button->click();
    EXPECT_TRUE(list->isHidden());
    EXPECT_EQ(field->text(), "张三，李四");
    press(*w, "T_Save");
    EXPECT_EQ(text("select F_Managers from T_Exhibition where ExhibitionName='2025春展'"),
              "张三，李四");

    press(*w, "T_Edit");
    button->click();
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
    button->click();
    // With nothing ticked, the field is emptied.
    EXPECT_EQ(field->text(), "");
}

TEST_P(Exhibitions, TheCategoryIsPickedFromTheCodeTableAndMissingDatesStayEmpty)
{
    // Replaces the code picker. The dialog's object name records the kind, a + for multiple choice
    // and the current value, and the result is two categories joined by the full-width comma.
    main->windows().pickers().code.setDialog(
        [](WindowHost& host, const CodePickRequest& request) {
            auto d = std::make_unique<QDialog>(host.hostWidget());
            d->setObjectName(request.kind + (request.multiple ? "+" : "") + "|" + request.current);
            return d;
        },
        [](QDialog&) { return PickedCode{"综合展，专业展"}; });
    ports.onNextDialog([](QDialog& d) {
        // Kind 4, multiple choice, with the current category of 2025春展.
        EXPECT_EQ(d.objectName(), "4+|综合展");
        return int(QDialog::Accepted);
    });
    auto w = window();
    w->grid()->dataset()->locate("ExhibitionName", "2025春展");
    auto* type = w->findChild<QLineEdit*>("Edit_Type");
    QTest::mouseDClick(type, Qt::LeftButton); // browsing: nothing opens
    EXPECT_TRUE(ports.dialogsShown.isEmpty());
    press(*w, "T_Edit");
    QTest::mouseDClick(type, Qt::LeftButton);
    EXPECT_EQ(type->text(), "综合展，专业展");
    press(*w, "T_Save");
    EXPECT_EQ(text("select F_Type from T_Exhibition where ExhibitionName='2025春展'"),
              "综合展，专业展");
    // The signing date the row never had is not invented by the save.
    EXPECT_EQ(count("select count(*) from T_Exhibition where F_Date is null"), 3);
}

TEST_P(Exhibitions, HostileNamesAreStoredVerbatimOrRefused)
{
    // The escape setting is applied to data->connection(), the connection this check reads through
    // with literal().
    if (engine() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(data->connection());
    const QString inputs[] = {"O'Brien 展",
                              "100%",
                              "a -- b",
                              "x'); delete from T_Exhibition; --",
                              "back\\slash",
                              QString::fromUtf8("\xF0\x9F\x98\x80"),
                              QString(300, QLatin1Char('x'))};
    auto w = window();
    press(*w, "T_Add");
    // Three seeded rows; each stored input adds one.
    int rows = 3;
    for (const QString& input : inputs) {
        SCOPED_TRACE(input.left(20).toStdString());
        ports.shown.clear();
        fill(*w, input, input.left(20));
        press(*w, "T_Save");
        // An input should be saved only when GBK round-trips it unchanged and it fits in 200 GBK
        // bytes. For example, 300 x's take 300 bytes, so that input must be refused with a single
        // message.
        const bool fits = gbk::decode(gbk::encode(input)) == input && gbk::byteLength(input) <= 200;
        if (fits) {
            EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
            EXPECT_EQ(count(QStringLiteral("select count(*) from T_Exhibition where "
                                           "ExhibitionName=%1")
                                .arg(data->connection().literal(input))),
                      1);
            ++rows;
        } else {
            ASSERT_EQ(ports.shown.size(), 1u);
            // A refusal shows something other than a critical box, and the row count stays the
            // same.
            EXPECT_NE(ports.shown[0].icon, QMessageBox::Critical);
        }
        EXPECT_EQ(count("select count(*) from T_Exhibition"), rows);
    }
}

TEST_P(Exhibitions, PickingModeReturnsTheChosenExhibition)
{
    // In picking mode the T_XDing action is shown and add, edit and delete are disabled.
    // Double-clicking a row accepts with that exhibition.
    ports.onNextDialog([&](QDialog& d) {
        auto& w = dynamic_cast<TFrm_Exhibition&>(d);
        EXPECT_TRUE(w.findChild<QAction*>("T_XDing")->isVisible());
        for (const char* a : {"T_Add", "T_Edit", "T_Del"})
            EXPECT_FALSE(w.findChild<QAction*>(a)->isEnabled()) << a;
        w.grid()->dataset()->locate("ExhibitionName", "秋季展");
        emit w.grid()->rowDoubleClicked(w.grid()->currentRow());
        return w.result();
    });
    // With fromManagement the picker opens TFrm_Exhibition; without it, the later test shows that
    // TfrmSearchExhibit opens instead.
    const auto picked = main->windows().pickers().exhibition(*main, {.fromManagement = true});
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->name, "秋季展");
    // The code is the first two characters of the name, as addExhibition writes it.
    EXPECT_EQ(picked->code, "秋季");
    // A second call with no handler queued returns nothing.
    EXPECT_FALSE(main->windows().pickers().exhibition(*main, {.fromManagement = true}));
}

TEST_P(Exhibitions, TheSearchKeepsAUserToTheOwnGroupExactly)
{
    // A fourth exhibition in the default group, running 2024-05-01 to 2024-05-04, tells the year
    // and date filters apart.
    addExhibition("默认展", "默认项目组", "综合展", "2024", {2024, 5, 1});
    SessionContext& s = main->session();
    // A user who may not cross projects gets the group box fixed to their own group.
    s.mayCrossProjects = false;
    s.project = "默认项目组";
    TfrmSearchExhibit d(data->connection(), s);
    d.prepare();
    auto* project = d.findChild<QComboBox*>("Cmb_Project");
    EXPECT_FALSE(project->isEnabled());
    EXPECT_EQ(project->currentText(), "默认项目组");
    // Not the group "默认项目组二", nor the exhibitions without a group.
    EXPECT_EQ(names(d.results()), (QStringList{"2025春展", "默认展"}));
    d.findChild<QLineEdit*>("Edit_Year")->setText("2024");
    d.findChild<QPushButton*>("Btn_Search")->click();
    EXPECT_EQ(names(d.results()), QStringList{"默认展"});

    struct Case
    {
        const char* type;
        const char* year;
        QDate from;
        QDate to;
        QStringList expected;
    };
    // A user who may cross projects sees all four rows in a fresh search.
    s.mayCrossProjects = true;
    TfrmSearchExhibit all(data->connection(), s);
    all.prepare();
    EXPECT_EQ(all.results().recordCount(), 4);
    // Type matches as a substring, and % is matched as a literal character, so it finds nothing;
    // year must match exactly. A start date keeps rows that start on or after it, and an end date
    // keeps rows that end on or before it. So 2025-04-04 keeps the rows ending that day, while
    // 2025-04-03 keeps only 默认展, which ended in 2024. Quotes in the filters match nothing and
    // raise no error.
    const Case cases[] = {
        {"综合", "", {}, {}, {"2025春展", "无组展", "默认展"}},
        {"%", "", {}, {}, {}},
        {"", "2025", {}, {}, {"2025春展", "秋季展", "无组展"}},
        {"", "", {2025, 1, 1}, {}, {"2025春展", "秋季展", "无组展"}},
        {"", "", {}, {2025, 4, 4}, {"2025春展", "秋季展", "无组展", "默认展"}},
        {"", "", {}, {2025, 4, 3}, {"默认展"}},
        {"x'--", "'", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.year);
        all.findChild<QComboBox*>("Cmb_Type")->setEditText(c.type);
        all.findChild<QLineEdit*>("Edit_Year")->setText(c.year);
        all.findChild<QCheckBox*>("Chk_Start")->setChecked(c.from.isValid());
        all.findChild<QCheckBox*>("Chk_End")->setChecked(c.to.isValid());
        if (c.from.isValid())
            all.findChild<QDateEdit*>("Date_Start")->setDate(c.from);
        if (c.to.isValid())
            all.findChild<QDateEdit*>("Date_End")->setDate(c.to);
        all.search();
        QStringList got = names(all.results());
        got.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(got, expected);
    }
    // None of the searches showed a message.
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
}

TEST_P(Exhibitions, TheSearchPickerReturnsTheDoubleClickedName)
{
    ports.onNextDialog([](QDialog& d) {
        auto& s = dynamic_cast<TfrmSearchExhibit&>(d);
        EXPECT_EQ(s.windowTitle(), "查询");
        EXPECT_FALSE(s.findChild<QCheckBox*>("Chk_Start")->isChecked());
        // The start filter is off, and its date is 2026-02-08, 30 days before the 2026-03-10 that
        // the adding window used as today.
        EXPECT_EQ(s.findChild<QDateEdit*>("Date_Start")->date(), QDate(2026, 2, 8));
        s.results().locate("ExhibitionName", "秋季展");
        emit s.grid()->rowDoubleClicked(s.grid()->currentRow());
        return s.result();
    });
    const auto picked = main->windows().pickers().exhibition(*main);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->name, "秋季展");
    ports.onNextDialog([](QDialog& d) {
        auto& s = dynamic_cast<TfrmSearchExhibit&>(d);
        s.findChild<QLineEdit*>("Edit_Year")->setText("1999");
        s.search();
        // Year 1999 lists nothing, so a double-click on row 0 chooses nothing and the picker
        // returns empty.
        emit s.grid()->rowDoubleClicked(0); // nothing listed: nothing chosen
        return s.result();
    });
    EXPECT_FALSE(main->windows().pickers().exhibition(*main).has_value());
}

CRM_ON_BOTH_ENGINES(Exhibitions);

} // namespace
