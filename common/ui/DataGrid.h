#pragma once

#include "common/ui/DataGridModel.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QMenu;
class QScrollBar;
class QTableView;

namespace crm::ui {

class DataGridView;
class GridFooter;
class GridHeader;

// The multi-column data grid: configured columns over a dataset, sort markers on the titles,
// frozen leading columns, whole-row multi-selection kept as dataset bookmarks, a footer row of
// texts, sums and counts, and per-row colours. The plain kind has no markers, no frozen columns
// and single selection. Read-only unless setReadOnly(false). See docs/datagrid.md.
class DataGrid : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { MultiColumn, Plain };
    using Bookmark = db::Dataset::Bookmark;
    struct MarkedColumn
    {
        int column;
        SortMarker marker;
    };

    explicit DataGrid(QWidget* parent = nullptr, Kind kind = Kind::MultiColumn);
    ~DataGrid() override;

    Kind kind() const { return m_kind; }
    bool isPlain() const { return m_kind == Kind::Plain; }
    void setDataset(db::Dataset* dataset);
    db::Dataset* dataset() const { return m_model->dataset(); }
    QTableView* view() const; // for context menus, event filters, focus
    DataGridModel* model() const { return m_model; }

    // Columns: logical numbers in the order added; the user may reorder them on screen.
    void clearColumns(); // also the frozen columns, markers and footers
    int addColumn(const GridColumn& column);
    int columnCount() const { return m_model->columnCount(); }
    const GridColumn& column(int column) const { return m_model->column(column); }
    std::vector<int> visualColumns() const; // logical numbers in on-screen order
    void moveColumn(int fromVisual, int toVisual);
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    void setColumnTitle(int column, const QString& title);
    int columnOfField(const QString& field) const; // case-insensitive, -1 when absent
    QString cellText(int row, int column) const;   // as displayed

    void setFrozenColumnCount(int count); // ignored by the plain kind
    int frozenColumnCount() const;

    // Sort markers, kept in the order marked.
    void setSortMarker(int column, SortMarker marker); // no signal; None removes the marker
    SortMarker sortMarker(int column) const;
    std::vector<MarkedColumn> sortMarkers() const { return m_markers; }
    void clearSortMarkers();
    // What a click on a title does; the header calls it, tests may too.
    void clickTitle(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Multi-selection as bookmarks, in the order selected.
    std::vector<Bookmark> selectedBookmarks() const { return m_selected; }
    int selectedCount() const { return int(m_selected.size()); }
    void selectRow(int row, bool selected = true);
    bool isRowSelected(int row) const; // as highlighted on screen
    void selectAll();
    void clearSelection();
    int currentRow() const; // the dataset's current row, -1 when none

    void setColumnFooter(int column, FooterKind kind, const QString& text = {});
    QString footerText(int column) const;
    bool hasFooter() const;

    void setRowTextColor(RowColorFn fn);
    void setRowBackground(RowColorFn fn);

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_model->isReadOnly(); }
    void setContextMenu(QMenu* menu); // shown on right-click anywhere over the rows

Q_SIGNALS:
    void sortMarkersChanged(); // after a title click changed the markers
    void titleClicked(int column);
    void selectionChanged(); // the bookmark list changed
    void currentRowChanged(int row);
    void rowDoubleClicked(int row);
    void entered(); // the grid received the keyboard focus

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::pair<SortMarker, int> markerForHeader(int column) const;
    void repaintHeaders();
    void beginRefresh();
    void endRefresh();
    void applySelectionToView();
    void onViewSelectionChanged(const QItemSelection& selected);
    void onViewCurrentChanged(const QModelIndex& current);
    void onDatasetCurrentChanged(int row);
    void syncCurrentFromDataset();
    void footerChanged();
    void computeFooters() const;
    void syncScrollBar();

    Kind m_kind;
    DataGridModel* m_model;
    db::DatasetModel* m_datasetModel = nullptr;
    DataGridView* m_view;
    GridHeader* m_header;
    GridHeader* m_frozenHeader;
    GridFooter* m_footer;
    QScrollBar* m_hbar;
    QPointer<QMenu> m_contextMenu;

    std::vector<MarkedColumn> m_markers;
    std::vector<Bookmark> m_selected;
    int m_refreshing = 0;    // rows are being replaced: view selection signals are stale
    bool m_applying = false; // the grid itself is changing the view's selection
    bool m_movingCurrent = false;
    mutable bool m_footerDirty = true;
    mutable std::vector<QString> m_footerTexts;
};

} // namespace crm::ui
