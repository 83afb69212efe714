/*
 * Builds the customer editor's widgets and places them. buildControls stacks the toolbar, the
 * customer field panels, the memo strip, the first-contact panel and the related-tabs area in one
 * vertical layout. Field panels and memo columns are filled from customerBindings, grouped by each
 * binding's slot, and controls are then fetched by object name, so the binding table must create
 * those names first. applyFieldConfiguration runs after the panels exist: it reads T_MustField to
 * show or hide controls and to reorder panels. resizeToContent then fixes the window size for
 * adding or the other modes.
 */
#include "client/core/WindowHost.h"
#include "client/customers/CustomerBindings.h"
#include "client/customers/CustomerRelatedTabs.h"
#include "client/customers/TFrm_AddCust.h"
#include "common/SqlText.h"
#include "common/ui/FormKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace crm::client {

namespace {

// The customer panel is 8 pixels narrower than this width; kMemoHeight is both the memo strip's
// height and one term of the window height in resizeToContent.
constexpr int kWindowWidth = 770;
constexpr int kMemoHeight = 96;

// The default width of 56 matches the first caption on a field panel; second labels use 26.
QLabel* caption(const QString& text, QWidget* parent, int width = 56)
{
    auto* l = new QLabel(text, parent);
    l->setFixedWidth(width);
    return l;
}

// Returns the panel itself, so it can wrap the creation expression; buildCustomerPanel later casts
// panel->layout() to QHBoxLayout and relies on this layout.
QWidget* panelRow(QWidget* panel)
{
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    return panel;
}

} // namespace

void TFrm_AddCust::buildControls()
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);

    m_toolbar = new QWidget(this);
    auto* bar = new QHBoxLayout(m_toolbar);
    bar->setContentsMargins(0, 0, 0, 0);
    const struct
    {
        const char* name;
        const char* text;
    } buttons[] = {{"Btn_Add", "添加(&A)"},    {"Btn_Edit", "编辑(&E)"},
                   {"Btn_Save", "保存(&S)"},   {"Btn_Cancel", "取消(&C)"},
                   {"Btn_Delete", "删除客户"}, {"Btn_Prior", "上一条(&P)"},
                   {"Btn_Next", "下一条(&N)"}, {"Btn_Audit", "审核"},
                   {"Btn_Reject", "驳回"},     {"Btn_Exit", "退出(&Q)"}};
    // Auto-default is off so that a focused toolbar button does not become the dialog's default
    // button for Enter; each button is kept in m_buttons under its object name.
    for (const auto& b : buttons) {
        auto* button = ui::named(new QPushButton(QString::fromUtf8(b.text), m_toolbar),
                                 QString::fromLatin1(b.name));
        button->setAutoDefault(false);
        bar->addWidget(button);
        m_buttons.insert(QString::fromLatin1(b.name), button);
    }
    bar->addStretch();
    outer->addWidget(m_toolbar);
    outer->addWidget(buildCustomerPanel());
    outer->addWidget(buildMemoStrip());
    outer->addWidget(buildContactPanel());

    // The related-record tabs and branch companies go into this area.
    m_related = ui::named(new QWidget(this), QStringLiteral("Panel_Related"));
    auto* relatedLayout = new QVBoxLayout(m_related);
    relatedLayout->setContentsMargins(0, 0, 0, 0);
    // Which related tabs exist follows the main window's exhibitor box when the editor opens.
    const QWidget* frame = m_host.hostWidget();
    // With no host widget or no chk_Show box, the tabs are built as if the box were checked.
    const auto* exhibitors =
        frame ? frame->findChild<QCheckBox*>(QStringLiteral("chk_Show")) : nullptr;
    m_tabs = ui::named(
        new CustomerRelatedTabs(m_host, !exhibitors || exhibitors->isChecked(), m_related),
        QStringLiteral("PageControl1"));
    // A branch opens from the browse state only: an edit in progress is not dropped by it.
    connect(m_tabs, &CustomerRelatedTabs::openCustomer, this, [this](qint64 code) {
        if (!m_editing)
            jumpTo(code);
    });
    relatedLayout->addWidget(m_tabs);
    // The fixed height matters: resizeToContent adds m_related->height() when not adding.
    m_related->setFixedHeight(220);
    outer->addWidget(m_related);
    outer->addStretch();
}

QWidget* TFrm_AddCust::buildCustomerPanel()
{
    m_custPanel = ui::named(new QGroupBox(QStringLiteral(" 客 户 资 料 信 息 "), this),
                            QStringLiteral("GroupBox_Cust"));
    m_custPanel->setFixedWidth(kWindowWidth - 8);
    // Panels are keyed by tag; "defaultTag" keeps the table's tag because applyFieldConfiguration
    // may overwrite "tag".
    QHash<int, QWidget*> panels;
    for (const customers::FieldPanelDef& def : customers::fieldPanels()) {
        auto* panel =
            panelRow(ui::named(new QWidget(m_custPanel), QStringLiteral("Panel_%1").arg(def.tag)));
        panel->setProperty("tag", def.tag);
        panel->setProperty("defaultTag", def.tag);
        panel->setProperty("mainControl", def.mainControl);
        panel->setFixedSize(customers::kPanelWidth, customers::kPanelHeight);
        panels.insert(def.tag, panel);
    }
    // Each field on its panel, in the table's order: the first with the panel's caption, a
    // second one with its own short label when it has one.
    for (const ui::FieldBinding& row : customers::customerBindings()) {
        // Bindings whose slot has no panel, such as slot 0 for the memo strip, are skipped here.
        QWidget* panel = panels.value(row.slot);
        if (!panel)
            continue;
        auto* line = static_cast<QHBoxLayout*>(panel->layout());
        if (line->count() == 0) {
            QLabel* label = ui::makeLabel(row, panel);
            label->setFixedWidth(56);
            line->addWidget(label);
        } else if (!row.label.isEmpty()) {
            line->addWidget(caption(row.label, panel, 26));
        }
        QWidget* control = ui::makeControl(row, panel);
        // Controls with a set width and check boxes keep their natural size; every other control
        // gets stretch 1 and takes the remaining room.
        const bool natural = row.width > 0 || row.widget == ui::ControlKind::CheckBox;
        line->addWidget(control, natural ? 0 : 1);
    }
    // The binding table must create these names; the lines below use the results directly.
    m_code = child<QLineEdit>("Edit_Code");
    m_company = child<QLineEdit>("Edit_Com");
    m_stow = child<QComboBox>("C_Stow");
    m_checkFlag = child<QCheckBox>("Check_Flag");
    m_checkFlag->setEnabled(false);
    m_categoryName = child<QLineEdit>("Edit_Category");
    m_categoryName->setReadOnly(true);
    // The lookup button goes after the controls already on panel 14 and opens pickGroup.
    auto* lookup = ui::named(new QPushButton(QStringLiteral("…"), panels.value(14)),
                             QStringLiteral("Btn_Lookup"));
    lookup->setAutoDefault(false);
    lookup->setFixedWidth(24);
    panels.value(14)->layout()->addWidget(lookup);
    connect(lookup, &QPushButton::clicked, this, &TFrm_AddCust::pickGroup);
    for (const char* name : {"E_Good", "E_MarketArea"})
        child<QLineEdit>(name)->setReadOnly(true);
    connect(child<QLineEdit>("FEdit_Code"), &QLineEdit::editingFinished, this,
            &TFrm_AddCust::parentCodeLeft);
    return m_custPanel;
}

QWidget* TFrm_AddCust::buildMemoStrip()
{
    auto* strip = ui::named(new QWidget(this), QStringLiteral("Panel_Memo"));
    strip->setFixedHeight(kMemoHeight);
    auto* grid = new QGridLayout(strip);
    grid->setContentsMargins(4, 0, 4, 0);
    int column = 0;
    // Each slot-0 binding gets one column: label in row 0, control in row 1; the kind box takes
    // the next column across both rows.
    for (const ui::FieldBinding& row : customers::customerBindings()) {
        if (row.slot != 0)
            continue;
        grid->addWidget(ui::makeLabel(row, strip), 0, column);
        grid->addWidget(ui::makeControl(row, strip), 1, column);
        ++column;
    }
    m_exhibitName = child<QPlainTextEdit>("E_ExhibitName");
    // Interests: an info-tip background.
    QPalette tip = m_exhibitName->palette();
    tip.setColor(QPalette::Base, palette().color(QPalette::ToolTipBase));
    m_exhibitName->setPalette(tip);

    m_kindPanel =
        ui::named(new QGroupBox(QStringLiteral("业务关系"), strip), QStringLiteral("Panel_Kind"));
    auto* kinds = new QVBoxLayout(m_kindPanel);
    m_show = ui::named(new QRadioButton(QStringLiteral("展商"), m_kindPanel), "Radio_Show");
    m_visit = ui::named(new QRadioButton(QStringLiteral("观众"), m_kindPanel), "Radio_Visit");
    kinds->addWidget(m_show);
    kinds->addWidget(m_visit);
    grid->addWidget(m_kindPanel, 0, column, 2, 1);
    // toggled fires on check and uncheck, so choosing Radio_Visit unchecks Radio_Show and calls
    // setKind(1); Radio_Visit needs no connection of its own.
    connect(m_show, &QRadioButton::toggled, this, [this] { setKind(m_show->isChecked() ? 0 : 1); });
    return strip;
}

QWidget* TFrm_AddCust::buildContactPanel()
{
    m_contactPanel = ui::named(new QGroupBox(QStringLiteral("联 系 人 资 料 信 息"), this),
                               QStringLiteral("GroupBox_Contact"));
    auto* grid = new QGridLayout(m_contactPanel);
    int i = 0;
    for (const ui::FieldBinding& row : customers::firstContactBindings()) {
        // Three fields per grid row, each with a label column and a control column: i = 4 gives
        // row 1, label column 2, control column 3.
        grid->addWidget(ui::makeLabel(row, m_contactPanel), i / 3, (i % 3) * 2);
        grid->addWidget(ui::makeControl(row, m_contactPanel), i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    return m_contactPanel;
}

void TFrm_AddCust::applyFieldConfiguration()
{
    // Every control on a field panel follows its configuration row; a panel is shown with its
    // main control, and takes the configured position.
    QMap<QString, std::pair<bool, int>> rows; // control: shown, position
    {
        // Keys are trimmed, lower-cased control names; a control counts as shown only when
        // F_IsShow is 1. A repeated control name keeps the last row read.
        QSqlQuery q = m_conn.query(
            QStringLiteral("select F_FieldControl, F_IsShow, F_TabOrder from T_MustField where "
                           "F_FormName=%1")
                .arg(sql::q(QStringLiteral("客户信息"))));
        while (q.next())
            rows.insert(q.value(0).toString().trimmed().toLower(),
                        {q.value(1).toInt() == 1, q.value(2).toInt()});
    }
    // The fields the configuration never hides.
    for (const ui::FieldBinding& b : customers::customerBindings())
        if (b.fixed)
            rows.remove(b.control.toLower());
    // Fixed bindings were removed from the map above, so they fall through to the always-visible
    // case below.
    std::vector<QWidget*> shown;
    std::vector<int> tags;
    for (const customers::FieldPanelDef& def : customers::fieldPanels()) {
        auto* panel = m_custPanel->findChild<QWidget*>(QStringLiteral("Panel_%1").arg(def.tag));
        // Resetting the tag first keeps positions from an earlier call from lingering.
        panel->setProperty("tag", def.tag);
        // Unnamed widgets and controls without a configuration row stay visible. A shown control
        // with a positive F_TabOrder moves the whole panel to that position, and the last such
        // control on the panel wins.
        for (QWidget* w : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const auto row = rows.constFind(w->objectName().toLower());
            if (w->objectName().isEmpty() || row == rows.constEnd()) {
                w->setVisible(true);
                continue;
            }
            w->setVisible(row->first);
            if (row->first && row->second > 0)
                panel->setProperty("tag", row->second);
        }
        // isHidden is used rather than isVisible because the window may not be on screen yet, when
        // isVisible would be false for every control. A panel is shown exactly when its main
        // control is.
        const bool visible = !panel->findChild<QWidget*>(def.mainControl)->isHidden();
        panel->setVisible(visible);
        if (visible) {
            shown.push_back(panel);
            tags.push_back(panel->property("tag").toInt());
        }
    }
    // Tags go in fieldPanels order, one per shown panel, and the returned points are matched to
    // the shown panels by index.
    const std::vector<QPoint> at = customers::placeFieldPanels(tags);
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i]->move(at[i]);
    // This count sets the panel height here and is what shownPanels() reports.
    m_shownPanels = int(shown.size());
    m_custPanel->setFixedHeight(customers::customerPanelHeight(m_shownPanels));
}

void TFrm_AddCust::resizeToContent()
{
    // Adding shows the first-contact panel and hides the related tabs; the other modes do the
    // reverse. Height: with a 30-pixel toolbar and a 200-pixel customer panel, viewing gives 30 +
    // 200 + 96 + 220 + 40 = 586.
    m_contactPanel->setVisible(m_adding);
    m_related->setVisible(!m_adding);
    const int below = m_adding ? m_contactPanel->sizeHint().height() : m_related->height();
    setFixedSize(kWindowWidth,
                 m_toolbar->sizeHint().height() + m_custPanel->height() + kMemoHeight + below + 40);
}

} // namespace crm::client
