/*
 * Lays out the centre's top row of controls and turns clicks and Enter into signals; the getters
 * and setters let the window read back and restore the option, key, day and the two view ticks.
 * Combo_Type is filled from quickFindOptions() in order, so the combo index and the option index
 * are the same number. Heading entries in that list cannot stay chosen by the user.
 */
#include "client/centre/CentreQuickFindBar.h"

#include "client/centre/QuickFind.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace crm::client::centre {

CentreQuickFindBar::CentreQuickFindBar(bool poolAllowed, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel_QuickFind"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(4, 2, 4, 2);

    auto* paneToggle = new QToolButton(this);
    paneToggle->setObjectName(QStringLiteral("SpeedButton1"));
    paneToggle->setText(QStringLiteral("◧"));
    paneToggle->setToolTip(QStringLiteral("显示/隐藏下面树形查询框"));
    connect(paneToggle, &QToolButton::clicked, this, &CentreQuickFindBar::paneToggleClicked);
    l->addWidget(paneToggle);

    m_awoke = new QCheckBox(QStringLiteral("每日提醒"), this);
    m_awoke->setObjectName(QStringLiteral("CB_Awoke"));
    l->addWidget(m_awoke);
    // Hidden until setDailyView(true) shows it.
    m_awokeDate = new QDateEdit(this);
    m_awokeDate->setObjectName(QStringLiteral("D_Awokedate"));
    m_awokeDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_awokeDate->setCalendarPopup(true);
    m_awokeDate->hide();
    l->addWidget(m_awokeDate);
    // This uses clicked, not toggled, so only user clicks are announced; setDailyView and
    // setPoolView call setChecked, which emits no clicked.
    connect(m_awoke, &QCheckBox::clicked, this, &CentreQuickFindBar::dailyViewClicked);
    // dateChanged also fires for setDay, but it is forwarded only while 每日提醒 is ticked, so setting
    // the day while unticked is silent.
    connect(m_awokeDate, &QDateEdit::dateChanged, this, [this](const QDate& day) {
        if (m_awoke->isChecked())
            emit dayChanged(day);
    });

    m_repeat = new QCheckBox(QStringLiteral("查看重复客户库"), this);
    m_repeat->setObjectName(QStringLiteral("Check_Repeat"));
    // The box is always created, so setPoolView works even when it is hidden.
    m_repeat->setVisible(poolAllowed);
    connect(m_repeat, &QCheckBox::clicked, this, &CentreQuickFindBar::poolViewClicked);
    l->addWidget(m_repeat);
    l->addSpacing(12);

    m_option = new QComboBox(this);
    m_option->setObjectName(QStringLiteral("Combo_Type"));
    for (const QuickFindOption& o : quickFindOptions())
        m_option->addItem(o.caption);
    m_option->setCurrentIndex(kQuickFindCompany);
    // A heading only groups the options: choosing it chooses the option after it.
    connect(m_option, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && quickFindOptions().value(index).heading)
            m_option->setCurrentIndex(index + 1);
    });
    l->addWidget(m_option);
    l->addWidget(new QLabel(QStringLiteral("包含"), this));
    m_key = new QLineEdit(this);
    m_key->setObjectName(QStringLiteral("Edit_Key"));
    m_key->setMinimumWidth(180);
    connect(m_key, &QLineEdit::returnPressed, this, &CentreQuickFindBar::findRequested);
    l->addWidget(m_key);
    m_find = new QPushButton(QStringLiteral("查找"), this);
    m_find->setObjectName(QStringLiteral("Btn_S_Cust"));
    m_find->setToolTip(QStringLiteral("快速查找"));
    m_find->setAutoDefault(false);
    connect(m_find, &QPushButton::clicked, this, &CentreQuickFindBar::findRequested);
    l->addWidget(m_find);
    l->addStretch();
}

int CentreQuickFindBar::option() const
{
    return m_option->currentIndex();
}

QString CentreQuickFindBar::key() const
{
    return m_key->text();
}

void CentreQuickFindBar::setQuery(int option, const QString& key)
{
    // setCurrentIndex does not emit activated, so an index given here is kept even if it is a
    // heading.
    m_option->setCurrentIndex(option);
    m_key->setText(key);
}

void CentreQuickFindBar::focusOption()
{
    m_option->setFocus();
}

void CentreQuickFindBar::focusKey()
{
    m_key->setFocus();
}

void CentreQuickFindBar::setFindEnabled(bool enabled)
{
    m_find->setEnabled(enabled);
}

void CentreQuickFindBar::setDailyView(bool on)
{
    // Ticks the box without emitting dailyViewClicked, and shows or hides the day to match.
    m_awoke->setChecked(on);
    m_awokeDate->setVisible(on);
}

QDate CentreQuickFindBar::day() const
{
    return m_awokeDate->date();
}

void CentreQuickFindBar::setDay(const QDate& day)
{
    m_awokeDate->setDate(day);
}

void CentreQuickFindBar::setPoolView(bool on)
{
    m_repeat->setChecked(on);
}

} // namespace crm::client::centre
