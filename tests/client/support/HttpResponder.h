#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTcpServer>

namespace crm::test {

// A one-route HTTP server on 127.0.0.1 for the address service: answers every GET with the
// given status and body (or stays silent), and records the paths asked for.
class HttpResponder : public QObject
{
public:
    HttpResponder(int status, QByteArray body, bool silent = false);
    QString baseUrl() const; // "http://127.0.0.1:<port>/"
    QStringList requests;

private:
    void answer(QTcpSocket* socket);

    QTcpServer m_server;
    int m_status;
    QByteArray m_body;
    bool m_silent;
};

} // namespace crm::test
