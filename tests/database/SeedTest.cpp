/*
 * Checks, on each database engine, the rows the seeding step writes: the rights catalogue and its
 * copies per role and per user, the Admin account and its group scopes, the configuration rows
 * that grids, batch modify and import look up by caption, the code lists, and that inserted text
 * survives any characters. Each test reads the seeded connection from DbTest with plain SQL
 * through two small helpers, and no state is shared between tests. Many checks compare whole
 * ordered lists, so the order by clauses decide what is compared.
 */
#include "tests/support/TestDatabase.h"

#include "database/SchemaDefinition.h"
#include "database/SeedData.h"

namespace database = crm::database;

namespace {

// Fixture run once per engine through DbTest (both engines are instantiated at the end), adding
// two read helpers over the fixture's connection.
class SeedTest : public crm::test::DbTest
{
protected:
    // Returns the first column of the first row, as the connection's scalar call gives it.
    QVariant value(const QString& sql) { return conn().scalar(sql); }
    // Collects column 0 of every result row as text, in the order the query returns them; no rows
    // give an empty list, so tests that need rows assert a size or compare against a non-empty
    // list.
    QStringList column(const QString& sql)
    {
        QStringList out;
        QSqlQuery q = conn().query(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

// The T_System catalogue, ordered by F_ID, is the reference: every role and the Admin user must
// carry exactly these names in the same order, because position n in any rights string is right n.
TEST_P(SeedTest, RoleRightsAreInRightNumberOrder)
{
    const QStringList catalogue =
        column(QStringLiteral("select FunctionName from T_System order by F_ID"));
    // Exactly 100 functions are seeded; the spot checks pin the names at indexes 0, 7, 46, 53 and
    // 54, and the one at index 54 ends in its one-based position, 55.
    ASSERT_EQ(catalogue.size(), 100);
    EXPECT_EQ(catalogue.at(0), QStringLiteral("系统管理"));
    EXPECT_EQ(catalogue.at(7), QStringLiteral("查看所有客户"));
    EXPECT_EQ(catalogue.at(46), QStringLiteral("共享客户"));
    EXPECT_EQ(catalogue.at(53), QStringLiteral("其它费用汇总"));
    EXPECT_EQ(catalogue.at(54), QStringLiteral("备用权限55"));
    // A user is given the role's missing functions by name, so names must not repeat.
    EXPECT_EQ(QSet<QString>(catalogue.begin(), catalogue.end()).size(), catalogue.size());

    // Each of the three seeded roles must list the catalogue names in the same F_ID order; the
    // role name is printed on failure.
    for (const char* role : {"超级管理员", "普通管理员", "普通用户"}) {
        const QString where =
            QStringLiteral(" from T_PartAuthority where PartName='%1' order by F_ID")
                .arg(QString::fromUtf8(role));
        EXPECT_EQ(column(QStringLiteral("select FunctionName") + where), catalogue) << role;
    }
    // The n-th row decides right n.
    auto rights = [&](const char* table, const char* who, const char* whoColumn,
                      const char* keyColumn) {
        // Concatenates the Authority flags of one role or user, ordered by the given key, into a
        // single string whose character n-1 is right n; for example 100 rows of '1' give a string
        // of 100 ones. Table and column names are spliced in as Latin-1, the person as UTF-8
        // inside quotes.
        return column(QStringLiteral("select Authority from %1 where %2='%3' order by %4")
                          .arg(QLatin1String(table), QLatin1String(whoColumn),
                               QString::fromUtf8(who), QLatin1String(keyColumn)))
            .join(QString());
    };
    // The superadmin role holds all 100 rights.
    EXPECT_EQ(rights("T_PartAuthority", "超级管理员", "PartName", "F_ID"), QString(100, u'1'));
    // In 01100100 the set characters are at indexes 1, 2 and 5, so rights 2, 3 and 6 are granted
    // and rights 1 and 8 are not.
    const QString user = rights("T_PartAuthority", "普通用户", "PartName", "F_ID");
    EXPECT_EQ(user.mid(0, 8), QStringLiteral("01100100")); // add, edit, print; not admin, not all
    const QString manager = rights("T_PartAuthority", "普通管理员", "PartName", "F_ID");
    // Index 0 is right 1, the first catalogue entry, which the manager does get.
    EXPECT_EQ(manager.at(0), u'1');
    EXPECT_EQ(manager.at(13), u'0'); // the recycle bin stays with the superadmin

    // Admin's own rows are copied from its role, in order.
    EXPECT_EQ(column(QStringLiteral("select FunctionName from T_UserAuthority where "
                                    "UserName='Admin' order by UserAuthorityID")),
              catalogue);
    // Admin's own flags equal the superadmin role's: all 100 set.
    EXPECT_EQ(rights("T_UserAuthority", "Admin", "UserName", "UserAuthorityID"),
              QString(100, u'1'));

    // Exhibition-only functions are hidden from the generic line's rights editor.
    EXPECT_EQ(column(QStringLiteral("select F_XTProdKind from T_UserAuthority where "
                                    "UserName='Admin' order by UserAuthorityID"))
                  .mid(20, 3),
              (QStringList{QStringLiteral("BASEKIT,EXPOKIT,"), QStringLiteral("EXPOKIT,"),
                           QStringLiteral("EXPOKIT,")}));
}

TEST_P(SeedTest, AdminSignsInWithAnEmptyPasswordAndSeesTheSeededGroups)
{
    // Admin must be found with an empty Password; the final next() proves there is only one such
    // row.
    QSqlQuery q = conn().query(QStringLiteral(
        "select UserID, PartName, IsUser, F_ProjectFlag, Permit, F_Project from admin "
        "where UserName='Admin' and Password=''"));
    ASSERT_TRUE(q.next());
    // UserID 1, the superadmin role, IsUser and F_ProjectFlag set, Permit 0, and the project name
    // that seeding reports as its default.
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("超级管理员"));
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_EQ(q.value(3).toInt(), 1);
    EXPECT_EQ(q.value(4).toInt(), 0);
    EXPECT_EQ(q.value(5).toString(), database::seeding::defaultProject());
    EXPECT_FALSE(q.next());

    // Category scopes name every seeded group as the rights editor's tree nodes do.
    const QStringList nodes =
        column(QStringLiteral("select Code || '-' || Name from category order by Code"));
    // Both scope tables must list for Admin exactly the 'Code-Name' labels of all category rows;
    // the lists are compared in order, so the labels sorted by F_Name must come out in the same
    // order as the categories sorted by Code.
    EXPECT_EQ(column(QStringLiteral("select F_Name from limits where F_Code='Admin' order by "
                                    "F_Name")),
              nodes);
    EXPECT_EQ(column(QStringLiteral("select F_Name from Alllimits where F_Code='Admin' order by "
                                    "F_Name")),
              nodes);

    // Sums the nine module switch columns of Info; 9 with 0/1 flags means every switch is on.
    EXPECT_EQ(value(QStringLiteral("select F_UseExhibit + F_UseHuikan + F_UseCommunion + "
                                   "F_UsePerson + F_UseExhibitTool + F_UseBuild + F_UseHotel + "
                                   "F_UseOtherconfirm + F_UseFinance from Info"))
                  .toInt(),
              9);
}

// The windows look configuration rows up by caption and then use the stored column name in
// SQL, so a seeded caption or field name that is off breaks a feature at run time.
TEST_P(SeedTest, ConfigurationRowsNameRealColumnsUnderTheCaptionsWindowsUse)
{
    // The Custom rows with ids 1 and 2 must be CustCode then Company; rows from id 3 on are what
    // batch modify offers.
    EXPECT_EQ(column(QStringLiteral("select Field from T_FieldShow where TableName='Custom' and "
                                    "id<3 order by id")),
              (QStringList{QStringLiteral("CustCode"), QStringLiteral("Company")}));

    // One lookup: the grid key stored in T_FieldShow.TableName, the caption a window searches for,
    // the column it must resolve to, and whether batch modify must offer that caption too.
    const struct
    {
        const char* grid;
        const char* caption;
        const char* field;
        bool batchModify;
    } lookups[] = {
        // quick find
        {"Custom", "客户编号", "CustCode", false},
        {"Custom", "公司名称", "Company", false},
        {"Custom", "电话", "Tel", true},
        {"Custom", "传真", "Fax", true},
        {"Custom", "电子信箱", "Email", true},
        {"Custom", "网址", "Url", true},
        {"Custom", "意向展会", "F_ExhibitName_str", true},
        {"Contact", "姓名", "Name", false},
        {"Contact", "手机", "Mobile", false},
        {"Contact", "办公电话", "Tel", false},
        {"Contact", "电子邮件", "Email", false},
        // batch modify
        {"Custom", "客户分组", "Category", true},
        {"Custom", "客户类型", "CustType", true},
        {"Custom", "国家", "Country", true},
        {"Custom", "省份", "Province", true},
        {"Custom", "客户来源", "from", true},
        {"Custom", "业务员", "F_User", true},
        {"Custom", "所属项目组", "F_Project", true},
        {"Custom", "产品类别", "F_Good", true},
        {"Custom", "参加展会", "F_ExhibitName", true},
        {"Custom", "输入员", "F_InputName", true},
        {"Custom", "业务关系", "F_Custkind", true},
        {"Custom", "邮政编码", "PostCode", true},
    };
    // Captions of the Custom rows from id 3 on, the set that batch modify offers.
    const QStringList offeredForBatchModify =
        column(QStringLiteral("select Name from T_FieldShow where TableName='Custom' and id>=3"));
    for (const auto& l : lookups) {
        const QString caption = QString::fromUtf8(l.caption);
        // The grid and caption must resolve to exactly one row naming the expected field, so a
        // repeated caption yields two entries and fails; tablename and TableName are the same
        // column, since unquoted SQL identifiers ignore case.
        EXPECT_EQ(column(QStringLiteral("select Field from T_FieldShow where tablename='%1' and "
                                        "Name='%2'")
                             .arg(QLatin1String(l.grid), caption)),
                  QStringList{QLatin1String(l.field)})
            << l.caption;
        if (l.batchModify) {
            EXPECT_TRUE(offeredForBatchModify.contains(caption)) << l.caption;
        }
    }

    // Every configured field is a column of the grid's table, or the "_str" companion of one
    // of its long texts.
    const struct
    {
        const char* gridKey;
        const char* table;
    } grids[] = {{"Custom", "Custom"},
                 {"Contact", "Contact"},
                 {"Schedule", "T_Schedule"},
                 {"daily", "T_Daily"},
                 {"import", "T_Import"}};
    // Each grid key is paired with the schema table whose columns its configured fields must name.
    for (const auto& g : grids) {
        // findTable looks in the schema definition rather than the live database; a null result
        // ends the test.
        const database::TableDef* t = database::findTable(QLatin1String(g.table));
        ASSERT_TRUE(t);
        const QStringList fields = column(QStringLiteral("select Field from T_FieldShow where "
                                                         "TableName='%1'")
                                              .arg(QLatin1String(g.gridKey)));
        EXPECT_FALSE(fields.isEmpty()) << g.gridKey;
        // f is taken by value so that chop can shorten it without touching the list.
        for (QString f : fields) {
            // A field ending in _str, in any case, is a long text's companion: chopping four
            // characters, F_ExhibitName_str to F_ExhibitName, must leave a long-text column of
            // that table.
            if (f.endsWith(QLatin1String("_str"), Qt::CaseInsensitive)) {
                f.chop(4);
                EXPECT_TRUE(database::isLongText(t->name, f)) << f.toStdString();
            } else {
                // Any other field must be a column of the table; the grid key and the field are
                // printed on failure.
                EXPECT_TRUE(t->column(f)) << g.gridKey << " " << f.toStdString();
            }
        }
    }

    // Import targets and must-fill rows.
    for (const char* table : {"custom", "contact"}) {
        // Each S_Field of T_Import for custom and contact must exist in that schema table; the
        // lowercase names are passed to findTable as they are.
        const QStringList targets =
            column(QStringLiteral("select S_Field from T_Import where TableName='%1'")
                       .arg(QLatin1String(table)));
        EXPECT_FALSE(targets.isEmpty()) << table;
        for (const QString& f : targets) {
            EXPECT_TRUE(database::findTable(QLatin1String(table))->column(f)) << f.toStdString();
        }
    }
    // On that one form only Edit_Com is marked must-fill, and T_MustField covers three forms in
    // all.
    EXPECT_EQ(column(QStringLiteral("select F_FieldControl from T_MustField where "
                                    "F_FormName='客户信息' and F_IFMustWrite=1")),
              QStringList{QStringLiteral("Edit_Com")});
    EXPECT_EQ(value(QStringLiteral("select count(distinct F_FormName) from T_MustField")).toInt(),
              3);
}

// The import proposes a heading for every target whose caption equals it or whose other
// headings contain it, so each seeded heading must hit its own target alone: "电话" must not
// also fill the contact's office phone, nor "公司" the English name.
TEST_P(SeedTest, EverySeededImportHeadingIsProposedForItsOwnTargetOnly)
{
    // One import target: id is 'table.column', caption is the FieldName heading, others is the
    // comma-separated string of alternative headings.
    struct Target
    {
        QString id;
        QString caption;
        QString others;
    };
    QList<Target> targets;
    QSqlQuery q =
        conn().query(QStringLiteral("select TableName, S_Field, FieldName, F_SourceFieldnames from "
                                    "T_Import order by ImportID"));
    while (q.next())
        targets << Target{q.value(0).toString() + QLatin1Char('.') + q.value(1).toString(),
                          q.value(2).toString(), q.value(3).toString()};
    ASSERT_FALSE(targets.isEmpty());

    // Applies the rule described above: a target is hit when its caption equals the heading
    // ignoring case, or when its others string contains the heading anywhere ignoring case, so a
    // heading that lies inside another target's longer alternative hits that target too. The ids
    // are joined by ', ' so a failure shows every target hit.
    auto proposedFor = [&](const QString& heading) {
        QStringList hits;
        for (const Target& t : targets)
            if (t.caption.compare(heading, Qt::CaseInsensitive) == 0 ||
                t.others.contains(heading, Qt::CaseInsensitive))
                hits << t.id;
        return hits.join(QStringLiteral(", ")).toStdString();
    };
    // Each heading of a target, its caption first and then each trimmed alternative, must hit that
    // target alone; empty parts between commas are skipped.
    for (const Target& t : targets) {
        QStringList headings = t.others.split(QLatin1Char(','), Qt::SkipEmptyParts);
        headings.prepend(t.caption);
        for (const QString& h : headings)
            EXPECT_EQ(proposedFor(h.trimmed()), t.id.toStdString()) << h.toStdString();
    }
}

TEST_P(SeedTest, CodeListsAreFilledAndUsable)
{
    // T_Code holds 16 distinct lists (F_Item), no row leaves F_Name1 null, and F_Code never
    // repeats across the whole table, since count minus distinct count must be 0.
    EXPECT_EQ(value(QStringLiteral("select count(distinct F_Item) from T_Code")).toInt(), 16);
    EXPECT_EQ(value(QStringLiteral("select count(*) from T_Code where F_Name1 is null")).toInt(),
              0);
    EXPECT_EQ(value(QStringLiteral("select count(*) - count(distinct F_Code) from T_Code")).toInt(),
              0);
    // Item numbers are compared both as text and as numbers by the windows.
    EXPECT_EQ(value(QStringLiteral("select count(*) from T_Code where F_Item=9")).toInt(),
              value(QStringLiteral("select count(*) from T_Code where F_item='9'")).toInt());
    // List 8 must hold the row named 美元 with F_Name1 '7.1', and list 6 must have no empty F_Name1.
    EXPECT_GT(value(QStringLiteral("select count(*) from T_Code where F_Item=8 and "
                                   "F_Name='美元' and F_Name1='7.1'"))
                  .toInt(),
              0);
    EXPECT_EQ(
        value(QStringLiteral("select count(*) from T_Code where F_Item=6 and F_Name1=''")).toInt(),
        0);
    // Each of these lookup tables must have at least one seeded row; the table name is printed on
    // failure.
    for (const char* t : {"type", "country", "province", "custfrom", "zw", "department",
                          "Dict_DelReason", "T_Project", "T_KeyWords"})
        EXPECT_GT(value(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))).toInt(), 0)
            << t;
    EXPECT_GT(value(QStringLiteral("select count(*) from T_Other where cataid='subject'")).toInt(),
              0);
}

TEST_P(SeedTest, ValuesAreStoredVerbatimWhateverTheyHold)
{
    // Mixes single and double quotes, backslashes, a statement end followed by a drop, a line
    // comment marker, LIKE wildcards and a newline; it must be read back unchanged.
    const QString nasty = QStringLiteral("O'Brien \\ '); drop table Custom; -- \"x\" 100% _\n\\'");
    // insertRows takes a table, its column list and rows of values; the row is read back as the
    // one with the highest F_ID, which relies on F_ID growing with each insert.
    database::seeding::insertRows(conn(), QStringLiteral("T_Project"), {QStringLiteral("F_Name")},
                                  {{nasty}});
    EXPECT_EQ(column(QStringLiteral("select F_Name from T_Project where F_ID=(select max(F_ID) "
                                    "from T_Project)")),
              QStringList{nasty});
    // Custom still existing shows that the value was never run as SQL.
    EXPECT_TRUE(conn().tableExists(QStringLiteral("Custom")));
}

// Instantiates each SeedTest case once per database engine.
CRM_ON_BOTH_ENGINES(SeedTest);

} // namespace
