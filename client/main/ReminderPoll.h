#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QWidget;

namespace crm {
class IniFile;
}
namespace crm::db {
class Connection;
class Dataset;
} // namespace crm::db

namespace crm::client {

struct SessionContext;

// The due-reminder poll of the frame: asks for the user's due reminders soon after the frame
// opens and then every few seconds, shows "您有 n 条提醒未处理" in the tool bar's reminder panel
// and blinks it while anything is due, and opens the reminder list when the count grew (with
// other/awoke = 1). Each tick stops its timer while it runs, so a list it opens never lets
// ticks overlap.
class ReminderPoll : public QObject
{
    Q_OBJECT
public:
    // panel is the tool bar's slot of the reminder panel, text its label; owner parents the
    // messages.
    ReminderPoll(db::Connection& conn, IniFile& config, const SessionContext& session,
                 QAction* panel, QLabel* text, QWidget* owner);
    ~ReminderPoll() override;

    // The user's due reminders at the time given, soonest first, with the minutes left.
    static QString dueReminderSql(const QString& userName, const QDateTime& now);
    // How many are due and the latest due moment: what tells a tick that nothing changed.
    static QString dueTallySql(const QString& userName, const QDateTime& now);

    // Shows the reminder list window; run when the count grew and other/awoke is 1.
    void setListOpener(std::function<void()> open) { m_openList = std::move(open); }

    void prepare(); // qry_awoke opened empty, with the reminder columns
    void start();   // the first poll a moment after the frame opened
    void stop();    // poll and blink
    void poll();    // one tick (Timer1)
    void blink();   // one tick of the blinking (Timer3)
    bool hasDue() const;
    db::Dataset& reminders() { return *m_reminders; } // qry_awoke
    QTimer& pollTimer() { return m_pollTimer; }
    QTimer& blinkTimer() { return m_blinkTimer; }

Q_SIGNALS:
    // The connection is gone: the poll has stopped and shows nothing; the frame tells the user.
    void connectionLost();

private:
    void showPanel(bool visible);
    void setTextShown(bool shown);

    db::Connection& m_conn;
    IniFile& m_config;
    const SessionContext& m_session;
    QPointer<QAction> m_panel;
    QPointer<QLabel> m_text;
    QWidget* m_owner;
    std::unique_ptr<db::Dataset> m_reminders;
    std::function<void()> m_openList;
    QTimer m_pollTimer;
    QTimer m_blinkTimer;
    int m_blinkTicks = 0;
    QString m_tally;        // the last tick's tally
    QDateTime m_listReadAt; // when the list was last read
};

} // namespace crm::client
