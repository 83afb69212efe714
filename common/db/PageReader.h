#pragma once

#include "common/db/Connection.h"
#include "common/db/PagedList.h"
#include "common/db/RowStore.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <atomic>
#include <memory>

class QThread;

namespace crm::db {

class Dataset;
class PageWorker;

// Reads the pages of lists on a worker thread with a connection of its own, so that the window
// that asked stays responsive while the database works. A newer request cancels the one still
// running (sqlite3_interrupt, a PostgreSQL cancel request) and only the newest is delivered.
class PageReader : public QObject
{
    Q_OBJECT
public:
    // The worker connects with these settings when it first reads (the program's own).
    explicit PageReader(ConnectionSettings settings, QObject* parent = nullptr);
    ~PageReader() override;

    // Reads the page; when it is ready the list shows it (Dataset::adoptRows) and pageRead
    // tells whether the selection goes on. A list gone meanwhile is left alone.
    void read(Dataset& list, const PageQuery& query);
    // The request still running is stopped and never delivered.
    void cancel();
    bool busy() const { return m_pending != 0; }

signals:
    void pageRead(bool more);
    void failed(const QString& message);

private:
    void deliver(quint64 ticket, const QString& sql, RowStore rows, bool more,
                 const QString& error);

    std::shared_ptr<std::atomic<quint64>> m_latest; // the newest ticket; older ones are stale
    quint64 m_pending = 0;                          // the ticket awaited, 0 when none
    QPointer<Dataset> m_list;
    QString m_table; // where the awaited page's rows come from
    QThread* m_thread = nullptr;
    PageWorker* m_worker = nullptr;
};

// Reads one value (a count), or the first column of every row (keys), of a statement on a worker
// thread with a connection of its own, under PageReader's rule: a newer request cancels the one
// still running and only the newest is delivered.
class ValueReader : public QObject
{
    Q_OBJECT
public:
    explicit ValueReader(ConnectionSettings settings, QObject* parent = nullptr);
    ~ValueReader() override;

    // valueRead: the first column of the first row, null when there is none.
    void readValue(const QString& sql);
    // columnRead: the first column of every row, in the statement's order.
    void readColumn(const QString& sql);
    // The request still running is stopped and never delivered.
    void cancel();
    bool busy() const { return m_pending != 0; }

signals:
    void valueRead(const QVariant& value);
    void columnRead(const QVariantList& values);
    void failed(const QString& message);

private:
    void request(const QString& sql, bool column);
    void deliver(quint64 ticket, bool column, const QVariantList& values, const QString& error);

    std::shared_ptr<std::atomic<quint64>> m_latest;
    quint64 m_pending = 0;
    QThread* m_thread = nullptr;
    PageWorker* m_worker = nullptr;
};

} // namespace crm::db
