/*
 * Builds the bar's two panels, which are never shown together: Panel_Filter holds the radio
 * groups, the customer-type combo and 全选, and Panel_StringFilter holds the fuzzy text filter until
 * showTextFilter swaps the panels. Every user choice goes through chosen(), which keeps one filter
 * active and announces it. The m_resetting flag stops changes the code makes itself from
 * re-entering chosen or being announced. filterExpression and textFilterExpression turn the
 * current state into SQL condition text, with values quoted through the sql helpers; the bar never
 * runs a query.
 */
#include "client/centre/CentreFilterBar.h"

#include "client/core/SessionContext.h"
#include "common/SqlText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace crm::client::centre {

namespace {

// The last combo entry. filterExpression treats it like no type chosen, so picking it yields an
// empty condition.
const QString kAllTypes = QStringLiteral("--所有类型--");

} // namespace

CentreFilterBar::CentreFilterBar(const SessionContext& session, QWidget* parent)
    : QWidget(parent), m_session(session)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(buildChoices());
    l->addWidget(buildTextFilter());
}

QWidget* CentreFilterBar::buildChoices()
{
    m_choices = new QWidget(this);
    m_choices->setObjectName(QStringLiteral("Panel_Filter"));
    auto* row = new QHBoxLayout(m_choices);
    row->setContentsMargins(4, 2, 4, 2);
    // Each button's id is its position in items, so checkedId 0 always means the first entry (所有),
    // and any id above 0 means a real filter.
    const auto radios = [&](const QString& name, const QStringList& items) {
        auto* group = new QButtonGroup(this);
        group->setObjectName(name);
        auto* box = new QWidget(m_choices);
        box->setObjectName(name + QStringLiteral("_Box"));
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < items.size(); ++i) {
            auto* r = new QRadioButton(items[i], box);
            r->setObjectName(name + QStringLiteral("_") + QString::number(i));
            group->addButton(r, i);
            l->addWidget(r);
        }
        group->button(0)->setChecked(true);
        row->addWidget(box);
        return group;
    };
    m_owner = radios(QStringLiteral("RadioGroup2"),
                     {QStringLiteral("所有"), QStringLiteral("个人"), QStringLiteral("共享")});
    row->addSpacing(12);
    m_review =
        radios(QStringLiteral("RadioGroup1"), {QStringLiteral("所有"), QStringLiteral("已审核"),
                                               QStringLiteral("未审核"), QStringLiteral("驳回")});
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("客户类型"), m_choices));
    m_custType = new QComboBox(m_choices);
    m_custType->setObjectName(QStringLiteral("Combo_Custtype"));
    m_custType->setMinimumWidth(120);
    row->addWidget(m_custType);
    m_selectAll = new QCheckBox(QStringLiteral("全选"), m_choices);
    m_selectAll->setObjectName(QStringLiteral("Check_SelectAll"));
    row->addWidget(m_selectAll);
    row->addStretch();

    // idClicked fires only on user clicks, not on setChecked, so radio checks made in reset or
    // chosen never come back here. The combo's currentIndexChanged does fire on setCurrentIndex
    // and clear, which is why chosen checks m_resetting.
    connect(m_owner, &QButtonGroup::idClicked, this, [this] { chosen(0); });
    connect(m_review, &QButtonGroup::idClicked, this, [this] { chosen(1); });
    connect(m_custType, &QComboBox::currentIndexChanged, this, [this] { chosen(2); });
    // Passed straight through; setSelectAll blocks this signal so that only the user's ticks reach
    // the window.
    connect(m_selectAll, &QCheckBox::toggled, this, &CentreFilterBar::selectAllToggled);
    return m_choices;
}

QWidget* CentreFilterBar::buildTextFilter()
{
    m_textPanel = new QWidget(this);
    m_textPanel->setObjectName(QStringLiteral("Panel_StringFilter"));
    auto* l = new QHBoxLayout(m_textPanel);
    l->setContentsMargins(4, 2, 4, 2);
    m_fuzzy = new QCheckBox(QStringLiteral("模糊筛选"), m_textPanel);
    m_fuzzy->setObjectName(QStringLiteral("CheckBox1"));
    m_text = new QLineEdit(m_textPanel);
    m_text->setObjectName(QStringLiteral("Edit_Filter"));
    m_text->setToolTip(QStringLiteral("可以输入客户名称、地址、电话、传真、EMAIL、网址等筛选客户"));
    m_text->setMinimumWidth(240);
    m_text->setEnabled(false);
    m_apply = new QPushButton(QStringLiteral("筛选(&F)"), m_textPanel);
    m_apply->setObjectName(QStringLiteral("BitBtn_Filter"));
    m_apply->setEnabled(false);
    m_apply->setAutoDefault(false);
    l->addWidget(m_fuzzy);
    l->addWidget(m_text);
    l->addWidget(m_apply);
    l->addStretch();
    // Unticking disables the controls, empties the text and announces the change, so the list
    // drops its text condition. Ticking only enables editing; nothing is announced until 筛选 or
    // Enter.
    connect(m_fuzzy, &QCheckBox::toggled, this, [this](bool on) {
        m_text->setEnabled(on);
        m_apply->setEnabled(on);
        if (!on) {
            m_text->clear();
            emit textFilterChanged();
        }
    });
    connect(m_apply, &QPushButton::clicked, this, &CentreFilterBar::textFilterChanged);
    connect(m_text, &QLineEdit::returnPressed, this, &CentreFilterBar::textFilterChanged);
    m_textPanel->hide();
    return m_textPanel;
}

void CentreFilterBar::showTextFilter()
{
    m_choices->hide();
    m_textPanel->show();
}

void CentreFilterBar::setCustomerTypes(const QStringList& types)
{
    // clear() moves the index to -1, addItems on an empty combo moves it to 0, and
    // setCurrentIndex(-1) moves it again. Each of these fires currentIndexChanged, which without
    // the flag would run chosen(2), reset both radio groups and emit choiceChanged.
    m_resetting = true;
    m_custType->clear();
    m_custType->addItems(types);
    m_custType->addItem(kAllTypes);
    m_custType->setCurrentIndex(-1);
    m_resetting = false;
}

void CentreFilterBar::reset()
{
    m_resetting = true;
    // setChecked emits no idClicked, and the combo change is swallowed by m_resetting, so reset
    // announces nothing.
    m_owner->button(0)->setChecked(true);
    m_review->button(0)->setChecked(true);
    m_custType->setCurrentIndex(-1);
    m_resetting = false;
}

void CentreFilterBar::setSelectAll(bool on)
{
    const QSignalBlocker quiet(m_selectAll);
    m_selectAll->setChecked(on);
}

// which is 0 for the owner group, 1 for the review group and 2 for the type combo.
void CentreFilterBar::chosen(int which)
{
    if (m_resetting)
        return;
    // The three filters exclude each other: a choice in one resets the others.
    m_resetting = true;
    // The flag is set first so that the setCurrentIndex below cannot recurse. For example,
    // clicking 已审核 (which 1, review id 1) sets the owner group back to 所有, leaves the review group
    // alone and clears the type. Clicking 个人 (which 0) resets the review group and the type.
    // Choosing a type (which 2) resets both groups.
    if (which != 0 && (which == 2 || m_review->checkedId() > 0))
        m_owner->button(0)->setChecked(true);
    if (which != 1 && (which == 2 || m_owner->checkedId() > 0))
        m_review->button(0)->setChecked(true);
    if (which != 2)
        m_custType->setCurrentIndex(-1);
    m_resetting = false;
    emit choiceChanged();
}

QString CentreFilterBar::filterExpression() const
{
    const QString user = sql::q(m_session.userName);
    // The owner group wins, then the review group, then the type; chosen normally leaves only one
    // of them set. 个人 matches rows whose F_User is the session user. 共享 matches rows owned by
    // someone else (a null F_User counts as empty) whose F_User1 is not blank.
    switch (m_owner->checkedId()) {
    case 1:
        return QStringLiteral("F_User=%1").arg(user);
    case 2:
        return QStringLiteral("coalesce(F_User,'')<>%1 and trim(coalesce(F_User1,''))<>''")
            .arg(user);
    default:
        break;
    }
    // The radio id is used as the flag value itself: 已审核 gives F_Flag=1, 未审核 gives 2 and 驳回 gives
    // 3.
    if (const int review = m_review->checkedId(); review > 0)
        return QStringLiteral("F_Flag=%1").arg(review);
    // After setCurrentIndex(-1) the current text is empty, so no type condition is built.
    const QString type = m_custType->currentText();
    if (!type.isEmpty() && type != kAllTypes)
        return QStringLiteral("CustType=%1").arg(sql::q(type));
    return QString();
}

QString CentreFilterBar::textFilterExpression() const
{
    return textFilterExpression(m_text->text());
}

QString CentreFilterBar::textFilterExpression(const QString& text)
{
    // For the text "abc", this yields six conditions joined by "or", "Company like <pattern> or
    // Address like <pattern> …", with the same escaped pattern each time. The column names are
    // fixed literals; only the pattern comes from the user.
    const QString k = text.trimmed();
    if (k.isEmpty())
        return {};
    const QString pattern = sql::likeContainsEscaped(k); // %, _ and quotes match themselves
    QStringList parts;
    for (const char* column : {"Company", "Address", "Tel", "Fax", "Email", "Url"})
        parts << QStringLiteral("%1 like %2").arg(QLatin1String(column), pattern);
    return parts.join(QStringLiteral(" or "));
}

} // namespace crm::client::centre
