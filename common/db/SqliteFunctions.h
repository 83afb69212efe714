#pragma once

#include <QCollator>
#include <QDateTime>
#include <QString>

struct sqlite3;

namespace crm::db {

// The functions that the portable SQL dialect relies on and SQLite lacks:
//   RemoveKeyWords(name)      name without any T_KeyWords.F_Name (longest words first, ties by
//                             F_ID), blanks trimmed; NULL stays NULL
//   datediff(unit, a, b)      boundaries of unit crossed from a to b, as SQL Server counts them
//   chr(code)                 the character of a code point, as PostgreSQL's chr (sql::q
//                             writes a backslash as chr(92))
// and the collation
//   zh                        pinyin order, case-insensitive: pinyinCollator()'s
// PostgreSQL gets the first two and the collation from the schema.
void registerCrmSqliteFunctions(sqlite3* db);

// The order texts are shown in (Chinese, pinyin; case-insensitive), on the screen and in the
// database (collate zh).
QCollator pinyinCollator();

// The arithmetic behind datediff, shared with tests. Units: year/yy/yyyy, quarter/qq/q,
// month/mm/m, week/wk/ww, day/dd/d, hour/hh, minute/mi/n, second/ss/s. ok=false when the unit
// is unknown.
qint64 dateDiff(const QString& unit, const QDateTime& a, const QDateTime& b, bool* ok);
QDateTime parseSqlDateTime(const QString& text); // the forms the dialect writes; invalid else

} // namespace crm::db
