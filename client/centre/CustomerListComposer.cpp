/*
 * Builds the SQL text of every customer list in the centre. clausesFor turns an entry point, the
 * list and the session's rights into ListClauses flags. restriction turns those flags into " and
 * ..." fragments, and each entry method adds its own condition. compose joins them, turns the
 * first " and " into " where ", puts selectHead in front and orders by CustCode. Typed values go
 * through sql::q or escaped like patterns, and column names through checkedColumn.
 * combinedSearchCondition is a free function, so the composer's session and substring index are
 * passed to it.
 */
#include "client/centre/CustomerListComposer.h"

#include "client/customers/CustomerSearch.h"
#include "client/customers/DuplicateChecks.h"
#include "common/SqlText.h"

#include <QRegularExpression>

#include <stdexcept>

namespace crm::client::centre {

namespace {

// Three readings of the session that clausesFor and combinedSearchCondition use: every category,
// manager, and the right to see all customers.
bool isSuperAdmin(const SessionContext& s)
{
    return customers::seesEveryCategory(s);
}

bool isAdmin(const SessionContext& s)
{
    return s.isManager();
}

bool seesAllCustomers(const SessionContext& s)
{
    return s.right(Right::SeeAllCustomers);
}

// 'text%' escape '!': the text as a prefix, its own % and _ matching themselves.
QString likePrefixEscaped(const QString& text)
{
    // The order matters: ! is doubled first, so the ! added before % and _ is not doubled again.
    // Example: A_1% becomes 'A!_1!%%' escape '!', a prefix that matches A_1% literally.
    QString t = text;
    t.replace(QLatin1Char('!'), QStringLiteral("!!"));
    t.replace(QLatin1Char('%'), QStringLiteral("!%"));
    t.replace(QLatin1Char('_'), QStringLiteral("!_"));
    return sql::q(t + QLatin1Char('%')) + QStringLiteral(" escape '!'");
}

QString containsClause(const QString& column, const QString& value)
{
    return column + QStringLiteral(" like ") + sql::likeContainsEscaped(value);
}

// Column names come from the field configuration, not from the keyboard; anything that is
// not a plain name is refused rather than written into the statement.
QString checkedColumn(const QString& column)
{
    // Static, so the pattern is compiled once. Example: "Introduce_str" is checked as "Introduce",
    // while "a b" or anything with quotes throws std::invalid_argument before any SQL is built.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QString c = column.trimmed();
    if (c.endsWith(QStringLiteral("_str"), Qt::CaseInsensitive))
        c.chop(4); // the grid's 200-character companion is searched in its text column
    if (!name.match(c).hasMatch())
        throw std::invalid_argument("not a column name: " + column.toStdString());
    return c;
}

// A whole day range as ISO literals: from its first midnight up to the midnight after to.
QString dayRange(const QString& column, const QDate& from, const QDate& to)
{
    // Days D to E give column>=D and column<E+1, so day E counts whole, whatever time of day a
    // stored value carries.
    return QStringLiteral("%1>=%2 and %1<%3")
        .arg(column, sql::date(from), sql::date(to.addDays(1)));
}

QString timeLiteral(const QTime& t)
{
    // Quoted as 24-hour hh:mm:ss text, the same form as the midnight default in momentRange.
    return sql::q(t.toString(QStringLiteral("hh:mm:ss")));
}

// A range of moments kept as a date column and a time-of-day column: from the first day at
// its time to the last day at its time, a missing time counting as midnight. The times bound
// the first and the last day only, so 12-01 09:00 to 12-02 08:00 takes the evening of the
// first day and the morning of the second.
QString momentRange(const QString& dateColumn, const QString& timeColumn, const QDate& fromDay,
                    const QTime& fromTime, const QDate& toDay, const QTime& toTime)
{
    QString range = dayRange(dateColumn, fromDay, toDay);
    const QString time = QStringLiteral("coalesce(%1,'00:00:00')").arg(timeColumn);
    // A start at midnight needs no time test. Otherwise rows on the first day must be at or after
    // fromTime, and any later day passes through the date test.
    if (fromTime > QTime(0, 0))
        range += QStringLiteral(" and (%1>=%2 or %3>=%4)")
                     .arg(dateColumn, sql::date(fromDay.addDays(1)), time, timeLiteral(fromTime));
    // 23:59:59 counts as the whole last day. Before it, rows on the last day must be at or before
    // toTime, and a missing time, read as midnight, always passes.
    if (toTime < QTime(23, 59, 59))
        range += QStringLiteral(" and (%1<%2 or %3<=%4)")
                     .arg(dateColumn, sql::date(toDay), time, timeLiteral(toTime));
    return range;
}

} // namespace

QString categoryLiterals(const QString& list)
{
    QStringList quoted;
    // Example: "A, B" gives 'A','B'. Each code is trimmed and quoted on its own, ready for an in
    // list.
    for (const QString& code : list.split(QLatin1Char(',')))
        quoted << sql::q(code.trimmed());
    return quoted.join(QLatin1Char(','));
}

ListClauses clausesFor(EntryPoint entry, CustomerList list, const SessionContext& session)
{
    // Defaults come first. The owner filter applies to the main list for users who may not see
    // every customer. Categories are unrestricted for a super admin, the operable set on the main
    // list, and the visible set otherwise. Each entry point then relaxes or adds to these.
    const bool main = list == CustomerList::Main;
    const bool super = isSuperAdmin(session);
    const CategoryScope scope = super  ? CategoryScope::None
                                : main ? CategoryScope::Operable
                                       : CategoryScope::Visible;
    ListClauses c;
    c.owner = main && !seesAllCustomers(session);
    c.categories = scope;
    switch (entry) {
    case EntryPoint::Root:
    case EntryPoint::CategoryNode:
    case EntryPoint::CombinedSearch:
    case EntryPoint::FavouritesNode:
        break;
    case EntryPoint::ExhibitionNode:
        if (session.onlyManagesExhibition) {
            // The exhibition browser: its tree already lists only the user's exhibitions.
            c.owner = false;
            c.categories = CategoryScope::None;
        } else {
            // A super admin who lacks the right to see all customers is still freed of the owner
            // filter on exhibition nodes.
            c.owner = c.owner && !super;
            // Ordinary users see only their project's customers under an exhibition; managers and
            // super admins see every project.
            c.project = !super && !isAdmin(session);
        }
        break;
    case EntryPoint::QuickFind:
        // Quick find holds everyone but a super admin to the session's project, if one is set.
        c.project = !super;
        break;
    case EntryPoint::DailyView:
        // The user's own reminders, whoever owns the customer now.
        c.customerKind = false;
        c.owner = false;
        c.categories = CategoryScope::None;
        break;
    case EntryPoint::PoolView:
        c.owner = false;
        c.categories = CategoryScope::None;
        // The pool drops owner and category limits but always keeps the project, whatever the
        // user's rank.
        c.project = true;
        break;
    case EntryPoint::RecycleBin:
        // Only the Trash flag changes here, so the bin keeps the owner and category limits of the
        // chosen list.
        c.liveRows = false;
        c.binRows = true;
        break;
    }
    return c;
}

CustomerListComposer::CustomerListComposer(const SessionContext& session, const QDate& today)
    : m_session(session), m_today(today)
{
}

QString CustomerListComposer::releaseDaysExpression(const QDate& today)
{
    // As the release job decides: the latest contact record (highest ScheduleID), the
    // category's cycle or the company's when it is 0, no release for a cycle of 0 or less, for
    // customers in the bin or already shared with all salesmen. The job releases once the
    // cycle's days have passed since the contact date, so 0 means at its next run.
    const QString cycle = QStringLiteral(
        "coalesce(nullif(coalesce(g.F_Limitday,0),0),(select max(F_Day) from Info))");
    // Example: with a cycle of 30 and the latest contact 10 days before today the result is 20. A
    // category limit of 0 falls back to max(F_Day) of Info. The min over the single joined row
    // turns the case into one value, which is null when the cycle is 0 or less or the customer has
    // no contact record.
    return QStringLiteral(
               "(case when Trash=0 and coalesce(F_User1,'')<>%1 then (select min(case when "
               "%2>0 then %2-datediff('day',s.StartDate,%3) end) from category g, T_Schedule s "
               "where g.Code=Custom.Category and s.ScheduleID=(select max(b.ScheduleID) from "
               "T_Schedule b where b.CustCode=Custom.CustCode)) end)")
        .arg(sql::q(kAllSalesmen), cycle, sql::date(today));
}

QString CustomerListComposer::selectHead(const QDate& today)
{
    // The _str columns hold the first 200 characters of long text columns, as text, for the grid;
    // checkedColumn maps them back when one is searched. F_ReleaseDays is computed per row against
    // the date given.
    return QStringLiteral("select *,substr(cast(F_ExhibitName as text),1,200) as "
                          "F_ExhibitName_str,substr(cast(Introduce as text),1,200) as "
                          "Introduce_str,substr(cast(F_Contact as text),1,200) as F_Contact_str,") +
           releaseDaysExpression(today) + QStringLiteral(" as F_ReleaseDays from Custom");
}

QString CustomerListComposer::restriction(const ListClauses& c) const
{
    QString w;
    // Every fragment starts with " and ", for compose to fix. binRows wins over liveRows, and with
    // both false no Trash filter is added.
    if (c.binRows)
        w += QStringLiteral(" and Trash=1");
    else if (c.liveRows)
        w += QStringLiteral(" and Trash=0");
    if (c.customerKind) {
        // Only the two filters the main window sets; the session holds them as text.
        const QString kind = m_session.custKindFilter.simplified().remove(QLatin1Char(' '));
        if (kind.compare(QStringLiteral("andF_Custkind=0"), Qt::CaseInsensitive) == 0)
            w += QStringLiteral(" and F_Custkind=0");
        else if (kind.compare(QStringLiteral("andF_Custkind=1"), Qt::CaseInsensitive) == 0)
            w += QStringLiteral(" and F_Custkind=1");
    }
    if (c.owner) {
        // The user's own customers, those shared with the user, and those shared with all
        // salesmen.
        const QString u = sql::q(m_session.userName);
        w += QStringLiteral(" and (F_User=%1 or F_User1=%1 or F_User1=%2)")
                 .arg(u, sql::q(kAllSalesmen));
    }
    if (c.categories != CategoryScope::None)
        w += QStringLiteral(" and Category in (%1)")
                 .arg(categoryLiterals(c.categories == CategoryScope::Operable
                                           ? m_session.operableCategories
                                           : m_session.visibleCategories));
    // An empty session project adds no project filter even when c.project is set.
    if (c.project && !m_session.project.trimmed().isEmpty())
        w += QStringLiteral(" and F_Project=") + sql::q(m_session.project.trimmed());
    return w;
}

QString CustomerListComposer::compose(const ListClauses& clauses, const QString& condition,
                                      int limit) const
{
    // Example: a restriction of " and Trash=0" with the condition "F_Repeat=1" gives " where
    // Trash=0 and (F_Repeat=1)". The parentheses keep a condition's own or inside. With neither
    // part, no where clause is added at all. A limit of 0 or less means no limit.
    QString where = restriction(clauses);
    if (!condition.isEmpty())
        where += QStringLiteral(" and (") + condition + QLatin1Char(')');
    if (where.startsWith(QStringLiteral(" and ")))
        where = QStringLiteral(" where ") + where.mid(5);
    QString text = selectHead(m_today) + where + QStringLiteral(" order by CustCode");
    if (limit > 0)
        text += QStringLiteral(" limit ") + sql::num(qint64(limit));
    return text;
}

namespace {

// Unique in every customer list: rows of equal sort keys keep one order on both engines.
const QString kListKey = QStringLiteral("CustCode");

} // namespace

QString CustomerListComposer::reordered(const QString& statement, const QString& order, int limit)
{
    // CustCode is passed as the tie-breaker, so rows with equal values of order keep one order.
    return db::PagedList::pageSql(statement, QString(), order, kListKey, limit);
}

db::PagedList CustomerListComposer::pagedList(int rows)
{
    // The pages are keyed by CustCode, like reordered.
    return db::PagedList(rows, kListKey);
}

QString CustomerListComposer::root(CustomerList list, int limit) const
{
    return compose(clausesFor(EntryPoint::Root, list, m_session), {}, limit);
}

QString CustomerListComposer::categoryNode(CustomerList list, const QString& code,
                                           const QString& project, int limit) const
{
    QStringList cond;
    // An empty code lists the project's customers of any category. Otherwise categories whose code
    // starts with it match, so a node also lists the codes that begin with its own. The project is
    // always compared exactly.
    if (!code.isEmpty())
        cond << QStringLiteral("Category like ") + likePrefixEscaped(code);
    cond << QStringLiteral("F_Project=") + sql::q(project);
    return compose(clausesFor(EntryPoint::CategoryNode, list, m_session),
                   cond.join(QStringLiteral(" and ")), limit);
}

QString CustomerListComposer::exhibitionNode(CustomerList list, const ExhibitionNode& node,
                                             int limit) const
{
    // either collects the booked and the wanted tests, joined by or. Intended scope uses only the
    // wanted test, Booked only the booth test, and any other scope both.
    QStringList either;
    if (node.scope != ExhibitionScope::Intended) {
        QString booths;
        if (node.typeNode) {
            // A type node matches booths at any exhibition of that type.
            booths = QStringLiteral("F_ExhibitName in (select ExhibitionName from T_Exhibition "
                                    "where F_Type=%1)")
                         .arg(sql::q(node.name));
        } else {
            booths = QStringLiteral("F_ExhibitName=") + sql::q(node.name);
            // Only Booked scope tells rivals apart. Without rivals it keeps the customer's own
            // booths. With rivals and a name it keeps rival booths whose rival name contains the
            // name. With rivals and no name it keeps every booth.
            if (node.scope == ExhibitionScope::Booked) {
                if (!node.rivals)
                    booths += QStringLiteral(" and F_IsRival=0");
                else if (!node.rivalName.trimmed().isEmpty())
                    booths +=
                        QStringLiteral(" and F_IsRival=1 and ") +
                        containsClause(QStringLiteral("F_RivalName"), node.rivalName.trimmed());
            }
        }
        either << QStringLiteral("CustCode in (select F_CustCode from T_Exhibit where %1)")
                      .arg(booths);
    }
    if (node.scope != ExhibitionScope::Booked) {
        if (node.typeNode) {
            // The wanted exhibitions are a text of names: a customer wants a type when it
            // names an exhibition of that type (the name's own % and _ are letters).
            either << QStringLiteral(
                          "exists (select 1 from T_Exhibition e where e.F_Type=%1 and "
                          "trim(coalesce(e.ExhibitionName,''))<>'' and Custom.F_ExhibitName like "
                          "'%'||replace(replace(replace(trim(e.ExhibitionName),'!','!!'),'%',"
                          "'!%'),'_','!_')||'%' escape '!')")
                          .arg(sql::q(node.name));
        } else {
            // F_ExhibitName holds the wanted exhibitions as one text, so the name may match
            // anywhere in it.
            either << containsClause(QStringLiteral("F_ExhibitName"), node.name);
        }
    }
    return compose(clausesFor(EntryPoint::ExhibitionNode, list, m_session),
                   either.join(QStringLiteral(" or ")), limit);
}

QString CustomerListComposer::favouritesNode(const QString& folder, int limit) const
{
    // Only the session user's rows of the folder count; F_CltCode holds the customer code.
    return compose(clausesFor(EntryPoint::FavouritesNode, CustomerList::Main, m_session),
                   QStringLiteral("CustCode in (select F_CltCode from T_CltStow where "
                                  "F_Stow=%1 and F_User=%2)")
                       .arg(sql::q(folder), sql::q(m_session.userName)),
                   limit);
}

QString CustomerListComposer::quickFind(CustomerList list, const QString& column,
                                        const QString& typed, bool contactColumn, int limit) const
{
    // The column is checked first, so a bad name throws before the condition is built.
    const QString col = checkedColumn(column);
    const QString value = typed.trimmed(); // a space typed before or after is no part of it
    QString cond;
    if (col.compare(QStringLiteral("CustCode"), Qt::CaseInsensitive) == 0) {
        bool ok = false;
        // A code that is not a whole number gives 1=0, an empty list, rather than an error.
        const qint64 code = value.trimmed().toLongLong(&ok);
        cond = ok ? col + QLatin1Char('=') + sql::num(code) : QStringLiteral("1=0");
    } else if (m_indexed && !contactColumn &&
               col.compare(QStringLiteral("Company"), Qt::CaseInsensitive) == 0) {
        // With a substring index, company and contact names are searched through
        // customers::substringCondition instead of like.
        cond = customers::substringCondition(*m_indexed, customers::companyNames(), value);
    } else if (m_indexed && contactColumn &&
               col.compare(QStringLiteral("Name"), Qt::CaseInsensitive) == 0) {
        cond = customers::substringCondition(*m_indexed, customers::contactNames(), value);
    } else {
        cond = containsClause(col, value);
    }
    // Contact columns are searched in Contact and mapped back to their customers' codes.
    if (contactColumn)
        cond = QStringLiteral("CustCode in (select CustCode from Contact where %1)").arg(cond);
    return compose(clausesFor(EntryPoint::QuickFind, list, m_session), cond, limit);
}

QString CustomerListComposer::dailyView(const QDate& day, int limit) const
{
    // The reminders set for the given day by the session user (Awoke=1) list their customers.
    return compose(clausesFor(EntryPoint::DailyView, CustomerList::Main, m_session),
                   QStringLiteral("CustCode in (select CustCode from T_Schedule where F_User=%1 "
                                  "and Awoke=1 and AwokeDate=%2)")
                       .arg(sql::q(m_session.userName), sql::date(day)),
                   limit);
}

QString CustomerListComposer::poolView(int limit) const
{
    // Lists only customers whose F_Repeat is 1.
    return compose(clausesFor(EntryPoint::PoolView, CustomerList::Main, m_session),
                   QStringLiteral("F_Repeat=1"), limit);
}

QString CustomerListComposer::recycleBin(CustomerList list, int limit) const
{
    return compose(clausesFor(EntryPoint::RecycleBin, list, m_session), {}, limit);
}

QString combinedSearchCondition(const CombinedSearch& typed, CustomerList list,
                                const SessionContext& session, const db::Connection* indexed)
{
    // Spaces typed around a value are no part of it.
    CombinedSearch s = typed;
    // Works on a trimmed copy, so the caller's values stay as typed.
    for (QString* t : {&s.category,    &s.project,   &s.custCode,      &s.company,  &s.englishName,
                       &s.exhibitName, &s.communion, &s.huiKan,        &s.showCode, &s.good,
                       &s.address,     &s.postCode,  &s.exhibitNeeded, &s.custType, &s.country,
                       &s.province,    &s.from,      &s.city,          &s.intro,    &s.tel,
                       &s.fax,         &s.url,       &s.email,         &s.salesman, &s.sharedWith})
        *t = t->trimmed();
    QStringList c;
    // like adds a contains test and equals an exact one, each only when a value was typed.
    // inService matches customers through F_CustCode of a service table.
    auto like = [&c](const char* column, const QString& v) {
        if (!v.isEmpty())
            c << containsClause(QLatin1String(column), v);
    };
    auto equals = [&c](const char* column, const QString& v) {
        if (!v.isEmpty())
            c << QLatin1String(column) + QLatin1Char('=') + sql::q(v);
    };
    auto inService = [&c](const char* table, const QString& cond) {
        c << QStringLiteral("CustCode in (select F_CustCode from %1 where %2)")
                 .arg(QLatin1String(table), cond);
    };

    if (!s.category.isEmpty())
        c << QStringLiteral("Category like ") + likePrefixEscaped(s.category);
    equals("F_Project", s.project);
    if (!s.custCode.isEmpty()) {
        bool ok = false;
        const qint64 code = s.custCode.trimmed().toLongLong(&ok);
        // As in quickFind, a code that is not a number gives an empty list.
        c << (ok ? QStringLiteral("CustCode=") + sql::num(code) : QStringLiteral("1=0"));
    }
    if (indexed && !s.company.isEmpty())
        c << customers::substringCondition(*indexed, customers::companyNames(), s.company);
    else
        like("Company", s.company);
    equals("F_Name1", s.englishName);
    if (!s.exhibitName.isEmpty())
        inService("T_Exhibit", containsClause(QStringLiteral("F_ExhibitName"), s.exhibitName));
    if (!s.communion.isEmpty())
        inService("T_Communion", containsClause(QStringLiteral("F_Name"), s.communion));
    if (!s.huiKan.isEmpty())
        inService("T_HuiKan", containsClause(QStringLiteral("F_Name"), s.huiKan));
    if (!s.showCode.isEmpty())
        inService("T_Exhibit", QStringLiteral("F_ShowCode=") + sql::q(s.showCode));
    if (s.signRange)
        inService("T_Exhibit", dayRange(QStringLiteral("F_Date"), s.signFrom, s.signTo));
    like("F_Good", s.good);
    like("Address", s.address);
    equals("PostCode", s.postCode);
    like("F_ExhibitName", s.exhibitNeeded);
    like("CustType", s.custType);
    like("Country", s.country);
    like("Province", s.province);
    like("\"from\"", s.from);
    like("City", s.city);
    like("Introduce", s.intro);
    like("Tel", s.tel);
    like("Fax", s.fax);
    like("Url", s.url);
    like("Email", s.email);
    if (s.addedRange)
        c << momentRange(QStringLiteral("\"date\""), QStringLiteral("F_Time"), s.addedFrom,
                         s.addedTimeFrom, s.addedTo, s.addedTimeTo);
    if (s.changedRange)
        c << momentRange(QStringLiteral("F_Date1"), QStringLiteral("F_Time1"), s.changedFrom,
                         s.changedTimeFrom, s.changedTo, s.changedTimeTo);
    // Only a review value from 1 to 3 filters on F_Flag; any other value means any flag.
    if (s.review >= 1 && s.review <= 3)
        c << QStringLiteral("F_Flag=") + sql::num(qint64(s.review));

    if (list == CustomerList::Main) {
        // A user who may not see every customer is held to his own and those shared with him
        // by the owner clause; the salesman box only shows his name.
        if (seesAllCustomers(session))
            equals("F_User", s.salesman);
        // notShared wins over shared. shared without a name means shared with anyone, and with a
        // name it means exactly that user.
        if (s.notShared)
            c << QStringLiteral("trim(coalesce(F_User1,''))=''");
        else if (s.shared) {
            const QString with = s.sharedWith.trimmed();
            c << (with.isEmpty() ? QStringLiteral("trim(coalesce(F_User1,''))<>''")
                                 : QStringLiteral("F_User1=") + sql::q(with));
        }
    }
    // Empty when nothing was typed, so compose adds no condition and the list shows every row the
    // clauses allow.
    return c.join(QStringLiteral(" and "));
}

QString combinedSearchSql(const CustomerListComposer& composer, const CombinedSearch& s,
                          CustomerList list, int limit)
{
    // Uses the composer's own session and substring index, so the search obeys the same rights as
    // the other lists built by that composer.
    return composer.compose(
        clausesFor(EntryPoint::CombinedSearch, list, composer.session()),
        combinedSearchCondition(s, list, composer.session(), composer.substringIndex()), limit);
}

} // namespace crm::client::centre
