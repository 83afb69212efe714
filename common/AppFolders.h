#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

// Where Config.ini and the data (a SQLite database named relative to it, the console's Backup
// folder) live. Beside the programs, as they always did, while that folder is theirs to write:
// a build tree, a copy unpacked into a folder of one's own. Installed programs cannot write
// beside themselves, so there the user's XDG folders take over:
//   $XDG_CONFIG_HOME/veloran-crm/Config.ini   (~/.config/veloran-crm/Config.ini)
//   $XDG_DATA_HOME/veloran-crm/               (~/.local/share/veloran-crm/)
// Precedence: a Config.ini beside the programs in a writable folder; otherwise the user's
// folders. An installed copy says so with the marker file kInstalledMarker beside the
// programs (the package ships it), because root may write anywhere.
namespace crm {

inline const char* const kInstalledMarker = "xdg-folders";
inline const char* const kFolderName = "veloran-crm";

struct AppFolders
{
    QString programDir; // the running executable's folder: ConnWizard and Help.html are there
    QString configFile; // Config.ini
    QString dataDir;    // relative database files and Backup
    bool besideProgram = true;
    QString systemConfig; // a Config.ini an administrator left for new users; may be empty
};

inline AppFolders appFoldersFor(const QString& programDir)
{
    AppFolders f;
    f.programDir = programDir;
    const QDir dir(programDir);
    const QString beside = dir.absoluteFilePath(QStringLiteral("Config.ini"));
    const bool installed = QFileInfo::exists(dir.absoluteFilePath(QLatin1String(kInstalledMarker)));
    const bool writable = QFileInfo(programDir).isWritable();
    if (!installed && writable) {
        f.configFile = beside;
        f.dataDir = programDir;
        return f;
    }
    f.besideProgram = false;
    const QString name = QLatin1String(kFolderName);
    f.configFile = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                       .absoluteFilePath(name + QStringLiteral("/Config.ini"));
    f.dataDir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                    .absoluteFilePath(name);
    // A Config.ini an administrator put beside the installed programs, or in the system's XDG
    // folder (/etc/xdg/veloran-crm/Config.ini), is where a new user starts from.
    if (QFileInfo::exists(beside)) {
        f.systemConfig = beside;
    } else {
        for (const QString& d :
             QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
            const QString candidate =
                QDir(d).absoluteFilePath(name + QStringLiteral("/Config.ini"));
            if (candidate != f.configFile && QFileInfo::exists(candidate)) {
                f.systemConfig = candidate;
                break;
            }
        }
    }
    return f;
}

inline AppFolders appFolders()
{
    return appFoldersFor(QCoreApplication::applicationDirPath());
}

// The folder a relative SQLite file of this Config.ini is taken from: the data folder for the
// programs' own file in the user's folders, otherwise the file's own folder.
inline QString dataFolderFor(const QString& configPath)
{
    const AppFolders own = appFolders();
    if (!own.besideProgram &&
        QFileInfo(configPath).absoluteFilePath() == QFileInfo(own.configFile).absoluteFilePath())
        return own.dataDir;
    return QFileInfo(configPath).absolutePath();
}

// Makes the folders exist and gives a new user the administrator's Config.ini. True when the
// user's Config.ini was missing before (a first start).
inline bool prepareAppFolders(const AppFolders& f)
{
    QDir().mkpath(f.dataDir);
    QDir().mkpath(QFileInfo(f.configFile).absolutePath());
    if (QFileInfo::exists(f.configFile))
        return false;
    if (!f.besideProgram && !f.systemConfig.isEmpty() && QFile::copy(f.systemConfig, f.configFile))
        QFile::setPermissions(f.configFile, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

} // namespace crm
