/*
 * Shows one code list, chosen by an item number, in a DataGrid bound to the m_codes dataset. The
 * window works in one of two modes fixed at construction: managing, which adds, edits and deletes
 * through TCodeEditorFrm, or picking, where 选定, a double-click or Enter fills m_picked and
 * accepts. Windows come only from the static factories. These check the kind, construct the window
 * and call reopen, so the rows are read before the caller shows it. reopen keeps the current
 * F_Code across re-reads. When 多选 is offered and ticked, activating rows appends names to
 * m_choices instead of accepting.
 */
#include "client/centre/TFrm_PickCode.h"

#include "client/centre/CodeStore.h"
#include "client/centre/TCodeEditorFrm.h"
#include "client/core/BuildInfo.h"
#include "client/core/Helpers.h"
#include "client/core/Modal.h"
#include "common/SqlHelpers.h"
#include "common/ui/DataGrid.h"
#include "common/ui/FormKit.h"
#include "common/ui/Ports.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace crm::client {

namespace {

// The full-width comma that joins collected names in m_choices; two picks give "A，B".
const QString kSeparator = QStringLiteral("，");

QAction* toolAction(QToolBar* bar, const char* name, const QString& caption)
{
    QAction* a = bar->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    bar->widgetForAction(a)->setObjectName(QStringLiteral("Btn_") + a->objectName());
    return a;
}

// Without a valid list number the window has nothing to show.
int checkedItem(const QString& kind, QWidget* parent)
{
    // codeItem gives 0 for a kind with no list. The message is shown here, and the 0 is passed
    // back so that forPicking returns no window.
    const int item = centre::codeItem(kind);
    if (item == 0)
        ui::ShowMsg(QStringLiteral("异常访问!请返回."), ui::MsgError, parent);
    return item;
}

} // namespace

std::unique_ptr<TFrm_PickCode> TFrm_PickCode::forManaging(db::Connection& conn, const QString& item,
                                                          QWidget* parent)
{
    // The item text is mapped to a kind; a text that maps to nothing reaches the empty-optional
    // branch of the other overload.
    return forManaging(conn, codeKindFromItem(item), parent);
}

std::unique_ptr<TFrm_PickCode>
TFrm_PickCode::forManaging(db::Connection& conn, std::optional<CodeKind> kind, QWidget* parent)
{
    if (!kind) {
        ui::ShowMsg(QStringLiteral("异常访问!请返回."), ui::MsgError, parent);
        return nullptr;
    }
    const int item = codeItem(*kind);
    // Managing mode has no project group, no picking and no multiple choice. If reopen throws, the
    // unique_ptr deletes the window as the exception leaves.
    std::unique_ptr<TFrm_PickCode> w(new TFrm_PickCode(conn, item, {}, false, false, parent));
    w->reopen();
    return w;
}

std::unique_ptr<TFrm_PickCode>
TFrm_PickCode::forPicking(db::Connection& conn, const CodePickRequest& request, QWidget* parent)
{
    const int item = checkedItem(request.kind, parent);
    if (item == 0)
        return nullptr;
    std::unique_ptr<TFrm_PickCode> w(
        new TFrm_PickCode(conn, item, request.projectGroup, true, request.multiple, parent));
    w->reopen();
    // The field's entry, when the list holds it, is where the user starts.
    if (!request.current.trimmed().isEmpty())
        w->m_codes.locate(QStringLiteral("F_Name"), request.current.trimmed());
    return w;
}

TFrm_PickCode::TFrm_PickCode(db::Connection& conn, int item, const QString& projectGroup,
                             bool picking, bool multiple, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_item(item), m_projectGroup(projectGroup.trimmed()),
      m_picking(picking), m_multiple(picking && multiple), m_codes(&conn),
      m_grid(new ui::DataGrid(this, ui::DataGrid::Kind::Plain)), m_toolBar(new QToolBar(this)),
      m_multiPanel(new QWidget(this)), m_choices(ui::lineEdit(QStringLiteral("Edit_Multi"))),
      m_multi(ui::checkBox(QStringLiteral("Check_Multi"), QStringLiteral("多选"))),
      m_clear(ui::named(new QPushButton(QStringLiteral("清空")), QStringLiteral("Btn_Clear")))
{
    setObjectName(QStringLiteral("Frm_PickCode"));
    setWindowTitle(centre::codeItemTitle(item) + QStringLiteral("编码中心"));
    // The window is wider when the list has an attribute, because the grid then gets a third
    // column.
    resize(centre::codeAttributeTitle(item).isEmpty() ? 360 : 520, 420);

    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_add = toolAction(m_toolBar, "T_Add", QStringLiteral(" 添 加 "));
    m_edit = toolAction(m_toolBar, "T_Edit", QStringLiteral(" 修 改 "));
    m_delete = toolAction(m_toolBar, "T_Del", QStringLiteral(" 删 除 "));
    m_pick = toolAction(m_toolBar, "T_XDing", QStringLiteral(" 选 定 "));
    m_return = toolAction(m_toolBar, "T_Return", QStringLiteral(" 返 回 "));

    buildGrid();

    m_multiPanel->setObjectName(QStringLiteral("Panel_Multi"));
    auto* panel = new QHBoxLayout(m_multiPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(m_choices, 1);
    panel->addWidget(m_multi);
    panel->addWidget(m_clear);
    m_clear->setAutoDefault(false);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_toolBar);
    outer->addWidget(m_grid, 1);
    outer->addWidget(m_multiPanel);

    // Picking hides the keeping of the list; the multiple choice is offered when asked for.
    m_add->setVisible(!picking);
    m_edit->setVisible(!picking);
    m_delete->setVisible(!picking);
    m_pick->setVisible(picking);
    m_multiPanel->setVisible(m_multiple);

    connect(m_add, &QAction::triggered, this, &TFrm_PickCode::addCode);
    connect(m_edit, &QAction::triggered, this, &TFrm_PickCode::editCode);
    connect(m_delete, &QAction::triggered, this, &TFrm_PickCode::deleteCode);
    connect(m_pick, &QAction::triggered, this, &TFrm_PickCode::pick);
    connect(m_return, &QAction::triggered, this, &QDialog::reject);
    connect(m_clear, &QPushButton::clicked, this, &TFrm_PickCode::clearChoices);
    connect(m_grid, &ui::DataGrid::rowDoubleClicked, this, [this](int row) {
        // Grid rows count from 0 and dataset records from 1, so row 2 becomes record 3. An
        // out-of-range row leaves the position unchanged but still activates the current one.
        if (row >= 0 && row < m_codes.recordCount())
            m_codes.setRecNo(row + 1);
        activateRow();
    });
    // The filter lets Enter on the grid view activate the row before the dialog can treat the key
    // as its default-button press.
    m_grid->view()->installEventFilter(this);
}

TFrm_PickCode::~TFrm_PickCode() = default;

void TFrm_PickCode::buildGrid()
{
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setDataset(&m_codes);
    const auto column = [this](const char* field, const QString& title, int width) {
        ui::GridColumn c;
        c.field = QString::fromLatin1(field);
        c.title = title;
        c.width = width;
        m_grid->addColumn(c);
    };
    column("F_Code", QStringLiteral("代号"), 60);
    column("F_Name", QStringLiteral("名称"), 220);
    const QString attribute = centre::codeAttributeTitle(m_item);
    // F_Name1 is shown only for lists whose item has an attribute title; its width matches the
    // wider window chosen in the constructor.
    if (!attribute.isEmpty())
        column("F_Name1", attribute, 180);
}

void TFrm_PickCode::reopen()
{
    // The code is captured before the query replaces the rows. It is 0 on the first read or an
    // empty list, and then nothing is located.
    const qint64 code = currentCode();
    OpenSql(centre::codeListSql(m_item, m_projectGroup), m_codes);
    if (code != 0)
        m_codes.locate(QStringLiteral("F_Code"), code);
}

void TFrm_PickCode::reopenShowingErrors()
{
    try {
        reopen();
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

qint64 TFrm_PickCode::currentCode() const
{
    // A closed or empty dataset, or record number 0, all count as "no current code", and every
    // caller treats 0 that way.
    if (!m_codes.isOpen() || m_codes.isEmpty() || m_codes.recNo() == 0)
        return 0;
    return m_codes.field(QStringLiteral("F_Code")).toLongLong();
}

void TFrm_PickCode::openEditor(qint64 code)
{
    // Code 0 asks the editor for a new entry. Otherwise the current entry is edited.
    auto* editor = new TCodeEditorFrm(m_conn, m_item, code, this);
    try {
        editor->load();
    } catch (const std::exception& e) {
        delete editor;
        showError(e, this);
        reopenShowingErrors(); // the row may be gone
        return;
    }
    qint64 written = 0;
    // The written code is taken from the editor only on acceptance.
    const int result = runModal(editor, {}, [&written](QDialog& d, int r) {
        if (r == QDialog::Accepted)
            written = static_cast<TCodeEditorFrm&>(d).code();
    });
    // A cancelled editor leaves the list as it was, without a re-read.
    if (result != QDialog::Accepted)
        return;
    reopenShowingErrors();
    // After the re-read, the row the editor wrote becomes current, which covers a new code that
    // reopen could not keep.
    if (written != 0)
        m_codes.locate(QStringLiteral("F_Code"), written);
}

void TFrm_PickCode::addCode()
{
    if (!m_picking)
        openEditor(0);
}

void TFrm_PickCode::editCode()
{
    if (m_picking)
        return;
    const qint64 code = currentCode();
    if (code != 0)
        openEditor(code);
}

void TFrm_PickCode::deleteCode()
{
    const qint64 code = currentCode();
    // Refused in picking mode even though the action is hidden, because the slot is public.
    if (m_picking || code == 0)
        return;
    if (!ui::confirmDestructive(this, appTitle(), QStringLiteral("您真的要删除该条编码记录吗?"),
                                QMessageBox::Warning))
        return;
    try {
        centre::deleteCode(m_conn, code);
    } catch (const std::exception& e) {
        showError(e, this);
    }
    // The list is re-read whether or not the delete failed, so the grid reflects what the database
    // now holds.
    reopenShowingErrors();
}

void TFrm_PickCode::pick()
{
    if (!m_picking)
        return;
    const bool collecting = m_multiple && m_multi->isChecked();
    // While collecting, an empty list can still return the typed choices, with code 0.
    if (currentCode() == 0 && !collecting)
        return; // nothing to pick: an empty list
    PickedCode picked;
    if (currentCode() != 0) {
        picked.code = currentCode();
        picked.text = m_codes.fieldText(QStringLiteral("F_Name"));
        picked.attribute = m_codes.fieldText(QStringLiteral("F_Name1"));
    }
    // While collecting, the joined names replace the text, but the code and attribute remain those
    // of the current row.
    if (collecting)
        picked.text = m_choices->text();
    m_picked = picked;
    accept();
}

void TFrm_PickCode::activateRow()
{
    if (!m_picking) {
        editCode();
        return;
    }
    if (m_multiple && m_multi->isChecked()) {
        // Collecting skips an empty list. The separator goes only between names: "" becomes "A",
        // then "A，B".
        if (currentCode() == 0)
            return;
        QString text = m_choices->text();
        if (!text.isEmpty())
            text += kSeparator;
        m_choices->setText(text + m_codes.fieldText(QStringLiteral("F_Name")));
        return;
    }
    pick();
}

void TFrm_PickCode::clearChoices()
{
    m_choices->clear();
}

bool TFrm_PickCode::eventFilter(QObject* watched, QEvent* event)
{
    // Only Return or Enter on the grid view is consumed; every other key and object goes to the
    // base filter.
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            activateRow();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace crm::client
