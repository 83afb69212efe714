#include "client/rights/RoleRules.h"

namespace crm::client::roles {

bool mayAssignRole(const QString& sessionRole, const QString& chosenRole)
{
    if (sessionRole == manager())
        return chosenRole != superAdmin();
    if (sessionRole == plainUser())
        return chosenRole != superAdmin() && chosenRole != manager();
    return true;
}

bool mayEditUserOfRole(const QString& sessionRole, const QString& accountRole)
{
    // The same lines as for assigning: nobody edits an account above the own role.
    return mayAssignRole(sessionRole, accountRole);
}

} // namespace crm::client::roles
