#pragma once

#include "common/db/Connection.h"

#include <QDate>
#include <QString>

#include <stdexcept>

// Whole-database backup and restore, engine by engine: the SQLite online backup API, and
// pg_dump / pg_restore for PostgreSQL. Every failure is thrown as BackupError; nothing here
// reports success that did not happen.
namespace crm::backup {

class BackupError : public std::runtime_error
{
public:
    explicit BackupError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

QString backupFolder(const QString& programDir); // programDir + "/Backup"
// programDir + "/Backup/Crm" + weekday (0 Sunday .. 6 Saturday) + ".bak": one file per
// weekday, so a week of backups is kept.
QString backupFileName(const QString& programDir, const QDate& day);
// The same for today's date from crm::Clock.
QString dailyBackupFileName(const QString& programDir);

// Writes the whole database into the file, replacing it. The old file is replaced only once
// the new one is complete.
void backupDatabase(db::Connection& conn, const QString& file);

// Replaces the whole database by the backup. SQLite: copied into the open database in one
// write transaction, so other connections see either the old or the restored data. PostgreSQL:
// the other sessions of the database are ended, then pg_restore runs in one transaction.
// The connection stays open and sees the restored data.
void restoreDatabase(db::Connection& conn, const QString& file);

} // namespace crm::backup
