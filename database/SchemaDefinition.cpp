/*
 * Describes the CRM database's tables, columns and indexes as data, and turns that description
 * into SQL for SQLite and PostgreSQL. The small builders fill ColumnDef and TableDef values, and
 * buildTables and buildIndexes assemble the lists once. schemaTables, schemaIndexes and
 * substringIndexes hand those lists out from function-local statics, so the pointers that
 * findTable and TableDef::column return stay valid for the program's life. The SQL generators read
 * one definition at a time. createTableSql and addColumnSql split a table's columns by version,
 * and createIndexSql renders plain indexes. The substring and bigram builders return ordered
 * statement lists whose tables, triggers and backfill must run in the given order.
 */
#include "database/SchemaDefinition.h"

namespace crm::database {

namespace {

// Builds every column; the builders below only fix the kind. width matters only to Text, where it
// becomes the SQLite varchar length. def is raw SQL pasted after "default", so a text default
// carries its own quotes, as F_ProductLine's "'BASEKIT'" does.
ColumnDef col(const char* name, ColumnKind kind, int width = 0, const char* def = nullptr)
{
    ColumnDef c;
    c.name = QString::fromLatin1(name);
    c.kind = kind;
    c.width = width;
    // A null def leaves defaultValue empty, and columnDefinition then writes no default clause.
    if (def)
        c.defaultValue = QString::fromLatin1(def);
    return c;
}

// columnTypeSql turns this kind into the engine's auto-numbered primary key, and keyColumn()
// reports the first such column of a table.
ColumnDef key(const char* n)
{
    return col(n, ColumnKind::Key);
}
// On PostgreSQL the width is dropped, because Text becomes citext there.
ColumnDef text(const char* n, int width)
{
    return col(n, ColumnKind::Text, width);
}
// isLongText() answers true for this kind, e.g. Custom.F_Mem, while text columns such as
// Custom.Company answer false.
ColumnDef memo(const char* n)
{
    return col(n, ColumnKind::LongText);
}
// Without def the column gets no default clause, so a row inserted without a value stores NULL.
ColumnDef integer(const char* n, const char* def = nullptr)
{
    return col(n, ColumnKind::Int, 0, def);
}
// Only Contact.Main goes without a default: an unticked new contact stores NULL there.
ColumnDef flag(const char* n, const char* def = "0")
{
    // Stored as smallint on both engines; passing "1" makes new rows ticked, as admin.IsUser and
    // T_FieldShow.show do.
    return col(n, ColumnKind::Bool, 0, def);
}
// Money and Number both become numeric(19,4), four decimals on either engine.
ColumnDef money(const char* n)
{
    return col(n, ColumnKind::Money);
}
ColumnDef number(const char* n)
{
    return col(n, ColumnKind::Number);
}
// SQLite's datetime, or PostgreSQL's timestamp(0), which keeps whole seconds.
ColumnDef dateTime(const char* n)
{
    return col(n, ColumnKind::DateTime);
}
ColumnDef dateOnly(const char* n)
{
    return col(n, ColumnKind::Date);
}
// time on SQLite and time(0) on PostgreSQL, again to whole seconds.
ColumnDef timeOfDay(const char* n)
{
    return col(n, ColumnKind::Time);
}
// blob on SQLite and bytea on PostgreSQL.
ColumnDef blob(const char* n)
{
    return col(n, ColumnKind::Blob);
}

// A column a later migration adds to an existing table.
ColumnDef since(ColumnDef c, int version)
{
    // createTableSql leaves out any column whose sinceVersion is above its table's, so such a
    // column reaches the table only through addColumnSql. Info's F_ProductLine, since 7 on a table
    // of version 1, is one such column.
    c.sinceVersion = version;
    return c;
}

// Takes and returns the column by value like since(), so the two nest in either order, as
// F_AwokeDue's derived(since(...)) does.
ColumnDef derived(ColumnDef c)
{
    c.derived = true;
    return c;
}

// since defaults to 1, so a table named without it exists from the first version; the same number
// bounds which of its columns createTableSql writes.
TableDef table(const char* name, QList<ColumnDef> columns, int since = 1)
{
    return TableDef{QString::fromLatin1(name), std::move(columns), since};
}

// The columns every exhibition-service table starts with after its key.
QList<ColumnDef> service(const char* keyName, QList<ColumnDef> rest)
{
    // Every service table therefore has key, F_CustCode and F_ExhibitName in that order before its
    // own columns, and each one built this way also appears in buildIndexes' per-customer
    // F_CustCode loop.
    QList<ColumnDef> cols{key(keyName), integer("F_CustCode"), text("F_ExhibitName", 200)};
    cols.append(rest);
    return cols;
}

QList<ColumnDef> nameTable()
{
    // Read by position: the identity first, the shown text second.
    return {key("id"), text("name", 50)};
}

// Only schemaTables calls this and keeps its result. The list order is the order the tables come
// back in, with the tables of later versions appended at the end.
QList<TableDef> buildTables()
{
    QList<TableDef> t;

    // Users, roles and rights.
    t << table("admin",
               {key("UserID"), text("UserName", 50), text("Password", 200), text("PartName", 50),
                text("F_Project", 50), flag("F_ProjectFlag"), flag("F_OnlyManaExhibit"),
                integer("Permit", "0"), flag("IsUser", "1"), text("Remark", 200)});
    t << table("T_Part", {key("PartID"), text("PartName", 50), text("Remark", 200)});
    t << table("T_System", {key("F_ID"), text("FunctionName", 50), text("Remark", 200)});
    t << table("T_PartAuthority",
               {key("F_ID"), text("PartName", 50), text("FunctionName", 50), flag("Authority"),
                text("F_XTProdKind", 50), text("Remark", 200)});
    t << table("T_UserAuthority",
               {key("UserAuthorityID"), text("UserName", 50), text("FunctionName", 50),
                flag("Authority"), text("F_XTProdKind", 50)});
    t << table("limits", {key("F_ID"), text("F_Code", 50), text("F_Name", 100)});
    t << table("Alllimits", {key("F_ID"), text("F_Code", 50), text("F_Name", 100)});

    // Settings.
    t << table("Info",
               {key("F_ID"), text("company", 200), text("regname", 50), text("address", 200),
                text("postcode", 10), text("tel", 50), text("fax", 50), integer("F_Day", "0"),
                flag("F_UseExhibit"), flag("F_UseHuikan"), flag("F_UseCommunion"),
                flag("F_UsePerson"), flag("F_UseExhibitTool"), flag("F_UseBuild"),
                flag("F_UseHotel"), flag("F_UseOtherconfirm"), flag("F_UseFinance"),
                // Days before the release job's hand-over from which the centre warns.
                since(integer("F_ReleaseWarnDays", "7"), 6),
                // The product line the database belongs to (BASEKIT or EXPOKIT).
                since(col("F_ProductLine", ColumnKind::Text, 20, "'BASEKIT'"), 7)});
    t << table("T_MustField", {key("F_ID"), text("F_FormName", 50), text("F_FieldControl", 50),
                               text("F_FieldMean", 50), flag("F_IFMustWrite"),
                               flag("F_IsShow", "1"), integer("F_TabOrder", "0")});
    t << table("T_FieldShow",
               {key("id"), text("TableName", 50), text("Field", 50), text("Name", 50),
                integer("Width", "80"), flag("show", "1"), integer("ShowID", "0"), flag("ShowUp")});

    // Customers.
    t << table("Custom", {key("CustID"),
                          integer("CustCode"),
                          text("Company", 200),
                          text("F_Keyname", 200),
                          text("F_Name1", 100),
                          text("CustType", 50),
                          text("Category", 50),
                          text("F_Project", 50),
                          text("Country", 50),
                          text("Province", 50),
                          text("City", 50),
                          text("Address", 200),
                          text("F_EngAddress", 200),
                          text("PostCode", 10),
                          text("Tel", 50),
                          text("Fax", 50),
                          text("Email", 50),
                          text("Url", 50),
                          text("Income", 50),
                          text("from", 50),
                          text("F_Good", 50),
                          text("F_MarketArea", 200),
                          memo("F_ExhibitName"),
                          memo("Introduce"),
                          memo("F_Contact"),
                          memo("F_Mem"),
                          text("Primary_Contact", 30),
                          text("F_User", 50),
                          text("F_User1", 50),
                          text("F_InputName", 50),
                          dateTime("date"),
                          timeOfDay("F_Time"),
                          dateTime("F_Date1"),
                          timeOfDay("F_Time1"),
                          integer("F_Custkind", "0"),
                          integer("F_Flag"),
                          integer("FCustCode"),
                          text("FCompany", 200),
                          flag("F_Repeat"),
                          flag("Trash"),
                          text("Reason", 50)});
    t << table("Contact",
               {key("ContactId"), integer("CustCode"), text("Company", 200), text("Name", 50),
                col("Main", ColumnKind::Bool), text("Position", 50), text("Department", 50),
                text("Tel", 50), text("Mobile", 50), text("HomeTel", 50), text("Fax", 50),
                text("Email", 50), text("Address", 200), text("PostCode", 10), memo("Introduce"),
                dateOnly("Birthday"), text("F_User", 50)});
    // Not built with service(), yet it carries F_CustCode and so is also in buildIndexes'
    // per-customer loop.
    t << table("T_Event",
               {key("F_ID"), integer("F_CustCode"), text("F_User", 50), dateTime("F_Date")});
    t << table("category", {key("F_ID"), text("Code", 20), text("Name", 100), text("F_Project", 50),
                            integer("F_Limitday", "0")});
    t << table("T_Project", {key("F_ID"), text("F_Name", 50)});
    t << table("T_Stow", {key("F_ID"), text("F_Name", 50), text("F_User", 50), text("F_Mem", 200)});
    t << table("T_CltStow",
               {key("F_ID"), integer("F_CltCode"), text("F_Stow", 50), text("F_User", 50)});

    // Activities.
    t << table("T_Schedule",
               {key("ScheduleID"), integer("CustCode"), text("Company", 200), text("Subject", 200),
                text("Type", 100), text("Contact", 50), dateOnly("StartDate"),
                dateTime("F_StartTime"), memo("Memo"), text("F_User", 50), flag("Awoke"),
                dateOnly("AwokeDate"), dateTime("F_AwokeTime"), integer("F_AwokeBefore", "0"),
                flag("F_AwokeDone"),
                // When the reminder falls due: F_AwokeTime to the minute, less F_AwokeBefore
                // minutes. Kept by a trigger on every write, so the poll compares a stored value.
                derived(since(dateTime("F_AwokeDue"), 8))});
    t << table("T_Daily", {key("F_ID"), text("Subject", 100), memo("Content"), dateOnly("AddDate"),
                           text("author", 50)});

    // Exhibitions and services.
    t << table("T_Exhibition", {key("F_ID"), text("ExhibitionCode", 50),
                                text("ExhibitionName", 200), text("YearMonth", 20),
                                text("ProjectName", 50), dateTime("StartDate"), dateTime("EndDate"),
                                dateTime("F_Date"), text("F_Type", 50), text("F_Managers", 500)});
    // The key is spelled F_Id here. column() matches it case-insensitively, while keyColumn()
    // returns this exact spelling.
    t << table("T_Exhibit",
               service("F_Id",
                       {text("F_ShowCode", 50), text("F_Floor", 20),       text("F_ShowType", 100),
                        number("F_Standard1"),  number("F_Standard2"),     text("F_Standard", 100),
                        number("F_Area"),       number("F_Num"),           money("F_Price1"),
                        money("F_Price2"),      text("F_Board", 200),      number("F_BoardCount"),
                        text("F_AdvKind", 50),  text("F_AdvContent", 200), money("F_AdvPrice"),
                        flag("F_Check1"),       dateTime("F_Date"),        flag("F_Check2"),
                        dateTime("F_Date1"),    flag("F_IsRival"),         text("F_RivalName", 200),
                        memo("F_Mem")}));
    t << table("T_HuiKan",
               service("F_ID", {text("F_Name", 200), text("F_BanMian", 50), text("F_Standard", 100),
                                money("F_Price1"), money("F_Price2"), text("F_EngName", 200),
                                text("F_EngAddress", 200), text("F_Tel", 50), text("F_Fax", 50),
                                text("F_Contact", 50), text("F_Position", 50), text("F_Good", 200),
                                memo("F_Introduce"), memo("F_Mem")}));
    t << table("T_Person",
               service("F_ID", {integer("F_Num"), money("F_Price1"), money("F_Price2"),
                                money("F_GivePrice"), money("F_TotalPrice"), memo("F_Mem")}));
    t << table("T_PersonDtl",
               service("F_ID", {text("F_PersonNo", 20),      dateTime("F_AddDate"),
                                text("F_PersonName", 50),    text("F_Pinyin", 100),
                                text("F_Sex", 10),           dateTime("F_BirthDay"),
                                text("F_Birthplace", 100),   text("F_Married", 10),
                                text("F_IDCard", 30),        text("F_OfficeTel", 50),
                                text("F_MobileTel", 50),     text("F_PassportNo", 30),
                                text("F_PassportKind", 10),  text("F_SignPlace", 100),
                                text("F_LimitTime", 50),     text("F_ToCountries", 200),
                                text("F_RefuseHistory", 10), text("F_RefuseCountry", 200),
                                text("F_RefuseReason", 200), memo("F_Mem")}));
    t << table("T_Communion",
               service("F_ID", {text("F_Name", 200), text("F_Type", 50), text("F_Field", 100),
                                dateTime("F_Date"), timeOfDay("F_Time1"), timeOfDay("F_Time2"),
                                integer("F_Num"), number("F_Area"), money("F_Price1"),
                                money("F_Price2"), text("F_TalkMan", 50), text("F_Duty", 50),
                                text("F_Topic", 200), memo("F_Mem")}));
    t << table("T_ExhibitTool",
               service("F_ID", {text("F_ToolCode", 50), text("F_ToolName", 100), integer("F_Num"),
                                money("F_Price1"), money("F_Price2"), memo("F_Mem")}));
    t << table("T_Build",
               service("F_ID", {text("F_BuildItem", 200), money("F_Price"), memo("F_BuildMemo")}));
    t << table("T_Hotel",
               service("F_ID",
                       {text("F_HotelName", 100), text("F_Address", 200), dateTime("F_Date"),
                        dateTime("F_Date1"), integer("F_Num"), money("F_Price1"), money("F_Price2"),
                        text("F_Persons", 200), text("F_Rooms", 100), memo("F_Mem")}));
    t << table("T_OtherConfirm",
               service("F_ID", {text("F_SpendItem", 200), money("F_Price"), number("F_Num"),
                                money("F_TotalPrice"), text("F_InputName", 50), memo("F_Mem")}));
    t << table(
        "T_Finance",
        service("F_ID", {money("F_TotalPrice"), money("F_Price1"),        money("F_Price1_1"),
                         money("F_Price1_2"),   money("F_Price1_3"),      money("F_Price1_4"),
                         money("F_Price1_5"),   dateTime("F_Date1"),      dateTime("F_Date1_2"),
                         dateTime("F_Date1_3"), dateTime("F_Date1_4"),    dateTime("F_Date1_5"),
                         money("F_Price2"),     money("F_Price3"),        integer("F_Num"),
                         text("F_PayType", 50), text("F_Bank", 50),       flag("F_Check1"),
                         dateTime("F_Date2"),   text("F_FaPiaoCode", 20), text("F_QianShouRen", 20),
                         memo("F_Mem")}));
    // Has F_ExhibitName but no F_CustCode, and so gets no per-customer index.
    t << table("T_Image", {key("F_ID"), text("F_ExhibitName", 200), text("F_Name", 255),
                           blob("F_Image"), text("F_Name1", 255), blob("F_Image1"), memo("F_Mem")});

    // Code lists. F_Item is a number so that both F_Item='9' and F_Item=9 match on both engines.
    t << table("T_Code", {key("F_ID"), integer("F_Code"), text("F_Name", 100),
                          col("F_Name1", ColumnKind::Text, 100, "''"), integer("F_Item")});
    // Seven lookup lists share the id/name shape, and nameTable() builds a fresh column list for
    // each.
    for (const char* name :
         {"type", "country", "province", "custfrom", "zw", "department", "Dict_DelReason"})
        t << table(name, nameTable());
    t << table("T_Other", {key("F_ID"), text("cataid", 20), text("Name", 50)});
    t << table("T_KeyWords", {key("F_ID"), text("F_Name", 50)});

    // Import. t_ImportTemplet keeps its three columns first, in the order saved mappings are
    // copied in; its key comes last.
    t << table("T_Import",
               {key("ImportID"), text("TableName", 20), text("S_Field", 30), text("FieldName", 50),
                text("F_Field", 50), memo("F_SourceFieldnames")});
    // createTableSql keeps list order, so the created table's columns run F_TempletName, ImportID,
    // F_Field, F_ID.
    t << table("t_ImportTemplet",
               {text("F_TempletName", 50), integer("ImportID"), text("F_Field", 50), key("F_ID")});
    t << table("T_Temp", {key("F_ID"), text("S_Field", 200), integer("CellID")});

    t << table("T_SchemaVersion", {key("F_ID"), integer("F_Version"), dateTime("F_AppliedAt")});

    // Version 2: the online-session module that replaces the server's temporary tables.
    t << table("T_ServerHeartbeat",
               {key("F_ID"), text("F_Name", 100), text("F_Host", 100), integer("F_Pid"),
                dateTime("F_StartedAt"), dateTime("F_Beat")},
               2);
    // The trailing 2 is the table's sinceVersion, and createTableSql compares its columns'
    // versions against it.
    t << table("T_OnlineUsers",
               {key("F_ID"), text("F_User", 50), text("F_Host", 100), integer("F_Pid"),
                dateTime("F_LoginTime"), dateTime("F_LastBeat"), text("F_Memo", 100)},
               2);
    // The highest key handed out per key space (table, column, scope value), so that a code
    // freed by a delete is never handed out again.
    t << table("T_KeyHighWater",
               {key("F_ID"), text("F_Table", 50), text("F_Column", 50), text("F_Scope", 100),
                integer("F_Last")},
               3);
    return t;
}

// unique defaults to false and since to 1, so an index given neither is a plain one of the first
// version.
IndexDef index(const QString& name, const QString& table, QStringList columns, bool unique = false,
               int since = 1)
{
    return IndexDef{name, table, std::move(columns), unique, since};
}

// Only schemaIndexes calls this. The fixed entries come first, followed by the generated
// per-customer ones.
QList<IndexDef> buildIndexes()
{
    QList<IndexDef> ix{
        index("ux_custom_custcode", "Custom", {"CustCode"}, true),
        index("ix_custom_keyname", "Custom", {"F_Keyname"}),
        index("ix_custom_company", "Custom", {"Company"}),
        index("ix_contact_custcode", "Contact", {"CustCode"}),
        index("ix_schedule_custcode", "T_Schedule", {"CustCode"}),
        index("ix_schedule_user", "T_Schedule", {"F_User"}),
        index("ix_userauthority_user", "T_UserAuthority", {"UserName"}),
        index("ix_fieldshow_table", "T_FieldShow", {"TableName"}),
        index("ix_code_item", "T_Code", {"F_Item"}),
        index("ix_cltstow_code", "T_CltStow", {"F_CltCode"}),
        index("ix_onlineusers_user", "T_OnlineUsers", {"F_User"}, false, 2),
        // Allocated codes rely on these to turn a concurrent duplicate into a retry.
        index("ux_code_code", "T_Code", {"F_Code"}, true, 3),
        index("ux_keyhighwater", "T_KeyHighWater", {"F_Table", "F_Column", "F_Scope"}, true, 3),
        // The lookups of the pickers: categories of a project group, a customer's favourite
        // folders per user, and exhibitions by the name every service record refers to.
        index("ix_category_project_code", "category", {"F_Project", "Code"}, false, 4),
        index("ix_cltstow_code_user", "T_CltStow", {"F_CltCode", "F_User"}, false, 4),
        index("ux_exhibition_name", "T_Exhibition", {"ExhibitionName"}, true, 4),
        // The customer editor's uniqueness lookups compare within one project group.
        index("ix_custom_project_tel", "Custom", {"F_Project", "Tel"}, false, 5),
        index("ix_custom_project_fax", "Custom", {"F_Project", "Fax"}, false, 5),
        index("ix_custom_project_address", "Custom", {"F_Project", "Address"}, false, 5),
        index("ix_custom_project_url", "Custom", {"F_Project", "Url"}, false, 5),
        index("ix_custom_project_email", "Custom", {"F_Project", "Email"}, false, 5),
        index("ix_custom_project_company", "Custom", {"F_Project", "Company"}, false, 5),
        index("ix_custom_project_keyname", "Custom", {"F_Project", "F_Keyname"}, false, 5),
        // The branch tab follows every move of the centre's current customer.
        index("ix_custom_fcustcode", "Custom", {"FCustCode"}, false, 6),
        // The reminder poll: one range of one user's wanted reminders. The release job: a
        // customer's latest contact record and its day, read from the index alone.
        index("ix_schedule_due", "T_Schedule", {"F_User", "Awoke", "F_AwokeDone", "F_AwokeDue"},
              false, 8),
        index("ix_schedule_custcode_id", "T_Schedule", {"CustCode", "ScheduleID", "StartDate"},
              false, 8),
    };
    // Every table that belongs to a customer by F_CustCode is read per customer.
    for (const char* t :
         {"T_Event", "T_Exhibit", "T_HuiKan", "T_Person", "T_PersonDtl", "T_Communion",
          "T_ExhibitTool", "T_Build", "T_Hotel", "T_OtherConfirm", "T_Finance"})
        ix << index(QStringLiteral("ix_%1_custcode").arg(QString::fromLatin1(t).toLower()),
                    QString::fromLatin1(t), {QStringLiteral("F_CustCode")});
    // The loop adds eleven indexes of version 1, each named from the lowercased table; e.g.
    // T_HuiKan gives ix_t_huikan_custcode on T_HuiKan (F_CustCode).
    return ix;
}

} // namespace

// Linear search by name ignoring case, so "custcode" finds CustCode. Returns the first match, or
// nullptr. The pointer points into this TableDef's list, so it lives as long as the definition
// does.
const ColumnDef* TableDef::column(const QString& n) const
{
    for (const ColumnDef& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The name of the first Key column, spelled as in the definition, or an empty string when the
// table has none.
QString TableDef::keyColumn() const
{
    for (const ColumnDef& c : columns)
        if (c.kind == ColumnKind::Key)
            return c.name;
    return {};
}

// Built on the first call and kept for the program's life. C++ initialises the static once even
// when first calls run concurrently, and returning a reference keeps the addresses findTable hands
// out stable.
const QList<TableDef>& schemaTables()
{
    static const QList<TableDef> tables = buildTables();
    return tables;
}

// Two searched columns, on Custom and Contact. Each entry names the PostgreSQL trigram index, the
// SQLite FTS table and the bigram table that createSubstringIndexSql and createBigramIndexSql
// read.
const QList<SubstringIndexDef>& substringIndexes()
{
    static const QList<SubstringIndexDef> indexes{
        {"Custom", "CustID", "Company", "fts_custom_company", "ix_custom_company_trgm", 5,
         "T_Bigram_Custom_Company", 10},
        {"Contact", "ContactId", "Name", "fts_contact_name", "ix_contact_name_trgm", 5,
         "T_Bigram_Contact_Name", 10},
    };
    return indexes;
}

// The same once-only static as schemaTables, here holding buildIndexes' list.
const QList<IndexDef>& schemaIndexes()
{
    static const QList<IndexDef> indexes = buildIndexes();
    return indexes;
}

// Trims the name and strips one pair of square brackets, then compares ignoring case, so "
// [custom] " finds Custom. "[Custom" keeps its bracket and finds nothing, and an unknown name
// gives nullptr.
const TableDef* findTable(const QString& name)
{
    QString n = name.trimmed();
    if (n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']')))
        n = n.mid(1, n.size() - 2);
    for (const TableDef& t : schemaTables())
        if (t.name.compare(n, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// False when either the table or the column is unknown, so a name outside the schema never counts
// as long text.
bool isLongText(const QString& table, const QString& column)
{
    const TableDef* t = findTable(table);
    const ColumnDef* c = t ? t->column(column) : nullptr;
    return c && c->kind == ColumnKind::LongText;
}

// date and from are SQL keywords and are always quoted. They are quoted in lowercase, the spelling
// PostgreSQL folds unquoted names to, so Custom.date becomes "date" and a column named From
// becomes "from". Other names pass through unquoted.
QString columnSql(const QString& name)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("date") || lower == QLatin1String("from"))
        return QLatin1Char('"') + lower + QLatin1Char('"');
    return name;
}

QString columnTypeSql(const ColumnDef& c, db::Engine engine)
{
    const bool lite = engine == db::Engine::SQLite;
    switch (c.kind) {
    // autoincrement stops SQLite from reusing the keys of deleted rows, and "by default" still
    // lets PostgreSQL inserts supply an explicit key.
    case ColumnKind::Key:
        return lite ? QStringLiteral("integer primary key autoincrement")
                    : QStringLiteral("integer generated by default as identity primary key");
    case ColumnKind::Int:
        return QStringLiteral("int");
    case ColumnKind::Bool:
        return QStringLiteral("smallint");
    case ColumnKind::Money:
    case ColumnKind::Number:
        return QStringLiteral("numeric(19,4)");
    // SQLite does not enforce the varchar length. Both branches compare case-insensitively:
    // collate nocase folds only ASCII letters, and citext folds on PostgreSQL.
    case ColumnKind::Text:
        return lite ? QStringLiteral("varchar(%1) collate nocase").arg(c.width)
                    : QStringLiteral("citext");
    case ColumnKind::LongText:
        return lite ? QStringLiteral("text collate nocase") : QStringLiteral("citext");
    case ColumnKind::DateTime:
        return lite ? QStringLiteral("datetime") : QStringLiteral("timestamp(0)");
    case ColumnKind::Date:
        return QStringLiteral("date");
    case ColumnKind::Time:
        return lite ? QStringLiteral("time") : QStringLiteral("time(0)");
    case ColumnKind::Blob:
        return lite ? QStringLiteral("blob") : QStringLiteral("bytea");
    }
    // Reached only for a kind value outside the enum; the empty type then yields a column
    // definition with no type.
    return {};
}

namespace {

// Joins name, type and optional default with spaces. E.g. Info's F_ReleaseWarnDays on PostgreSQL
// gives F_ReleaseWarnDays int default 7, and F_ProductLine on SQLite gives F_ProductLine
// varchar(20) collate nocase default 'BASEKIT'.
QString columnDefinition(const ColumnDef& c, db::Engine engine)
{
    QString sql = columnSql(c.name) + QLatin1Char(' ') + columnTypeSql(c, engine);
    if (!c.defaultValue.isEmpty())
        sql += QStringLiteral(" default ") + c.defaultValue;
    return sql;
}

} // namespace

// Writes the table as its version first had it, so Info, of version 1, leaves out
// F_ReleaseWarnDays (6) and F_ProductLine (7). E.g. category on SQLite starts "create table
// category (F_ID integer primary key autoincrement, Code varchar(20) collate nocase". The table
// name goes in unquoted.
QString createTableSql(const TableDef& table, db::Engine engine)
{
    QStringList cols;
    for (const ColumnDef& c : table.columns)
        if (c.sinceVersion <= table.sinceVersion)
            cols << columnDefinition(c, engine);
    return QStringLiteral("create table %1 (%2)").arg(table.name, cols.join(QStringLiteral(", ")));
}

// Uses the same columnDefinition as createTableSql, default included, so rows already present read
// the default on either engine; e.g. every existing Info row gets F_ReleaseWarnDays 7.
QString addColumnSql(const QString& table, const ColumnDef& column, db::Engine engine)
{
    return QStringLiteral("alter table %1 add column %2")
        .arg(table, columnDefinition(column, engine));
}

// Engine-neutral; e.g. ux_custom_custcode renders as create unique index ux_custom_custcode on
// Custom (CustCode). Columns go through columnSql, so a date or from column would be quoted.
QString createIndexSql(const IndexDef& index)
{
    QStringList cols;
    for (const QString& c : index.columns)
        cols << columnSql(c);
    return QStringLiteral("create %1index %2 on %3 (%4)")
        .arg(index.unique ? QStringLiteral("unique ") : QString(), index.name, index.table,
             cols.join(QStringLiteral(", ")));
}

// PostgreSQL gets one GIN index over the column cast to text, so pg_trgm's trigram operator class
// applies to a citext column. SQLite gets five statements that must run in order: the FTS5 table,
// three triggers that keep it in step with inserts, deletes and updates, and a final rebuild that
// indexes the rows already present.
QStringList createSubstringIndexSql(const SubstringIndexDef& ix, db::Engine engine)
{
    if (engine == db::Engine::PostgreSQL)
        return {QStringLiteral("create index %1 on %2 using gin ((%3::text) gin_trgm_ops)")
                    .arg(ix.pgIndex, ix.table, ix.column)};
    // External content: the FTS table keeps only the index, the text stays in the table.
    // case_sensitive 0 folds more than like's ASCII folding, so the index finds a superset
    // of the rows like finds and the search applies like to it.
    const QString fts = ix.ftsTable;
    // An external-content FTS5 table holds no copy of the text, so removing a row means passing
    // its old key and old text with the special 'delete' command. For a table keyed K on column C,
    // with FTS table F, this reads insert into F (F, rowid, C) values ('delete', old.K, old.C);.
    const QString del = QStringLiteral("insert into %1 (%1, rowid, %2) values ('delete', old.%3, "
                                       "old.%2);")
                            .arg(fts, ix.column, ix.key);
    // Adds the new text with the row's key as rowid, so an FTS match joins back to the table's
    // key. The update trigger runs del before this and fires only when the column or the key
    // changes.
    const QString ins = QStringLiteral("insert into %1 (rowid, %2) values (new.%3, new.%2);")
                            .arg(fts, ix.column, ix.key);
    return {
        QStringLiteral("create virtual table %1 using fts5(%2, content='%3', content_rowid='%4', "
                       "tokenize='trigram case_sensitive 0')")
            .arg(fts, ix.column, ix.table, ix.key),
        QStringLiteral("create trigger %1_ai after insert on %2 begin %3 end")
            .arg(fts, ix.table, ins),
        QStringLiteral("create trigger %1_ad after delete on %2 begin %3 end")
            .arg(fts, ix.table, del),
        QStringLiteral("create trigger %1_au after update of %2, %3 on %4 begin %5 %6 end")
            .arg(fts, ix.column, ix.key, ix.table, del, ins),
        QStringLiteral("insert into %1 (%1) values ('rebuild')").arg(fts),
    };
}

namespace {

// The distinct two-character runs of a text expression, each with the key expression beside it.
// Folded with lower() as like (SQLite, ASCII) and ilike (PostgreSQL) fold, so the run of a
// searched text equals a row's run exactly when like would match there.
QString bigramSelect(const QString& text, const QString& key, db::Engine engine)
{
    // With no key the select returns tokens alone, which the delete's "in (...)" needs as a single
    // column.
    const QString also = key.isEmpty() ? QString() : QStringLiteral(", ") + key;
    // generate_series(1, length - 1) gives each start of a two-character run, so 'Acme' yields ac,
    // cm, me, and distinct reduces 'aaaa' to one aa; a one-character text gives no rows. The
    // SQLite branch counts n from 1 while n < length - 1 in a recursive CTE, which still yields n
    // = 1 for a shorter text, hence its length filter. It does not deduplicate and leaves repeats
    // to insert or ignore.
    if (engine == db::Engine::PostgreSQL)
        return QStringLiteral("select distinct substr(lower(cast(%1 as text)), n, 2)%2 from "
                              "generate_series(1, length(cast(%1 as text)) - 1) n")
            .arg(text, also);
    // A subquery's with clause is allowed in a trigger where a statement's is not.
    return QStringLiteral("select lower(substr(%1, n, 2))%2 from (with recursive r(n) as "
                          "(select 1 union all select n + 1 from r where n < length(%1) - 1) "
                          "select n from r) where length(%1) >= 2")
        .arg(text, also);
}

} // namespace

// Builds a table of (bigram, key) pairs for one column, plus the triggers that keep it current.
// oldTokens deletes the old value's bigrams for the old key, so an update from 'Acme' to 'Acne'
// removes ac, cm, me, and the insert half then adds ac, cn, ne. fn is lowercased and serves as
// PostgreSQL's function and trigger name and as SQLite's trigger prefix.
QStringList createBigramIndexSql(const SubstringIndexDef& ix, db::Engine engine)
{
    const QString t = ix.bigramTable;
    const QString fn = t.toLower();
    const QString oldTokens =
        QStringLiteral("delete from %1 where F_Key=old.%2 and F_Token in (%3);")
            .arg(t, ix.key, bigramSelect(QStringLiteral("old.") + ix.column, QString(), engine));
    // The token column uses collation "C" so tokens compare bytewise, and the primary key turns
    // repeats into on conflict do nothing. One plpgsql row trigger deletes for UPDATE and DELETE
    // and inserts for INSERT and UPDATE, returning null as an after trigger may. The backfill runs
    // the same series per row through a lateral join, and analyze gives the planner statistics for
    // the new table.
    if (engine == db::Engine::PostgreSQL) {
        const QString newTokens =
            QStringLiteral("insert into %1 (F_Token, F_Key) %2 on conflict do nothing;")
                .arg(t, bigramSelect(QStringLiteral("new.") + ix.column,
                                     QStringLiteral("new.") + ix.key, engine));
        return {
            QStringLiteral("create table %1 (F_Token text collate \"C\" not null, F_Key int not "
                           "null, primary key (F_Token, F_Key))")
                .arg(t),
            QStringLiteral("create or replace function %1() returns trigger language plpgsql as "
                           "$fn$ begin if tg_op in ('UPDATE', 'DELETE') then %2 end if; "
                           "if tg_op in ('INSERT', 'UPDATE') then %3 end if; return null; end "
                           "$fn$")
                .arg(fn, oldTokens, newTokens),
            QStringLiteral("create trigger %1 after insert or delete or update of %2, %3 on %4 "
                           "for each row execute function %1()")
                .arg(fn, ix.column, ix.key, ix.table),
            QStringLiteral("insert into %1 (F_Token, F_Key) select distinct "
                           "substr(lower(cast(c.%2 as text)), n, 2), c.%3 from %4 c cross join "
                           "lateral generate_series(1, length(cast(c.%2 as text)) - 1) n")
                .arg(t, ix.column, ix.key, ix.table),
            QStringLiteral("analyze %1").arg(t),
        };
    }
    // insert or ignore does the job of on conflict do nothing, and the table is without rowid,
    // stored by its (token, key) primary key. Three triggers split the work, and the update
    // trigger runs oldTokens before newTokens. The backfill counts n up to the longest value's
    // length minus one and joins rows where n < length, so 'Acme' takes n from 1 to 3; a NULL
    // value or an empty table yields no rows.
    const QString newTokens = QStringLiteral("insert or ignore into %1 (F_Token, F_Key) %2;")
                                  .arg(t, bigramSelect(QStringLiteral("new.") + ix.column,
                                                       QStringLiteral("new.") + ix.key, engine));
    return {
        QStringLiteral("create table %1 (F_Token text not null, F_Key int not null, "
                       "primary key (F_Token, F_Key)) without rowid")
            .arg(t),
        QStringLiteral("create trigger %1_ai after insert on %2 begin %3 end")
            .arg(fn, ix.table, newTokens),
        QStringLiteral("create trigger %1_ad after delete on %2 begin %3 end")
            .arg(fn, ix.table, oldTokens),
        QStringLiteral("create trigger %1_au after update of %2, %3 on %4 begin %5 %6 end")
            .arg(fn, ix.column, ix.key, ix.table, oldTokens, newTokens),
        QStringLiteral("with recursive r(n) as (select 1 union all select n + 1 from r where "
                       "n < (select max(length(%2)) from %4) - 1) insert or ignore into %1 "
                       "(F_Token, F_Key) select lower(substr(c.%2, r.n, 2)), c.%3 from %4 c "
                       "join r on r.n < length(c.%2)")
            .arg(t, ix.column, ix.key, ix.table),
    };
}

} // namespace crm::database
