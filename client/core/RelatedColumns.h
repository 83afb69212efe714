#pragma once

#include "client/core/RecordKinds.h"
#include "client/core/SessionContext.h"
#include "common/ui/DataGrid.h"

#include <vector>

// The columns of the related-record tabs, with their money and date formats, in one table for
// the customer information centre and the customer editor; a column may be shown by one of
// them only.
namespace crm::client {

enum class RelatedWindow { Centre, Editor };

// The kind's tab columns in that window, in order. Empty for the contacts, whose columns come
// from the column configuration, and for kinds without a tab.
std::vector<ui::GridColumn> relatedColumns(RecordKind kind, RelatedWindow window);

// Whether the kind's tab is shown to the session, in the centre and the editor alike: its right,
// its service module and, for the services of exhibitors only, the exhibitors shown.
bool relatedTabShown(RecordKind kind, const SessionContext& session, bool exhibitorsShown);

} // namespace crm::client
