/*
 * Edits one row of a T_Code list: the name plus one list-dependent attribute kept in F_Name1,
 * which is a project group for list 1, an address for list 6 and a rate for list 8; other lists
 * have only the name. After construction, load() fills the widgets, with code 0 meaning a new row.
 * confirm() checks the input, saves through centre::saveCode, keeps the returned code and closes
 * the dialog. All three attribute widgets are bound to F_Name1, but only the one of the current
 * list is shown or read.
 */
#include "client/centre/TCodeEditorFrm.h"

#include "client/centre/CodeStore.h"
#include "client/core/BuildInfo.h"
#include "client/core/Helpers.h"
#include "client/core/Lookups.h"
#include "common/SqlText.h"
#include "common/db/DbError.h"
#include "common/ui/FieldBinding.h"
#include "common/ui/FormKit.h"
#include "common/ui/Ports.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace crm::client {

namespace {

// Ten decimals is both the display precision in rateForDisplay and the most digits readRate
// accepts after the point.
constexpr int kRateDecimals = 10;

const ui::BindingTable& codeBindings()
{
    using ui::BindKind;
    // The first column is the widget's object name, matching the names the constructor gives its
    // widgets.
    static const ui::BindingTable table{
        {"Edit_Name", "F_Name", BindKind::Text, centre::kCodeNameBytes, "名称"},
        {"Combo_Project", "F_Name1", BindKind::Text, centre::kCodeAttributeBytes, "项目组"},
        {"Edit_Address", "F_Name1", BindKind::Text, centre::kCodeAttributeBytes, "地址"},
        {"Edit_Rate", "F_Name1", BindKind::Text, centre::kCodeAttributeBytes, "汇率"},
    };
    return table;
}

// A rate as stored: digits without grouping, at most ten decimals; shown grouped.
QString rateForDisplay(const QString& stored)
{
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    if (!ok)
        return stored;
    // Formats with English grouping, then strips trailing zeros and a bare point: 1234.5 shows as
    // 1,234.5 and 2 shows as 2; text that does not parse is shown unchanged.
    QString shown = QLocale(QLocale::English).toString(value, 'f', kRateDecimals);
    while (shown.contains(QLatin1Char('.')) &&
           (shown.endsWith(QLatin1Char('0')) || shown.endsWith(QLatin1Char('.'))))
        shown.chop(1);
    return shown;
}

} // namespace

TCodeEditorFrm::TCodeEditorFrm(db::Connection& conn, int item, qint64 code, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_item(item), m_code(code),
      m_name(ui::lineEdit(QStringLiteral("Edit_Name"))),
      m_project(ui::comboBox(QStringLiteral("Combo_Project"))),
      m_address(ui::lineEdit(QStringLiteral("Edit_Address"))),
      m_rate(ui::lineEdit(QStringLiteral("Edit_Rate"))), m_ok(nullptr)
{
    setObjectName(QStringLiteral("CodeEditorFrm"));
    setWindowTitle(centre::codeItemTitle(item) + QStringLiteral("编码"));
    setMinimumWidth(320);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("名称"), m_name);
    // Only the attribute of this list is shown; the others stay hidden and empty.
    const auto attributeRow = [form](const QString& caption, QWidget* field, bool shown) {
        form->addRow(caption, field);
        // Every row is added so that the layout holds all widgets; only the current list's own row
        // stays visible.
        form->setRowVisible(field, shown);
    };
    attributeRow(QStringLiteral("项目组"), m_project, item == 1);
    attributeRow(QStringLiteral("地址"), m_address, item == 6);
    attributeRow(QStringLiteral("汇率"), m_rate, item == 8);
    m_rate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    ui::ButtonRow buttons;
    m_ok = buttons.add(QStringLiteral("Btn_OK"), QStringLiteral("确定"), ui::ButtonRole::Default,
                       this);
    QPushButton* cancel = buttons.add(QStringLiteral("Btn_Cancel"), QStringLiteral("取消"),
                                      ui::ButtonRole::Normal, this);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addLayout(buttons.layout());

    m_binder = std::make_unique<ui::FormBinder>(*this, codeBindings());
    m_binder->setMessageCaption(appTitle());
    connect(m_ok, &QPushButton::clicked, this, &TCodeEditorFrm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TCodeEditorFrm::~TCodeEditorFrm() = default;

void TCodeEditorFrm::load()
{
    if (m_item == 1) {
        m_project->clear();
        // The empty first item lets a category belong to no project group; clear() rebuilds the
        // list on each load so that repeated loads do not pile up items.
        m_project->addItem(QString()); // a category of no project group
        m_project->addItems(lookups::projectGroups(m_conn));
    }
    if (m_code == 0)
        return;
    QSqlQuery q = m_conn.query(QStringLiteral("select F_Name,F_Name1 from T_Code where F_Code=") +
                               sql::num(m_code));
    if (!q.next())
        throw db::DbError(QStringLiteral("该编码已被删除"));
    const QString name = q.value(0).toString();
    const QString attribute = q.value(1).toString();
    m_name->setText(name);
    if (m_item == 1) {
        int i = m_project->findText(attribute.trimmed());
        if (i < 0) {
            // A stored group that is no longer in the lookup list is appended and selected, so
            // saving without touching the box keeps the stored value.
            m_project->addItem(attribute.trimmed()); // a group renamed or removed since
            i = m_project->count() - 1;
        }
        m_project->setCurrentIndex(i);
    } else if (m_item == 6) {
        m_address->setText(attribute);
    } else if (m_item == 8) {
        m_rate->setText(rateForDisplay(attribute));
    }
}

QString TCodeEditorFrm::attributeText() const
{
    switch (m_item) {
    case 1:
        return m_project->currentText().trimmed();
    case 6:
        return m_address->text().trimmed();
    // List 8 returns empty here; confirm replaces the attribute with readRate's result.
    default:
        return {};
    }
}

bool TCodeEditorFrm::readRate(QString* rate)
{
    QString t = m_rate->text().trimmed();
    // Grouping commas are removed so that a value shown by rateForDisplay reads back as plain
    // stored digits; an empty rate is accepted as empty.
    t.remove(QLatin1Char(','));
    *rate = t;
    if (t.isEmpty())
        return true;
    bool ok = false;
    t.toDouble(&ok);
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    // Example: 0.12345678901 has eleven digits after the point and is refused.
    const bool fits = dot < 0 || t.size() - dot - 1 <= kRateDecimals;
    for (const QChar c : t)
        ok = ok && (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-'));
    if (ok && fits)
        return true;
    ui::messageBox(this, appTitle(),
                   QStringLiteral("汇率必须是数字，最多%1位小数").arg(kRateDecimals),
                   QMessageBox::NoIcon);
    m_rate->setFocus();
    return false;
}

void TCodeEditorFrm::confirm()
{
    if (m_item == 0 || m_name->text().trimmed().isEmpty()) {
        ui::ShowMsg(QStringLiteral("数据不完整,无法编辑记录!"), ui::MsgError, this);
        m_name->setFocus();
        return;
    }
    if (!m_binder->validate(this))
        return;
    centre::CodeValues values{m_code, m_item, m_name->text(), attributeText()};
    // The rate check runs after the binder's validation and only for list 8; when it refuses, the
    // dialog stays open with focus on the rate.
    if (m_item == 8 && !readRate(&values.attribute))
        return;
    try {
        // saveCode's result replaces m_code, so a new row's assigned code is kept; on failure the
        // error is shown and the dialog stays open.
        m_code = centre::saveCode(m_conn, values);
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    accept();
}

} // namespace crm::client
