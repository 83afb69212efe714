/*
 * Keeps one console per user and database: a lock file in the temporary folder settles two starts
 * at the same moment, and a local socket lets a later start find the running one. The name used
 * for both comes from the user id and, through nameFor, a digest of the engine and the database's
 * location. A second start connects to the socket and sends a "show" line, and the running console
 * turns that line into showRequested. listen() removes any socket file left under the name, so it
 * relies on otherRunning() having found nobody answering first.
 */
#include "server/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace crm::server {

namespace {
const QByteArray kShow = QByteArrayLiteral("show\n");
constexpr int kTimeoutMs = 1000;
} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    // getuid() makes the name per user: user id 1000 gives "Veloran-crmserver-1000".
    return QStringLiteral("Veloran-crmserver-%1").arg(::getuid());
}

QString SingleInstance::nameFor(const db::ConnectionSettings& s)
{
    QString where;
    // An existing SQLite file is named by its canonical path, so links and ".." resolve to one
    // text. A missing file gets its cleaned absolute path. For a server, surrounding spaces and
    // letter case are dropped, but the database name keeps its case.
    if (s.engine == db::Engine::SQLite) {
        const QFileInfo file(s.database);
        where = file.exists() ? file.canonicalFilePath() : QDir::cleanPath(file.absoluteFilePath());
    } else {
        where = s.server.trimmed().toLower() + QLatin1Char('/') + s.database;
    }
    // The engine name is part of the key, so one path or server under two engines gives two names.
    // The 12 hex digits are the first 48 bits of the SHA-1.
    const QByteArray key = (db::engineName(s.engine) + QLatin1Char('|') + where).toUtf8();
    // Socket names must stay short: a digest of the database stands for it.
    return defaultName() + QLatin1Char('-') +
           QString::fromLatin1(
               QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(12));
}

bool SingleInstance::acquire()
{
    // A second call while the lock is held returns true without creating another lock file.
    if (m_lock && m_lock->isLocked())
        return true;
    m_lock = std::make_unique<QLockFile>(QDir::tempPath() + QLatin1Char('/') + m_name +
                                         QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0); // held for the whole run; only a dead owner makes it stale
    // A timeout of 0 makes this a single try: it returns at once when another process holds the
    // lock.
    return m_lock->tryLock(0);
}

bool SingleInstance::otherRunning() const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    // Only a process that accepts within one second counts; a socket file with nobody listening
    // fails here.
    return socket.waitForConnected(kTimeoutMs);
}

bool SingleInstance::bringOtherForward() const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    socket.write(kShow);
    // Waits until the bytes have left before disconnecting; true only if they were written within
    // the timeout.
    const bool written = socket.waitForBytesWritten(kTimeoutMs);
    socket.disconnectFromServer();
    return written;
}

bool SingleInstance::listen()
{
    if (m_server)
        return true;
    m_server = new QLocalServer(this);
    // UserAccessOption limits the socket to the user who created it.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A console that crashed leaves its socket file behind; nobody answers on it (checked by
    // otherRunning() before), so it is safe to remove.
    QLocalServer::removeServer(m_name);
    if (!m_server->listen(m_name))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                // Any chunk that contains "show" raises the window; the trailing newline is not
                // required.
                if (s->readAll().contains("show"))
                    Q_EMIT showRequested();
            });
            // Each accepted socket deletes itself once the other side disconnects.
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}

} // namespace crm::server
