#pragma once

#include "common/db/Connection.h"

#include <QString>

#include <array>

namespace crm::client {

constexpr int kRightCount = 100;
constexpr int kModuleCount = 9;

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
    // Booths, catalogue, meetings, staff, rental, building, hotel, other fees, finance.
    std::array<bool, kModuleCount> modules{};
    QString custKindFilter; // " and F_Custkind=0 ", " and F_Custkind=1 " or empty
    QString sortText;

    bool right(int n) const { return n >= 1 && n <= kRightCount && rights[size_t(n)]; }
};

// Right n is the Authority of the user's n-th T_UserAuthority row in UserAuthorityID order;
// rights without a row stay false. "Admin" (exactly so spelt) holds every right.
std::array<bool, kRightCount + 1> loadRightFlags(db::Connection& conn, const QString& userName);

// The category codes of the user's rows in limits or Alllimits ("01-甲" gives 01), joined by
// ","; "00" when there are none.
QString categoryList(db::Connection& conn, const QString& table, const QString& userName);

} // namespace crm::client
