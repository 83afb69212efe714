/*
 * Registers the factories of two modal windows, the settings window and the about box, with the
 * client's window list. Each factory receives the host, ignores its QVariant argument and returns
 * a new dialog.
 */
#include "client/core/CoreWindows.h"

#include "client/core/Domain.h"
#include "client/core/Names.h"
#include "client/core/TFrm_Data.h"
#include "client/core/TFrm_Softinfo.h"
#include "client/core/TFrm_Splash.h"
#include "client/core/WindowHost.h"

#include <memory>

namespace crm::client {

void registerCoreWindows(ClientWindows& windows)
{
    windows.setModal(names::TFrm_Softinfo, [](WindowHost& host, const QVariant&) {
        auto w = std::make_unique<TFrm_Softinfo>(host.data().connection(), host.session(),
                                                 host.hostWidget(),
                                                 &host.data().dataset(datasets::Qry_Custom));
        // The callback holds the host by reference, so the host must outlive the dialog. It
        // reapplies the module switches whenever the settings window reports a change.
        w->setModulesChanged([&host] { host.applyModuleSwitches(); });
        w->prepare();
        // Ownership leaves the unique_ptr here and passes to whoever called the factory.
        return static_cast<QDialog*>(w.release());
    });
    // 关于系统: the splash picture without its progress line.
    windows.setModal(names::TFrm_Splash, [](WindowHost& host, const QVariant&) {
        auto* splash = new TFrm_Splash(host.hostWidget());
        splash->setProgressVisible(false);
        return static_cast<QDialog*>(splash);
    });
}

} // namespace crm::client
