#pragma once

#include "common/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

// The tables of the database as data: one list, rendered for each engine, so that SQLite and
// PostgreSQL cannot drift apart and check() compares a database against the same list.
namespace crm::database {

enum class ColumnKind {
    Key,      // integer identity, the table's primary key
    Int,      // whole number
    Bool,     // 0/1
    Money,    // exact amount
    Number,   // measured quantity (metres, square metres, counts that may be fractional)
    Text,     // character data of a fixed width (width counts GBK bytes)
    LongText, // text column: shown in grids through a cut-down "_str" companion
    DateTime,
    Date, // date only
    Time, // time of day, written as 'hh:mm:ss'
    Blob,
};

struct ColumnDef
{
    QString name;
    ColumnKind kind = ColumnKind::Text;
    int width = 0;        // Text only
    QString defaultValue; // SQL literal, empty = none
    int sinceVersion = 1; // the migration that adds the column to an existing table
    bool derived = false; // kept by the database from other columns: never written
};

struct TableDef
{
    QString name;
    QList<ColumnDef> columns;
    int sinceVersion = 1; // the migration that creates the table

    const ColumnDef* column(const QString& name) const; // case-insensitive
    QString keyColumn() const;
};

struct IndexDef
{
    QString name;
    QString table;
    QStringList columns;
    bool unique = false;
    int sinceVersion = 1;
};

// A column searched for any part of its text ("like '%x%'") through a trigram index: on SQLite
// an FTS5 table with the trigram tokenizer, kept current by triggers on the table; on
// PostgreSQL a gin index with pg_trgm's gin_trgm_ops.
struct SubstringIndexDef
{
    QString table;
    QString key; // the table's integer key, the FTS table's rowid
    QString column;
    QString ftsTable; // SQLite
    QString pgIndex;  // PostgreSQL
    int sinceVersion = 1;
    // Texts of two characters have no trigram: a table of the column's two-character runs
    // (F_Token, lower-cased as like/ilike compare them; F_Key the row's key), both engines,
    // kept by triggers.
    QString bigramTable;
    int bigramSinceVersion = 10;
};
const QList<SubstringIndexDef>& substringIndexes();
// The statements that create the index on an engine and fill it from the rows already there.
QStringList createSubstringIndexSql(const SubstringIndexDef& index, db::Engine engine);
// The same for the two-character table, its triggers and its rows.
QStringList createBigramIndexSql(const SubstringIndexDef& index, db::Engine engine);

// Every table and index of the current version, in creation order.
const QList<TableDef>& schemaTables();
const QList<IndexDef>& schemaIndexes();
const TableDef* findTable(const QString& name); // case-insensitive

// True for the text columns that grids show through a companion column; on PostgreSQL every
// character column is citext, so the type alone cannot tell.
bool isLongText(const QString& table, const QString& column);

// A column name as written in DDL and statements: "date" and "from" need quotes.
QString columnSql(const QString& name);

QString createTableSql(const TableDef& table, db::Engine engine);
QString addColumnSql(const QString& table, const ColumnDef& column, db::Engine engine);
QString createIndexSql(const IndexDef& index);
QString columnTypeSql(const ColumnDef& column, db::Engine engine);

} // namespace crm::database
