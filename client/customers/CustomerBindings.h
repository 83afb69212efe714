#pragma once

#include "common/ui/FieldBinding.h"

#include <QPoint>

#include <vector>

// The customer editor's fields as data, and the placement of its field panels.
namespace crm::client::customers {

// Control, Custom column, kind, GBK bytes, caption. The code, the group, the audit state and
// the kind buttons are the editor's own.
const ui::BindingTable& customerBindings();

// One small panel of the customer panel: its default position (1 to 26), the control that
// decides whether it is shown, and its caption.
struct FieldPanelDef
{
    int tag;
    const char* name;
    const char* mainControl;
};
const std::vector<FieldPanelDef>& fieldPanels();

constexpr int kPanelWidth = 242;
constexpr int kPanelHeight = 20;

// Positions of the shown panels, in three columns of ceil(n / 3) each, n being every shown
// panel: ordered by tag, equal tags in the order given. Counting every shown panel (not only
// configured ones) keeps the columns from running over into each other.
std::vector<QPoint> placeFieldPanels(const std::vector<int>& tagsOfShownPanels);
// The customer panel's height for that many shown panels.
int customerPanelHeight(int shownPanels);

} // namespace crm::client::customers
