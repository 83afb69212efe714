/*
 * Turns starting with the desktop session on and off through an XDG autostart entry, whose
 * existence is the on/off state. setEnabled always deletes any entry first and, when on, writes a
 * new one through QSaveFile with an Exec= line escaped by execValue.
 */
#include "server/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace crm::server::autostart {

QString entryFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
           QStringLiteral("/autostart/crmserver.desktop");
}

bool isEnabled()
{
    return QFileInfo::exists(entryFile());
}

QString execValue(const QString& programPath)
{
    // Inside a quoted argument ", `, $ and \ take a backslash; the string escape of the key
    // file then doubles every backslash. % is the field-code marker.
    QString quoted;
    // Example: /opt/a$b/50% is written as "/opt/a\\$b/50%%", and each backslash in the path
    // becomes four in the file.
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QStringLiteral("\\\\") + c;
        else if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\\\\\");
        else if (c == QLatin1Char('%'))
            quoted += QStringLiteral("%%");
        else
            quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool setEnabled(bool on, const QString& programPath)
{
    const QString file = entryFile();
    // Removing first means enabling again replaces an entry that points at an old path; disabling
    // when there is no entry still returns true.
    if (QFileInfo::exists(file) && !QFile::remove(file))
        return false;
    if (!on)
        return true;
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves no partial entry behind.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Veloran软件服务器\n"
                                        "Comment=客户关系管理服务器\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execValue(programPath));
    out.write(text.toUtf8());
    return out.commit();
}

} // namespace crm::server::autostart
