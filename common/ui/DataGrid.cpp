/*
 * Presents a Dataset as a grid made of a main view and a frozen part, with sortable-marker
 * headers, an optional footer and a horizontal scroll bar moved below the footer. Data flows from
 * the Dataset through a DatasetModel into the grid's DataGridModel. The selection is held as
 * dataset bookmarks in m_selected, kept in the order rows were chosen, and reapplied to the view
 * after each refresh. m_refreshing counts open model refreshes, while m_applying and
 * m_movingCurrent mark changes the grid itself makes so their view signals are ignored. The
 * current row always follows the dataset's 1-based recNo.
 */
#include "common/ui/DataGrid.h"

#include "common/db/DbError.h"
#include "common/ui/DataGridView.h"
#include "common/ui/Ports.h"

#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace crm::ui {

namespace {

// Applied to both the main and the frozen view so they behave alike. Plain grids allow one
// selected row only. Editing stays off until setReadOnly(false), and rows have a fixed height
// derived from the font.
void setUpView(QTableView* v, bool plain)
{
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(plain ? QAbstractItemView::SingleSelection
                              : QAbstractItemView::ExtendedSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setWordWrap(false);
    v->setSortingEnabled(false);
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Selected rows keep their own text colour on the button face, focused or not, as the
    // row colours carry meaning (review state, sharing) that a selection must not hide.
    QPalette pal = v->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Button));
        pal.setColor(group, QPalette::HighlightedText, QColor(Qt::black));
    }
    v->setPalette(pal);
}

// A money-scaled sum (four decimals) of one field over the visible rows; integers stay exact.
// A formatted column shows the sum in its format.
QString sumText(const db::Dataset& ds, int field, ui::ColumnFormat format)
{
    const db::RowStore& store = ds.store();
    const db::FieldKind kind = ds.fieldKind(field);
    int64_t sum = 0;
    for (int r = 0; r < ds.recordCount(); ++r) {
        const int p = ds.physicalRow(r);
        if (store.isNull(p, field))
            continue;
        switch (kind) {
        case db::FieldKind::Integer:
        case db::FieldKind::Money:
            sum += store.intAt(p, field);
            break;
        case db::FieldKind::Double:
            sum += db::RowStore::moneyFromDouble(store.doubleAt(p, field));
            break;
        case db::FieldKind::Text: {
            bool ok = false;
            const int64_t v = db::RowStore::moneyFromText(store.text(p, field).trimmed(), &ok);
            if (ok)
                sum += v;
            break;
        }
        default:
            return {};
        }
    }
    if (format == ui::ColumnFormat::Money || format == ui::ColumnFormat::Integer)
        return ui::formatAmount(kind == db::FieldKind::Integer ? sum * 10000 : sum, format);
    return kind == db::FieldKind::Integer ? QString::number(sum) : db::formatMoney(sum);
}

} // namespace

DataGrid::DataGrid(QWidget* parent, Kind kind) : QWidget(parent), m_kind(kind)
{
    m_model = new DataGridModel(this);
    m_view = new DataGridView(this);
    // Both headers share one callback, so the main and frozen headers show the same markers and
    // numbers.
    auto markers = [this](int column) { return markerForHeader(column); };
    m_header = new GridHeader(markers, m_view);
    m_frozenHeader = new GridHeader(markers, m_view->frozenView());
    m_view->setGridModel(m_model, m_header, m_frozenHeader);
    m_header->setSectionsMovable(true);
    setUpView(m_view, isPlain());
    setUpView(m_view->frozenView(), isPlain());
    setFocusProxy(m_view);

    m_footer = new GridFooter(
        m_view,
        [this](int column) {
            // Computes only when something marked the footers dirty; otherwise the cached texts
            // are served.
            computeFooters();
            return size_t(column) < m_footerTexts.size() ? m_footerTexts[size_t(column)]
                                                         : QString();
        },
        this);
    m_footer->hide();
    // The view's own horizontal scroll bar would sit between the rows and the footer.
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->hide();
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_hbar);

    QScrollBar* inner = m_view->horizontalScrollBar();
    connect(inner, &QAbstractSlider::rangeChanged, this, &DataGrid::syncScrollBar);
    connect(inner, &QAbstractSlider::valueChanged, this, [this](int v) {
        m_hbar->setValue(v);
        // The footer follows the column positions, so it repaints on every scroll.
        m_footer->update();
    });
    // A QAbstractSlider emits no valueChanged for an unchanged value, so this two-way link does
    // not loop.
    connect(m_hbar, &QAbstractSlider::valueChanged, inner, &QAbstractSlider::setValue);
    connect(m_header, &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(m_header, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    for (GridHeader* h : {m_header, m_frozenHeader})
        connect(h, &GridHeader::titleClicked, this,
                [this](int column, Qt::KeyboardModifiers mods) { clickTitle(column, mods); });

    // Each about-to signal raises m_refreshing and each done signal lowers it. Selection and
    // current-row work waits until the count is back to zero.
    connect(m_model, &DataGridModel::rowsAboutToBeRefreshed, this, &DataGrid::beginRefresh);
    connect(m_model, &DataGridModel::rowsRefreshed, this, &DataGrid::endRefresh);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, &DataGrid::beginRefresh);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGrid::endRefresh);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &DataGrid::beginRefresh);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DataGrid::endRefresh);
    // Changed cell values can change sums, so the footers are marked dirty.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DataGrid::footerChanged);

    QItemSelectionModel* sm = m_view->selectionModel();
    connect(sm, &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) { onViewSelectionChanged(selected); });
    connect(sm, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { onViewCurrentChanged(current); });
    for (QTableView* v : {static_cast<QTableView*>(m_view), m_view->frozenView()}) {
        connect(v, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex& index) { Q_EMIT rowDoubleClicked(index.row()); });
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& pos) {
            if (m_contextMenu)
                m_contextMenu->popup(v->viewport()->mapToGlobal(pos));
        });
    }
    // Focus on the main view is reported as entered(). A press on the frozen part hands the focus
    // to the main view (see eventFilter).
    m_view->installEventFilter(this);
    m_view->frozenView()->viewport()->installEventFilter(this);
}

DataGrid::~DataGrid() = default;

QTableView* DataGrid::view() const
{
    return m_view;
}

void DataGrid::setDataset(db::Dataset* dataset)
{
    // Setting the same dataset again does nothing. A null dataset while an old model is still held
    // goes on so that model is dropped.
    if (this->dataset() == dataset && (dataset || !m_datasetModel))
        return;
    if (db::Dataset* old = this->dataset())
        disconnect(old, nullptr, this, nullptr);
    db::DatasetModel* oldModel = m_datasetModel;
    m_datasetModel = dataset ? new db::DatasetModel(dataset, this) : nullptr;
    // Bookmarks belong to the old dataset, so they are cleared before switching.
    m_selected.clear();
    m_model->setSource(m_datasetModel);
    // The old model is deleted only after the grid model has moved to the new one, so the view
    // never refers to a deleted model.
    delete oldModel;
    if (dataset) {
        connect(m_datasetModel, &db::DatasetModel::currentRowChanged, this,
                &DataGrid::onDatasetCurrentChanged);
        // Bookmarks name rows only while the dataset stays open: a re-read or a close ends
        // the selection, whereas a sort or a filter keeps it.
        connect(dataset, &db::Dataset::aboutToReset, this, [this] {
            if (!this->dataset()->isOpen())
                m_selected.clear();
        });
        connect(dataset, &db::Dataset::afterClose, this, [this] {
            if (m_selected.empty())
                return;
            m_selected.clear();
            // Outside a refresh, the view and listeners are updated at once.
            if (m_refreshing == 0) {
                applySelectionToView();
                Q_EMIT selectionChanged();
            }
        });
    }
    syncCurrentFromDataset();
    footerChanged();
}

// ---- columns ----

void DataGrid::clearColumns()
{
    // Markers name column indices, so they cannot outlive the columns. m_applying makes the grid
    // ignore the selection signals caused by removing columns.
    m_markers.clear();
    m_view->setFrozenCount(0);
    m_applying = true;
    m_model->clearColumns();
    m_applying = false;
    footerChanged();
}

int DataGrid::addColumn(const GridColumn& column)
{
    // Returns the index of the new column. The guard keeps the column insertion from being taken
    // as a user selection.
    m_applying = true;
    const int c = m_model->appendColumn(column);
    m_applying = false;
    setColumnWidth(c, column.width);
    // Row selections cover the columns that existed when they were made.
    applySelectionToView();
    syncCurrentFromDataset();
    footerChanged();
    return c;
}

// Logical column indices in on-screen order. For example, after column 2 is moved to the front,
// this returns {2, 0, 1}.
std::vector<int> DataGrid::visualColumns() const
{
    std::vector<int> out;
    for (int v = 0; v < m_header->count(); ++v)
        out.push_back(m_header->logicalIndex(v));
    return out;
}

// Both arguments are visual positions, not logical indices.
void DataGrid::moveColumn(int fromVisual, int toVisual)
{
    m_header->moveSection(fromVisual, toVisual);
}

int DataGrid::columnWidth(int column) const
{
    return m_header->sectionSize(column);
}

void DataGrid::setColumnWidth(int column, int width)
{
    m_view->setColumnWidth(column, width);
}

void DataGrid::setColumnTitle(int column, const QString& title)
{
    m_model->column(column).title = title;
    Q_EMIT m_model->headerDataChanged(Qt::Horizontal, column, column);
}

// Returns the first column whose field matches case-insensitively, or -1.
int DataGrid::columnOfField(const QString& field) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (column(c).field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QString DataGrid::cellText(int row, int column) const
{
    return m_model->index(row, column).data().toString();
}

void DataGrid::setFrozenColumnCount(int count)
{
    // Plain grids never freeze columns.
    m_view->setFrozenCount(isPlain() ? 0 : count);
    m_footer->update();
}

int DataGrid::frozenColumnCount() const
{
    return m_view->frozenCount();
}

// ---- sort markers ----

void DataGrid::setSortMarker(int column, SortMarker marker)
{
    // The order of m_markers is the marking order. Changing a marker keeps its place, and setting
    // None removes it.
    if (isPlain() || column < 0 || column >= columnCount())
        return;
    auto it = std::find_if(m_markers.begin(), m_markers.end(),
                           [column](const MarkedColumn& m) { return m.column == column; });
    if (marker == SortMarker::None) {
        if (it != m_markers.end())
            m_markers.erase(it);
    } else if (it != m_markers.end()) {
        it->marker = marker;
    } else {
        m_markers.push_back({column, marker});
    }
    repaintHeaders();
}

SortMarker DataGrid::sortMarker(int column) const
{
    for (const MarkedColumn& m : m_markers)
        if (m.column == column)
            return m.marker;
    return SortMarker::None;
}

void DataGrid::clearSortMarkers()
{
    m_markers.clear();
    repaintHeaders();
}

// A plain click on an unmarked title makes it the only marked column ("down"); on a marked
// title it turns the marker over and keeps the others. Ctrl+click adds an unmarked column to
// the end of the marking order, or takes a marked one out.
void DataGrid::clickTitle(int column, Qt::KeyboardModifiers modifiers)
{
    if (column < 0 || column >= columnCount())
        return;
    if (!isPlain() && this->column(column).titleButton) {
        const SortMarker current = sortMarker(column);
        if (modifiers & Qt::ControlModifier) {
            setSortMarker(column,
                          current == SortMarker::None ? SortMarker::Down : SortMarker::None);
        } else if (current == SortMarker::None) {
            // Clearing first makes this column the only marked one. For example, with A down and B
            // up, a plain click on C leaves only C down, while a plain click on B turns B down and
            // keeps A.
            m_markers.clear();
            setSortMarker(column, SortMarker::Down);
        } else {
            setSortMarker(column, current == SortMarker::Down ? SortMarker::Up : SortMarker::Down);
        }
        Q_EMIT sortMarkersChanged();
    }
    // Emitted for every valid column, including plain grids and columns without a title button.
    Q_EMIT titleClicked(column);
}

// Returns the marker and its 1-based place in the marking order. When only one column is marked
// the place is 0, so a single marker shows no number.
std::pair<SortMarker, int> DataGrid::markerForHeader(int column) const
{
    for (size_t i = 0; i < m_markers.size(); ++i)
        if (m_markers[i].column == column)
            return {m_markers[i].marker, m_markers.size() > 1 ? int(i) + 1 : 0};
    return {SortMarker::None, 0};
}

void DataGrid::repaintHeaders()
{
    m_header->viewport()->update();
    m_frozenHeader->viewport()->update();
}

// ---- selection and current row ----

void DataGrid::beginRefresh()
{
    ++m_refreshing;
}

void DataGrid::endRefresh()
{
    // Nested refreshes are allowed; only the outermost end reapplies the selection and syncs the
    // current row.
    if (--m_refreshing > 0)
        return;
    // Kept to notice bookmarks that applySelectionToView drops, for example rows now filtered out.
    const std::vector<Bookmark> before = m_selected;
    applySelectionToView();
    syncCurrentFromDataset();
    footerChanged();
    if (m_selected != before)
        Q_EMIT selectionChanged();
}

// Shows the bookmarked rows as selected, wherever they now are, and forgets bookmarks of rows
// that are gone or hidden by a filter (a batch command must not act on rows nobody sees).
void DataGrid::applySelectionToView()
{
    const db::Dataset* ds = dataset();
    std::vector<int> rows;
    if (!m_selected.empty() && ds && ds->isOpen()) {
        std::unordered_set<Bookmark> wanted(m_selected.begin(), m_selected.end());
        std::unordered_map<Bookmark, int> rowOf;
        // Maps bookmarks to their current rows and stops scanning once every wanted bookmark is
        // found. Bookmarks that are kept keep their selection order.
        for (int r = 0; r < ds->recordCount() && rowOf.size() < wanted.size(); ++r) {
            const Bookmark b = ds->bookmarkAt(r);
            if (wanted.count(b))
                rowOf[b] = r;
        }
        std::vector<Bookmark> kept;
        for (Bookmark b : m_selected) {
            const auto it = rowOf.find(b);
            if (it != rowOf.end()) {
                kept.push_back(b);
                rows.push_back(it->second);
            }
        }
        m_selected = std::move(kept);
    } else {
        m_selected.clear();
    }
    // Consecutive rows are merged into one range. For example, rows 3, 4, 5 and 9 become two
    // ranges, 3–5 and 9. With no columns nothing is selected in the view, but the bookmarks stay.
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    const int lastColumn = columnCount() - 1;
    for (size_t i = 0; i < rows.size() && lastColumn >= 0;) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        selection.select(m_model->index(rows[i], 0), m_model->index(rows[j], lastColumn));
        i = j + 1;
    }
    m_applying = true;
    // Done under m_applying, so onViewSelectionChanged does not take this back into m_selected.
    m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_applying = false;
}

// Keeps the order of rows that stay selected and appends the newly selected ones, those of
// the latest change first in row order.
void DataGrid::onViewSelectionChanged(const QItemSelection& selected)
{
    // For example, if rows 7 and 2 were selected in that order and the user then adds rows 5 and
    // 3, the result is 7, 2, 3, 5. Selected rows not reported in selected are appended last, in
    // row order.
    const db::Dataset* ds = dataset();
    if (m_applying || m_refreshing > 0 || !ds)
        return;
    std::unordered_set<Bookmark> now;
    for (const QModelIndex& i : m_view->selectionModel()->selectedRows())
        now.insert(ds->bookmarkAt(i.row()));
    std::vector<Bookmark> result;
    for (Bookmark b : m_selected)
        if (now.erase(b))
            result.push_back(b);
    std::vector<int> added;
    for (const QItemSelectionRange& r : selected)
        for (int row = r.top(); row <= r.bottom(); ++row)
            added.push_back(row);
    std::sort(added.begin(), added.end());
    for (int row : added)
        if (now.erase(ds->bookmarkAt(row)))
            result.push_back(ds->bookmarkAt(row));
    if (!now.empty()) {
        for (int r = 0; r < ds->recordCount(); ++r)
            if (now.erase(ds->bookmarkAt(r)))
                result.push_back(ds->bookmarkAt(r));
    }
    // No signal is emitted when only the view changed and the bookmark list stayed the same.
    if (result == m_selected)
        return;
    m_selected = std::move(result);
    Q_EMIT selectionChanged();
}

// Selecting in a plain grid replaces the selection. Otherwise the row is appended to the end of
// the selection order, and deselecting removes it. Calls that change nothing return without a
// signal.
void DataGrid::selectRow(int row, bool selected)
{
    const db::Dataset* ds = dataset();
    if (!ds || row < 0 || row >= ds->recordCount())
        return;
    const Bookmark b = ds->bookmarkAt(row);
    const auto it = std::find(m_selected.begin(), m_selected.end(), b);
    if (!selected) {
        if (it == m_selected.end())
            return;
        m_selected.erase(it);
    } else if (isPlain()) {
        if (m_selected == std::vector<Bookmark>{b})
            return;
        m_selected = {b};
    } else {
        if (it != m_selected.end())
            return;
        m_selected.push_back(b);
    }
    if (columnCount() > 0) {
        auto flags = selected ? (isPlain() ? QItemSelectionModel::ClearAndSelect
                                           : QItemSelectionModel::Select)
                              : QItemSelectionModel::Deselect;
        m_applying = true;
        m_view->selectionModel()->select(
            QItemSelection(m_model->index(row, 0), m_model->index(row, columnCount() - 1)), flags);
        m_applying = false;
    }
    Q_EMIT selectionChanged();
}

bool DataGrid::isRowSelected(int row) const
{
    // Reads the view's selection, not m_selected.
    return m_view->selectionModel()->isRowSelected(row, {});
}

// The resulting selection order is row order. Plain grids ignore this call.
void DataGrid::selectAll()
{
    const db::Dataset* ds = dataset();
    if (isPlain() || !ds)
        return;
    std::vector<Bookmark> all;
    all.reserve(size_t(ds->recordCount()));
    for (int r = 0; r < ds->recordCount(); ++r)
        all.push_back(ds->bookmarkAt(r));
    if (all == m_selected)
        return;
    m_selected = std::move(all);
    applySelectionToView();
    Q_EMIT selectionChanged();
}

void DataGrid::clearSelection()
{
    // The view is cleared every time, but selectionChanged is emitted only if bookmarks existed.
    m_applying = true;
    m_view->selectionModel()->clearSelection();
    m_applying = false;
    if (m_selected.empty())
        return;
    m_selected.clear();
    Q_EMIT selectionChanged();
}

int DataGrid::currentRow() const
{
    const db::Dataset* ds = dataset();
    // recNo is 1-based, hence the -1. There is no current row without a dataset.
    return ds ? ds->recNo() - 1 : -1;
}

// A user move in the view is passed to the dataset. m_movingCurrent keeps onDatasetCurrentChanged
// from syncing back midway, and the final sync returns the view to wherever the dataset really
// stayed.
void DataGrid::onViewCurrentChanged(const QModelIndex& current)
{
    db::Dataset* ds = dataset();
    if (m_movingCurrent || m_refreshing > 0 || m_applying || !ds || !current.isValid() ||
        current.row() == ds->recNo() - 1)
        return;
    m_movingCurrent = true;
    try {
        m_datasetModel->setCurrentRow(current.row());
    } catch (const db::DbError& e) {
        // The dataset could not leave its row (a pending edit failed to post).
        ShowMsg(e.message(), MsgError, this);
    }
    m_movingCurrent = false;
    syncCurrentFromDataset();
}

void DataGrid::onDatasetCurrentChanged(int row)
{
    if (!m_movingCurrent && m_refreshing == 0)
        syncCurrentFromDataset();
    // Emitted even when the sync is skipped during a refresh or the grid's own move.
    Q_EMIT currentRowChanged(row);
}

void DataGrid::syncCurrentFromDataset()
{
    QItemSelectionModel* sm = m_view->selectionModel();
    const int row = currentRow();
    if (row < 0 || row >= m_model->rowCount() || columnCount() == 0)
        return;
    // Keeps the current column. Without one, it takes the first column after the frozen part, in
    // visual order. For example, with 2 of 5 columns frozen it uses logicalIndex(2).
    const int column =
        sm->currentIndex().isValid()
            ? sm->currentIndex().column()
            : m_header->logicalIndex(std::min(frozenColumnCount(), columnCount() - 1));
    const QModelIndex index = m_model->index(row, column);
    if (sm->currentIndex() != index) {
        m_movingCurrent = true;
        // NoUpdate moves the current index without touching the row selection.
        sm->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        m_movingCurrent = false;
    }
    m_view->scrollTo(index);
}

// ---- footer, colours, editing ----

void DataGrid::setColumnFooter(int column, FooterKind kind, const QString& text)
{
    GridColumn& c = m_model->column(column);
    c.footer = kind;
    c.footerText = text;
    footerChanged();
}

bool DataGrid::hasFooter() const
{
    return std::any_of(m_model->columns().begin(), m_model->columns().end(),
                       [](const GridColumn& c) { return c.footer != FooterKind::None; });
}

void DataGrid::footerChanged()
{
    // Only marks the cache dirty; texts are computed when painted or asked for. The footer is
    // visible only while some column has one.
    m_footerDirty = true;
    m_footer->setVisible(hasFooter());
    m_footer->update();
}

// Fills the cache once per dirty mark. Count is the visible record count. A Sum column needs a
// source field, and any footer except Text is empty while the dataset is closed.
void DataGrid::computeFooters() const
{
    if (!m_footerDirty)
        return;
    m_footerDirty = false;
    m_footerTexts.assign(size_t(columnCount()), {});
    const db::Dataset* ds = dataset();
    const bool open = ds && ds->isOpen();
    for (int c = 0; c < columnCount(); ++c) {
        const GridColumn& col = column(c);
        QString& out = m_footerTexts[size_t(c)];
        switch (col.footer) {
        case FooterKind::Text:
            out = col.footerText;
            break;
        case FooterKind::Count:
            out = open ? QString::number(ds->recordCount()) : QString();
            break;
        case FooterKind::Sum: {
            const int field = m_model->sourceColumn(c);
            out = open && field >= 0 ? sumText(*ds, field, col.format) : QString();
            break;
        }
        case FooterKind::None:
            break;
        }
    }
}

QString DataGrid::footerText(int column) const
{
    computeFooters();
    return size_t(column) < m_footerTexts.size() ? m_footerTexts[size_t(column)] : QString();
}

void DataGrid::setRowTextColor(RowColorFn fn)
{
    // Rows span both views, so both viewports repaint.
    m_model->setRowTextColor(std::move(fn));
    m_view->viewport()->update();
    m_view->frozenView()->viewport()->update();
}

void DataGrid::setRowBackground(RowColorFn fn)
{
    m_model->setRowBackground(std::move(fn));
    m_view->viewport()->update();
    m_view->frozenView()->viewport()->update();
}

void DataGrid::setReadOnly(bool readOnly)
{
    m_model->setReadOnly(readOnly);
    // Applied to both views so the frozen part edits the same way.
    const auto triggers = readOnly ? QAbstractItemView::NoEditTriggers
                                   : QAbstractItemView::DoubleClicked |
                                         QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed;
    m_view->setEditTriggers(triggers);
    m_view->frozenView()->setEditTriggers(triggers);
}

void DataGrid::setContextMenu(QMenu* menu)
{
    // Without a menu, a context-menu request shows nothing.
    m_contextMenu = menu;
}

void DataGrid::syncScrollBar()
{
    const QScrollBar* inner = m_view->horizontalScrollBar();
    m_hbar->setRange(inner->minimum(), inner->maximum());
    m_hbar->setPageStep(inner->pageStep());
    m_hbar->setSingleStep(inner->singleStep());
    m_hbar->setValue(inner->value());
    // Mirrors the inner bar and is hidden when there is nothing to scroll.
    m_hbar->setVisible(inner->maximum() > inner->minimum());
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::FocusIn)
        Q_EMIT entered();
    else if (watched == m_view->frozenView()->viewport() &&
             event->type() == QEvent::MouseButtonPress)
        m_view->setFocus(Qt::MouseFocusReason); // the frozen part never takes the focus
    // Events are only observed here and always passed on.
    return QWidget::eventFilter(watched, event);
}

} // namespace crm::ui
