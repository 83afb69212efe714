#include "client/core/TFrm_Softinfo.h"

#include "client/core/BuildInfo.h"
#include "client/core/Helpers.h"
#include "common/Gbk.h"
#include "common/SqlHelpers.h"
#include "common/SqlText.h"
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

// Fields never offered, and those each list further leaves out.
const QString kNeverOffered =
    QStringLiteral("F_FieldControl<>'Edit_Zip' and F_FieldControl<>'FEdit_Code'");
const QString kNotMustFill = QStringLiteral(" and F_FieldControl<>'E_Date' and "
                                            "F_FieldControl<>'E_Date1'");
const QString kNotShown = QStringLiteral(" and F_FieldControl<>'E_Mem' and "
                                         "F_FieldControl<>'Memo1' and "
                                         "F_FieldControl<>'E_ExhibitName'");
const QString kCustomerEditor = QStringLiteral("客户信息");

struct CompanyField
{
    const char* column;
    int bytes;
};
const CompanyField kCompanyFields[] = {{"company", 200}, {"regname", 50}, {"address", 200},
                                       {"postcode", 10}, {"tel", 50},     {"fax", 50}};

const char* const kModuleCaptions[kModuleCount] = {
    "启用参展信息管理", "启用会刊管理", "启用交流会管理",   "启用参展人员管理", "启用展具租赁管理",
    "启用搭建信息管理", "启用宾馆管理", "启用其它费用管理", "启用财务管理"};

// A check list laid out in three columns, row by row.
class ThreeColumnList : public QListWidget
{
public:
    explicit ThreeColumnList(QWidget* parent = nullptr) : QListWidget(parent)
    {
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        setUniformItemSizes(true);
        setToolTip(QStringLiteral("打勾多选确定"));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // Room for a vertical scroll bar, so that its arrival never drops a column.
        const int room = event->size().width() - 2 * frameWidth() -
                         style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 4;
        const int width = room / 3;
        setGridSize(QSize(qMax(width, 40), fontMetrics().height() + 6));
        QListWidget::resizeEvent(event);
    }
};

QLineEdit* lineEdit(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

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
      m_tabs(new QTabWidget(this)), m_name(lineEdit("Edit_Company")),
      m_contact(lineEdit("Edit_RegName")), m_address(lineEdit("Edit_Address")),
      m_postcode(lineEdit("Edit_PostCode")), m_tel(lineEdit("Edit_Tel")),
      m_fax(lineEdit("Edit_Fax")), m_day(new QSpinBox), m_mustList(new ThreeColumnList),
      m_shownList(new ThreeColumnList), m_ok(new QPushButton(QStringLiteral("确定(&Y)"), this)),
      m_exit(new QPushButton(QStringLiteral("退出(&E)"), this))
{
    setObjectName(QStringLiteral("Frm_Softinfo"));
    setWindowTitle(QStringLiteral("用户信息设置"));
    if (!m_company) {
        m_ownRecord = std::make_unique<db::Dataset>(&m_conn);
        m_company = m_ownRecord.get();
    }
    buildLayout();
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
        switches->addWidget(box, i / 3, i % 3);
    }

    m_day->setObjectName(QStringLiteral("Edit_Day"));
    m_day->setRange(0, 99999);
    auto* cycle = new QHBoxLayout;
    cycle->addWidget(new QLabel(QStringLiteral("默认联系客户的周期：")));
    cycle->addWidget(m_day);
    cycle->addWidget(new QLabel(QStringLiteral("天(0为不启用)")));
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

    m_ok->setObjectName(QStringLiteral("Btn_OK"));
    m_ok->setDefault(true);
    m_exit->setObjectName(QStringLiteral("Btn_Exit"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_exit);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_tabs);
    outer->addLayout(buttons);
}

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
}

void TFrm_Softinfo::fillCompany()
{
    if (m_ownRecord && !m_company->isOpen())
        OpenSql(QStringLiteral("select * from Info order by F_ID"), *m_company);
    else if (!m_company->isOpen())
        m_company->open();
    QLineEdit* const edits[] = {m_name, m_contact, m_address, m_postcode, m_tel, m_fax};
    for (size_t i = 0; i < std::size(kCompanyFields); ++i)
        edits[i]->setText(m_company->fieldText(QString::fromLatin1(kCompanyFields[i].column)));
    m_day->setValue(m_company->field(QStringLiteral("F_Day")).toInt());
    for (int i = 0; i < kModuleCount; ++i)
        m_modules[size_t(i)]->setChecked(
            m_company->field(QString::fromLatin1(moduleColumns()[size_t(i)])).toInt() != 0);
}

namespace {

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
    m_mustList->clear();
    m_mustEntries.clear();
    db::Dataset rows(&m_conn);
    OpenSql(QStringLiteral("select F_ID,F_FieldControl,F_Formname,F_FieldMean,F_IfMustwrite,"
                           "F_IsShow from T_Mustfield where ") +
                kNeverOffered + kNotMustFill + QStringLiteral(" order by F_Formname,F_ID"),
            rows);
    for (rows.first(); !rows.eof(); rows.next()) {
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
    OpenSql(QStringLiteral("select F_ID,F_FieldControl,F_Formname,F_FieldMean,F_IfMustwrite,"
                           "F_IsShow from T_Mustfield where ") +
                kNeverOffered + kNotShown + QStringLiteral(" and F_FormName=") +
                sql::q(kCustomerEditor) + QStringLiteral(" order by F_Formname,F_ID"),
            rows);
    for (rows.first(); !rows.eof(); rows.next()) {
        addEntry(*m_shownList, rows, rows.field(QStringLiteral("F_IsShow")).toInt() != 0);
        m_shownEntries.push_back({rows.field(QStringLiteral("F_ID")).toLongLong(),
                                  rows.fieldText(QStringLiteral("F_FieldControl")),
                                  rows.fieldText(QStringLiteral("F_FieldMean"))});
    }
}

void TFrm_Softinfo::writeCompany()
{
    db::Dataset& info = *m_company;
    info.edit();
    QLineEdit* const edits[] = {m_name, m_contact, m_address, m_postcode, m_tel, m_fax};
    for (size_t i = 0; i < std::size(kCompanyFields); ++i)
        info.setField(QString::fromLatin1(kCompanyFields[i].column),
                      gbk::leftBytes(edits[i]->text().trimmed(), kCompanyFields[i].bytes));
    info.setField(QStringLiteral("F_Day"), m_day->value());
    for (int i = 0; i < kModuleCount; ++i)
        info.setField(QString::fromLatin1(moduleColumns()[size_t(i)]),
                      m_modules[size_t(i)]->isChecked() ? 1 : 0);
    info.post();
}

QString TFrm_Softinfo::writeFieldFlags()
{
    for (size_t i = 0; i < m_mustEntries.size(); ++i)
        m_conn.exec(QStringLiteral("update T_Mustfield set F_IfMustwrite=%1 where F_ID=%2")
                        .arg(sql::boolean(m_mustList->item(int(i))->checkState() == Qt::Checked),
                             sql::num(m_mustEntries[i].id)));

    for (size_t i = 0; i < m_shownEntries.size(); ++i) {
        const Entry& e = m_shownEntries[i];
        const bool shown = m_shownList->item(int(i))->checkState() == Qt::Checked;
        if (!shown) {
            // A field that must be filled in cannot be hidden from the add form.
            const QVariant mustFill = m_conn.scalar(
                QStringLiteral("select F_ID from T_Mustfield where F_IfMustwrite=1 and "
                               "F_FormName=%1 and ")
                    .arg(sql::q(kCustomerEditor)) +
                kNeverOffered + kNotMustFill + QStringLiteral(" and F_FieldControl=") +
                sql::q(e.control));
            if (!mustFill.isNull())
                return e.meaning + QStringLiteral("已经被设置为必输字段，不能被隐藏！");
        }
        m_conn.exec(QStringLiteral("update T_Mustfield set F_IsShow=%1 where F_ID=%2")
                        .arg(sql::boolean(shown), sql::num(e.id)));
    }
    return {};
}

void TFrm_Softinfo::reloadModules()
{
    QSqlQuery info = m_conn.query(QStringLiteral("select * from info order by F_ID"));
    if (!info.next())
        return;
    for (int i = 0; i < kModuleCount; ++i)
        m_session.modules[size_t(i)] =
            info.value(QString::fromLatin1(moduleColumns()[size_t(i)])).toInt() != 0;
}

void TFrm_Softinfo::restoreCompany()
{
    // The row may have been posted before the rollback; the main window shares this record,
    // so it goes back to what is stored.
    try {
        m_company->requery();
    } catch (const std::exception&) {
        // The error that caused the rollback is the one shown.
    }
}

void TFrm_Softinfo::confirm()
{
    QString refusal;
    try {
        db::Transaction t(m_conn);
        writeCompany();
        refusal = writeFieldFlags();
        // Rows stored before a refusal keep their new value, as does the company record.
        t.commit();
    } catch (const std::exception& e) {
        restoreCompany();
        showError(e, this);
        return;
    }
    try {
        reloadModules();
        if (m_modulesChanged)
            m_modulesChanged();
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    if (!refusal.isEmpty()) {
        ui::ShowMsg(refusal, ui::MsgInfo, this);
        return;
    }
    ui::messageBox(this, appTitle(), QStringLiteral("修改成功!"), QMessageBox::NoIcon);
    accept();
}

} // namespace crm::client
