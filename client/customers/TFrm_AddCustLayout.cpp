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

constexpr int kWindowWidth = 770;
constexpr int kMemoHeight = 96;

QLabel* caption(const QString& text, QWidget* parent, int width = 56)
{
    auto* l = new QLabel(text, parent);
    l->setFixedWidth(width);
    return l;
}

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
    const auto* exhibitors =
        frame ? frame->findChild<QCheckBox*>(QStringLiteral("chk_Show")) : nullptr;
    m_tabs = ui::named(
        new CustomerRelatedTabs(m_host, !exhibitors || exhibitors->isChecked(), m_related),
        QStringLiteral("PageControl1"));
    connect(m_tabs, &CustomerRelatedTabs::openCustomer, this, &TFrm_AddCust::jumpTo);
    relatedLayout->addWidget(m_tabs);
    m_related->setFixedHeight(220);
    outer->addWidget(m_related);
    outer->addStretch();
}

QWidget* TFrm_AddCust::buildCustomerPanel()
{
    m_custPanel = ui::named(new QGroupBox(QStringLiteral(" 客 户 资 料 信 息 "), this),
                            QStringLiteral("GroupBox_Cust"));
    m_custPanel->setFixedWidth(kWindowWidth - 8);
    for (const customers::FieldPanelDef& def : customers::fieldPanels()) {
        auto* panel =
            panelRow(ui::named(new QWidget(m_custPanel), QStringLiteral("Panel_%1").arg(def.tag)));
        panel->setProperty("tag", def.tag);
        panel->setProperty("defaultTag", def.tag);
        panel->setProperty("mainControl", QString::fromLatin1(def.mainControl));
        panel->setFixedSize(customers::kPanelWidth, customers::kPanelHeight);
        auto* row = static_cast<QHBoxLayout*>(panel->layout());
        const QString main = QString::fromLatin1(def.mainControl);
        const QString label = QString::fromUtf8(def.name);
        auto add = [&](QWidget* w) {
            w->setParent(panel);
            row->addWidget(w);
            return w;
        };
        auto combo = [&](const QString& name, bool editable) {
            auto* c = ui::comboBox(name, editable, panel);
            row->addWidget(c, 1);
            return c;
        };
        if (def.tag == 10) {
            add(caption(label, panel));
            combo(QStringLiteral("Combo_City"), true);
            add(caption(QStringLiteral("邮编"), panel, 26));
            auto* zip = ui::lineEdit(QStringLiteral("Edit_Zip"), panel);
            zip->setMaxLength(6);
            zip->setFixedWidth(56);
            row->addWidget(zip);
        } else if (def.tag == 23) {
            add(caption(QStringLiteral("母公司号"), panel));
            auto* code = ui::lineEdit(QStringLiteral("FEdit_Code"), panel);
            code->setFixedWidth(50);
            code->setToolTip(QStringLiteral("双击选择公司"));
            code->installEventFilter(this);
            row->addWidget(code);
            add(caption(QStringLiteral("名称"), panel, 26));
            row->addWidget(ui::lineEdit(QStringLiteral("FEdit_Com"), panel), 1);
            connect(code, &QLineEdit::editingFinished, this, &TFrm_AddCust::parentCodeLeft);
        } else if (def.tag == 24) {
            add(caption(label, panel));
            combo(QStringLiteral("C_InPutName"), false);
            m_checkFlag =
                ui::checkBox(QStringLiteral("Check_Flag"), QStringLiteral("是否已审"), panel);
            m_checkFlag->setEnabled(false);
            row->addWidget(m_checkFlag);
        } else if (def.tag == 25 || def.tag == 26) {
            add(caption(label, panel));
            auto* date = ui::named(new QDateEdit(panel), def.tag == 25 ? "E_Date" : "E_Date1");
            date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            date->setCalendarPopup(true);
            // A customer never changed has no date: shown blank, not as the earliest date.
            date->setSpecialValueText(QStringLiteral(" "));
            row->addWidget(date, 1);
            auto* time = ui::named(new QTimeEdit(panel), def.tag == 25 ? "E_Time" : "E_Time1");
            time->setDisplayFormat(QStringLiteral("hh:mm:ss"));
            row->addWidget(time, 1);
        } else if (def.tag == 14) {
            add(caption(label, panel));
            m_categoryName = ui::lineEdit(main, panel);
            m_categoryName->setReadOnly(true);
            row->addWidget(m_categoryName, 1);
            auto* lookup = ui::named(new QPushButton(QStringLiteral("…"), panel),
                                     QStringLiteral("Btn_Lookup"));
            lookup->setAutoDefault(false);
            lookup->setFixedWidth(24);
            row->addWidget(lookup);
            connect(lookup, &QPushButton::clicked, this, &TFrm_AddCust::pickGroup);
        } else if (main.startsWith(QLatin1String("Combo_")) ||
                   main.startsWith(QLatin1String("C_"))) {
            add(caption(label, panel));
            auto* c = combo(main, main == QLatin1String("Combo_City"));
            if (main == QLatin1String("C_Stow")) {
                m_stow = c;
                c->setToolTip(
                    QStringLiteral("双击选择收藏夹，下拉列表是表示该客户已收藏过的收藏夹"));
                c->installEventFilter(this);
            }
        } else {
            add(caption(label, panel));
            auto* edit = ui::lineEdit(main, panel);
            row->addWidget(edit, 1);
            if (def.tag == 1) {
                m_code = edit;
                edit->setValidator(nullptr);
            } else if (def.tag == 2) {
                m_company = edit;
            } else if (def.tag == 20 || def.tag == 21) {
                edit->setToolTip(QStringLiteral("请双击选择"));
                edit->setReadOnly(true);
            }
            if (def.tag == 11 || def.tag == 12 || def.tag == 20 || def.tag == 21)
                edit->installEventFilter(this);
        }
    }
    return m_custPanel;
}

QWidget* TFrm_AddCust::buildMemoStrip()
{
    auto* strip = ui::named(new QWidget(this), QStringLiteral("Panel_Memo"));
    strip->setFixedHeight(kMemoHeight);
    auto* grid = new QGridLayout(strip);
    grid->setContentsMargins(4, 0, 4, 0);
    const struct
    {
        const char* name;
        const char* caption;
        QPlainTextEdit** field;
    } memos[] = {{"E_ExhibitName", "意向展会", &m_exhibitName},
                 {"Memo1", "公司/产品 简介", &m_introduce},
                 {"E_Mem", "备    注", &m_mem}};
    int column = 0;
    for (const auto& m : memos) {
        auto* label = ui::named(new QLabel(QString::fromUtf8(m.caption), strip),
                                QStringLiteral("Lbl_") + QString::fromLatin1(m.name));
        grid->addWidget(label, 0, column);
        *m.field = ui::named(new QPlainTextEdit(strip), QString::fromLatin1(m.name));
        grid->addWidget(*m.field, 1, column);
        ++column;
    }
    m_exhibitName->viewport()->installEventFilter(this);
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
    connect(m_show, &QRadioButton::toggled, this, [this] { setKind(m_show->isChecked() ? 0 : 1); });
    return strip;
}

QWidget* TFrm_AddCust::buildContactPanel()
{
    m_contactPanel = ui::named(new QGroupBox(QStringLiteral("联 系 人 资 料 信 息"), this),
                               QStringLiteral("GroupBox_Contact"));
    auto* grid = new QGridLayout(m_contactPanel);
    const struct
    {
        const char* name;
        const char* caption;
        bool combo;
    } fields[] = {{"Edit_Name", "姓    名", false},   {"Combo_Zw", "职    务", true},
                  {"Combo_Depart", "部    门", true}, {"Edit_Tel1", "办公电话", false},
                  {"Edit_Mobile", "移动电话", false}, {"Edit_HomeTel", "家庭电话", false},
                  {"Edit_Fax1", "传    真", false},   {"Edit_Email1", "电子邮箱", false}};
    int i = 0;
    for (const auto& f : fields) {
        QWidget* field = f.combo ? static_cast<QWidget*>(ui::comboBox(f.name, true, m_contactPanel))
                                 : ui::lineEdit(f.name, m_contactPanel);
        grid->addWidget(new QLabel(QString::fromUtf8(f.caption), m_contactPanel), i / 3,
                        (i % 3) * 2);
        grid->addWidget(field, i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    child<QLineEdit>("Edit_Email1")->installEventFilter(this);
    return m_contactPanel;
}

void TFrm_AddCust::applyFieldConfiguration()
{
    // Every control on a field panel follows its configuration row; a panel is shown with its
    // main control, and takes the configured position.
    QMap<QString, std::pair<bool, int>> rows; // control: shown, position
    {
        QSqlQuery q = m_conn.query(
            QStringLiteral("select F_FieldControl, F_IsShow, F_TabOrder from T_MustField where "
                           "F_FormName=%1 and F_FieldControl not in ('Edit_Zip','FEdit_Code',"
                           "'E_Mem','Memo1','E_ExhibitName')")
                .arg(sql::q(QStringLiteral("客户信息"))));
        while (q.next())
            rows.insert(q.value(0).toString().trimmed().toLower(),
                        {q.value(1).toInt() == 1, q.value(2).toInt()});
    }
    std::vector<QWidget*> shown;
    std::vector<int> tags;
    for (const customers::FieldPanelDef& def : customers::fieldPanels()) {
        auto* panel = m_custPanel->findChild<QWidget*>(QStringLiteral("Panel_%1").arg(def.tag));
        panel->setProperty("tag", def.tag);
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
        const bool visible =
            !panel->findChild<QWidget*>(QString::fromLatin1(def.mainControl))->isHidden();
        panel->setVisible(visible);
        if (visible) {
            shown.push_back(panel);
            tags.push_back(panel->property("tag").toInt());
        }
    }
    const std::vector<QPoint> at = customers::placeFieldPanels(tags);
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i]->move(at[i]);
    m_shownPanels = int(shown.size());
    m_custPanel->setFixedHeight(customers::customerPanelHeight(m_shownPanels));
}

void TFrm_AddCust::resizeToContent()
{
    m_contactPanel->setVisible(m_adding);
    m_related->setVisible(!m_adding);
    const int below = m_adding ? m_contactPanel->sizeHint().height() : m_related->height();
    setFixedSize(kWindowWidth,
                 m_toolbar->sizeHint().height() + m_custPanel->height() + kMemoHeight + below + 40);
}

} // namespace crm::client
