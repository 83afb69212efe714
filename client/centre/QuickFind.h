#pragma once

#include "client/centre/CustomerListComposer.h"
#include "common/db/Connection.h"

#include <QList>
#include <QString>

#include <optional>

// The quick find of the customer centre's top bar, without widgets: the options of its choice
// box, the checks of a typed value and the statements of both customer lists.
namespace crm::client::centre {

struct QuickFindOption
{
    QString caption;      // the text of the choice box, also the column's T_FieldShow name
    bool heading = false; // "**客户选项**" and "*联系人选项*" only group the options
    bool contact = false; // searches the contacts rather than the customers
    int minBytes = 0;     // the shortest trimmed value, in GBK bytes
    bool number = false;  // 客户编号: a whole number greater than 0
};

// The items of Combo_Type in order, the last one empty.
const QList<QuickFindOption>& quickFindOptions();
constexpr int kQuickFindCompany = 2;  // 公司名称, the preset option
constexpr int kQuickFindCustCode = 1; // 客户编号, used by the branch double click

enum class QuickFindFocus { Option, Edit, None };

struct QuickFindRefusal
{
    QString message;
    QuickFindFocus focus = QuickFindFocus::None;
};

// Why the value cannot be searched with the option (no option, no value, too short, forbidden,
// not a customer number); nothing when it can. Forbidden values are the names of code list 9,
// compared without 市, 省, 区 and 县.
std::optional<QuickFindRefusal> checkQuickFind(db::Connection& conn, int option,
                                               const QString& key);

// The column the option searches, from the field configuration of its table. Throws
// db::DbError with a message for the user when the configuration has no such row.
QString quickFindColumn(db::Connection& conn, int option);

struct QuickFindLists
{
    QString main;
    QString project;
};

// Both statements of a checked quick find, a page of limit rows (0: all).
QuickFindLists quickFindLists(db::Connection& conn, const SessionContext& session,
                              const QDate& today, int option, const QString& key, int limit = 0);

} // namespace crm::client::centre
