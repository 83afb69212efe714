#include "client/centre/CentreWindows.h"

#include "client/centre/TFrm_Custom.h"
#include "client/centre/TFrm_CustomMain.h"
#include "client/centre/TFrm_FieldShow.h"
#include "client/centre/TFrm_Other.h"
#include "client/centre/TFrm_PickCode.h"
#include "client/centre/TFrm_S_Cust.h"
#include "client/core/CustomerViews.h"
#include "client/core/Domain.h"
#include "client/core/Helpers.h"
#include "client/core/Names.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "common/ui/DataGrid.h"
#include "common/ui/GridColumns.h"

#include <memory>
#include <stdexcept>

namespace crm::client {

namespace {

// The grid of the customer information centre that shows the table key's columns, rebuilt so
// that a changed visibility shows at once. Nothing to do while the centre is closed.
void rebuildCentreGrid(WindowHost& host, const QString& tableKey)
{
    CustomerCentreView* centre = host.data().centre();
    if (!centre)
        return;
    const bool customers = tableKey.compare(QLatin1String("custom"), Qt::CaseInsensitive) == 0;
    if (customers && centre->rebuildOwnCustomerColumns())
        return;
    ui::DataGrid* grid = customers ? centre->customerGrid() : centre->contactGrid();
    if (!grid)
        return;
    db::Dataset& dataset =
        host.data().dataset(customers ? datasets::Qry_Cust : datasets::Qry_Contact);
    try {
        ui::BuildGridColumns(*grid, dataset, tableKey, host.data().connection());
    } catch (const std::exception& e) {
        showError(e, host.hostWidget());
    }
}

} // namespace

void registerCentreWindows(ClientWindows& windows)
{
    // Managing mode: the argument is the list's kind (CodeKind); without one the window says so
    // and does not open.
    windows.setModal(names::TFrm_PickCode, [](WindowHost& host, const QVariant& argument) {
        std::optional<CodeKind> kind;
        if (argument.metaType() == QMetaType::fromType<CodeKind>())
            kind = argument.value<CodeKind>();
        return static_cast<QDialog*>(
            TFrm_PickCode::forManaging(host.data().connection(), kind, host.hostWidget())
                .release());
    });
    windows.pickers().code.setDialog(
        [](WindowHost& host, const CodePickRequest& request) {
            return TFrm_PickCode::forPicking(host.data().connection(), request, host.hostWidget());
        },
        [](TFrm_PickCode& d) { return d.picked(); });

    windows.setModal(names::TFrm_Other, [](WindowHost& host, const QVariant&) {
        auto w = std::make_unique<TFrm_Other>(host.data().connection(), host.hostWidget());
        w->prepare();
        return static_cast<QDialog*>(w.release());
    });

    // The argument is the grid's table key, "custom" or "contact".
    windows.setModal(names::TFrm_FieldShow, [](WindowHost& host, const QVariant& argument) {
        const QString key = argument.toString().trimmed();
        if (key.isEmpty())
            throw std::invalid_argument("TFrm_FieldShow needs a table key");
        auto w = std::make_unique<TFrm_FieldShow>(host.data().connection(), key, host.hostWidget());
        w->load();
        QObject::connect(w.get(), &QDialog::finished, w.get(),
                         [&host, key] { rebuildCentreGrid(host, key); });
        return static_cast<QDialog*>(w.release());
    });

    windows.setModal(names::TFrm_CustomMain, [](WindowHost& host, const QVariant&) {
        return static_cast<QDialog*>(
            new TFrm_CustomMain(host.data().connection(), host.hostWidget()));
    });

    // The customer information centre: one MDI child; it registers itself with the data module.
    windows.setChild(names::TFrm_Custom,
                     [](WindowHost& host) -> QWidget* { return new TFrm_Custom(host); });

    // Modeless: the main window keeps it and shows it again; its lists go to the centre.
    windows.setModal(names::TFrm_S_Cust, [](WindowHost& host, const QVariant&) {
        return static_cast<QDialog*>(new TFrm_S_Cust(
            host, [&host] { return dynamic_cast<CustomerListTarget*>(host.data().centre()); },
            host.hostWidget()));
    });
}

} // namespace crm::client
