#pragma once

#include "common/ui/DataGrid.h"

#include <QStyledItemDelegate>
#include <QTableView>

#include <utility>

namespace crm::ui {

// Shows a yes/no column of a grid (0/1 in the database, such as Contact.Main 主联系人) as a
// check mark or nothing; every other column as the grid gives it. Found by the column's
// field, so it survives a rebuild of the grid's columns.
class CheckMarkDelegate : public QStyledItemDelegate
{
public:
    CheckMarkDelegate(const DataGrid& grid, QString field, QObject* parent)
        : QStyledItemDelegate(parent), m_grid(grid), m_field(std::move(field))
    {
    }

    bool marks(const QModelIndex& index) const
    {
        return index.isValid() && index.column() < m_grid.columnCount() &&
               m_grid.column(index.column()).field.compare(m_field, Qt::CaseInsensitive) == 0;
    }
    // The text the cell shows.
    QString cellText(const QModelIndex& index) const
    {
        const QString value = index.data(Qt::DisplayRole).toString().trimmed();
        if (!marks(index))
            return value;
        const bool yes = value == QLatin1String("1") ||
                         value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        return yes ? QStringLiteral("✓") : QString();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (marks(index)) {
            option->text = cellText(index);
            option->displayAlignment = Qt::AlignCenter;
        }
    }

private:
    const DataGrid& m_grid;
    QString m_field;
};

// Every view of the grid (its frozen part too) shows the yes/no field as marks.
inline void showCheckMarks(DataGrid& grid, const QString& field)
{
    for (QTableView* view : grid.findChildren<QTableView*>())
        view->setItemDelegate(new CheckMarkDelegate(grid, field, view));
}

} // namespace crm::ui
