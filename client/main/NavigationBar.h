#pragma once

#include <QScrollArea>

class QAction;
class QToolButton;
class QVBoxLayout;

namespace crm::client {

// The bar of collapsible groups on the main window's left. A group is a title button that
// opens and closes it and a column of large buttons, each showing one command: the button
// follows its command's caption, enabled state and visibility.
class NavigationBar : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kWidth = 169;

    explicit NavigationBar(QWidget* parent = nullptr);

    // A group whose objectName is name; its title button is name + "_Title".
    QWidget* addGroup(const QString& name, const QString& caption, bool open);
    QToolButton* addItem(const QString& group, QAction* command);

    QWidget* group(const QString& name) const;
    void setGroupOpen(const QString& name, bool open);
    bool isGroupOpen(const QString& name) const;
    // The commands of a group in order, hidden ones included.
    QList<QAction*> groupCommands(const QString& name) const;

private:
    QWidget* body(const QString& group) const;

    QWidget* m_content;
    QVBoxLayout* m_layout;
};

} // namespace crm::client
