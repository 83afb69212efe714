#pragma once

#include "common/db/Connection.h"

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace crm::server {

// One console per user and database: the first start listens on a local socket; a second start
// for the same database finds it, asks it to come forward and ends. Consoles of different
// databases (a developer's and a test's) do not meet.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QString name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultName(); // per user, so two users of one machine do not meet
    // Per user and database: the engine, the server and the database (a SQLite file by its
    // absolute path), so two spellings of one database give one name.
    static QString nameFor(const db::ConnectionSettings& settings);

    // Takes the per-user lock that two consoles started at the same moment cannot both hold;
    // false when another console holds it. A dead console's lock is taken over.
    bool acquire();
    bool otherRunning() const;      // another instance answers on the socket
    bool bringOtherForward() const; // asks it to restore and raise its window
    bool listen();                  // becomes the instance others find

Q_SIGNALS:
    void showRequested();

private:
    QString m_name;
    QLocalServer* m_server = nullptr;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace crm::server
