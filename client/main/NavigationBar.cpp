/*
 * Builds a fixed-width, vertically scrolling bar of collapsible command groups. Each group is a
 * widget named after the group and holding a checkable "<name>_Title" button over a "<name>_Items"
 * body. The title's toggled signal shows or hides the body. All later lookups find groups and
 * bodies by these object names, so group names must be distinct. Items are tool buttons driven by
 * a QAction.
 */
#include "client/main/NavigationBar.h"

#include <QAction>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace crm::client {

namespace {
// Item icons are 32×32 pixels.
constexpr int kIconSize = 32;
}

NavigationBar::NavigationBar(QWidget* parent)
    : QScrollArea(parent), m_content(new QWidget), m_layout(new QVBoxLayout(m_content))
{
    setObjectName(QStringLiteral("NavBar"));
    setFixedWidth(kWidth);
    // Resizable content follows the viewport's width; with the bar's fixed width, horizontal
    // scrolling is never needed.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::StyledPanel);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    // This stretch stays last, pushing the groups to the top.
    m_layout->addStretch();
    setWidget(m_content);
}

QWidget* NavigationBar::addGroup(const QString& name, const QString& caption, bool open)
{
    auto* group = new QWidget(m_content);
    group->setObjectName(name);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* title = new QToolButton(group);
    title->setObjectName(name + QStringLiteral("_Title"));
    title->setText(caption);
    title->setCheckable(true);
    title->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    title->setMinimumHeight(24);
    title->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; text-align: left; }"));

    auto* items = new QWidget(group);
    items->setObjectName(name + QStringLiteral("_Items"));
    auto* itemLayout = new QVBoxLayout(items);
    itemLayout->setContentsMargins(4, 4, 4, 4);
    itemLayout->setSpacing(2);

    layout->addWidget(title);
    layout->addWidget(items);
    connect(title, &QToolButton::toggled, items, [title, items](bool on) {
        items->setVisible(on);
        title->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    });
    // A new button is unchecked, so setChecked(false) emits no toggled signal; the body and arrow
    // are therefore also set directly.
    title->setChecked(open);
    items->setVisible(open);
    title->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);

    // Inserting before the last entry keeps the stretch at the end: with two groups the count is
    // 3, so the new group goes to index 2.
    m_layout->insertWidget(m_layout->count() - 1, group);
    return group;
}

QToolButton* NavigationBar::addItem(const QString& groupName, QAction* command)
{
    QWidget* items = body(groupName);
    // An unknown group name creates no button and returns null.
    if (!items)
        return nullptr;
    auto* button = new QToolButton(items);
    button->setObjectName(command->objectName());
    button->setDefaultAction(command);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A tool button follows its action's caption and enabled state, not its visibility.
    button->setVisible(command->isVisible());
    // The button's visibility keeps following the action's later changes.
    connect(command, &QAction::visibleChanged, button,
            [button, command] { button->setVisible(command->isVisible()); });
    // The cast relies on the body's layout being the QVBoxLayout made in addGroup.
    static_cast<QVBoxLayout*>(items->layout())->addWidget(button);
    return button;
}

QWidget* NavigationBar::group(const QString& name) const
{
    // Only direct children of the content are searched, so a group is found only by its own name
    // and not by a nested widget's.
    return m_content->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

QWidget* NavigationBar::body(const QString& groupName) const
{
    QWidget* g = group(groupName);
    return g ? g->findChild<QWidget*>(groupName + QStringLiteral("_Items")) : nullptr;
}

void NavigationBar::setGroupOpen(const QString& name, bool open)
{
    // Checking the title, rather than the body, lets the toggled handler update both the body and
    // the arrow. Unknown names are ignored.
    if (QWidget* g = group(name))
        if (auto* title = g->findChild<QToolButton*>(name + QStringLiteral("_Title")))
            title->setChecked(open);
}

bool NavigationBar::isGroupOpen(const QString& name) const
{
    QWidget* items = body(name);
    // isHidden() reports only an explicit hide, so an open group counts as open even while the bar
    // itself is not shown.
    return items && !items->isHidden();
}

QList<QAction*> NavigationBar::groupCommands(const QString& name) const
{
    QList<QAction*> commands;
    // Each item button's action is collected, one per button.
    if (QWidget* items = body(name))
        for (auto* button : items->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            commands << button->defaultAction();
    return commands;
}

} // namespace crm::client
