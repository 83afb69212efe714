/*
 * Registers the user list and the password change as modal windows on the client's window table.
 * Each factory builds its dialog on the host's connection, session, and widget and hands the
 * dialog to the caller.
 */
#include "client/rights/RightsWindows.h"

#include "client/core/Names.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "client/rights/TFrm_ChangePass.h"
#include "client/rights/TFrm_UserList.h"

#include <memory>

namespace crm::client {

void registerRightsWindows(ClientWindows& windows)
{
    // A factory that fails while filling its window throws; the command shows the error.
    windows.setModal(names::TFrm_UserList, [](WindowHost& host, const QVariant&) {
        // Held in a unique_ptr so that a throwing prepare() destroys the dialog; release() passes
        // ownership to the caller only after it succeeds.
        auto w = std::make_unique<TFrm_UserList>(host.data().connection(), host.session(),
                                                 host.hostWidget());
        w->setIndustryCode(host.industry());
        w->prepare();
        return static_cast<QDialog*>(w.release());
    });
    // The password window needs no preparation, so it is returned as constructed.
    windows.setModal(names::TFrm_ChangePass, [](WindowHost& host, const QVariant&) {
        return static_cast<QDialog*>(
            new TFrm_ChangePass(host.data().connection(), host.session(), host.hostWidget()));
    });
}

} // namespace crm::client
