#pragma once

#include "common/db/Connection.h"

#include <QList>
#include <QString>

#include <vector>

// Which configured grid columns are shown, without widgets. A grid's rows of T_FieldShow are
// found by its table key in any spelling ("Custom", "custom") and changed by their own keys, so
// two rows of one caption stay apart.
namespace crm::client::centre {

struct FieldShowEntry
{
    qint64 id = 0;
    QString caption; // Name
};

// The grid's rows, hidden and shown, in display order.
std::vector<FieldShowEntry> readFieldShow(db::Connection& conn, const QString& tableKey,
                                          bool shown);

// Writes the visibility of every row listed, in one transaction. At least one column must stay
// shown: an empty shown list, or one whose rows are all gone, fails and writes nothing.
void saveFieldVisibility(db::Connection& conn, const QString& tableKey, const QList<qint64>& shown,
                         const QList<qint64>& hidden);

} // namespace crm::client::centre
