/*
 * Builds a tabbed editor with one page for each entry of centre::baseCodeTables(). Each page is a
 * BaseCodeView over its own BaseCodeModel, and the toolbar's add, delete and refresh act only on
 * the current page. m_models and m_views are filled in tab order, so one page index addresses both
 * vectors and the tab widget. A tab switch runs pageChanged, which first closes the previous page
 * through leavePage and then reloads the new one. Models of key-word tables raise
 * m_keyWordsChanged, and offerKeyNameRecompute consumes that flag when a key-word page is left and
 * again in done.
 */
#include "client/centre/TFrm_Other.h"

#include "client/centre/BaseCodeModel.h"
#include "client/core/Helpers.h"
#include "common/ui/FormKit.h"
#include "common/ui/Ports.h"
#include "common/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace crm::client {

using centre::BaseCodeModel;
using centre::BaseCodeView;

namespace {

// Adds a text action and names both the action and its tool-button widget; the widget gets the
// action name prefixed with "Btn_", so "T_Add" gives "Btn_T_Add".
QAction* toolAction(QToolBar* bar, const char* name, const QString& caption)
{
    QAction* a = bar->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    bar->widgetForAction(a)->setObjectName(QStringLiteral("Btn_") + a->objectName());
    return a;
}

} // namespace

TFrm_Other::TFrm_Other(db::Connection& conn, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_pages(new QTabWidget(this))
{
    setObjectName(QStringLiteral("Frm_Other"));
    setWindowTitle(QStringLiteral("基本代码管理"));
    resize(620, 420);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(toolAction(bar, "T_Add", QStringLiteral("添加")), &QAction::triggered, this,
            &TFrm_Other::addRow);
    connect(toolAction(bar, "T_Del", QStringLiteral("删除")), &QAction::triggered, this,
            &TFrm_Other::deleteRow);
    connect(toolAction(bar, "T_Refresh", QStringLiteral("刷新")), &QAction::triggered, this,
            &TFrm_Other::refresh);
    // Exit goes through reject, so the overridden done still leaves the current page and offers
    // the recompute.
    connect(toolAction(bar, "T_Exit", QStringLiteral("  退出  ")), &QAction::triggered, this,
            &QDialog::reject);

    m_pages->setObjectName(QStringLiteral("PageControl1"));
    for (const centre::BaseCodeTable& t : centre::baseCodeTables()) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("Tab_") + t.table);
        auto* view = new BaseCodeView(page);
        view->setObjectName(QStringLiteral("Grid_") + t.table);
        auto* model = new BaseCodeModel(conn, t, this, this);
        // The listener only ever raises the flag. A later edit on another table never lowers it,
        // so one key-word change keeps the offer pending until offerKeyNameRecompute clears the
        // flag.
        model->setChangeListener([this, keyWords = centre::isKeyWordTable(t)] {
            m_keyWordsChanged = m_keyWordsChanged || keyWords;
        });
        view->setModel(model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
        view->horizontalHeader()->setStretchLastSection(true);
        view->verticalHeader()->setDefaultSectionSize(22);
        // Leaving a new row that got no name drops it.
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [model](const QModelIndex& current) {
                    // The new row is always the last one. Moving the current row elsewhere, for
                    // example to row 2 of 5 while row 4 is new, calls dropNewRow.
                    if (model->hasNewRow() && current.row() != model->rowCount() - 1)
                        model->dropNewRow();
                });
        (new QVBoxLayout(page))->addWidget(view);
        m_pages->addTab(page, t.pageCaption);
        // Pushed in the same order as addTab, which keeps a tab index valid for both vectors.
        m_models.push_back(model);
        m_views.push_back(view);
    }

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(bar);
    outer->addWidget(m_pages, 1);
    // Connected only after all tabs exist, so the currentChanged emitted by the first addTab is
    // not seen and m_page stays -1 until prepare.
    connect(m_pages, &QTabWidget::currentChanged, this, &TFrm_Other::pageChanged);
}

TFrm_Other::~TFrm_Other() = default;

void TFrm_Other::prepare()
{
    // If page 0 is already current, no signal fires. So m_page is set and page 0 is read here
    // directly, and a load failure propagates to the caller instead of being shown.
    m_pages->setCurrentIndex(0);
    m_page = 0;
    load(0);
}

int TFrm_Other::currentPage() const
{
    return m_pages->currentIndex();
}

BaseCodeModel* TFrm_Other::model(int page) const
{
    // at() throws std::out_of_range for an index outside the pages, unlike the unchecked indexing
    // used by the slots.
    return m_models.at(size_t(page));
}

BaseCodeView* TFrm_Other::view(int page) const
{
    return m_views.at(size_t(page));
}

void TFrm_Other::load(int page)
{
    m_models[size_t(page)]->reload();
    BaseCodeView* v = m_views[size_t(page)];
    // After a reload the first row becomes current, if there is one.
    if (m_models[size_t(page)]->rowCount() > 0)
        v->setCurrentIndex(m_models[size_t(page)]->index(0, 0));
}

void TFrm_Other::leavePage(int page)
{
    // -1 means no page has been entered yet, or the tab widget has no current tab.
    if (page < 0)
        return;
    // The open editor is committed first, so a name still being typed is written before an unnamed
    // new row is discarded.
    m_views[size_t(page)]->commitOpenEditor();
    m_models[size_t(page)]->dropNewRow();
    if (centre::isKeyWordTable(m_models[size_t(page)]->table()))
        offerKeyNameRecompute();
}

void TFrm_Other::pageChanged(int page)
{
    leavePage(m_page);
    m_page = page;
    if (page < 0)
        return;
    try {
        // A load failure is shown, and the new tab stays current with m_page already pointing at
        // it.
        load(page);
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_Other::addRow()
{
    const int page = currentPage();
    BaseCodeView* v = m_views[size_t(page)];
    v->commitOpenEditor();
    const QModelIndex index =
        m_models[size_t(page)]->index(m_models[size_t(page)]->appendNewRow(), 0);
    v->setCurrentIndex(index);
    v->setFocus();
    v->edit(index);
}

void TFrm_Other::deleteRow()
{
    const int page = currentPage();
    BaseCodeView* v = m_views[size_t(page)];
    BaseCodeModel* m = m_models[size_t(page)];
    v->commitOpenEditor();
    const int row = v->currentIndex().row();
    // Nothing happens when there is no current row (row -1).
    if (row < 0 || row >= m->rowCount())
        return;
    if (!ui::confirmDestructive(this, QStringLiteral("删除记录"),
                                QStringLiteral("您确定要删除这条记录吗？")))
        return;
    try {
        // If the delete throws, the reload is skipped, but the selection below is still clamped to
        // the rows present.
        m->deleteRow(row);
        m->reload();
    } catch (const std::exception& e) {
        showError(e, this);
    }
    // The current row is clamped to the last remaining row: deleting row 4 of 5 leaves 4 rows, so
    // row min(4, 3) = 3 becomes current.
    if (m->rowCount() > 0)
        v->setCurrentIndex(m->index(qMin(row, m->rowCount() - 1), 0));
}

void TFrm_Other::refresh()
{
    const int page = currentPage();
    m_views[size_t(page)]->commitOpenEditor();
    try {
        load(page);
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_Other::offerKeyNameRecompute()
{
    if (!m_keyWordsChanged)
        return;
    // The flag is cleared before asking, so a declined offer is not repeated on the next page
    // change or close.
    m_keyWordsChanged = false;
    if (ui::ShowMsg(QStringLiteral("重复词汇已修改。是否按新的词汇重新计算所有客户的名称关键字？"
                                   "（客户较多时需要一些时间）"),
                    ui::MsgQuestion, this) != QMessageBox::Ok)
        return;
    try {
        // The wait cursor lives only for the recompute and is gone before an error box appears.
        const ui::WaitCursor wait;
        centre::recomputeKeyNames(m_conn);
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    // This is reached only when the recompute did not throw.
    ui::ShowMsg(QStringLiteral("客户名称关键字已重新计算。"), ui::MsgInfo, this);
}

void TFrm_Other::done(int result)
{
    // leavePage offers the recompute only when the closing page is a key-word table. The second
    // call covers any change still flagged, and it does nothing once the flag is clear.
    leavePage(m_page);
    offerKeyNameRecompute();
    QDialog::done(result);
}

} // namespace crm::client
