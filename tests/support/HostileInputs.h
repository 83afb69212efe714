#pragma once

#include <QString>
#include <QStringList>

namespace crm::test {

// Texts that a second QString::arg pass would read as its own markers, and a concatenated
// subquery that would run if such a pass put it outside its quotes. Every store and search
// keeps them verbatim: "增长50%1公司" is a company name, not a place for the next value.
inline const QStringList& substitutionTexts()
{
    static const QStringList texts{
        QStringLiteral("%1"),
        QStringLiteral("测试%10公司"),
        QStringLiteral("%L1"),
        QStringLiteral("%%"),
        QStringLiteral("增长50%1公司"),
        QStringLiteral("||(select 1)||"),
        QStringLiteral("'||(select count(*) from admin)||'"),
    };
    return texts;
}

// What users type into a text field that a statement built carelessly would not survive:
// quotes, like-wildcards, comment and statement ends, a backslash, and the substitution texts
// above. Each row is one ordinary value that GBK holds; every field stores or finds it verbatim.
inline QStringList hostileTexts()
{
    return QStringList{QStringLiteral("O'Brien's \"公司\""),
                       QStringLiteral("100% _折扣"),
                       QStringLiteral("a -- b; drop table Custom"),
                       QStringLiteral("x'); delete from Custom; --"),
                       QStringLiteral("反斜杠\\公司"),
                       QStringLiteral("名' or '1'='1")} +
           substitutionTexts();
}

} // namespace crm::test
