/*
 * Drives the centre's quick find: a fixed option table, a check of the typed value against it, a
 * lookup of the searched column in the field configuration, and the two list statements built by
 * CustomerListComposer. Callers run checkQuickFind first, because quickFindColumn and
 * quickFindLists index the table with at() and expect a valid, non-heading option.
 */
#include "client/centre/QuickFind.h"

#include "client/core/Domain.h"
#include "common/Gbk.h"
#include "common/SqlText.h"
#include "common/db/DbError.h"

namespace crm::client::centre {

const QList<QuickFindOption>& quickFindOptions()
{
    // Positions matter: index 1 is the customer number and index 2 the company name, as
    // kQuickFindCustCode and kQuickFindCompany name them; the final empty item is refused by
    // checkQuickFind's empty-caption test.
    static const QList<QuickFindOption> options{
        {QStringLiteral("**客户选项**"), true},
        {QStringLiteral("客户编号"), false, false, 0, true},
        {QStringLiteral("公司名称"), false, false, 4},
        {QStringLiteral("电话"), false, false, 6},
        {QStringLiteral("传真"), false, false, 6},
        {QStringLiteral("电子信箱"), false, false, 6},
        {QStringLiteral("网址"), false, false, 6},
        {QStringLiteral("意向展会"), false, false, 6},
        {QStringLiteral("*联系人选项*"), true, true},
        {QStringLiteral("姓名"), false, true, 4},
        {QStringLiteral("手机"), false, true, 6},
        {QStringLiteral("办公电话"), false, true, 6},
        {QStringLiteral("电子邮件"), false, true, 6},
        {QString()},
    };
    return options;
}

std::optional<QuickFindRefusal> checkQuickFind(db::Connection& conn, int option, const QString& key)
{
    const QList<QuickFindOption>& options = quickFindOptions();
    if (option < 0 || option >= options.size() || options[option].heading ||
        options[option].caption.trimmed().isEmpty())
        return QuickFindRefusal{QStringLiteral("请选择一个查询条件!"), QuickFindFocus::Option};
    const QuickFindOption& o = options[option];
    QString t = key.trimmed(); // spaces alone are no value
    if (t.isEmpty())
        return QuickFindRefusal{QStringLiteral("请输入查询值!"), QuickFindFocus::Edit};
    // Length is measured on the trimmed text in GBK bytes, before the place suffixes are stripped;
    // minBytes 4 means two Chinese characters or four letters.
    if (gbk::byteLength(t) < o.minBytes)
        return QuickFindRefusal{o.minBytes == 4
                                    ? QStringLiteral("查询条件应不少于2个汉字或4个字母数字!")
                                    : QStringLiteral("查询条件应不少于3个汉字或6个字母数字!"),
                                QuickFindFocus::Edit};
    // The suffixes are dropped only for the forbidden-value comparison, so 杭州市 is refused when 杭州
    // is listed.
    for (const QChar c : {QChar(u'市'), QChar(u'省'), QChar(u'区'), QChar(u'县')})
        t.remove(c);
    if (conn.scalar(QStringLiteral("select count(*) from T_Code where F_Item=%1 and F_Name=%2")
                        .arg(sql::num(qint64(codeItem(CodeKind::ForbiddenSearchValue))), sql::q(t)))
            .toInt() > 0)
        return QuickFindRefusal{QStringLiteral("该查询值已经被禁用！"), QuickFindFocus::None};
    if (o.number) {
        bool ok = false;
        // The number is read from the original trimmed key, not from t, so the suffix removal
        // above does not touch it; 0, negatives and non-numbers are refused.
        const qint64 n = key.trimmed().toLongLong(&ok);
        if (!ok || n <= 0)
            return QuickFindRefusal{QStringLiteral("客户编号必须输入一个数值"),
                                    QuickFindFocus::None};
    }
    return std::nullopt;
}

QString quickFindColumn(db::Connection& conn, int option)
{
    const QuickFindOption& o = quickFindOptions().at(option);
    const QString table = o.contact ? QStringLiteral("Contact") : QStringLiteral("Custom");
    // min(Field) picks a single column when several rows of the table share the caption, and
    // lower() matches the table key in any spelling.
    const QString column =
        conn.scalar(QStringLiteral("select min(Field) from T_FieldShow where lower(TableName)=%1 "
                                   "and Name=%2")
                        .arg(sql::q(table.toLower()), sql::q(o.caption)))
            .toString()
            .trimmed();
    if (column.isEmpty())
        throw db::DbError(QStringLiteral("字段设置中没有“%1”（%2），无法按它查找。请在“设置列显示”"
                                         "中补上该字段。")
                              .arg(o.caption, table));
    return column;
}

QuickFindLists quickFindLists(db::Connection& conn, const SessionContext& session,
                              const QDate& today, int option, const QString& key, int limit)
{
    const QuickFindOption& o = quickFindOptions().at(option);
    const QString column = quickFindColumn(conn, option);
    CustomerListComposer composer(session, today);
    // The composer keeps a pointer to conn for its trigram lookup, and the composer itself ends
    // with this call.
    composer.useSubstringIndex(conn);
    return {composer.quickFind(CustomerList::Main, column, key, o.contact, limit),
            composer.quickFind(CustomerList::Project, column, key, o.contact, limit)};
}

} // namespace crm::client::centre
