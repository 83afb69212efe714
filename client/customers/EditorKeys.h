#pragma once

class QKeyEvent;
class QWidget;

// Keys the customer and contact editors handle alike.
namespace crm::client::customers {

// What Enter does in an editor: on a push button it presses it, in a memo it starts a new
// line (None: the control's own handling), anywhere else it moves on to the next field, as
// Tab does, and never presses the dialog's default button behind the user's back.
enum class EnterAction { None, MoveOn, Press };
EnterAction enterAction(const QKeyEvent& event, const QWidget* focus);

} // namespace crm::client::customers
