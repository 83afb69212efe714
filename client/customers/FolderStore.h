#pragma once

#include "common/db/Connection.h"

#include <QString>
#include <QStringList>

#include <vector>

// The favourites' writes, without widgets: the folders of the favourites window and the
// memberships the centre takes out. A folder is its name with its user;
// memberships (T_CltStow) refer to it by those two values, so a rename or a move to another
// user carries them along and a deletion removes them, each in one transaction. Names are
// trimmed and unique per user (compared without regard to case and surrounding blanks, as the
// memberships are matched). A refusal is returned as the message the window shows, with
// nothing written; database failures propagate as db::DbError.
namespace crm::client::favourites {

struct FolderValues
{
    QString name;
    QString user;
    QString remark;
};

// Name and user present, every text storable: empty when they pass.
QString checkFolderValues(const FolderValues& values);

// Adds the folder; its key goes to *id.
QString addFolder(db::Connection& conn, const FolderValues& values, qint64* id = nullptr);
// Writes the folder with the key; its memberships follow a new name or user.
QString updateFolder(db::Connection& conn, qint64 id, const FolderValues& values);
// Removes the folder with the key and its memberships; the customers stay.
QString deleteFolder(db::Connection& conn, qint64 id);

// Takes the customers out of the user's folder (names compared as the favourites node lists
// them); returns how many memberships went, so that the window reports success only when
// there was one.
int removeCustomers(db::Connection& conn, const std::vector<qint64>& custCodes,
                    const QString& folder, const QString& user);
// Takes every customer out of the user's folder, which stays; returns how many went.
int emptyFolder(db::Connection& conn, const QString& folder, const QString& user);

// The user's folder names in the order they were made.
QStringList userFolders(db::Connection& conn, const QString& user);

} // namespace crm::client::favourites
