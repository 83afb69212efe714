#include "client/rights/RoleRules.h"

namespace crm::client::roles {

bool mayAssignRole(const QString& sessionRole, const QString& chosenRole)
{
    const Role chosen = roleFromName(chosenRole);
    switch (roleFromName(sessionRole)) {
    case Role::Manager:
        return chosen != Role::SuperAdmin;
    case Role::PlainUser:
        return chosen != Role::SuperAdmin && chosen != Role::Manager;
    case Role::SuperAdmin:
    case Role::Other:
        break;
    }
    return true;
}

bool mayEditUserOfRole(const QString& sessionRole, const QString& accountRole)
{
    // The same lines as for assigning: nobody edits an account above the own role.
    return mayAssignRole(sessionRole, accountRole);
}

} // namespace crm::client::roles
