/*
 * Tests the add, edit and delete commands of each dependent record kind, the memo commands, the
 * customer commands and batch approval through the main frame. The fixture stores four customers,
 * gives customer 1 one record of every kind, opens the frame with every right and clears what
 * opening recorded. Each command goes through trigger, which clears the recorded messages and
 * windows first, so shown and opened describe only that command. The kinds table drives most tests
 * over every kind at once, and the registered windows record their class and argument instead of
 * showing real editors.
 */
#include "client/main/RecordCommands.h"
#include "client/core/TFrm_Data.h"
#include "client/main/TFrm_Main.h"
#include "common/ui/DataGrid.h"
#include "tests/client/support/FrameTest.h"

#include <QAction>
#include <QMdiArea>

using namespace crm;
using namespace crm::client;

namespace {

// The commands of the dependent kinds as a user meets them.
struct KindCase
{
    const char* add;
    const char* edit;
    const char* del;
    const char* editor;
    // Counting its rows shows whether a delete went through.
    const char* table; // where the customer's one record lives
    // The warning text expected when adding while a new customer is unsaved.
    const char* unsaved;
    // The confirmation text expected before deleting.
    const char* question;
};

// One row per dependent kind, in the order the tests walk them.
const KindCase kKinds[] = {
    {"AddContact", "EditContact", "DelContact", "TFrm_AddContact", "Contact",
     "请先保存客户资料，再新增联系人资料！", "你确定要删除该联系人吗？"},
    {"AddSchedule", "EditSchedule", "DelSchedule", "TFrm_AddSchedule", "T_Schedule",
     "请先保存客户资料，再新增联系活动！", "你确定要删除该联系活动吗？"},
    {"AddExhibit", "EditExhibit", "DelExhibit", "TFrm_AddExhibit", "T_Exhibit",
     "请先保存客户资料，再新增展位资料！", "你确定要删除该展会记录吗？"},
    {"AddHuiKan", "EditHuiKan", "DelHuiKan", "TFrm_AddHuiKan", "T_HuiKan",
     "请先保存客户资料，再新增会刊资料！", "你确定要删除该会刊记录吗？"},
    {"AddPerson", "EditPerson", "DelPerson", "TFrm_AddPerson", "T_Person",
     "请先保存客户资料，再新增参展人员资料！", "你确定要删除该批参展人员记录吗？"},
    {"AddCommunion", "EditCommunion", "DelCommunion", "TFrm_AddCommunion", "T_Communion",
     "请先保存客户资料，再新增会议资料！", "你确定要删除该会议记录吗？"},
    {"AddExhibitTool", "EditExhibitTool", "DelExhibitTool", "TFrm_AddExhibitTool", "T_ExhibitTool",
     "请先保存客户资料，再新增展具租赁资料！", "你确定要删除该展具租赁记录吗？"},
    {"AddBuild", "EditBuild", "DelBuild", "TFrm_AddBuild", "T_Build",
     "请先保存客户资料，再新增搭建资料！", "你确定要删除该搭建记录吗？"},
    {"AddHotel", "EditHotel", "DelHotel", "TFrm_AddHotel", "T_Hotel",
     "请先保存客户资料，再新增宾馆资料！", "你确定要删除该记录吗？"},
    {"AddOther", "EditOther", "DelOther", "TFrm_AddOther", "T_OtherConfirm",
     "请先保存客户资料，再新增其它费用资料！", "你确定要删除该记录吗？"},
    {"AddFinance", "EditFinance", "DelFinance", "TFrm_AddFinance", "T_Finance",
     "请先保存客户资料，再新增财务资料！", "你确定要删除该记录吗？"},
};

class RecordCommand : public test::FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Customer 1 has one record of every kind, the others none.
        conn().exec("insert into Custom (CustCode, Company, F_Flag) values (1, '甲公司', 2), "
                    "(2, '乙公司', 2), (3, '丙公司', 2), (4, '丁公司', 2)");
        conn().exec("insert into Contact (CustCode, Name) values (1, '王')");
        conn().exec("insert into T_Schedule (CustCode, Subject) values (1, '拜访')");
        // Contact is skipped by its prefix and T_Schedule by name, both having been filled above
        // with their own columns; every other kind gets a bare row for customer 1.
        for (const KindCase& k : kKinds)
            if (QString(k.table).startsWith("T_") && QString(k.table) != "T_Schedule")
                conn().exec(QString("insert into %1 (F_CustCode) values (1)").arg(k.table));
        // The memo row has no customer, so moving to another customer leaves the memo list as it
        // is.
        conn().exec("insert into T_Daily (Subject) values ('备忘')");
        open();
        ASSERT_NE(centre(), nullptr);
        // Admin as a login leaves it: every right.
        main->session().roleName = "超级管理员";
        main->session().rights.fill(true);
        dataset("Qry_Daily").setSql("select * from T_Daily");
        dataset("Qry_Daily").open();
        // No statement is set here, unlike the memo and customer lists.
        dataset("Qry_Contact").open(); // the centre opens it with its own statement
        cust().setSql("select * from Custom order by CustCode");
        cust().open();
        // Opening may have shown messages or recorded windows; clearing them lets every test start
        // from nothing.
        ports.shown.clear();
        windows->clear();
    }
    db::Dataset& dataset(const char* name) { return data->dataset(name); }
    db::Dataset& cust() { return dataset("Qry_Cust"); }
    int rows(const char* table)
    {
        return conn().scalar(QString("select count(*) from %1").arg(table)).toInt();
    }
    int flag(int code)
    {
        return conn()
            .scalar(QString("select F_Flag from Custom where CustCode=%1").arg(code))
            .toInt();
    }
    void trigger(const char* name)
    {
        // Clearing before each command keeps an earlier command's message or window from passing
        // as this one's.
        ports.shown.clear();
        windows->clear();
        action(name)->trigger();
    }
    // The message shown, as "caption: text", or "" when none.
    QString shown() const
    {
        // Only the last message counts; a test that needs the earlier question reads the list
        // directly.
        return ports.shown.empty() ? QString()
                                   : ports.shown.back().caption + ": " + ports.shown.back().text;
    }
    // The last window opened, as "class argument"; an editor's mode as add, edit or view.
    QString opened() const
    {
        if (windows->opened.empty())
            return {};
        const QVariant& argument = windows->opened.back().argument;
        QString shown = argument.toString();
        // The enum's integer picks from the list, so its values must be 0, 1 and 2 in that order;
        // any other argument goes through toString, and a null one leaves "class " with a trailing
        // space.
        if (argument.metaType() == QMetaType::fromType<EditorMode>())
            shown = QStringList{"add", "edit", "view"}.at(int(argument.value<EditorMode>()));
        return windows->opened.back().windowClass + " " + shown;
    }
};

TEST_P(RecordCommand, AddingWhileANewCustomerIsUnsavedIsRefusedUntilItIsSaved)
{
    // saveOn set means the new customer is not yet saved; clearing it stands for saving.
    test::StandInCustomerEditor editor(*data, true, true, "新公司");
    for (const KindCase& k : kKinds) {
        editor.saveOn = true;
        trigger(k.add);
        // Refused with the kind's own warning and no editor; once saved the same command opens its
        // editor in add mode.
        EXPECT_EQ(shown(), QString("警示信息: ") + k.unsaved) << k.add;
        EXPECT_EQ(opened(), "") << k.add;
        editor.saveOn = false; // saved
        trigger(k.add);
        EXPECT_EQ(shown(), "") << k.add;
        EXPECT_EQ(opened(), QString(k.editor) + " add") << k.add;
    }
}

TEST_P(RecordCommand, AddingNeedsACustomerAndACompanyName)
{
    // The customer list is tried both closed and open but empty; every kind gives the same error.
    for (const bool closed : {true, false}) {
        if (closed)
            cust().close();
        else
            cust().setSql("select * from Custom where 1=0"), cust().open();
        for (const KindCase& k : kKinds) {
            trigger(k.add);
            EXPECT_EQ(shown(), QString(k.add) == "AddContact" ? "错误信息: 请选择客户后再新增联系人"
                                                              : "错误信息: 请选择客户后再新增")
                << k.add;
            EXPECT_EQ(opened(), "") << k.add;
        }
    }

    cust().setSql("select * from Custom order by CustCode");
    cust().open();
    // An editor with an empty company name: only contacts and schedules insist on a name, the
    // other kinds open their editors anyway.
    test::StandInCustomerEditor editor(*data, false, false, "");
    for (const KindCase& k : kKinds) {
        trigger(k.add);
        const bool needsName = QString(k.add) == "AddContact" || QString(k.add) == "AddSchedule";
        EXPECT_EQ(shown(), needsName ? "警示信息: 公司名称不能为空" : "") << k.add;
        EXPECT_EQ(opened(), needsName ? "" : QString(k.editor) + " add") << k.add;
    }
}

TEST_P(RecordCommand, MemoAddHasNoPreconditionAndStaffReopensForItsPersonList)
{
    cust().close();
    test::StandInCustomerEditor editor(*data, true, true, "");
    // The memo opens in add mode even with the customer list closed.
    trigger("AddDaily");
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(opened(), "TFrm_AddDaily add");

    cust().open();
    editor.saveOn = false;
    editor.company = "甲公司";
    // No scripted answer, so the editor is cancelled and nothing reopens.
    trigger("AddPerson"); // cancelled: nothing more
    EXPECT_EQ(windows->classes(), QStringList{"TFrm_AddPerson"});
    ports.onNextDialog([](QDialog&) { return int(QDialog::Accepted); });
    // Accepted this time: the staff editor reopens in edit mode, giving an add then an edit entry.
    trigger("AddPerson");
    ASSERT_EQ(windows->opened.size(), 2u);
    EXPECT_EQ(windows->opened[0].argument, QVariant::fromValue(EditorMode::Add));
    EXPECT_EQ(windows->opened[1].windowClass, "TFrm_AddPerson");
    EXPECT_EQ(windows->opened[1].argument, QVariant::fromValue(EditorMode::Edit));
}

TEST_P(RecordCommand, EditingNeedsARecord)
{
    // Customer 1 is current and has one record of each kind, so every edit opens its editor.
    for (const KindCase& k : kKinds) {
        trigger(k.edit);
        EXPECT_EQ(shown(), "") << k.edit;
        EXPECT_EQ(opened(), QString(k.editor) + " edit") << k.edit;
    }
    trigger("EditDaily");
    EXPECT_EQ(opened(), "TFrm_AddDaily edit");

    // Moving to customer 2 empties every dependent list; the memo list has to be emptied by hand
    // because it does not follow the customer.
    ASSERT_TRUE(cust().locate("CustCode", 2)); // the details follow: all empty
    dataset("Qry_Daily").setSql("select * from T_Daily where 1=0");
    dataset("Qry_Daily").open();
    for (const KindCase& k : kKinds) {
        trigger(k.edit);
        EXPECT_EQ(shown(), "警示信息: 没有记录可以编辑！") << k.edit;
        EXPECT_EQ(opened(), "") << k.edit;
    }
    trigger("EditDaily");
    EXPECT_EQ(shown(), "警示信息: 没有记录可以编辑！");
}

TEST_P(RecordCommand, DeletingAsksThenRemovesTheCurrentRow)
{
    const QString contactTab = centre()->captions.value("Tab_Contact");
    // The bracketed number is the row count of the list behind the tab.
    EXPECT_EQ(contactTab, "联系人[1]");
    for (const KindCase& k : kKinds) {
        // The queued Cancel answers only the first question; the second trigger has none queued,
        // and its delete goes through, as the row count shows.
        ports.answerNext(QMessageBox::Cancel);
        trigger(k.del);
        ASSERT_EQ(ports.shown.size(), 1u) << k.del;
        const ui::MessageRequest& asked = ports.shown[0];
        EXPECT_EQ(asked.caption, "警告") << k.del;
        EXPECT_EQ(asked.text, k.question) << k.del;
        EXPECT_EQ(asked.icon, QMessageBox::Question) << k.del;
        EXPECT_EQ(asked.buttons, QMessageBox::Ok | QMessageBox::Cancel) << k.del;
        EXPECT_EQ(rows(k.table), 1) << k.del;

        trigger(k.del); // OK
        EXPECT_EQ(rows(k.table), 0) << k.del;
    }
    ports.answerNext(QMessageBox::Ok);
    trigger("DelDaily");
    EXPECT_EQ(ports.lastText(), "你确定要删除该日记记录吗？");
    EXPECT_EQ(rows("T_Daily"), 0);
    EXPECT_TRUE(dataset("Qry_Contact").isEmpty());
    // The tabs follow the deletes.
    EXPECT_EQ(centre()->captions.value("Tab_Contact"), "联系人");
    EXPECT_EQ(centre()->captions.value("Tab_Exhibit"), "参 展");
}

TEST_P(RecordCommand, DeletingFromEmptyOrClosedLists)
{
    ASSERT_TRUE(cust().locate("CustCode", 2));
    struct Case
    {
        const char* command;
        const char* closeFirst; // a dataset closed before, or null
        const char* message;
    };
    // Customer 2 is current, so every list is empty: most kinds warn, the rental list stays
    // silent, and a closed list shows nothing.
    const Case cases[] = {
        {"DelHotel", nullptr, "警示信息: 没有记录可以删除！"},
        {"DelContact", nullptr, "警示信息: 没有记录可以删除！"},
        {"DelExhibitTool", nullptr, ""}, // the rental list says nothing
        {"DelDaily", "Qry_Daily", ""},   // the memo list is closed
        {"DelSchedule", "Qry_Schedule", ""},
    };
    for (const Case& c : cases) {
        if (c.closeFirst)
            dataset(c.closeFirst).close();
        trigger(c.command);
        EXPECT_EQ(shown(), c.message) << c.command;
    }
    // The memo row survives because its list was closed before the delete.
    EXPECT_EQ(rows("T_Daily"), 1);
}

TEST_P(RecordCommand, CustomerCommandsActOnlyInTheCentre)
{
    // Another list is the active child window: the customer commands do nothing.
    main->showChild("TFrm_Schedule");
    for (const char* name : {"AddCust", "EditCust", "DelCust"}) {
        trigger(name);
        EXPECT_EQ(shown(), "") << name;
        EXPECT_EQ(opened(), "") << name;
    }

    main->showCentre();
    trigger("AddCust");
    EXPECT_EQ(opened(), "TFrm_AddCust add");
    trigger("DelCust");
    // The delete window takes no argument, hence the trailing space.
    EXPECT_EQ(opened(), "TFrm_Del ");

    // The editor opens with the centre's tab captions on its own tabs.
    centre()->captions["Tab_Fcust"] = "分公司[2]";
    QMap<QString, QString> editorTabs;
    main->windows().setModal("TFrm_AddCust", [this](WindowHost&, const QVariant& mode) {
        windows->opened.push_back({"TFrm_AddCust", mode});
        return new test::StandInCustomerEditor(*data, false, false, "甲公司");
    });
    ports.onNextDialog([&](QDialog& d) {
        editorTabs = dynamic_cast<test::StandInCustomerEditor&>(d).captions;
        return int(QDialog::Accepted);
    });
    trigger("EditCust");
    EXPECT_EQ(opened(), "TFrm_AddCust edit");
    // The editor receives the full set of tab captions, not just the one changed above.
    EXPECT_EQ(editorTabs.size(), 13);
    EXPECT_EQ(editorTabs.value("Tab_FCust"), "分公司[2]");
    EXPECT_EQ(editorTabs.value("Tab_Exhibit"), "参 展[1]");
    // The data module forgets the editor once its window has gone.
    EXPECT_EQ(data->customerEditor(), nullptr); // gone with its window

    cust().setSql("select * from Custom where 1=0");
    cust().open();
    trigger("EditCust");
    EXPECT_EQ(shown(), "警示信息: 没有记录可以编辑！");
    // A refused edit leaves the centre's view flag unset.
    EXPECT_FALSE(centre()->viewOnOpen);
    trigger("DelCust");
    EXPECT_EQ(shown(), "警示信息: 没有记录可以删除！");
    EXPECT_EQ(opened(), "");
}

TEST_P(RecordCommand, ACustomerOutsideTheUsersScopeOpensForViewingOnly)
{
    main->showCentre();
    conn().exec("update Custom set F_User='张三' where CustCode=1");
    conn().exec("update Custom set F_User='李四' where CustCode=2");
    cust().requery();
    // A salesman who may edit his own customers and sees no others.
    SessionContext& session = main->session();
    session.userName = "张三";
    session.roleName = "普通用户";
    session.permit = 1;
    session.rights.fill(false);
    session.rights[size_t(rightNumber(Right::EditCustomers))] = true;
    trigger("EditCust");
    EXPECT_EQ(opened(), "TFrm_AddCust edit");
    // The next row belongs to another user, so the same command opens the editor for viewing only.
    cust().next(); // 李四's customer, listed by a reminder of 张三's
    trigger("EditCust");
    EXPECT_EQ(opened(), "TFrm_AddCust view");
}

TEST_P(RecordCommand, BatchApprovalUpdatesExactlyTheSelectedCustomers)
{
    ui::DataGrid* grid = centre()->grid;
    // The list is ordered by code, so rows 3, 0 and 2 are customers 4, 1 and 3; customer 2,
    // unselected, keeps flag 2.
    for (const int row : {3, 0, 2})
        grid->selectRow(row);
    ASSERT_EQ(grid->selectedCount(), 3);
    trigger("A_SHe");
    // Two messages: the confirmation question, then the result.
    ASSERT_EQ(ports.shown.size(), 2u);
    EXPECT_EQ(ports.shown[0].caption, "提示");
    EXPECT_EQ(ports.shown[0].text, "你确定要审核选中的客户吗？");
    EXPECT_EQ(ports.shown[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(shown(), "提示信息: 批量审核成功!");
    EXPECT_EQ((QList<int>{flag(1), flag(2), flag(3), flag(4)}), (QList<int>{1, 2, 1, 1}));
    EXPECT_TRUE(cust().isOpen());
    // After the batch the customer list is reopened, the project list read once more and the
    // grid's columns rebuilt.
    EXPECT_EQ(centre()->projectListReopened, 1);
    EXPECT_GT(grid->columnCount(), 0); // rebuilt from T_FieldShow

    // With no selection only the current customer; a cancelled question changes nothing.
    ASSERT_EQ(grid->selectedCount(), 0);
    // The batch cleared the selection, so only the current customer, number 2, is affected.
    ASSERT_TRUE(cust().locate("CustCode", 2));
    ports.answerNext(QMessageBox::Cancel);
    trigger("A_SH1");
    EXPECT_EQ(flag(2), 2);
    // No answer is queued this time, so the rejection goes through and customer 2's flag becomes
    // 3.
    trigger("A_SH1");
    EXPECT_EQ(ports.shown[0].text, "你确定要驳回选中的客户吗？");
    EXPECT_EQ(shown(), "提示信息: 批量驳回成功!");
    EXPECT_EQ((QList<int>{flag(1), flag(2), flag(3), flag(4)}), (QList<int>{1, 3, 1, 1}));

    // 全选: every customer of the selection, also those the page did not read.
    cust().setSql("select * from Custom where CustCode<=2 order by CustCode");
    cust().open();
    // The whole-selection list overrides the grid: the page reads only customers 1 and 2, yet all
    // four get flag 3.
    centre()->wholeSelection = std::vector<qint64>{1, 2, 3, 4};
    trigger("A_SH1");
    EXPECT_EQ((QList<int>{flag(1), flag(2), flag(3), flag(4)}), (QList<int>{3, 3, 3, 3}));
    centre()->wholeSelection.reset();

    // No customer listed: nobody was reviewed, which is no success.
    cust().setSql("select * from Custom where 1=0");
    cust().open();
    // Nothing listed means nobody was reviewed: the result is reported as an error, and no
    // transaction is left open.
    trigger("A_SHe");
    ASSERT_EQ(ports.shown.size(), 2u);
    EXPECT_EQ(shown(), "询问: 批量审核数据出错!请与软件开发商联系");
    EXPECT_EQ(data->connection().transactionDepth(), 0);
}

TEST_P(RecordCommand, BatchApprovalRollsBackWhenAStatementFails)
{
    // Customer 3 cannot be reviewed: its update fails after customer 1's went through.
    if (engine() == db::Engine::SQLite) {
        // The engines need different trigger syntax; the other engine takes a PL/pgSQL function
        // and a row trigger calling it.
        conn().exec("create trigger refuse_review before update on Custom when new.CustCode=3 "
                    "begin select raise(abort, 'refused'); end");
    } else {
        conn().exec("create function refuse_review() returns trigger language plpgsql as "
                    "$$ begin raise exception 'refused'; end $$");
        conn().exec("create trigger refuse_review before update on custom for each row when "
                    "(new.custcode = 3) execute function refuse_review()");
    }
    // Rows 0, 2 and 3 are customers 1, 3 and 4, so the failing customer sits between the other
    // two.
    for (const int row : {0, 2, 3})
        centre()->grid->selectRow(row);
    trigger("A_SHe");
    ASSERT_EQ(ports.shown.size(), 2u);
    EXPECT_EQ(ports.shown[1].caption, "询问");
    EXPECT_EQ(ports.shown[1].text, "批量审核数据出错!请与软件开发商联系");
    EXPECT_EQ(ports.shown[1].icon, QMessageBox::Information);
    // Every flag is still 2, customer 1's included, so the whole batch was rolled back as one
    // transaction.
    EXPECT_EQ((QList<int>{flag(1), flag(2), flag(3), flag(4)}), (QList<int>{2, 2, 2, 2}));
    EXPECT_EQ(data->connection().transactionDepth(), 0);
}

CRM_ON_BOTH_ENGINES(RecordCommand);

} // namespace
