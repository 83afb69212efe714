#pragma once

#include "client/core/Domain.h"
#include "common/db/Connection.h"

#include <QString>

#include <array>

namespace crm::client {

// The per-login state every window reads to filter its SQL and enable its commands. Filled by
// each successful login, replaced by the next one, never cleared.
struct SessionContext
{
    QString userName;                                  // trimmed, at most 50 GBK bytes
    QString roleName;                                  // admin.PartName
    QString project;                                   // admin.F_Project
    bool mayCrossProjects = false;                     // F_ProjectFlag
    bool onlyManagesExhibition = false;                // F_OnlyManaExhibit
    int permit = 0;                                    // 1: own records only
    QString operableCategories = QStringLiteral("00"); // "01,0102"; "00" matches no category
    QString visibleCategories = QStringLiteral("00");
    std::array<bool, kRightCount + 1> rights{}; // index 1..100; 0 unused
    std::array<bool, kModuleCount> modules{};   // by Module
    CustomerKindFilter customerKinds = CustomerKindFilter::All;
    // The same choice as the condition the centre's lists still read; setCustomerKinds keeps
    // the two together until they read customerKinds.
    QString custKindFilter;
    QString sortText;

    bool right(Right r) const { return rights[size_t(rightNumber(r))]; }
    // By number, for the centre's layout until it names its rights.
    bool right(int n) const { return n >= 1 && n <= kRightCount && rights[size_t(n)]; }
    bool module(Module m) const { return modules[size_t(m)]; }

    Role role() const { return roleFromName(roleName); }
    bool isSuperAdmin() const { return role() == Role::SuperAdmin; }
    bool isManager() const { return role() == Role::Manager; }
    bool isPlainUser() const { return role() == Role::PlainUser; }
    bool isBuiltInAccount() const { return client::isBuiltInAccount(userName); }

    void setCustomerKinds(CustomerKindFilter filter);
};

// Right n is the Authority of the user's n-th T_UserAuthority row in UserAuthorityID order;
// rights without a row stay false. The built-in account holds every right.
std::array<bool, kRightCount + 1> loadRightFlags(db::Connection& conn, const QString& userName);

// The category codes of the user's rows in limits or Alllimits ("01-甲" gives 01), joined by
// ","; "00" when there are none.
QString categoryList(db::Connection& conn, const QString& table, const QString& userName);

} // namespace crm::client
