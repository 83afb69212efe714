#include "client/customers/CustomersWindows.h"

#include "client/core/Names.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "client/customers/TFrm_SelectCust.h"

namespace crm::client {

namespace {

std::unique_ptr<TFrm_SelectCust> makeSelectCust(WindowHost& host,
                                                const CustomerPickRequest& request)
{
    auto d = std::make_unique<TFrm_SelectCust>(host.data().connection(), host.session(),
                                               host.hostWidget());
    d->setExtraCondition(request.extraCondition);
    if (request.branchParent != 0) {
        d->setBranchParent(request.branchParent, request.branchParentName);
        TFrm_Data* data = &host.data();
        d->setAfterBranches([data] {
            db::Dataset& customers = data->dataset(QStringLiteral("Qry_Cust"));
            if (customers.isOpen())
                customers.requery();
        });
    }
    if (!request.duplicates.isEmpty())
        d->showDuplicates(request.duplicates);
    return d;
}

} // namespace

void registerCustomersWindows(ClientWindows& windows)
{
    windows.setModal(names::TFrm_SelectCust, [](WindowHost& host, const QVariant&) {
        return static_cast<QDialog*>(makeSelectCust(host, {}).release());
    });
    windows.pickers().customer.setDialog(makeSelectCust,
                                         [](TFrm_SelectCust& d) -> std::optional<PickedCustomer> {
                                             if (d.chosenCode().isEmpty())
                                                 return std::nullopt;
                                             return PickedCustomer{d.chosenCode(), d.chosenName()};
                                         });
}

} // namespace crm::client
