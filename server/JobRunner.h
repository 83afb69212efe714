#pragma once

#include "common/db/Connection.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QThread;

namespace crm::server {

// Runs one of the console's periodic jobs (the release job) on a worker thread with a
// connection of its own, so that the heartbeat is written on schedule however long the job
// waits for a lock or scans. A job that is still running after slowAfterMs says so once
// (slow()); its outcome arrives as finished() on the thread that owns the runner. Destroying
// the runner waits for the job; on PostgreSQL a job gives up a lock wait after kLockTimeoutSecs,
// so neither a stop nor the next tick waits for ever.
class JobRunner : public QObject
{
    Q_OBJECT
public:
    // Returns what the job did, for the console's status and log; throws DbError on failure.
    using Job = std::function<QString(db::Connection&)>;
    static constexpr int kSlowAfterMs = 5000;
    static constexpr int kLockTimeoutSecs = 60;

    explicit JobRunner(QString name, QObject* parent = nullptr);
    ~JobRunner() override;

    const QString& name() const { return m_name; }
    bool isRunning() const { return m_thread != nullptr; }
    qint64 runningMs() const { return m_thread ? m_clock.elapsed() : 0; }
    void setSlowAfterMs(int ms) { m_slowTimer.setInterval(ms); }
    // False when the job runs already (a tick that comes while it runs is skipped).
    bool start(const db::ConnectionSettings& settings, Job job);

Q_SIGNALS:
    void slow(qint64 runningMs);
    // message: the job's own report on success, otherwise the engine's reason.
    void finished(bool ok, const QString& message);

private:
    void threadEnded(bool ok, const QString& message);

    QString m_name;
    QThread* m_thread = nullptr;
    QTimer m_slowTimer;
    QElapsedTimer m_clock;
};

} // namespace crm::server
