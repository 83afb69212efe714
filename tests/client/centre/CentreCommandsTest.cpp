/*
 * Drives the main window's code-list commands as an administrator would. Each menu action opens
 * its code centre. A contact subject added there through the row editor is then offered by the
 * code picker. The base-code and field-configuration dialogs open with the expected page and field
 * counts. Dialogs are answered through the fixture's ports, which run the queued handler when the
 * next dialog opens and record every message box, so each test ends by checking that no message
 * box appeared.
 */
#include "client/app/Registration.h"
#include "client/core/TFrm_Data.h"
#include "client/main/TFrm_Main.h"
#include "common/OnlineSessions.h"
#include "common/SqlText.h"
#include "common/ui/DataGrid.h"
#include "tests/client/support/ClientTest.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

using namespace crm;
using namespace crm::client;

namespace {

// The main window as the program builds it, every folder's windows registered, logged in as
// an administrator: what a new user meets when keeping the code lists.
class CentreCommands : public test::ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        data = connectedData();
        main = std::make_unique<TFrm_Main>(*data);
        main->session().userName = "Admin";
        main->session().roleName = "超级管理员";
        registerClientWindows(main->windows());
        // A console session on the shared connection is started before rights are applied, so the
        // window sees it running.
        console = std::make_unique<sessions::ConsoleSession>(conn(), "TServer_BASEKIT_A_V3");
        console->start();
        main->show();
        // Rights are applied after the user and role are set, so the enabled state that trigger
        // asserts reflects the administrator.
        main->ApplyRights();
    }
    void TearDown() override
    {
        // The window is built on data, so it is released first and data is released last.
        main.reset();
        console.reset();
        data.reset();
        ClientTest::TearDown();
    }
    // Finds a menu action by object name and fires it, failing the test if the action is absent or
    // disabled rather than letting the trigger do nothing.
    void trigger(const char* command)
    {
        QAction* a = main->findChild<QAction*>(command);
        ASSERT_NE(a, nullptr) << command;
        ASSERT_TRUE(a->isEnabled()) << command;
        a->trigger();
    }

    std::unique_ptr<TFrm_Data> data;
    std::unique_ptr<TFrm_Main> main;
    std::unique_ptr<sessions::ConsoleSession> console;
};

TEST_P(CentreCommands, TheCodeMenusOpenTheCodeCentreForTheirLists)
{
    const struct
    {
        const char* command;
        const char* title;
    } entries[] = {
        {"N_Code10", "联系主题编码中心"},     {"N_Code11", "联系方式编码中心"},
        {"N_Code12", "联系记录编码中心"},     {"A_Good", "产品类别编码中心"},
        {"N_Code13", "产品销往地区编码中心"}, {"N_Code9", "查询禁用关键字编码中心"},
    };
    for (const auto& e : entries) {
        QString title;
        bool managing = false;
        // Each handler is queued before its command, so it answers the dialog that this command
        // opens; it records the title and whether T_Add is visible.
        ports.onNextDialog([&](QDialog& d) {
            title = d.windowTitle();
            managing = d.findChild<QAction*>("T_Add")->isVisible();
            // Rejecting closes the centre without any change, ready for the next entry.
            return int(QDialog::Rejected);
        });
        trigger(e.command);
        EXPECT_EQ(title, e.title) << e.command;
        EXPECT_TRUE(managing) << e.command;
    }
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
}

TEST_P(CentreCommands, AnAdministratorAddsAContactSubjectThatAPickerThenOffers)
{
    // 基本资料 › 联系主题: 添加 through the row editor.
    ports.onNextDialog([&](QDialog& centre) {
        // The editor's handler is queued from inside the centre's handler, so it becomes the next
        // dialog after the centre and answers the editor that T_Add opens.
        ports.onNextDialog([](QDialog& editor) {
            editor.findChild<QLineEdit*>("Edit_Name")->setText("展前邀约");
            editor.findChild<QPushButton*>("Btn_OK")->click();
            return editor.result();
        });
        centre.findChild<QAction*>("T_Add")->trigger();
        // T_Return closes the centre, and its result is what the outer handler hands back.
        centre.findChild<QAction*>("T_Return")->trigger();
        return centre.result();
    });
    trigger("N_Code10");
    // dialogsShown lists class names in opening order: the centre first, then the editor opened
    // inside it.
    EXPECT_EQ(ports.dialogsShown,
              (QStringList{"crm::client::TFrm_PickCode", "crm::client::TCodeEditorFrm"}));
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();

    // An editor picks it from the same list.
    const auto picked = [&] {
        ports.onNextDialog([](QDialog& d) {
            auto* grid = d.findChild<ui::DataGrid*>("DBGrid1");
            EXPECT_TRUE(grid->dataset()->locate("F_Name", "展前邀约"));
            d.findChild<QAction*>("T_XDing")->trigger();
            return d.result();
        });
        // The picker is asked directly for kind "10", the list that N_Code10 keeps, and it must
        // offer the row just added.
        return main->windows().pickers().code(*main, {.kind = "10"});
    }();
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->text, "展前邀约");
    // The picked code must equal the key that the editor stored in T_Code for that name.
    EXPECT_EQ(picked->code,
              conn().scalar("select F_Code from T_Code where F_Name='展前邀约'").toLongLong());
}

TEST_P(CentreCommands, BaseCodesAndFieldConfigurationOpenFromTheFrame)
{
    QString title;
    int pages = 0;
    ports.onNextDialog([&](QDialog& d) {
        title = d.windowTitle();
        pages = d.findChild<QTabWidget*>("PageControl1")->count();
        return int(QDialog::Rejected);
    });
    trigger("M_Other");
    EXPECT_EQ(title, "基本代码管理");
    EXPECT_EQ(pages, 8);

    for (const char* command : {"ShowGridCust", "ShowGridContact"}) {
        int fields = 0;
        ports.onNextDialog([&](QDialog& d) {
            title = d.windowTitle();
            // The field chooser divides a table's T_FieldShow rows between its source and
            // destination lists, so the two counts together must equal every row for that table.
            fields = d.findChild<QListWidget*>("SrcList")->count() +
                     d.findChild<QListWidget*>("DstList")->count();
            return int(QDialog::Rejected);
        });
        trigger(command);
        EXPECT_EQ(title, "选择显示的字段") << command;
        // ShowGridCust configures the Custom table's fields and ShowGridContact the Contact
        // table's.
        const QString table = QString(command) == "ShowGridCust" ? "Custom" : "Contact";
        EXPECT_EQ(fields,
                  conn()
                      .scalar("select count(*) from T_FieldShow where TableName=" + sql::q(table))
                      .toInt())
            << command;
    }
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
}

// Instantiates the parameterized suite; TEST_P cases only run through this instantiation.
CRM_ON_BOTH_ENGINES(CentreCommands);

} // namespace
