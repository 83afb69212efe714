#include "client/customers/CustomersWindows.h"

#include "client/core/Names.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "client/customers/TFrm_Stow.h"
#include "client/customers/TFrm_Tree.h"

#include <memory>

namespace crm::client {

void registerCustomersWindows(ClientWindows& windows)
{
    // Groups: managing from the main window; a change rebuilds the centre's group tree.
    windows.setModal(names::TFrm_Tree, [](WindowHost& host, const QVariant&) {
        auto w = std::make_unique<TFrm_Tree>(host.data().connection(), host.session(),
                                             host.projectGroup(), host.hostWidget());
        w->prepare();
        TFrm_Tree* tree = w.get();
        QObject::connect(tree, &QDialog::finished, tree, [&host, tree] {
            if (!tree->changed())
                return;
            if (auto* holder = dynamic_cast<GroupTreeHolder*>(host.data().centre()))
                holder->rebuildGroupTree();
        });
        return static_cast<QDialog*>(w.release());
    });
    windows.pickers().group.setDialog(
        [](WindowHost& host, const GroupPickRequest& request) {
            auto w = std::make_unique<TFrm_Tree>(host.data().connection(), host.session(),
                                                 request.projectGroup.value_or(host.projectGroup()),
                                                 host.hostWidget());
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
            w->setPicking(true);
            w->prepare();
            return w;
        },
        [](TFrm_Stow& w) { return w.picked(); });
}

} // namespace crm::client
