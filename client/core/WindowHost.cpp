/*
 * Keeps the factories for modal windows, child windows and routines, each keyed by class or
 * command name, and runs a single dialog modally. Every setter, and clear, calls the change
 * callback after updating the maps.
 */
#include "client/core/WindowHost.h"

#include "common/ui/Ports.h"

#include <QDialog>
#include <QPointer>
#include <QScopeGuard>

#include <stdexcept>

namespace crm::client {

void ClientWindows::setModal(const QString& windowClass, ModalFactory make)
{
    m_modal.insert(windowClass, std::move(make));
    changed();
}

void ClientWindows::setEditor(const QString& windowClass, EditorFactory make)
{
    setModal(windowClass,
             [make = std::move(make), windowClass](WindowHost& host, const QVariant& argument) {
                 // An editor registered as a modal accepts only an EditorMode argument; any other
                 // argument throws invalid_argument naming the window class.
                 if (argument.metaType() != QMetaType::fromType<EditorMode>())
                     throw std::invalid_argument(windowClass.toStdString() +
                                                 " opens only to add, edit or view");
                 return make(host, argument.value<EditorMode>());
             });
}

void ClientWindows::setChild(const QString& windowClass, ChildFactory make)
{
    m_child.insert(windowClass, std::move(make));
    changed();
}

void ClientWindows::setRoutine(const QString& command, Routine run)
{
    m_routines.insert(command, std::move(run));
    changed();
}

void ClientWindows::clear()
{
    m_modal.clear();
    m_child.clear();
    m_routines.clear();
    // The pickers are reset along with the three maps.
    m_pickers = Pickers();
    changed();
}

bool ClientWindows::has(const QString& name) const
{
    return m_modal.contains(name) || m_child.contains(name) || m_routines.contains(name);
}

void ClientWindows::changed() const
{
    if (m_changed)
        m_changed();
}

int runModal(QDialog* dialog, const std::function<void(QDialog&)>& prepare,
             const std::function<void(QDialog&, int)>& read)
{
    // A null dialog returns -1 without calling prepare or read.
    if (!dialog)
        return -1;
    QPointer<QDialog> guard = dialog;
    // Also when preparing or showing fails: the dialog was made for this one showing.
    const auto cleanup = qScopeGuard([&guard] { delete guard.data(); });
    if (prepare)
        prepare(*dialog);
    const int result = ui::dialogs().exec(*dialog);
    // The guard turns null if the dialog is deleted during exec; read is then skipped, and the
    // cleanup deletes nothing.
    if (read && guard)
        read(*guard, result);
    return result;
}

} // namespace crm::client
