#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>

class QDialog;
class QWidget;

namespace crm::client {

class TFrm_Main;

// Where the main window finds the windows its commands open. Each window plugs in here under
// its class name when it is built (registerClientWindows); a command whose window is not
// registered does nothing. Tests register stand-ins the same way.
class ClientWindows
{
public:
    // A modal window, created anew for every showing and destroyed afterwards. The argument is
    // what the command hands over before showing: an editor's mode (1 add, 0 edit), a code
    // table's kind ("10"), the transfer window's mode, a field-display key ("custom").
    using ModalFactory = std::function<QDialog*(TFrm_Main& main, const QVariant& argument)>;
    // A child window of the main window's area, at most one per class.
    using ChildFactory = std::function<QWidget*(TFrm_Main& main)>;
    // A command that is more than showing one window (exports, printing, backup).
    using Routine = std::function<void(TFrm_Main& main)>;

    void setModal(const QString& windowClass, ModalFactory make);
    void setChild(const QString& windowClass, ChildFactory make);
    void setRoutine(const QString& command, Routine run);

    ModalFactory modal(const QString& windowClass) const { return m_modal.value(windowClass); }
    ChildFactory child(const QString& windowClass) const { return m_child.value(windowClass); }
    Routine routine(const QString& command) const { return m_routines.value(command); }

private:
    QHash<QString, ModalFactory> m_modal;
    QHash<QString, ChildFactory> m_child;
    QHash<QString, Routine> m_routines;
};

// The windows built so far; the main window calls it once when it is created.
void registerClientWindows(ClientWindows& windows);

} // namespace crm::client
