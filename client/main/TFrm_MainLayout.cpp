// The main window's layout: the table of commands, the menus, the tool bar, the navigation bar
// and the status bar. Behaviour lives in TFrm_Main.cpp.
#include "client/main/TFrm_Main.h"

#include "client/core/Helpers.h"
#include "client/core/Names.h"
#include "client/main/NavigationBar.h"
#include "common/ui/Ports.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace crm::client {

namespace {

// Minimum pixel widths of the status bar's panels, one per index from 0 to kPanelCount - 1. Only
// the last panel gets a stretch factor in createStatusBar, so panels 0 to 3 keep these widths and
// panel 4 takes whatever room the window adds.
const int kPanelWidths[TFrm_Main::kPanelCount] = {120, 150, 160, 340, 50};
// One size for every button on the tool bar, both the command buttons and the three record
// buttons, so that they line up.
const QSize kToolButtonSize(55, 35);

// Captions in this file are UTF-8 literals and must be decoded as UTF-8. Command and window names
// go through name instead.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

namespace n = names;

// Code tables managed from the menus: item name, caption, kind.
struct CodeItem
{
    // The object name given to the menu entry; nothing registers it in m_actions.
    const char* name;
    const char* caption;
    // Passed to the code picker as its argument, which selects the table the picker edits.
    CodeKind kind;
};

// Command and window names are plain Latin-1 identifiers. Each one serves as an object name, as a
// key of m_actions and as an entry of a needs list, so all three must be converted the same way.
QString name(const char* latin1)
{
    return QString::fromLatin1(latin1);
}

// Images come from the application's current style, so they follow the style rather than bundled
// files.
QIcon standardIcon(QStyle::StandardPixmap pixmap)
{
    return QApplication::style()->standardIcon(pixmap);
}

} // namespace

// Builds one command from a table row and registers it under its name for action(). Its handler
// runs behind guarded, and gate keeps it disabled until everything in needs is registered.
QAction* TFrm_Main::addCommand(const ActionDef& d)
{
    auto* a = new QAction(QString::fromUtf8(d.caption), this);
    a->setObjectName(QString::fromLatin1(d.name));
    if (d.handler)
        connect(a, &QAction::triggered, this, guarded(d.handler));
    addAction(a); // its shortcut works wherever the frame has the focus
    // QHash::insert replaces an existing key. A second row with the same name would leave the
    // first QAction alive as the frame's child but unreachable through action().
    m_actions.insert(a->objectName(), a);
    // Gating comes last, once the action exists and is registered. An empty needs list, as with
    // most run rows, means the rights alone decide.
    gate(a, d.needs);
    return a;
}

// Must run before createMenus, createToolBar and createNavigationBar. Those look commands up with
// action(), which throws std::out_of_range for a name not yet registered.
void TFrm_Main::createActions()
{
    using Handler = std::function<void()>;
    // A row with a handler of its own and no needs unless they are given, for example A_Quit.
    const auto run = [](const char* command, const char* caption, Handler handler,
                        QStringList needs = {}) {
        return ActionDef{command, caption, std::move(handler), std::move(needs)};
    };
    // A row that opens window as a modal dialog with argument, gated on that window alone. For
    // example, M_Category passes 0 to TFrm_Tree and Remove passes 1 to TFrm_Remove.
    const auto modal = [this](const char* command, const char* caption, const char* window,
                              QVariant argument = {}) {
        return ActionDef{command,
                         caption,
                         [this, window, argument] { showModal(name(window), argument); },
                         {name(window)}};
    };
    // A row that opens a list as a child of the multiple-document area, gated on that window.
    const auto child = [this](const char* command, const char* caption, const char* window) {
        return ActionDef{
            command, caption, [this, window] { showChild(name(window)); }, {name(window)}};
    };
    // The command name doubles as the routine's name: it is passed to runRoutine and is also the
    // only need. A routine that is never registered leaves its command disabled.
    const auto routine = [this](const char* command, const char* caption) {
        return ActionDef{
            command, caption, [this, command] { runRoutine(name(command)); }, {name(command)}};
    };
    // A modal row on the shared code picker, with the CodeKind wrapped in a QVariant. For example,
    // A_PayType opens TFrm_PickCode with CodeKind::PaymentMethod and needs only TFrm_PickCode.
    const auto code = [modal](const char* command, const char* caption, CodeKind kind) {
        return modal(command, caption, n::TFrm_PickCode, QVariant::fromValue(kind));
    };
    // The customer centre's window name, needed by the commands that work on the centre's
    // customers or grids.
    const QString centre = name(n::TFrm_Custom);

    // One table of commands; menus, tool bar, navigation bar and other windows' pop-up menus
    // share them.
    const ActionDef defs[] = {
        run(n::A_ReLogin, "重新登录", [this] { reLogin(); }),
        run(n::A_Quit, "退出程序", [this] { quitNow(); }),
        modal(n::M_UserList, "用户权限管理", n::TFrm_UserList),
        run(n::A_PassWord, "修改密码", [this] { changePassword(); }, {name(n::TFrm_ChangePass)}),
        modal(n::M_Category, "客户行业类别管理", n::TFrm_Tree, 0), // target 0: managing
        modal(n::M_Other, "其它管理", n::TFrm_Other),
        modal(n::M_Company, "用户单位信息", n::TFrm_Softinfo),
        routine(n::M_Backup, "数据库备份"),
        routine(n::M_Restore, "数据库还原"),
        code(n::A_Good, "产品类别管理", CodeKind::ProductCategory),
        routine(n::ExportEmail, "导出邮箱网址手机号"),
        modal(n::A_Awoke, "联系提醒", n::TFrm_Awoke),
        modal(n::M_Repeat, "查找重复客户记录", n::TFrm_Repeat),
        modal(n::M_Trash, "客户回收站", n::TFrm_Trash),
        modal(n::A_Stow, "收藏夹管理", n::TFrm_Stow),
        // The linking rewrites the customer list under every open list window: they close first.
        run(n::CustomMain, "关联客户主联系人",
            [this] {
                closeChildWindows();
                showModal(name(n::TFrm_CustomMain));
            },
            {name(n::TFrm_CustomMain)}),
        routine(n::A_Import, "从Excel导入客户数据"),
        code(n::A_ExhibitionType, "展会类别", CodeKind::ExhibitionType),
        code(n::A_ExhibitType, "展位类型", CodeKind::BoothType),
        code(n::A_MeiBan, "楣板管理", CodeKind::FasciaBoard),
        code(n::A_HotelName, "宾馆名称", CodeKind::HotelName),
        code(n::A_PayType, "付款方式", CodeKind::PaymentMethod),
        code(n::A_BankName, "银行名称", CodeKind::BankName),
        code(n::A_MoneyType, "外币资料", CodeKind::Currency),
        modal(n::A_Exhibit, "展会管理", n::TFrm_Exhibition),
        modal(n::A_Picture, "展会平面图管理", n::TFrm_Image),
        routine(n::PreviewCustBasic, "客户基本资料打印"),
        routine(n::PreviewCustBar, "客户信封标签打印"),
        routine(n::PreviewCustEnv, "信封打印"),
        routine(n::PreviewCust, "客户资料打印"),
        run(n::Help, "系统帮助", [this] { openHelp(); }),
        child(n::Cust_CustContact, "客户列表", n::TFrm_Custom),
        child(n::A_Contact, "联系活动", n::TFrm_Schedule),
        child(n::A_History, "备忘录", n::TFrm_Daily),
        run(n::A_Nav, "导航", [this] { setNavigationVisible(!navigationVisible()); }),
        run(n::SearchCust, "查询", [this] { searchCustomers(); }, {centre, name(n::TFrm_S_Cust)}),
        run(n::A_Exit, "退出", [this] { exitCommand(); }),
        modal(n::ShowGridCust, "设置列显示", n::TFrm_FieldShow, QStringLiteral("custom")),
        modal(n::ShowGridContact, "设置列显示", n::TFrm_FieldShow, QStringLiteral("contact")),
        run(n::SaveToGridCust, "保存列属性", [this] { saveGridLayout(true); }, {centre}),
        run(n::SaveToGridContact, "保存列属性", [this] { saveGridLayout(false); }, {centre}),
        modal(n::Remove, "客户移交", n::TFrm_Remove, 1),
        modal(n::BatchEdit, "批量修改", n::TFrm_Remove, 2),
        modal(n::A_GXiang, "共享客户", n::TFrm_Remove, 4),
        modal(n::A_Fax, "发送传真", n::TFrm_Fax),
        routine(n::A_HuiKan, "生成会刊"),
        // The centre's selection, or its current customer.
        run(n::A_SHe, "批量审核", [this] { m_records.batchReview(true); }, {centre}),
        run(n::A_SH1, "批量驳回", [this] { m_records.batchReview(false); }, {centre}),
        routine(n::ExportCustCSV, "导出客户为Excel文件"),
        routine(n::ExportContactCSV, "导出联系人为Excel文件"),
        routine(n::ExportCSVSchedule, "导出联系活动为Excel文件"),
        // Its enabled state is the right to rename a customer, read by the customer editor.
        run(n::EditCltName, "修改客户名称", {}),
    };
    // The rows are registered in table order; the summary and record-kind commands follow.
    for (const ActionDef& d : defs)
        addCommand(d);
    // Each summary opens its window as a child and is gated on it. The exhibition menu and the
    // navigation bar show the same commands under their entry captions.
    for (const SummaryInfo& s : summaries())
        addCommand(child(s.name, s.caption, s.window));

    // Add and edit need the kind's editor, all three the window that lists the records (the
    // customer's delete also its own window).
    for (const RecordKindInfo& k : recordKinds()) {
        // A kind without commands gets no add, edit or delete actions, so asking action() for such
        // names would throw.
        if (!k.hasCommands())
            continue;
        const RecordKind kind = k.kind;
        const QString list = name(k.listWindow);
        const QStringList editing{name(k.editor), list};
        QStringList deleting{list};
        // For example, deleting a customer needs both its list window and TFrm_Del, while deleting
        // any other kind needs only the list window.
        if (kind == RecordKind::Customer)
            deleting << name(n::TFrm_Del);
        // kind is captured by value, so each lambda keeps its own kind after the loop moves on.
        // Add and edit share the same needs.
        addCommand({k.add.name, k.add.caption, [this, kind] { m_records.add(kind); }, editing});
        addCommand({k.edit.name, k.edit.caption, [this, kind] { m_records.edit(kind); }, editing});
        addCommand({k.del.name, k.del.caption, [this, kind] { m_records.remove(kind); }, deleting});
    }

    // AddCust, EditCust and DelCust are not rows of the table above, so shortcuts can only be set
    // after both loops have registered the commands.
    action(name(n::AddCust))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    action(name(n::EditCust))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    action(name(n::DelCust))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    action(name(n::A_Quit))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    action(name(n::A_Awoke))->setShortcut(QKeySequence(Qt::Key_F5));
    action(name(n::Help))->setShortcut(QKeySequence(Qt::Key_F1));

    // The tool bar shows text only, and its buttons take their caption from iconText while the
    // command's text stays as the tooltip and menu caption.
    action(name(n::A_ReLogin))->setIconText(u("注销")); // hint stays "重新登录"
    action(name(n::SearchCust))->setIconText(u("组合查询"));

    // Large images of the navigation bar; entries made later take them over.
    const auto icon = [this](const char* command, QStyle::StandardPixmap pixmap) {
        // The lookup throws for an unknown command, so a misspelled name in the list below fails
        // at construction.
        QAction* a = action(name(command));
        a->setIcon(standardIcon(pixmap));
        a->setIconVisibleInMenu(false); // the menus stay text only
    };
    icon(n::Cust_CustContact, QStyle::SP_FileDialogDetailedView);
    icon(n::A_Contact, QStyle::SP_FileDialogContentsView);
    icon(n::A_History, QStyle::SP_FileIcon);
    icon(n::A_Import, QStyle::SP_DialogOpenButton);
    icon(n::ExportEmail, QStyle::SP_DialogSaveButton);
    icon(n::A_Awoke, QStyle::SP_MessageBoxInformation);
    icon(n::M_Repeat, QStyle::SP_FileDialogListView);
    icon(n::M_Trash, QStyle::SP_TrashIcon);
    icon(n::M_UserList, QStyle::SP_DirHomeIcon);
    icon(n::M_Backup, QStyle::SP_DriveHDIcon);
    icon(n::M_Restore, QStyle::SP_BrowserReload);
    icon(n::M_Category, QStyle::SP_DirIcon);
    icon(n::M_Other, QStyle::SP_FileDialogInfoView);
    icon(n::M_Company, QStyle::SP_ComputerIcon);
    // Every summary command gets the same image as the customer list.
    for (const SummaryInfo& s : summaries())
        icon(s.name, QStyle::SP_FileDialogDetailedView);
}

// An entry with its own caption and object name that mirrors the command. It copies the command's
// icon and state, follows later changes, and triggers the command instead of carrying a handler.
// The command's guard and gate therefore govern the entry too.
QAction* TFrm_Main::proxyFor(QAction* command, const QString& name, const QString& caption)
{
    auto* item = new QAction(caption, this);
    item->setObjectName(name);
    item->setIcon(command->icon());
    item->setIconVisibleInMenu(command->isIconVisibleInMenu());
    // The connections below carry only later changes, so the current state is copied once here.
    item->setEnabled(command->isEnabled());
    item->setVisible(command->isVisible());
    connect(command, &QAction::enabledChanged, item, &QAction::setEnabled);
    // Only a change of the command's visibility reaches the entry, so that an entry hidden on
    // its own (rights) stays hidden while the command changes its enabled state.
    connect(command, &QAction::visibleChanged, item,
            [item, command] { item->setVisible(command->isVisible()); });
    // Triggering the command runs its handler exactly once through its own guarded connection. A
    // command disabled by its gate or by the rights also disables this entry through
    // enabledChanged.
    connect(item, &QAction::triggered, command, [command] { command->trigger(); });
    return item;
}

QAction* TFrm_Main::menuItem(QMenu* menu, const QString& caption, QAction* command,
                             const QString& key)
{
    QAction* item = command;
    // The command itself goes into the menu only when the captions match and no key is given. For
    // example, 修改密码 matches A_PassWord's text and adds the command itself, whereas 操作权限管理 differs
    // from M_UserList's text and yields a proxy named mnu_M_UserList, registered under
    // MenuUserRights.
    if (caption != command->text() || !key.isEmpty()) {
        item = proxyFor(command, QStringLiteral("mnu_") + command->objectName(), caption);
        // With a key, action(key) reaches this entry alone, so its visibility can be set apart
        // from the command's. Without a key the proxy can only be reached through the menu.
        if (!key.isEmpty())
            m_actions.insert(key, item);
    }
    menu->addAction(item);
    return item;
}

// An entry that is not a table command: its guarded handler and gate are its own, and it goes into
// m_actions only if the caller inserts it, as N_CompanyInfo is. The menu creates it, so the menu
// owns it.
QAction* TFrm_Main::handlerItem(QMenu* menu, const QString& name, const QString& caption,
                                std::function<void()> handler, const QStringList& needs)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    connect(item, &QAction::triggered, this, guarded(std::move(handler)));
    gate(item, needs);
    return item;
}

// Works like menuItem without a key. The nav_ prefix keeps a navigation proxy's object name apart
// from a menu proxy of the same command.
QAction* TFrm_Main::navItem(const QString& group, const QString& caption, QAction* command)
{
    QAction* item =
        caption == command->text()
            ? command
            : proxyFor(command, QStringLiteral("nav_") + command->objectName(), caption);
    m_nav->addItem(group, item);
    return item;
}

void TFrm_Main::createMenus()
{
    // Looks a command up by name; any name missing from the table throws here, during
    // construction.
    const auto a = [this](const char* command) { return action(QString::fromLatin1(command)); };
    const QString pickCode = name(n::TFrm_PickCode);
    // Code tables that have no table command get an entry that calls the picker directly with its
    // CodeKind, gated on the picker alone.
    const auto codeItem = [this, pickCode](QMenu* menu, const CodeItem& c) {
        const QVariant kind = QVariant::fromValue(c.kind);
        handlerItem(menu, QString::fromLatin1(c.name), u(c.caption),
                    [this, pickCode, kind] { showModal(pickCode, kind); }, {pickCode});
    };

    QMenu* system = menuBar()->addMenu(u("系统设置"));
    system->setObjectName(QStringLiteral("N_System"));
    menuItem(system, u("操作权限管理"), a(n::M_UserList), u(n::MenuUserRights));
    menuItem(system, u("修改密码"), a(n::A_PassWord));
    menuItem(system, u("重新登录"), a(n::A_ReLogin));
    system->addSeparator();
    menuItem(system, u("客户分组设置"), a(n::M_Category));
    menuItem(system, u("基本代码设置"), a(n::M_Other));
    // Registered under MenuCompanyInfo so that it can be found by that key. It calls
    // companyInformation, unlike M_Company, which opens TFrm_Softinfo directly.
    m_actions.insert(u(n::MenuCompanyInfo),
                     handlerItem(system, QStringLiteral("N_CompanyInfo"), u("用户信息设置"),
                                 [this] { companyInformation(); }, {name(n::TFrm_Softinfo)}));
    system->addSeparator();
    menuItem(system, u("数据库备份"), a(n::M_Backup), u(n::MenuBackup));
    menuItem(system, u("数据库还原"), a(n::M_Restore));
    QMenu* reports = system->addMenu(u("报表打印设置"));
    reports->setObjectName(QStringLiteral("N_ReportSetup"));
    // Registering the submenu's own action lets a single lookup disable or hide the whole submenu.
    // MenuBasicData, MenuImport and MenuExhibitCodes work the same way.
    m_actions.insert(u(n::MenuReportSetup), reports->menuAction());
    // Each report design entry runs the routine of the same name and stays disabled until that
    // routine is registered.
    for (const auto& [routine, caption] :
         {std::pair{n::N_DesignEnvelope, "信封套打格式设置"},
          std::pair{n::N_DesignLabel, "信封标签打印设置"},
          std::pair{n::N_DesignCustBasic, "客户基本资料报表设置"}}) {
        const QString routineName = name(routine);
        handlerItem(reports, routineName, u(caption),
                    [this, routineName] { runRoutine(routineName); }, {routineName});
    }
    system->addSeparator();
    menuItem(system, u("退出程序"), a(n::A_Quit));

    QMenu* custData = menuBar()->addMenu(u("客户数据操作"));
    custData->setObjectName(QStringLiteral("N_CustData"));
    QMenu* basic = custData->addMenu(u("基本资料"));
    basic->setObjectName(QStringLiteral("N_BasicData"));
    m_actions.insert(u(n::MenuBasicData), basic->menuAction());
    codeItem(basic, {"N_Code10", "联系主题", CodeKind::ContactSubject});
    codeItem(basic, {"N_Code11", "联系方式", CodeKind::ContactMethod});
    codeItem(basic, {"N_Code12", "联系记录", CodeKind::ContactRecordText});
    menuItem(basic, u("产品类别管理"), a(n::A_Good));
    codeItem(basic, {"N_Code13", "销往地区", CodeKind::SalesRegion});
    codeItem(basic, {"N_Code9", "查询禁用关键字", CodeKind::ForbiddenSearchValue});
    menuItem(custData, u("导出邮箱网址手机号"), a(n::ExportEmail));
    custData->addSeparator();
    menuItem(custData, u("联系提醒"), a(n::A_Awoke));
    menuItem(custData, u("查找重复客户记录"), a(n::M_Repeat));
    menuItem(custData, u("客户回收站"), a(n::M_Trash));
    menuItem(custData, u("收藏夹管理"), a(n::A_Stow));
    menuItem(custData, u("关联客户主联系人"), a(n::CustomMain));
    custData->addSeparator();
    QMenu* import = custData->addMenu(u("导入数据"));
    import->setObjectName(QStringLiteral("N_Import"));
    m_actions.insert(u(n::MenuImport), import->menuAction());
    menuItem(import, u("从Excel导入客户数据"), a(n::A_Import));

    QMenu* exhibit = menuBar()->addMenu(u("展会服务管理"));
    exhibit->setObjectName(QStringLiteral("N_Exhibition"));
    QMenu* codes = exhibit->addMenu(u("展会相关代码"));
    codes->setObjectName(QStringLiteral("N_ExhibitCodes"));
    m_actions.insert(u(n::MenuExhibitCodes), codes->menuAction());
    menuItem(codes, u("展会类别"), a(n::A_ExhibitionType));
    menuItem(codes, u("展位类型"), a(n::A_ExhibitType));
    menuItem(codes, u("楣板管理"), a(n::A_MeiBan));
    codeItem(codes, {"N_Code14", "广告类型", CodeKind::AdvertisementType});
    codeItem(codes, {"N_Code15", "会议类型", CodeKind::MeetingType});
    codeItem(codes, {"N_Code16", "同行公司", CodeKind::CompetitorCompany});
    menuItem(codes, u("宾馆名称"), a(n::A_HotelName));
    menuItem(codes, u("付款方式"), a(n::A_PayType));
    menuItem(codes, u("银行名称"), a(n::A_BankName));
    menuItem(codes, u("外币资料"), a(n::A_MoneyType));
    menuItem(exhibit, u("展会管理"), a(n::A_Exhibit));
    menuItem(exhibit, u("展会图片信息管理"), a(n::A_Picture));
    exhibit->addSeparator();
    // Summary entries use s.entry as their caption. Where it differs from s.caption a proxy is
    // made, otherwise the command itself appears.
    for (const SummaryInfo& s : summaries())
        menuItem(exhibit, u(s.entry), a(s.name));

    QMenu* print = menuBar()->addMenu(u("打印制表"));
    print->setObjectName(QStringLiteral("N_Print"));
    menuItem(print, u("客户基本资料打印"), a(n::PreviewCustBasic));
    menuItem(print, u("客户信封标签打印"), a(n::PreviewCustBar));
    menuItem(print, u("信封打印"), a(n::PreviewCustEnv));

    QMenu* tools = menuBar()->addMenu(u("实用工具"));
    tools->setObjectName(QStringLiteral("N_Tools"));
    // Whichever of the desktop's calculators and text editors is installed.
    handlerItem(tools, QStringLiteral("N_Calculator"), u("计算器"), [this] {
        startTool({QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
                   QStringLiteral("mate-calc"), QStringLiteral("galculator"),
                   QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")});
    });
    handlerItem(tools, QStringLiteral("N_Notepad"), u("记事本"), [this] {
        startTool({QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"),
                   QStringLiteral("kate"), QStringLiteral("kwrite"), QStringLiteral("mousepad"),
                   QStringLiteral("pluma"), QStringLiteral("xed"), QStringLiteral("leafpad")});
    });

    m_windowMenu = menuBar()->addMenu(u("帮助信息"));
    m_windowMenu->setObjectName(QStringLiteral("N_Help"));
    // Rebuilt each time the menu opens, so the list of child windows and the check on the current
    // one are up to date. The direct call below fills it before the first opening.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &TFrm_Main::fillWindowMenu);
    fillWindowMenu();
}

void TFrm_Main::fillWindowMenu()
{
    // Also the window menu: the fixed entries, then one entry per open child window.
    m_windowMenu->clear();
    // clear() deletes the entries the menu created and owns, such as the handlerItem entries and
    // the child-window entries, but only removes the frame-owned Help command, which survives
    // every rebuild.
    menuItem(m_windowMenu, u("系统帮助"), action(QStringLiteral("Help")));
    m_windowMenu->addSeparator();
    handlerItem(m_windowMenu, QStringLiteral("N_MailMaker"), u("给Veloran公司写信"), [this] {
        ui::desktop().openUrl(QUrl(QStringLiteral("mailto:service@veloran.com")));
    });
    handlerItem(m_windowMenu, QStringLiteral("N_WebMaker"), u("访问Veloran公司网站"), [this] {
        ui::desktop().openUrl(QUrl(QStringLiteral("https://www.veloran.com/")));
    });
    m_windowMenu->addSeparator();
    // The about entry opens TFrm_Splash as a modal dialog and is gated on it.
    const QString about = name(n::TFrm_Splash);
    handlerItem(m_windowMenu, QStringLiteral("N_About"), u("关于系统"),
                [this, about] { showModal(about); }, {about});

    // The separator is added only when there are children, so an empty area leaves no trailing
    // separator.
    const QList<QMdiSubWindow*> children = m_mdi->subWindowList();
    if (!children.isEmpty())
        m_windowMenu->addSeparator();
    for (QMdiSubWindow* sub : children) {
        QAction* item = m_windowMenu->addAction(sub->windowTitle());
        item->setCheckable(true);
        item->setChecked(sub == m_mdi->currentSubWindow());
        // The QPointer turns to null if the window closes while the entry still exists, and such a
        // click is then ignored.
        connect(item, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                m_mdi->setActiveSubWindow(sub);
        });
    }
}

// A record button has no action of its own: a click triggers whatever retargetToolBar stored in
// m_recordTargets for its index.
QToolButton* TFrm_Main::recordButton(const QString& name, const QString& caption)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(caption);
    button->setFixedSize(kToolButtonSize);
    button->setEnabled(false); // until a list window links it to its commands
    return button;
}

void TFrm_Main::createToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("ToolBar1"));
    m_toolBar = bar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Adds the command itself, so the button follows its enabled state and visibility. The size is
    // fixed only when the bar made a widget for the action.
    const auto button = [bar, this](const char* name) {
        QAction* a = action(QString::fromLatin1(name));
        bar->addAction(a);
        if (QWidget* w = bar->widgetForAction(a))
            w->setFixedSize(kToolButtonSize);
    };
    button(n::A_Nav);
    button(n::A_ReLogin); // shows "注销", hint "重新登录"
    bar->addSeparator();

    auto* projectLabel = new QLabel(u("项目组"), bar);
    projectLabel->setObjectName(QStringLiteral("Lbl_Project"));
    projectLabel->setContentsMargins(4, 0, 4, 0);
    bar->addWidget(projectLabel);
    m_project = new QComboBox(bar);
    m_project->setObjectName(QStringLiteral("C_Project"));
    // Editable, so a group name can be typed as well as picked from the list.
    m_project->setEditable(true);
    m_project->setMinimumWidth(120);
    bar->addWidget(m_project);

    auto* days = new QWidget(bar);
    days->setObjectName(QStringLiteral("Pnl_Days"));
    days->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* daysLayout = new QHBoxLayout(days);
    daysLayout->setContentsMargins(8, 0, 8, 0);
    daysLayout->setSpacing(3);
    m_daysLabel = new QLabel(u("离最近展会开幕"), days);
    m_daysLabel->setObjectName(QStringLiteral("Lbl_Days"));
    m_days = new QLineEdit(days);
    m_days->setObjectName(QStringLiteral("Edit_Days"));
    // Display only; showDaysToNextExhibition fills it.
    m_days->setReadOnly(true);
    m_days->setFixedWidth(40);
    m_days->setAlignment(Qt::AlignCenter);
    daysLayout->addWidget(m_daysLabel);
    daysLayout->addWidget(new QLabel(u("还有"), days));
    daysLayout->addWidget(m_days);
    daysLayout->addWidget(new QLabel(u("天"), days));
    // A widget added to a tool bar is hidden or shown through the QAction that addWidget returns,
    // so that action is kept for the days panel. The same holds for m_awokePanel.
    m_daysPanel = bar->addWidget(days);

    auto* kinds = new QWidget(bar);
    kinds->setObjectName(QStringLiteral("Pnl_Kind"));
    kinds->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* kindLayout = new QHBoxLayout(kinds);
    kindLayout->setContentsMargins(8, 0, 8, 0);
    m_chkShow = new QCheckBox(u("展商"), kinds);
    m_chkShow->setObjectName(QStringLiteral("chk_Show"));
    // chk_Show starts checked and chk_Visit unchecked.
    m_chkShow->setChecked(true);
    m_chkVisit = new QCheckBox(u("观众"), kinds);
    m_chkVisit->setObjectName(QStringLiteral("chk_Visit"));
    kindLayout->addWidget(m_chkShow);
    kindLayout->addWidget(m_chkVisit);
    bar->addWidget(kinds);
    bar->addSeparator();

    m_recordButtons[0] = recordButton(QStringLiteral("TB_Add"), u("新增"));
    m_recordButtons[1] = recordButton(QStringLiteral("TB_Edit"), u("编辑"));
    m_recordButtons[2] = recordButton(QStringLiteral("TB_Del"), u("删除"));
    // Index 0 is add, 1 is edit and 2 is delete, matching m_recordTargets and m_recordLinks. i is
    // captured by value, so each button keeps its own slot.
    for (int i = 0; i < 3; ++i) {
        bar->addWidget(m_recordButtons[i]);
        connect(m_recordButtons[i], &QToolButton::clicked, this, [this, i] {
            // The target is null when no list window has linked the button or the linked action
            // has been destroyed; the click then does nothing.
            if (m_recordTargets[i])
                m_recordTargets[i]->trigger();
        });
    }
    bar->addSeparator();
    button(n::SearchCust);
    button(n::A_Exit);

    auto* awoke = new QWidget(bar);
    awoke->setObjectName(QStringLiteral("Pnl_Awoke"));
    awoke->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* awokeLayout = new QHBoxLayout(awoke);
    awokeLayout->setContentsMargins(12, 0, 8, 0);
    m_awokeLabel = new QLabel(awoke);
    m_awokeLabel->setObjectName(QStringLiteral("Lbl_Awoke"));
    QFont f = m_awokeLabel->font();
    f.setBold(true);
    m_awokeLabel->setFont(f);
    m_awokeLabel->setCursor(Qt::PointingHandCursor);
    // The frame filters the label's events, which is how a double-click on the reminder text
    // reaches showReminderDetail.
    m_awokeLabel->installEventFilter(this);
    awokeLayout->addWidget(m_awokeLabel);
    m_awokePanel = bar->addWidget(awoke);
    // The reminder panel starts hidden; only setting m_awokePanel visible brings it onto the bar.
    m_awokePanel->setVisible(false);
}

void TFrm_Main::createNavigationBar()
{
    // Each group is filled through navItem, so entries that only rename a command are proxies and
    // all others are the commands themselves.
    m_nav = new NavigationBar(this);
    const auto a = [this](const char* command) { return action(QString::fromLatin1(command)); };
    const QString customers = QStringLiteral("G_Customers");
    m_nav->addGroup(customers, u("客户管理"), true);
    navItem(customers, u("客户列表"), a(n::Cust_CustContact));
    navItem(customers, u("联系记录"), a(n::A_Contact));
    navItem(customers, u("备忘录"), a(n::A_History));

    const QString summaries = QStringLiteral("G_Summaries");
    m_nav->addGroup(summaries, u("展会服务汇总"), true);
    for (const SummaryInfo& s : client::summaries())
        navItem(summaries, u(s.entry), a(s.name));

    const QString data = QStringLiteral("G_CustData");
    m_nav->addGroup(data, u("客户数据操作"), true);
    navItem(data, u("从Excel导入客户数据"), a(n::A_Import));
    navItem(data, u("导出邮箱网址手机号"), a(n::ExportEmail));
    navItem(data, u("联系活动提醒"), a(n::A_Awoke));
    navItem(data, u("查找重复客户记录"), a(n::M_Repeat));
    navItem(data, u("客户回收站"), a(n::M_Trash));

    const QString system = QStringLiteral("G_System");
    m_nav->addGroup(system, u("系统设置"), false);
    navItem(system, u("操作权限管理"), a(n::M_UserList));
    navItem(system, u("数据库备份"), a(n::M_Backup));
    navItem(system, u("数据库还原"), a(n::M_Restore));
    navItem(system, u("客户分组设置"), a(n::M_Category));
    navItem(system, u("基本代码设置"), a(n::M_Other));
    navItem(system, u("用户信息设置"), a(n::M_Company));
}

void TFrm_Main::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    for (int i = 0; i < kPanelCount; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setMinimumWidth(kPanelWidths[i]);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        // Only the last panel stretches. For example, with widths 120, 150, 160, 340 and 50, the
        // first four keep at least their width and panel 4 grows with the window.
        bar->addWidget(panel, i == kPanelCount - 1 ? 1 : 0);
        m_panels[i] = panel;
    }
    // Panel 3, the widest one, holds a fixed legend of the row colours used by the lists.
    setPanelText(3, u("红色=被驳回  橙色=没有审核  绿色＝共享给我  玫瑰＝我共享给"));
}

} // namespace crm::client
