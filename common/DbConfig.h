#pragma once

#include "common/IniFile.h"
#include "common/db/Connection.h"

namespace crm {

// Reads DBConn of Config.ini: Server, Database, User and Password scrambled, Provider plain.
// A relative SQLite file name is taken from the program's folder.
db::ConnectionSettings settingsFromConfig(const IniFile& ini, const QString& programDir);
// Writes the same keys back, scrambled as the reader expects.
void writeSettingsToConfig(IniFile& ini, const db::ConnectionSettings& s,
                           const QString& programDir);

QString programDir(); // the folder of the running executable

} // namespace crm
