/*
 * Maps the DBConn and DBOwner sections of an IniFile to db::ConnectionSettings and back. Server,
 * Database, User and Password pass through UnscrambleConfigValue when read and ScrambleConfigValue
 * when written, while Provider stays plain. A SQLite file name is made absolute against the given
 * folder when read, and is stored relative to it when written if the file lies inside that folder.
 * The owner reader starts from the programs' settings and swaps only the login.
 */
#include "common/DbConfig.h"

#include "common/Scramble.h"

#include <QCoreApplication>
#include <QDir>

namespace crm {

db::ConnectionSettings settingsFromConfig(const IniFile& ini, const QString& dir)
{
    db::ConnectionSettings s;
    db::Engine e = db::Engine::SQLite;
    // An unrecognised or missing Provider leaves s.engine at the ConnectionSettings default.
    if (db::engineFromName(ini.readString(QStringLiteral("DBConn"), QStringLiteral("Provider")),
                           &e))
        s.engine = e;
    auto value = [&](const char* key) {
        return UnscrambleConfigValue(ini.readString(QStringLiteral("DBConn"), QLatin1String(key)));
    };
    s.server = value("Server");
    s.database = value("Database");
    s.user = value("User");
    s.password = value("Password");
    // Example: folder /opt/crm and Database crm.db give /opt/crm/crm.db.
    if (s.engine == db::Engine::SQLite && !s.database.isEmpty() && QDir::isRelativePath(s.database))
        s.database = QDir(dir).absoluteFilePath(s.database);
    return s;
}

void writeSettingsToConfig(IniFile& ini, const db::ConnectionSettings& s, const QString& dir)
{
    QString database = s.database;
    if (s.engine == db::Engine::SQLite && !dir.isEmpty()) {
        const QString rel = QDir(dir).relativeFilePath(database);
        // A path outside the folder, whose relative form starts with "..", such as ../srv/crm.db,
        // keeps its absolute form.
        if (!rel.startsWith(QLatin1String("..")))
            database = rel;
    }
    // Each writeString saves the file at once when the IniFile has a path.
    ini.writeString(QStringLiteral("DBConn"), QStringLiteral("Provider"), db::engineName(s.engine));
    ini.writeString(QStringLiteral("DBConn"), QStringLiteral("Server"),
                    ScrambleConfigValue(s.server));
    ini.writeString(QStringLiteral("DBConn"), QStringLiteral("Database"),
                    ScrambleConfigValue(database));
    ini.writeString(QStringLiteral("DBConn"), QStringLiteral("User"), ScrambleConfigValue(s.user));
    ini.writeString(QStringLiteral("DBConn"), QStringLiteral("Password"),
                    ScrambleConfigValue(s.password));
}

db::ConnectionSettings ownerSettingsFromConfig(const IniFile& ini,
                                               const db::ConnectionSettings& programs)
{
    db::ConnectionSettings s = programs;
    const QString section = QStringLiteral("DBOwner");
    s.user = UnscrambleConfigValue(ini.readString(section, QStringLiteral("User")));
    s.password = UnscrambleConfigValue(ini.readString(section, QStringLiteral("Password")));
    // A password without a user is dropped, so an empty user alone means no owner login.
    if (s.user.isEmpty())
        s.password.clear();
    return s;
}

void writeOwnerToConfig(IniFile& ini, const QString& user, const QString& password)
{
    const QString section = QStringLiteral("DBOwner");
    ini.writeString(section, QStringLiteral("User"), ScrambleConfigValue(user));
    ini.writeString(section, QStringLiteral("Password"), ScrambleConfigValue(password));
}

QString programDir()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace crm
