// The main window's layout: the table of commands, the menus, the tool bar, the navigation bar
// and the status bar. Behaviour lives in TFrm_Main.cpp.
#include "client/main/TFrm_Main.h"

#include "client/core/Helpers.h"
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

const int kPanelWidths[TFrm_Main::kPanelCount] = {120, 150, 160, 340, 50};
const QSize kToolButtonSize(55, 35);

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Code tables managed from the menus: item name, caption, kind.
struct CodeItem
{
    const char* name;
    const char* caption;
    const char* kind;
};

// The twelve summaries: command, caption of the command, caption of its entries, window.
struct Summary
{
    const char* name;
    const char* caption;
    const char* entry;
    const char* window;
};

const Summary kSummaries[] = {
    {"A_ExhibitCollect", "展位汇总", "销售汇总", "TFrm_CollectExhibit"},
    {"A_BoardCollect", "楣板汇总", "楣板汇总", "TFrm_CollectBoard"},
    {"A_HuiKanCollect", "会刊汇总", "会刊汇总", "TFrm_CollectHuiKan"},
    {"A_CommunionCollect", "交流会汇总", "会议汇总", "TFrm_CollectCommunion"},
    {"A_PersonCollect", "参展人员汇总", "参展人员汇总", "TFrm_CollectPerson"},
    {"A_PersonDtlCollect", "参展人员明细汇总", "参展人员明细汇总", "TFrm_CollectPersonDtl"},
    {"A_ExhibitToolCollect", "展具租赁汇总", "展具租赁汇总", "TFrm_CollectExhibitTool"},
    {"A_BuildCollect", "搭建信息汇总", "搭建信息汇总", "TFrm_CollectBuild"},
    {"A_HotelCollect", "接待宾馆汇总", "接待宾馆汇总", "TFrm_CollectHotel"},
    {"A_OtherCollect", "其它确认汇总", "其它费用汇总", "TFrm_CollectOther"},
    {"A_FinanceCollect", "财务汇总", "财务汇总", "TFrm_CollectFinance"},
    {"A_ExhibitCollect1", "业绩汇总", "业绩汇总", "TFrm_CollectExhibit1"},
};

QIcon standardIcon(QStyle::StandardPixmap pixmap)
{
    return QApplication::style()->standardIcon(pixmap);
}

} // namespace

QAction* TFrm_Main::addCommand(const ActionDef& d)
{
    auto* a = new QAction(QString::fromUtf8(d.caption), this);
    a->setObjectName(QString::fromLatin1(d.name));
    if (!d.shortcut.isEmpty())
        a->setShortcut(d.shortcut);
    if (d.handler)
        connect(a, &QAction::triggered, this, guarded(d.handler));
    addAction(a); // its shortcut works wherever the frame has the focus
    m_actions.insert(a->objectName(), a);
    return a;
}

void TFrm_Main::createActions()
{
    const auto modal = [this](const char* window, QVariant argument = {}) {
        return [this, window, argument] { showModal(QString::fromLatin1(window), argument); };
    };
    const auto child = [this](const char* window) {
        return [this, window] { showChild(QString::fromLatin1(window)); };
    };
    const auto routine = [this](const char* name) {
        return [this, name] { runRoutine(QString::fromLatin1(name)); };
    };
    const auto code = [modal](const char* kind) {
        return modal("TFrm_PickCode", QString::fromLatin1(kind));
    };

    // One table of commands; menus, tool bar, navigation bar and other windows' pop-up menus
    // share them.
    const ActionDef defs[] = {
        {"A_ReLogin", "重新登录", {}, [this] { reLogin(); }},
        {"A_Quit", "退出程序", QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { quitNow(); }},
        {"M_UserList", "用户权限管理", {}, modal("TFrm_UserList")},
        {"A_PassWord", "修改密码", {}, [this] { changePassword(); }},
        {"M_Category", "客户行业类别管理", {}, modal("TFrm_Tree", 0)}, // target 0: managing
        {"M_Other", "其它管理", {}, modal("TFrm_Other")},
        {"M_Company", "用户单位信息", {}, modal("TFrm_Softinfo")},
        {"M_Backup", "数据库备份", {}, routine("M_Backup")},
        {"M_Restore", "数据库还原", {}, routine("M_Restore")},
        {"A_Good", "产品类别管理", {}, code("1")},
        {"ExportEmail", "导出邮箱网址手机号", {}, routine("ExportEmail")},
        {"A_Awoke", "联系提醒", QKeySequence(Qt::Key_F5), modal("TFrm_Awoke")},
        {"M_Repeat", "查找重复客户记录", {}, modal("TFrm_Repeat")},
        {"M_Trash", "客户回收站", {}, modal("TFrm_Trash")},
        {"A_Stow", "收藏夹管理", {}, modal("TFrm_Stow")},
        {"A_Import", "从Excel导入客户数据", {}, routine("A_Import")},
        {"A_ExhibitionType", "展会类别", {}, code("4")},
        {"A_ExhibitType", "展位类型", {}, code("5")},
        {"A_MeiBan", "楣板管理", {}, code("2")},
        {"A_HotelName", "宾馆名称", {}, code("6")},
        {"A_PayType", "付款方式", {}, code("3")},
        {"A_BankName", "银行名称", {}, code("7")},
        {"A_MoneyType", "外币资料", {}, code("8")},
        {"A_Exhibit", "展会管理", {}, modal("TFrm_Exhibition")},
        {"A_Picture", "展会平面图管理", {}, modal("TFrm_Image")},
        {"PreviewCustBasic", "客户基本资料打印", {}, routine("PreviewCustBasic")},
        {"PreviewCustBar", "客户信封标签打印", {}, routine("PreviewCustBar")},
        {"PreviewCustEnv", "信封打印", {}, routine("PreviewCustEnv")},
        {"PreviewCust", "客户资料打印", {}, routine("PreviewCust")},
        {"Help", "系统帮助", QKeySequence(Qt::Key_F1), [this] { openHelp(); }},
        {"Cust_CustContact", "客户列表", {}, [this] { showCentre(); }},
        {"A_Contact", "联系活动", {}, child("TFrm_Schedule")},
        {"A_History", "备忘录", {}, child("TFrm_Daily")},
        {"A_Nav", "导航", {}, [this] { setNavigationVisible(!navigationVisible()); }},
        {"SearchCust", "查询", {}, [this] { searchCustomers(); }},
        {"A_Exit", "退出", {}, [this] { exitCommand(); }},
        {"ShowGridCust", "设置列显示", {}, modal("TFrm_FieldShow", QStringLiteral("custom"))},
        {"ShowGridContact", "设置列显示", {}, modal("TFrm_FieldShow", QStringLiteral("contact"))},
        {"SaveToGridCust", "保存列属性", {}, [this] { saveGridLayout(true); }},
        {"SaveToGridContact", "保存列属性", {}, [this] { saveGridLayout(false); }},
        {"Remove", "客户移交", {}, modal("TFrm_Remove", 1)},
        {"BatchEdit", "批量修改", {}, modal("TFrm_Remove", 2)},
        {"A_GXiang", "共享客户", {}, modal("TFrm_Remove", 4)},
        {"A_Fax", "发送传真", {}, modal("TFrm_Fax")},
        {"A_HuiKan", "生成会刊", {}, routine("A_HuiKan")},
        {"A_SHe", "批量审核", {}, [this] { m_records.batchReview(true); }},
        {"A_SH1", "批量驳回", {}, [this] { m_records.batchReview(false); }},
        {"ExportCustCSV", "导出客户为Excel文件", {}, routine("ExportCustCSV")},
        {"ExportContactCSV", "导出联系人为Excel文件", {}, routine("ExportContactCSV")},
        {"ExportCSVSchedule", "导出联系活动为Excel文件", {}, routine("ExportCSVSchedule")},
        // Its enabled state is the right to rename a customer, read by the customer editor.
        {"EditCltName", "修改客户名称", {}, {}},
    };
    for (const ActionDef& d : defs)
        addCommand(d);
    for (const Summary& s : kSummaries)
        addCommand({s.name, s.caption, {}, child(s.window)});

    for (const RecordKindInfo& k : recordKinds()) {
        const bool customer = k.kind == RecordKind::Customer;
        const RecordKind kind = k.kind;
        addCommand({k.addName, k.addCaption,
                    customer ? QKeySequence(Qt::CTRL | Qt::Key_A) : QKeySequence(),
                    [this, kind] { m_records.add(kind); }});
        addCommand({k.editName, k.editCaption,
                    customer ? QKeySequence(Qt::CTRL | Qt::Key_E) : QKeySequence(),
                    [this, kind] { m_records.edit(kind); }});
        addCommand({k.delName, k.delCaption,
                    customer ? QKeySequence(Qt::CTRL | Qt::Key_D) : QKeySequence(),
                    [this, kind] { m_records.remove(kind); }});
    }

    action(QStringLiteral("A_ReLogin"))->setIconText(u("注销")); // hint stays "重新登录"
    action(QStringLiteral("SearchCust"))->setIconText(u("组合查询"));

    // Large images of the navigation bar; entries made later take them over.
    const auto a = [this](const char* name) { return action(QString::fromLatin1(name)); };
    const auto icon = [a](const char* name, QStyle::StandardPixmap pixmap) {
        a(name)->setIcon(standardIcon(pixmap));
        a(name)->setIconVisibleInMenu(false); // the menus stay text only
    };
    icon("Cust_CustContact", QStyle::SP_FileDialogDetailedView);
    icon("A_Contact", QStyle::SP_FileDialogContentsView);
    icon("A_History", QStyle::SP_FileIcon);
    icon("A_Import", QStyle::SP_DialogOpenButton);
    icon("ExportEmail", QStyle::SP_DialogSaveButton);
    icon("A_Awoke", QStyle::SP_MessageBoxInformation);
    icon("M_Repeat", QStyle::SP_FileDialogListView);
    icon("M_Trash", QStyle::SP_TrashIcon);
    icon("M_UserList", QStyle::SP_DirHomeIcon);
    icon("M_Backup", QStyle::SP_DriveHDIcon);
    icon("M_Restore", QStyle::SP_BrowserReload);
    icon("M_Category", QStyle::SP_DirIcon);
    icon("M_Other", QStyle::SP_FileDialogInfoView);
    icon("M_Company", QStyle::SP_ComputerIcon);
    for (const Summary& s : kSummaries)
        icon(s.name, QStyle::SP_FileDialogDetailedView);
}

QAction* TFrm_Main::proxyFor(QAction* command, const QString& name, const QString& caption)
{
    auto* item = new QAction(caption, this);
    item->setObjectName(name);
    item->setIcon(command->icon());
    item->setIconVisibleInMenu(command->isIconVisibleInMenu());
    item->setEnabled(command->isEnabled());
    item->setVisible(command->isVisible());
    connect(command, &QAction::enabledChanged, item, &QAction::setEnabled);
    // Only a change of the command's visibility reaches the entry, so that an entry hidden on
    // its own (rights) stays hidden while the command changes its enabled state.
    connect(command, &QAction::visibleChanged, item,
            [item, command] { item->setVisible(command->isVisible()); });
    connect(item, &QAction::triggered, command, [command] { command->trigger(); });
    return item;
}

QAction* TFrm_Main::menuItem(QMenu* menu, const QString& caption, QAction* command,
                             const QString& key)
{
    QAction* item = command;
    if (caption != command->text() || !key.isEmpty()) {
        item = proxyFor(command, QStringLiteral("mnu_") + command->objectName(), caption);
        if (!key.isEmpty())
            m_actions.insert(key, item);
    }
    menu->addAction(item);
    return item;
}

QAction* TFrm_Main::handlerItem(QMenu* menu, const QString& name, const QString& caption,
                                std::function<void()> handler)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    connect(item, &QAction::triggered, this, guarded(std::move(handler)));
    return item;
}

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
    const auto a = [this](const char* name) { return action(QString::fromLatin1(name)); };
    const auto codeItem = [this](QMenu* menu, const CodeItem& c) {
        const QString kind = QString::fromLatin1(c.kind);
        handlerItem(menu, QString::fromLatin1(c.name), u(c.caption),
                    [this, kind] { showModal(QStringLiteral("TFrm_PickCode"), kind); });
    };

    QMenu* system = menuBar()->addMenu(u("系统设置"));
    system->setObjectName(QStringLiteral("N_System"));
    menuItem(system, u("操作权限管理"), a("M_UserList"), u("menu:操作权限管理"));
    menuItem(system, u("修改密码"), a("A_PassWord"));
    menuItem(system, u("重新登录"), a("A_ReLogin"));
    system->addSeparator();
    menuItem(system, u("客户分组设置"), a("M_Category"));
    menuItem(system, u("基本代码设置"), a("M_Other"));
    m_actions.insert(u("menu:用户信息设置"),
                     handlerItem(system, QStringLiteral("N_CompanyInfo"), u("用户信息设置"),
                                 [this] { companyInformation(); }));
    system->addSeparator();
    menuItem(system, u("数据库备份"), a("M_Backup"), u("menu:数据库备份"));
    menuItem(system, u("数据库还原"), a("M_Restore"));
    QMenu* reports = system->addMenu(u("报表打印设置"));
    reports->setObjectName(QStringLiteral("N_ReportSetup"));
    m_actions.insert(u("menu:报表打印设置"), reports->menuAction());
    for (const auto& [name, caption] : {std::pair{"N_DesignEnvelope", "信封套打格式设置"},
                                        std::pair{"N_DesignLabel", "信封标签打印设置"},
                                        std::pair{"N_DesignCustBasic", "客户基本资料报表设置"}}) {
        const QString routineName = QString::fromLatin1(name);
        handlerItem(reports, routineName, u(caption),
                    [this, routineName] { runRoutine(routineName); });
    }
    system->addSeparator();
    menuItem(system, u("退出程序"), a("A_Quit"));

    QMenu* custData = menuBar()->addMenu(u("客户数据操作"));
    custData->setObjectName(QStringLiteral("N_CustData"));
    QMenu* basic = custData->addMenu(u("基本资料"));
    basic->setObjectName(QStringLiteral("N_BasicData"));
    m_actions.insert(u("menu:基本资料"), basic->menuAction());
    codeItem(basic, {"N_Code10", "联系主题", "10"});
    codeItem(basic, {"N_Code11", "联系方式", "11"});
    codeItem(basic, {"N_Code12", "联系记录", "12"});
    menuItem(basic, u("产品类别管理"), a("A_Good"));
    codeItem(basic, {"N_Code13", "销往地区", "13"});
    codeItem(basic, {"N_Code9", "查询禁用关键字", "9"});
    menuItem(custData, u("导出邮箱网址手机号"), a("ExportEmail"));
    custData->addSeparator();
    menuItem(custData, u("联系提醒"), a("A_Awoke"));
    menuItem(custData, u("查找重复客户记录"), a("M_Repeat"));
    menuItem(custData, u("客户回收站"), a("M_Trash"));
    menuItem(custData, u("收藏夹管理"), a("A_Stow"));
    custData->addSeparator();
    QMenu* import = custData->addMenu(u("导入数据"));
    import->setObjectName(QStringLiteral("N_Import"));
    m_actions.insert(u("menu:导入数据"), import->menuAction());
    menuItem(import, u("从Excel导入客户数据"), a("A_Import"));

    QMenu* exhibit = menuBar()->addMenu(u("展会服务管理"));
    exhibit->setObjectName(QStringLiteral("N_Exhibition"));
    QMenu* codes = exhibit->addMenu(u("展会相关代码"));
    codes->setObjectName(QStringLiteral("N_ExhibitCodes"));
    m_actions.insert(u("menu:展会相关代码"), codes->menuAction());
    menuItem(codes, u("展会类别"), a("A_ExhibitionType"));
    menuItem(codes, u("展位类型"), a("A_ExhibitType"));
    menuItem(codes, u("楣板管理"), a("A_MeiBan"));
    codeItem(codes, {"N_Code14", "广告类型", "14"});
    codeItem(codes, {"N_Code15", "会议类型", "15"});
    codeItem(codes, {"N_Code16", "同行公司", "16"});
    menuItem(codes, u("宾馆名称"), a("A_HotelName"));
    menuItem(codes, u("付款方式"), a("A_PayType"));
    menuItem(codes, u("银行名称"), a("A_BankName"));
    menuItem(codes, u("外币资料"), a("A_MoneyType"));
    menuItem(exhibit, u("展会管理"), a("A_Exhibit"));
    menuItem(exhibit, u("展会图片信息管理"), a("A_Picture"));
    exhibit->addSeparator();
    for (const Summary& s : kSummaries)
        menuItem(exhibit, u(s.entry), a(s.name));

    QMenu* print = menuBar()->addMenu(u("打印制表"));
    print->setObjectName(QStringLiteral("N_Print"));
    menuItem(print, u("客户基本资料打印"), a("PreviewCustBasic"));
    menuItem(print, u("客户信封标签打印"), a("PreviewCustBar"));
    menuItem(print, u("信封打印"), a("PreviewCustEnv"));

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
    connect(m_windowMenu, &QMenu::aboutToShow, this, &TFrm_Main::fillWindowMenu);
    fillWindowMenu();
}

void TFrm_Main::fillWindowMenu()
{
    // Also the window menu: the fixed entries, then one entry per open child window.
    m_windowMenu->clear();
    menuItem(m_windowMenu, u("系统帮助"), action(QStringLiteral("Help")));
    m_windowMenu->addSeparator();
    handlerItem(m_windowMenu, QStringLiteral("N_MailMaker"), u("给Veloran公司写信"), [this] {
        ui::desktop().openUrl(QUrl(QStringLiteral("mailto:service@veloran.com")));
    });
    handlerItem(m_windowMenu, QStringLiteral("N_WebMaker"), u("访问Veloran公司网站"), [this] {
        ui::desktop().openUrl(QUrl(QStringLiteral("https://www.veloran.com/")));
    });
    m_windowMenu->addSeparator();
    handlerItem(m_windowMenu, QStringLiteral("N_About"), u("关于系统"), [this] { about(); });

    const QList<QMdiSubWindow*> children = m_mdi->subWindowList();
    if (!children.isEmpty())
        m_windowMenu->addSeparator();
    for (QMdiSubWindow* sub : children) {
        QAction* item = m_windowMenu->addAction(sub->windowTitle());
        item->setCheckable(true);
        item->setChecked(sub == m_mdi->currentSubWindow());
        connect(item, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                m_mdi->setActiveSubWindow(sub);
        });
    }
}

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
    const auto button = [bar, this](const char* name) {
        QAction* a = action(QString::fromLatin1(name));
        bar->addAction(a);
        if (QWidget* w = bar->widgetForAction(a))
            w->setFixedSize(kToolButtonSize);
    };
    button("A_Nav");
    button("A_ReLogin"); // shows "注销", hint "重新登录"
    bar->addSeparator();

    auto* projectLabel = new QLabel(u("项目组"), bar);
    projectLabel->setObjectName(QStringLiteral("Lbl_Project"));
    projectLabel->setContentsMargins(4, 0, 4, 0);
    bar->addWidget(projectLabel);
    m_project = new QComboBox(bar);
    m_project->setObjectName(QStringLiteral("C_Project"));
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
    m_days->setReadOnly(true);
    m_days->setFixedWidth(40);
    m_days->setAlignment(Qt::AlignCenter);
    daysLayout->addWidget(m_daysLabel);
    daysLayout->addWidget(new QLabel(u("还有"), days));
    daysLayout->addWidget(m_days);
    daysLayout->addWidget(new QLabel(u("天"), days));
    m_daysPanel = bar->addWidget(days);

    auto* kinds = new QWidget(bar);
    kinds->setObjectName(QStringLiteral("Pnl_Kind"));
    kinds->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* kindLayout = new QHBoxLayout(kinds);
    kindLayout->setContentsMargins(8, 0, 8, 0);
    m_chkShow = new QCheckBox(u("展商"), kinds);
    m_chkShow->setObjectName(QStringLiteral("chk_Show"));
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
    for (int i = 0; i < 3; ++i) {
        bar->addWidget(m_recordButtons[i]);
        connect(m_recordButtons[i], &QToolButton::clicked, this, [this, i] {
            if (m_recordTargets[i])
                m_recordTargets[i]->trigger();
        });
    }
    bar->addSeparator();
    button("SearchCust");
    button("A_Exit");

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
    m_awokeLabel->installEventFilter(this);
    awokeLayout->addWidget(m_awokeLabel);
    m_awokePanel = bar->addWidget(awoke);
    m_awokePanel->setVisible(false);
}

void TFrm_Main::createNavigationBar()
{
    m_nav = new NavigationBar(this);
    const auto a = [this](const char* name) { return action(QString::fromLatin1(name)); };
    const QString customers = QStringLiteral("G_Customers");
    m_nav->addGroup(customers, u("客户管理"), true);
    navItem(customers, u("客户列表"), a("Cust_CustContact"));
    navItem(customers, u("联系记录"), a("A_Contact"));
    navItem(customers, u("备忘录"), a("A_History"));

    const QString summaries = QStringLiteral("G_Summaries");
    m_nav->addGroup(summaries, u("展会服务汇总"), true);
    for (const Summary& s : kSummaries)
        navItem(summaries, u(s.entry), a(s.name));

    const QString data = QStringLiteral("G_CustData");
    m_nav->addGroup(data, u("客户数据操作"), true);
    navItem(data, u("从Excel导入客户数据"), a("A_Import"));
    navItem(data, u("导出邮箱网址手机号"), a("ExportEmail"));
    navItem(data, u("联系活动提醒"), a("A_Awoke"));
    navItem(data, u("查找重复客户记录"), a("M_Repeat"));
    navItem(data, u("客户回收站"), a("M_Trash"));

    const QString system = QStringLiteral("G_System");
    m_nav->addGroup(system, u("系统设置"), false);
    navItem(system, u("操作权限管理"), a("M_UserList"));
    navItem(system, u("数据库备份"), a("M_Backup"));
    navItem(system, u("数据库还原"), a("M_Restore"));
    navItem(system, u("客户分组设置"), a("M_Category"));
    navItem(system, u("基本代码设置"), a("M_Other"));
    navItem(system, u("用户信息设置"), a("M_Company"));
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
        bar->addWidget(panel, i == kPanelCount - 1 ? 1 : 0);
        m_panels[i] = panel;
    }
    setPanelText(3, u("红色=被驳回  橙色=没有审核  绿色＝共享给我  玫瑰＝我共享给"));
}

} // namespace crm::client
