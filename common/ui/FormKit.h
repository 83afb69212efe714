#pragma once

#include <QMessageBox>
#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialog;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// Small helpers for building editor windows in code: controls carry the names the field
// configuration and the tests look them up by, buttons sit in a row whose default button is
// never a destructive one, and captions and fields are laid out in form rows.
namespace crm::ui {

template <class W> W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QLineEdit* lineEdit(const QString& name, QWidget* parent = nullptr);
QCheckBox* checkBox(const QString& name, const QString& caption, QWidget* parent = nullptr);
QComboBox* comboBox(const QString& name, bool editable = false, QWidget* parent = nullptr);

// Default: pressed by Enter anywhere in the window. Destructive: deletes or discards; never
// pressed by Enter. Normal: only by a click or its own shortcut.
enum class ButtonRole { Normal, Default, Destructive };

// A row of buttons, right-aligned. Every button is added with auto-default off, so that Qt
// does not make the first one in the focus chain (often 删除) the default of the dialog.
class ButtonRow
{
public:
    ButtonRow();
    QPushButton* add(const QString& name, const QString& caption,
                     ButtonRole role = ButtonRole::Normal, QWidget* parent = nullptr);
    QHBoxLayout* layout() const { return m_layout; }
    const std::vector<QPushButton*>& buttons() const { return m_buttons; }

private:
    QHBoxLayout* m_layout;
    std::vector<QPushButton*> m_buttons;
};

// Caption and field pairs, one per row, captions right-aligned.
QFormLayout* formRows(std::initializer_list<std::pair<QString, QWidget*>> rows,
                      QWidget* parent = nullptr);

// A delete (or other destructive) question: Yes and No, with No as the default button, so
// that Enter never confirms it. True when the user answered Yes.
bool confirmDestructive(QWidget* parent, const QString& caption, const QString& text,
                        QMessageBox::Icon icon = QMessageBox::Question);

} // namespace crm::ui
