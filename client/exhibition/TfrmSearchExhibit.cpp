/*
 * Runs the "查询" dialog that narrows the exhibition list and hands back the one the user
 * double-clicks. The constructor lays out the criteria box over a grid bound to the dialog's own
 * dataset m_list, and wires the search button and Enter in the three text fields to search().
 * prepare() must run before showing: it resets the date filters and opens the first listing.
 * search() reopens m_list with a query built from the criteria. choose() records the picked row's
 * name and code and accepts, so callers read chosenName() and chosenCode() only after an accepted
 * exec.
 */
#include "client/exhibition/TfrmSearchExhibit.h"

#include "client/core/Domain.h"
#include "client/core/Helpers.h"
#include "client/core/Lookups.h"
#include "client/exhibition/ExhibitionColumns.h"
#include "common/Clock.h"
#include "common/SqlHelpers.h"
#include "common/SqlText.h"
#include "common/ui/DataGrid.h"
#include "common/ui/FormKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace crm::client {

namespace {

// Date pickers open a calendar and show dates as year-month-day.
QDateEdit* dateEdit(const QString& name, QWidget* parent)
{
    auto* edit = ui::named(new QDateEdit(parent), name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

} // namespace

TfrmSearchExhibit::TfrmSearchExhibit(db::Connection& conn, const SessionContext& session,
                                     QWidget* parent)
    : QDialog(parent), m_conn(conn), m_session(session), m_list(&conn),
      m_type(ui::comboBox(QStringLiteral("Cmb_Type"), true, this)),
      m_project(ui::comboBox(QStringLiteral("Cmb_Project"), true, this)),
      m_year(ui::lineEdit(QStringLiteral("Edit_Year"), this)),
      m_useStart(ui::checkBox(QStringLiteral("Chk_Start"), QStringLiteral("起始日期"), this)),
      m_start(dateEdit(QStringLiteral("Date_Start"), this)),
      m_useEnd(ui::checkBox(QStringLiteral("Chk_End"), QStringLiteral("终止日期"), this)),
      m_end(dateEdit(QStringLiteral("Date_End"), this)),
      m_grid(ui::named(new ui::DataGrid(this), QStringLiteral("DBGridEh1")))
{
    setObjectName(QStringLiteral("frmSearchExhibit"));
    setWindowTitle(QStringLiteral("查询"));

    auto* criteria =
        ui::named(new QGroupBox(QStringLiteral("请指定查询条件（逻辑关系为：And）"), this),
                  QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(criteria);
    grid->addWidget(new QLabel(QStringLiteral("展会类别："), criteria), 0, 0, Qt::AlignRight);
    grid->addWidget(m_type, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("项目组名："), criteria), 0, 2, Qt::AlignRight);
    grid->addWidget(m_project, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("举办年份："), criteria), 0, 4, Qt::AlignRight);
    grid->addWidget(m_year, 0, 5);
    grid->addWidget(m_useStart, 1, 0, Qt::AlignRight);
    grid->addWidget(m_start, 1, 1);
    grid->addWidget(m_useEnd, 1, 2, Qt::AlignRight);
    grid->addWidget(m_end, 1, 3);
    auto* searchButton = new QPushButton(QStringLiteral("查询"), criteria);
    searchButton->setObjectName(QStringLiteral("Btn_Search"));
    // Enter in the criteria fields already calls search() through returnPressed; with auto-default
    // off, this button is not also pressed by that Enter.
    searchButton->setAutoDefault(false);
    grid->addWidget(searchButton, 1, 5);

    addExhibitionColumns(*m_grid, false);
    m_grid->setDataset(&m_list);
    m_grid->setToolTip(QStringLiteral("双击选择"));

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(criteria);
    outer->addWidget(m_grid, 1);
    resize(680, 420);

    connect(searchButton, &QPushButton::clicked, this, &TfrmSearchExhibit::search);
    // lineEdit() is null for a non-editable QComboBox, so these two connections rely on both boxes
    // being created editable.
    connect(m_type->lineEdit(), &QLineEdit::returnPressed, this, &TfrmSearchExhibit::search);
    connect(m_project->lineEdit(), &QLineEdit::returnPressed, this, &TfrmSearchExhibit::search);
    connect(m_year, &QLineEdit::returnPressed, this, &TfrmSearchExhibit::search);
    connect(m_grid, &ui::DataGrid::rowDoubleClicked, this, &TfrmSearchExhibit::choose);
}

TfrmSearchExhibit::~TfrmSearchExhibit()
{
    // m_list is a member and is destroyed before QDialog's destructor deletes the child grid, so
    // the grid is detached here to keep it from holding a dead dataset.
    m_grid->setDataset(nullptr);
}

void TfrmSearchExhibit::prepare()
{
    m_list.close();
    const QDate today = Clock::instance().today();
    // The range defaults to the last 30 days up to today, but both boxes start unticked, so no
    // date filter applies until one is ticked.
    m_start->setDate(today.addDays(-30));
    m_end->setDate(today);
    m_useStart->setChecked(false);
    m_useEnd->setChecked(false);
    // Users who may cross project groups get the full project list and every exhibition; others
    // have the project box fixed to their own group and see only its exhibitions.
    if (m_session.mayCrossProjects) {
        lookups::fill(*m_project, lookups::projectGroups(m_conn));
        OpenSql(QStringLiteral("select * from T_Exhibition order by ExhibitionCode, F_ID"), m_list);
    } else {
        m_project->setEditText(m_session.project);
        m_project->setEnabled(false);
        OpenSql(QStringLiteral("select * from T_Exhibition where ProjectName=%1 "
                               "order by ExhibitionCode, F_ID")
                    .arg(m_conn.literal(m_session.project)),
                m_list);
    }
    lookups::fill(*m_type, lookups::codeNames(m_conn, CodeKind::ExhibitionType));
}

void TfrmSearchExhibit::search()
{
    // "1=1" lets every optional condition below be appended uniformly with " and".
    QString sql = QStringLiteral("select * from T_Exhibition where 1=1");
    if (m_useStart->isChecked())
        sql += QStringLiteral(" and StartDate>=%1").arg(sql::date(m_start->date()));
    // Before the next day: an end stored with a time of day still counts as that day.
    if (m_useEnd->isChecked())
        sql += QStringLiteral(" and EndDate<%1").arg(sql::date(m_end->date().addDays(1)));
    const QString type = m_type->currentText().trimmed();
    // An empty type adds no condition.
    if (!type.isEmpty())
        sql += QStringLiteral(" and F_Type like ") + sql::likeContainsEscaped(type);
    // A project group is a name of its own: "展览" must not reach the exhibitions of "展览二部".
    const QString project =
        m_session.mayCrossProjects ? m_project->currentText().trimmed() : m_session.project;
    // A cross-project user with an empty project box gets no project filter. A user without that
    // right always gets ProjectName equal to the session's group, even if that group is empty.
    if (!project.isEmpty() || !m_session.mayCrossProjects)
        sql += QStringLiteral(" and ProjectName=%1").arg(m_conn.literal(project));
    const QString year = m_year->text().trimmed();
    if (!year.isEmpty())
        sql += QStringLiteral(" and YearMonth like ") + sql::likeContainsEscaped(year);
    sql += QStringLiteral(" order by ExhibitionCode, F_ID");
    // Unlike prepare(), a failing search is shown to the user and leaves the dialog open.
    try {
        OpenSql(sql, m_list);
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TfrmSearchExhibit::choose(int row)
{
    // A double-click on an empty or closed list, or outside any row, chooses nothing.
    if (!m_list.isOpen() || m_list.isEmpty() || row < 0)
        return;
    // Grid rows count from 0 and the dataset is given row + 1, so grid row 0 becomes record 1.
    m_list.setRecNo(row + 1);
    m_chosenName = m_list.fieldText(QStringLiteral("ExhibitionName"));
    m_chosenCode = m_list.fieldText(QStringLiteral("ExhibitionCode"));
    accept();
}

} // namespace crm::client
