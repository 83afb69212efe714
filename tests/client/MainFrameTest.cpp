/*
 * Tests the main frame TFrm_Main, opened through FrameTest's open() for each database engine,
 * optionally for a product line and a user. It checks the menus, navigation bar and tool bar for
 * each line, for user rights and for the module switches stored in Info. It also checks the
 * customer-kind boxes, the project group box with its days-to-exhibition display, the reminder
 * poll and its timers, the close and exit prompts, the tools, help and about entries, and child
 * windows opened through the window registry. Fixture helpers seed tables with SQL built by the
 * sql:: quoting functions. Message boxes, dialogs, started programs and opened URLs are recorded
 * in ports, and clock can be advanced to move reminder times.
 */
#include "client/app/Registration.h"
#include "client/core/TFrm_Data.h"
#include "client/core/Termination.h"
#include "client/main/NavigationBar.h"
#include "client/main/TFrm_Main.h"
#include "common/IniFile.h"
#include "common/SqlText.h"
#include "tests/client/support/FrameTest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <optional>
#include <stdexcept>

using namespace crm;
using namespace crm::client;

namespace {

// Collects the text of each visible, non-separator action in order, so hidden commands and
// separators never appear in expected lists.
QStringList visibleEntries(const QList<QAction*>& actions)
{
    QStringList out;
    for (QAction* a : actions)
        if (!a->isSeparator() && a->isVisible())
            out << a->text();
    return out;
}

class MainFrame : public test::FrameTest
{
protected:
    QMenu* menu(const char* name) const { return main->findChild<QMenu*>(name); }
    QStringList entries(const char* menuName) const
    {
        return visibleEntries(menu(menuName)->actions());
    }
    NavigationBar* nav() const { return main->findChild<NavigationBar*>(); }
    // Disabled commands are kept and only hidden ones are skipped, so enabled state is checked
    // separately with enabledStates.
    QStringList navEntries(const char* group) const
    {
        QStringList out;
        for (QAction* a : nav()->groupCommands(group))
            if (a->isVisible())
                out << a->text();
        return out;
    }
    template <class W> W* widget(const char* name) const { return main->findChild<W*>(name); }
    // Only actions that have a widget on ToolBar1 are examined; a match on either the widget's or
    // the action's object name returns that action's visibility, and no match returns false.
    bool onToolBar(const char* name) const
    {
        auto* bar = main->findChild<QToolBar*>("ToolBar1");
        for (QAction* a : bar->actions())
            if (QWidget* w = bar->widgetForAction(a))
                if (w->objectName() == name || (a->objectName() == name))
                    return a->isVisible();
        return false;
    }
    // A fresh IniFile reads what was actually written to disk; -7 marks the key as absent.
    int configOpen()
    {
        IniFile ini(configPath());
        ini.load();
        return ini.readInteger("Config", "Open", -7);
    }
    void insertExhibition(const QString& name, const QString& project, const QDateTime& start)
    {
        conn().exec(QString("insert into T_Exhibition (ExhibitionName, ProjectName, StartDate) "
                            "values (%1, %2, %3)")
                        .arg(sql::q(name), sql::q(project), sql::dateTime(start)));
    }
    // The user's T_UserAuthority rows 1 to 100, holding exactly the rights given.
    void grantRights(const QString& user, const QSet<int>& rights)
    {
        QStringList rows;
        for (int n = 1; n <= 100; ++n)
            rows << QString("(%1, 'f%2', %3)")
                        .arg(sql::q(user), QString::number(n),
                             QString::number(int(rights.contains(n))));
        conn().exec("insert into T_UserAuthority (UserName, FunctionName, Authority) values " +
                    rows.join(','));
    }
    QList<bool> enabledStates(const QList<QAction*>& actions)
    {
        QList<bool> out;
        for (QAction* a : actions)
            out << a->isEnabled();
        return out;
    }
    // A reminder of the user at the time given, minutes before.
    void insertReminder(const QString& user, const QDateTime& at, int before, int done = 0)
    {
        conn().exec(QString("insert into T_Schedule (CustCode, Subject, F_User, Awoke, AwokeDate, "
                            "F_AwokeTime, F_AwokeBefore, F_AwokeDone) values (1, '回访', %1, 1, "
                            "%2, %3, %4, %5)")
                        .arg(sql::q(user), sql::date(at.date()), sql::dateTime(at),
                             sql::num(qint64(before)), sql::num(qint64(done))));
    }
};

TEST_P(MainFrame, ExhibitionLineShowsTheWholeFrame)
{
    open("EXPOKIT");
    ASSERT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();

    EXPECT_EQ(main->windowTitle(), "Veloran客户关系管理系统(v3.73.001)");
    EXPECT_EQ(visibleEntries(main->menuBar()->actions()),
              (QStringList{"系统设置", "客户数据操作", "展会服务管理", "打印制表", "实用工具",
                           "帮助信息"}));
    EXPECT_EQ(
        entries("N_System"),
        (QStringList{"操作权限管理", "修改密码", "重新登录", "客户分组设置", "基本代码设置",
                     "用户信息设置", "数据库备份", "数据库还原", "报表打印设置", "退出程序"}));
    EXPECT_EQ(entries("N_ReportSetup"),
              (QStringList{"信封套打格式设置", "信封标签打印设置", "客户基本资料报表设置"}));
    EXPECT_EQ(entries("N_CustData"),
              (QStringList{"基本资料", "导出邮箱网址手机号", "联系提醒", "查找重复客户记录",
                           "客户回收站", "收藏夹管理", "关联客户主联系人", "导入数据"}));
    EXPECT_EQ(entries("N_BasicData"), (QStringList{"联系主题", "联系方式", "联系记录",
                                                   "产品类别管理", "销往地区", "查询禁用关键字"}));
    EXPECT_EQ(entries("N_Import"), QStringList{"从Excel导入客户数据"});
    EXPECT_EQ(
        entries("N_Exhibition"),
        (QStringList{"展会相关代码", "展会管理", "展会图片信息管理", "销售汇总", "楣板汇总",
                     "会刊汇总", "会议汇总", "参展人员汇总", "参展人员明细汇总", "展具租赁汇总",
                     "搭建信息汇总", "接待宾馆汇总", "其它费用汇总", "财务汇总", "业绩汇总"}));
    EXPECT_EQ(entries("N_ExhibitCodes"),
              (QStringList{"展会类别", "展位类型", "楣板管理", "广告类型", "会议类型", "同行公司",
                           "宾馆名称", "付款方式", "银行名称", "外币资料"}));
    EXPECT_EQ(entries("N_Print"),
              (QStringList{"客户基本资料打印", "客户信封标签打印", "信封打印"}));
    EXPECT_EQ(entries("N_Tools"), (QStringList{"计算器", "记事本"}));
    // The window menu lists the open centre after its own entries.
    emit menu("N_Help")->aboutToShow();
    EXPECT_EQ(entries("N_Help"), (QStringList{"系统帮助", "给Veloran公司写信",
                                              "访问Veloran公司网站", "关于系统", "客户信息"}));
    // Each expected shortcut is parsed by QKeySequence from its text, so the comparison does not
    // depend on how the frame built the shortcut.
    for (const auto& [name, keys] :
         {std::pair{"AddCust", "Ctrl+A"}, std::pair{"EditCust", "Ctrl+E"},
          std::pair{"DelCust", "Ctrl+D"}, std::pair{"A_Quit", "Ctrl+Q"}, std::pair{"A_Awoke", "F5"},
          std::pair{"Help", "F1"}})
        EXPECT_EQ(action(name)->shortcut(), QKeySequence(keys)) << name;

    ASSERT_NE(nav(), nullptr);
    EXPECT_TRUE(main->navigationVisible()); // a first start: no remembered choice yet
    // The bar keeps its width whatever the frame's.
    const int navWidth = nav()->width();
    for (const int frameWidth : {900, 1600}) {
        main->resize(frameWidth, main->height());
        QCoreApplication::processEvents();
        EXPECT_EQ(nav()->width(), navWidth) << frameWidth;
    }
    EXPECT_TRUE(nav()->isGroupOpen("G_Customers"));
    EXPECT_TRUE(nav()->isGroupOpen("G_Summaries"));
    EXPECT_TRUE(nav()->isGroupOpen("G_CustData"));
    EXPECT_FALSE(nav()->isGroupOpen("G_System"));
    EXPECT_EQ(navEntries("G_Customers"), (QStringList{"客户列表", "联系记录", "备忘录"}));
    EXPECT_EQ(navEntries("G_Summaries"),
              (QStringList{"销售汇总", "楣板汇总", "会刊汇总", "会议汇总", "参展人员汇总",
                           "参展人员明细汇总", "展具租赁汇总", "搭建信息汇总", "接待宾馆汇总",
                           "其它费用汇总", "财务汇总", "业绩汇总"}));
    EXPECT_EQ(navEntries("G_CustData"),
              (QStringList{"从Excel导入客户数据", "导出邮箱网址手机号", "联系活动提醒",
                           "查找重复客户记录", "客户回收站"}));
    EXPECT_EQ(navEntries("G_System"),
              (QStringList{"操作权限管理", "数据库备份", "数据库还原", "客户分组设置",
                           "基本代码设置", "用户信息设置"}));

    // The tool bar's buttons are one size, whatever their captions, and each caption fits.
    std::optional<QSize> buttonSize;
    // value_or makes the first button compare with itself; each later one must match the size of
    // the one before.
    for (const char* name : {"A_Nav", "A_ReLogin", "SearchCust", "A_Exit"}) {
        auto* bar = main->findChild<QToolBar*>("ToolBar1");
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action(name)));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->size(), buttonSize.value_or(button->size())) << name;
        buttonSize = button->size();
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width()) << name;
    }
    EXPECT_EQ(action("A_ReLogin")->iconText(), "注销");
    EXPECT_EQ(action("A_ReLogin")->toolTip(), "重新登录");
    EXPECT_EQ(action("SearchCust")->iconText(), "组合查询");
    EXPECT_EQ(widget<QLabel>("Lbl_Project")->text(), "项目组");
    EXPECT_EQ(widget<QComboBox>("C_Project")->currentText(), "默认项目组");
    EXPECT_TRUE(widget<QComboBox>("C_Project")->isEnabled());
    EXPECT_TRUE(onToolBar("Pnl_Days"));
    EXPECT_EQ(widget<QCheckBox>("chk_Show")->text(), "展商");
    EXPECT_TRUE(widget<QCheckBox>("chk_Show")->isChecked());
    EXPECT_EQ(widget<QCheckBox>("chk_Visit")->text(), "观众");
    EXPECT_FALSE(widget<QCheckBox>("chk_Visit")->isChecked());
    for (const char* name : {"TB_Add", "TB_Edit", "TB_Del"})
        EXPECT_FALSE(widget<QToolButton>(name)->isEnabled()) << name; // until a list asks
    EXPECT_EQ(widget<QToolButton>("TB_Add")->toolTip(), "新增");
    EXPECT_FALSE(onToolBar("Pnl_Awoke")); // nothing due

    // Panel 2 holds the program path and panel 3 the colour legend for list rows.
    EXPECT_EQ(main->panelText(2), QCoreApplication::applicationFilePath());
    EXPECT_EQ(main->panelText(3), "红色=被驳回  橙色=没有审核  绿色＝共享给我  玫瑰＝我共享给");
    EXPECT_EQ(main->session().customerKinds, CustomerKindFilter::Exhibitors);
    EXPECT_EQ(main->categoryRootCaption(), "客户分组");
    // Opening the frame creates Backup under the fixture's folder.
    EXPECT_TRUE(QDir(folder()).exists("Backup"));
    // The centre opens last, as the active child.
    ASSERT_NE(centre(), nullptr);
    EXPECT_EQ(main->activeChild(), centre());
    // The poll timer runs from the start even with nothing due, and the reminder dataset is open
    // with its computed F_FromNow field.
    EXPECT_TRUE(main->reminderTimer().isActive());
    EXPECT_EQ(main->reminders().recordCount(), 0);
    EXPECT_TRUE(main->reminders().hasField("F_FromNow"));
}

TEST_P(MainFrame, GenericLineHidesTheExhibitionServicesWhateverTheRights)
{
    open("BASEKIT");
    // Every right is granted and every module is switched on, so anything still hidden is hidden
    // by the BASEKIT line itself.
    main->session().rights.fill(true);
    main->ApplyRights();
    main->applyModuleSwitches(); // Info switches every module on
    EXPECT_FALSE(menu("N_Exhibition")->menuAction()->isVisible());
    EXPECT_TRUE(nav()->group("G_Summaries")->isHidden());
    EXPECT_FALSE(onToolBar("Pnl_Days"));
    EXPECT_EQ(widget<QCheckBox>("chk_Show")->text(), "客户");
    EXPECT_EQ(widget<QCheckBox>("chk_Visit")->text(), "合作");
    for (const char* name :
         {"A_ExhibitCollect", "A_HuiKanCollect", "A_FinanceCollect", "A_ExhibitCollect1"})
        EXPECT_FALSE(action(name)->isVisible()) << name;
}

TEST_P(MainFrame, ModuleSwitchesShowOnlyTheSummariesInUse)
{
    // Switches are read at open: with these two off, modules 1 and 3 are false. Three of the
    // twelve summaries disappear, leaving nine navigation entries.
    conn().exec("update Info set F_UseHuikan=0, F_UsePerson=0");
    open("EXPOKIT");
    const auto& m = main->session().modules;
    EXPECT_TRUE(m[0]);
    EXPECT_FALSE(m[1]);
    EXPECT_FALSE(m[3]);
    EXPECT_TRUE(m[8]);
    EXPECT_FALSE(action("A_HuiKanCollect")->isVisible());
    EXPECT_FALSE(action("A_PersonCollect")->isVisible());
    EXPECT_FALSE(action("A_PersonDtlCollect")->isVisible());
    EXPECT_TRUE(action("A_BoardCollect")->isVisible());
    // Entries of the menu and the navigation bar follow their commands.
    EXPECT_FALSE(entries("N_Exhibition").contains("会刊汇总"));
    EXPECT_EQ(navEntries("G_Summaries").size(), 9);

    // The settings window saves the switches and applies them at once.
    conn().exec("update Info set F_UseHuikan=1, F_UseFinance=0");
    // applyModuleSwitches reads Info again, so the change made by SQL takes effect without
    // reopening the frame.
    main->applyModuleSwitches();
    EXPECT_TRUE(action("A_HuiKanCollect")->isVisible());
    EXPECT_FALSE(action("A_FinanceCollect")->isVisible());
    EXPECT_TRUE(entries("N_Exhibition").contains("会刊汇总"));
    EXPECT_FALSE(navEntries("G_Summaries").contains("财务汇总"));
}

TEST_P(MainFrame, SettingsWindowAppliesTheModuleSwitchesAtOnce)
{
    open();
    // Clearing the registry and registering the client windows makes M_Company open the real
    // settings dialog, which onNextDialog answers by unchecking the box and pressing OK.
    main->windows().clear();
    registerClientWindows(main->windows()); // the real settings window
    ports.onNextDialog([](QDialog& d) {
        d.findChild<QCheckBox*>("chk_UseHuikan")->setChecked(false);
        d.findChild<QPushButton*>("Btn_OK")->click();
        return d.result();
    });
    action("M_Company")->trigger();
    EXPECT_EQ(ports.dialogsShown, QStringList{"crm::client::TFrm_Softinfo"});
    EXPECT_EQ(ports.lastText(), "修改成功!");
    EXPECT_FALSE(action("A_HuiKanCollect")->isVisible());
    EXPECT_FALSE(main->session().modules[1]);
}

TEST_P(MainFrame, KindBoxesKeepOneKindChosenAndCloseTheLists)
{
    open();
    auto* show = widget<QCheckBox>("chk_Show");
    auto* visit = widget<QCheckBox>("chk_Visit");
    struct Case
    {
        QCheckBox* clicked;
        bool show, visit;
        CustomerKindFilter filter;
    };
    // The cases run in order, each starting from the state the previous one left, beginning with
    // show checked and visit unchecked. Unchecking show leaves neither box checked, so visit is
    // checked and the result is Visitors. Clicking visit then unchecks it, so show comes back and
    // the result is Exhibitors. A further click on visit gives All, and a final click on show
    // leaves only visit.
    const Case cases[] = {
        // Unchecking the only kind checks the other.
        {show, false, true, CustomerKindFilter::Visitors},
        {visit, true, false, CustomerKindFilter::Exhibitors},
        {visit, true, true, CustomerKindFilter::All},
        {show, false, true, CustomerKindFilter::Visitors},
    };
    for (const Case& c : cases) {
        // The centre is reopened before each click so the test can check that the click closes it.
        main->showCentre();
        ASSERT_NE(centre(), nullptr);
        c.clicked->click();
        processDeletes();
        // The pointer difference gives the case's index for the failure messages.
        const int at = int(&c - cases);
        EXPECT_EQ(show->isChecked(), c.show) << at;
        EXPECT_EQ(visit->isChecked(), c.visit) << at;
        EXPECT_EQ(main->session().customerKinds, c.filter) << at;
        EXPECT_EQ(centre(), nullptr) << "the lists pick up the filter when opened again";
    }
}

TEST_P(MainFrame, DaysToTheProjectGroupsNextExhibition)
{
    conn().exec("insert into T_Project (F_Name) values ('其它项目组')");
    open();
    const QDateTime now = clock.now();
    auto* days = widget<QLineEdit>("Edit_Days");
    auto* label = widget<QLabel>("Lbl_Days");
    EXPECT_EQ(days->text(), "");
    EXPECT_EQ(label->toolTip(), "(最近没有展会)");

    struct Case
    {
        const char* name;
        QDateTime start;
        const char* project;
        const char* days; // expected, "" for none
        const char* hint;
    };
    // Exhibitions accumulate across the cases. Yesterday's and the other group's do not count.
    // Today's, at 08:00, gives 0 days and its name as the tooltip. One twelve days away does not
    // replace the nearer one; once today's is deleted, it gives 12.
    const Case cases[] = {
        {"昨天的展", now.addDays(-1), "默认项目组", "", "(最近没有展会)"},
        {"别组的展", now.addDays(2), "其它项目组", "", "(最近没有展会)"},
        {"今天的展", QDateTime(now.date(), QTime(8, 0)), "默认项目组", "0", "今天的展"},
        {"远的展", now.addDays(12), "默认项目组", "0", "今天的展"},
    };
    for (const Case& c : cases) {
        insertExhibition(c.name, c.project, c.start);
        main->projectGroupChanged();
        EXPECT_EQ(days->text(), c.days) << c.name;
        EXPECT_EQ(label->toolTip(), c.hint) << c.name;
    }
    conn().exec("delete from T_Exhibition where ExhibitionName='今天的展'");
    main->projectGroupChanged();
    EXPECT_EQ(days->text(), "12");

    // Choosing another project group closes the centre and shows that group's exhibition.
    main->showCentre();
    ASSERT_NE(centre(), nullptr);
    auto* box = widget<QComboBox>("C_Project");
    // Only Enter with a full group name switches the group; the switch then closes the centre and
    // shows 2 days to the other group's exhibition.
    box->lineEdit()->setText("其它");
    processDeletes();
    EXPECT_NE(centre(), nullptr);              // typing alone changes nothing
    Q_EMIT box->lineEdit()->editingFinished(); // nor does leaving the box
    processDeletes();
    EXPECT_NE(centre(), nullptr);
    box->lineEdit()->setText("其它项目组");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    processDeletes();
    EXPECT_EQ(centre(), nullptr);
    EXPECT_EQ(days->text(), "2");
    EXPECT_EQ(label->toolTip(), "别组的展");
}

TEST_P(MainFrame, TheProjectBoxOffersOnlyExistingGroups)
{
    conn().exec("insert into T_Project (F_Name) values ('华南项目组')");
    open();
    auto* box = widget<QComboBox>("C_Project");
    const int groups = box->count();
    // The added group sits at index 1, after the default group.
    ASSERT_EQ(box->findText("华南项目组"), 1);

    // An unknown name confirmed with Enter is no new group: the box goes back to the one in use.
    box->lineEdit()->setText("XYZ");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    processDeletes();
    EXPECT_EQ(box->count(), groups);
    EXPECT_EQ(box->findText("XYZ"), -1);
    EXPECT_EQ(box->currentText(), "默认项目组");
    EXPECT_NE(centre(), nullptr); // nothing was closed

    // A known one is that group.
    box->lineEdit()->setText("华南项目组");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    processDeletes();
    EXPECT_EQ(box->count(), groups);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(main->projectGroup(), "华南项目组");
    EXPECT_EQ(centre(), nullptr);
}

TEST_P(MainFrame, ReminderPollCountsAndPopsTheListOnlyWhenTheCountGrows)
{
    // This setting lets the poll open the reminder list on its own.
    data->config().writeInteger("other", "awoke", 1);
    const QDateTime now = clock.now();
    // Two of these rows are due at the first poll: the one at its 30-minute lead and the long-past
    // one. The third becomes due 60 seconds later, while the confirmed row and the other user's
    // row never count.
    insertReminder("Admin", now.addSecs(30 * 60), 30);   // due from now on
    insertReminder("Admin", now.addSecs(-3 * 86400), 0); // long past, still due
    insertReminder("Admin", now.addSecs(31 * 60), 30);   // due in a minute
    insertReminder("Admin", now.addSecs(-60), 0, 1);     // confirmed
    insertReminder("李四", now, 0);                      // someone else's
    open();
    windows->clear();
    auto* label = widget<QLabel>("Lbl_Awoke");

    main->pollReminders();
    EXPECT_EQ(label->text(), "您有 2 条提醒未处理");
    EXPECT_TRUE(onToolBar("Pnl_Awoke"));
    EXPECT_EQ(windows->classes(), QStringList{"TFrm_Awoke"});
    EXPECT_TRUE(main->reminderTimer().isActive());
    EXPECT_TRUE(main->blinkTimer().isActive());
    // The current row is the long-past reminder, whose F_FromNow is in minutes: -3 × 24 × 60 =
    // -4320.
    EXPECT_EQ(main->reminders().field("F_FromNow").toInt(), -3 * 24 * 60);

    // Moving to the last row shows whether a poll keeps the cursor where it is.
    main->reminders().last();
    const QVariant current = main->reminders().field("ScheduleID");
    main->pollReminders(); // unchanged: no new pop-up
    EXPECT_EQ(windows->classes().size(), 1);
    EXPECT_EQ(main->reminders().field("ScheduleID"), current);

    // The count grows from 2 to 3, so a second list window opens, and the cursor still stays on
    // the same row.
    clock.advanceSecs(60);
    main->pollReminders(); // the third one is due now
    EXPECT_EQ(label->text(), "您有 3 条提醒未处理");
    EXPECT_EQ(windows->classes().size(), 2);
    EXPECT_EQ(main->reminders().field("ScheduleID"), current);

    main->showReminderDetail();
    EXPECT_EQ(windows->classes().last(), "Tfrm_AwokeDtl");

    // With everything confirmed, the panel hides and the blink timer stops; the detail command
    // then opens nothing.
    conn().exec("update T_Schedule set F_AwokeDone=1");
    main->pollReminders();
    EXPECT_FALSE(onToolBar("Pnl_Awoke"));
    EXPECT_FALSE(main->blinkTimer().isActive());
    windows->clear();
    main->showReminderDetail(); // nothing due: nothing to show
    EXPECT_TRUE(windows->opened.empty());
}

TEST_P(MainFrame, WithoutTheAwokeSettingTheListNeverPopsUp)
{
    // Without other/awoke set, the count is still shown but no window is opened.
    insertReminder("Admin", clock.now(), 0);
    open();
    windows->clear();
    main->pollReminders();
    EXPECT_EQ(widget<QLabel>("Lbl_Awoke")->text(), "您有 1 条提醒未处理");
    EXPECT_TRUE(windows->opened.empty());
}

TEST_P(MainFrame, ClosingAsksAndRemembersTheNavigationBar)
{
    // A saved Config/Open of 1 opens the frame with the navigation bar shown.
    data->config().writeInteger("Config", "Open", 1);
    open();
    EXPECT_TRUE(main->navigationVisible());

    // Answering Cancel to the question must keep the frame open.
    ports.answerNext(QMessageBox::Cancel);
    EXPECT_FALSE(main->close());
    ASSERT_EQ(ports.shown.size(), 1u);
    EXPECT_EQ(ports.shown[0].caption, "系统提示");
    EXPECT_EQ(ports.shown[0].text, "真的要退出本系统吗？");
    EXPECT_EQ(ports.shown[0].icon, QMessageBox::Question);
    EXPECT_EQ(ports.shown[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_TRUE(main->isVisible());

    action("A_Nav")->trigger();
    EXPECT_FALSE(main->navigationVisible());
    EXPECT_TRUE(main->close());
    // The hidden bar is saved as 0 when the frame closes after the question.
    EXPECT_EQ(configOpen(), 0);

    // A later start opens with the bar hidden; "退出程序" leaves the setting alone.
    open();
    EXPECT_FALSE(main->navigationVisible());
    action("A_Nav")->trigger();
    ports.shown.clear();
    // After quitting, closing asks nothing and does not save the bar, so Open stays 0 even though
    // the bar was shown again.
    action("A_Quit")->trigger();
    EXPECT_TRUE(terminationRequested());
    EXPECT_TRUE(main->close()); // the windows close as the application quits
    EXPECT_TRUE(ports.shown.empty());
    EXPECT_EQ(configOpen(), 0);
}

TEST_P(MainFrame, DestroyedWhileAGroupNameIsBeingTyped)
{
    open();
    QLineEdit* edit = widget<QComboBox>("C_Project")->lineEdit();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    edit->setText("其它");
    // endSession runs before the frame is destroyed while the box still has focus and unconfirmed
    // text.
    main->endSession();
    main.reset(); // the box loses the focus as the frame goes: no group change may run then
}

TEST_P(MainFrame, ExitClosesTheActiveChildThenTheFrame)
{
    open();
    ASSERT_NE(centre(), nullptr);
    // The first exit closes the active child, the centre, without asking; with no child left, the
    // second asks before closing the frame.
    action("A_Exit")->trigger();
    processDeletes();
    EXPECT_EQ(centre(), nullptr);
    EXPECT_TRUE(ports.shown.empty());
    ports.answerNext(QMessageBox::Cancel);
    action("A_Exit")->trigger();
    EXPECT_EQ(ports.lastText(), "真的要退出本系统吗？");
    EXPECT_TRUE(main->isVisible());
}

TEST_P(MainFrame, ToolsHelpMakerAndAbout)
{
    open();
    const auto item = [this](const char* name) { return main->findChild<QAction*>(name); };

    // The tools start only programs listed in installedPrograms; with both listed, they start from
    // /usr/bin.
    item("N_Calculator")->trigger(); // nothing installed: nothing happens
    item("N_Notepad")->trigger();
    EXPECT_TRUE(ports.startedPrograms.empty());
    ports.installedPrograms = {"kcalc", "mousepad"};
    item("N_Calculator")->trigger();
    item("N_Notepad")->trigger();
    EXPECT_EQ(ports.startedPrograms,
              (std::vector<QStringList>{{"/usr/bin/kcalc"}, {"/usr/bin/mousepad"}}));

    // The guide is looked for as Help.html in folder(), and a missing file is reported with its
    // full path.
    action("Help")->trigger(); // no guide beside the program: says so
    EXPECT_EQ(ports.lastText(), "找不到帮助文件 " + folder() + "/Help.html，请重新安装本程序。");
    EXPECT_EQ(main->findChild<QDialog*>("TFrm_Help"), nullptr);
    QFile guide(folder() + "/Help.html");
    ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
    guide.write("<html><body><h1>用户指南</h1><a href=\"https://example.com/\">网站</a>"
                "</body></html>");
    guide.close();
    // The guide is read inside the program; a web link goes to the browser.
    action("Help")->trigger();
    auto* help = main->findChild<QDialog*>("TFrm_Help");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    auto* browser = help->findChild<QTextBrowser*>("Browser_Help");
    EXPECT_TRUE(browser->toPlainText().contains("用户指南"));
    emit browser->anchorClicked(QUrl("https://example.com/"));
    // A second Help trigger reuses the existing TFrm_Help dialog instead of making another.
    action("Help")->trigger(); // the same window again
    EXPECT_EQ(main->findChildren<QDialog*>("TFrm_Help").size(), 1);
    item("N_MailMaker")->trigger();
    item("N_WebMaker")->trigger();
    // Three URLs were opened in order: the clicked link, then the mail entry and the web entry.
    ASSERT_EQ(ports.openedUrls.size(), 3u);
    EXPECT_EQ(ports.openedUrls[0], QUrl("https://example.com/"));
    EXPECT_EQ(ports.openedUrls[1].scheme(), "mailto");
    EXPECT_EQ(ports.openedUrls[2].scheme(), "https");
    ports.shown.clear();

    bool progressHidden = false;
    // The About entry shows the splash dialog with its progress label hidden.
    ports.onNextDialog([&](QDialog& d) {
        progressHidden = d.findChild<QLabel*>("Lbl_Progress")->isHidden();
        return int(QDialog::Accepted);
    });
    item("N_About")->trigger();
    EXPECT_EQ(ports.dialogsShown, QStringList{"crm::client::TFrm_Splash"});
    EXPECT_TRUE(progressHidden);
    EXPECT_TRUE(ports.shown.empty());
}

TEST_P(MainFrame, CommandsOpenTheirWindowsOnlyOnceTheyExist)
{
    // Each case gives a command's object name, the window class it must open and the argument
    // passed to that window's factory.
    struct Case
    {
        const char* command; // an action, or a menu item's object name
        const char* window;
        QVariant argument;
    };
    const Case cases[] = {
        {"M_UserList", "TFrm_UserList", {}},
        {"A_PassWord", "TFrm_ChangePass", {}},
        {"M_Category", "TFrm_Tree", 0},
        {"M_Other", "TFrm_Other", {}},
        {"M_Company", "TFrm_Softinfo", {}},
        {"N_Code10", "TFrm_PickCode", QVariant::fromValue(CodeKind::ContactSubject)},
        {"A_Good", "TFrm_PickCode", QVariant::fromValue(CodeKind::ProductCategory)},
        {"N_Code9", "TFrm_PickCode", QVariant::fromValue(CodeKind::ForbiddenSearchValue)},
        {"N_Code16", "TFrm_PickCode", QVariant::fromValue(CodeKind::CompetitorCompany)},
        {"A_PayType", "TFrm_PickCode", QVariant::fromValue(CodeKind::PaymentMethod)},
        {"A_MoneyType", "TFrm_PickCode", QVariant::fromValue(CodeKind::Currency)},
        {"A_Awoke", "TFrm_Awoke", {}},
        {"M_Repeat", "TFrm_Repeat", {}},
        {"M_Trash", "TFrm_Trash", {}},
        {"A_Stow", "TFrm_Stow", {}},
        {"A_Exhibit", "TFrm_Exhibition", {}},
        {"A_Picture", "TFrm_Image", {}},
        {"ShowGridContact", "TFrm_FieldShow", "contact"},
        {"Remove", "TFrm_Remove", 1},
        {"BatchEdit", "TFrm_Remove", 2},
        {"A_GXiang", "TFrm_Remove", 4},
        {"A_Fax", "TFrm_Fax", {}},
        {"A_Contact", "TFrm_Schedule", {}},
        {"A_History", "TFrm_Daily", {}},
        {"A_ExhibitCollect", "TFrm_CollectExhibit", {}},
        {"A_OtherCollect", "TFrm_CollectOther", {}},
        {"A_ExhibitCollect1", "TFrm_CollectExhibit1", {}},
    };
    const auto trigger = [this](const char* name) {
        QAction* a = main->findChild<QAction*>(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    };

    // Not built yet: the commands are disabled and do nothing.
    open();
    main->windows().clear();
    main->closeChildWindows();
    processDeletes();
    for (const Case& c : cases) {
        EXPECT_FALSE(main->findChild<QAction*>(c.command)->isEnabled()) << c.command;
        trigger(c.command);
    }
    action("SearchCust")->trigger();
    EXPECT_TRUE(main->mdiArea().subWindowList().isEmpty());
    EXPECT_TRUE(ports.shown.empty()) << ports.lastText().toStdString();
    EXPECT_TRUE(ports.dialogsShown.isEmpty());

    // Once windows are registered, each command opens its class with its argument. Remove,
    // BatchEdit and A_GXiang share TFrm_Remove and differ only in the arguments 1, 2 and 4.
    registerStandIns();
    windows->clear();
    for (const Case& c : cases) {
        trigger(c.command);
        ASSERT_FALSE(windows->opened.empty()) << c.command;
        EXPECT_EQ(windows->opened.back().windowClass, c.window) << c.command;
        EXPECT_EQ(windows->opened.back().argument, c.argument) << c.command;
    }
    // A child window exists once: the second command only brings it up.
    const auto before = main->mdiArea().subWindowList().size();
    windows->clear();
    action("A_ExhibitCollect")->trigger();
    EXPECT_TRUE(windows->opened.empty());
    EXPECT_EQ(main->mdiArea().subWindowList().size(), before);
    EXPECT_EQ(main->activeChild()->objectName(), "TFrm_CollectExhibit");

    // The combined search: the centre first, the search window made once and kept.
    action("SearchCust")->trigger();
    action("SearchCust")->trigger();
    EXPECT_EQ(windows->classes(), (QStringList{"TFrm_Custom", "TFrm_S_Cust"}));
    EXPECT_EQ(main->activeChild(), centre());
}

TEST_P(MainFrame, AWindowThatFailsToOpenIsReportedWhereverItIsOpenedFrom)
{
    insertReminder("Admin", clock.now(), 0);
    open();
    main->pollReminders();
    ASSERT_FALSE(main->reminders().isEmpty());
    // Every registered factory throws the same error. The modal factory, routine and child factory
    // cover the three kinds the registry holds, and TFrm_Awoke reuses the modal one.
    const auto fail = [] { throw std::runtime_error("window failed"); };
    main->windows().setModal("TFrm_PickCode", [fail](WindowHost&, const QVariant&) -> QDialog* {
        fail();
        return nullptr;
    });
    main->windows().setModal("TFrm_Awoke", main->windows().modal("TFrm_PickCode"));
    main->windows().setRoutine("N_DesignEnvelope", [fail](WindowHost&) { fail(); });
    main->windows().setChild("Tfrm_AwokeDtl", [fail](WindowHost&) -> QWidget* {
        fail();
        return nullptr;
    });

    // Menu entries with handlers of their own, a command and the reminder text: the error
    // reaches the user and never leaves the event handler.
    struct Case
    {
        const char* source;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"code table entry", [this] { main->findChild<QAction*>("N_Code10")->trigger(); }},
        {"report design entry",
         [this] { main->findChild<QAction*>("N_DesignEnvelope")->trigger(); }},
        {"command", [this] { action("A_Awoke")->trigger(); }},
        {"reminder double-click",
         [this] { QTest::mouseDClick(widget<QLabel>("Lbl_Awoke"), Qt::LeftButton); }},
    };
    // Each source must catch the exception and show its text once in a critical box.
    for (const Case& c : cases) {
        ports.shown.clear();
        EXPECT_NO_THROW(c.open()) << c.source;
        ASSERT_EQ(ports.shown.size(), 1u) << c.source;
        EXPECT_EQ(ports.shown[0].text, "window failed") << c.source;
        EXPECT_EQ(ports.shown[0].icon, QMessageBox::Critical) << c.source;
    }
}

TEST_P(MainFrame, CompanyInformationItemNeedsTheCommand)
{
    open();
    // The item checks its command's enabled state when triggered: a disabled M_Company gives the
    // warning, and an enabled one opens TFrm_Softinfo.
    QAction* item = action("menu:用户信息设置");
    ASSERT_NE(item, nullptr);
    action("M_Company")->setEnabled(false);
    item->trigger();
    EXPECT_EQ(ports.lastText(), "对不起，您的权限不够!");
    EXPECT_EQ(ports.shown.back().caption, "警示信息");
    windows->clear();
    action("M_Company")->setEnabled(true);
    item->trigger();
    EXPECT_EQ(windows->classes(), QStringList{"TFrm_Softinfo"});
}

TEST_P(MainFrame, ToolBarFollowsTheListThatAsksForIt)
{
    open();
    auto* add = widget<QToolButton>("TB_Add");
    auto* del = widget<QToolButton>("TB_Del");
    // After retargeting, TB_Add follows AddContact's enabled state as it changes. Delete with no
    // records gives a warning.
    main->retargetToolBar(RecordKind::Contact);
    EXPECT_TRUE(add->isEnabled());
    action("AddContact")->setEnabled(false);
    EXPECT_FALSE(add->isEnabled());
    del->click();
    EXPECT_EQ(ports.lastText(), "没有记录可以删除！");

    windows->clear();
    // Retargeting to Daily rebinds the buttons: add opens TFrm_AddDaily in EditorMode::Add.
    main->retargetToolBar(RecordKind::Daily);
    EXPECT_TRUE(add->isEnabled());
    add->click();
    ASSERT_EQ(windows->classes(), QStringList{"TFrm_AddDaily"});
    EXPECT_EQ(windows->opened[0].argument, QVariant::fromValue(EditorMode::Add));
}

TEST_P(MainFrame, PlainUserSeesNeitherExhibitionCodesNorCombinedSearch)
{
    addUser("张三", "pw");
    grantRights("张三", {5}); // the search right does not help the role
    open("EXPOKIT", "张三");
    main->session().roleName = "普通用户";
    main->ApplyRights();
    EXPECT_FALSE(entries("N_Exhibition").contains("展会相关代码"));
    EXPECT_FALSE(action("SearchCust")->isVisible());
    EXPECT_FALSE(onToolBar("SearchCust"));

    // Reopening as Admin with the super administrator role shows both the codes entry and the
    // search button.
    open("EXPOKIT", "Admin");
    main->session().roleName = "超级管理员";
    main->ApplyRights();
    EXPECT_TRUE(entries("N_Exhibition").contains("展会相关代码"));
    EXPECT_TRUE(onToolBar("SearchCust"));
}

TEST_P(MainFrame, RightsReachEveryPlaceThatShowsACommand)
{
    addUser("李四", "pw");
    // This user holds only rights 2 and 41.
    grantRights("李四", {2, 41});
    open("EXPOKIT", "李四");
    main->session().roleName = "普通用户";
    main->ApplyRights();

    // Items hidden without right 1; the others stay, enabled as their commands are.
    EXPECT_EQ(entries("N_System"),
              (QStringList{"修改密码", "重新登录", "客户分组设置", "基本代码设置", "数据库还原",
                           "报表打印设置", "退出程序"}));
    // Items the user lacks rights for stay in the menu but are disabled.
    EXPECT_FALSE(action("menu:报表打印设置")->isEnabled());
    EXPECT_FALSE(main->findChild<QAction*>("mnu_M_Category")->isEnabled());
    EXPECT_TRUE(entries("N_CustData").contains("导入数据")); // right 2 shows the submenu
    EXPECT_FALSE(action("A_Import")->isEnabled());           // right 18 runs it
    EXPECT_EQ(enabledStates(nav()->groupCommands("G_Customers")),
              (QList<bool>{true, true, false})); // 客户列表, 联系记录 (41), 备忘录 (42)
    EXPECT_EQ(enabledStates(nav()->groupCommands("G_System")),
              (QList<bool>{false, false, false, false, false, false}));
    EXPECT_EQ(navEntries("G_System").size(), 6);

    // For the customer list, add is enabled, while edit and delete are disabled under these
    // rights.
    main->retargetToolBar(RecordKind::Customer);
    EXPECT_TRUE(widget<QToolButton>("TB_Add")->isEnabled());
    EXPECT_FALSE(widget<QToolButton>("TB_Edit")->isEnabled());
    EXPECT_FALSE(widget<QToolButton>("TB_Del")->isEnabled());
    // Service records other than booths and staff need 仅管理展会服务信息.
    EXPECT_FALSE(action("AddHuiKan")->isEnabled());
    EXPECT_TRUE(action("AddExhibit")->isEnabled());
    // onlyManagesExhibition enables the service-record commands the next time ApplyRights runs.
    main->session().onlyManagesExhibition = true;
    main->ApplyRights();
    EXPECT_TRUE(action("AddHuiKan")->isEnabled());
}

// Instantiates every MainFrame test once for each database engine.
CRM_ON_BOTH_ENGINES(MainFrame);

} // namespace
