#pragma once

#include "client/core/SessionContext.h"
#include "common/db/PagedList.h"

#include <QDate>
#include <QString>

// The statements of the centre's two customer lists, without widgets. Every way of filling the
// lists (root, tree nodes, quick find, daily view, pool view, combined search, recycle bin)
// goes through one composer: the select head, then the restriction clauses the entry point
// asks for by name, then the entry point's own condition. Typed values reach the text only
// through the quoting helpers, so nothing typed can change or end a restriction.
namespace crm::client::centre {

// The main list (the user's customers) or the project-group list (the same selection without
// the owner restriction).
enum class CustomerList { Main, Project };

enum class CategoryScope {
    None,     // every category
    Operable, // the session's operable categories (limits)
    Visible   // the session's visible categories (Alllimits)
};

// The restriction clauses of one list, each named.
struct ListClauses
{
    bool liveRows = true; // Trash=0
    bool binRows = false; // Trash=1: the recycle bin (liveRows is then ignored)
    bool customerKind = true;
    bool owner = false; // owned by, or shared with, the user or with all salesmen
    CategoryScope categories = CategoryScope::None;
    bool project = false; // F_Project is the session's project group, exactly

    bool operator==(const ListClauses&) const = default;
};

enum class EntryPoint {
    Root,
    CategoryNode,
    ExhibitionNode,
    FavouritesNode,
    QuickFind,
    DailyView,
    PoolView,
    CombinedSearch,
    RecycleBin
};

// The clauses an entry point applies to a list for the session's role and rights.
ListClauses clausesFor(EntryPoint entry, CustomerList list, const SessionContext& session);

// The salesman a customer shared with everybody is shared with.
inline const QString kAllSalesmen = QStringLiteral("所有业务员");

// The exhibition tree's scope: the customers who want to attend, who booked a booth, or either.
enum class ExhibitionScope { Intended, Booked, Either };

struct ExhibitionNode
{
    QString name; // exhibition name, or the exhibition type on a type node
    bool typeNode = false;
    ExhibitionScope scope = ExhibitionScope::Booked;
    bool rivals = false; // 同行: competitors' booths too (Booked only)
    QString rivalName;   // with rivals: only this competitor's booths; empty: all booths
};

class CustomerListComposer
{
public:
    // today: from crm::Clock; it enters the release-days column as a literal.
    CustomerListComposer(const SessionContext& session, const QDate& today);

    // "select ..., <companions>, <release days> as F_ReleaseDays from Custom".
    static QString selectHead(const QDate& today);
    // The release-days column alone: days until the release job gives the customer to all
    // salesmen (0: due at the job's next run); NULL when it never will.
    static QString releaseDaysExpression(const QDate& today);

    // head where <clauses> [and (condition)] order by CustCode [limit n]. condition is SQL the
    // caller built from quoted values; limit 0 means every row.
    QString compose(const ListClauses& clauses, const QString& condition, int limit = 0) const;
    // The clause text alone (" and ..." pieces, starting with the live-rows clause).
    QString restriction(const ListClauses& clauses) const;

    // The first limit rows of a composed statement (without limit) in another order: order is
    // a list of result columns with their directions; CustCode breaks ties.
    static QString reordered(const QString& statement, const QString& order, int limit);
    // A list of composed statements read a page of rows at a time, re-ordered as reordered().
    static db::PagedList pagedList(int rows);

    // The presets: the statement of each entry point for either list.
    QString root(CustomerList list, int limit = 0) const;
    // A customer-group node (code empty on a project-group node) of project group project.
    QString categoryNode(CustomerList list, const QString& code, const QString& project,
                         int limit = 0) const;
    QString exhibitionNode(CustomerList list, const ExhibitionNode& node, int limit = 0) const;
    QString favouritesNode(const QString& folder, int limit = 0) const; // main list only
    // A customer column contains the trimmed text (CustCode: equals the number), or with
    // contactColumn set, a contact of the customer matches instead.
    QString quickFind(CustomerList list, const QString& column, const QString& value,
                      bool contactColumn = false, int limit = 0) const;
    QString dailyView(const QDate& day, int limit = 0) const; // main list only
    QString poolView(int limit = 0) const;                    // main list only
    QString recycleBin(CustomerList list, int limit = 0) const;

    const SessionContext& session() const { return m_session; }

    // With the connection's engine known, the quick find by company or contact name looks its
    // text up in the trigram index instead of scanning the table.
    void useSubstringIndex(const db::Connection& conn) { m_indexed = &conn; }
    const db::Connection* substringIndex() const { return m_indexed; }

private:
    const SessionContext& m_session;
    QDate m_today;
    const db::Connection* m_indexed = nullptr;
};

// The session's category list ("01,0102") as quoted literals.
QString categoryLiterals(const QString& list);

// The combined search's criteria, as the window collects them. Texts are used trimmed (an
// empty one is left out); dates are whole days, a range includes its last day.
struct CombinedSearch
{
    QString category, project, custCode, company, englishName, exhibitName, communion, huiKan,
        showCode;
    bool signRange = false;
    QDate signFrom, signTo;
    QString good, address, postCode, exhibitNeeded, custType, country, province, from, city, intro,
        tel, fax, url, email;
    bool addedRange = false;
    QDate addedFrom, addedTo;
    QTime addedTimeFrom{0, 0, 0}, addedTimeTo{23, 59, 59};
    bool changedRange = false;
    QDate changedFrom, changedTo;
    QTime changedTimeFrom{0, 0, 0}, changedTimeTo{23, 59, 59};
    int review = 0; // 0 all, 1 approved, 2 not reviewed, 3 rejected
    // Main list only.
    QString salesman;
    bool notShared = false;
    bool shared = false;
    QString sharedWith; // with shared: this salesman (or 所有业务员); empty: anybody
};

// The condition of a combined search for a list (without the restriction clauses); with a
// connection, the company name is looked up in its trigram index.
QString combinedSearchCondition(const CombinedSearch& s, CustomerList list,
                                const SessionContext& session,
                                const db::Connection* indexed = nullptr);
// The whole statement: composer's combined-search preset with the condition.
QString combinedSearchSql(const CustomerListComposer& composer, const CombinedSearch& s,
                          CustomerList list, int limit = 0);

} // namespace crm::client::centre
