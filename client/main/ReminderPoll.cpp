#include "client/main/ReminderPoll.h"

#include "client/core/Helpers.h"
#include "client/core/SessionContext.h"
#include "client/core/Termination.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/OnlineSessions.h"
#include "common/SqlHelpers.h"
#include "common/SqlText.h"
#include "common/db/Dataset.h"

#include <QAction>
#include <QLabel>
#include <QSqlQuery>

namespace crm::client {

namespace {

constexpr int kFirstPollMs = 1000;
constexpr int kPollMs = 12345;
constexpr int kBlinkMs = 700;
constexpr int kListMaxAgeSecs = 60; // the list's minutes left are this fresh at the least

} // namespace

ReminderPoll::ReminderPoll(db::Connection& conn, IniFile& config, const SessionContext& session,
                           QAction* panel, QLabel* text, QWidget* owner)
    : QObject(owner), m_conn(conn), m_config(config), m_session(session), m_panel(panel),
      m_text(text), m_owner(owner), m_reminders(std::make_unique<db::Dataset>(&conn))
{
    setObjectName(QStringLiteral("ReminderPoll"));
    m_reminders->setObjectName(QStringLiteral("qry_awoke"));
    m_pollTimer.setObjectName(QStringLiteral("Timer1"));
    m_pollTimer.setInterval(kFirstPollMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &ReminderPoll::poll);
    m_blinkTimer.setObjectName(QStringLiteral("Timer3"));
    m_blinkTimer.setInterval(kBlinkMs);
    connect(&m_blinkTimer, &QTimer::timeout, this, &ReminderPoll::blink);
}

ReminderPoll::~ReminderPoll() = default;

QString ReminderPoll::dueTallySql(const QString& userName, const QDateTime& now)
{
    // Answered from ix_schedule_due alone: no row of the table is read.
    return QStringLiteral("select count(*), max(F_AwokeDue) from T_Schedule where F_User=%1 and "
                          "awoke=1 and f_AwokeDone=0 and F_AwokeDue<=%2")
        .arg(sql::q(userName), sql::dateTime(now));
}

QString ReminderPoll::dueReminderSql(const QString& userName, const QDateTime& now)
{
    // F_AwokeDue is stored (a trigger keeps it), so the poll is one range of ix_schedule_due;
    // the minutes left are worked out for the due rows only.
    const QString at = sql::dateTime(now);
    return QStringLiteral("select *,datediff('mi', %1, F_AwokeTime) as F_FromNow from T_Schedule "
                          "where F_User=%2 and awoke=1 and f_AwokeDone=0 and F_AwokeDue<=%1 "
                          "order by F_AwokeTime")
        .arg(at, sql::q(userName));
}

void ReminderPoll::prepare()
{
    OpenSql(QStringLiteral("select *,0 as F_FromNow from T_Schedule where 1<>1 order by "
                           "F_AwokeTime"),
            *m_reminders);
}

void ReminderPoll::start()
{
    m_pollTimer.start(kFirstPollMs);
}

void ReminderPoll::stop()
{
    m_pollTimer.stop();
    m_blinkTimer.stop();
}

bool ReminderPoll::hasDue() const
{
    return m_reminders->isOpen() && !m_reminders->isEmpty();
}

void ReminderPoll::poll()
{
    // Once the program is ending, nothing more is asked or shown.
    if (terminationRequested()) {
        stop();
        return;
    }
    // Off while it runs: the reminder list it may open must not let ticks overlap.
    m_pollTimer.stop();
    m_pollTimer.setInterval(kPollMs);
    db::Dataset& due = *m_reminders;
    const int before = due.recordCount();
    const QVariant current = due.isEmpty() ? QVariant(-1) : due.field(QStringLiteral("ScheduleID"));
    try {
        const QDateTime now = Clock::instance().now();
        // Most ticks find what the last one found: the list is read again only when the due
        // reminders changed, and once a minute for the minutes left.
        QString seen;
        {
            QSqlQuery tally = m_conn.query(dueTallySql(m_session.userName, now));
            if (tally.next())
                seen = tally.value(0).toString() + QLatin1Char('|') + tally.value(1).toString();
            tally.finish(); // PostgreSQL serves the list's statement only once this is done
        }
        if (due.isOpen() && seen == m_tally && m_listReadAt.isValid() &&
            m_listReadAt.secsTo(now) < kListMaxAgeSecs && m_listReadAt <= now) {
            m_pollTimer.start();
            return;
        }
        OpenSql(dueReminderSql(m_session.userName, now), due);
        m_tally = seen;
        m_listReadAt = now;
        const int count = due.recordCount();
        if (count == 0) {
            m_blinkTimer.stop();
            showPanel(false);
        } else {
            if (m_text)
                m_text->setText(QStringLiteral("您有 %1 条提醒未处理").arg(count));
            showPanel(true);
            if (count > before && m_openList &&
                m_config.readInteger(QStringLiteral("other"), QStringLiteral("awoke"), -1) == 1)
                m_openList();
            if (!due.locate(QStringLiteral("ScheduleID"), current))
                due.first();
            m_blinkTimer.start();
        }
    } catch (const std::exception& e) {
        const auto* dbError = dynamic_cast<const db::DbError*>(&e);
        if (dbError && sessions::connectionLost(m_conn)) {
            // No statement text for a connection that is gone: the frame says it once.
            stop();
            Q_EMIT connectionLost();
            return;
        }
        if (terminationRequested()) {
            stop();
            return;
        }
        showError(e, m_owner);
    }
    if (!terminationRequested())
        m_pollTimer.start();
}

void ReminderPoll::showPanel(bool visible)
{
    m_blinkTicks = 0;
    setTextShown(true);
    if (m_panel)
        m_panel->setVisible(visible);
}

void ReminderPoll::setTextShown(bool shown)
{
    if (!m_text)
        return;
    // Red, or the panel's own colour, which hides the text without moving anything.
    QPalette p = m_text->palette();
    p.setColor(QPalette::WindowText, shown ? QColor(Qt::red) : p.color(QPalette::Window));
    m_text->setPalette(p);
}

void ReminderPoll::blink()
{
    // Red on three ticks out of four.
    ++m_blinkTicks;
    setTextShown(m_blinkTicks % 4 != 0);
}

} // namespace crm::client
