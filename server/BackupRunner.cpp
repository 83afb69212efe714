/*
 * Runs a single backup or restore on a QThread that opens its own database connection from the
 * given settings, so the owner's thread keeps its event loop. start() wires the runner's atomic
 * cancel flag and a progress relay into the control it passes on. The worker then posts
 * threadEnded() back to the runner's thread, which joins and deletes the thread before emitting
 * finished(). A non-null m_thread is what marks a job as running, so a second start() is refused
 * until threadEnded() has run.
 */
#include "server/BackupRunner.h"

#include <QThread>

namespace crm::server {

BackupRunner::BackupRunner(QObject* parent) : QObject(parent) {}

BackupRunner::~BackupRunner()
{
    if (!m_thread)
        return;
    // Setting the flag before wait() lets the job, which reaches this flag through control.cancel,
    // end early instead of the join lasting the whole job.
    m_cancel = true;
    m_thread->wait();
    delete m_thread;
}

bool BackupRunner::start(Kind kind, const db::ConnectionSettings& settings, const QString& file,
                         backup::Control control, AfterRestore afterRestore)
{
    if (m_thread)
        return false;
    // Reset so that a cancel left over from the previous job does not end this one at once.
    m_cancel = false;
    control.cancel = &m_cancel;
    auto forward = control.progress;
    // Wraps the caller's callback so that both it and the progress() signal see each step.
    control.progress = [this, forward](const QString& state, int percent) {
        if (forward)
            forward(state, percent);
        Q_EMIT progress(state, percent); // queued to the runner's thread
    };
    m_thread = QThread::create([this, kind, settings, file, control, afterRestore] {
        bool ok = false;
        QString message;
        {
            db::Connection conn; // this thread's own; the console's stays with the console
            QString error;
            if (!conn.open(settings, &error)) {
                message = error;
            } else {
                try {
                    if (kind == Kind::Backup) {
                        backup::backupDatabase(conn, file, control);
                    } else {
                        backup::restoreDatabase(conn, file, control);
                        if (afterRestore)
                            afterRestore(conn);
                    }
                    ok = true;
                } catch (const backup::BackupError& e) {
                    message = e.message();
                } catch (const db::DbError& e) {
                    message = e.message();
                }
            }
        }
        // Posted to the runner's thread, so threadEnded() and finished() never run on the worker,
        // and the QThread is joined and deleted from outside itself.
        QMetaObject::invokeMethod(
            this, [this, ok, message] { threadEnded(ok, message); }, Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}

void BackupRunner::cancel()
{
    m_cancel = true;
}

void BackupRunner::threadEnded(bool ok, const QString& message)
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    Q_EMIT finished(ok, message);
}

} // namespace crm::server
