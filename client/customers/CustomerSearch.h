#pragma once

#include "client/core/SessionContext.h"
#include "common/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

// The customer picker's statement and its one write, without widgets: the window collects the
// search fields into a CustomerSearch and the selected rows into a list of codes.
namespace crm::client::customers {

// The most rows a search lists; an empty search over a large database stays instant and the
// window says that more rows matched.
inline constexpr int kPickLimit = 500;

struct CustomerSearch
{
    QString codes;          // 客户编号: numbers separated by "," or "，"
    QString names;          // 客户名称: names separated the same way
    bool fuzzy = true;      // 模糊查询: a name matches anywhere in the company name
    QString address;        // 客户地址: matches anywhere in the address
    QString extraCondition; // the caller's own SQL (" and ..."), appended as it is
    // Set: a fuzzy name is looked up through the company name's substring indexes on this
    // connection's engine; unset: a plain like.
    const db::Connection* indexed = nullptr;
};

// The pieces of a multi-term field: split at "," and "，", each trimmed, empty ones dropped.
QStringList searchPieces(const QString& text);

// Whether the session's role sees customers of every category.
bool seesEveryCategory(const SessionContext& session);

// The statement of a search, or the message that refuses it (a code that is not a number).
struct CustomerQuery
{
    QString sql = {}; // the rows, ordered by code, at most limit of them
    // One code when more rows than the limit match ("... limit 1 offset limit").
    QString more = {};
    QString error = {}; // non-empty: show it, run nothing
};
CustomerQuery customerSearchSql(const CustomerSearch& search, const SessionContext& session,
                                int limit = kPickLimit);

} // namespace crm::client::customers
