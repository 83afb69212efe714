/*
 * Fills the registry the main window's commands look up by window class or command name. Each
 * setter inserts into its own hash, and a second entry under the same key replaces the first.
 * registerClientWindows adds three modal factories. Each builds its dialog on the main window's
 * connection and session, with the main window as parent, prepares it and returns it.
 */
#include "client/main/ClientWindows.h"

#include "client/core/TFrm_Data.h"
#include "client/core/TFrm_Softinfo.h"
#include "client/main/TFrm_Main.h"
#include "client/rights/TFrm_ChangePass.h"
#include "client/rights/TFrm_UserList.h"

#include <memory>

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
    // The class names the commands ask for are listed in docs/client.md. A factory that fails
    // while filling its window throws; the command shows the error.
    windows.setModal(QStringLiteral("TFrm_UserList"), [](TFrm_Main& m, const QVariant&) {
        // The dialog stays owned by unique_ptr until prepare() succeeds, so a throwing prepare
        // deletes it before the error reaches the command.
        auto w = std::make_unique<TFrm_UserList>(m.data().connection(), m.session(), &m);
        w->setIndustryCode(m.industry());
        w->prepare();
        return static_cast<QDialog*>(w.release());
    });
    windows.setModal(QStringLiteral("TFrm_ChangePass"), [](TFrm_Main& m, const QVariant&) {
        return static_cast<QDialog*>(new TFrm_ChangePass(m.data().connection(), m.session(), &m));
    });
    windows.setModal(QStringLiteral("TFrm_Softinfo"), [](TFrm_Main& m, const QVariant&) {
        auto w = std::make_unique<TFrm_Softinfo>(m.data().connection(), m.session(), &m,
                                                 &m.data().dataset(QStringLiteral("Qry_Custom")));
        // The callback keeps a reference to the main window, which is also the dialog's parent.
        w->setModulesChanged([&m] { m.applyModuleSwitches(); });
        w->prepare();
        return static_cast<QDialog*>(w.release());
    });
}

} // namespace crm::client
