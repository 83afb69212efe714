#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace crm::server {

// One console per user: the first start listens on a local socket; a second start finds it,
// asks it to come forward and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QString name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultName(); // per user, so two users of one machine do not meet

    bool otherRunning() const;      // another instance answers on the socket
    bool bringOtherForward() const; // asks it to restore and raise its window
    bool listen();                  // becomes the instance others find

Q_SIGNALS:
    void showRequested();

private:
    QString m_name;
    QLocalServer* m_server = nullptr;
};

} // namespace crm::server
