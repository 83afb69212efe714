#pragma once

#include "client/core/Domain.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"

#include <QString>

#include <optional>
#include <span>
#include <vector>

// The code lists without widgets: the sixteen lists of T_Code told apart by their item number,
// and the single-purpose name tables of the base-code window. The windows collect what the
// user entered and these functions write it inside one transaction each; failures propagate as
// db::DbError, so a window always tells the user.
namespace crm::client::centre {

constexpr int kCodeItemCount = kCodeKindCount;

// The item number of a code list ("1" to "16"); 0 for anything else.
int codeItem(const QString& kind);
// The list's title ("产品类别", ...); empty for an unknown item.
QString codeItemTitle(int item);
// The title of the list's attribute column (所属项目组, 宾馆地址, 汇率); empty when it has none.
QString codeAttributeTitle(int item);

// GBK bytes the columns of T_Code hold.
constexpr int kCodeNameBytes = 100;
constexpr int kCodeAttributeBytes = 100;

// The rows of a list: every row of the item, or with a project group only the rows whose
// attribute is exactly that group (the product categories of one project group).
QString codeListSql(int item, const QString& projectGroup = {});

struct CodeValues
{
    qint64 code = 0; // F_Code; 0 for a new row
    int item = 0;
    QString name;      // stored trimmed
    QString attribute; // stored trimmed; empty when the list has none
};

// Adds (code 0: a new code from the allocator) or updates the row by its code. Returns the
// code. An update of a row deleted meanwhile fails instead of reporting success.
qint64 saveCode(db::Connection& conn, const CodeValues& values);
void deleteCode(db::Connection& conn, qint64 code);

// A table of the base-code window: its key, the column shown and how many GBK bytes it holds.
struct BaseCodeTable
{
    QString pageCaption;
    QString table;
    QString key;
    QString column;
    QString title; // the column's title
    int maxBytes;
};
// In page order: countries, positions, departments, customer sources, customer types,
// deletion reasons, project groups, the words key names leave out.
const std::vector<BaseCodeTable>& baseCodeTables();
bool isKeyWordTable(const BaseCodeTable& table);

struct BaseCodeRow
{
    qint64 id = 0;
    QString name;
};

bool isProjectTable(const BaseCodeTable& table);

// A write refused for a reason the user can act on (a duplicate name, a name still in use);
// nothing was written. The message is the one the user sees.
class CodeRefusal : public db::DbError
{
public:
    using db::DbError::DbError;
};

// A column that holds a copy of a project group's name, and what its rows are to the user.
struct ProjectGroupUse
{
    const char* table;
    const char* column;
    const char* what;                   // "客户", "客户分组", ...
    std::optional<CodeKind> codeKind{}; // rows of this code-table list only
};
// Every copy of a project group's name: customers (recycle bin included), customer groups,
// users, exhibitions and product categories.
std::span<const ProjectGroupUse> projectGroupUses();

// How many rows of each use name the project group, in the order of projectGroupUses().
std::vector<int> projectGroupUseCounts(db::Connection& conn, const QString& name);

std::vector<BaseCodeRow> readBaseCodes(db::Connection& conn, const BaseCodeTable& table);
// The name is stored trimmed; returns the new row's key. A project group whose name another
// one has already (trimmed, without regard to case) is refused with CodeRefusal.
qint64 addBaseCode(db::Connection& conn, const BaseCodeTable& table, const QString& name);
// By key, so rows of equal names stay apart; a row deleted meanwhile fails. A project group is
// refused a name another one has, and its new name is carried into every copy of the old one
// in the same transaction.
void renameBaseCode(db::Connection& conn, const BaseCodeTable& table, qint64 id,
                    const QString& name);
// A project group that anything still names is refused with CodeRefusal, saying what.
void deleteBaseCode(db::Connection& conn, const BaseCodeTable& table, qint64 id);

// Recomputes the stored key name of every customer, in one statement, after the word list
// changed.
void recomputeKeyNames(db::Connection& conn);

// Why a name cannot be stored as typed (characters GBK cannot hold, longer than the column),
// or empty when it can. caption names the field in the message.
QString textRefusal(const QString& text, const QString& caption, int maxBytes);

} // namespace crm::client::centre
