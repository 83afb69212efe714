/*
 * Edits the system settings. The first tab holds the company row of the Info table with its module
 * switches and contact cycles. Two check lists over T_Mustfield rows mark which fields are
 * mandatory and which are shown. The constructor builds the controls and a form binder over
 * companyBindings; prepare, which showModal calls before the window opens, loads the company row
 * and both lists. confirm gathers the bound values and the list checks into one
 * settings::SettingsChange and saves it, then requeries the company record, reloads the module
 * switches into the session and calls the modules-changed callback.
 */
#include "client/core/TFrm_Softinfo.h"

#include "client/core/BuildInfo.h"
#include "client/core/Helpers.h"
#include "client/core/SettingsStore.h"
#include "common/SqlHelpers.h"
#include "common/SqlText.h"
#include "common/ui/FormKit.h"
#include "common/ui/Ports.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace crm::client {

namespace {

// Captions of the module switches, in moduleColumns order, so index i is the caption of the switch
// stored in column i.
const char* const kModuleCaptions[kModuleCount] = {
    "启用参展信息管理", "启用会刊管理", "启用交流会管理",   "启用参展人员管理", "启用展具租赁管理",
    "启用搭建信息管理", "启用宾馆管理", "启用其它费用管理", "启用财务管理"};

// A check list laid out in up to three columns, row by row. A column is never narrower than
// the longest entry: with long entries the list has fewer columns rather than cut texts.
class ThreeColumnList : public QListWidget
{
public:
    // Left-to-right flow with wrapping fills rows across before moving down; Adjust lays the items
    // out again on every resize.
    explicit ThreeColumnList(QWidget* parent = nullptr) : QListWidget(parent)
    {
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        // Not uniform: that would give every entry the size of the first one.
        setTextElideMode(Qt::ElideNone);
        setToolTip(QStringLiteral("打勾多选确定"));
    }

    // The width an entry needs: check box, gap, text and the item margins.
    int entryWidth() const
    {
        // Measures every item's text with the list font, so the result means something only after
        // the items are added; an empty list gives just the indicator, margins and padding.
        int text = 0;
        for (int i = 0; i < count(); ++i)
            text = qMax(text, fontMetrics().horizontalAdvance(item(i)->text()));
        return text + style()->pixelMetric(QStyle::PM_IndicatorWidth) +
               2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 16;
    }

    void layoutColumns(int width)
    {
        // Room for a vertical scroll bar, so that its arrival never drops a column.
        const int room =
            width - 2 * frameWidth() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 4;
        const int entry = entryWidth();
        // Example: width 600, frame 1 and scroll bar 16 give room 600-2-16-4 = 578. Entries 200
        // wide give 2 columns of 289 px, and entries 150 wide give 3 columns of 192 px. Entries
        // 700 wide give 0, which is raised to 1 column 700 px wide, wider than the room.
        const int columns = qBound(1, room / qMax(entry, 1), 3);
        setGridSize(QSize(qMax(room / columns, entry), fontMetrics().height() + 6));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The grid follows the new width before the base class lays the items out.
        layoutColumns(event->size().width());
        QListWidget::resizeEvent(event);
    }
};

} // namespace

// Built once, on first use. Each entry's first text is the object name given to a control in the
// constructor or buildLayout, so the two must stay equal. Text fields carry their byte limit;
// numeric and check fields carry 0.
const ui::BindingTable& TFrm_Softinfo::companyBindings()
{
    static const ui::BindingTable table = [] {
        using ui::BindKind;
        ui::BindingTable t{
            {QStringLiteral("Edit_Company"), QStringLiteral("company"), BindKind::Text, 200,
             QStringLiteral("公司名称")},
            {QStringLiteral("Edit_RegName"), QStringLiteral("regname"), BindKind::Text, 50,
             QStringLiteral("联系人")},
            {QStringLiteral("Edit_Address"), QStringLiteral("address"), BindKind::Text, 200,
             QStringLiteral("通讯地址")},
            {QStringLiteral("Edit_PostCode"), QStringLiteral("postcode"), BindKind::Text, 10,
             QStringLiteral("邮政编码")},
            {QStringLiteral("Edit_Tel"), QStringLiteral("tel"), BindKind::Text, 50,
             QStringLiteral("电话")},
            {QStringLiteral("Edit_Fax"), QStringLiteral("fax"), BindKind::Text, 50,
             QStringLiteral("传真")},
            {QStringLiteral("Edit_Day"), QStringLiteral("F_Day"), BindKind::Int, 0,
             QStringLiteral("默认联系客户的周期")},
            {QStringLiteral("Edit_ReleaseWarnDays"), QStringLiteral("F_ReleaseWarnDays"),
             BindKind::Int, 0, QStringLiteral("释放提醒天数")},
        };
        for (int i = 0; i < kModuleCount; ++i) {
            const QString column = QString::fromLatin1(moduleColumns()[size_t(i)]);
            // A switch name drops the column's first two characters: F_UseExhibit becomes
            // chk_UseExhibit, the same name buildLayout gives the check box.
            t.push_back({QStringLiteral("chk_") + column.mid(2), column, BindKind::Bool, 0,
                         QString::fromUtf8(kModuleCaptions[i])});
        }
        return t;
    }();
    return table;
}

// Column order is the session's module order: reloadModules stores column i into modules[i].
const std::array<const char*, kModuleCount>& TFrm_Softinfo::moduleColumns()
{
    static const std::array<const char*, kModuleCount> columns{
        "F_UseExhibit", "F_UseHuikan", "F_UseCommunion",    "F_UsePerson", "F_UseExhibitTool",
        "F_UseBuild",   "F_UseHotel",  "F_UseOtherconfirm", "F_UseFinance"};
    return columns;
}

TFrm_Softinfo::TFrm_Softinfo(db::Connection& conn, SessionContext& session, QWidget* parent,
                             db::Dataset* companyRecord)
    : QDialog(parent), m_conn(conn), m_session(session), m_company(companyRecord),
      m_tabs(new QTabWidget(this)), m_name(ui::lineEdit(QStringLiteral("Edit_Company"))),
      m_contact(ui::lineEdit(QStringLiteral("Edit_RegName"))),
      m_address(ui::lineEdit(QStringLiteral("Edit_Address"))),
      m_postcode(ui::lineEdit(QStringLiteral("Edit_PostCode"))),
      m_tel(ui::lineEdit(QStringLiteral("Edit_Tel"))),
      m_fax(ui::lineEdit(QStringLiteral("Edit_Fax"))), m_day(new QSpinBox),
      m_mustList(new ThreeColumnList), m_shownList(new ThreeColumnList), m_ok(nullptr),
      m_exit(nullptr)
{
    setObjectName(QStringLiteral("Frm_Softinfo"));
    setWindowTitle(QStringLiteral("用户信息设置"));
    // Without a caller's record the dialog owns one in m_ownRecord; from here on m_company points
    // at whichever record is used and is not null.
    if (!m_company) {
        m_ownRecord = std::make_unique<db::Dataset>(&m_conn);
        m_company = m_ownRecord.get();
    }
    // The layout comes first: it creates and names the controls the binder is given, and it sets
    // m_ok and m_exit, which are null until then and are connected below.
    buildLayout();
    m_binder = std::make_unique<ui::FormBinder>(*this, companyBindings());
    m_binder->setMessageCaption(appTitle());
    connect(m_ok, &QPushButton::clicked, this, &TFrm_Softinfo::confirm);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_Softinfo::~TFrm_Softinfo() = default;

void TFrm_Softinfo::buildLayout()
{
    resize(660, 440);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));

    auto* company = new QWidget;
    company->setObjectName(QStringLiteral("Tab_Company"));
    auto* fields = new QGridLayout;
    // Caption and edit pairs fill rows 0 to 5 of the grid, with captions right-aligned in column
    // 0.
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"公司名称：", m_name},     {"联系人：", m_contact}, {"通讯地址：", m_address},
        {"邮政编码：", m_postcode}, {"电话：", m_tel},       {"传真：", m_fax}};
    int r = 0;
    for (const auto& [caption, edit] : rows) {
        fields->addWidget(new QLabel(QString::fromUtf8(caption)), r, 0, Qt::AlignRight);
        fields->addWidget(edit, r, 1);
        ++r;
    }

    auto* group = new QGroupBox(QStringLiteral("启用功能选择"));
    group->setObjectName(QStringLiteral("GroupBox_Modules"));
    auto* switches = new QGridLayout(group);
    for (int i = 0; i < kModuleCount; ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(kModuleCaptions[i]));
        box->setObjectName(QStringLiteral("chk_") +
                           QString::fromLatin1(moduleColumns()[size_t(i)]).mid(2));
        m_modules[size_t(i)] = box;
        // Three switches per row: switch i goes to row i/3, column i%3, so the nine switches fill
        // a 3×3 grid.
        switches->addWidget(box, i / 3, i % 3);
    }

    m_day->setObjectName(QStringLiteral("Edit_Day"));
    // 0 to 99999 days; the label beside it says that 0 turns the cycle off.
    m_day->setRange(0, 99999);
    auto* cycle = new QHBoxLayout;
    cycle->addWidget(new QLabel(QStringLiteral("默认联系客户的周期：")));
    cycle->addWidget(m_day);
    cycle->addWidget(new QLabel(QStringLiteral("天(0为不启用)")));
    cycle->addSpacing(24);
    // How early the customer centre warns that a customer is about to be handed over.
    auto* warn = new QSpinBox;
    warn->setObjectName(QStringLiteral("Edit_ReleaseWarnDays"));
    // This spin box is not kept in a member; only its object name ties it to the
    // Edit_ReleaseWarnDays binding.
    warn->setRange(0, 999);
    cycle->addWidget(new QLabel(QStringLiteral("释放前提醒：")));
    cycle->addWidget(warn);
    cycle->addWidget(new QLabel(QStringLiteral("天")));
    cycle->addStretch();

    auto* companyBox = new QVBoxLayout(company);
    companyBox->addLayout(fields);
    companyBox->addWidget(group);
    companyBox->addLayout(cycle);
    companyBox->addStretch();

    auto* must = new QWidget;
    must->setObjectName(QStringLiteral("Tab_MustField"));
    m_mustList->setObjectName(QStringLiteral("CheckList_MustField"));
    (new QVBoxLayout(must))->addWidget(m_mustList);
    auto* shown = new QWidget;
    shown->setObjectName(QStringLiteral("Tab_ShowField"));
    m_shownList->setObjectName(QStringLiteral("CheckList_ShowField"));
    (new QVBoxLayout(shown))->addWidget(m_shownList);

    m_tabs->addTab(company, QStringLiteral("本单位信息设置"));
    m_tabs->addTab(must, QStringLiteral("界面必输项控制(打勾必输)"));
    m_tabs->addTab(shown, QStringLiteral("新增界面字段显示控制(打勾则显示)"));

    // ButtonRow creates both buttons, parented to this dialog; OK gets the Default role.
    ui::ButtonRow buttons;
    m_ok = buttons.add(QStringLiteral("Btn_OK"), QStringLiteral("确定(&Y)"),
                       ui::ButtonRole::Default, this);
    m_exit = buttons.add(QStringLiteral("Btn_Exit"), QStringLiteral("退出(&E)"),
                         ui::ButtonRole::Normal, this);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_tabs);
    outer->addLayout(buttons.layout());
}

// The window lives on the stack for this one showing. If prepare fails, the error is shown over
// the parent and Rejected is returned without opening the window; otherwise the result of the
// modal run is returned.
int TFrm_Softinfo::showModal(db::Connection& conn, SessionContext& session, QWidget* parent,
                             db::Dataset* companyRecord, std::function<void()> modulesChanged)
{
    TFrm_Softinfo window(conn, session, parent, companyRecord);
    window.setModulesChanged(std::move(modulesChanged));
    try {
        window.prepare();
    } catch (const std::exception& e) {
        showError(e, parent);
        return QDialog::Rejected;
    }
    return ui::dialogs().exec(window);
}

void TFrm_Softinfo::prepare()
{
    setWindowTitle(QStringLiteral("用户信息设置"));
    fillCompany();
    fillMustFields();
    fillShownFields();
    // The entries are known now: columns as wide as the longest one.
    for (QListWidget* list : {m_mustList, m_shownList})
        static_cast<ThreeColumnList*>(list)->layoutColumns(list->width());
}

void TFrm_Softinfo::fillCompany()
{
    // A closed record of the dialog's own is opened with the Info query here, and a closed record
    // from the caller is opened through its own open(). A record that is already open is loaded as
    // it is.
    if (m_ownRecord && !m_company->isOpen())
        OpenSql(QStringLiteral("select * from Info order by F_ID"), *m_company);
    else if (!m_company->isOpen())
        m_company->open();
    m_binder->load(*m_company);
}

namespace {

// Appends a checkable item labelled "form name--field meaning", checked from the given flag;
// passing the list as parent adds the item to it.
void addEntry(QListWidget& list, const db::Dataset& rows, bool checked)
{
    auto* item =
        new QListWidgetItem(rows.fieldText(QStringLiteral("F_Formname")) + QStringLiteral("--") +
                                rows.fieldText(QStringLiteral("F_FieldMean")),
                            &list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

} // namespace

void TFrm_Softinfo::fillMustFields()
{
    // The list and its entry vector are cleared together. confirm pairs entries[i] with item i, so
    // both must hold the same rows in the same order.
    m_mustList->clear();
    m_mustEntries.clear();
    db::Dataset rows(&m_conn);
    OpenSql(QStringLiteral("select F_ID,F_FieldControl,F_Formname,F_FieldMean,F_IfMustwrite,"
                           "F_IsShow from T_Mustfield where ") +
                settings::neverOfferedCondition() + settings::notMustFillCondition() +
                QStringLiteral(" order by F_Formname,F_ID"),
            rows);
    for (rows.first(); !rows.eof(); rows.next()) {
        // The check comes from F_IfMustwrite; ordering by form name, then ID, keeps each form's
        // fields together.
        addEntry(*m_mustList, rows, rows.field(QStringLiteral("F_IfMustwrite")).toInt() != 0);
        m_mustEntries.push_back({rows.field(QStringLiteral("F_ID")).toLongLong(),
                                 rows.fieldText(QStringLiteral("F_FieldControl")),
                                 rows.fieldText(QStringLiteral("F_FieldMean"))});
    }
}

void TFrm_Softinfo::fillShownFields()
{
    m_shownList->clear();
    m_shownEntries.clear();
    db::Dataset rows(&m_conn);
    // Same columns and ordering as fillMustFields, but with the not-shown condition, limited to a
    // single form's rows, and checked from F_IsShow.
    OpenSql(QStringLiteral("select F_ID,F_FieldControl,F_Formname,F_FieldMean,F_IfMustwrite,"
                           "F_IsShow from T_Mustfield where ") +
                settings::neverOfferedCondition() + settings::notShownCondition() +
                QStringLiteral(" and F_FormName='客户信息'") +
                QStringLiteral(" order by F_Formname,F_ID"),
            rows);
    for (rows.first(); !rows.eof(); rows.next()) {
        addEntry(*m_shownList, rows, rows.field(QStringLiteral("F_IsShow")).toInt() != 0);
        m_shownEntries.push_back({rows.field(QStringLiteral("F_ID")).toLongLong(),
                                  rows.fieldText(QStringLiteral("F_FieldControl")),
                                  rows.fieldText(QStringLiteral("F_FieldMean"))});
    }
}

void TFrm_Softinfo::reloadModules()
{
    // Reads only the first Info row by F_ID; when there is no row, the session's switches stay as
    // they were. Any non-zero column value turns its module on.
    QSqlQuery info = m_conn.query(QStringLiteral("select * from info order by F_ID"));
    if (!info.next())
        return;
    for (int i = 0; i < kModuleCount; ++i)
        m_session.modules[size_t(i)] =
            info.value(QString::fromLatin1(moduleColumns()[size_t(i)])).toInt() != 0;
}

void TFrm_Softinfo::confirm()
{
    // If validation fails, the window stays open and nothing is saved.
    if (!m_binder->validate(this))
        return;
    settings::SettingsChange change;
    // infoId is set only when the company row exists; otherwise the change keeps its default.
    if (m_company->isOpen() && !m_company->isEmpty())
        change.infoId = m_company->field(QStringLiteral("F_ID")).toLongLong();
    change.company = m_binder->values();
    // Pairs each entry with the list item at the same index and records whether it is checked.
    const auto flags = [](const std::vector<Entry>& entries, const QListWidget& list) {
        std::vector<settings::FieldFlag> out;
        for (size_t i = 0; i < entries.size(); ++i)
            out.push_back({entries[i].id, entries[i].control, entries[i].meaning,
                           list.item(int(i))->checkState() == Qt::Checked});
        return out;
    };
    change.mustFill = flags(m_mustEntries, *m_mustList);
    change.shown = flags(m_shownEntries, *m_shownList);
    QString refusal;
    try {
        // A non-empty text returned by the save is a refusal message; it is shown only after the
        // record and switches have been reloaded.
        refusal = settings::saveSettings(m_conn, change);
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    try {
        // The main window reads the company from this record: it shows what is stored now.
        m_company->requery();
        reloadModules();
        if (m_modulesChanged)
            m_modulesChanged();
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    // With a refusal the message is shown and the window stays open; only a save without refusal
    // shows the success note and accepts.
    if (!refusal.isEmpty()) {
        ui::ShowMsg(refusal, ui::MsgInfo, this);
        return;
    }
    ui::messageBox(this, appTitle(), QStringLiteral("修改成功!"), QMessageBox::NoIcon);
    accept();
}

} // namespace crm::client
