#pragma once

#include "common/db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <stdexcept>

// The writes of the exhibitions window, without widgets. Other tables name an exhibition by its
// ExhibitionName, so a name is unique in the database, a rename carries the records that name it
// along, and an exhibition they name is not deleted.
namespace crm::client::exhibition {

// A refused write, with the message the user sees.
class ExhibitionError : public std::runtime_error
{
public:
    explicit ExhibitionError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The message of a name already taken.
QString duplicateNameMessage();

// Whether another exhibition than id (0: any) has the name, compared as the database compares.
bool nameTaken(db::Connection& conn, const QString& name, qint64 id = 0);

// Adds (id 0) or updates the exhibition in one transaction and returns its F_ID. columns are
// the T_Exhibition columns as the window's bindings give them, ExhibitionName among them (the
// managers are user names joined by "，"). A new one gets the code of its key, zero-padded so
// that the codes sort in the order added. A renamed one takes the records naming it and the
// customers' wanted exhibitions along, in the same transaction. A
// name taken, also by a writer that got in first, is refused with duplicateNameMessage(); an
// exhibition deleted meanwhile is refused too.
qint64 saveExhibition(db::Connection& conn, qint64 id, const QVariantMap& columns);

// A customer's wanted exhibitions (Custom.F_ExhibitName): names one per line. Every line that is
// the old name (blanks around it and letter case aside) becomes the new one, keeping its blanks
// and line breaks; a line holding the old name inside a longer one is another exhibition's.
QString renameInNameList(const QString& text, const QString& oldName, const QString& newName);

// The number of records naming the exhibition.
int referenceCount(db::Connection& conn, const QString& name);

// Deletes the exhibition unless records name it (refused with their number).
void deleteExhibition(db::Connection& conn, qint64 id);

// The managers field: the names in order, joined by the full-width comma.
QString joinManagers(const QStringList& names);
QStringList splitManagers(const QString& text);

} // namespace crm::client::exhibition
