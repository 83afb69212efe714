#pragma once

#include "common/ProductLine.h"
#include "common/SqlText.h"
#include "common/db/Connection.h"

#include <QStringList>

// The product line a database belongs to, kept in its settings row (Info.F_ProductLine):
// written by `crmdb init --line` and changed by `crmdb line`. The console reads it so that a
// console of the generic line, started on an exhibition database, leaves its modules alone.
namespace crm {

// The nine service-module switches of the settings row.
inline const QStringList& serviceModuleSwitches()
{
    static const QStringList columns{
        QStringLiteral("F_UseExhibit"),     QStringLiteral("F_UseHuikan"),
        QStringLiteral("F_UseCommunion"),   QStringLiteral("F_UsePerson"),
        QStringLiteral("F_UseExhibitTool"), QStringLiteral("F_UseBuild"),
        QStringLiteral("F_UseHotel"),       QStringLiteral("F_UseOtherconfirm"),
        QStringLiteral("F_UseFinance")};
    return columns;
}

// The stored line; empty when the settings row has none (no row, or no value).
inline QString databaseLine(db::Connection& conn)
{
    return conn.scalar(QStringLiteral("select F_ProductLine from Info order by F_ID limit 1"))
        .toString()
        .trimmed()
        .toUpper();
}

// Whether a console of line `consoleLine` switches the service modules off at its start: only
// the generic console, and only on a database of the generic line.
inline bool consoleClearsModules(const QString& consoleLine, const QString& databaseLine)
{
    return consoleLine == baseKitCode() && databaseLine == baseKitCode();
}

// The same, reading the database's line; a line that cannot be read clears nothing.
inline bool consoleClearsModules(const QString& consoleLine, db::Connection& conn)
{
    try {
        return consoleClearsModules(consoleLine, databaseLine(conn));
    } catch (const db::DbError&) {
        return false;
    }
}

// What a console does at its start: the generic line shows no exhibition services, so its
// console switches them off, but only on a generic database. A failure is left for the next
// start (the switches are read by the clients, nothing depends on them here).
inline void clearServiceModulesAtConsoleStart(const QString& consoleLine, db::Connection& conn)
{
    if (!consoleClearsModules(consoleLine, conn))
        return;
    QStringList sets;
    for (const QString& column : serviceModuleSwitches())
        sets << column + QStringLiteral("=0");
    try {
        conn.exec(QStringLiteral("update info set ") + sets.join(QLatin1Char(',')));
    } catch (const db::DbError&) {
    }
}

// Stores the line. Moving a database to the exhibition line switches every service module on,
// as a new installation has them: the generic line's console had switched them off.
inline void setDatabaseLine(db::Connection& conn, const QString& line)
{
    if (!isIndustryCode(line))
        throw db::DbError(QStringLiteral("未知的产品线 %1（BASEKIT 或 EXPOKIT）").arg(line));
    db::Transaction t(conn);
    const QString before = databaseLine(conn);
    QString sets = QStringLiteral("F_ProductLine=") + sql::q(line);
    if (line == expoKitCode() && before != expoKitCode())
        for (const QString& column : serviceModuleSwitches())
            sets += QLatin1Char(',') + column + QStringLiteral("=1");
    conn.exec(QStringLiteral("update Info set ") + sets);
    t.commit();
}

} // namespace crm
