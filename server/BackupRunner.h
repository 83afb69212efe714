#pragma once

#include "common/Backup.h"
#include "common/db/Connection.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class QThread;

namespace crm::server {

// Runs one backup or restore at a time on a worker thread with a connection of its own, so the
// console's window and heartbeat go on while pg_dump waits for a lock or a large file is copied.
// Progress and the outcome arrive as signals on the thread that owns the runner. Destroying the
// runner stops the work (pg_dump/pg_restore are killed) and waits for the thread.
class BackupRunner : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Backup, Restore };
    // Runs after a successful restore, on the worker's connection.
    using AfterRestore = std::function<void(db::Connection&)>;

    explicit BackupRunner(QObject* parent = nullptr);
    ~BackupRunner() override;

    bool isRunning() const { return m_thread != nullptr; }
    // False when a job runs already.
    bool start(Kind kind, const db::ConnectionSettings& settings, const QString& file,
               backup::Control control = {}, AfterRestore afterRestore = {});
    void cancel(); // the job ends soon with finished(false, ...)

Q_SIGNALS:
    void progress(const QString& state, int percent);
    // message: empty on success, otherwise the engine's or the tool's reason.
    void finished(bool ok, const QString& message);

private:
    void threadEnded(bool ok, const QString& message);

    QThread* m_thread = nullptr;
    std::atomic_bool m_cancel{false};
};

} // namespace crm::server
