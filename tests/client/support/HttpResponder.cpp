/*
 * Serves a fixed HTTP reply on loopback. Each accepted socket calls answer() on readyRead, and
 * answer() collects bytes in a property on the socket until the header ends. It then records the
 * request path once and, unless silent, writes the status and body. Sockets delete themselves when
 * they disconnect.
 */
#include "tests/client/support/HttpResponder.h"

#include <QTcpSocket>

namespace crm::test {

HttpResponder::HttpResponder(int status, QByteArray body, bool silent)
    : m_status(status), m_body(std::move(body)), m_silent(silent)
{
    // No port is given, so the system picks a free one; baseUrl reads it back.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = m_server.nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

QString HttpResponder::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
}

void HttpResponder::answer(QTcpSocket* socket)
{
    // A request can arrive in several pieces, so the bytes so far are kept on the socket itself.
    const QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    socket->setProperty("head", head);
    // The answered flag stops later data on the same socket from being recorded or answered a
    // second time.
    if (!head.contains("\r\n\r\n") || socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);
    // This takes the second space-separated word of the request line: "GET /a?b=1 HTTP/1.1" gives
    // "/a?b=1", and a line with no space gives an empty path.
    requests << QString::fromLatin1(head.split(' ').value(1));
    // When silent, the request is recorded but the connection is left open with no reply.
    if (m_silent)
        return;
    // The reason phrase is "OK" only for status 200; every other status gets "Error".
    const QByteArray reason = m_status == 200 ? "OK" : "Error";
    socket->write("HTTP/1.1 " + QByteArray::number(m_status) + ' ' + reason + "\r\n" +
                  "Content-Type: text/plain\r\nContent-Length: " +
                  QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
    socket->disconnectFromHost();
}

} // namespace crm::test
