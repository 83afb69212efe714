/*
 * Opens the server console's database connection from the INI configuration and decides whether
 * this machine may run the console. open() refuses a PostgreSQL server that is not local and tries
 * the configured server. For an internet setup it asks m_addressLookup for a fresh address,
 * retries once, and saves that address on success. A read-only database or a schema problem then
 * closes the connection again. Failures end in offerConfiguration(), which may start the
 * connection wizard found beside the program.
 */
#include "server/ServerDataModule.h"

#include "common/DbConfig.h"
#include "common/Scramble.h"
#include "common/ui/Ports.h"

#include <QFileInfo>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSysInfo>

namespace crm::server {

namespace {

// The host part of "host", "host:port", "host,port" or "[v6]:port".
QString hostPart(const QString& server)
{
    // Bracketed IPv6: "[::1]:5432" gives ::1; with no closing bracket, everything after '[' is
    // taken.
    if (server.startsWith(QLatin1Char('['))) {
        const int close = server.indexOf(QLatin1Char(']'));
        return close > 0 ? server.mid(1, close - 1) : server.mid(1);
    }
    // Two or more colons without brackets can only be an address, so no port is split off:
    // "fe80::1" stays whole.
    if (server.count(QLatin1Char(':')) > 1)
        return server; // a bare IPv6 address
    // Both "db:5433" and "db,5433" give db.
    const int sep = server.indexOf(QRegularExpression(QStringLiteral("[:,]")));
    return sep >= 0 ? server.left(sep) : server;
}

} // namespace

bool isLocalServerName(const QString& server, const QString& machineName,
                       const QList<QHostAddress>& localAddresses)
{
    const QString host = hostPart(server.trimmed());
    // An empty host counts as local, as do both (local) spellings.
    if (host.isEmpty() || host == QLatin1String("(local)") || host == QLatin1String("(Local)"))
        return true;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    if (!machineName.isEmpty() && host == machineName)
        return true;
    // Any other name is only compared as an address. A host name other than the machine's own is
    // not resolved, so it counts as remote.
    const QHostAddress address(host);
    if (address.isNull())
        return false;
    return address.isLoopback() || localAddresses.contains(address);
}

bool isLocalServerName(const QString& server)
{
    return isLocalServerName(server, QSysInfo::machineHostName(),
                             QNetworkInterface::allAddresses());
}

ServerDataModule::ServerDataModule(QString programDir)
    : m_programDir(std::move(programDir)), m_dataDir(m_programDir),
      m_config(m_programDir + QStringLiteral("/Config.ini"))
{
}

ServerDataModule::ServerDataModule(QString programDir, const QString& configFile, QString dataDir)
    : m_programDir(std::move(programDir)), m_dataDir(std::move(dataDir)), m_config(configFile)
{
}

ServerDataModule::Outcome ServerDataModule::open()
{
    m_config.load(); // a missing file gives empty values: the connection then fails
    db::ConnectionSettings settings = settingsFromConfig(m_config, m_dataDir);
    // Overrides whatever the configuration gives, so an unreachable server fails within 15 s.
    settings.connectTimeoutSecs = 15;

    if (settings.engine == db::Engine::PostgreSQL && !isLocalServerName(settings.server)) {
        ui::ShowMsg(
            QStringLiteral("该软件只能在本机的服务器端运行！现在连的是客户端，软件不能运行！"),
            ui::MsgWarning);
        return Outcome::NotLocal;
    }
    bool connected = tryConnect(settings);
    const int isInternet =
        m_config.readInteger(QStringLiteral("config"), QStringLiteral("IsInternet"), -1);
    // Tried only when the first attempt failed, IsInternet is exactly 1 and a lookup function is
    // set; a missing key reads as -1.
    if (!connected && isInternet == 1 && m_addressLookup) {
        const QString ipUrl =
            m_config.readString(QStringLiteral("config"), QStringLiteral("IpUrl"));
        const QString address = m_addressLookup(ipUrl);
        if (address.isEmpty()) {
            // The note is added to the first attempt's reason instead of replacing it.
            m_failure += QStringLiteral("\n") + ipUrl + QStringLiteral("ip.asp: 没有回答");
        } else {
            // tryConnect() clears m_failure, so after this retry the reason shown is the second
            // attempt's.
            settings.server = address;
            connected = tryConnect(settings);
            if (connected)
                m_config.writeString(QStringLiteral("DBConn"), QStringLiteral("Server"),
                                     ScrambleConfigValue(address));
        }
    }
    if (!connected) {
        offerConfiguration(m_failure);
        return Outcome::Failed;
    }

    // The console writes (its heartbeat, the release job): a read-only database is a failed
    // connection, and a schema of another version than this build's is refused outright.
    if (m_conn.isReadOnly()) {
        // Closed so that open() never leaves a read-only connection open while it reports Failed.
        m_conn.close();
        offerConfiguration(db::readOnlyMessage(settings));
        return Outcome::Failed;
    }
    QString schema;
    try {
        schema = db::schemaVersionProblem(m_conn);
    } catch (const db::DbError& e) {
        m_conn.close();
        offerConfiguration(e.message());
        return Outcome::Failed;
    }
    // A schema problem is shown as an error without the reconfiguration question and returns
    // Incompatible.
    if (!schema.isEmpty()) {
        m_conn.close();
        ui::ShowMsg(schema, ui::MsgError);
        return Outcome::Incompatible;
    }
    return Outcome::Connected;
}

bool ServerDataModule::tryConnect(const db::ConnectionSettings& settings)
{
    m_failure.clear();
    return m_conn.open(settings, &m_failure);
}

void ServerDataModule::offerConfiguration(const QString& reason)
{
    ui::MessageRequest question;
    question.caption = QStringLiteral("失败");
    question.text = QStringLiteral("连接数据库失败,是否要重新配置数据库?");
    question.detail = reason;
    question.icon = QMessageBox::Information;
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    // Without a window, LogPorts answers No, so nothing is started.
    if (ui::messages().show(question) != QMessageBox::Yes)
        return;
    const QString wizard = m_programDir + QStringLiteral("/ConnWizard");
    // The configuration path is passed to the wizard only when it is not the default Config.ini
    // beside the program.
    const bool beside = m_config.path() == m_programDir + QStringLiteral("/Config.ini");
    // A missing or non-executable wizard is skipped without a message.
    if (QFileInfo(wizard).isExecutable())
        ui::desktop().startProgram(wizard,
                                   beside ? QStringList()
                                          : QStringList{QStringLiteral("--config"),
                                                        m_config.path()},
                                   {});
}

} // namespace crm::server
