#pragma once

#include "common/db/Connection.h"

#include <QString>

// The writes of the customer-group window, without widgets. Each write runs in one
// transaction; a refusal is returned as the message the window shows, and nothing is written.
// Database failures propagate as db::DbError.
namespace crm::client::groups {

// A group as the window collected it, texts as typed.
struct GroupValues
{
    QString code;
    QString name;
    QString project;
    QString limitDay; // contact cycle: "0" default, above 0 own, "-1" none; empty counts as 0
};

// The rules that need no database, in the order they are told: complete, digits, even length
// of at most twelve, a name and a contact cycle that can be stored. Empty when they pass.
QString checkGroupValues(const GroupValues& values);

// Adds the group. selectedCode is the group node selected in the tree (empty for a project
// node): a child group is added only under its parent, selected.
QString addGroup(db::Connection& conn, const GroupValues& values, const QString& selectedCode);

// Why the group cannot move to the project group of values (its parent group stays in another
// one); empty when it can, or when it does not move.
QString moveRefusal(db::Connection& conn, const GroupValues& values);

// What a move of the group to another project group takes along.
struct GroupMove
{
    int childGroups = 0;
    int customers = 0; // of the group and its child groups, the recycle bin's included
};
GroupMove groupMove(db::Connection& conn, const QString& code);

// Writes name, project and contact cycle of the group with the code. Moving it to another
// project moves its child groups and the customers of all of them with it, so that each
// customer's project group stays that of its group.
QString updateGroup(db::Connection& conn, const GroupValues& values);

enum class DeleteOutcome { Deleted, NotFound, HasChildren, HasCustomers };
// Deletes the group unless it has child groups or customers (the recycle bin's included).
DeleteOutcome deleteGroup(db::Connection& conn, const QString& code);

// The message a refused deletion shows.
QString deleteRefusal(DeleteOutcome outcome);

} // namespace crm::client::groups
