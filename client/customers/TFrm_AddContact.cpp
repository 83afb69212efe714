/*
 * A dialog that adds contacts under the customer at the current row of the customer dataset, or
 * edits the current row of the contact dataset. One binding table drives it: the constructor makes
 * a control for each row, lays the controls out and gives the table to a FormBinder, which clears,
 * loads, validates and reads them from then on. prepare() must run after construction; it fills
 * the position and department lists, then either starts blank (add) or loads the current contact
 * (edit). save() stores through saveContact and re-reads the contact dataset; in add mode it then
 * clears the form for the next contact, and in edit mode it closes the dialog.
 */
#include "client/customers/TFrm_AddContact.h"

#include "client/core/BuildInfo.h"
#include "client/core/CustomerViews.h"
#include "client/core/Domain.h"
#include "client/core/Helpers.h"
#include "client/core/TFrm_Data.h"
#include "client/customers/EditorKeys.h"
#include "common/Clock.h"
#include "common/db/Dataset.h"
#include "common/ui/FieldBinding.h"
#include "common/ui/FormKit.h"
#include "common/ui/Ports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace crm::client {

namespace {

using ui::BindKind;
using C = ui::ControlKind;

// Texts are stored as typed, and a text too long for its column is refused with its caption,
// never cut. Position, department, the company and the main box stay for the next contact.
const ui::BindingTable& contactBindings()
{
    // Built once on the first call. The returned reference stays valid for the rest of the
    // program, which the binder and birthdayRow() rely on.
    static const ui::BindingTable table{
        {.control = "Edit_Name",
         .column = "Name",
         .kind = BindKind::TypedText,
         .maxBytes = 50,
         .caption = "姓名",
         .label = "姓名:"},
        {.control = "CB_Main",
         .column = "Main",
         .kind = BindKind::Bool,
         .caption = "主联系人",
         .widget = C::CheckBox,
         .keep = true},
        {.control = "Combo_Cust",
         .column = "Company",
         .kind = BindKind::TypedText,
         .maxBytes = 200,
         .caption = "公司名称",
         .widget = C::EditableComboBox,
         .keep = true},
        {.control = "Combo_Zw",
         .column = "Position",
         .kind = BindKind::TypedText,
         .maxBytes = 50,
         .caption = "职务",
         .widget = C::EditableComboBox,
         .keep = true},
        {.control = "Combo_Depart",
         .column = "Department",
         .kind = BindKind::TypedText,
         .maxBytes = 50,
         .caption = "部门",
         .widget = C::EditableComboBox,
         .keep = true},
        {.control = "Edit_Tel",
         .column = "Tel",
         .kind = BindKind::TypedText,
         .maxBytes = 50,
         .caption = "办公电话"},
        {.control = "Edit_Mobile",
         .column = "Mobile",
         .kind = BindKind::TypedText,
         .maxBytes = 50,
         .caption = "移动电话"},
        {.control = "Edit_HomeTel",
         .column = "HomeTel",
         .kind = BindKind::TypedText,
         .maxBytes = 50,
         .caption = "家庭电话"},
        {.control = "Edit_Fax",
         .column = "Fax",
         .kind = BindKind::TypedText,
         .maxBytes = 50,
         .caption = "传真"},
        {.control = "Edit_Email",
         .column = "Email",
         .kind = BindKind::TypedText,
         .maxBytes = 50,
         .caption = "电子信箱",
         .pick = "mail"},
        {.control = "Edit_Address",
         .column = "Address",
         .kind = BindKind::TypedText,
         .maxBytes = 200,
         .caption = "详细地址"},
        {.control = "Edit_PostCode",
         .column = "PostCode",
         .kind = BindKind::TypedText,
         .maxBytes = 10,
         .caption = "邮编",
         .maxLength = 6,
         .width = 80},
        {.control = "Memo1",
         .column = "Introduce",
         .kind = BindKind::TypedText,
         .caption = "个人简介",
         .widget = C::PlainText},
        // Stored only while its check box is ticked.
        {.control = "DateTimePicker1",
         .column = "Birthday",
         .kind = BindKind::Date,
         .caption = "生日",
         .widget = C::DateEdit},
    };
    return table;
}

// The Birthday column is taken from its table row here, so its name is written only once, in the
// table.
const ui::FieldBinding& birthdayRow()
{
    return ui::bindingOf(contactBindings(), QStringLiteral("DateTimePicker1"));
}

const QString kCust = datasets::Qry_Cust;
const QString kContact = datasets::Qry_Contact;

} // namespace

// Resolves through the binder, so it works only after m_binder is created at the end of the
// constructor (the constructor itself uses its local map instead). It returns null when the name
// is unknown or the control is not a W.
template <class W> W* TFrm_AddContact::field(const char* name) const
{
    return qobject_cast<W*>(m_binder->control(QString::fromLatin1(name)));
}

TFrm_AddContact::TFrm_AddContact(TFrm_Data& data, const QString& userName, EditorMode mode,
                                 QWidget* parent)
    : QDialog(parent), m_data(data), m_user(userName), m_mode(mode)
{
    setObjectName(QStringLiteral("TFrm_AddContact"));
    setWindowTitle(mode == EditorMode::Add ? QStringLiteral("添加联系人")
                                           : QStringLiteral("编辑联系人"));

    // Maps each control name to its new widget, so the layout below can place the controls before
    // the binder exists.
    QHash<QString, QWidget*> made;
    for (const ui::FieldBinding& row : contactBindings())
        made.insert(row.control, ui::makeControl(row, this));
    const auto control = [&](const char* name) { return made.value(QString::fromLatin1(name)); };
    const auto caption = [&](const char* name) {
        QLabel* l = ui::makeLabel(ui::bindingOf(contactBindings(), QString::fromLatin1(name)));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // A new contact starts as the main contact. The company box is never editable here: prepare()
    // and loadCurrent() fill it from the customer.
    static_cast<QCheckBox*>(control("CB_Main"))->setChecked(true);
    control("Combo_Cust")->setEnabled(false);
    control("Memo1")->setFixedHeight(70);
    // This box is not in the binding table. It enables the date editor through the connection
    // below, and values() uses it to decide whether Birthday is stored at all.
    m_hasBirthday = ui::checkBox(QStringLiteral("CB_Birthday"), QString());
    control("DateTimePicker1")->setEnabled(false);
    connect(m_hasBirthday, &QCheckBox::toggled, control("DateTimePicker1"), &QWidget::setEnabled);

    // Copies the current customer's address and postcode into the contact's fields.
    auto* copyAddress =
        ui::named(new QPushButton(QStringLiteral("<")), QStringLiteral("Btn_DefaultAddress"));
    copyAddress->setToolTip(QStringLiteral("点击默认公司地址和邮编"));
    copyAddress->setAutoDefault(false);
    copyAddress->setFixedWidth(28);
    connect(copyAddress, &QPushButton::clicked, this, &TFrm_AddContact::copyCustomerAddress);

    auto* grid = new QGridLayout;
    grid->addWidget(caption("Edit_Name"), 0, 0);
    grid->addWidget(control("Edit_Name"), 0, 1);
    grid->addWidget(control("CB_Main"), 0, 3);
    grid->addWidget(caption("Combo_Cust"), 1, 0);
    grid->addWidget(control("Combo_Cust"), 1, 1, 1, 3);
    // Two fields a line, in the table's order.
    const char* const pairs[][2] = {
        {"Combo_Zw", "Combo_Depart"}, {"Edit_Tel", "Edit_Mobile"}, {"Edit_HomeTel", "Edit_Fax"}};
    // Worked through: the three pairs leave line at 5. E-mail and birthday use 5, the
    // post-increment on the birthday row moves it to 6 for the address, and the address row's
    // increment leaves 7 for the introduction.
    int line = 2;
    for (const auto& pair : pairs) {
        for (int i = 0; i < 2; ++i) {
            grid->addWidget(caption(pair[i]), line, 2 * i);
            grid->addWidget(control(pair[i]), line, 2 * i + 1);
        }
        ++line;
    }
    grid->addWidget(caption("Edit_Email"), line, 0);
    grid->addWidget(control("Edit_Email"), line, 1);
    auto* birthday = new QHBoxLayout;
    birthday->addWidget(m_hasBirthday);
    birthday->addWidget(control("DateTimePicker1"), 1);
    grid->addWidget(caption("DateTimePicker1"), line, 2);
    grid->addLayout(birthday, line++, 3);
    auto* address = new QHBoxLayout;
    address->addWidget(control("Edit_Address"), 1);
    address->addWidget(copyAddress);
    address->addWidget(control("Edit_PostCode"));
    grid->addWidget(caption("Edit_Address"), line, 0);
    grid->addLayout(address, line++, 1, 1, 3);
    QLabel* introduce = caption("Memo1");
    grid->addWidget(introduce, line, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(control("Memo1"), line, 1, 1, 3);
    grid->setColumnMinimumWidth(1, 170);
    grid->setColumnMinimumWidth(3, 170);

    // The navigator moves through the customer's contacts and loads the one it reaches.
    auto* nav = new QHBoxLayout;
    // The index i is what move() receives: 0 first, 1 prior, 2 next, 3 last, in this order.
    const char* const navNames[] = {"Nav_First", "Nav_Prior", "Nav_Next", "Nav_Last"};
    const char* const navTexts[] = {"|<", "<", ">", ">|"};
    for (int i = 0; i < 4; ++i) {
        auto* b = ui::named(new QPushButton(QString::fromLatin1(navTexts[i])),
                            QString::fromLatin1(navNames[i]));
        b->setAutoDefault(false);
        b->setFixedWidth(32);
        // i is captured by value, so each button keeps its own direction after the loop ends.
        connect(b, &QPushButton::clicked, this, [this, i] { move(i); });
        nav->addWidget(b);
    }
    nav->addStretch(1);

    ui::ButtonRow buttons;
    m_ok = buttons.add(QStringLiteral("Btn_OK"),
                       mode == EditorMode::Add ? QStringLiteral("新增(&A)")
                                               : QStringLiteral("保存(&S)"),
                       ui::ButtonRole::Default, this);
    QPushButton* quit = buttons.add(QStringLiteral("Btn_Exit"), QStringLiteral("退出(&Q)"),
                                    ui::ButtonRole::Normal, this);
    nav->addLayout(buttons.layout());

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(nav);

    // The binder comes last, once every control exists and is parented to the dialog. Its callback
    // forwards the row and widget of a picked field to pick().
    m_binder = std::make_unique<ui::FormBinder>(
        *this, contactBindings(),
        [this](const ui::FieldBinding& row, QWidget& w) { pick(row, w); });
    m_binder->setMessageCaption(appTitle());
    connect(m_ok, &QPushButton::clicked, this, &TFrm_AddContact::save);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    // The size is fixed at the layout's hint, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

TFrm_AddContact::~TFrm_AddContact() = default;

// One dataset object serves both list fills. An error reading either code table propagates out of
// prepare() to the caller.
void TFrm_AddContact::prepare()
{
    db::Dataset codes(&m_data.connection());
    FillComboById(codes, *field<QComboBox>("Combo_Zw"), QStringLiteral("zw"));
    FillComboById(codes, *field<QComboBox>("Combo_Depart"), QStringLiteral("department"));
    if (m_mode == EditorMode::Add) {
        // Filling a list selects its first entry: a new contact starts without a position or
        // department of its own (the next one in a row keeps those of the one before).
        for (const char* name : {"Combo_Zw", "Combo_Depart"}) {
            // Clearing both the index and the edit text leaves an editable combo with no selection
            // and no typed text.
            field<QComboBox>(name)->setCurrentIndex(-1);
            field<QComboBox>(name)->setEditText(QString());
        }
        const db::Dataset& cust = m_data.dataset(kCust);
        // The company comes from the customer dataset's current row. If a customer editor is
        // registered, its current company name wins, since it may show a name that has not been
        // saved yet.
        QString company = cust.isOpen() ? cust.fieldText(QStringLiteral("Company")) : QString();
        if (const CustomerEditorView* editor = m_data.customerEditor())
            company = editor->companyName();
        field<QComboBox>("Combo_Cust")->setEditText(company);
        clearFields();
    } else {
        loadCurrent();
    }
}

// A cleared form shows today's date with the box unticked, so a new contact stores no birthday
// unless the user ticks the box.
void TFrm_AddContact::clearFields()
{
    m_binder->clear();
    field<QDateEdit>("DateTimePicker1")->setDate(Clock::instance().today());
    m_hasBirthday->setChecked(false);
}

// A closed or empty contact dataset leaves the fields exactly as they were.
void TFrm_AddContact::loadCurrent()
{
    db::Dataset& contacts = m_data.dataset(kContact);
    if (!contacts.isOpen() || contacts.isEmpty())
        return;
    m_binder->load(contacts);
    const db::Dataset& cust = m_data.dataset(kCust);
    if (cust.isOpen())
        field<QComboBox>("Combo_Cust")->setEditText(cust.fieldText(QStringLiteral("Company")));
    const QVariant birthday = contacts.field(birthdayRow().column);
    // The box is ticked only for a non-null, valid date. Otherwise the editor shows today's date,
    // which values() still stores as null.
    m_hasBirthday->setChecked(!birthday.isNull() && birthday.toDate().isValid());
    if (!m_hasBirthday->isChecked())
        field<QDateEdit>("DateTimePicker1")->setDate(Clock::instance().today());
    // In add mode m_contactId stays 0 even after navigating to an existing contact, so save()
    // still creates a new contact from what is shown.
    if (m_mode == EditorMode::Edit)
        m_contactId = contacts.field(QStringLiteral("ContactId")).toLongLong();
}

// Moves the contact dataset's cursor and shows the row it lands on. What happens past either end
// is up to the Dataset.
void TFrm_AddContact::move(int where)
{
    db::Dataset& contacts = m_data.dataset(kContact);
    if (!contacts.isOpen() || contacts.isEmpty())
        return;
    switch (where) {
    case 0:
        contacts.first();
        break;
    case 1:
        contacts.prior();
        break;
    case 2:
        contacts.next();
        break;
    default:
        contacts.last();
        break;
    }
    loadCurrent();
}

// Example: with the box unticked, Birthday is sent as a null QVariant even though the date editor
// shows a date.
QVariantMap TFrm_AddContact::values() const
{
    QVariantMap v = m_binder->values();
    if (!m_hasBirthday->isChecked())
        v[birthdayRow().column] = QVariant();
    return v;
}

// Does nothing when no customer row is current.
void TFrm_AddContact::copyCustomerAddress()
{
    const db::Dataset& cust = m_data.dataset(kCust);
    if (!cust.isOpen() || cust.isEmpty())
        return;
    field<QLineEdit>("Edit_Address")->setText(cust.fieldText(QStringLiteral("Address")));
    field<QLineEdit>("Edit_PostCode")->setText(cust.fieldText(QStringLiteral("PostCode")));
}

// Checks run in order: required fields first, then the binder's validation. Either failure returns
// with the form unchanged.
void TFrm_AddContact::save()
{
    if (!m_binder->checkMustFields(m_data.connection(), QStringLiteral("联系人信息"), this) ||
        !m_binder->validate(this))
        return;
    const db::Dataset& cust = m_data.dataset(kCust);
    // The contact is filed under the customer dataset's current row. Without one, the code is 0
    // and the save is refused with a message.
    const qint64 custCode =
        cust.isOpen() && !cust.isEmpty() ? cust.field(QStringLiteral("CustCode")).toLongLong() : 0;
    if (custCode <= 0) {
        ui::messageBox(this, appTitle(), QStringLiteral("该客户不存在，请先添加该客户！"),
                       QMessageBox::NoIcon);
        return;
    }
    qint64 id = 0;
    try {
        // Id 0 in add mode asks saveContact to create a contact; its returned id is used below to
        // find the row again.
        id = saveContact(m_data.connection(), custCode, m_mode == EditorMode::Add ? 0 : m_contactId,
                         values(), m_user);
    } catch (const std::exception& e) {
        // On failure the dialog stays open with all input kept, so the user can correct it and
        // save again.
        showError(e, this);
        return;
    }
    // Stored: the contact lists follow; a failure to re-read them does not undo the save.
    try {
        db::Dataset& contacts = m_data.dataset(kContact);
        if (contacts.isOpen()) {
            contacts.requery();
            // Puts the contact dataset's cursor on the saved contact, so grids over that dataset
            // show it selected.
            contacts.locate(QStringLiteral("ContactId"), id);
        }
    } catch (const std::exception& e) {
        showError(e, this);
    }
    // The success text is built from the window title, so it reads as an add or an edit to match
    // the mode.
    ui::messageBox(this, appTitle(), windowTitle() + QStringLiteral("成功！"), QMessageBox::NoIcon);
    // Add mode clears the form and returns focus to the name for the next contact. Edit mode
    // closes the dialog with accept().
    if (m_mode == EditorMode::Add) {
        clearFields();
        field<QLineEdit>("Edit_Name")->setFocus();
    } else {
        accept();
    }
}

// Enter moves focus to the next field instead of triggering the default button, so saving needs an
// explicit click or a press on a focused button.
void TFrm_AddContact::keyPressEvent(QKeyEvent* event)
{
    // As in the customer editor: Enter goes on to the next field; 新增/保存 is pressed by hand.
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

// The binder calls this for a picked field. Only rows marked "mail" react, and only when the
// trimmed text is not empty; every other row is ignored.
void TFrm_AddContact::pick(const ui::FieldBinding& row, QWidget& control)
{
    // The e-mail field's double click writes a mail to the address.
    const QString address = ui::FormBinder::controlText(&control).trimmed();
    if (row.pick == QLatin1String("mail") && !address.isEmpty())
        ui::desktop().openUrl(QUrl(QStringLiteral("mailto:") + address));
}

} // namespace crm::client
