/*
 * Runs a job function on a fresh QThread with its own connection, timing it with an elapsed clock
 * and a single-shot slow timer on the owner's thread. The worker posts threadEnded() back. That
 * call stops the slow timer, joins and deletes the thread, and emits finished(). Until then, a set
 * m_thread makes start() refuse another job.
 */
#include "server/JobRunner.h"

#include <QThread>

namespace crm::server {

JobRunner::JobRunner(QString name, QObject* parent) : QObject(parent), m_name(std::move(name))
{
    m_slowTimer.setSingleShot(true);
    m_slowTimer.setInterval(kSlowAfterMs);
    connect(&m_slowTimer, &QTimer::timeout, this, [this] {
        // The check drops a timeout that arrives after the job has already ended.
        if (m_thread)
            Q_EMIT slow(m_clock.elapsed());
    });
}

JobRunner::~JobRunner()
{
    if (!m_thread)
        return;
    // There is no cancel flag here; the wait lasts until the job function returns.
    m_thread->wait();
    delete m_thread;
}

bool JobRunner::start(const db::ConnectionSettings& settings, Job job)
{
    if (m_thread)
        return false;
    m_thread = QThread::create([this, settings, job = std::move(job)] {
        bool ok = false;
        QString message;
        {
            db::Connection conn; // the worker's own: the console's beats on the console's
            if (conn.open(settings, &message)) {
                try {
                    // lock_timeout is a PostgreSQL setting: a blocked statement fails with DbError
                    // after kLockTimeoutSecs instead of waiting on.
                    if (!conn.isSqlite())
                        conn.exec(QStringLiteral("set lock_timeout='%1s'")
                                      .arg(QString::number(kLockTimeoutSecs)));
                    message = job(conn);
                    ok = true;
                } catch (const db::DbError& e) {
                    message = db::userMessage(e.message(), settings);
                }
            }
        }
        QMetaObject::invokeMethod(
            this, [this, ok, message] { threadEnded(ok, message); }, Qt::QueuedConnection);
    });
    // The clock and the timer start before the thread does, so slow() and runningMs() count from
    // before the job's first statement.
    m_clock.start();
    m_slowTimer.start();
    m_thread->start();
    return true;
}

void JobRunner::threadEnded(bool ok, const QString& message)
{
    m_slowTimer.stop();
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    Q_EMIT finished(ok, message);
}

} // namespace crm::server
