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

} // namespace crm::test
