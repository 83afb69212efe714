#pragma once

#include "common/ui/DataGridModel.h"

#include <QHeaderView>
#include <QTableView>
#include <QWidget>

#include <functional>

namespace crm::ui {

// A column title bar that draws the grid's sort markers (an arrow, and the marking order when
// more than one column is marked) and reports title clicks with the keyboard modifiers held.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    using MarkerLookup = std::function<std::pair<SortMarker, int>(int logical)>;
    GridHeader(MarkerLookup markers, QWidget* parent);

Q_SIGNALS:
    void titleClicked(int logical, Qt::KeyboardModifiers modifiers);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    MarkerLookup m_markers;
    Qt::KeyboardModifiers m_modifiers;
};

// The grid's table view. Frozen leading columns are a second table view laid over the left
// edge, sharing the model and the selection model: it shows only the first columns in visual
// order, never scrolls sideways and follows the main view's vertical scrolling.
class DataGridView : public QTableView
{
    Q_OBJECT
public:
    explicit DataGridView(QWidget* parent = nullptr);
    void setGridModel(DataGridModel* model, GridHeader* header, GridHeader* frozenHeader);

    QTableView* frozenView() const { return m_frozen; }
    void setFrozenCount(int count);
    int frozenCount() const { return m_frozenCount; }
    int frozenWidth() const;  // pixels covered by the frozen columns
    void syncFrozenColumns(); // after columns were added, moved or resized

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void updateGeometries() override;

private:
    void updateFrozenGeometry();
    void revealBesideFrozen(const QModelIndex& index);

    QTableView* m_frozen = nullptr;
    int m_frozenCount = 0;
    bool m_syncingWidths = false;
};

// The footer row under the grid: one cell per column, aligned with the columns above it
// (frozen cells stay put while the others scroll).
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    using TextLookup = std::function<QString(int logical)>;
    GridFooter(DataGridView* view, TextLookup texts, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    DataGridView* m_view;
    TextLookup m_texts;
};

} // namespace crm::ui
