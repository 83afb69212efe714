/*
 * Exercises the customer editor window end to end against a live database, on each engine the
 * suite is instantiated for. A fixture opens the main frame with every right granted, loads the
 * shared customer list "Qry_Cust", and provides helpers that build an editor in Add, Edit or View
 * mode, type into its fields and press its buttons by object name. Tests drive the editor through
 * these helpers, answer or intercept its message boxes and modal dialogs through `ports`, then
 * check both what was shown and what the database holds. Several tests use a second connection or
 * direct SQL to mimic another user changing the row while an editor is open. A free-standing test
 * at the top checks the pure layout functions for field panels.
 */
#include "client/core/Pickers.h"
#include "client/core/TFrm_Data.h"
#include "client/customers/BranchStore.h"
#include "client/customers/CustomerBindings.h"
#include "client/customers/CustomerRelatedTabs.h"
#include "client/customers/CustomersWindows.h"
#include "client/customers/DuplicateWarnings.h"
#include "client/customers/TFrm_AddCust.h"
#include "client/customers/TFrm_SelectCust.h"
#include "common/SqlText.h"
#include "common/ui/DataGrid.h"
#include "tests/client/support/FrameTest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

#include <algorithm>

using namespace crm;
using namespace crm::client;

namespace {

// The expected points show the layout: panels are ordered by tag, the two tag-1 panels keep their
// input order, and they fill three columns top to bottom at x 10, 262 and 514 with rows 25 apart
// from y 26. With seven panels each column holds three rows, so tags 1, 1 and 2 fill the first
// column, 3, 4 and 5 the second, and tag 30 starts the third.
TEST(CustomerPanels, ColumnsHoldEveryShownPanelWithoutOverlap)
{
    // Seven panels, two of them moved to the front by the configuration.
    const std::vector<int> tags{3, 1, 2, 30, 4, 1, 5};
    const std::vector<QPoint> at = customers::placeFieldPanels(tags);
    const std::vector<QPoint> expected{{262, 26}, {10, 26}, {10, 76}, {514, 26},
                                       {262, 51}, {10, 51}, {262, 76}};
    EXPECT_EQ(at, expected);
    // The height is the row count of the tallest column times 25, plus 25: seven panels need three
    // rows (75 + 25), and 26 panels need nine rows (225 + 25). Both cases match a count of panels
    // per column rounded up from a third of the total.
    EXPECT_EQ(customers::customerPanelHeight(7), 3 * 25 + 25);
    EXPECT_EQ(customers::customerPanelHeight(26), 9 * 25 + 25);
    // An empty tag list must give no positions rather than fail.
    EXPECT_TRUE(customers::placeFieldPanels({}).empty());
}

class CustomerEditor : public test::FrameTest
{
protected:
    // Order matters: the frame must be open and the customer windows registered before the centre
    // is shown. The session gets the administrator role and every right so that no permission
    // check blocks a test that does not set its own.
    void SetUp() override
    {
        FrameTest::SetUp();
        open();
        registerCustomersWindows(main->windows());
        main->session().roleName = "超级管理员";
        main->session().rights.fill(true);
        main->showCentre();
        // The shared list is sorted by code, so tests that locate or count rows see a stable
        // order.
        cust().setSql("select * from Custom order by CustCode");
        cust().open();
        // Messages raised while the frame starts are dropped, so each test sees only what its own
        // steps show.
        ports.shown.clear();
    }
    db::Dataset& cust() { return data->dataset("Qry_Cust"); }
    QString value(const QString& sqlText) { return conn().scalar(sqlText).toString(); }
    int count(const QString& sqlText) { return conn().scalar(sqlText).toInt(); }
    // `prepare()` runs before the editor is returned, so a test can read and fill its widgets
    // without showing it. A test that needs focus, mouse or key events calls `show()` itself.
    std::unique_ptr<TFrm_AddCust> editor(EditorMode mode)
    {
        auto w = std::make_unique<TFrm_AddCust>(*main, mode);
        w->prepare();
        return w;
    }
    // A missing child is reported with its object name, but the null pointer is still returned to
    // the caller.
    template <class T> static T* child(const QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Line edits and plain-text memos both accept typed text, so one helper serves either kind of
    // field. Any other widget under that name fails the test.
    static void type(const QWidget& w, const char* name, const QString& text)
    {
        if (auto* e = w.findChild<QLineEdit*>(name))
            e->setText(text);
        else if (auto* m = w.findChild<QPlainTextEdit*>(name))
            m->setPlainText(text);
        else
            ADD_FAILURE() << name;
    }
    static void click(const QWidget& w, const char* name) { child<QPushButton>(w, name)->click(); }
    // Adds one customer through a fresh Add editor and expects no message at all. The returned
    // code is the highest code in the table, which is the new row only while codes grow with each
    // insert.
    qint64 addOne(const QString& company, const QString& tel = {})
    {
        auto w = editor(TFrm_AddCust::Add);
        type(*w, "Edit_Com", company);
        type(*w, "Edit_tel", tel);
        click(*w, "Btn_Save");
        EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
        return value("select max(CustCode) from Custom").toLongLong();
    }
};

TEST_P(CustomerEditor, AddCustOfTheMainWindowAddsTheFirstCustomerWithItsContact)
{
    QString title;
    // The handler runs when the editor opens as a modal dialog, so all checks and typing happen
    // inside it. Its return value becomes the dialog's result.
    ports.onNextDialog([&](QDialog& d) {
        title = d.windowTitle();
        // With an empty table the first suggested code is 1.
        EXPECT_EQ(d.findChild<QLineEdit*>("Edit_Code")->text(), "1");
        EXPECT_TRUE(d.findChild<QWidget*>("GroupBox_Contact")->isVisibleTo(&d));
        EXPECT_FALSE(d.findChild<QWidget*>("Panel_Related")->isVisibleTo(&d));
        // Apostrophes, ampersands, double quotes and Chinese text show that values are quoted
        // correctly on their way to SQL.
        type(d, "Edit_Com", "O'Brien & 李 有限公司");
        type(d, "Edit_Address", "北京路\"1\"号");
        type(d, "Memo1", "简介 'quoted' \"double\"");
        type(d, "Edit_Name", "王五");
        type(d, "Edit_Mobile", "139");
        // The item is added to the combo first so that it can be chosen as the current text.
        d.findChild<QComboBox*>("C_Stow")->addItem("重点");
        d.findChild<QComboBox*>("C_Stow")->setCurrentText("重点");
        d.show();
        // The screenshot is written to the scratch directory for inspection only; nothing is
        // asserted about it.
        d.grab().save(test::scratchDir() + "/TFrm_AddCust_add.png");
        d.findChild<QPushButton*>("Btn_Save")->click();
        return d.result();
    });
    // Triggering the main window's action opens the editor, and the handler above drives it to a
    // save.
    action("AddCust")->trigger();
    EXPECT_EQ(title, "添加客户信息");
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_EQ(value("select Company from Custom where CustCode=1"), "O'Brien & 李 有限公司");
    EXPECT_EQ(value("select Address from Custom where CustCode=1"), "北京路\"1\"号");
    EXPECT_EQ(value("select Introduce from Custom where CustCode=1"), "简介 'quoted' \"double\"");
    // A new customer is stored with flag 2. The audit test below shows that 1 means audited, 3
    // rejected, and 2 waiting for audit.
    EXPECT_EQ(value("select F_Flag from Custom where CustCode=1"), "2");
    EXPECT_EQ(value("select F_User from Custom where CustCode=1"), "Admin");
    EXPECT_EQ(value("select Primary_Contact from Custom where CustCode=1"), "王五");
    EXPECT_FALSE(value("select F_Keyname from Custom where CustCode=1").isEmpty());
    // The contact typed into the editor becomes the customer's main contact row, and its name is
    // also copied to `Primary_Contact`.
    EXPECT_EQ(count("select count(*) from Contact where CustCode=1 and Main=1 and Name='王五' "
                    "and Mobile='139'"),
              1);
    EXPECT_EQ(count("select count(*) from T_CltStow where F_CltCode=1 and F_Stow='重点'"), 1);
    EXPECT_EQ(count("select count(*) from T_Event where F_CustCode=1"), 1);
    // The shared list gained the one row, without being read again.
    ASSERT_EQ(cust().recordCount(), 1);
    EXPECT_EQ(cust().fieldText("Company"), "O'Brien & 李 有限公司");
    // Once the window has closed, the frame no longer holds a reference to a customer editor.
    EXPECT_EQ(data->customerEditor(), nullptr);
}

// The category row ties code '01' to project group '甲组', so choosing that project without that
// category is a mismatch.
TEST_P(CustomerEditor, RefusalsKeepTheWindowOpenAndWriteNothing)
{
    conn().exec("insert into category (Code, Name, F_Project) values ('01', '机械', '甲组')");
    conn().exec("insert into T_Project (F_Name) values ('甲组')");
    addOne("已有公司", "010-1");
    ports.shown.clear();
    auto w = editor(TFrm_AddCust::Add);
    click(*w, "Btn_Save");
    // An empty company name is refused before any other check.
    EXPECT_EQ(ports.lastText(), "公司名称不能为空");
    type(*w, "Edit_Com", "新公司");
    type(*w, "Edit_tel", "010-1");
    click(*w, "Btn_Save");
    // The telephone clashes with the customer added above, and the refusal comes with the caption
    // checked on the next line.
    EXPECT_EQ(ports.lastText(), "电话号码有重复，不能保存！");
    EXPECT_EQ(ports.shown.back().caption, "提醒");
    w->findChild<QComboBox*>("C_Project")->setCurrentText("甲组");
    click(*w, "Btn_Save");
    // With the project set, the refusal shown last names the mismatch between project group and
    // customer group.
    EXPECT_EQ(ports.lastText(), "公司所属项目组和客户分组不相同，不能保存！");
    type(*w, "Edit_tel", "");
    w->findChild<QComboBox*>("C_Project")->setCurrentIndex(-1);
    type(*w, "Edit_Com", "已有公司");
    // The duplicate-name refusal offers to show the existing customer; answering No keeps this
    // editor on screen.
    ports.answerNext(QMessageBox::No);
    click(*w, "Btn_Save");
    EXPECT_EQ(ports.lastText(), "公司名称重复,不能保存！你要查看原有客户信息吗！");
    // Every refusal left the table at the one customer added earlier, and the editor is still in
    // edit state.
    EXPECT_EQ(count("select count(*) from Custom"), 1);
    EXPECT_TRUE(w->editing());
}

TEST_P(CustomerEditor, HostileTextsAreStoredVerbatimOrRefused)
{
    // Non-standard strings make PostgreSQL treat backslashes in literals as escapes, so the
    // backslash case really tests the quoting.
    if (engine() == db::Engine::PostgreSQL)
        test::makeStringsNonStandard(conn());
    const struct
    {
        QString text;
        bool stored;
    } cases[] = {
        {"O'Brien's \"公司\"", true}, {"100% _折扣", true}, {"a -- b; drop table Custom", true},
        {"反斜杠\\公司", true},       {"表情😀公司", false}, {QString(300, QChar(u'长')), false}};
    int n = 0;
    for (const auto& c : cases) {
        for (const char* field : {"Edit_Com", "Edit_Address", "E_Mem"}) {
            SCOPED_TRACE(c.text.left(12).toStdString() + " " + field);
            ports.shown.clear();
            const int before = count("select count(*) from Custom");
            auto w = editor(TFrm_AddCust::Add);
            // Each attempt uses a new company name so the duplicate-name check never fires. When
            // the field under test is the company itself, the hostile text replaces that name.
            type(*w, "Edit_Com", "公司" + QString::number(++n));
            type(*w, field, c.text);
            click(*w, "Btn_Save");
            const bool memo = QByteArray(field) == "E_Mem";
            const QString column = QByteArray(field) == "Edit_Com" ? "Company"
                                   : memo                          ? "F_Mem"
                                                                   : "Address";
            // The memo column takes 300 characters, so only the emoji is refused there; the emoji
            // string is six UTF-16 units, not 300.
            if (c.stored || (memo && c.text.size() == 300)) {
                EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
                // The stored row is looked up as `before + 1`, which holds because codes here run
                // on from 1 with nothing deleted.
                EXPECT_EQ(value("select " + column +
                                " from Custom where CustCode=" + QString::number(before + 1)),
                          c.text);
            } else {
                // A refusal shows exactly one message and writes no row.
                EXPECT_EQ(ports.shown.size(), 1u);
                EXPECT_EQ(count("select count(*) from Custom"), before);
            }
        }
    }
}

TEST_P(CustomerEditor, AnEditSeesAChangeMadeMeanwhileAndKeepsOthersWork)
{
    addOne("甲公司", "010-1");
    ASSERT_TRUE(cust().locate("CustCode", 1));
    auto w = editor(TFrm_AddCust::Edit);
    EXPECT_EQ(w->windowTitle(), "编辑客户信息");
    EXPECT_EQ(child<QLineEdit>(*w, "Edit_Com")->text(), "甲公司");

    // Another user audits and changes the telephone meanwhile.
    db::Connection other;
    ASSERT_TRUE(other.open(settings()));
    // The other connection audits the row (flag 1) and changes its telephone while the editor
    // still shows the values it loaded.
    other.exec("update Custom set F_Flag=1, Tel='020-9' where CustCode=1");

    // Typing over a telephone that someone else has changed meanwhile is a conflict, so the save
    // is refused and the other user's value stays.
    type(*w, "Edit_tel", "030-3");
    click(*w, "Btn_Save");
    EXPECT_TRUE(ports.lastText().startsWith("该客户资料已被其他用户修改"))
        << ports.lastText().toStdString();
    EXPECT_EQ(value("select Tel from Custom where CustCode=1"), "020-9");

    // Only the fax changed: written, and the audit made meanwhile stays.
    type(*w, "Edit_tel", "010-1");
    type(*w, "Edit_Fax", "040-4");
    ports.shown.clear();
    click(*w, "Btn_Save");
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_EQ(value("select Fax from Custom where CustCode=1"), "040-4");
    EXPECT_EQ(value("select F_Flag from Custom where CustCode=1"), "1");
    EXPECT_EQ(value("select Tel from Custom where CustCode=1"), "020-9");
    // A successful save leaves edit state, and the title changes to the viewing title.
    EXPECT_FALSE(w->editing());
    EXPECT_EQ(w->windowTitle(), "客户信息");
    // The list row was read again: it shows the other user's work as well.
    EXPECT_EQ(cust().fieldText("Tel"), "020-9");
    EXPECT_TRUE(child<QCheckBox>(*w, "Check_Flag")->isChecked());
}

TEST_P(CustomerEditor, AfterAConflictCancelShowsTheStoredRowAndTheNextSaveGoesThrough)
{
    addOne("甲公司", "010-1");
    ASSERT_TRUE(cust().locate("CustCode", 1));
    auto w = editor(TFrm_AddCust::Edit);
    db::Connection other;
    ASSERT_TRUE(other.open(settings()));
    other.exec("update Custom set Tel='020-9', Fax='050-5' where CustCode=1");

    type(*w, "Edit_tel", "030-3");
    click(*w, "Btn_Save");
    EXPECT_TRUE(ports.lastText().startsWith("该客户资料已被其他用户修改"))
        << ports.lastText().toStdString();
    // Cancel after the conflict reloads the form from the stored row, so the other user's
    // telephone and fax appear.
    click(*w, "Btn_Cancel");
    EXPECT_FALSE(w->editing());
    EXPECT_EQ(child<QLineEdit>(*w, "Edit_tel")->text(), "020-9");
    EXPECT_EQ(child<QLineEdit>(*w, "Edit_Fax")->text(), "050-5");

    // The next edit starts from the reloaded row, so changing the telephone is no longer a
    // conflict and the fax the other user set is kept.
    click(*w, "Btn_Edit");
    type(*w, "Edit_tel", "030-3");
    ports.shown.clear();
    click(*w, "Btn_Save");
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_EQ(value("select Tel from Custom where CustCode=1"), "030-3");
    EXPECT_EQ(value("select Fax from Custom where CustCode=1"), "050-5");
}

TEST_P(CustomerEditor, ACustomerRenumberedOrDeletedMeanwhileIsReportedAsSuch)
{
    const struct
    {
        // The SQL is a template whose `%1` is replaced with the customer's code.
        const char* meanwhile; // %1: the code
        QString message;
    } cases[] = {
        {"update Custom set CustCode=CustCode+100 where CustCode=%1",
         "该客户编号已被其他用户修改，你的修改没有保存。请关闭后重新打开该客户。"},
        {"delete from Custom where CustCode=%1", "该客户已不存在，不能保存"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        ports.shown.clear();
        const QString company = "公司" + QString::number(++n);
        // Each case adds its own customer with its own telephone so the second case does not hit
        // the duplicate-telephone check.
        addOne(company, "010-" + QString::number(n));
        const qint64 code =
            value("select CustCode from Custom where Company=" + sql::q(company)).toLongLong();
        ASSERT_TRUE(cust().locate("CustCode", code));
        auto w = editor(TFrm_AddCust::Edit);
        // The change goes through the test's own connection after the editor has loaded the row,
        // as if another user made it.
        conn().exec(QString::fromLatin1(c.meanwhile).arg(sql::num(code)));
        type(*w, "Edit_Fax", "040-4");
        ports.shown.clear();
        click(*w, "Btn_Save");
        EXPECT_EQ(ports.lastText(), c.message);
        // Exactly one message names what happened to the row; the editor stays in edit state and
        // no row receives the fax.
        EXPECT_EQ(ports.shown.size(), 1u);
        EXPECT_TRUE(w->editing());
        EXPECT_EQ(count("select count(*) from Custom where Fax='040-4'"), 0);
    }
}

TEST_P(CustomerEditor, AFailedSaveShowsWhatTheDatabaseSaid)
{
    addOne("甲公司");
    ASSERT_TRUE(cust().locate("CustCode", 1));
    // Both engines get a trigger that aborts any insert or update on `Custom` with the same
    // message, so every save from here on fails in the database.
    if (engine() == db::Engine::SQLite) {
        for (const char* when : {"insert", "update"})
            conn().exec(QString("create trigger no_%1 before %1 on Custom begin "
                                "select raise(abort, '今天不能保存客户'); end")
                            .arg(when));
    } else {
        conn().exec("create function no_writes() returns trigger language plpgsql as "
                    "$$ begin raise exception '今天不能保存客户'; end $$");
        conn().exec("create trigger no_writes before insert or update on Custom for each row "
                    "execute function no_writes()");
    }
    auto w = editor(TFrm_AddCust::Edit);
    type(*w, "Edit_Fax", "040-4");
    ports.shown.clear();
    click(*w, "Btn_Save");
    ASSERT_EQ(ports.shown.size(), 1u);
    // A failed edit shows a fixed message with the database's reason in the detail text.
    EXPECT_EQ(ports.shown[0].text, "编辑客户保存失败");
    EXPECT_TRUE(ports.shown[0].detail.contains("今天不能保存客户"))
        << ports.shown[0].detail.toStdString();
    EXPECT_TRUE(w->editing());

    // Adding: the standard error box, whose text is the database's reason.
    w = editor(TFrm_AddCust::Add);
    type(*w, "Edit_Com", "乙公司");
    ports.shown.clear();
    click(*w, "Btn_Save");
    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_TRUE(ports.shown[0].text.contains("今天不能保存客户"))
        << ports.shown[0].text.toStdString();
    EXPECT_EQ(count("select count(*) from Custom"), 1);
}

TEST_P(CustomerEditor, TheTimesShownAfterASaveAreTheSavedOnes)
{
    // The test clock fixes the time of creation; a different time is set before the later save.
    clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 15, 7)));
    addOne("甲公司");
    ASSERT_TRUE(cust().locate("CustCode", 1));
    auto w = editor(TFrm_AddCust::Edit);
    EXPECT_EQ(child<QTimeEdit>(*w, "E_Time")->time(), QTime(9, 15, 7));
    clock.set(QDateTime(QDate(2026, 3, 10), QTime(11, 20, 33)));
    type(*w, "Edit_Fax", "040-4");
    click(*w, "Btn_Save");
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    // Only the first eight characters are compared, so the stored time is checked to the second
    // whatever format the engine adds after it.
    EXPECT_EQ(value("select F_Time1 from Custom where CustCode=1").left(8), "11:20:33");
    // After the save `E_Time` keeps the creation time while `E_Time1` shows the time just written.
    EXPECT_EQ(child<QTimeEdit>(*w, "E_Time")->time(), QTime(9, 15, 7));
    EXPECT_EQ(child<QTimeEdit>(*w, "E_Time1")->time(), QTime(11, 20, 33));
}

TEST_P(CustomerEditor, CodeChangeAndAuditFromTheWindow)
{
    addOne("甲公司");
    // A schedule row names the customer by code and company, to show that a renumbering and
    // renaming reach other tables.
    conn().exec("insert into T_Schedule (CustCode, Company, Subject) values (1, '甲公司', 'x')");
    ASSERT_TRUE(cust().locate("CustCode", 1));
    auto w = editor(TFrm_AddCust::Edit);
    main->session().roleName = "普通管理员";
    // The first editor is dropped; this role lets the code field be edited, so a second editor is
    // opened after the role change.
    w = editor(TFrm_AddCust::Edit); // the code is editable for this role
    type(*w, "Edit_Code", "40");
    type(*w, "Edit_Com", "乙公司");
    click(*w, "Btn_Save");
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_EQ(value("select Company from Custom where CustCode=40"), "乙公司");
    // The schedule row moved to code 40 and took the new company name too.
    EXPECT_EQ(value("select Company from T_Schedule where CustCode=40"), "乙公司");
    // The list still holds one row, now showing code 40.
    EXPECT_EQ(cust().recordCount(), 1);
    EXPECT_EQ(cust().fieldText("CustCode"), "40");

    click(*w, "Btn_Audit");
    EXPECT_EQ(ports.lastText(), "客户记录审核成功！");
    EXPECT_EQ(value("select F_Flag from Custom where CustCode=40"), "1");
    EXPECT_TRUE(child<QCheckBox>(*w, "Check_Flag")->isChecked());
    // A second audit of an already audited row is refused with its own message.
    click(*w, "Btn_Audit");
    EXPECT_EQ(ports.lastText(), "该客户记录已经审核！");
    // Rejecting sets flag 3; saving the rejected row again puts it back to 2, waiting for audit.
    click(*w, "Btn_Reject");
    EXPECT_EQ(ports.lastText(), "客户记录驳回成功！");
    EXPECT_EQ(value("select F_Flag from Custom where CustCode=40"), "3");
    // A rejected customer saved again waits for audit.
    click(*w, "Btn_Edit");
    click(*w, "Btn_Save");
    EXPECT_EQ(value("select F_Flag from Custom where CustCode=40"), "2");
}

TEST_P(CustomerEditor, ViewModeAndCustomersSharedWithSomeoneElse)
{
    conn().exec("insert into category (Code, Name, F_Project) values ('0909', '机械', '甲组')");
    // The row is inserted directly, shared with all salesmen through `F_User1`, so the list is
    // requeried before it is located.
    conn().exec(
        "insert into Custom (CustCode, Company, Category, F_Project, F_User, F_User1, "
        "F_Flag, Trash) values (7, '共享公司', '0909', '甲组', '张三', '所有业务员', 1, 0)");
    cust().requery();
    ASSERT_TRUE(cust().locate("CustCode", 7));
    auto w = editor(TFrm_AddCust::View);
    EXPECT_EQ(w->windowTitle(), "客户信息");
    EXPECT_FALSE(w->editing());
    // The category code '0909' is shown as its name from the category table.
    EXPECT_EQ(child<QLineEdit>(*w, "Edit_Category")->text(), "机械");
    // A date never set shows as blank text rather than a default date.
    EXPECT_EQ(child<QDateEdit>(*w, "E_Date1")->text().trimmed(), ""); // never changed
    EXPECT_TRUE(child<QCheckBox>(*w, "Check_Flag")->isChecked());
    EXPECT_TRUE(child<QLineEdit>(*w, "Edit_Com")->isReadOnly());
    EXPECT_FALSE(child<QWidget>(*w, "GroupBox_Contact")->isVisibleTo(w.get()));
    EXPECT_TRUE(child<QPushButton>(*w, "Btn_Edit")->isVisibleTo(w.get())); // an administrator

    // A plain user who neither owns the customer nor is named in its sharing sees neither Edit nor
    // Save.
    main->session().roleName = "普通用户";
    main->session().userName = "李四";
    w = editor(TFrm_AddCust::View);
    EXPECT_FALSE(child<QPushButton>(*w, "Btn_Edit")->isVisibleTo(w.get()));
    EXPECT_FALSE(child<QPushButton>(*w, "Btn_Save")->isVisibleTo(w.get()));
}

TEST_P(CustomerEditor, CarriesTheRelatedTabsAndTheDuplicateWarnings)
{
    const qint64 code = addOne("华东机械有限公司", "021-1");
    ASSERT_TRUE(cust().locate("CustCode", code));

    // Browsing a customer: the branch commands follow the mode the editor is in.
    auto w = editor(TFrm_AddCust::View);
    auto* tabs = w->findChild<CustomerRelatedTabs*>("PageControl1");
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->isTabShown("Tab_FCust"));
    EXPECT_EQ(tabs->mode(), EditorMode::View);
    EXPECT_FALSE(tabs->addBranchAction()->isEnabled());
    w = editor(TFrm_AddCust::Edit);
    tabs = w->findChild<CustomerRelatedTabs*>("PageControl1");
    EXPECT_EQ(tabs->mode(), EditorMode::Edit);
    EXPECT_TRUE(tabs->addBranchAction()->isEnabled());

    // Adding: typing a known company is warned about by name, and nothing is written.
    w = editor(TFrm_AddCust::Add);
    EXPECT_EQ(w->findChild<CustomerRelatedTabs*>("PageControl1")->mode(), EditorMode::Add);
    auto* warnings = w->findChild<customers::DuplicateWarnings*>();
    ASSERT_NE(warnings, nullptr);
    type(*w, "Edit_Com", "华东机械有限公司");
    ports.answerNext(QMessageBox::No);
    EXPECT_FALSE(warnings->checkName());
    EXPECT_TRUE(ports.lastText().contains("公司名称重复")) << ports.lastText().toStdString();
    type(*w, "Edit_Com", "华南电子有限公司");
    // An unknown name passes the check, and neither check wrote a row.
    EXPECT_TRUE(warnings->checkName());
    EXPECT_EQ(count("select count(*) from Custom"), 1);
}

TEST_P(CustomerEditor, TwoAddingAtOnceAndTheVisitorKind)
{
    // With `chk_Show` off, a new customer starts as the visitor kind, and that choice is stored as
    // kind 1.
    main->findChild<QCheckBox*>("chk_Show")->setChecked(false);
    auto first = editor(TFrm_AddCust::Add);
    EXPECT_EQ(child<QLineEdit>(*first, "Edit_Code")->text(), "1");
    EXPECT_TRUE(child<QRadioButton>(*first, "Radio_Visit")->isChecked());
    // Another editor saves first and takes code 1, the code the first editor still shows.
    addOne("先存的公司"); // another user saves first and takes code 1
    type(*first, "Edit_Com", "后存的公司");
    click(*first, "Btn_Save");
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    // The first editor is stored under the next free code rather than the code it showed, so the
    // two adds do not collide.
    EXPECT_EQ(value("select Company from Custom where CustCode=2"), "后存的公司");
    EXPECT_EQ(value("select F_Custkind from Custom where CustCode=2"), "1");
}

TEST_P(CustomerEditor, RenamingAnAuditedCustomerWithoutTheAuditRightAsksFirst)
{
    addOne("甲公司");
    conn().exec("update Custom set F_Flag=1 where CustCode=1");
    cust().requery();
    ASSERT_TRUE(cust().locate("CustCode", 1));
    main->session().roleName = "普通用户";
    // Without right 17 and with the row already audited, renaming needs a new audit, so the save
    // first asks.
    main->session().rights[17] = false;
    auto w = editor(TFrm_AddCust::Edit);
    type(*w, "Edit_Com", "甲公司改名");
    // Cancel writes nothing; a second save answered Ok writes the new name and sets the flag back
    // to 2.
    ports.answerNext(QMessageBox::Cancel);
    click(*w, "Btn_Save");
    EXPECT_EQ(ports.lastText(), "修改客户分组和客户名称，需要重新审核！你确定保存这次修改吗？");
    EXPECT_EQ(value("select Company from Custom where CustCode=1"), "甲公司");
    ports.answerNext(QMessageBox::Ok);
    click(*w, "Btn_Save");
    EXPECT_EQ(value("select Company from Custom where CustCode=1"), "甲公司改名");
    EXPECT_EQ(value("select F_Flag from Custom where CustCode=1"), "2");
}

TEST_P(CustomerEditor, FieldConfigurationHidesAndMovesPanels)
{
    // The field configuration hides three panels and gives `Edit_Url` tab order 0, which moves it
    // to the front of the layout.
    conn().exec("update T_MustField set F_IsShow=0 where F_FormName='客户信息' and "
                "F_FieldControl in ('E_Name1','EDit_EngAddress','Edit_Income')");
    conn().exec("update T_MustField set F_TabOrder=0 where F_FormName='客户信息' and "
                "F_FieldControl='Edit_Url'");
    auto w = editor(TFrm_AddCust::Add);
    EXPECT_EQ(w->shownPanels(), 23);
    EXPECT_FALSE(child<QWidget>(*w, "Panel_3")->isVisibleTo(w.get()));
    std::vector<QRect> rects;
    // Only visible panels that carry a `tag` property are field panels; other widgets named
    // `Panel_` are left out.
    for (QWidget* p : w->findChildren<QWidget*>()) {
        if (p->objectName().startsWith("Panel_") && p->property("tag").isValid() &&
            p->isVisibleTo(w.get()))
            rects.push_back(p->geometry());
    }
    ASSERT_EQ(rects.size(), 23u);
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(rects[i].intersects(rects[j])) << i << " " << j;
    // The box holds every shown panel and leaves no empty row below the lowest one.
    const QWidget* box = child<QWidget>(*w, "GroupBox_Cust");
    // `pitch` becomes the smallest vertical gap between two panels in one column, starting from
    // the box height as an upper bound.
    int lowest = 0;
    int pitch = box->height();
    for (const QRect& r : rects) {
        EXPECT_TRUE(box->rect().contains(r)) << r.x() << "," << r.y();
        lowest = std::max(lowest, r.bottom());
        for (const QRect& other : rects)
            if (other.x() == r.x() && other.y() > r.y())
                pitch = std::min(pitch, other.y() - r.y());
    }
    // The gap under the lowest panel must be less than one row, so the box has no empty row at its
    // bottom.
    EXPECT_LT(box->height() - lowest, pitch);
}

TEST_P(CustomerEditor, ProductLineRelabelsAndDoubleClicksOpenMailAndWeb)
{
    // Reopening under the "BASEKIT" product line needs the customer windows registered again
    // before an editor is built.
    open("BASEKIT");
    registerCustomersWindows(main->windows());
    auto w = editor(TFrm_AddCust::Add);
    EXPECT_EQ(child<QRadioButton>(*w, "Radio_Show")->text(), "客户");
    EXPECT_EQ(child<QRadioButton>(*w, "Radio_Visit")->text(), "合作代理");
    EXPECT_EQ(child<QLabel>(*w, "Lbl_E_ExhibitName")->text(), "购买意向");
    w->show();
    // The spaces around the address are trimmed before the mail link is built.
    type(*w, "Edit_Email", " a@b.cn ");
    type(*w, "Edit_Url", "www.b.cn");
    QTest::mouseDClick(child<QLineEdit>(*w, "Edit_Email"), Qt::LeftButton);
    QTest::mouseDClick(child<QLineEdit>(*w, "Edit_Url"), Qt::LeftButton);
    ASSERT_EQ(ports.openedUrls.size(), 2u);
    EXPECT_EQ(ports.openedUrls[0].toString(), "mailto:a@b.cn");
    // Both double clicks go to `ports.openedUrls`; only the host is checked for the web address,
    // so a scheme may be added in front.
    EXPECT_TRUE(ports.openedUrls[1].toString().contains("www.b.cn"));
}

TEST_P(CustomerEditor, TheDuplicateGroupsValuesAreOfferedOnTheEditorsOwnLabels)
{
    // Two customers of one duplicate group: the same key name in the same project group.
    conn().exec("insert into Custom (CustCode, Company, F_Keyname, F_Project, Address, F_Repeat, "
                "Trash, F_Flag) values (1, '华东机械有限公司', RemoveKeyWords('华东机械有限公司'), "
                "'默认项目组', '上海路1号', 1, 0, 2), (2, '华东机械集团公司', "
                "RemoveKeyWords('华东机械集团公司'), '默认项目组', '南京路2号', 1, 0, 2)");
    cust().requery();
    ASSERT_TRUE(cust().locate("CustCode", 1));
    auto w = editor(TFrm_AddCust::Edit);
    w->show();
    // Each label of a field that the duplicate group can supply is painted red.
    for (const char* label : {"lbl_Com", "lbl_Name1", "lbl_Address", "lbl_EngAddress", "lbl_Tel",
                              "lbl_Fax", "lbl_Introduce", "lbl_Email", "lbl_Url", "lbl_Mem"}) {
        const auto* l = w->findChild<QLabel*>(label);
        ASSERT_NE(l, nullptr) << label;
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(Qt::red)) << label;
    }
    // A double click on the address label fills in the other group member's address.
    QTest::mouseDClick(child<QLabel>(*w, "lbl_Address"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(*w, "Edit_Address")->text(), "南京路2号");

    // Each label carries its field's caption; the company's double clicks go round the group.
    const std::pair<const char*, const char*> captions[] = {{"lbl_Com", "公司名称"},
                                                            {"lbl_Name1", "英文名称"},
                                                            {"lbl_Address", "通讯地址"},
                                                            {"lbl_EngAddress", "英文地址"},
                                                            {"lbl_Tel", "电    话"},
                                                            {"lbl_Fax", "传    真"},
                                                            {"lbl_Introduce", "公司/产品 简介"},
                                                            {"lbl_Email", "电子信箱"},
                                                            {"lbl_Url", "网    址"},
                                                            {"lbl_Mem", "备    注"}};
    for (const auto& [label, caption] : captions)
        EXPECT_EQ(child<QLabel>(*w, label)->text(), QString::fromUtf8(caption)) << label;
    // Three double clicks on the company label: the first moves to row 2's name, the second finds
    // nothing after the last row and leaves it, and the third wraps round to row 1.
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseDClick(child<QLabel>(*w, "lbl_Com"), Qt::LeftButton);
        names << child<QLineEdit>(*w, "Edit_Com")->text();
    }
    // At the group's last row one click finds no other value; the next starts at its first.
    EXPECT_EQ(names, (QStringList{"华东机械集团公司", "华东机械集团公司", "华东机械有限公司"}));
}

TEST_P(CustomerEditor, ACustomerOfADuplicateGroupSavesWhatItSharesButNoNewDuplicate)
{
    conn().exec("insert into category (Code, Name, F_Project) values ('7701', '机械', '甲组')");
    conn().exec("insert into T_Project (F_Name) values ('甲组')");
    // One key name and one telephone for 1 and 2, as the duplicate finder grouped them.
    conn().exec("insert into Custom (CustCode, Company, F_Keyname, Category, F_Project, Tel, "
                "Fax, F_Repeat, Trash, F_Flag) values (1, '华东机械有限公司', "
                "RemoveKeyWords('华东机械有限公司'), '7701', '甲组', '021-1', '', 1, 0, 2), "
                "(2, '华东机械集团公司', RemoveKeyWords('华东机械集团公司'), '7701', '甲组', "
                "'021-1', '', 1, 0, 2), (3, '西部贸易', '西部贸易', '7701', '甲组', '028-3', "
                "'028-4', 0, 0, 2)");
    cust().requery();
    ASSERT_TRUE(cust().locate("CustCode", 1));
    auto w = editor(TFrm_AddCust::Edit);
    // Saving a group member with its shared telephone still in place is allowed, so only the web
    // address changes.
    type(*w, "Edit_Url", "www.hd.cn");
    click(*w, "Btn_Save");
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_EQ(value("select Url from Custom where CustCode=1"), "www.hd.cn");

    // A value changed to one another customer holds is refused as before.
    const struct
    {
        const char* field;
        const char* text;
        QString message;
    } refused[] = {{"Edit_tel", "028-3", "电话号码有重复，不能保存！"},
                   {"Edit_Fax", "028-4", "传真号码有重复，不能保存"}};
    // Each refused value is cancelled before the next one, so every attempt starts from the stored
    // row.
    for (const auto& r : refused) {
        click(*w, "Btn_Edit");
        type(*w, r.field, QString::fromUtf8(r.text));
        ports.shown.clear();
        click(*w, "Btn_Save");
        EXPECT_EQ(ports.lastText(), r.message);
        click(*w, "Btn_Cancel");
    }
    ports.shown.clear();
    click(*w, "Btn_Edit");
    // Taking customer 3's name is refused as a duplicate, and customer 1 keeps its name.
    type(*w, "Edit_Com", "西部贸易");
    ports.answerNext(QMessageBox::No);
    click(*w, "Btn_Save");
    EXPECT_EQ(ports.lastText(), "公司名称重复,不能保存！你要查看原有客户信息吗！");
    EXPECT_EQ(value("select Company from Custom where CustCode=1"), "华东机械有限公司");
}

TEST_P(CustomerEditor, ADuplicateChosenInTheListOpensForViewingFromAddAndEdit)
{
    addOne("华东机械有限公司", "021-1");
    addOne("西部贸易");
    // Adding: leaving the name; the list has buttons of its own, 确定 opens the chosen one.
    auto w = editor(TFrm_AddCust::Add);
    type(*w, "Edit_Com", "华东机械有限公司");
    type(*w, "Edit_Address", "没保存的地址");
    // Yes asks to see the existing customers, which opens the duplicate list as a modal dialog
    // handled below.
    ports.answerNext(QMessageBox::Yes);
    ports.onNextDialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "重复客户列表");
        // Shown this way the list hides `GroupBox1` and offers its own exit and choose buttons.
        EXPECT_FALSE(child<QWidget>(d, "GroupBox1")->isVisibleTo(&d));
        EXPECT_TRUE(child<QPushButton>(d, "Btn_ListExit")->isVisibleTo(&d));
        EXPECT_TRUE(child<QPushButton>(d, "Btn_Choose")->isVisibleTo(&d));
        click(d, "Btn_Choose");
        return d.result();
    });
    // Choosing a row makes the check fail and switches this editor to viewing that customer. The
    // unsaved address is dropped, the contact box gives way to the related panel, and the shared
    // list moves to customer 1.
    EXPECT_FALSE(w->findChild<customers::DuplicateWarnings*>()->checkName());
    EXPECT_EQ(w->windowTitle(), "客户信息");
    EXPECT_FALSE(w->editing());
    EXPECT_FALSE(w->isAdding());
    EXPECT_EQ(child<QLineEdit>(*w, "Edit_Code")->text(), "1");
    EXPECT_EQ(child<QLineEdit>(*w, "Edit_Address")->text(), "");
    EXPECT_FALSE(child<QWidget>(*w, "GroupBox_Contact")->isVisibleTo(w.get()));
    EXPECT_TRUE(child<QWidget>(*w, "Panel_Related")->isVisibleTo(w.get()));
    EXPECT_EQ(cust().fieldText("CustCode"), "1");
    EXPECT_EQ(count("select count(*) from Custom"), 2);

    // Editing: the save's name check lists them too; a double click opens the row.
    ASSERT_TRUE(cust().locate("CustCode", 2));
    w = editor(TFrm_AddCust::Edit);
    type(*w, "Edit_Com", "华东机械有限公司");
    ports.answerNext(QMessageBox::Yes);
    ports.onNextDialog([&](QDialog& d) {
        // Emitting the grid's double-click signal on row 0 opens that row as choosing it would.
        emit static_cast<TFrm_SelectCust&>(d).grid()->rowDoubleClicked(0);
        return d.result();
    });
    click(*w, "Btn_Save");
    EXPECT_EQ(child<QLineEdit>(*w, "Edit_Code")->text(), "1");
    EXPECT_EQ(w->windowTitle(), "客户信息");
    EXPECT_FALSE(w->editing());
    // Customer 2 is not renamed; the editor shows customer 1 instead.
    EXPECT_EQ(value("select Company from Custom where CustCode=2"), "西部贸易");
}

TEST_P(CustomerEditor, AChosenDuplicateOpensOnlyWhereSeenAndReadOnlyWhereNotTheUsers)
{
    const struct
    {
        // `seesAll` sets right 8; the cases differ in the owner, the sharing and whether the user
        // may see every customer.
        bool seesAll; // right 8
        const char* salesman;
        const char* sharedWith;
        bool opens;
        bool editable;
    } cases[] = {
        {true, "张三", "", true, true},             // another salesman's, shared with nobody
        {true, "张三", "王五", true, false},        // shared with someone else
        {false, "张三", "所有业务员", true, false}, // shared with all: in the user's list
        {false, "张三", "李四", true, false},       // shared with the user
        {false, "李四", "", true, true},            // the user's own
        {false, "张三", "", false, false},          // not in the user's list
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.salesman) + "/" + c.sharedWith + (c.seesAll ? " all" : ""));
        const QString company = "华东机械" + QString::number(++n) + "号有限公司";
        // Each case inserts a customer with a distinct name and matching key name, so the check
        // finds it as a duplicate.
        conn().exec(QStringLiteral("insert into Custom (CustCode, Company, F_Keyname, F_User, "
                                   "F_User1, F_Project, Trash) values (%1, %2, RemoveKeyWords(%2), "
                                   "%3, %4, '', 0)")
                        .arg(sql::num(qint64(n)), sql::q(company),
                             sql::q(QString::fromUtf8(c.salesman)),
                             sql::q(QString::fromUtf8(c.sharedWith))));
        SessionContext& s = main->session();
        s.roleName = "普通用户";
        s.userName = "李四";
        s.rights[8] = c.seesAll;
        auto w = editor(TFrm_AddCust::Add);
        type(*w, "Edit_Com", company);
        ports.shown.clear();
        ports.answerNext(QMessageBox::Yes);
        ports.onNextDialog([&](QDialog& d) {
            click(d, "Btn_Choose");
            return d.result();
        });
        // The choose handler picks the listed row. `isAdding()` turns false only if the chosen
        // customer opened, and the Edit button shows whether it opened editable.
        w->findChild<customers::DuplicateWarnings*>()->checkName();
        EXPECT_EQ(!w->isAdding(), c.opens);
        if (c.opens) {
            EXPECT_EQ(child<QLineEdit>(*w, "Edit_Code")->text(), QString::number(n));
            EXPECT_EQ(child<QPushButton>(*w, "Btn_Edit")->isVisibleTo(w.get()), c.editable);
        } else {
            // A customer outside the user's list does not open, and the reason is shown.
            EXPECT_EQ(ports.lastText(), "您没有查看编辑该客户详细资料的权限!");
        }
    }
}

TEST_P(CustomerEditor, AParentIsNeitherTheCustomerItselfNorOneOfItsBranches)
{
    // 1 <- 2 <- 3; 4 stands alone.
    conn().exec("insert into Custom (CustCode, Company, FCustCode, FCompany, Trash, F_Flag) "
                "values (1, '总部', null, '', 0, 2), (2, '分部', 1, '总部', 0, 2), "
                "(3, '分分部', 2, '分部', 0, 2), (4, '独立', null, '', 0, 2)");
    cust().requery();
    ASSERT_TRUE(cust().locate("CustCode", 1));
    auto w = editor(TFrm_AddCust::Edit);
    // A customer cannot be its own parent (1) nor take its branch's branch (3). Both saves are
    // refused and the stored parent stays null.
    for (const char* code : {"1", "3"}) {
        type(*w, "FEdit_Code", code);
        ports.shown.clear();
        click(*w, "Btn_Save");
        EXPECT_EQ(ports.lastText(), customers::circularParentMessage()) << code;
        EXPECT_TRUE(w->editing());
    }
    EXPECT_TRUE(conn().scalar("select FCustCode from Custom where CustCode=1").isNull());

    // Picked: refused before it reaches the field.
    w->show();
    type(*w, "FEdit_Code", "");
    // The picker stub returns customer 2, a branch of 1. The pick is refused before the field
    // changes, so the field stays empty.
    main->windows().pickers().customer.set(
        [](WindowHost&, const CustomerPickRequest&) -> std::optional<PickedCustomer> {
            return PickedCustomer{"2", "分部"};
        });
    ports.shown.clear();
    QTest::mouseDClick(child<QLineEdit>(*w, "FEdit_Code"), Qt::LeftButton);
    EXPECT_EQ(ports.lastText(), customers::circularParentMessage());
    EXPECT_EQ(child<QLineEdit>(*w, "FEdit_Code")->text(), "");

    // Customer 4 is outside 1's branches, so it is accepted and stored as the parent.
    type(*w, "FEdit_Code", "4");
    type(*w, "FEdit_Com", "独立");
    ports.shown.clear();
    click(*w, "Btn_Save");
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_EQ(value("select FCustCode from Custom where CustCode=1"), "4");

    // Leaving the field with a branch in it: refused there, and the parent it had comes back.
    ASSERT_TRUE(cust().locate("CustCode", 2));
    w = editor(TFrm_AddCust::Edit);
    type(*w, "FEdit_Code", "3");
    ports.shown.clear();
    // For customer 2, finishing the field with its own branch 3 is refused, and the field falls
    // back to its stored parent 1 and that parent's name.
    emit child<QLineEdit>(*w, "FEdit_Code")->editingFinished();
    EXPECT_EQ(ports.lastText(), customers::circularParentMessage());
    EXPECT_EQ(child<QLineEdit>(*w, "FEdit_Code")->text(), "1");
    EXPECT_EQ(child<QLineEdit>(*w, "FEdit_Com")->text(), "总部");

    // Branch mode asks the same store: the parent's own parent is no branch of it.
    EXPECT_THROW(customers::makeBranches(conn(), main->session(), 3, {1}), customers::BranchError);
}

TEST_P(CustomerEditor, UsabilityOfTheEditorsKeysAndQuestions)
{
    addOne("甲公司");
    ASSERT_TRUE(cust().locate("CustCode", 1));

    // Esc: closes at once without input, asks (No by default) with unsaved input.
    for (const EditorMode mode : {TFrm_AddCust::Add, TFrm_AddCust::Edit}) {
        auto w = editor(mode);
        w->show();
        ports.shown.clear();
        QTest::keyClick(w.get(), Qt::Key_Escape);
        EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
        EXPECT_FALSE(w->isVisible());

        w = editor(mode);
        w->show();
        type(*w, "Edit_Address", "刚输入的地址");
        // With typed input, Esc asks first with No as the default and stays open. A Yes answer to
        // the next Esc closes it.
        QTest::keyClick(w.get(), Qt::Key_Escape);
        ASSERT_EQ(ports.shown.size(), 1u);
        EXPECT_EQ(ports.shown[0].defaultButton, QMessageBox::No);
        EXPECT_TRUE(w->isVisible());
        ports.answerNext(QMessageBox::Yes);
        QTest::keyClick(w.get(), Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
    }

    // Enter in a field moves on and saves nothing.
    auto w = editor(TFrm_AddCust::Add);
    w->show();
    auto* name = child<QLineEdit>(*w, "Edit_Com");
    name->setFocus();
    type(*w, "Edit_Com", "乙公司");
    ports.shown.clear();
    // Return moves focus off the name field and does not save.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_NE(w->focusWidget(), name);
    EXPECT_EQ(count("select count(*) from Custom"), 1);

    // The parent stays unless the user says Yes to clearing it; the sales regions are many.
    w = editor(TFrm_AddCust::Edit);
    w->show();
    type(*w, "FEdit_Code", "9");
    // A picker that returns nothing leads to a question about clearing the parent, with No as the
    // default. The parent field keeps its value.
    main->windows().pickers().customer.set(
        [](WindowHost&, const CustomerPickRequest&) { return std::optional<PickedCustomer>(); });
    ports.shown.clear();
    QTest::mouseDClick(child<QLineEdit>(*w, "FEdit_Code"), Qt::LeftButton);
    EXPECT_EQ(ports.lastText(), "是否清空母公司？");
    EXPECT_EQ(ports.shown.back().defaultButton, QMessageBox::No);
    EXPECT_EQ(child<QLineEdit>(*w, "FEdit_Code")->text(), "9");
    std::vector<bool> multiple;
    // The code picker stub records whether each request allows several values. The market area
    // asks for many and `E_Good` for one, and the picked text is written as returned.
    main->windows().pickers().code.set([&](WindowHost&, const CodePickRequest& r) {
        multiple.push_back(r.multiple);
        return std::optional<PickedCode>(PickedCode{.text = "华东，华南"});
    });
    QTest::mouseDClick(child<QLineEdit>(*w, "E_MarketArea"), Qt::LeftButton);
    QTest::mouseDClick(child<QLineEdit>(*w, "E_Good"), Qt::LeftButton);
    EXPECT_EQ(multiple, (std::vector<bool>{true, false}));
    EXPECT_EQ(child<QLineEdit>(*w, "E_MarketArea")->text(), "华东，华南");
}

// Instantiates every parameterized test above for the engines the suite runs on; `engine()` tells
// SQLite and PostgreSQL apart inside the tests.
CRM_ON_BOTH_ENGINES(CustomerEditor);

} // namespace
