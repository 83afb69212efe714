/*
 * A customer dialog that works in three states on one form: adding a new customer, viewing the
 * current row of the customer dataset, and editing it. Two FormBinders carry the customer's fields
 * and, while adding, a first contact. collect() adds the group, kind and audit flag, which live
 * outside the binders. prepare() must follow construction; it fills the lists, applies role locks,
 * then starts a blank record or loads the current row. Saving goes checkBeforeSave, then
 * addCustomer or editCustomer, then a refresh of the listed row; edits send m_loaded, the values
 * as loaded, so changes made meanwhile by others can be detected.
 */
#include "client/customers/TFrm_AddCust.h"
#include "client/customers/CustomerRelatedTabs.h"
#include "client/customers/DuplicateWarnings.h"

#include "client/core/Domain.h"
#include "client/core/Helpers.h"
#include "client/core/Lookups.h"
#include "client/core/Names.h"
#include "client/core/Pickers.h"
#include "client/core/SessionContext.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "client/customers/BranchStore.h"
#include "client/customers/CustomerBindings.h"
#include "client/customers/EditorKeys.h"
#include "common/Clock.h"
#include "common/Gbk.h"
#include "common/SqlText.h"
#include "common/db/DbError.h"
#include "common/ui/FormKit.h"
#include "common/ui/Ports.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimeEdit>
#include <QUrl>

namespace crm::client {

namespace {

// The config section where remembered choices for new customers are kept: list indexes, plus the
// last picked group and its name.
const QString kLogin = QStringLiteral("login");
const QString kFormName = QStringLiteral("客户信息");

// info() shows a box captioned with a reminder title and an information icon; plain() shows one
// with no caption and no icon.
void info(const QString& text, QWidget* parent)
{
    ui::messageBox(parent, QStringLiteral("提醒"), text, QMessageBox::Information);
}

void plain(const QString& text, QWidget* parent)
{
    ui::messageBox(parent, QString(), text, QMessageBox::NoIcon);
}

// A save that failed in the database: the editor's own message, with what the database said
// behind the box's details button.
void saveFailed(const QString& text, const std::exception& error, QWidget* parent)
{
    ui::MessageRequest r;
    r.parent = parent;
    r.text = text;
    // A DbError contributes its own message; any other exception contributes what(), decoded from
    // the local 8-bit encoding.
    const auto* dbError = dynamic_cast<const db::DbError*>(&error);
    r.detail = dbError ? dbError->message() : QString::fromLocal8Bit(error.what());
    ui::messages().show(r);
}

const QString kRenumbered =
    QStringLiteral("该客户编号已被其他用户修改，你的修改没有保存。请关闭后重新打开该客户。");
const QString kGone = QStringLiteral("该客户已不存在，不能保存");

// Shows text even when the list lacks it. Example: "Sales" not in the list is appended and
// selected. Empty text that is not found selects index -1, which clears the selection.
void setComboText(QComboBox* combo, const QString& text)
{
    int i = combo->findText(text);
    if (i < 0 && !text.isEmpty()) {
        combo->addItem(text);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i);
    if (combo->isEditable())
        combo->setEditText(text);
}

} // namespace

// m_generic is set for the BASEKIT industry; it relabels several fields in prepare() and turns off
// the exhibition picker in pick().
TFrm_AddCust::TFrm_AddCust(WindowHost& host, EditorMode mode, QWidget* parent)
    : QDialog(parent), m_host(host), m_conn(host.data().connection()),
      m_cust(host.data().dataset(datasets::Qry_Cust)), m_mode(mode),
      m_generic(host.industry() == QLatin1String("BASEKIT"))
{
    setObjectName(QStringLiteral("TFrm_AddCust"));
    // Opened to edit by the centre's double click: the customer is shown for viewing first.
    if (m_mode == Edit) {
        if (CustomerCentreView* centre = host.data().centre(); centre && centre->opensForViewing())
            m_mode = View;
    }
    // Must come before everything below that looks controls up by name: the binders, m_buttons and
    // child<>().
    buildControls();
    m_binder = std::make_unique<ui::FormBinder>(
        *this, customers::customerBindings(),
        [this](const ui::FieldBinding& row, QWidget&) { pick(row); });
    m_contactBinder = std::make_unique<ui::FormBinder>(
        *this, customers::firstContactBindings(),
        [this](const ui::FieldBinding& row, QWidget&) { pick(row); });
    m_binder->setMessageCaption(QStringLiteral("提醒"));
    // The duplicate warnings find this window's controls by their names (Edit_Com, ...).
    m_duplicates = new customers::DuplicateWarnings(*this, m_host);
    connect(m_duplicates, &customers::DuplicateWarnings::jumpRequested, this,
            &TFrm_AddCust::jumpTo);

    // Connects a button, found by object name, to a slot. Every button connected below must
    // therefore be in m_buttons.
    auto on = [this](const char* name, auto slot) {
        connect(m_buttons.value(QString::fromLatin1(name)), &QPushButton::clicked, this, slot);
    };
    // While adding, Add starts another blank record, which does not keep country and province.
    // Otherwise this editor closes and the main window's add action is triggered once it is gone.
    on("Btn_Add", [this] {
        if (m_adding) {
            newRecord(false);
            return;
        }
        close();
        // The new editor opens once this one has closed, not inside its event loop.
        if (QAction* add = m_host.action(names::AddCust))
            QMetaObject::invokeMethod(add, &QAction::trigger, Qt::QueuedConnection);
    });
    on("Btn_Edit", [this] { startEdit(); });
    on("Btn_Save", [this] { save(); });
    on("Btn_Cancel", [this] { cancelEdit(); });
    on("Btn_Delete", [this] { removeCustomer(); });
    on("Btn_Prior", [this] { move(false); });
    on("Btn_Next", [this] { move(true); });
    on("Btn_Audit", [this] { review(true); });
    on("Btn_Reject", [this] { review(false); });
    on("Btn_Exit", [this] { close(); });

    // Choosing a province refills the city list from existing customers. While adding, the chosen
    // index is also remembered for the next new customer.
    auto* province = child<QComboBox>("Combo_Province");
    connect(province, &QComboBox::activated, this, [this](int index) {
        fillCities();
        rememberIndex(QStringLiteral("province"), index);
    });
    for (const auto& [name, key] :
         {std::pair{"Combo_Country", "country"}, std::pair{"Combo_Type", "type"},
          std::pair{"Combo_From", "from"}})
        connect(child<QComboBox>(name), &QComboBox::activated, this,
                [this, key = QString::fromLatin1(key)](int index) { rememberIndex(key, index); });

    // Audit and reject are visible only to users with the review right; setEditing() later
    // controls whether they are enabled.
    const SessionContext& s = m_host.session();
    const bool reviewer = s.right(Right::ReviewCustomers);
    m_buttons.value("Btn_Audit")->setVisible(reviewer);
    m_buttons.value("Btn_Reject")->setVisible(reviewer);
    // Registers this dialog as the data module's customer editor; the contact editor uses this to
    // read the company name as it is currently typed.
    m_host.data().setCustomerEditor(this);
}

// Unregisters only while still the registered editor, so a newer editor's registration is left in
// place.
TFrm_AddCust::~TFrm_AddCust()
{
    if (m_host.data().customerEditor() == this)
        m_host.data().setCustomerEditor(nullptr);
}

bool TFrm_AddCust::isSuper() const
{
    return m_host.session().isSuperAdmin();
}

bool TFrm_AddCust::mayRename() const
{
    return m_host.session().right(Right::RenameCustomers) || isSuper();
}

bool TFrm_AddCust::saveEnabled() const
{
    return m_buttons.value("Btn_Save")->isEnabled();
}

QString TFrm_AddCust::companyName() const
{
    return m_company->text().trimmed();
}

void TFrm_AddCust::setTabCaption(const QString& tabName, const QString& caption)
{
    m_tabs->setTabCaption(tabName, caption);
}

// Tells the related tabs the current mode and customer, and gives the duplicate warnings the
// fields they group by. A record not yet stored (code 0) sends empty values to both.
void TFrm_AddCust::announceCustomer()
{
    m_tabs->setMode(m_mode == View ? EditorMode::View
                                   : (m_adding ? EditorMode::Add : EditorMode::Edit));
    if (m_loadedCode == 0) {
        m_tabs->setCustomer({});
        m_duplicates->customerLoaded({});
        return;
    }
    m_tabs->setCustomer({m_loadedCode, m_loadedCompany, m_cust.fieldText(QStringLiteral("F_User")),
                         m_cust.fieldText(QStringLiteral("F_User1"))});
    customers::GroupKey key;
    key.repeat = m_cust.field(QStringLiteral("F_Repeat")).toInt() != 0;
    key.keyName = m_cust.fieldText(QStringLiteral("F_Keyname"));
    key.company = m_loadedCompany;
    key.tel = m_cust.fieldText(QStringLiteral("Tel"));
    key.fax = m_cust.fieldText(QStringLiteral("Fax"));
    key.email = m_cust.fieldText(QStringLiteral("Email"));
    key.project = m_cust.fieldText(QStringLiteral("F_Project"));
    m_duplicates->customerLoaded(key);
}

// Reached from the duplicate warnings. A pending edit state on the dataset is cancelled first, so
// moving the cursor cannot carry it over.
void TFrm_AddCust::jumpTo(qint64 custCode)
{
    if (!m_cust.isOpen())
        return;
    try {
        // The row is looked for in the list first; if it is not there it is fetched into the list.
        // If neither works, the customer is reported as gone.
        if (m_cust.state() != db::Dataset::State::Browse)
            m_cust.cancel();
        // A customer the list does not hold (another page, another salesman's) joins it.
        if (!m_cust.locate(QStringLiteral("CustCode"), custCode) &&
            !m_cust.refreshRow(QStringLiteral("CustCode"), custCode)) {
            plain(kGone, this);
            return;
        }
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    // The user chose to look at the existing customer: what was being typed is left.
    m_adding = false;
    m_mode = View;
    setWindowTitle(QStringLiteral("客户信息"));
    loadCurrent();
    setEditing(false);
    resizeToContent();
}

// Must run once after construction, before the dialog is shown; it is the step that decides
// between a blank record and loading a row.
void TFrm_AddCust::prepare()
{
    m_adding = m_mode == Add;
    const SessionContext& s = m_host.session();
    fillLists();
    if (m_generic) {
        child<QLabel>("Lbl_E_ExhibitName")->setText(QStringLiteral("购买意向"));
        m_show->setText(QStringLiteral("客户"));
        m_visit->setText(QStringLiteral("合作代理"));
        QPalette white = m_exhibitName->palette();
        white.setColor(QPalette::Base, Qt::white);
        m_exhibitName->setPalette(white);
    }
    applyRoles();
    applyFieldConfiguration();
    // Remembered indexes default to -1, which leaves a list with nothing selected.
    if (m_adding) {
        setWindowTitle(QStringLiteral("添加客户信息"));
        const IniFile& ini = m_host.data().config();
        for (const auto& [name, key] :
             {std::pair{"Combo_Country", "Country"}, std::pair{"Combo_Province", "Province"},
              std::pair{"Combo_Type", "Type"}, std::pair{"Combo_From", "from"}})
            child<QComboBox>(name)->setCurrentIndex(
                ini.readInteger(kLogin, QString::fromLatin1(key), -1));
        // Passing true keeps the country and province just restored from the config.
        newRecord(true);
        // The centre's selected group presets the group and its project group.
        const QString group = ini.readString(kLogin, QStringLiteral("Catecode"), {});
        // The remembered group is applied only when the customers centre is open, and the project
        // combo is set to that group's project so the check in checkBeforeSave passes.
        if (!group.isEmpty() && m_host.data().centre()) {
            m_category = group;
            m_categoryName->setText(ini.readString(kLogin, QStringLiteral("Category"), {}));
            setComboText(child<QComboBox>("C_Project"), customers::groupProject(m_conn, group));
        }
    } else {
        loadCurrent();
        if (m_mode == View) {
            setWindowTitle(QStringLiteral("客户信息"));
            if (CustomerCentreView* centre = m_host.data().centre())
                centre->clearViewOnOpen();
            setEditing(false);
        } else {
            setWindowTitle(QStringLiteral("编辑客户信息"));
            startEdit();
        }
    }
    resizeToContent();
    // Marks the finished setup as unchanged, after every step above that writes into the fields,
    // so closing without edits does not ask.
    markPristine();
    (void)s;
}

// Each list is filled from the second column of its code table, ordered by id and trimmed, with
// the selection then cleared.
void TFrm_AddCust::fillLists()
{
    const struct
    {
        const char* control;
        const char* table;
    } lists[] = {
        {"Combo_Type", "Type"},     {"Combo_Country", "Country"}, {"Combo_Province", "Province"},
        {"Combo_From", "CustFrom"}, {"Combo_Zw", "zw"},           {"Combo_Depart", "department"}};
    for (const auto& l : lists) {
        auto* combo = child<QComboBox>(l.control);
        combo->clear();
        QSqlQuery q = m_conn.query(
            QStringLiteral("select * from %1 order by id").arg(QString::fromLatin1(l.table)));
        while (q.next())
            combo->addItem(q.value(1).toString().trimmed());
        combo->setCurrentIndex(-1);
    }
    // Province gets one extra entry after those of its table.
    child<QComboBox>("Combo_Province")->addItem(QStringLiteral("海外"));
    lookups::fill(*child<QComboBox>("C_Project"), lookups::projectGroups(m_conn));
    const QStringList users = lookups::activeUsers(m_conn);
    for (const char* name : {"Combo_User", "C_InPutName", "Combo_User1"})
        lookups::fill(*child<QComboBox>(name), users);
    // The shared-salesman list gets an "all salesmen" entry at the end and an empty entry at index
    // 0; newRecord() selects that empty entry.
    child<QComboBox>("Combo_User1")->addItem(QStringLiteral("所有业务员"));
    child<QComboBox>("Combo_User1")->insertItem(0, QString());
}

// Only marks controls with roleLocked; setEditing() does the disabling, every time it runs.
void TFrm_AddCust::applyRoles()
{
    const SessionContext& s = m_host.session();
    m_buttons.value("Btn_Delete")->setVisible(s.right(Right::DeleteCustomers));
    // With permit 1, the owning salesman cannot be changed, and neither can the shared salesman
    // unless the user may share or is the super administrator.
    if (s.permit == 1) {
        child<QComboBox>("Combo_User")->setProperty("roleLocked", true);
        if (!(s.right(Right::ShareCustomers) || isSuper()))
            child<QComboBox>("Combo_User1")->setProperty("roleLocked", true);
    }
    // The creation and modification stamps and the entering user are locked for everyone except
    // the super administrator.
    for (const char* name : {"E_Date", "E_Time", "E_Date1", "E_Time1", "C_InPutName"})
        findChild<QWidget*>(QString::fromLatin1(name))->setProperty("roleLocked", !isSuper());
    m_code->setProperty("roleLocked", !s.isManager());
}

// Prepares a blank customer. keepPlace decides whether the country and province chosen before the
// clear are restored; type and source are left to the binder's clear.
void TFrm_AddCust::newRecord(bool keepPlace)
{
    setWindowTitle(QStringLiteral("添加客户信息"));
    // Type and source stay for the next customer; so do country and province on opening.
    auto* country = child<QComboBox>("Combo_Country");
    auto* province = child<QComboBox>("Combo_Province");
    // Read before the binder's clear, which would otherwise reset them.
    const int place[] = {country->currentIndex(), province->currentIndex()};
    m_binder->clear();
    m_contactBinder->clear();
    country->setCurrentIndex(keepPlace ? place[0] : -1);
    province->setCurrentIndex(keepPlace ? place[1] : -1);
    const QDateTime now = crm::Clock::instance().now();
    child<QDateEdit>("E_Date")->setDate(now.date());
    child<QDateEdit>("E_Date1")->setDate(now.date());
    child<QTimeEdit>("E_Time")->setTime(now.time());
    child<QTimeEdit>("E_Time1")->setTime(now.time());
    const QString user = m_host.session().userName;
    setComboText(child<QComboBox>("Combo_User"), user);
    setComboText(child<QComboBox>("C_InPutName"), user);
    child<QComboBox>("Combo_User1")->setCurrentIndex(0);
    m_stow->clear();
    m_checkFlag->setChecked(false);
    // Flag "2" is what saveChanges() also falls back to when a customer must be audited again.
    m_flag = QStringLiteral("2");
    m_category.clear();
    m_categoryName->clear();
    // The kind follows the main window's exhibitor box.
    const QWidget* frame = m_host.hostWidget();
    const auto* exhibitors =
        frame ? frame->findChild<QCheckBox*>(QStringLiteral("chk_Show")) : nullptr;
    // No exhibitor box on the main window, or a ticked one, gives kind 0; an unticked box gives
    // kind 1.
    setKind(!exhibitors || exhibitors->isChecked() ? 0 : 1);
    // Only a preview of the next code is shown; the code actually stored comes back from
    // addCustomer.
    m_code->setText(QString::number(customers::previewCode(m_conn)));
    m_loadedCode = 0;
    m_loadedId = 0;
    m_loaded.clear();
    setEditing(true);
    announceCustomer();
}

// Shows the customer dataset's current row and records its code, id, company, group and flag.
// Later saves and conflict checks use these values.
void TFrm_AddCust::loadCurrent()
{
    if (!m_cust.isOpen() || m_cust.isEmpty())
        return;
    m_binder->load(m_cust);
    m_loadedCode = m_cust.field(QStringLiteral("CustCode")).toLongLong();
    // Without a CustID column the id is 0, and rereadLoaded() then falls back to finding the row
    // by code.
    m_loadedId = m_cust.hasField(QStringLiteral("CustID"))
                     ? m_cust.field(QStringLiteral("CustID")).toLongLong()
                     : 0;
    m_code->setText(QString::number(m_loadedCode));
    m_loadedCompany = m_cust.fieldText(QStringLiteral("Company"));
    m_category = m_cust.fieldText(QStringLiteral("Category")).trimmed();
    m_loadedCategory = m_category;
    m_flag = m_cust.fieldText(QStringLiteral("F_Flag")).trimmed();
    // The audit box is ticked only for flag "1".
    m_checkFlag->setChecked(m_flag == QLatin1String("1"));
    setKind(m_cust.field(QStringLiteral("F_Custkind")).toInt() == 1 ? 1 : 0);
    {
        QSqlQuery q = m_conn.query(QStringLiteral("select Name from category where Code=%1")
                                       .arg(m_conn.literal(m_category)));
        m_categoryName->setText(q.next() ? q.value(0).toString() : QString());
    }
    m_stow->clear();
    {
        QSqlQuery q = m_conn.query(
            QStringLiteral("select F_Stow from T_CltStow where "
                           "F_CltCode=%1 and F_User=%2 order by F_ID")
                .arg(sql::num(m_loadedCode), m_conn.literal(m_host.session().userName)));
        while (q.next())
            m_stow->addItem(q.value(0).toString());
    }
    // Selects the last favourite folder; with no folders, the count minus one gives -1, meaning no
    // selection.
    m_stow->setCurrentIndex(m_stow->count() - 1);
    // This snapshot is what editCustomer compares against to detect changes made by others, and
    // what checkUnique uses to skip values that were not changed.
    m_loaded = collect();

    // Edit and save only for a customer the user may change (the same rule as the branch
    // commands): the own ones, the administrators all, and so on.
    const bool may =
        customers::mayEditCustomer(m_host.session(), {m_loadedCode, m_loadedCompany,
                                                      m_cust.fieldText(QStringLiteral("F_User")),
                                                      m_cust.fieldText(QStringLiteral("F_User1"))});
    m_buttons.value("Btn_Edit")->setVisible(may);
    m_buttons.value("Btn_Save")->setVisible(may);
    announceCustomer();
}

// Switches between browsing and editing. Navigation and command buttons are enabled only when not
// editing, and add and edit additionally need their rights.
void TFrm_AddCust::setEditing(bool editing)
{
    m_editing = editing;
    const SessionContext& s = m_host.session();
    for (const char* name : {"Btn_Add", "Btn_Edit", "Btn_Delete", "Btn_Prior", "Btn_Next",
                             "Btn_Audit", "Btn_Reject", "Btn_Exit"})
        m_buttons.value(QString::fromLatin1(name))->setEnabled(!editing);
    m_buttons.value("Btn_Add")->setEnabled(!editing && s.right(Right::AddCustomers));
    m_buttons.value("Btn_Edit")->setEnabled(!editing && s.right(Right::EditCustomers));
    m_buttons.value("Btn_Save")->setEnabled(editing);
    m_buttons.value("Btn_Cancel")->setEnabled(editing);
    m_binder->setReadOnly(!editing);
    m_kindPanel->setEnabled(editing);
    // Role locks win in every state: a locked widget stays disabled even while editing.
    for (QWidget* w : m_custPanel->findChildren<QWidget*>()) {
        if (w->property("roleLocked").toBool())
            w->setEnabled(false);
    }
    // The code is editable only while editing and unlocked. A locked code is also shown disabled.
    m_code->setReadOnly(!editing || m_code->property("roleLocked").toBool());
    m_code->setEnabled(!m_code->property("roleLocked").toBool());
    m_categoryName->setReadOnly(true);
    for (const char* name : {"E_Good", "E_MarketArea"})
        child<QLineEdit>(name)->setReadOnly(true);
    child<QPushButton>("Btn_Lookup")->setEnabled(editing);
    m_stow->setEnabled(editing);
    m_checkFlag->setEnabled(false);
    // An existing customer's name can be changed only with the rename right or as super
    // administrator; a new customer's name is always editable.
    if (editing && !m_adding && !mayRename())
        m_company->setReadOnly(true);
    markPristine();
}

// Refuses to edit a blank record. It reloads the row first, so the edit starts from the listed
// values.
void TFrm_AddCust::startEdit()
{
    if (m_code->text().trimmed().isEmpty() || companyName().isEmpty()) {
        ui::ShowMsg(QStringLiteral("不能编辑空记录"), ui::MsgInfo, this);
        return;
    }
    m_mode = Edit;
    setWindowTitle(QStringLiteral("编辑客户信息"));
    loadCurrent();
    setEditing(true);
}

// Leaving an edit goes back to viewing the stored row. Leaving an add closes the dialog.
void TFrm_AddCust::cancelEdit()
{
    setWindowTitle(QStringLiteral("客户信息"));
    if (m_adding) {
        setEditing(false); // 取消 is the answer: no question about the input it drops
        close();
        return;
    }
    // The list may hold older values than the row (a save refused for a change made
    // meanwhile): what is shown again is what is stored.
    rereadLoaded();
    // Editing is switched off before the reload, so the reload sets up the buttons for viewing.
    setEditing(false);
    loadCurrent();
}

// Only m_show's signals are blocked while both boxes are set. The checked box is drawn in blue and
// the other in black.
void TFrm_AddCust::setKind(int kind)
{
    QSignalBlocker block(m_show);
    m_show->setChecked(kind == 0);
    m_visit->setChecked(kind == 1);
    for (QRadioButton* r : {m_show, m_visit}) {
        QPalette p = r->palette();
        p.setColor(QPalette::WindowText, r->isChecked() ? QColor(0, 0, 255) : QColor(Qt::black));
        r->setPalette(p);
    }
}

// Example: a flag of "1" is stored as 1, and an empty flag is stored as null.
QVariantMap TFrm_AddCust::collect() const
{
    QVariantMap v = m_binder->values();
    v[QLatin1String(customers::kCategoryColumn)] = m_category;
    v[QLatin1String(customers::kKindColumn)] = m_visit->isChecked() ? 1 : 0;
    v[QLatin1String(customers::kFlagColumn)] =
        m_flag.isEmpty() ? QVariant() : QVariant(m_flag.toInt());
    return v;
}

// The checks run in a fixed order and stop at the first failure, which shows its own message.
// Returns true only when every check passes.
bool TFrm_AddCust::checkBeforeSave()
{
    if (!m_binder->validate(this) || !m_binder->checkMustFields(m_conn, kFormName, this))
        return false;
    if (m_adding) {
        // Only while adding: the first contact's line edits must hold text the GBK encoding can
        // store.
        for (QLineEdit* e : m_contactPanel->findChildren<QLineEdit*>())
            if (!gbk::fits(e->text())) {
                plain(QStringLiteral("联系人资料中有不能保存的字符"), this);
                e->setFocus();
                return false;
            }
    }
    auto* project = child<QComboBox>("C_Project");
    // The chosen project must equal the project of the chosen group.
    if (customers::groupProject(m_conn, m_category) != project->currentText().trimmed()) {
        info(QStringLiteral("公司所属项目组和客户分组不相同，不能保存！"), this);
        project->setFocus();
        return false;
    }
    // Before the duplicate checks: a customer renumbered meanwhile would clash with itself.
    if (!m_adding && !stillThere())
        return false;
    // A parent that would make the customer its own ancestor is refused before the uniqueness
    // checks run.
    const QVariantMap values = collect();
    const QVariant parent = values.value(QStringLiteral("FCustCode"));
    if (!parent.isNull() && refuseCircularParent(parent.toLongLong()))
        return false;
    // Values the customer already had are not new duplicates: only changed ones are checked.
    const customers::Refusal refusal = customers::checkUnique(
        m_conn, values, m_adding ? 0 : m_loadedCode, m_adding, m_adding ? QVariantMap() : m_loaded);
    if (!refusal)
        return true;
    // A refusal that is not a name clash points at the offending control. A name clash asks
    // whether to see the clashing customers instead.
    if (!refusal.nameClash) {
        info(refusal.message, this);
        ui::FormBinder::reveal(findChild<QWidget*>(refusal.control));
        return false;
    }
    if (ui::messageBox(this, QStringLiteral("警告"), refusal.message, QMessageBox::Information,
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        m_duplicates->offerNameDuplicates(refusal.clashing); // the chosen one opens here
    else
        m_company->setFocus();
    // Every path through a clash refuses the save, even when the user chooses to look at the
    // clashing customers.
    return false;
}

// Only acts while editing. Any exception from the checks or the store is shown, and the dialog
// stays open.
void TFrm_AddCust::save()
{
    // Guards against a save that arrives after editing has ended, for example through the
    // keyboard.
    if (!m_editing)
        return;
    try {
        if (!checkBeforeSave())
            return;
        if (m_adding)
            saveNew();
        else
            saveChanges();
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

// A failed add keeps the dialog in adding mode with the input intact.
void TFrm_AddCust::saveNew()
{
    customers::AddRequest r{collect(), m_contactBinder->values(), m_stow->currentText(),
                            m_host.session().userName, crm::Clock::instance().now()};
    qint64 code = 0;
    try {
        code = customers::addCustomer(m_conn, r);
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    // Brings the new customer into the list by the code the store returned, then closes the
    // dialog.
    refreshRow(code);
    finishAdd();
}

// Editing is switched off before accept(), so nothing counts as unsaved input while the dialog
// closes.
void TFrm_AddCust::finishAdd()
{
    m_buttons.value("Btn_Save")->setEnabled(false);
    m_buttons.value("Btn_Cancel")->setEnabled(false);
    setEditing(false);
    m_adding = false;
    accept();
}

// Stores an edit. Renaming or regrouping an audited customer without the review right needs
// confirmation, and then clears the audit.
void TFrm_AddCust::saveChanges()
{
    const SessionContext& s = m_host.session();
    const QString name = companyName();
    // The comparison is with the name and group as loaded, so editing other fields keeps the
    // audit.
    if (m_checkFlag->isChecked() && (name != m_loadedCompany || m_category != m_loadedCategory) &&
        !s.right(Right::ReviewCustomers) && !isSuper()) {
        if (ui::messageBox(
                this, QStringLiteral("警告"),
                QStringLiteral("修改客户分组和客户名称，需要重新审核！你确定保存这次修改吗？"),
                QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return;
        m_checkFlag->setChecked(false);
        m_flag = QStringLiteral("2");
    }
    // A rejected customer (flag "3") goes back to flag "2" on any saved edit.
    if (m_flag == QLatin1String("3"))
        m_flag = QStringLiteral("2");
    bool ok = false;
    // The code must parse as a positive integer. Example: "0012" gives 12; "12a" or "0" is
    // refused.
    const qint64 newCode = m_code->text().trimmed().toLongLong(&ok);
    if (!ok || newCode <= 0) {
        plain(QStringLiteral("客户编号只能是数字"), this);
        m_code->setFocus();
        return;
    }
    const QDateTime now = crm::Clock::instance().now();
    child<QDateEdit>("E_Date1")->setDate(now.date());
    child<QTimeEdit>("E_Time1")->setTime(now.time());
    // The request carries the old and new code, the loaded snapshot and the current values, so
    // editCustomer can reject stale edits.
    customers::EditRequest r{m_loadedCode,          newCode,    m_loaded, collect(),
                             m_stow->currentText(), s.userName, now};
    r.id = m_loadedId;
    customers::EditResult result;
    try {
        result = customers::editCustomer(m_conn, r);
    } catch (const std::exception& e) {
        // On an exception the listed row is re-read so the list matches what is actually stored.
        saveFailed(QStringLiteral("编辑客户保存失败"), e, this);
        refreshRow(m_loadedCode);
        return;
    }
    // Every outcome other than Saved leaves the dialog in editing mode with the input kept.
    switch (result.outcome) {
    case customers::EditOutcome::CodeTaken:
        plain(QStringLiteral("客户编号重复，请你换一个客户编号"), this);
        m_code->setFocus();
        return;
    case customers::EditOutcome::Conflict:
        plain(
            QStringLiteral("该客户资料已被其他用户修改（%1），你的修改没有保存。请取消后重新编辑。")
                .arg(result.conflicts.join(QStringLiteral("、"))),
            this);
        return;
    case customers::EditOutcome::CodeChanged:
        plain(kRenumbered, this);
        return;
    case customers::EditOutcome::Gone:
        plain(kGone, this);
        return;
    case customers::EditOutcome::Saved:
        break;
    }
    // A new code: the listed row is found again by its identity, not by the code it had.
    if (newCode != m_loadedCode && m_cust.isOpen() && m_cust.hasField(QStringLiteral("CustID")) &&
        m_cust.field(QStringLiteral("CustCode")).toLongLong() == m_loadedCode) {
        // The list still holds the old code here, so the row is found again by CustID. A failure
        // only leaves the list stale until its next refresh.
        try {
            m_cust.refreshRow(QStringLiteral("CustID"), m_cust.field(QStringLiteral("CustID")));
        } catch (const std::exception&) {
        }
    } else {
        // Without CustID, or once the list already shows the new code, the row is found by the
        // code it now has.
        refreshRow(newCode);
    }
    setWindowTitle(QStringLiteral("客户信息"));
    setEditing(false);
    loadCurrent();
}

// Any pending edit state is cancelled before the row is re-read, since the row cannot be refreshed
// in the middle of an edit.
void TFrm_AddCust::refreshRow(qint64 code)
{
    if (!m_cust.isOpen())
        return;
    try {
        if (m_cust.state() != db::Dataset::State::Browse)
            m_cust.cancel();
        m_cust.refreshRow(QStringLiteral("CustCode"), code);
    } catch (const std::exception&) {
        // The list is re-read by its next refresh; the customer itself is stored.
    }
}

// Re-reads by id when one is known, because the code may have been changed by someone else
// meanwhile.
void TFrm_AddCust::rereadLoaded()
{
    if (!m_cust.isOpen() || m_loadedCode == 0)
        return;
    if (m_loadedId == 0) {
        refreshRow(m_loadedCode);
        return;
    }
    try {
        if (m_cust.state() != db::Dataset::State::Browse)
            m_cust.cancel();
        m_cust.refreshRow(QStringLiteral("CustID"), m_loadedId);
    } catch (const std::exception&) {
        // The list is re-read by its next refresh.
    }
}

// Confirms the loaded customer still exists under the same code. Otherwise it says why and returns
// false.
bool TFrm_AddCust::stillThere()
{
    switch (customers::whereabouts(m_conn, m_loadedId, m_loadedCode)) {
    case customers::Whereabouts::Here:
        return true;
    case customers::Whereabouts::Renumbered:
        plain(kRenumbered, this);
        return false;
    case customers::Whereabouts::Gone:
        plain(kGone, this);
        return false;
    }
    // Reached only for a value outside the three handled above.
    return false;
}

// Approve writes audit state 1 and reject writes 3. An unsaved new customer cannot be approved,
// and neither can one already audited.
void TFrm_AddCust::review(bool approve)
{
    if (m_code->text().trimmed().isEmpty() || companyName().isEmpty()) {
        ui::ShowMsg(approve ? QStringLiteral("不能审核空记录") : QStringLiteral("不能驳回空记录"),
                    ui::MsgInfo, this);
        return;
    }
    if (approve && m_adding) {
        plain(QStringLiteral("新增客户，还没有保存 ，不能进行审核操作！"), this);
        return;
    }
    if (approve && m_checkFlag->isChecked()) {
        plain(QStringLiteral("该客户记录已经审核！"), this);
        return;
    }
    bool done = false;
    try {
        // An exception counts the same as a refused change: the user sees the failure message.
        done = customers::setAuditState(m_conn, m_loadedCode, approve ? 1 : 3);
    } catch (const std::exception&) {
    }
    plain(
        approve
            ? (done ? QStringLiteral("客户记录审核成功！") : QStringLiteral("客户记录审核失败！"))
            : (done ? QStringLiteral("客户记录驳回成功！") : QStringLiteral("客户记录驳回失败！")),
        this);
    refreshRow(m_loadedCode);
    loadCurrent();
}

// Steps the customer dataset and enables the opposite button. The button in the direction of
// travel is enabled only while the cursor is not at that end.
void TFrm_AddCust::move(bool forward)
{
    if (!m_cust.isOpen())
        return;
    if (forward) {
        m_cust.next();
        // eof() after next() marks the last row, so Next is disabled there.
        m_buttons.value("Btn_Next")->setEnabled(!m_cust.eof());
        m_buttons.value("Btn_Prior")->setEnabled(true);
    } else {
        m_cust.prior();
        m_buttons.value("Btn_Prior")->setEnabled(!m_cust.bof());
        m_buttons.value("Btn_Next")->setEnabled(true);
    }
    loadCurrent();
}

// Deletes through the main window's delete action. The editor then closes if the list is closed or
// its current row is no longer the loaded customer.
void TFrm_AddCust::removeCustomer()
{
    if (m_code->text().trimmed().isEmpty() || companyName().isEmpty()) {
        ui::ShowMsg(QStringLiteral("不能删除空记录"), ui::MsgInfo, this);
        return;
    }
    if (QAction* del = m_host.action(names::DelCust))
        del->trigger();
    // A current row with the same code means the delete was declined or failed, so the editor
    // stays open.
    if (!m_cust.isOpen() || m_cust.field(QStringLiteral("CustCode")).toLongLong() != m_loadedCode)
        close();
}

// A picked group is also written to the config, so the next new customer starts in it. The project
// combo follows the group.
void TFrm_AddCust::pickGroup()
{
    if (const auto g = m_host.windows().pickers().group(m_host)) {
        m_category = g->code;
        m_categoryName->setText(g->name);
        IniFile& ini = m_host.data().config();
        ini.writeString(kLogin, QStringLiteral("Catecode"), g->code);
        ini.writeString(kLogin, QStringLiteral("Category"), g->name);
        setComboText(child<QComboBox>("C_Project"), g->project);
    }
}

void TFrm_AddCust::pickFolder()
{
    if (const auto f = m_host.windows().pickers().favouriteFolder(m_host))
        setComboText(m_stow, f->name);
}

// Passes the field's current text so the picker can start from it. The product picker can also be
// narrowed to the selected project group.
void TFrm_AddCust::pickCode(QLineEdit* field, CodeKind kind, bool withProject)
{
    // Sales regions are many to a customer: the picker collects several, joined by "，".
    CodePickRequest request{.kind = codeItemText(kind),
                            .multiple = kind == CodeKind::SalesRegion,
                            .current = field->text()};
    if (withProject)
        request.projectGroup = child<QComboBox>("C_Project")->currentText();
    if (const auto picked = m_host.windows().pickers().code(m_host, request))
        field->setText(picked->text);
}

// Appends the picked exhibition on a new line rather than replacing the existing ones.
void TFrm_AddCust::pickExhibition()
{
    if (const auto e = m_host.windows().pickers().exhibition(m_host)) {
        const QString text = m_exhibitName->toPlainText();
        m_exhibitName->setPlainText(text.isEmpty() ? e->name
                                                   : text + QStringLiteral("\r\n") + e->name);
    }
}

// A parent is accepted only when it creates no circle. If the picker is cancelled while a parent
// is set, the user may clear it.
void TFrm_AddCust::pickParent()
{
    auto* code = child<QLineEdit>("FEdit_Code");
    if (const auto c = m_host.windows().pickers().customer(m_host)) {
        if (refuseCircularParent(c->code.toLongLong()))
            return;
        code->setText(c->code);
        child<QLineEdit>("FEdit_Com")->setText(c->name);
        return;
    }
    // No is the default: Enter on the question keeps the parent.
    if (!code->text().trimmed().isEmpty() &&
        ui::messageBox(this, QStringLiteral("提示"), QStringLiteral("是否清空母公司？"),
                       QMessageBox::Information, QMessageBox::Yes | QMessageBox::No,
                       QMessageBox::No) == QMessageBox::Yes) {
        // The code and the name are cleared together, so no name remains without a code.
        code->clear();
        child<QLineEdit>("FEdit_Com")->clear();
    }
}

// Runs when focus leaves the parent code. It looks up and shows the company for a numeric code;
// text that is not a number leaves the name empty.
void TFrm_AddCust::parentCodeLeft()
{
    auto* code = child<QLineEdit>("FEdit_Code");
    bool ok = false;
    qint64 n = code->text().trimmed().toLongLong(&ok);
    QString name;
    try {
        if (ok && refuseCircularParent(n)) {
            // Back to the parent the customer had: the refused one goes, the old one stays.
            const QVariant had = m_loaded.value(QStringLiteral("FCustCode"));
            code->setText(had.isNull() ? QString() : had.toString());
            ok = !had.isNull();
            n = had.toLongLong();
        }
        // ok is true only when the text parsed as a number, or when a previous parent was
        // restored.
        if (ok) {
            QSqlQuery q = m_conn.query(
                QStringLiteral("select Company from Custom where CustCode=%1").arg(sql::num(n)));
            if (q.next())
                name = q.value(0).toString();
        }
    } catch (const std::exception& e) {
        showError(e, this);
    }
    // The name is written even after an error, so a stale name never stays next to a changed code.
    child<QLineEdit>("FEdit_Com")->setText(name);
}

// While adding, the customer is checked as code 0, since it has no stored code yet.
bool TFrm_AddCust::refuseCircularParent(qint64 parent)
{
    if (!customers::closesCircle(m_conn, m_adding ? 0 : m_loadedCode, parent))
        return false;
    info(customers::circularParentMessage(), this);
    ui::FormBinder::reveal(child<QLineEdit>("FEdit_Code"));
    return true;
}

// Cities are the distinct ones already used by customers of the selected province. The typed city
// text is put back after the refill.
void TFrm_AddCust::fillCities()
{
    auto* city = child<QComboBox>("Combo_City");
    const QString keep = city->currentText();
    city->clear();
    QSqlQuery q = m_conn.query(
        QStringLiteral("select City from Custom where Province=%1 group by City order by City")
            .arg(m_conn.literal(child<QComboBox>("Combo_Province")->currentText())));
    while (q.next())
        city->addItem(q.value(0).toString().trimmed());
    city->setEditText(keep);
}

// Nothing is remembered outside adding mode, so browsing or editing never changes the defaults
// used for new customers.
void TFrm_AddCust::rememberIndex(const QString& key, int index)
{
    if (m_adding)
        m_host.data().config().writeInteger(kLogin, key, index);
}

// Web and mail work in every state. Every other pick needs editing mode, and exhibitions are
// ignored for the generic industry.
void TFrm_AddCust::pick(const ui::FieldBinding& row)
{
    const QString what = row.pick;
    const auto trimmed = [&](const char* field) {
        return child<QLineEdit>(field)->text().trimmed();
    };
    // A failure in any picker or lookup is shown without leaving the form.
    try {
        // Both e-mail fields write to the customer's address.
        if (what == QLatin1String("web") && !trimmed("Edit_Url").isEmpty())
            ui::desktop().openUrl(QUrl::fromUserInput(trimmed("Edit_Url")));
        else if (what == QLatin1String("mail"))
            ui::desktop().openUrl(QUrl(QStringLiteral("mailto:") + trimmed("Edit_Email")));
        else if (!m_editing)
            return;
        else if (what == QLatin1String("goods"))
            pickCode(child<QLineEdit>("E_Good"), CodeKind::ProductCategory, true);
        else if (what == QLatin1String("regions"))
            pickCode(child<QLineEdit>("E_MarketArea"), CodeKind::SalesRegion, false);
        else if (what == QLatin1String("exhibition") && !m_generic)
            pickExhibition();
        else if (what == QLatin1String("parent"))
            pickParent();
        else if (what == QLatin1String("folder"))
            pickFolder();
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

// The full input: customer values, first-contact values under "Contact." keys, and the folder
// text. This is what hasUnsavedInput() compares.
QVariantMap TFrm_AddCust::input() const
{
    QVariantMap v = collect();
    const QVariantMap contact = m_contactBinder->values();
    for (auto it = contact.constBegin(); it != contact.constEnd(); ++it)
        v.insert(QStringLiteral("Contact.") + it.key(), it.value());
    v.insert(QStringLiteral("C_Stow"), m_stow->currentText());
    return v;
}

// Outside editing mode nothing is unsaved, whatever the fields hold.
bool TFrm_AddCust::hasUnsavedInput() const
{
    return m_editing && input() != m_pristine;
}

// Escape and closing the window both arrive here. Unsaved input needs confirmation before the
// dialog closes.
void TFrm_AddCust::reject()
{
    if (hasUnsavedInput() &&
        !ui::confirmDestructive(this, QStringLiteral("提示"),
                                QStringLiteral("客户资料已修改，还没有保存。确定不保存就关闭吗？")))
        return;
    QDialog::reject();
}

void TFrm_AddCust::keyPressEvent(QKeyEvent* event)
{
    switch (customers::enterAction(*event, focusWidget())) {
    case customers::EnterAction::MoveOn:
        focusNextChild();
        return;
    case customers::EnterAction::Press:
        // Press is assumed to come only while a push button has focus, because the focus widget is
        // cast without a check.
        static_cast<QPushButton*>(focusWidget())->click();
        return;
    case customers::EnterAction::None:
        break;
    }
    QDialog::keyPressEvent(event);
}

// Cleanup runs only after the close is accepted; a declined close leaves the dataset and the mode
// untouched.
void TFrm_AddCust::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event); // asks through reject() when input would be lost
    if (!event->isAccepted())
        return;
    // Cancels any edit state left on the customer dataset, so the shared list is back in browse
    // state.
    if (m_cust.isOpen() && m_cust.state() != db::Dataset::State::Browse)
        m_cust.cancel();
    m_adding = false;
}

} // namespace crm::client
