/*
 * Searches the Custom table and returns the chosen customer's code and name, lists duplicate codes
 * given by the caller, or turns selected rows into branches of a parent. The search fields feed
 * customers::customerSearchSql. The resulting SQL is read page by page through a PageReader when
 * the dialog is visible, or opened at once with OpenSql when it is hidden; both paths end in
 * showMore and the searched() signal. m_results is the one dataset shared by the grid, choose and
 * addBranches. Branch mode starts with setBranchParent: every later search is narrowed by
 * branchCondition, and choose runs addBranches instead of accepting.
 */
#include "client/customers/TFrm_SelectCust.h"

#include "client/core/Helpers.h"
#include "client/customers/BranchStore.h"
#include "client/customers/CustomerSearch.h"
#include "common/SqlHelpers.h"
#include "common/SqlText.h"
#include "common/db/PageReader.h"
#include "common/ui/DataGrid.h"
#include "common/ui/FormKit.h"
#include "common/ui/Ports.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace crm::client {

namespace {

// Shows every refusal in this file with the same warning style.
void warn(const QString& text, QWidget* parent)
{
    ui::ShowMsg(text, ui::MsgWarning, parent);
}

} // namespace

// m_search and m_exit start null and are set once the ButtonRow has made them. The connections at
// the end need every widget built first.
TFrm_SelectCust::TFrm_SelectCust(db::Connection& conn, const SessionContext& session,
                                 QWidget* parent)
    : QDialog(parent), m_conn(conn), m_session(session), m_results(&conn),
      m_panel(new QGroupBox(QStringLiteral("选择客户"), this)),
      m_code(ui::lineEdit(QStringLiteral("E_Code"), this)),
      m_name(ui::lineEdit(QStringLiteral("E_Name"), this)),
      m_fuzzy(ui::checkBox(QStringLiteral("CheckBox_Like"), QStringLiteral("模糊查询"), this)),
      m_address(ui::lineEdit(QStringLiteral("E_Address"), this)), m_search(nullptr),
      m_exit(nullptr), m_listButtons(ui::named(new QWidget(this), QStringLiteral("Panel_List"))),
      m_more(ui::named(new QLabel(this), QStringLiteral("Lbl_More"))),
      m_grid(ui::named(new ui::DataGrid(this), QStringLiteral("DBGridEh1"))),
      m_addBranch(new QAction(QStringLiteral("新增分公司"), this))
{
    setObjectName(QStringLiteral("Frm_SelectCust"));
    setWindowTitle(QStringLiteral("选择客户"));
    m_panel->setObjectName(QStringLiteral("GroupBox1"));
    // Starts ticked; its state is copied into CustomerSearch::fuzzy at each search.
    m_fuzzy->setChecked(true);
    // Codes are numbers: digits and the commas between them, half- or full-width.
    m_code->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,，]*")), m_code));
    auto* company = ui::lineEdit(QStringLiteral("E_Company"), this); // kept, never used
    company->hide();

    ui::ButtonRow buttons;
    m_search = buttons.add(QStringLiteral("Btn_Search"), QStringLiteral("查询(&S)"),
                           ui::ButtonRole::Normal, this);
    m_exit = buttons.add(QStringLiteral("Btn_Exit"), QStringLiteral("退出(&Q)"),
                         ui::ButtonRole::Normal, this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name);
    nameRow->addWidget(m_fuzzy);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("客户编号："), m_code);
    form->addRow(QStringLiteral("客户名称："), nameRow);
    form->addRow(QStringLiteral("客户地址："), m_address);
    auto* panelLayout = new QHBoxLayout(m_panel);
    panelLayout->addLayout(form, 1);
    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->addWidget(m_search);
    buttonColumn->addWidget(m_exit);
    buttonColumn->addStretch();
    panelLayout->addLayout(buttonColumn);

    struct Col
    {
        const char* field;
        const char* title;
        int width;
    };
    // The field names must match the columns selected by the search SQL and by showDuplicates.
    // Only the date column is chosen for date formatting, and it is chosen by its field name.
    for (const Col& c : {Col{"CustCode", "客户编号", 70}, Col{"Company", "客户名称", 220},
                         Col{"F_User", "业务员", 70}, Col{"Category", "行业编号", 70},
                         Col{"F_Project", "项目组", 80}, Col{"date", "添加日期", 90}}) {
        ui::GridColumn column;
        column.field = QString::fromLatin1(c.field);
        column.title = QString::fromUtf8(c.title);
        column.width = c.width;
        column.format = column.field == QLatin1String("date") ? ui::ColumnFormat::Date
                                                              : ui::ColumnFormat::Plain;
        m_grid->addColumn(column);
    }
    // Column 0 holds the label and column 1 counts the rows, so the footer shows how many
    // customers are listed.
    m_grid->setColumnFooter(0, ui::FooterKind::Text, QStringLiteral("合计："));
    m_grid->setColumnFooter(1, ui::FooterKind::Count);
    // The grid reads m_results directly, so the destructor detaches it before m_results is
    // destroyed.
    m_grid->setDataset(&m_results);
    StripeGridColumns(*m_grid->view());

    m_addBranch->setObjectName(QStringLiteral("N_AddBranch"));
    // Stays hidden until setBranchParent shows it. choose also treats its visibility as the
    // branch-mode flag.
    m_addBranch->setVisible(false);
    auto* menu = new QMenu(this);
    menu->addAction(m_addBranch);
    m_grid->setContextMenu(menu);
    m_more->setStyleSheet(QStringLiteral("color: #a00000"));
    // Stays hidden until showMore reports that the listed rows reached the pick limit and more
    // exist.
    m_more->hide();

    // The duplicate list hides the search panel with its buttons: it has a row of its own.
    ui::ButtonRow listButtons;
    QPushButton* choose = listButtons.add(QStringLiteral("Btn_Choose"), QStringLiteral("确定(&O)"),
                                          ui::ButtonRole::Default, m_listButtons);
    QPushButton* close = listButtons.add(QStringLiteral("Btn_ListExit"), QStringLiteral("退出(&Q)"),
                                         ui::ButtonRole::Normal, m_listButtons);
    auto* listLayout = listButtons.layout();
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_listButtons->setLayout(listLayout);
    m_listButtons->hide();

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_panel);
    outer->addWidget(m_grid, 1);
    outer->addWidget(m_more);
    outer->addWidget(m_listButtons);
    setFixedSize(640, 460);

    connect(m_search, &QPushButton::clicked, this, &TFrm_SelectCust::search);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Dataset records are 1-based. For example, record 3 becomes row 2 here, and choose turns it
    // back into record 3 with setRecNo(row + 1).
    connect(choose, &QPushButton::clicked, this, [this] {
        if (m_results.isOpen() && !m_results.isEmpty())
            TFrm_SelectCust::choose(m_results.recNo() - 1);
    });
    connect(m_code, &QLineEdit::returnPressed, this, &TFrm_SelectCust::search);
    connect(m_name, &QLineEdit::returnPressed, this, &TFrm_SelectCust::search);
    // The grid passes the 0-based row that was double-clicked, the same row numbering choose
    // expects.
    connect(m_grid, &ui::DataGrid::rowDoubleClicked, this, &TFrm_SelectCust::choose);
    connect(m_addBranch, &QAction::triggered, this, &TFrm_SelectCust::addBranches);
}

TFrm_SelectCust::~TFrm_SelectCust()
{
    m_reader.reset(); // a search still running is stopped, its rows go nowhere
    // The grid is a child widget and is deleted only after m_results is gone. Detaching it here
    // keeps it from holding a pointer to the destroyed dataset.
    m_grid->setDataset(nullptr);
}

// A dialog that has only searched while hidden never creates a reader, so this stays false for it.
bool TFrm_SelectCust::searching() const
{
    return m_reader && m_reader->busy();
}

void TFrm_SelectCust::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // In the duplicate list the panel is hidden, so the code field is given focus only in search
    // mode.
    if (m_panel->isVisibleTo(this))
        m_code->setFocus();
}

// Takes effect at the next search through branchCondition. Showing the command also switches
// choose to addBranches. The name argument is ignored.
void TFrm_SelectCust::setBranchParent(qint64 code, const QString& /*name*/)
{
    m_parentCode = code;
    m_addBranch->setVisible(true);
}

QString TFrm_SelectCust::branchCondition() const
{
    // A parent code of zero means no branch mode and adds no condition.
    if (m_parentCode == 0)
        return {};
    // Only customers the user may change can become branches; the store checks again.
    return QStringLiteral(" and coalesce(FCustCode,0)=0 and CustCode<>%1")
               .arg(sql::num(m_parentCode)) +
           customers::editableCustomersCondition(m_conn, m_session);
}

// Switches the dialog into list mode: the panel is hidden, the list's own buttons are shown, and
// the rows are opened at once with OpenSql rather than through the reader.
void TFrm_SelectCust::showDuplicates(const QList<qint64>& codes)
{
    m_panel->hide();
    m_listButtons->show();
    setWindowTitle(QStringLiteral("重复客户列表"));
    QStringList list;
    for (const qint64 c : codes)
        list << sql::num(c);
    // An empty code list becomes "in (null)". This keeps the SQL valid and matches no row.
    if (list.isEmpty())
        list << QStringLiteral("null");
    try {
        OpenSql(QStringLiteral("select CustCode,Company,F_User,Category,F_Project,\"date\","
                               "FCustCode,FCompany from Custom where CustCode in (%1) "
                               "order by CustCode")
                    .arg(list.join(QLatin1Char(','))),
                m_results);
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

// A query error is shown and focus returns to the code field. A visible dialog starts an
// asynchronous read and returns at once, with searched() emitted later by resultsRead or by the
// failure handler. A hidden dialog reads synchronously and emits searched() before returning, even
// after an error.
void TFrm_SelectCust::search()
{
    customers::CustomerSearch s;
    s.codes = m_code->text();
    s.names = m_name->text();
    s.fuzzy = m_fuzzy->isChecked();
    s.address = m_address->text();
    // The caller's extra SQL comes first and the branch condition after it; both start with "
    // and".
    s.extraCondition = m_extra + branchCondition();
    s.indexed = &m_conn;
    const customers::CustomerQuery query = customers::customerSearchSql(s, m_session);
    if (!query.error.isEmpty()) {
        warn(query.error, this);
        m_code->setFocus();
        return;
    }
    if (isVisible()) {
        // The reader is created once and then reused, so its signals are connected only once.
        if (!m_reader) {
            m_reader = std::make_unique<db::PageReader>(m_conn.settings());
            connect(m_reader.get(), &db::PageReader::pageRead, this, &TFrm_SelectCust::resultsRead);
            // A failed read clears the wait cursor and still emits searched(), so a caller polling
            // searching() is released on failure too.
            connect(m_reader.get(), &db::PageReader::failed, this, [this](const QString& message) {
                m_grid->unsetCursor();
                showError(db::DbError(message, QString()), this);
                emit searched();
            });
        }
        m_grid->setCursor(Qt::WaitCursor); // the list waits, the search fields do not
        // The request carries the page SQL, the query that tells whether more rows exist, the
        // table being listed, and the pick limit.
        m_reader->read(m_results,
                       {query.sql, query.more, db::listedTable(query.sql), customers::kPickLimit});
        return;
    }
    if (m_reader)
        m_reader->cancel(); // an older search on the screen is not shown after this one
    try {
        OpenSql(query.sql, m_results);
        // The more-query runs only when the page is full: && short-circuits, so a result with
        // fewer rows than kPickLimit never runs it.
        showMore(m_results.recordCount() >= customers::kPickLimit &&
                 !m_conn.scalar(query.more).isNull());
    } catch (const std::exception& e) {
        showError(e, this);
    }
    emit searched();
}

// The reader calls this once the rows are in. It clears the cursor and finishes the same way the
// hidden path does.
void TFrm_SelectCust::resultsRead(bool more)
{
    m_grid->unsetCursor();
    showMore(more);
    emit searched();
}

void TFrm_SelectCust::showMore(bool more)
{
    m_more->setText(QStringLiteral("只列出了前 %1 个客户，还有更多……请加上查询条件")
                        .arg(customers::kPickLimit));
    m_more->setVisible(more);
}

// Ignores a closed or empty dataset and negative rows. In branch mode it never accepts, so a
// double click there adds branches and leaves the dialog open.
void TFrm_SelectCust::choose(int row)
{
    if (!m_results.isOpen() || m_results.isEmpty() || row < 0)
        return;
    if (m_addBranch->isVisible()) {
        addBranches();
        return;
    }
    // Moves the current record so that fieldText reads the chosen row.
    m_results.setRecNo(row + 1);
    m_chosenCode = m_results.fieldText(QStringLiteral("CustCode"));
    m_chosenName = m_results.fieldText(QStringLiteral("Company"));
    accept();
}

// Checks, in order: rows are listed, a parent is set, at least one row is selected. The first
// failing check warns and stops.
void TFrm_SelectCust::addBranches()
{
    if (!m_results.isOpen() || m_results.isEmpty()) {
        warn(QStringLiteral("请选定客户！"), this);
        return;
    }
    if (m_parentCode == 0) {
        warn(QStringLiteral("请选择母公司！"), this);
        return;
    }
    if (m_grid->selectedCount() == 0) {
        warn(QStringLiteral("请选择公司！"), this);
        return;
    }
    QList<qint64> codes;
    // Each selected bookmark is mapped back to a row. A bookmark with no row (-1) is skipped, so
    // codes can be shorter than the selection.
    for (const auto bookmark : m_grid->selectedBookmarks()) {
        const int row = m_results.rowOfBookmark(bookmark);
        if (row >= 0)
            codes << m_results.valueAt(row, m_results.fieldIndex(QStringLiteral("CustCode")))
                         .toLongLong();
    }
    try {
        customers::makeBranches(m_conn, m_session, m_parentCode, codes);
    } catch (const customers::BranchError& e) {
        warn(e.message(), this);
        return;
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    ui::ShowMsg(QStringLiteral("增加分公司成功！"), ui::MsgInfo, this);
    search(); // the new branches have a parent now and leave the list
}

} // namespace crm::client
