/*
 * Tests the code-centre lists kept in T_Code, the code picker that other editors open, and the
 * base-code window with its project-group page, on each database engine. The CodeTables fixture
 * adds codes, reads name columns by SQL and reads what a dialog's grid shows. It also queues a
 * scripted handler for the next modal dialog through ports, which records every message box and
 * answers them in turn. CodePicker builds a main window whose registered centre windows serve pick
 * requests, and BaseCodes opens a TFrm_Other whose per-page models are typed into directly.
 * ProjectGroups seeds customers, exhibitions and a hotel that name project groups, so renames and
 * deletes can be checked against every table holding a copy of the name.
 */
#include "client/centre/BaseCodeModel.h"
#include "client/centre/CentreWindows.h"
#include "client/centre/CodeStore.h"
#include "client/centre/TCodeEditorFrm.h"
#include "client/centre/TFrm_Other.h"
#include "client/centre/TFrm_PickCode.h"
#include "client/core/ChangeNotices.h"
#include "client/core/TFrm_Data.h"
#include "client/main/TFrm_Main.h"
#include "common/SqlText.h"
#include "common/ui/DataGrid.h"
#include "tests/client/support/ClientTest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>

using namespace crm;
using namespace crm::client;

namespace {

// Base fixture: conn(), engine() and ports come from test::ClientTest. ports keeps each shown
// message's text, caption, icon and default button, and hands out queued answers and dialog
// handlers in order.
class CodeTables : public test::ClientTest
{
protected:
    // Code 0 asks saveCode for a new row. The returned code is what tests locate, edit and delete
    // by, so two rows of one name still stay apart.
    qint64 addCode(int item, const QString& name, const QString& attribute = {})
    {
        return centre::saveCode(conn(), {0, item, name, attribute});
    }
    // First column of each row, in the query's own order; a query with no rows gives an empty
    // list.
    QStringList names(const QString& sql)
    {
        QStringList out;
        QSqlQuery q = conn().query(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Ordered by F_Code, so comparing with shown() also checks that the centre lists its rows by
    // code.
    QStringList itemNames(int item)
    {
        return names(
            QStringLiteral("select F_Name from T_Code where F_Item=%1 order by F_Code").arg(item));
    }
    // A NULL scalar, such as max() over no rows, converts to 0.
    qint64 number(const QString& sql) { return conn().scalar(sql).toLongLong(); }
    static ui::DataGrid* grid(QDialog& d) { return d.findChild<ui::DataGrid*>("DBGrid1"); }
    static QAction* action(QDialog& d, const char* name) { return d.findChild<QAction*>(name); }
    // The list's names in the order shown.
    static QStringList shown(QDialog& d)
    {
        // Reads F_Name of every record in the grid's dataset, in record order, which is the order
        // on screen.
        db::Dataset& ds = *grid(d)->dataset();
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.textAt(r, ds.fieldIndex("F_Name"));
        return out;
    }
    // The code editor the next dialog is: the name (and the attribute control) typed in, then
    // 确定. Answers what the editor answered.
    void typeIntoNextEditor(const QString& name, const char* attributeControl = nullptr,
                            const QString& attribute = {})
    {
        // Captures by value because the handler runs later, when the action opens the editor,
        // after temporaries passed here are gone.
        ports.onNextDialog([=](QDialog& d) {
            d.findChild<QLineEdit*>("Edit_Name")->setText(name);
            if (attributeControl) {
                // For a combo box the item with that text is selected; findText gives -1 when no
                // item matches, which leaves no selection.
                if (auto* combo = d.findChild<QComboBox*>(attributeControl))
                    combo->setCurrentIndex(combo->findText(attribute));
                else
                    d.findChild<QLineEdit*>(attributeControl)->setText(attribute);
            }
            // Clicking OK lets the real editor validate and save, so refusals reach ports as
            // message boxes.
            d.findChild<QPushButton*>("Btn_OK")->click();
            // The dialog's own result goes back to the caller, so a refused save looks like a
            // cancelled editor to the list.
            return d.result();
        });
    }
};

// In managing mode the pick action and the multi-select panel are hidden and 添加 is shown; list 10
// has only code and name columns.
TEST_P(CodeTables, AnAdministratorKeepsAListInTheCodeCentre)
{
    auto w = TFrm_PickCode::forManaging(conn(), "10", nullptr);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "联系主题编码中心");
    EXPECT_FALSE(action(*w, "T_XDing")->isVisible());
    EXPECT_TRUE(action(*w, "T_Add")->isVisible());
    EXPECT_TRUE(w->findChild<QWidget*>("Panel_Multi")->isHidden());
    EXPECT_EQ(grid(*w)->columnCount(), 2); // no attribute column for this list
    EXPECT_EQ(shown(*w), itemNames(10));

    // 添加: stored trimmed, under the next code, and the list shows it as the current row.
    const qint64 highest = number("select max(F_Code) from T_Code");
    typeIntoNextEditor("  电话回访  ");
    action(*w, "T_Add")->trigger();
    EXPECT_EQ(ports.dialogsShown.last(), "crm::client::TCodeEditorFrm");
    // Looking the row up by the trimmed name proves the blanks around it were removed.
    const qint64 code = number("select F_Code from T_Code where F_Name='电话回访'");
    EXPECT_GT(code, highest);
    EXPECT_EQ(number("select F_Item from T_Code where F_Code=" + sql::num(code)), 10);
    // A list without an attribute stores an empty F_Name1 for new rows.
    EXPECT_EQ(conn().scalar("select F_Name1 from T_Code where F_Code=" + sql::num(code)).toString(),
              "");
    EXPECT_EQ(shown(*w), itemNames(10));
    // After adding, the grid's current row is the new code.
    EXPECT_EQ(grid(*w)->dataset()->field("F_Code").toLongLong(), code);

    // 修改 of the current row: trimmed as well.
    typeIntoNextEditor("上门回访 ");
    action(*w, "T_Edit")->trigger();
    EXPECT_EQ(conn().scalar("select F_Name from T_Code where F_Code=" + sql::num(code)).toString(),
              "上门回访");
    EXPECT_TRUE(itemNames(10).contains("上门回访"));

    // 删除 asks first; No keeps the row.
    ports.answerNext(QMessageBox::No);
    // The first 删除 is answered No, so the row must still be there afterwards.
    action(*w, "T_Del")->trigger();
    EXPECT_EQ(ports.shown.back().text, "您真的要删除该条编码记录吗?");
    EXPECT_EQ(ports.shown.back().defaultButton, QMessageBox::No);
    EXPECT_TRUE(itemNames(10).contains("上门回访"));
    ports.answerNext(QMessageBox::Yes);
    // The second 删除 is answered Yes and removes the row; the grid is reread to match.
    action(*w, "T_Del")->trigger();
    EXPECT_FALSE(itemNames(10).contains("上门回访"));
    EXPECT_EQ(shown(*w), itemNames(10));

    // A freed code is never handed out again.
    typeIntoNextEditor("再次添加");
    // If the deleted code had been the highest, max+1 would give it out again. The check requires
    // a code above it, so freed codes are not reused.
    action(*w, "T_Add")->trigger();
    EXPECT_GT(number("select F_Code from T_Code where F_Name='再次添加'"), code);
}

// Lists 6, 8 and 1 each have an attribute as the grid's third column, entered through their own
// control.
TEST_P(CodeTables, AttributesOfHotelsRatesAndProjectGroups)
{
    auto hotels = TFrm_PickCode::forManaging(conn(), "6", nullptr);
    EXPECT_EQ(grid(*hotels)->column(2).title, "宾馆地址");
    typeIntoNextEditor("国际饭店", "Edit_Address", " 南京西路170号 ");
    action(*hotels, "T_Add")->trigger();
    EXPECT_EQ(conn().scalar("select F_Name1 from T_Code where F_Name='国际饭店'").toString(),
              "南京西路170号");

    auto rates = TFrm_PickCode::forManaging(conn(), "8", nullptr);
    EXPECT_EQ(grid(*rates)->column(2).title, "汇率");
    // Ten decimals are kept as typed, so the rate is stored as text and not rounded.
    typeIntoNextEditor("新加坡元", "Edit_Rate", "5.1234567891");
    action(*rates, "T_Add")->trigger();
    EXPECT_EQ(conn().scalar("select F_Name1 from T_Code where F_Name='新加坡元'").toString(),
              "5.1234567891");
    // A rate that is no number is refused.
    typeIntoNextEditor("测试币", "Edit_Rate", "0.9a");
    // A rate that does not parse as a number is refused with a message, and no row is written.
    action(*rates, "T_Add")->trigger();
    EXPECT_EQ(number("select count(*) from T_Code where F_Name='测试币'"), 0);
    EXPECT_TRUE(ports.lastText().startsWith("汇率必须是数字"));

    // The group is inserted first so the project combo box can offer it.
    conn().exec("insert into T_Project (F_Name) values ('展览二部')");
    auto goods = TFrm_PickCode::forManaging(conn(), "1", nullptr);
    EXPECT_EQ(grid(*goods)->column(2).title, "所属项目组");
    typeIntoNextEditor("机床", "Combo_Project", "展览二部");
    action(*goods, "T_Add")->trigger();
    EXPECT_EQ(conn().scalar("select F_Name1 from T_Code where F_Name='机床'").toString(),
              "展览二部");

    // The editor shows a stored row's attribute again.
    TCodeEditorFrm editor(conn(), 1, number("select F_Code from T_Code where F_Name='机床'"));
    editor.load();
    EXPECT_EQ(editor.windowTitle(), "产品类别编码");
    EXPECT_EQ(editor.findChild<QComboBox*>("Combo_Project")->currentText(), "展览二部");
}

// Two rows share one name; edit and delete must touch only the row whose code is current.
TEST_P(CodeTables, RowsOfEqualNamesAreEditedAndDeletedByTheirCodes)
{
    const qint64 first = addCode(15, "研讨会");
    const qint64 second = addCode(15, "研讨会");
    auto w = TFrm_PickCode::forManaging(conn(), "15", nullptr);
    // The second row is made current, so 修改 must update it and leave the first unchanged.
    ASSERT_TRUE(grid(*w)->dataset()->locate("F_Code", second));
    typeIntoNextEditor("行业研讨会");
    action(*w, "T_Edit")->trigger();
    const auto nameOf = [this](qint64 code) {
        return conn().scalar("select F_Name from T_Code where F_Code=" + sql::num(code)).toString();
    };
    EXPECT_EQ(nameOf(first), "研讨会");
    EXPECT_EQ(nameOf(second), "行业研讨会");

    // Both rows are given the same name again, and reopen() rereads the list before the first row
    // is located for deletion.
    conn().exec("update T_Code set F_Name='研讨会' where F_Code=" + sql::num(second));
    w->reopen();
    ASSERT_TRUE(grid(*w)->dataset()->locate("F_Code", first));
    ports.answerNext(QMessageBox::Yes);
    action(*w, "T_Del")->trigger();
    // Only the located code is gone; its namesake survives.
    EXPECT_EQ(number("select count(*) from T_Code where F_Code=" + sql::num(first)), 0);
    EXPECT_EQ(number("select count(*) from T_Code where F_Code=" + sql::num(second)), 1);
}

// Write failures show a critical message and leave the editor unaccepted, so nothing typed is
// lost.
TEST_P(CodeTables, AFailedWriteIsShownAndTheEditorStaysOpen)
{
    // A row deleted by someone else while its editor is open.
    const qint64 code = addCode(11, "短信");
    TCodeEditorFrm editor(conn(), 11, code);
    editor.load();
    // The row disappears behind the open editor; saving then reports the code as deleted, and
    // nothing is inserted under the new name.
    conn().exec("delete from T_Code where F_Code=" + sql::num(code));
    editor.findChild<QLineEdit*>("Edit_Name")->setText("彩信");
    editor.findChild<QPushButton*>("Btn_OK")->click();
    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_EQ(ports.shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(ports.shown[0].text, "该编码已被删除");
    EXPECT_NE(editor.result(), QDialog::Accepted);
    EXPECT_EQ(number("select count(*) from T_Code where F_Name='彩信'"), 0);

    // A table the statement cannot write: the engine's message, no OK.
    TCodeEditorFrm adding(conn(), 11, 0);
    adding.load();
    // With the table renamed away the insert fails in the engine. The text comes from the engine,
    // so only the icon is checked.
    conn().exec("alter table T_Code rename to T_CodeGone");
    adding.findChild<QLineEdit*>("Edit_Name")->setText("邮件");
    adding.findChild<QPushButton*>("Btn_OK")->click();
    ASSERT_EQ(ports.shown.size(), 2u);
    EXPECT_EQ(ports.shown[1].icon, QMessageBox::Critical);
    EXPECT_NE(adding.result(), QDialog::Accepted);
    // The table is renamed back before counting, or the count query itself would fail.
    conn().exec("alter table T_CodeGone rename to T_Code");
    EXPECT_EQ(number("select count(*) from T_Code where F_Name='邮件'"), 0);

    // Through the centre: the list is read again and shows what is stored.
    auto w = TFrm_PickCode::forManaging(conn(), "11", nullptr);
    const QStringList before = shown(*w);
    // The table is gone only while OK is clicked and is restored before the handler returns. The
    // list's reread after the failure then runs against the real table and must match what it
    // showed before.
    ports.onNextDialog([this](QDialog& d) {
        conn().exec("alter table T_Code rename to T_CodeGone");
        d.findChild<QLineEdit*>("Edit_Name")->setText("邮件");
        d.findChild<QPushButton*>("Btn_OK")->click();
        conn().exec("alter table T_CodeGone rename to T_Code");
        return d.result();
    });
    action(*w, "T_Add")->trigger();
    EXPECT_EQ(ports.shown.back().icon, QMessageBox::Critical);
    EXPECT_EQ(shown(*w), before);
}

TEST_P(CodeTables, NamesAreStoredVerbatimOrRefusedWithAMessage)
{
    // On PostgreSQL the connection is first switched by test::makeStringsNonStandard, so the
    // quoting cases below must hold under that setting too.
    if (engine() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(conn());
    struct Case
    {
        QString typed;
        QString stored; // empty: refused
        QString message;
    };
    // Quotes, percent signs, SQL comment text and backslashes are stored as typed. A name of 100
    // 'x' is exactly 100 bytes and is accepted. 300 Chinese characters count as 600 bytes and are
    // refused, like the emoji and the blank names.
    const Case cases[] = {
        {"O'Brien's", "O'Brien's", {}},
        {"  50% off ", "50% off", {}},
        {"a -- b; drop table T_Code", "a -- b; drop table T_Code", {}},
        {"C:\\路径\\", "C:\\路径\\", {}},
        {QString(100, 'x'), QString(100, 'x'), {}},
        {"表情😀", {}, "名称中有不能保存的字符“😀”"},
        {QString(300, u'长'), {}, "名称太长，最多100个字节（一个汉字占两个字节）"},
        {"   ", {}, "数据不完整,无法编辑记录!"},
        {"", {}, "数据不完整,无法编辑记录!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.left(20).toStdString());
        ports.shown.clear();
        // Counted before each case, so a refusal can be shown to have inserted nothing.
        const qint64 rows = number("select count(*) from T_Code");
        // List 6 is used because it has an address attribute, which receives the same text and so
        // meets the same quoting.
        TCodeEditorFrm editor(conn(), 6, 0);
        editor.load();
        editor.findChild<QLineEdit*>("Edit_Name")->setText(c.typed);
        // The empty case still gets a non-empty address, so its refusal comes from the name alone.
        editor.findChild<QLineEdit*>("Edit_Address")->setText(c.typed.isEmpty() ? "x" : c.typed);
        editor.findChild<QPushButton*>("Btn_OK")->click();
        if (c.stored.isEmpty()) {
            EXPECT_NE(editor.result(), QDialog::Accepted);
            ASSERT_EQ(ports.shown.size(), 1u);
            EXPECT_EQ(ports.shown[0].text, c.message);
            EXPECT_EQ(number("select count(*) from T_Code"), rows);
            continue;
        }
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
        // editor.code() holds the code the accepted save produced.
        const QString where = " where F_Code=" + sql::num(editor.code());
        EXPECT_EQ(conn().scalar("select F_Name from T_Code" + where).toString(), c.stored);
        EXPECT_EQ(conn().scalar("select F_Name1 from T_Code" + where).toString(), c.stored);
        // Listed by an exact project filter of the same text, not by a pattern.
        auto w =
            TFrm_PickCode::forPicking(conn(), {.kind = "6", .projectGroup = c.stored}, nullptr);
        EXPECT_EQ(shown(*w), QStringList{c.stored});
    }
}

TEST_P(CodeTables, TheProjectFilterMatchesTheProjectExactly)
{
    // List 1 is emptied so only the five rows below are candidates.
    conn().exec("delete from T_Code where F_Item=1");
    addCode(1, "机床", "展览一部");
    addCode(1, "模具", "展览一部扩展");
    addCode(1, "五金", "");
    // A literal percent sign in the stored attribute, to tell an exact match from a LIKE pattern.
    addCode(1, "纺织", "展览%");
    // Inserted directly so F_Name1 is NULL and not an empty string.
    conn().exec("insert into T_Code (F_Code,F_Name,F_Name1,F_Item) values (9001,'无属性',null,1)");

    const auto listed = [this](const QString& project) {
        auto w = TFrm_PickCode::forPicking(conn(), {.kind = "1", .projectGroup = project}, nullptr);
        return shown(*w);
    };
    EXPECT_EQ(listed("展览一部"), QStringList{"机床"});
    // Blanks around the filter text are ignored.
    EXPECT_EQ(listed(" 展览一部 "), QStringList{"机床"});
    EXPECT_EQ(listed("展览%"), QStringList{"纺织"});
    // A prefix of a stored group matches nothing.
    EXPECT_EQ(listed("展览"), QStringList{});
    // Without a project group every row of the list, a row stored without attribute too.
    EXPECT_EQ(listed(""), (QStringList{"机床", "模具", "五金", "纺织", "无属性"}));
}

// Empty, zero, 17 and a non-number each give no window and one critical message.
TEST_P(CodeTables, WithoutAValidListNumberTheCentreRefuses)
{
    for (const char* kind : {"", "0", "17", "x"}) {
        ports.shown.clear();
        EXPECT_FALSE(TFrm_PickCode::forManaging(conn(), kind, nullptr)) << kind;
        ASSERT_EQ(ports.shown.size(), 1u);
        EXPECT_EQ(ports.shown[0].text, "异常访问!请返回.");
        EXPECT_EQ(ports.shown[0].icon, QMessageBox::Critical);
    }
}

// The picker as other editors call it: through the host's typed slot and the dialog port.
class CodePicker : public CodeTables
{
protected:
    // The base setup runs first so conn() exists. The main window is built on the data module, and
    // the centre windows are then registered, which pickers().code needs to open the picker.
    void SetUp() override
    {
        CodeTables::SetUp();
        data = connectedData();
        main = std::make_unique<TFrm_Main>(*data);
        registerCentreWindows(main->windows());
    }
    void TearDown() override
    {
        // The main window was built on *data, so it is destroyed before data.
        main.reset();
        data.reset();
        CodeTables::TearDown();
    }
    // The handler drives the picker dialog. The result is empty when nothing was chosen.
    std::optional<PickedCode> pick(const CodePickRequest& request,
                                   test::ScriptedPorts::DialogHandler handler)
    {
        ports.onNextDialog(std::move(handler));
        return main->windows().pickers().code(*main, request);
    }
    // Emits the grid's double-click signal directly for the given row, with no mouse event.
    static void doubleClick(QDialog& d, int row) { Q_EMIT grid(d)->rowDoubleClicked(row); }

    std::unique_ptr<TFrm_Data> data;
    std::unique_ptr<TFrm_Main> main;
};

TEST_P(CodePicker, PickingThreeEntriesJoinsThemWithFullWidthCommas)
{
    const QStringList subjects = itemNames(10);
    // The seeded list 10 must have at least three entries for the join below.
    ASSERT_GE(subjects.size(), 3);
    QString title;
    const auto picked = pick({.kind = "10", .multiple = true}, [&](QDialog& d) {
        title = d.windowTitle();
        EXPECT_FALSE(action(d, "T_Add")->isVisible());
        EXPECT_FALSE(action(d, "T_Del")->isVisible());
        // In picking mode only 选定 is offered, and the multi-select panel is visible for a multiple
        // request.
        EXPECT_TRUE(action(d, "T_XDing")->isVisible());
        EXPECT_FALSE(d.findChild<QWidget*>("Panel_Multi")->isHidden());
        // With 多选 ticked, each double-click appends to Edit_Multi instead of picking at once.
        d.findChild<QCheckBox*>("Check_Multi")->setChecked(true);
        doubleClick(d, 0);
        doubleClick(d, 1);
        doubleClick(d, 2);
        EXPECT_EQ(d.findChild<QLineEdit*>("Edit_Multi")->text(),
                  subjects[0] + "，" + subjects[1] + "，" + subjects[2]);
        action(d, "T_XDing")->trigger();
        return d.result();
    });
    EXPECT_EQ(title, "联系主题编码中心");
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->text, subjects[0] + "，" + subjects[1] + "，" + subjects[2]);

    // 清空 starts the collection again; an emptied collection is a choice too (clears the field).
    const auto cleared = pick({.kind = "10", .multiple = true}, [&](QDialog& d) {
        d.findChild<QCheckBox*>("Check_Multi")->setChecked(true);
        doubleClick(d, 0);
        // 清空 drops the first entry, so only the second click's entry remains in the result.
        d.findChild<QPushButton*>("Btn_Clear")->click();
        doubleClick(d, 1);
        action(d, "T_XDing")->trigger();
        return d.result();
    });
    ASSERT_TRUE(cleared.has_value());
    EXPECT_EQ(cleared->text, subjects[1]);
}

TEST_P(CodePicker, OnePickReturnsTheEntryWithItsCodeAndAttribute)
{
    const qint64 code = addCode(6, "和平饭店", "南京东路20号");
    // A double-click picks at once when 多选 is not ticked; the field's entry is current.
    const auto picked = pick({.kind = "6", .current = "和平饭店"}, [&](QDialog& d) {
        EXPECT_TRUE(d.findChild<QWidget*>("Panel_Multi")->isHidden());
        EXPECT_EQ(grid(d)->dataset()->field("F_Code").toLongLong(), code);
        doubleClick(d, grid(d)->currentRow());
        return d.result();
    });
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->text, "和平饭店");
    EXPECT_EQ(picked->code, code);
    // The result carries the row's code and its F_Name1 attribute along with the name.
    EXPECT_EQ(picked->attribute, "南京东路20号");

    // 返回 gives nothing; so does a list number the centre does not know, without a window.
    EXPECT_FALSE(pick({.kind = "6"}, [](QDialog& d) {
                     action(d, "T_Return")->trigger();
                     return d.result();
                 }).has_value());
    // Records are cleared so the next check can show that no dialog opened at all.
    ports.dialogsShown.clear();
    ports.dialogHandlers.clear();
    // An empty kind is refused before any window: only the message is shown.
    EXPECT_FALSE(main->windows().pickers().code(*main, {.kind = ""}).has_value());
    EXPECT_TRUE(ports.dialogsShown.isEmpty());
    EXPECT_EQ(ports.lastText(), "异常访问!请返回.");

    // An empty list has nothing to pick: 选定 keeps the window open.
    conn().exec("delete from T_Code where F_Item=16");
    EXPECT_FALSE(pick({.kind = "16"}, [](QDialog& d) {
                     action(d, "T_XDing")->trigger();
                     return d.result();
                 }).has_value());
}

// ---- base codes ---------------------------------------------------------------------------

class BaseCodes : public CodeTables
{
protected:
    // prepare() must run after construction, before any page's model or view is used.
    void SetUp() override
    {
        CodeTables::SetUp();
        w = std::make_unique<TFrm_Other>(conn());
        w->prepare();
    }
    void TearDown() override
    {
        w.reset();
        CodeTables::TearDown();
    }
    void showPage(int page) { w->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(page); }
    // Writes column 0 through the model. The result is false when the name is refused or the write
    // fails, and the message then goes to ports.
    bool type(int page, int row, const QString& text)
    {
        centre::BaseCodeModel* m = w->model(page);
        return m->setData(m->index(row, 0), text);
    }
    // Names as the model holds them, in its row order.
    QStringList modelNames(int page)
    {
        QStringList out;
        for (const centre::BaseCodeRow& r : w->model(page)->rows())
            out << r.name;
        return out;
    }
    std::unique_ptr<TFrm_Other> w;
};

TEST_P(BaseCodes, EveryPageShowsItsTable)
{
    EXPECT_EQ(w->windowTitle(), "基本代码管理");
    auto* pages = w->findChild<QTabWidget*>("PageControl1");
    // Eight pages, checked against the table, column, key and title that centre::baseCodeTables()
    // gives for each index.
    ASSERT_EQ(pages->count(), 8);
    EXPECT_EQ(pages->tabText(0), " 国家 ");
    EXPECT_EQ(pages->tabText(7), "重复词汇");
    EXPECT_EQ(w->currentPage(), 0);
    for (int page = 0; page < 8; ++page) {
        showPage(page);
        const centre::BaseCodeTable& t = centre::baseCodeTables()[size_t(page)];
        SCOPED_TRACE(t.table.toStdString());
        EXPECT_EQ(modelNames(page),
                  names("select " + t.column + " from " + t.table + " order by " + t.key));
        EXPECT_EQ(w->model(page)->headerData(0, Qt::Horizontal).toString(), t.title);
    }
}

TEST_P(BaseCodes, NamesAreAddedEditedAndDeletedInPlaceByKey)
{
    // 添加: a row to type into; it is stored trimmed once a name is typed.
    w->findChild<QAction*>("T_Add")->trigger();
    // 添加 appends an empty row at the end; it is stored only once a name is typed.
    const int row = w->model(0)->rowCount() - 1;
    EXPECT_TRUE(w->model(0)->hasNewRow());
    EXPECT_TRUE(type(0, row, "  加拿大 "));
    EXPECT_EQ(number("select count(*) from country where name='加拿大'"), 1);
    // Once stored, the row is no longer the model's new row.
    EXPECT_FALSE(w->model(0)->hasNewRow());

    // A second row of the same name stays apart from the first when either changes.
    w->findChild<QAction*>("T_Add")->trigger();
    EXPECT_TRUE(type(0, row + 1, "加拿大"));
    // Renaming the second namesake changes only its own row, so updates go by key and not by the
    // old name.
    EXPECT_TRUE(type(0, row + 1, "加拿大（魁北克）"));
    EXPECT_EQ(names("select name from country where name like '加拿大%' order by id"),
              (QStringList{"加拿大", "加拿大（魁北克）"}));

    // A stored name is never blanked.
    EXPECT_FALSE(type(0, row, "   "));
    EXPECT_EQ(ports.lastText(), "名称不能为空");
    EXPECT_EQ(number("select count(*) from country where name='加拿大'"), 1);

    // A new row left without a name is never stored.
    w->findChild<QAction*>("T_Add")->trigger();
    EXPECT_FALSE(type(0, row + 2, ""));
    // Moving the current index off an unnamed new row drops it without storing.
    w->view(0)->setCurrentIndex(w->model(0)->index(0, 0));
    EXPECT_FALSE(w->model(0)->hasNewRow());

    // 删除 by key, after Yes.
    const qint64 rows = number("select count(*) from country");
    // The first 加拿大 row is made current for deletion; only its key is deleted, its renamed
    // namesake stays.
    w->view(0)->setCurrentIndex(w->model(0)->index(row, 0));
    ports.answerNext(QMessageBox::No);
    w->findChild<QAction*>("T_Del")->trigger();
    EXPECT_EQ(ports.shown.back().caption, "删除记录");
    EXPECT_EQ(ports.shown.back().text, "您确定要删除这条记录吗？");
    EXPECT_EQ(number("select count(*) from country"), rows);
    ports.answerNext(QMessageBox::Yes);
    w->findChild<QAction*>("T_Del")->trigger();
    EXPECT_EQ(names("select name from country where name like '加拿大%'"),
              QStringList{"加拿大（魁北克）"});
    EXPECT_EQ(modelNames(0), names("select name from country order by id"));
}

TEST_P(BaseCodes, AnOpenCellEditIsStoredWhenThePageOrTheWindowCloses)
{
    w->show();
    centre::BaseCodeView* v = w->view(0);
    // Row 1 of the country page is edited through a real cell editor, which needs the window
    // shown.
    const QModelIndex usa = w->model(0)->index(1, 0);
    v->setCurrentIndex(usa);
    v->edit(usa);
    auto* editor = qobject_cast<QLineEdit*>(v->indexWidget(usa));
    ASSERT_NE(editor, nullptr);
    editor->setText("美利坚");
    // Switching the page commits the open edit before the page changes.
    showPage(1);
    EXPECT_EQ(number("select count(*) from country where name='美利坚'"), 1);

    // 添加 opens the new row's cell; closing stores what was typed.
    w->findChild<QAction*>("T_Add")->trigger();
    const QModelIndex added = w->model(1)->index(w->model(1)->rowCount() - 1, 0);
    // 添加 on page 1 opens an editor on the new row's cell at once.
    editor = qobject_cast<QLineEdit*>(w->view(1)->indexWidget(added));
    ASSERT_NE(editor, nullptr);
    editor->setText("董事长");
    // T_Exit also commits the open cell before the window closes, storing into the zw table.
    w->findChild<QAction*>("T_Exit")->trigger();
    EXPECT_EQ(number("select count(*) from zw where name='董事长'"), 1);
}

TEST_P(BaseCodes, HostileNamesAreStoredVerbatimOrRefused)
{
    if (engine() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(conn());
    // Page 6 holds the project groups, whose refusals start with the page's own wording.
    showPage(6); // project groups
    const struct
    {
        QString typed;
        QString stored;
    } cases[] = {
        {"O'Neil", "O'Neil"}, {"100%", "100%"}, {"x -- y", "x -- y"},
        {"a\\b", "a\\b"},     {"表情😀", {}},    {QString(300, u'长'), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.left(10).toStdString());
        ports.shown.clear();
        w->findChild<QAction*>("T_Add")->trigger();
        const int row = w->model(6)->rowCount() - 1;
        // type() returns true only for names that are stored.
        EXPECT_EQ(type(6, row, c.typed), !c.stored.isEmpty());
        if (c.stored.isEmpty()) {
            ASSERT_EQ(ports.shown.size(), 1u);
            EXPECT_TRUE(ports.shown[0].text.startsWith("项目组名称"))
                << ports.lastText().toStdString();
            // The refused new row is dropped, so the next case's appended row is again the last
            // one.
            w->model(6)->dropNewRow();
        } else {
            EXPECT_EQ(
                number("select count(*) from T_Project where F_Name=" + conn().literal(c.stored)),
                1);
        }
    }
}

TEST_P(BaseCodes, AFailedWriteIsShown)
{
    // With the country table renamed away, writing a name fails with one critical message and
    // returns false.
    conn().exec("alter table country rename to country_gone");
    EXPECT_FALSE(type(0, 0, "中华人民共和国"));
    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_EQ(ports.shown[0].icon, QMessageBox::Critical);
    conn().exec("alter table country_gone rename to country");
    EXPECT_EQ(number("select count(*) from country where name='中华人民共和国'"), 0);
}

TEST_P(BaseCodes, ChangedKeyWordsOfferToRecomputeEveryKeyName)
{
    // F_Keyname is computed in the database by RemoveKeyWords when the customer is inserted.
    conn().exec("insert into Custom (CustCode,Company,F_Keyname) values "
                "(90001,'华东贸易有限公司',RemoveKeyWords('华东贸易有限公司'))");
    const auto keyName = [this] {
        return conn().scalar("select F_Keyname from Custom where CustCode=90001").toString();
    };
    // With the seeded key words, the company name reduces to 华东贸易.
    ASSERT_EQ(keyName(), "华东贸易");

    // Declined when leaving the page: nothing recomputed.
    showPage(7);
    w->findChild<QAction*>("T_Add")->trigger();
    // Adding 贸易 to the words marks them changed; leaving page 7 then offers to recompute.
    ASSERT_TRUE(type(7, w->model(7)->rowCount() - 1, "贸易"));
    // Cancel declines, so the stored key name keeps its old value.
    ports.answerNext(QMessageBox::Cancel);
    showPage(0);
    EXPECT_TRUE(ports.lastText().startsWith("重复词汇已修改"));
    EXPECT_EQ(keyName(), "华东贸易");

    // Other pages never ask; a change of the words asks again when the window closes.
    ports.shown.clear();
    // Changes on other pages never set off the offer.
    EXPECT_TRUE(type(0, 0, "中国大陆"));
    showPage(7);
    EXPECT_TRUE(ports.shown.empty());
    w->view(7)->setCurrentIndex(w->model(7)->index(0, 0));
    ports.answerNext(QMessageBox::No);
    // Deletion answered No leaves the words as they were, so no offer follows it.
    w->findChild<QAction*>("T_Del")->trigger(); // No: unchanged, nothing to offer
    w->findChild<QAction*>("T_Add")->trigger();
    // With 贸易 and now 华东 among the words, 华东贸易 reduces to an empty key name.
    ASSERT_TRUE(type(7, w->model(7)->rowCount() - 1, "华东"));
    ports.answerNext(QMessageBox::Ok);
    // Closing the window with changed words offers the recomputation; Ok recomputes every
    // customer.
    w->findChild<QAction*>("T_Exit")->trigger();
    EXPECT_EQ(keyName(), "");
    EXPECT_EQ(ports.lastText(), "客户名称关键字已重新计算。");
    // coalesce treats NULL and empty alike, so no customer may differ from a fresh RemoveKeyWords
    // result.
    EXPECT_EQ(number("select count(*) from Custom where coalesce(F_Keyname,'')<>"
                     "coalesce(RemoveKeyWords(Company),'')"),
              0);
}

// ---- project groups ------------------------------------------------------------------------

// The project-group page of the base codes. The seeded 默认项目组 is named by the seeded groups,
// the administrator and the product categories; the fixture adds customers and exhibitions.
class ProjectGroups : public BaseCodes
{
protected:
    // Index of the project-group page in PageControl1.
    static constexpr int kPage = 6;
    void SetUp() override
    {
        BaseCodes::SetUp();
        // 默认项目组南区 starts with the same text as 默认项目组, and Expo serves the case-blind checks.
        conn().exec("insert into T_Project (F_Name) values ('默认项目组南区'), ('Expo')");
        // Customer 9002 is in the recycle bin (Trash 1) and still counts as a use.
        conn().exec("insert into Custom (CustCode, Company, Category, F_Project, Trash) values "
                    "(9001, '甲公司', '0101', '默认项目组', 0), "
                    "(9002, '乙公司', '0201', '默认项目组', 1), "
                    "(9003, '丙公司', null, '默认项目组南区', 0)");
        conn().exec("insert into T_Exhibition (ExhibitionName, ProjectName) values "
                    "('春展', '默认项目组'), ('秋展', '默认项目组南区')");
        // A hotel whose address happens to read like the project group: no copy of it.
        conn().exec("insert into T_Code (F_Code, F_Name, F_Name1, F_Item) values "
                    "(99001, '默认宾馆', '默认项目组', 6)");
        showPage(kPage);
    }
    // -1 when the page has no row of that name.
    int rowOf(const QString& name) { return int(modelNames(kPage).indexOf(name)); }
    // How many rows of each table name the project group.
    QStringList copies(const QString& name)
    {
        // sql::q makes the name an SQL literal for the counts below.
        const QString n = sql::q(name);
        QStringList out;
        // Counts in a fixed order: customers, customer groups, operators, exhibitions, product
        // categories (list 1). The deletion message names its uses in the same order.
        for (const QString& sql : {"select count(*) from Custom where F_Project=" + n,
                                   "select count(*) from category where F_Project=" + n,
                                   "select count(*) from admin where F_Project=" + n,
                                   "select count(*) from T_Exhibition where ProjectName=" + n,
                                   "select count(*) from T_Code where F_Item=1 and F_Name1=" + n})
            out << QString::number(number(sql));
        return out;
    }
    void deleteRow(const QString& name, QMessageBox::StandardButton answer = QMessageBox::Yes)
    {
        // Selects the row by name and answers the confirmation before 删除 is triggered.
        w->view(kPage)->setCurrentIndex(w->model(kPage)->index(rowOf(name), 0));
        ports.answerNext(answer);
        w->findChild<QAction*>("T_Del")->trigger();
    }
};

TEST_P(ProjectGroups, ARenameCarriesEveryCopyOfTheNameInOneTransaction)
{
    const QStringList before = copies("默认项目组");
    // Two customers, five customer groups, one operator, one exhibition and four product
    // categories name the default group.
    ASSERT_EQ(before, (QStringList{"2", "5", "1", "1", "4"}));
    const QStringList neighbour = copies("默认项目组南区");
    // Records every lookupChanged notice sent during the test.
    QSignalSpy told(&ChangeNotices::instance(), &ChangeNotices::lookupChanged);
    // Counts notices about project groups and clears the spy, so each check sees only notices sent
    // since the last one.
    const auto toldProjectGroups = [&told] {
        int n = 0;
        for (const QList<QVariant>& signal : told)
            n += signal.at(0).value<LookupList>() == LookupList::ProjectGroups;
        told.clear();
        return n;
    };

    // The new name is trimmed, and every copy moves with it.
    EXPECT_TRUE(type(kPage, rowOf("默认项目组"), " 会展一部 "));
    EXPECT_EQ(toldProjectGroups(), 1); // the main window's project list follows
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_EQ(copies("会展一部"), before);
    EXPECT_EQ(copies("默认项目组"), (QStringList{"0", "0", "0", "0", "0"}));
    // A longer name that begins alike, and a value of another list, are not copies.
    EXPECT_EQ(copies("默认项目组南区"), neighbour);
    // Only list 1 carries project groups, so the hotel's identical address text is left alone.
    EXPECT_EQ(conn().scalar("select F_Name1 from T_Code where F_Code=99001").toString(),
              "默认项目组");
    // Every customer still sits in the project group of its customer group, so it saves.
    EXPECT_EQ(number("select count(*) from Custom c join category g on g.Code=c.Category "
                     "where c.F_Project<>g.F_Project"),
              0);

    // A rename that fails half-way leaves every copy and the name as they were.
    conn().exec("alter table T_Exhibition rename to T_Exhibition_away");
    ports.shown.clear();
    EXPECT_FALSE(type(kPage, rowOf("会展一部"), "会展二部"));
    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_EQ(ports.shown[0].icon, QMessageBox::Critical);
    conn().exec("alter table T_Exhibition_away rename to T_Exhibition");
    EXPECT_EQ(toldProjectGroups(), 0);
    EXPECT_EQ(copies("会展一部"), before);
    EXPECT_EQ(number("select count(*) from T_Project where F_Name='会展二部'"), 0);
    // The page rereads after the failure and shows the stored names.
    EXPECT_EQ(modelNames(kPage), names("select F_Name from T_Project order by F_ID"));
}

TEST_P(ProjectGroups, OneInUseIsNotDeletedAndTheMessageSaysWhatUsesIt)
{
    const qint64 rows = number("select count(*) from T_Project");
    deleteRow("默认项目组");
    // The refusal counts each kind of use, recycle-bin customers included, and suggests moving or
    // renaming.
    EXPECT_EQ(ports.lastText(), "项目组“默认项目组”还在使用，不能删除：客户 2 个、客户分组 5 个、"
                                "操作员 1 个、展会 1 个、产品类别 4 个（客户含回收站中的）。"
                                "请先把它们改到其他项目组，或者给这个项目组改名。");
    // No icon: this is a refusal, not an error.
    EXPECT_EQ(ports.shown.back().icon, QMessageBox::NoIcon);
    EXPECT_EQ(number("select count(*) from T_Project"), rows);

    // One exhibition alone keeps it; without any use it goes.
    conn().exec("delete from Custom where CustCode=9003");
    deleteRow("默认项目组南区");
    EXPECT_TRUE(ports.lastText().startsWith("项目组“默认项目组南区”还在使用，不能删除：展会 1 个"))
        << ports.lastText().toStdString();
    conn().exec("delete from T_Exhibition where ProjectName='默认项目组南区'");
    ports.shown.clear();
    deleteRow("默认项目组南区");
    // Without any use the group goes after the confirmation alone.
    ASSERT_EQ(ports.shown.size(), 1u); // the question only
    EXPECT_EQ(number("select count(*) from T_Project"), rows - 1);
    EXPECT_EQ(modelNames(kPage), names("select F_Name from T_Project order by F_ID"));

    // Namesakes stored before names were unique: one goes, one takes a name of its own, and
    // both leave the name's users to the group of that name.
    conn().exec("insert into T_Project (F_Name) values ('默认项目组 '), ('默认项目组')");
    // refresh() rereads the page so the two namesakes become the last two rows.
    w->refresh();
    const int last = w->model(kPage)->rowCount() - 1;
    // The exact namesake is renamed without carrying the name's users, since copies of the name
    // stay unchanged below.
    EXPECT_TRUE(type(kPage, last, "默认项目组旧"));
    // The namesake with the trailing blank is then deleted without an in-use refusal.
    w->view(kPage)->setCurrentIndex(w->model(kPage)->index(last - 1, 0));
    ports.answerNext(QMessageBox::Yes);
    w->findChild<QAction*>("T_Del")->trigger();
    EXPECT_EQ(names("select F_Name from T_Project where F_Name like '默认项目组%' order by F_ID"),
              (QStringList{"默认项目组", "默认项目组旧"}));
    EXPECT_EQ(copies("默认项目组"), (QStringList{"2", "5", "1", "1", "4"}));
}

TEST_P(ProjectGroups, NamesAreUniqueWithoutRegardToBlanksOrCase)
{
    const struct
    {
        const char* what;
        const char* row; // the row renamed; null: a new row
        const char* typed;
        const char* refusal; // null: stored
    } cases[] = {
        {"new, with blanks", nullptr, " 默认项目组 ", "已经有项目组“默认项目组”，请换一个名称！"},
        {"new, other case", nullptr, "EXPO", "已经有项目组“Expo”，请换一个名称！"},
        {"renamed onto another", "Expo", "默认项目组南区",
         "已经有项目组“默认项目组南区”，请换一个名称！"},
        {"its own name in another case", "Expo", "EXPO", nullptr},
        {"new and distinct", nullptr, "会展三部", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ports.shown.clear();
        const qint64 rows = number("select count(*) from T_Project");
        // -1 marks a case that adds a new row instead of renaming an existing one.
        int row = c.row ? rowOf(QString::fromUtf8(c.row)) : -1;
        if (!c.row) {
            w->findChild<QAction*>("T_Add")->trigger();
            row = w->model(kPage)->rowCount() - 1;
        }
        ASSERT_GE(row, 0);
        // A refusal returns false, and acceptance returns true.
        EXPECT_EQ(type(kPage, row, QString::fromUtf8(c.typed)), c.refusal == nullptr);
        if (c.refusal) {
            ASSERT_EQ(ports.shown.size(), 1u);
            EXPECT_EQ(ports.shown[0].text, QString::fromUtf8(c.refusal));
            EXPECT_EQ(ports.shown[0].icon, QMessageBox::NoIcon);
            if (c.row)
                EXPECT_EQ(rowOf(QString::fromUtf8(c.row)), row); // the cell keeps its name
            // Drops the refused new row so the next case appends a fresh one.
            w->model(kPage)->dropNewRow();
        } else {
            EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
        }
        // The count grows only when a new row is stored.
        EXPECT_EQ(number("select count(*) from T_Project"), rows + (c.row || c.refusal ? 0 : 1));
    }
    // Expo now reads EXPO, since a row may change its own name's case, and 会展三部 was appended.
    EXPECT_EQ(names("select F_Name from T_Project order by F_ID"),
              (QStringList{"默认项目组", "默认项目组南区", "EXPO", "会展三部"}));
}

// Instantiates each parameterized fixture; engine() tells a test which engine it is running on, as
// the PostgreSQL branches above use.
CRM_ON_BOTH_ENGINES(CodeTables);
CRM_ON_BOTH_ENGINES(CodePicker);
CRM_ON_BOTH_ENGINES(BaseCodes);
CRM_ON_BOTH_ENGINES(ProjectGroups);

} // namespace
