#pragma once

#include "common/db/Dataset.h"
#include "common/db/DatasetModel.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>

#include <functional>
#include <vector>

namespace crm::ui {

// "Down" is the marker a fresh click sets and sorts ascending; "Up" sorts descending.
enum class SortMarker { None, Down, Up };
enum class FooterKind { None, Text, Sum, Count };
// How a column shows its values: as the dataset renders them, or money with two decimals,
// a date, a date and time to the minute, or a whole number (rounded half away from zero).
// The footer's sum and the printout use the column's format too.
enum class ColumnFormat { Plain, Money, Date, DateTime, Integer };

// One configured grid column: which dataset field it shows, under which title and how wide.
struct GridColumn
{
    QString field;
    QString title;
    int width = 80;
    bool titleButton = false; // clicks on the title set sort markers
    bool nullsLast = false;   // sorted either way, rows without a value come last
    bool companion = false;   // shows the 200-character "_Str" companion of a memo field
    bool readOnly = false;
    FooterKind footer = FooterKind::None;
    QString footerText; // for FooterKind::Text
    ColumnFormat format = ColumnFormat::Plain;
};

// A cell of the dataset in a column format; a text that does not read as the format is shown
// as it is, NULL as nothing.
QString formatCell(const db::Dataset& dataset, int row, int field, ColumnFormat format);
// An amount in the dataset's fixed point (four decimals) in a column format.
QString formatAmount(int64_t scaled, ColumnFormat format);

using RowColorFn = std::function<QColor(const db::Dataset&, int row)>;

// The grid's own columns over a DatasetModel: column i shows the dataset field that the i-th
// configured column names, whatever the dataset's field order. Rows are the dataset's visible
// rows. A refresh of the dataset (open, sort, filter) reaches views as row insertions or
// removals plus a change of every cell, never as a model reset, so header widths, column order
// and the frozen columns stay as the user left them.
class DataGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DataGridModel(QObject* parent = nullptr);

    void setSource(db::DatasetModel* source);
    db::DatasetModel* source() const { return m_source; }
    db::Dataset* dataset() const { return m_source ? m_source->dataset() : nullptr; }

    const std::vector<GridColumn>& columns() const { return m_columns; }
    const GridColumn& column(int i) const { return m_columns[size_t(i)]; }
    GridColumn& column(int i) { return m_columns[size_t(i)]; }
    void clearColumns();
    int appendColumn(const GridColumn& column);
    int sourceColumn(int column) const; // dataset field index, -1 when the dataset lacks it

    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }
    void setRowTextColor(RowColorFn fn) { m_textColor = std::move(fn); }
    void setRowBackground(RowColorFn fn) { m_background = std::move(fn); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // Around a wholesale change of the rows (the dataset was opened, closed, sorted or
    // filtered): the grid re-applies its selection and current row from bookmarks.
    void rowsAboutToBeRefreshed();
    void rowsRefreshed();

private:
    void onSourceAboutToReset();
    void onSourceReset();
    void resolveColumns();
    bool rowValid(int row) const;

    QPointer<db::DatasetModel> m_source;
    std::vector<GridColumn> m_columns;
    std::vector<int> m_sourceColumns;
    int m_rows = 0;
    bool m_inReset = false;
    bool m_readOnly = true;
    RowColorFn m_textColor;
    RowColorFn m_background;
};

} // namespace crm::ui
