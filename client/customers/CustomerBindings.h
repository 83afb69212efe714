#pragma once

#include "common/ui/FieldBinding.h"

#include <QPoint>
#include <QStringList>

#include <vector>

// The customer editor's fields as data, and the placement of its field panels.
namespace crm::client::customers {

// Every field of the customer editor, one row each: control, Custom column, kind, GBK bytes,
// caption, and how the control is made. slot is the field panel that holds the control (1 to
// 26, its default position; the first row of a slot gives the panel its caption, the first
// one the field configuration may hide decides whether the panel shows), 0 for the memo strip.
// The rows without a column are the editor's own: the code, the group, the favourite folder
// and the audit box. The labels named lbl_… are those of the duplicate group's fields: a
// double click on one offers the values of the customer's duplicate group.
const ui::BindingTable& customerBindings();
// The first contact entered with a new customer: Contact columns.
const ui::BindingTable& firstContactBindings();

// The Custom columns the editor sets itself, besides the bound ones.
inline constexpr char kCategoryColumn[] = "Category";
inline constexpr char kKindColumn[] = "F_Custkind";
inline constexpr char kFlagColumn[] = "F_Flag";
// The Custom columns the editor writes: its bound fields and the three above.
const QStringList& editorColumns();

// One small panel of the customer panel: its default position (1 to 26), its caption and the
// control that decides whether it is shown.
struct FieldPanelDef
{
    int tag;
    QString name;
    QString mainControl;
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
