/*
 * Decides what Enter or Return does from the focused widget: nothing without focus or in a plain
 * or rich text edit, a press on a push button, otherwise moving on.
 */
#include "client/customers/EditorKeys.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace crm::client::customers {

EnterAction enterAction(const QKeyEvent& event, const QWidget* focus)
{
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
        return EnterAction::None;
    if (!focus || qobject_cast<const QPlainTextEdit*>(focus) ||
        qobject_cast<const QTextEdit*>(focus))
        return EnterAction::None;
    if (qobject_cast<const QPushButton*>(focus))
        return EnterAction::Press;
    return EnterAction::MoveOn;
}

} // namespace crm::client::customers
