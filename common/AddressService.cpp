/*
 * Fetches the database server's address with one blocking HTTP GET and returns either the decoded
 * body or an error text in an AddressReply. A local event loop waits for the reply to finish. A
 * single-shot timer aborts a reply still running after timeoutMs, and the abort then ends the wait
 * with an error.
 */
#include "common/AddressService.h"

#include "common/Gbk.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace crm {

AddressReply fetchServerAddress(const QString& ipUrl, int timeoutMs)
{
    AddressReply result;
    const QUrl url(ipUrl + QStringLiteral("ip.asp"));
    // A URL with no scheme, such as one made from an empty IpUrl, is refused before any request is
    // sent.
    if (!url.isValid() || url.scheme().isEmpty()) {
        result.error = QStringLiteral("invalid address service URL: ") + url.toString();
        return result;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager.get(request);

    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    // The transfer time-out covers a silent server; the guard also covers a slow trickle.
    QObject::connect(&guard, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    guard.start(timeoutMs);
    // The loop is entered only while the reply is unfinished. An abort by the guard also emits
    // finished, so the loop cannot outlive the timer.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    const QByteArray body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
    } else {
        result.ok = true;
        // The body is passed whole to the decoder, which accepts UTF-8 or GBK text.
        result.address = gbk::decodeUtf8OrGbk(body);
    }
    delete reply;
    return result;
}

} // namespace crm
