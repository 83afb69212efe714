/*
 * Draws a table grid whose leading columns stay fixed while the rest scroll sideways, plus a
 * footer row aligned to the columns. GridHeader paints sort arrows and order numbers from a
 * lookup, and reports title clicks with the modifiers captured during the mouse release.
 * DataGridView lays a second table view over its own left edge that shares the model and the
 * selection model. Width changes are copied between the two headers in both directions, with
 * m_syncingWidths stopping the echo. Column moves, insertions and model resets rerun
 * syncFrozenColumns, and every resize or geometry update repositions the overlay. GridFooter
 * paints one cell per column from the main header's positions, drawing the scrolling cells first
 * and the frozen cells last.
 */
#include "common/ui/DataGridView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace crm::ui {

GridHeader::GridHeader(MarkerLookup markers, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_markers(std::move(markers))
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    setSectionResizeMode(QHeaderView::Interactive);
    setStretchLastSection(false);
    setMinimumSectionSize(8);
    // The modifiers come from m_modifiers, which mouseReleaseEvent fills only while the base
    // handler runs.
    connect(this, &QHeaderView::sectionClicked, this,
            [this](int logical) { Q_EMIT titleClicked(logical, m_modifiers); });
}

void GridHeader::mouseReleaseEvent(QMouseEvent* e)
{
    // sectionClicked carries no modifiers; it is emitted from inside this handler.
    m_modifiers = e->modifiers();
    QHeaderView::mouseReleaseEvent(e);
    // Cleared so a click signal raised outside this handler carries no stale modifiers.
    m_modifiers = {};
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    // The save and restore keep the base painter's pen and brush changes out of the arrow drawing
    // below.
    painter->save();
    QHeaderView::paintSection(painter, rect, logical);
    painter->restore();
    const auto [marker, order] = m_markers(logical);
    if (marker == SortMarker::None || !rect.isValid())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::ButtonText);
    // Worked example with rect.right() 199 and centre y 12: x = 187 and y = 10. A down arrow has
    // its base at y 8 from x 187 to 195 and its tip at (191, 14). An up arrow has its base at y 14
    // and its tip at (191, 8), so both fill the same box.
    const int s = 8;
    const int x = rect.right() - 4 - s;
    const int y = rect.center().y() - s / 4;
    QPainterPath arrow;
    if (marker == SortMarker::Down) {
        arrow.moveTo(x, y - s / 4);
        arrow.lineTo(x + s, y - s / 4);
        arrow.lineTo(x + s / 2.0, y + s / 2);
    } else {
        arrow.moveTo(x, y + s / 2);
        arrow.lineTo(x + s, y + s / 2);
        arrow.lineTo(x + s / 2.0, y - s / 4);
    }
    arrow.closeSubpath();
    painter->fillPath(arrow, ink);
    if (order > 0) {
        QFont f = painter->font();
        // The font shrinks to three quarters with a 6-point floor, so 9 pt becomes 6.75 pt and 7
        // pt becomes 6 pt. A pixel-sized font reports -1 and gets 6.
        f.setPointSizeF(std::max(6.0, f.pointSizeF() * 0.75));
        painter->setFont(f);
        painter->setPen(ink);
        // The box spans x-12 to x-2, so the right-aligned digits end just left of the arrow.
        const QRect numberRect(x - 12, rect.top(), 11, rect.height());
        painter->drawText(numberRect, Qt::AlignRight | Qt::AlignVCenter, QString::number(order));
    }
    painter->restore();
}

namespace {

// The frozen part draws a darker line along its right edge, so the eye sees where the
// scrolling columns slide under it.
class FrozenView : public QTableView
{
public:
    using QTableView::QTableView;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QTableView::paintEvent(e);
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Dark));
        // The line is drawn after the cells on the viewport's last pixel column, so no cell paints
        // over it.
        const int x = viewport()->width() - 1;
        p.drawLine(x, 0, x, viewport()->height());
    }
};

} // namespace

DataGridView::DataGridView(QWidget* parent) : QTableView(parent)
{
    // As a child of this view, the overlay sits over the main viewport at the geometry set by
    // updateFrozenGeometry.
    m_frozen = new FrozenView(this);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    verticalHeader()->hide();
    m_frozen->setVerticalScrollMode(ScrollPerPixel);
    m_frozen->verticalHeader()->hide();
    // Keyboard focus stays in the main view, and clicks in the overlay still select through the
    // shared selection model.
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setFrameShape(QFrame::NoFrame);
    // The overlay has no scroll bars of its own; its vertical position follows the main view
    // through the links below.
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->stackUnder(m_frozen);
    m_frozen->hide();
    // The link runs both ways. QAbstractSlider::setValue emits nothing when the value is
    // unchanged, so each change makes one round trip and stops.
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
            &QAbstractSlider::setValue);
}

void DataGridView::setGridModel(DataGridModel* model, GridHeader* header, GridHeader* frozenHeader)
{
    setHorizontalHeader(header);
    m_frozen->setHorizontalHeader(frozenHeader);
    // raise() runs after the header swap, so the overlay also covers the main view's header.
    m_frozen->raise(); // above the main view's header too, which was just created
    setModel(model);
    m_frozen->setModel(model);
    // The frozen view adopts the main view's selection model, so a selection in either view
    // highlights both. setSelectionModel leaves the replaced model alive, which is why it is
    // deleted here.
    QItemSelectionModel* own = m_frozen->selectionModel();
    m_frozen->setSelectionModel(selectionModel());
    delete own;
    // Equal default row heights keep the rows of both views on the same lines.
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());

    // While syncFrozenColumns runs, the flag is already set, so the width copy is skipped but the
    // geometry is still updated.
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (!m_syncingWidths) {
            m_syncingWidths = true;
            m_frozen->setColumnWidth(logical, size);
            m_syncingWidths = false;
        }
        updateFrozenGeometry();
    });
    connect(frozenHeader, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // A width this view pushed into the frozen header is not echoed back to the main header.
        if (m_syncingWidths)
            return;
        m_syncingWidths = true;
        setColumnWidth(logical, size);
        m_syncingWidths = false;
        updateFrozenGeometry();
    });
    connect(header, &QHeaderView::sectionMoved, this, &DataGridView::syncFrozenColumns);
    connect(model, &QAbstractItemModel::columnsInserted, this, &DataGridView::syncFrozenColumns);
    connect(model, &QAbstractItemModel::modelReset, this, &DataGridView::syncFrozenColumns);
}

void DataGridView::setFrozenCount(int count)
{
    // A negative count becomes 0, which hides the overlay on the next sync.
    m_frozenCount = std::max(0, count);
    syncFrozenColumns();
}

int DataGridView::frozenWidth() const
{
    // A hidden overlay covers nothing, so scrollTo and the footer treat every column as scrolling.
    if (m_frozen->isHidden())
        return 0;
    const QHeaderView* h = horizontalHeader();
    int w = 0;
    // The loop sums by visual position and caps at the header's count. For example, frozen columns
    // 80 and 120 wide give 200.
    for (int v = 0; v < std::min(m_frozenCount, h->count()); ++v)
        w += h->sectionSize(h->logicalIndex(v));
    return w;
}

// The frozen view mirrors the main view's column order and widths and shows only the columns
// whose visual position is below the frozen count.
void DataGridView::syncFrozenColumns()
{
    QHeaderView* mh = horizontalHeader();
    QHeaderView* fh = m_frozen->horizontalHeader();
    // With no model, n is 0, the loop is skipped and the overlay is hidden.
    const int n = model() ? model()->columnCount() : 0;
    // The flag keeps the resizeSection calls below from echoing into the main header.
    m_syncingWidths = true;
    for (int v = 0; v < n && v < fh->count(); ++v) {
        const int logical = mh->logicalIndex(v);
        const int at = fh->visualIndex(logical);
        // moveSection takes visual indices. Positions before v are already settled, so the frozen
        // order ends up equal to the main order.
        if (at != v)
            fh->moveSection(at, v);
        // The column is made visible for the width copy, then hidden if its visual position is at
        // or past the frozen count.
        m_frozen->setColumnHidden(logical, false);
        fh->resizeSection(logical, mh->sectionSize(logical));
        m_frozen->setColumnHidden(logical, v >= m_frozenCount);
    }
    m_syncingWidths = false;
    m_frozen->setVisible(m_frozenCount > 0 && n > 0);
    updateFrozenGeometry();
}

void DataGridView::updateFrozenGeometry()
{
    if (m_frozen->isHidden())
        return;
    const int fw = frameWidth();
    const int left = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
    // Matching header heights keep the first data rows of both views aligned.
    m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    // Worked example with frame 1, header 24 and viewport 300: the overlay is placed at (1, 1),
    // frozenWidth wide and 324 tall, covering the header and the rows.
    m_frozen->setGeometry(left + fw, fw, frozenWidth(),
                          viewport()->height() + horizontalHeader()->height());
    // The overlay's scroll position is resynced after it is resized.
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void DataGridView::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    updateFrozenGeometry();
}

void DataGridView::updateGeometries()
{
    QTableView::updateGeometries();
    updateFrozenGeometry();
}

// A cell that scrolled under the frozen columns is brought out beside them.
void DataGridView::revealBesideFrozen(const QModelIndex& index)
{
    const int left = visualRect(index).left();
    const int covered = frozenWidth();
    // Worked example: frozen columns 200 wide and a cell at x 150 scroll the bar back by 50, so
    // the cell starts at 200.
    if (left < covered)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (covered - left));
}

void DataGridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    // "Frozen" is judged by visual position, because columns can be reordered.
    if (horizontalHeader()->visualIndex(index.column()) < m_frozenCount) {
        // Frozen cells never need sideways scrolling; keep only the vertical part.
        const int h = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(h);
        return;
    }
    QTableView::scrollTo(index, hint);
    // The base call counts the area under the overlay as visible, so a cell hidden beneath the
    // frozen columns needs this extra shift.
    revealBesideFrozen(index);
}

GridFooter::GridFooter(DataGridView* view, TextLookup texts, QWidget* parent)
    : QWidget(parent), m_view(view), m_texts(std::move(texts))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize GridFooter::sizeHint() const
{
    // The height is one text line plus 8 pixels. The width of 100 is nominal because the
    // horizontal policy is Preferred.
    return {100, fontMetrics().height() + 8};
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The background is filled before the model check, so a footer without a grid model still
    // paints.
    p.fillRect(rect(), palette().button());
    const auto* model = qobject_cast<const DataGridModel*>(m_view->model());
    if (!model)
        return;
    const QHeaderView* h = m_view->horizontalHeader();
    const int fw = m_view->frameWidth();
    const int frozenRight = fw + m_view->frozenWidth();
    const int viewRight = fw + m_view->viewport()->width();
    const int frozen = std::min(m_view->frozenCount(), h->count());
    const QColor line = palette().color(QPalette::Mid);

    auto drawCell = [&](int logical, int x, int clipLeft) {
        const QRect cell(x, 0, h->sectionSize(logical), height());
        // Each cell is clipped to the span from clipLeft to the viewport's right end. Scrolling
        // cells use frozenRight as clipLeft, so no part of them shows under the frozen cells.
        const QRect clip = cell.intersected(QRect(clipLeft, 0, viewRight - clipLeft, height()));
        if (clip.isEmpty())
            return;
        p.save();
        p.setClipRect(clip);
        p.setPen(line);
        p.drawLine(cell.topRight(), cell.bottomRight());
        const FooterKind kind = model->column(logical).footer;
        // Sums and counts align right like numbers; every other footer text aligns left.
        const Qt::Alignment align =
            (kind == FooterKind::Sum || kind == FooterKind::Count ? Qt::AlignRight
                                                                  : Qt::AlignLeft) |
            Qt::AlignVCenter;
        const QRect textRect = cell.adjusted(4, 0, -4, 0);
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(textRect, int(align),
                   fontMetrics().elidedText(m_texts(logical), Qt::ElideRight, textRect.width()));
        p.restore();
    };
    // Scrolling cells use sectionViewportPosition, which moves with the scroll. For example, with
    // widths 80, 120 and 100, two frozen columns, a scroll of 50 and frame 1, the third cell
    // starts at x 151 and is clipped to x 201 to 250.
    for (int v = frozen; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        drawCell(logical, fw + h->sectionViewportPosition(logical), frozenRight);
    }
    // Frozen cells use sectionPosition, so they stay put, and they are painted last.
    for (int v = 0; v < frozen; ++v) {
        const int logical = h->logicalIndex(v);
        drawCell(logical, fw + h->sectionPosition(logical), fw);
    }
    p.setPen(line);
    p.drawLine(0, 0, width(), 0);
}

} // namespace crm::ui
