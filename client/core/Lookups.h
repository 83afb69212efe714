#pragma once

#include "client/core/Domain.h"
#include "common/db/Connection.h"

#include <QStringList>

class QComboBox;

// The lists that many windows offer, each read in one place and in one order: the project
// groups, the users who may log in, and the names of a code-table vocabulary.
namespace crm::client::lookups {

// The project groups (T_Project.F_Name) in the order they were made.
QStringList projectGroups(db::Connection& conn);
// The users who may log in (admin.IsUser=1) in the order they were made.
QStringList activeUsers(db::Connection& conn);
// The names of a code-table vocabulary (T_Code.F_Name of the kind's F_Item), by code.
QStringList codeNames(db::Connection& conn, CodeKind kind);

// Replaces the combo box's entries with the list; the text shown before stays shown (an
// editable box keeps it as its text, a list box selects it when the list has it).
void fill(QComboBox& combo, const QStringList& entries);

} // namespace crm::client::lookups
