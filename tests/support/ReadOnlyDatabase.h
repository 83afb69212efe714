#pragma once

#include "common/db/Connection.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace crm::test {

// Makes a test's database read-only for the connections opened from now on, and writable
// again when it goes: a SQLite file loses its write permission (root, whom permissions do not
// stop, gets the file system's immutable attribute instead), a PostgreSQL database defaults to
// read-only transactions. skipReason() says why it could not be done on this machine.
class ReadOnlyDatabase
{
public:
    explicit ReadOnlyDatabase(db::Connection& conn) : m_conn(conn)
    {
        if (!conn.isSqlite()) {
            conn.exec(QStringLiteral("alter database \"%1\" set default_transaction_read_only = on")
                          .arg(conn.settings().database));
            return;
        }
        m_file = conn.settings().database;
        m_permissions = QFile::permissions(m_file);
        QFile::setPermissions(m_file, QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
        if (::access(QFile::encodeName(m_file).constData(), W_OK) != 0)
            return;
        m_immutable = setImmutable(true);
        if (!m_immutable)
            m_skip = QStringLiteral("running as root where the immutable attribute cannot be "
                                    "set: a file's permissions do not stop root's writes");
    }
    ~ReadOnlyDatabase()
    {
        if (!m_conn.isSqlite()) {
            try {
                m_conn.exec(
                    QStringLiteral("alter database \"%1\" reset default_transaction_read_only")
                        .arg(m_conn.settings().database));
            } catch (const db::DbError&) {
            }
            return;
        }
        if (m_immutable)
            setImmutable(false);
        QFile::setPermissions(m_file, m_permissions);
    }
    ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
    ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;

    QString skipReason() const { return m_skip; }

private:
    bool setImmutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_file).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    db::Connection& m_conn;
    QString m_file;
    QFileDevice::Permissions m_permissions;
    bool m_immutable = false;
    QString m_skip;
};

} // namespace crm::test
