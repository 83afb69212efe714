#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace crm::db {

enum class FieldKind { Integer, Double, Money, Text, Date, DateTime, Blob };

// The rows of an open dataset, column by column: numbers and dates as 64-bit integers, texts
// and blobs as slices of one byte arena. Far smaller than a QVariant per cell, which matters
// for lists of a hundred thousand customers.
class RowStore
{
public:
    struct Column
    {
        QString name;
        FieldKind kind = FieldKind::Text;
        std::vector<int64_t> ints;    // Integer, Money (x10000), Date (Julian day), DateTime (ms)
        std::vector<double> doubles;  // Double
        std::vector<uint64_t> slices; // Text, Blob: offset << 24 | length (all ones: long value)
        std::vector<bool> nulls;
    };

    void clear();
    void addColumn(const QString& name, FieldKind kind);
    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return m_rows; }
    const Column& column(int c) const { return m_columns[size_t(c)]; }
    FieldKind kind(int c) const { return m_columns[size_t(c)].kind; }

    int appendRow(); // a row of NULLs; returns its index
    void reserve(int rows);

    void setNull(int row, int c);
    void setInt(int row, int c, int64_t v);
    void setDouble(int row, int c, double v);
    void setText(int row, int c, const char* utf8, size_t len);
    void setValue(int row, int c, const QVariant& v); // converts to the column's kind
    // Changes a column's kind to Text, rendering the values it holds (mixed-type expressions).
    void promoteToText(int c);
    void promoteToDouble(int c); // Integer -> Double
    void retypeEmptyColumn(int c, FieldKind kind); // the column holds only NULLs so far

    bool isNull(int row, int c) const { return m_columns[size_t(c)].nulls[size_t(row)]; }
    QVariant value(int row, int c) const;
    QString text(int row, int c) const; // display text; NULL gives ""
    int64_t intAt(int row, int c) const { return m_columns[size_t(c)].ints[size_t(row)]; }
    double doubleAt(int row, int c) const { return m_columns[size_t(c)].doubles[size_t(row)]; }
    double numberAt(int row, int c) const; // any numeric kind as a double
    const char* bytesAt(int row, int c, size_t* len) const;

    size_t memoryUsed() const;

    static int64_t moneyFromDouble(double v);
    static int64_t moneyFromText(const QString& text, bool* ok);
    static int64_t dateTimeToInt(const QDateTime& dt);
    static QDateTime intToDateTime(int64_t v);

private:
    std::vector<Column> m_columns;
    std::vector<char> m_arena;
    int m_rows = 0;
};

QString formatMoney(int64_t scaled); // shortest text: 12.5, 3, -0.0001

} // namespace crm::db
