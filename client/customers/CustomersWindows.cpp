/*
 * Registers with ClientWindows the factories for this folder's windows: modal dialogs by name, the
 * customer and contact editors under their record kind's editor name, and picker dialogs, each
 * paired with a reader that turns the closed dialog into the picked value. Modal and editor
 * factories build the window on the host widget, call prepare() where the class has one, and give
 * up ownership as a plain QDialog pointer. Picker factories return the unique_ptr instead. The
 * customer selection, group tree and favourites classes each serve both roles; the tree and
 * favourites pickers switch on picking mode.
 */
#include "client/customers/CustomersWindows.h"

#include "client/core/Domain.h"
#include "client/core/Names.h"
#include "client/core/RecordKinds.h"
#include "client/core/SessionContext.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "client/customers/TFrm_AddContact.h"
#include "client/customers/TFrm_AddCust.h"
#include "client/customers/TFrm_SelectCust.h"
#include "client/customers/TFrm_Stow.h"
#include "client/customers/TFrm_Tree.h"
#include "client/customers/TfrmSelectLinkMan.h"

#include <memory>

namespace crm::client {

namespace {

// Shared by the modal selection window, which passes an empty request (no extra condition, no
// branch parent, no duplicates: the plain list), and by the customer picker.
std::unique_ptr<TFrm_SelectCust> makeSelectCust(WindowHost& host,
                                                const CustomerPickRequest& request)
{
    auto d = std::make_unique<TFrm_SelectCust>(host.data().connection(), host.session(),
                                               host.hostWidget());
    d->setExtraCondition(request.extraCondition);
    // A branchParent of 0 means the request is not about branches.
    if (request.branchParent != 0) {
        // The branch store announces each new branch: the shared list reads those rows again.
        d->setBranchParent(request.branchParent, request.branchParentName);
    }
    // A non-empty list makes the dialog show just those customer codes, as the duplicate warnings
    // ask for.
    if (!request.duplicates.isEmpty())
        d->showDuplicates(request.duplicates);
    return d;
}

} // namespace

void registerCustomersWindows(ClientWindows& windows)
{
    windows.setModal(names::TFrm_SelectCust, [](WindowHost& host, const QVariant&) {
        // release() ends the unique_ptr's ownership, so the dialog is not deleted when this lambda
        // returns.
        return static_cast<QDialog*>(makeSelectCust(host, {}).release());
    });
    windows.pickers().customer.setDialog(makeSelectCust,
                                         [](TFrm_SelectCust& d) -> std::optional<PickedCustomer> {
                                             // An empty chosen code means no customer was taken,
                                             // so the picker yields nothing rather than an empty
                                             // customer.
                                             if (d.chosenCode().isEmpty())
                                                 return std::nullopt;
                                             return PickedCustomer{d.chosenCode(), d.chosenName()};
                                         });

    // Keyed by the record kind's editor name, so anything that opens a customer by its kind
    // reaches this factory.
    windows.setEditor(QString::fromLatin1(recordKindInfo(RecordKind::Customer).editor),
                      [](WindowHost& host, EditorMode mode) {
                          auto w = std::make_unique<TFrm_AddCust>(host, mode, host.hostWidget());
                          w->prepare();
                          return static_cast<QDialog*>(w.release());
                      });

    // Groups: managing from the main window; the group store announces its changes, which the
    // centre follows by rebuilding its group tree.
    windows.setModal(names::TFrm_Tree, [](WindowHost& host, const QVariant&) {
        auto w = std::make_unique<TFrm_Tree>(host.data().connection(), host.session(),
                                             host.projectGroup(), host.hostWidget());
        w->prepare();
        return static_cast<QDialog*>(w.release());
    });
    windows.pickers().group.setDialog(
        [](WindowHost& host, const GroupPickRequest& request) {
            // A request without a project group falls back to the host's current one.
            auto w = std::make_unique<TFrm_Tree>(host.data().connection(), host.session(),
                                                 request.projectGroup.value_or(host.projectGroup()),
                                                 host.hostWidget());
            // The same tree window as the managing one, in picking mode; the reader returns
            // picked().
            w->setPicking(true);
            w->prepare();
            return w;
        },
        [](TFrm_Tree& w) { return w.picked(); });

    // Favourites.
    windows.setModal(names::TFrm_Stow, [](WindowHost& host, const QVariant&) {
        auto w = std::make_unique<TFrm_Stow>(host.data().connection(), host.session(),
                                             host.hostWidget());
        w->prepare();
        return static_cast<QDialog*>(w.release());
    });
    windows.pickers().favouriteFolder.setDialog(
        [](WindowHost& host, const FolderPickRequest&) {
            auto w = std::make_unique<TFrm_Stow>(host.data().connection(), host.session(),
                                                 host.hostWidget());
            // As with groups: the favourites window in picking mode, read back through picked().
            w->setPicking(true);
            w->prepare();
            return w;
        },
        [](TFrm_Stow& w) { return w.picked(); });

    windows.setEditor(QString::fromLatin1(recordKindInfo(RecordKind::Contact).editor),
                      [](WindowHost& host, EditorMode mode) {
                          // The contact editor gets the whole data object and the session's user
                          // name rather than a bare connection.
                          auto w = std::make_unique<TFrm_AddContact>(
                              host.data(), host.session().userName, mode, host.hostWidget());
                          w->prepare();
                          return static_cast<QDialog*>(w.release());
                      });
    windows.pickers().contactChoice.setDialog(
        [](WindowHost& host, const ContactChoiceRequest& request) {
            auto d = std::make_unique<TfrmSelectLinkMan>(host.hostWidget());
            // An empty caption keeps the dialog's own title.
            if (!request.caption.isEmpty())
                d->setWindowTitle(request.caption);
            d->setItems(request.items);
            return d;
        },
        [](TfrmSelectLinkMan& d) { return PickedContactChoice{d.choice()}; });
}

} // namespace crm::client
