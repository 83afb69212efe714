#pragma once

#include "common/db/RowStore.h"

#include <QString>

#include <functional>
#include <memory>

namespace crm::db {

// A client-side filter over the rows of a dataset, in the expression language the windows
// write: comparisons (= <> != < > <= >=), like / not like with % or * for any text,
// is [not] null, and / or / not, parentheses. Text comparisons ignore case and treat NULL as
// an empty text; a date field compares with 'yyyy-MM-dd[ hh:mm:ss]' literals as a date.
class FilterExpression
{
public:
    using ColumnLookup = std::function<int(const QString&)>; // -1 when unknown

    // Throws DbError naming the expression when it cannot be parsed or names an unknown field.
    static std::shared_ptr<const FilterExpression>
    compile(const QString& text, const RowStore& store, const ColumnLookup& lookup);
    virtual ~FilterExpression() = default;
    virtual bool matches(const RowStore& store, int row) const = 0;
};

bool likeMatch(const QString& text, const QString& pattern); // case-insensitive; % and * any run

} // namespace crm::db
