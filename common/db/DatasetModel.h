#pragma once

#include "common/db/Dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace crm::db {

// A table model over a Dataset: rows are the visible rows (filter and sort respected),
// columns its fields; the dataset's current row and the view's current row move together.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);
    Dataset* dataset() const { return m_dataset; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // Display text of a value as the grids show it (dates without a zero time, amounts with
    // up to four decimals).
    static QString displayText(const Dataset& ds, int row, int column);

public Q_SLOTS:
    void setCurrentRow(int row); // moves the dataset's cursor

Q_SIGNALS:
    void currentRowChanged(int row);

private:
    void onAboutToReset();
    void onReset();
    void onControlsDisabled(bool disabled);

    QPointer<Dataset> m_dataset;
    bool m_resetting = false;
    bool m_disabled = false;
    bool m_inDisabledReset = false; // the reset begun when controls were disabled
};

} // namespace crm::db
