/*
 * Registers two modal window factories and the exhibition picker with the client's window
 * registry. Each factory builds its dialog, runs prepare, and hands ownership over by releasing
 * the unique_ptr. The picker chooses between the management window in picking mode and the search
 * dialog. It runs the chosen dialog modally and reports the chosen code and name, or nothing when
 * the dialog was not accepted.
 */
#include "client/exhibition/ExhibitionWindows.h"

#include "client/core/Names.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "client/exhibition/TFrm_Exhibition.h"
#include "client/exhibition/TfrmSearchExhibit.h"

namespace crm::client {

void registerExhibitionWindows(ClientWindows& windows)
{
    windows.setModal(names::TFrm_Exhibition, [](WindowHost& host, const QVariant&) {
        auto window = std::make_unique<TFrm_Exhibition>(host, host.hostWidget());
        // prepare runs while the unique_ptr still owns the window, so an exception from it deletes
        // the window before leaving the factory.
        window->prepare();
        return static_cast<QDialog*>(window.release());
    });
    windows.setModal(names::TfrmSearchExhibit, [](WindowHost& host, const QVariant&) {
        auto window = std::make_unique<TfrmSearchExhibit>(host.data().connection(), host.session(),
                                                          host.hostWidget());
        window->prepare();
        return static_cast<QDialog*>(window.release());
    });

    // Either window picks: the search for the service editors and summaries, the exhibitions
    // window in its picking mode for the pictures.
    windows.pickers().exhibition.set(
        [](WindowHost& host,
           const ExhibitionPickRequest& request) -> std::optional<PickedExhibition> {
            std::optional<PickedExhibition> picked;
            // fromManagement selects the exhibitions window with its editing actions disabled; any
            // other request gets the search dialog.
            if (request.fromManagement) {
                auto window = std::make_unique<TFrm_Exhibition>(host, host.hostWidget());
                window->setPicking(true);
                window->prepare();
                runModal(window.release(), {}, [&](QDialog& d, int result) {
                    auto& w = static_cast<TFrm_Exhibition&>(d);
                    if (result == QDialog::Accepted)
                        picked = PickedExhibition{w.chosenCode(), w.chosenName()};
                });
                return picked;
            }
            auto window = std::make_unique<TfrmSearchExhibit>(host.data().connection(),
                                                              host.session(), host.hostWidget());
            window->prepare();
            runModal(window.release(), {}, [&](QDialog& d, int result) {
                auto& w = static_cast<TfrmSearchExhibit&>(d);
                // An accepted search with no chosen name counts as no pick.
                if (result == QDialog::Accepted && !w.chosenName().isEmpty())
                    picked = PickedExhibition{w.chosenCode(), w.chosenName()};
            });
            return picked;
        });
}

} // namespace crm::client
