#pragma once

#include "common/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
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

// How a backup or restore reports progress and is stopped. Both are called and read from the
// thread that runs the work, which should not be the UI thread.
struct Control
{
    // A short state text and the percentage done, -1 when unknown.
    std::function<void(const QString& state, int percent)> progress;
    // Set by another thread to stop the work: a running pg_dump/pg_restore is killed, a SQLite
    // copy stops between steps; the work then ends with BackupError and replaces nothing.
    const std::atomic_bool* cancel = nullptr;
    // pg_dump waits this long for a table lock, pg_restore for any lock, then fails.
    int lockWaitSecs = 60;
    // PostgreSQL restore: backends that are not ended before the restore (the console's own).
    QList<int> keepSessions;
};

QString backupFolder(const QString& programDir); // programDir + "/Backup"
// programDir + "/Backup/Crm" + weekday (0 Sunday .. 6 Saturday) + ".bak": one file per
// weekday, so a week of backups is kept.
QString backupFileName(const QString& programDir, const QDate& day);
// The same for today's date from crm::Clock.
QString dailyBackupFileName(const QString& programDir);

// Writes the whole database into the file. The new backup is written beside it and renamed over
// the old file in one step once complete, so the file always holds a whole backup; the
// leftovers of an interrupted earlier run are removed only after a backup succeeded.
void backupDatabase(db::Connection& conn, const QString& file, const Control& control = {});

// Replaces the whole database by the backup. SQLite: copied into the open database in one
// write transaction, so other connections see either the old or the restored data. PostgreSQL:
// the other sessions of the database are ended, then pg_restore runs in one transaction.
// The connection stays open and sees the restored data.
void restoreDatabase(db::Connection& conn, const QString& file, const Control& control = {});

} // namespace crm::backup
