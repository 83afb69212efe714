#pragma once

#include "common/db/Connection.h"

#include <QString>
#include <QVariantMap>

#include <vector>

// The writes of the system settings, without widgets: the organiser's company record with the
// module switches, and which editor fields must be filled in or are shown.
namespace crm::client::settings {

// One T_MustField row as the settings window offers it, ticked or not.
struct FieldFlag
{
    qint64 id = 0;
    QString control; // F_FieldControl
    QString meaning; // F_FieldMean
    bool on = false;
};

struct SettingsChange
{
    qint64 infoId = 0;               // the company record (Info.F_ID); 0: there is none yet
    QVariantMap company;             // Info columns as entered
    std::vector<FieldFlag> mustFill; // F_IfMustwrite of the offered rows
    std::vector<FieldFlag> shown;    // F_IsShow of the customer editor's offered rows
};

// Writes the company record and the field flags in one transaction and returns the refusal
// shown to the user, empty when everything was stored. A customer-editor field that must be
// filled in cannot be hidden: the first such one ends the writing of the shown flags, and
// what was written before it stays, the company record included. Throws DbError; then nothing
// is written.
QString saveSettings(db::Connection& conn, const SettingsChange& change);

// The T_MustField conditions of the window's lists: rows never offered, and those the
// must-fill and the shown list leave out.
const QString& neverOfferedCondition();
const QString& notMustFillCondition();
const QString& notShownCondition();

} // namespace crm::client::settings
