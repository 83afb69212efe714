#pragma once

#include "common/IniFile.h"
#include "common/db/Connection.h"

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

namespace crm::server {

// True when the PostgreSQL server named in Config.ini is this machine: empty, "(local)",
// "(Local)", localhost, a loopback address or one of this machine's addresses, or this
// machine's own name (exact), each with or without ":port".
bool isLocalServerName(const QString& server, const QString& machineName,
                       const QList<QHostAddress>& localAddresses = {});
bool isLocalServerName(const QString& server); // this machine's name and addresses

// The console's data module: Config.ini beside the program and the one connection. The
// console must run beside its database, so a remote server is refused before any connection.
class ServerDataModule
{
public:
    // Incompatible: the database's schema version is not this build's.
    enum class Outcome { Connected, NotLocal, Failed, Incompatible };

    explicit ServerDataModule(QString programDir);
    // Config.ini elsewhere (the user's folders of an installed copy): a relative SQLite file is
    // taken from dataDir, and ConnWizard is told which file to write.
    ServerDataModule(QString programDir, const QString& configFile, QString dataDir);

    // Reads the settings, applies the local-only rule and connects. NotLocal, Failed (a
    // read-only database among them) and Incompatible have already told the user (Failed
    // offered ConnWizard too); the program then ends.
    Outcome open();

    // The address fall-back of the client (config/IsInternet = 1): given config/IpUrl, returns
    // the server's new address, or an empty text when the service did not answer.
    using AddressLookup = std::function<QString(const QString& ipUrl)>;
    void setAddressLookup(AddressLookup lookup) { m_addressLookup = std::move(lookup); }

    db::Connection& connection() { return m_conn; }
    IniFile& config() { return m_config; }
    const QString& programDir() const { return m_programDir; }
    const QString& dataDir() const { return m_dataDir; } // relative databases, Backup

private:
    bool tryConnect(const db::ConnectionSettings& settings);
    // reason: which database, and what went wrong; the question's detail.
    void offerConfiguration(const QString& reason);

    QString m_programDir;
    QString m_dataDir;
    IniFile m_config;
    db::Connection m_conn;
    AddressLookup m_addressLookup;
    QString m_failure; // of the last connection attempt
};

} // namespace crm::server
