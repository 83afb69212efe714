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

// The database owner's login, kept for the console's restore in a section of its own
// (DBOwner: User and Password, scrambled as DBConn's). Only crmdb writes it, when it gives the
// programs a login of their own. The result is the programs' settings with the owner's user
// and password, or an empty user when the section is absent.
db::ConnectionSettings ownerSettingsFromConfig(const IniFile& ini,
                                               const db::ConnectionSettings& programs);
void writeOwnerToConfig(IniFile& ini, const QString& user, const QString& password);

QString programDir(); // the folder of the running executable

} // namespace crm
