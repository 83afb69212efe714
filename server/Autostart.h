#pragma once

#include <QString>

// Start with the desktop session: an XDG autostart entry crmserver.desktop in the user's
// autostart folder, present while the option is on.
namespace crm::server::autostart {

QString entryFile(); // <config location>/autostart/crmserver.desktop
bool isEnabled();    // the entry exists
// Removes the entry, then writes it again for programPath when on. False when the file could
// not be removed or written.
bool setEnabled(bool on, const QString& programPath);
// The Exec= value that starts the program: quoted and escaped as the desktop entry rules ask.
QString execValue(const QString& programPath);

} // namespace crm::server::autostart
