#include "ClientWindows.h"

namespace crm::client {

void ClientWindows::setModal(const QString& windowClass, ModalFactory make)
{
    m_modal.insert(windowClass, std::move(make));
}

void ClientWindows::setChild(const QString& windowClass, ChildFactory make)
{
    m_child.insert(windowClass, std::move(make));
}

void ClientWindows::setRoutine(const QString& command, Routine run)
{
    m_routines.insert(command, std::move(run));
}

void registerClientWindows(ClientWindows& windows)
{
    // Each window's issue adds its line here, for example
    //   windows.setModal("TFrm_UserList", [](TFrm_Main& m, const QVariant&) {
    //       return new TFrm_UserList(&m); });
    // The class names the commands ask for are listed in docs/client.md.
    Q_UNUSED(windows);
}

} // namespace crm::client
