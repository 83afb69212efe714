/*
 * Builds the controls, button rows, form layouts and Yes/No questions of editor windows in code.
 * Each control is given its object name through named() before it is returned, so it can be looked
 * up by that name afterwards.
 */
#include "common/ui/FormKit.h"

#include "common/ui/Ports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace crm::ui {

QLineEdit* lineEdit(const QString& name, QWidget* parent)
{
    return named(new QLineEdit(parent), name);
}

QCheckBox* checkBox(const QString& name, const QString& caption, QWidget* parent)
{
    return named(new QCheckBox(caption, parent), name);
}

QComboBox* comboBox(const QString& name, bool editable, QWidget* parent)
{
    auto* combo = named(new QComboBox(parent), name);
    combo->setEditable(editable);
    return combo;
}

// The stretch is added before any button, so every button added later sits to its right. The
// layout has no parent until the caller places it in a widget or another layout.
ButtonRow::ButtonRow() : m_layout(new QHBoxLayout)
{
    m_layout->addStretch();
}

QPushButton* ButtonRow::add(const QString& name, const QString& caption, ButtonRole role,
                            QWidget* parent)
{
    auto* button = named(new QPushButton(caption, parent), name);
    // Both flags follow the role, so a Normal or Destructive button has both switched off
    // explicitly. Qt's own auto-default for buttons in a dialog is therefore never left in place.
    button->setAutoDefault(role == ButtonRole::Default);
    button->setDefault(role == ButtonRole::Default);
    m_layout->addWidget(button);
    // The buttons are kept in the order they were added, which is also their left-to-right order
    // in the row.
    m_buttons.push_back(button);
    return button;
}

QFormLayout* formRows(std::initializer_list<std::pair<QString, QWidget*>> rows, QWidget* parent)
{
    auto* form = new QFormLayout(parent);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (const auto& [caption, field] : rows)
        form->addRow(caption, field);
    return form;
}

bool confirmDestructive(QWidget* parent, const QString& caption, const QString& text,
                        QMessageBox::Icon icon)
{
    // The question goes through the message port, so a test port sees it. Any answer other than
    // Yes gives false, including a box closed without a choice.
    return messageBox(parent, caption, text, icon, QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::No) == QMessageBox::Yes;
}

} // namespace crm::ui
