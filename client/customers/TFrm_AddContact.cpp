#include "client/customers/TFrm_AddContact.h"

#include "client/core/BuildInfo.h"
#include "client/core/CustomerViews.h"
#include "client/core/Domain.h"
#include "client/core/Helpers.h"
#include "client/core/TFrm_Data.h"
#include "common/Clock.h"
#include "common/db/Dataset.h"
#include "common/ui/FieldBinding.h"
#include "common/ui/FormKit.h"
#include "common/ui/Ports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace crm::client {

namespace {

// Byte limits of the Contact columns: a text too long is refused with its caption, never cut.
const ui::BindingTable& contactBindings()
{
    using ui::BindKind;
    static const ui::BindingTable table{
        {"Edit_Name", "Name", BindKind::Text, 50, "姓名"},
        {"Combo_Zw", "Position", BindKind::Text, 50, "职务"},
        {"Combo_Depart", "Department", BindKind::Text, 50, "部门"},
        {"Edit_Tel", "Tel", BindKind::Text, 50, "办公电话"},
        {"Edit_Mobile", "Mobile", BindKind::Text, 50, "移动电话"},
        {"Edit_HomeTel", "HomeTel", BindKind::Text, 50, "家庭电话"},
        {"Edit_Fax", "Fax", BindKind::Text, 50, "传真"},
        {"Edit_Email", "Email", BindKind::Text, 50, "电子信箱"},
        {"Edit_Address", "Address", BindKind::Text, 200, "详细地址"},
        {"Edit_PostCode", "PostCode", BindKind::Text, 10, "邮编"},
        {"Memo1", "Introduce", BindKind::Text, 0, "个人简介"},
    };
    return table;
}

const QString kCust = datasets::Qry_Cust;
const QString kContact = datasets::Qry_Contact;

} // namespace

TFrm_AddContact::TFrm_AddContact(TFrm_Data& data, const QString& userName, EditorMode mode,
                                 QWidget* parent)
    : QDialog(parent), m_data(data), m_user(userName), m_mode(mode)
{
    setObjectName(QStringLiteral("TFrm_AddContact"));
    setWindowTitle(mode == EditorMode::Add ? QStringLiteral("添加联系人")
                                           : QStringLiteral("编辑联系人"));

    m_name = ui::lineEdit(QStringLiteral("Edit_Name"));
    m_main = ui::checkBox(QStringLiteral("CB_Main"), QStringLiteral("主联系人"));
    m_main->setChecked(true);
    m_company = ui::comboBox(QStringLiteral("Combo_Cust"), true);
    m_company->setEnabled(false);
    m_position = ui::comboBox(QStringLiteral("Combo_Zw"), true);
    m_department = ui::comboBox(QStringLiteral("Combo_Depart"), true);
    m_tel = ui::lineEdit(QStringLiteral("Edit_Tel"));
    m_mobile = ui::lineEdit(QStringLiteral("Edit_Mobile"));
    m_homeTel = ui::lineEdit(QStringLiteral("Edit_HomeTel"));
    m_fax = ui::lineEdit(QStringLiteral("Edit_Fax"));
    m_email = ui::lineEdit(QStringLiteral("Edit_Email"));
    m_email->installEventFilter(this);
    m_address = ui::lineEdit(QStringLiteral("Edit_Address"));
    m_postCode = ui::lineEdit(QStringLiteral("Edit_PostCode"));
    m_postCode->setMaxLength(6);
    m_postCode->setFixedWidth(80);
    m_introduce = ui::named(new QPlainTextEdit, QStringLiteral("Memo1"));
    m_introduce->setFixedHeight(70);
    m_hasBirthday = ui::checkBox(QStringLiteral("CB_Birthday"), QString());
    m_birthday = ui::named(new QDateEdit, QStringLiteral("DateTimePicker1"));
    m_birthday->setCalendarPopup(true);
    m_birthday->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_birthday->setEnabled(false);
    connect(m_hasBirthday, &QCheckBox::toggled, m_birthday, &QWidget::setEnabled);

    auto* copyAddress =
        ui::named(new QPushButton(QStringLiteral("<")), QStringLiteral("Btn_DefaultAddress"));
    copyAddress->setToolTip(QStringLiteral("点击默认公司地址和邮编"));
    copyAddress->setAutoDefault(false);
    copyAddress->setFixedWidth(28);
    connect(copyAddress, &QPushButton::clicked, this, &TFrm_AddContact::copyCustomerAddress);

    auto* grid = new QGridLayout;
    const auto caption = [](const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    grid->addWidget(caption("姓名:"), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(m_main, 0, 3);
    grid->addWidget(caption("公司名称"), 1, 0);
    grid->addWidget(m_company, 1, 1, 1, 3);
    grid->addWidget(caption("职务"), 2, 0);
    grid->addWidget(m_position, 2, 1);
    grid->addWidget(caption("部门"), 2, 2);
    grid->addWidget(m_department, 2, 3);
    grid->addWidget(caption("办公电话"), 3, 0);
    grid->addWidget(m_tel, 3, 1);
    grid->addWidget(caption("移动电话"), 3, 2);
    grid->addWidget(m_mobile, 3, 3);
    grid->addWidget(caption("家庭电话"), 4, 0);
    grid->addWidget(m_homeTel, 4, 1);
    grid->addWidget(caption("传真"), 4, 2);
    grid->addWidget(m_fax, 4, 3);
    grid->addWidget(caption("电子信箱"), 5, 0);
    grid->addWidget(m_email, 5, 1);
    auto* birthday = new QHBoxLayout;
    birthday->addWidget(m_hasBirthday);
    birthday->addWidget(m_birthday, 1);
    grid->addWidget(caption("生日"), 5, 2);
    grid->addLayout(birthday, 5, 3);
    auto* address = new QHBoxLayout;
    address->addWidget(m_address, 1);
    address->addWidget(copyAddress);
    address->addWidget(m_postCode);
    grid->addWidget(caption("详细地址"), 6, 0);
    grid->addLayout(address, 6, 1, 1, 3);
    grid->addWidget(caption("个人简介"), 7, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_introduce, 7, 1, 1, 3);
    grid->setColumnMinimumWidth(1, 170);
    grid->setColumnMinimumWidth(3, 170);

    // The navigator moves through the customer's contacts and loads the one it reaches.
    auto* nav = new QHBoxLayout;
    const char* const navNames[] = {"Nav_First", "Nav_Prior", "Nav_Next", "Nav_Last"};
    const char* const navTexts[] = {"|<", "<", ">", ">|"};
    for (int i = 0; i < 4; ++i) {
        auto* b = ui::named(new QPushButton(QString::fromLatin1(navTexts[i])),
                            QString::fromLatin1(navNames[i]));
        b->setAutoDefault(false);
        b->setFixedWidth(32);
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

    m_binder = std::make_unique<ui::FormBinder>(*this, contactBindings());
    m_binder->setMessageCaption(appTitle());
    connect(m_ok, &QPushButton::clicked, this, &TFrm_AddContact::save);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint());
}

TFrm_AddContact::~TFrm_AddContact() = default;

void TFrm_AddContact::prepare()
{
    db::Dataset codes(&m_data.connection());
    FillComboById(codes, *m_position, QStringLiteral("zw"));
    FillComboById(codes, *m_department, QStringLiteral("department"));
    if (m_mode == EditorMode::Add) {
        const db::Dataset& cust = m_data.dataset(kCust);
        QString company = cust.isOpen() ? cust.fieldText(QStringLiteral("Company")) : QString();
        if (const CustomerEditorView* editor = m_data.customerEditor())
            company = editor->companyName();
        m_company->setEditText(company);
        clearFields();
    } else {
        loadCurrent();
    }
}

void TFrm_AddContact::clearFields()
{
    for (QLineEdit* e : {m_name, m_email, m_tel, m_mobile, m_homeTel, m_fax, m_address, m_postCode})
        e->clear();
    m_introduce->clear();
    m_birthday->setDate(Clock::instance().today());
    m_hasBirthday->setChecked(false);
}

void TFrm_AddContact::loadCurrent()
{
    db::Dataset& contacts = m_data.dataset(kContact);
    if (!contacts.isOpen() || contacts.isEmpty())
        return;
    m_binder->load(contacts);
    m_main->setChecked(contacts.field(QStringLiteral("Main")).toLongLong() == 1);
    const db::Dataset& cust = m_data.dataset(kCust);
    if (cust.isOpen())
        m_company->setEditText(cust.fieldText(QStringLiteral("Company")));
    const QVariant birthday = contacts.field(QStringLiteral("Birthday"));
    m_hasBirthday->setChecked(!birthday.isNull() && birthday.toDate().isValid());
    m_birthday->setDate(m_hasBirthday->isChecked() ? birthday.toDate() : Clock::instance().today());
    if (m_mode == EditorMode::Edit)
        m_contactId = contacts.field(QStringLiteral("ContactId")).toLongLong();
}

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

ContactValues TFrm_AddContact::values() const
{
    ContactValues v;
    v.name = m_name->text();
    v.main = m_main->isChecked();
    v.company = m_company->currentText();
    v.position = m_position->currentText();
    v.department = m_department->currentText();
    v.tel = m_tel->text();
    v.mobile = m_mobile->text();
    v.homeTel = m_homeTel->text();
    v.fax = m_fax->text();
    v.email = m_email->text();
    v.address = m_address->text();
    v.postCode = m_postCode->text();
    v.introduce = m_introduce->toPlainText();
    if (m_hasBirthday->isChecked())
        v.birthday = m_birthday->date();
    return v;
}

void TFrm_AddContact::copyCustomerAddress()
{
    const db::Dataset& cust = m_data.dataset(kCust);
    if (!cust.isOpen() || cust.isEmpty())
        return;
    m_address->setText(cust.fieldText(QStringLiteral("Address")));
    m_postCode->setText(cust.fieldText(QStringLiteral("PostCode")));
}

void TFrm_AddContact::save()
{
    if (!m_binder->checkMustFields(m_data.connection(), QStringLiteral("联系人信息"), this) ||
        !m_binder->validate(this))
        return;
    const db::Dataset& cust = m_data.dataset(kCust);
    const qint64 custCode =
        cust.isOpen() && !cust.isEmpty() ? cust.field(QStringLiteral("CustCode")).toLongLong() : 0;
    if (custCode <= 0) {
        ui::messageBox(this, appTitle(), QStringLiteral("该客户不存在，请先添加该客户！"),
                       QMessageBox::NoIcon);
        return;
    }
    qint64 id = 0;
    try {
        id = saveContact(m_data.connection(), custCode, m_mode == EditorMode::Add ? 0 : m_contactId,
                         values(), m_user);
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    // Stored: the contact lists follow; a failure to re-read them does not undo the save.
    try {
        db::Dataset& contacts = m_data.dataset(kContact);
        if (contacts.isOpen()) {
            contacts.requery();
            contacts.locate(QStringLiteral("ContactId"), id);
        }
    } catch (const std::exception& e) {
        showError(e, this);
    }
    ui::messageBox(this, appTitle(), windowTitle() + QStringLiteral("成功！"), QMessageBox::NoIcon);
    if (m_mode == EditorMode::Add) {
        clearFields();
        m_name->setFocus();
    } else {
        accept();
    }
}

bool TFrm_AddContact::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_email && event->type() == QEvent::MouseButtonDblClick) {
        const QString address = m_email->text().trimmed();
        if (!address.isEmpty())
            ui::desktop().openUrl(QUrl(QStringLiteral("mailto:") + address));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace crm::client
