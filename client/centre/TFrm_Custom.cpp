#include "client/centre/TFrm_Custom.h"

#include "client/centre/CentreFilterBar.h"
#include "client/centre/CentreQuickFindBar.h"
#include "client/centre/CentreTrees.h"
#include "client/centre/CustomerListComposer.h"
#include "client/centre/QuickFind.h"
#include "client/core/ChangeNotices.h"
#include "client/core/Helpers.h"
#include "client/core/Names.h"
#include "client/core/RecordKinds.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "client/customers/BranchStore.h"
#include "client/customers/FolderStore.h"
#include "common/Clock.h"
#include "common/db/PageReader.h"
#include "common/ui/DataGrid.h"
#include "common/ui/GridColumns.h"
#include "common/ui/Ports.h"

#include <QAction>
#include <QScopedValueRollback>
#include <QSqlQuery>
#include <QTabWidget>

#include <stdexcept>
#include <utility>

namespace crm::client {

namespace {

// The reader that brings the shared list back without the centre's filter after it closed.
constexpr char kClosingReader[] = "Frm_Custom_closingReader";

} // namespace

TFrm_Custom::TFrm_Custom(WindowHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_cust(host.data().dataset(datasets::Qry_Cust)),
      m_projectList(&host.data().connection()),
      m_mainPage(centre::CustomerListComposer::pagedList(kPageRows)),
      m_projectPage(centre::CustomerListComposer::pagedList(kPageRows)),
      m_mainReader(std::make_unique<db::PageReader>(host.data().connection().settings())),
      m_projectReader(std::make_unique<db::PageReader>(host.data().connection().settings())),
      m_countReader(std::make_unique<db::ValueReader>(host.data().connection().settings()))
{
    // A page the last centre asked for as it closed would land on this centre's lists.
    qDeleteAll(m_cust.findChildren<db::PageReader*>(QLatin1String(kClosingReader),
                                                    Qt::FindDirectChildrenOnly));
    setObjectName(QStringLiteral("Frm_Custom"));
    setWindowTitle(QStringLiteral("客户信息"));
    setWindowState(Qt::WindowMaximized); // the working surface fills the frame
    m_projectList.setObjectName(QLatin1String(datasets::Qry_Cust));
    buildLayout();
    buildRelatedTabs();
    buildMenus();
    m_filters->setCustomerTypes(customerTypes());
    applyRightsToTabs();
    m_host.data().setCentre(this);
    try {
        const QVariant days = m_host.data().connection().scalar(
            QStringLiteral("select max(F_ReleaseWarnDays) from Info"));
        if (!days.isNull())
            m_releaseWarnDays = days.toInt();
    } catch (const std::exception& e) {
        showError(e, this);
    }
    if (m_host.session().onlyManagesExhibition) {
        // The exhibition browser: no top bar, the text filter instead of the filter bar.
        m_quickBar->hide();
        m_filters->showTextFilter();
    }

    // The detail lists take their statements from the data module; they are opened here so
    // that the first current customer fills the tabs.
    for (const RecordKindInfo& k : recordKinds()) {
        if (!k.isDetail() || !k.tab.centreTab)
            continue;
        db::Dataset& ds = m_host.data().dataset(QLatin1String(k.dataset));
        if (!k.tab.openOnScroll && !ds.isOpen()) {
            try {
                ds.open();
            } catch (const std::exception& e) {
                showError(e, this);
            }
        }
    }
    connect(m_mainReader.get(), &db::PageReader::pageRead, this, &TFrm_Custom::mainPageRead);
    connect(m_projectReader.get(), &db::PageReader::pageRead, this, &TFrm_Custom::projectPageRead);
    connect(m_mainReader.get(), &db::PageReader::failed, this,
            [this](const QString& message) { pageFailed(m_grid, message); });
    connect(m_projectReader.get(), &db::PageReader::failed, this,
            [this](const QString& message) { pageFailed(m_projectGrid, message); });
    connect(m_countReader.get(), &db::ValueReader::valueRead, this, [this](const QVariant& n) {
        m_selectionSize = n.toLongLong();
        updateStatus();
    });
    // A count that failed leaves the status at "多条": the page's rows are what is known.
    connect(&ChangeNotices::instance(), &ChangeNotices::lookupChanged, this,
            [this](LookupList list) {
                if (list == LookupList::CustomerGroups)
                    rebuildGroupTree();
            });
    // A page read again (here or by a command) may hold other rows: the count is taken anew.
    connect(&m_cust, &db::Dataset::afterOpen, this, &TFrm_Custom::forgetCount);
    connect(&m_cust, &db::Dataset::afterOpen, this, &TFrm_Custom::updateStatus);
    // After the data module's own after-scroll handling, which writes a plain count.
    connect(&m_cust, &db::Dataset::afterScroll, this, &TFrm_Custom::updateStatus);
    connect(&m_cust, &db::Dataset::afterRefresh, this, &TFrm_Custom::updateStatus);
    // A customer the editor added is appended to the list without a new query.
    connect(&m_cust, &db::Dataset::rowInserted, this, [this](int) { updateStatus(); });
    try {
        m_trees->buildTrees();
        showRoot();
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_Custom::rebuildGroupTree()
{
    m_trees->rebuildGroupTree();
}

StatusPanels* TFrm_Custom::statusPanels() const
{
    return m_host.data().statusPanels();
}

bool TFrm_Custom::readingLists() const
{
    return m_mainReader->busy() || m_projectReader->busy();
}

void TFrm_Custom::readMain(Then then)
{
    m_afterMainPage = std::move(then);
    forgetCount(); // the count of the page on the screen says nothing of the page asked for
    m_grid->setCursor(Qt::WaitCursor); // the grid waits, the window does not
    m_mainPage.read(*m_mainReader, m_cust);
}

void TFrm_Custom::readProject()
{
    m_projectGrid->setCursor(Qt::WaitCursor);
    m_projectPage.read(*m_projectReader, m_projectList);
}

void TFrm_Custom::mainPageRead(bool more)
{
    m_mainPage.pageArrived(more);
    forgetCount();
    if (Then then = std::exchange(m_afterMainPage, Then()))
        then();
    updateStatus();
    finishedReading(m_grid);
}

void TFrm_Custom::projectPageRead(bool more)
{
    m_projectPage.pageArrived(more);
    finishedReading(m_projectGrid);
}

void TFrm_Custom::pageFailed(ui::DataGrid* grid, const QString& message)
{
    if (grid == m_grid)
        m_afterMainPage = Then(); // it waited for a page that will not come
    finishedReading(grid);
    showError(db::DbError(message, QString()), this);
}

void TFrm_Custom::finishedReading(ui::DataGrid* grid)
{
    grid->unsetCursor();
    if (!readingLists())
        emit listsRead();
}

TFrm_Custom::~TFrm_Custom()
{
    if (m_host.data().centre() == this)
        m_host.data().setCentre(nullptr);
    // The shared list outlives the window: it goes back to its statement without the filter.
    disconnect(&m_cust, nullptr, this, nullptr);
    // A page still on its way has no window to go to.
    m_mainReader->cancel();
    m_projectReader->cancel();
    m_countReader->cancel();
    try {
        m_cust.setFilter(QString());
        if (!m_mainPage.filter().isEmpty()) {
            // Read off this thread too, by a reader the shared list keeps until the page comes;
            // a failure leaves the filtered rows, and the next list the window opens reads afresh.
            m_mainPage.setFilter(QString());
            auto* reader = new db::PageReader(m_host.data().connection().settings(), &m_cust);
            reader->setObjectName(QLatin1String(kClosingReader));
            connect(reader, &db::PageReader::pageRead, reader, &QObject::deleteLater);
            connect(reader, &db::PageReader::failed, reader, &QObject::deleteLater);
            m_mainPage.read(*reader, m_cust);
        }
    } catch (const std::exception&) {
        // Closing goes on; the next list the window opens reads afresh.
    }
    if (StatusPanels* panels = statusPanels()) {
        panels->setPanelText(1, QString());
        panels->setPanelText(2, QString());
    }
}

QStringList TFrm_Custom::customerTypes()
{
    QStringList types;
    try {
        QSqlQuery q =
            m_host.data().connection().query(QStringLiteral("select * from type order by id"));
        while (q.next())
            types << q.value(1).toString();
    } catch (const std::exception& e) {
        showError(e, this);
    }
    return types;
}

void TFrm_Custom::rebuildCustomerColumns()
{
    db::Connection& conn = m_host.data().connection();
    try {
        ui::BuildGridColumns(*m_grid, m_cust, QStringLiteral("Custom"), conn);
        if (m_grid->columnOfField(QStringLiteral("F_ReleaseDays")) < 0) {
            ui::GridColumn c;
            c.field = QStringLiteral("F_ReleaseDays");
            c.title = QStringLiteral("距释放天数");
            c.titleButton = true;
            c.nullsLast = true; // customers never released follow those that will be
            m_grid->addColumn(c);
        }
        // New columns bring their stored sort markers, or none: the list follows them.
        syncMainOrder();
        if (m_contactGrid)
            ui::BuildGridColumns(*m_contactGrid, m_host.data().dataset(datasets::Qry_Contact),
                                 QStringLiteral("Contact"), conn);
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_Custom::sortMainList()
{
    try {
        syncMainOrder();
    } catch (const std::exception& e) {
        showError(e, this);
    }
    updateStatus();
}

void TFrm_Custom::syncMainOrder()
{
    ui::ApplyGridSort(*m_grid, m_cust); // the page on the screen; refuses unknown fields
    // Sorted on the screen only, a page would show its own first rows, not the selection's:
    // the database sorts the whole selection and the page is read again. A page still being
    // read was asked in the old order: it is asked again.
    const QString order = ui::GridSortOrder(*m_grid);
    const bool changed = order != m_mainPage.order();
    if (m_mainPage.changeOrder(order) || (changed && m_mainReader->busy()))
        readMain(std::exchange(m_afterMainPage, Then()));
}

void TFrm_Custom::showCustomerLists(const QString& mainSql, const QString& projectSql)
{
    showCustomerLists(mainSql, projectSql, {});
}

void TFrm_Custom::showCustomerLists(const QString& mainSql, const QString& projectSql, Then then)
{
    m_mainPage.setStatement(mainSql);
    m_projectPage.setStatement(projectSql);
    readMain([this, then = std::move(then)] {
        m_grid->clearSelection(); // a new list: nothing of the old one stays chosen
        if (then)
            then();
    });
    if (!m_projectPage.statement().isEmpty())
        readProject();
}

void TFrm_Custom::showRoot()
{
    const centre::CustomerListComposer composer(m_host.session(), Clock::instance().today());
    showCustomerLists(composer.root(centre::CustomerList::Main),
                      composer.root(centre::CustomerList::Project),
                      [this] { rebuildCustomerColumns(); });
}

void TFrm_Custom::refreshMain()
{
    readMain([this] { rebuildCustomerColumns(); });
}

void TFrm_Custom::reopenProjectList()
{
    if (!m_projectPage.statement().isEmpty())
        readProject();
}

int TFrm_Custom::selectedCount() const
{
    const qint64 size = m_allSelected ? selectionSize() : -1;
    return size >= 0 ? int(size) : m_grid->selectedCount(); // not counted yet: the rows shown
}

qint64 TFrm_Custom::selectionSize() const
{
    if (!m_cust.isOpen())
        return 0;
    if (!m_mainPage.hasMore())
        return m_cust.recordCount();
    return m_selectionSize;
}

bool TFrm_Custom::countingSelection() const
{
    return m_countReader->busy();
}

void TFrm_Custom::forgetCount()
{
    m_countReader->cancel();
    m_selectionSize = -1;
    m_countAsked = false;
}

void TFrm_Custom::countSelection()
{
    if (!m_allSelected || m_countAsked || selectionSize() >= 0)
        return;
    m_countAsked = true;
    m_countReader->readValue(m_mainPage.countSql());
}

void TFrm_Custom::selectWholeList(bool on)
{
    m_allSelected = on && m_cust.isOpen() && !m_cust.isEmpty();
    m_filters->setSelectAll(m_allSelected);
    // The page's rows are shown selected; the rest of the selection is meant too.
    const QScopedValueRollback guard(m_selecting, true);
    if (m_allSelected)
        m_grid->selectAll();
    else
        m_grid->clearSelection();
    gridSelectionChanged();
}

void TFrm_Custom::gridSelectionChanged()
{
    if (!m_selecting && m_allSelected) {
        m_allSelected = false; // a click chose rows of its own
        m_filters->setSelectAll(false);
    }
    // The related tabs show one customer's records: a selection of several closes them, and
    // they open again for the current customer when it shrinks, whatever moved the cursor.
    const bool many = selectedCount() >= 2;
    if (many != m_manySelected) {
        m_manySelected = many;
        if (m_cust.isOpen() && !m_cust.controlsDisabled())
            Q_EMIT m_cust.masterRowChanged(); // the data module's after-scroll handling
    }
    updateStatus();
}

std::vector<qint64> TFrm_Custom::selectedCodes() const
{
    std::vector<qint64> codes;
    if (m_allSelected) {
        QSqlQuery q = m_host.data().connection().query(m_mainPage.keysSql());
        while (q.next())
            codes.push_back(q.value(0).toLongLong());
        return codes;
    }
    const int col = m_cust.fieldIndex(QStringLiteral("CustCode"));
    if (col < 0)
        return codes;
    for (const qint64 b : m_grid->selectedBookmarks())
        if (const int row = m_cust.rowOfBookmark(b); row >= 0)
            codes.push_back(m_cust.valueAt(row, col).toLongLong());
    return codes;
}

QString TFrm_Custom::selectionKeysSql() const
{
    return m_allSelected ? m_mainPage.keysSql() : QString();
}

void TFrm_Custom::setTabCaption(const QString& tabName, const QString& caption)
{
    m_captions[tabName] = caption;
    for (int i = 0; i < m_pageContact->count(); ++i)
        if (m_pageContact->widget(i)->objectName() == tabName)
            m_pageContact->setTabText(i, caption);
}

QString TFrm_Custom::tabCaption(const QString& tabName) const
{
    return m_captions.value(tabName);
}

void TFrm_Custom::applyFilter(const QString& expression)
{
    // The database filters the whole selection and pages what is left, so that a filter
    // finds the matching customers beyond the page read before.
    m_mainPage.setFilter(expression);
    if (!m_mainPage.statement().isEmpty())
        readMain();
    selectWholeList(false);
}

void TFrm_Custom::updateStatus()
{
    StatusPanels* panels = statusPanels();
    if (!panels)
        return;
    QString text = QStringLiteral("当前共有 %1 条客户记录").arg(m_cust.recordCount());
    if (m_mainPage.hasMore())
        text += QStringLiteral("（只显示前 %1 条，还有更多记录，请用查询缩小范围）").arg(kPageRows);
    panels->setPanelText(1, text);
    // How many of how many: the page may hold only the first rows of the selection, which
    // are counted off this thread when 全选 needs them and not before.
    countSelection();
    const qint64 size = selectionSize();
    const QString of = size >= 0 ? QStringLiteral("，共 %1 条").arg(size)
                                 : QStringLiteral("，共 %1 多条").arg(m_cust.recordCount());
    panels->setPanelText(2, QStringLiteral("当前选中 %1 条记录").arg(selectedCount()) + of);
}

QColor TFrm_Custom::rowColor(int row) const
{
    const auto text = [&](const char* f) {
        const int i = m_cust.fieldIndex(QLatin1String(f));
        return i < 0 ? QString() : m_cust.textAt(row, i).trimmed();
    };
    QColor c;
    if (!text("F_User1").isEmpty())
        c = text("F_User") == m_host.session().userName ? QColor(Qt::magenta)
                                                        : QColor(Qt::darkGreen);
    const QString flag = text("F_Flag");
    if (flag == QLatin1String("3"))
        c = QColor(Qt::red);
    else if (flag.isEmpty() || flag == QLatin1String("0") || flag == QLatin1String("2"))
        c = QColor(255, 128, 0);
    return c;
}

QColor TFrm_Custom::releaseDaysColor(int row) const
{
    const int i = m_cust.fieldIndex(QStringLiteral("F_ReleaseDays"));
    if (i < 0 || row < 0 || row >= m_cust.recordCount() || m_cust.isNullAt(row, i))
        return {};
    return m_cust.valueAt(row, i).toInt() <= m_releaseWarnDays ? QColor(Qt::red) : QColor();
}

void TFrm_Custom::setFavouritesFolder(const QString& folder)
{
    m_folder = folder;
    m_removeStow->setVisible(!folder.isEmpty());
    m_emptyStow->setVisible(!folder.isEmpty());
    m_removeStow->setEnabled(!folder.isEmpty());
    m_emptyStow->setEnabled(!folder.isEmpty());
}

void TFrm_Custom::removeSelectedFromFavourites()
{
    if (m_folder.isEmpty() || m_cust.isEmpty())
        return;
    try {
        std::vector<qint64> codes = selectedCodes();
        if (codes.empty())
            codes.push_back(m_cust.field(QStringLiteral("CustCode")).toLongLong());
        const int n = favourites::removeCustomers(m_host.data().connection(), codes, m_folder,
                                                  m_host.session().userName);
        if (n == 0) {
            ui::ShowMsg(QStringLiteral("选中的客户不在收藏夹中。"), ui::MsgWarning, this);
            return;
        }
        favouritesChanged();
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_Custom::favouritesChanged()
{
    showCustomerLists(centre::CustomerListComposer(m_host.session(), Clock::instance().today())
                          .favouritesNode(m_folder),
                      m_projectPage.statement());
    ui::ShowMsg(QStringLiteral("客户退出收藏夹成功!"), ui::MsgInfo, this);
}

void TFrm_Custom::emptyFavouritesFolder()
{
    if (m_folder.isEmpty())
        return;
    if (ui::messageBox(this, QStringLiteral("提示"),
                       QStringLiteral("你确定要清空收藏夹“%1”吗？").arg(m_folder),
                       QMessageBox::Question,
                       QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    try {
        const int n = favourites::emptyFolder(m_host.data().connection(), m_folder,
                                              m_host.session().userName);
        if (n == 0) {
            ui::ShowMsg(QStringLiteral("收藏夹中没有客户。"), ui::MsgWarning, this);
            return;
        }
        favouritesChanged();
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_Custom::openCurrentCustomer()
{
    if (m_cust.isEmpty())
        return;
    QAction* edit = hostAction(QLatin1String(names::EditCust));
    if (!edit || !edit->isEnabled())
        return;
    const QVariant code = m_cust.field(QStringLiteral("CustCode"));
    m_viewOnOpen = true;
    edit->trigger();
    m_viewOnOpen = false;
    // The editor wrote at most this customer: read its row again rather than the whole list.
    if (!code.isNull() && m_cust.isOpen()) {
        try {
            m_cust.refreshRow(QStringLiteral("CustCode"), code);
        } catch (const std::exception& e) {
            showError(e, this);
        }
    }
}

void TFrm_Custom::resetFilters()
{
    m_filters->reset();
    if (!m_mainPage.filter().isEmpty())
        applyFilter(QString());
}

void TFrm_Custom::afterNewLists(bool rebuildColumns)
{
    if (rebuildColumns)
        rebuildCustomerColumns();
    if (m_pageCust->currentIndex() == 0 && isVisible())
        m_grid->setFocus();
    updateStatus();
}

bool TFrm_Custom::quickFindBy(int option, const QString& key)
{
    m_quickBar->setQuery(option, key);
    return quickFind();
}

bool TFrm_Custom::quickFind()
{
    return quickFind({});
}

bool TFrm_Custom::quickFind(Then then)
{
    db::Connection& conn = m_host.data().connection();
    const int option = m_quickBar->option();
    const QString key = m_quickBar->key();
    try {
        if (const auto refusal = centre::checkQuickFind(conn, option, key)) {
            ui::messageBox(this, QStringLiteral("提醒"), refusal->message,
                           QMessageBox::Information);
            if (refusal->focus == centre::QuickFindFocus::Option)
                m_quickBar->focusOption();
            else if (refusal->focus == centre::QuickFindFocus::Edit)
                m_quickBar->focusKey();
            return false;
        }
        m_quickBar->setFindEnabled(false);
        m_quickBar->setDailyView(false);
        const centre::QuickFindLists lists =
            centre::quickFindLists(conn, m_host.session(), Clock::instance().today(), option, key);
        // The quick find starts without filters: they are reset before the lists are read.
        m_filters->reset();
        m_mainPage.setFilter(QString());
        showCustomerLists(lists.main, lists.project, [this, then = std::move(then)] {
            afterNewLists(true);
            if (then)
                then();
        });
        m_quickBar->setFindEnabled(true);
        return true;
    } catch (const std::exception& e) {
        m_quickBar->setFindEnabled(true);
        showError(e, this);
        return false;
    }
}

void TFrm_Custom::setDailyView(bool on)
{
    m_quickBar->setDailyView(on);
    if (on) {
        const QDate today = Clock::instance().today();
        if (m_quickBar->day() != today)
            m_quickBar->setDay(today); // shows the day through dayChanged
        else
            showDailyView(today);
        return;
    }
    // Off: an empty list, whatever it showed before.
    m_mainPage.setStatement(centre::CustomerListComposer::selectHead(Clock::instance().today()) +
                            QStringLiteral(" where 1=0"));
    readMain([this] { afterNewLists(true); });
}

void TFrm_Custom::showDailyView(const QDate& day)
{
    if (!day.isValid())
        return;
    m_mainPage.setStatement(
        centre::CustomerListComposer(m_host.session(), Clock::instance().today()).dailyView(day));
    readMain([this] { afterNewLists(true); });
}

void TFrm_Custom::setPoolView(bool on)
{
    m_quickBar->setPoolView(on);
    const centre::CustomerListComposer composer(m_host.session(), Clock::instance().today());
    m_mainPage.setStatement(
        on ? composer.poolView()
           : centre::CustomerListComposer::selectHead(Clock::instance().today()) +
                 QStringLiteral(" where 1=0"));
    readMain([this] { afterNewLists(false); });
}

void TFrm_Custom::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_pageCust->currentIndex() == 0)
        m_grid->setFocus();
    if (m_quickBar->isVisibleTo(this))
        m_quickBar->focusKey();
}

} // namespace crm::client
