#include "common/db/PageReader.h"

#include "common/db/Dataset.h"

#include <QMutex>
#include <QSqlQuery>
#include <QThread>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace crm::db {

// Lives on the reader's thread: its connection is made, used and closed there.
class PageWorker : public QObject
{
public:
    PageWorker(ConnectionSettings settings, std::shared_ptr<std::atomic<quint64>> latest)
        : m_settings(std::move(settings)), m_latest(std::move(latest))
    {
    }

    // Runs on the worker thread; hands the outcome to deliver unless a newer request came.
    void read(quint64 ticket, const PageQuery& query,
              const std::function<void(QString, RowStore, bool, QString)>& deliver)
    {
        if (ticket != m_latest->load())
            return; // asked and overtaken while it waited
        QString error;
        RowStore rows;
        bool more = false;
        try {
            openConnection();
            Dataset page(m_conn.get());
            page.setSql(query.page);
            page.open();
            if (page.store().rowCount() >= query.rows && !query.more.isEmpty())
                more = !m_conn->scalar(query.more).isNull();
            rows = page.takeRows();
        } catch (const DbError& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        if (ticket == m_latest->load())
            deliver(query.page, std::move(rows), more, error);
    }

    // Runs on the worker thread: work on the worker's connection; the error, empty when none.
    QString run(const std::function<void(Connection&)>& work)
    {
        try {
            openConnection();
            work(*m_conn);
        } catch (const DbError& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromLocal8Bit(e.what());
        }
        return QString();
    }

    // Any thread: stops the statement the worker is running, if any.
    void interrupt()
    {
        QMutexLocker lock(&m_handles);
        if (m_sqlite)
            sqlite3_interrupt(m_sqlite);
        if (m_cancel) {
            char reason[256];
            PQcancel(m_cancel, reason, int(sizeof reason));
        }
    }

    // On the worker thread, at its end.
    void finish()
    {
        QMutexLocker lock(&m_handles);
        if (m_cancel)
            PQfreeCancel(m_cancel);
        m_cancel = nullptr;
        m_sqlite = nullptr;
        lock.unlock();
        m_conn.reset();
    }

private:
    void openConnection()
    {
        if (m_conn && m_conn->isOpen())
            return;
        auto conn = std::make_unique<Connection>();
        QString error;
        if (!conn->open(m_settings, &error))
            throw DbError(error, QString());
        QMutexLocker lock(&m_handles);
        m_sqlite = conn->sqliteHandle();
        if (conn->postgresHandle())
            m_cancel = PQgetCancel(conn->postgresHandle());
        m_conn = std::move(conn);
    }

    ConnectionSettings m_settings;
    std::shared_ptr<std::atomic<quint64>> m_latest;
    std::unique_ptr<Connection> m_conn;
    QMutex m_handles; // guards the two handles below against interrupt() from other threads
    sqlite3* m_sqlite = nullptr;
    PGcancel* m_cancel = nullptr;
};

namespace {

// A reader's worker on a thread of its own, started at once.
void startWorker(QThread* thread, PageWorker* worker, const char* name)
{
    thread->setObjectName(QLatin1String(name));
    worker->moveToThread(thread);
    thread->start();
}

// Ends the worker on its own thread (its connection is closed there), then the thread; the
// caller has stopped the running statement first, so this does not wait for it.
void stopWorker(QThread* thread, PageWorker* worker)
{
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            worker->finish();
            delete worker;
        },
        Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    delete thread;
}

} // namespace

PageReader::PageReader(ConnectionSettings settings, QObject* parent)
    : QObject(parent), m_latest(std::make_shared<std::atomic<quint64>>(0)), m_thread(new QThread),
      m_worker(new PageWorker(std::move(settings), m_latest))
{
    startWorker(m_thread, m_worker, "PageReader");
}

PageReader::~PageReader()
{
    cancel();
    stopWorker(m_thread, m_worker);
}

void PageReader::read(Dataset& list, const PageQuery& query)
{
    const quint64 ticket = m_latest->fetch_add(1) + 1;
    m_worker->interrupt(); // an older statement still running is of no use now
    m_pending = ticket;
    m_list = &list;
    m_table = query.table;
    QPointer<PageReader> self(this);
    PageWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker,
        [worker, ticket, query, self] {
            worker->read(ticket, query,
                         [self, ticket](QString sql, RowStore rows, bool more, QString error) {
                             // Back on the reader's own thread.
                             QMetaObject::invokeMethod(
                                 self.data(),
                                 [self, ticket, sql = std::move(sql), rows = std::move(rows), more,
                                  error = std::move(error)]() mutable {
                                     if (self)
                                         self->deliver(ticket, sql, std::move(rows), more, error);
                                 },
                                 Qt::QueuedConnection);
                         });
        },
        Qt::QueuedConnection);
}

void PageReader::cancel()
{
    m_latest->fetch_add(1);
    m_pending = 0;
    m_worker->interrupt();
}

void PageReader::deliver(quint64 ticket, const QString& sql, RowStore rows, bool more,
                         const QString& error)
{
    if (ticket != m_pending)
        return;
    m_pending = 0;
    if (!error.isEmpty()) {
        emit failed(error);
        return;
    }
    if (!m_list)
        return;
    try {
        // A page that wraps the statement lists "(...) t": its rows still come from the table.
        m_list->setUpdateTable(m_table);
        m_list->adoptRows(sql, std::move(rows));
    } catch (const DbError& e) {
        emit failed(e.message());
        return;
    }
    emit pageRead(more);
}

ValueReader::ValueReader(ConnectionSettings settings, QObject* parent)
    : QObject(parent), m_latest(std::make_shared<std::atomic<quint64>>(0)), m_thread(new QThread),
      m_worker(new PageWorker(std::move(settings), m_latest))
{
    startWorker(m_thread, m_worker, "ValueReader");
}

ValueReader::~ValueReader()
{
    cancel();
    stopWorker(m_thread, m_worker);
}

void ValueReader::readValue(const QString& sql)
{
    request(sql, false);
}

void ValueReader::readColumn(const QString& sql)
{
    request(sql, true);
}

void ValueReader::request(const QString& sql, bool column)
{
    const quint64 ticket = m_latest->fetch_add(1) + 1;
    m_worker->interrupt(); // an older statement still running is of no use now
    m_pending = ticket;
    QPointer<ValueReader> self(this);
    PageWorker* worker = m_worker;
    std::shared_ptr<std::atomic<quint64>> latest = m_latest;
    QMetaObject::invokeMethod(
        worker,
        [worker, latest, ticket, sql, column, self] {
            if (ticket != latest->load())
                return; // asked and overtaken while it waited
            QVariantList values;
            const QString error = worker->run([&](Connection& conn) {
                if (!column) {
                    values << conn.scalar(sql);
                    return;
                }
                QSqlQuery q = conn.query(sql);
                while (q.next())
                    values << q.value(0);
            });
            if (ticket != latest->load())
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, ticket, column, values = std::move(values), error] {
                    if (self)
                        self->deliver(ticket, column, values, error);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void ValueReader::cancel()
{
    m_latest->fetch_add(1);
    m_pending = 0;
    m_worker->interrupt();
}

void ValueReader::deliver(quint64 ticket, bool column, const QVariantList& values,
                          const QString& error)
{
    if (ticket != m_pending)
        return;
    m_pending = 0;
    if (!error.isEmpty())
        emit failed(error);
    else if (column)
        emit columnRead(values);
    else
        emit valueRead(values.value(0));
}

} // namespace crm::db
