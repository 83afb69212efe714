/*
 * The exhibitions window: a toolbar, an edit panel built from a binding table, and a grid over the
 * host's Qry_Exhibition dataset. The mode (Browsing, Adding or Editing) decides which of the
 * panel, grid and actions are enabled; while browsing, each scroll of the dataset loads the
 * current row into the panel through the FormBinder. save checks the input, writes through
 * exhibition::saveExhibition and reloads the list at the saved row. remove deletes through the
 * store and keeps the cursor near its old position. In picking mode the editing actions stay
 * disabled, and 选定 or a double click accepts with the row's code and name. prepare fills the list
 * and the project choices after construction.
 */
#include "client/exhibition/TFrm_Exhibition.h"

#include "client/core/Domain.h"
#include "client/core/Helpers.h"
#include "client/core/Lookups.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "client/exhibition/ExhibitionColumns.h"
#include "client/exhibition/ExhibitionStore.h"
#include "common/Clock.h"
#include "common/SqlHelpers.h"
#include "common/SqlText.h"
#include "common/ui/DataGrid.h"
#include "common/ui/DataGridPrint.h"
#include "common/ui/FieldBinding.h"
#include "common/ui/FormKit.h"
#include "common/ui/GridColumns.h"
#include "common/ui/Ports.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace crm::client {

namespace {

// The dates the row does not have show blank and are written back as NULL, not as a date.
const ui::BindingTable& exhibitionBindings()
{
    using ui::BindKind;
    using C = ui::ControlKind;
    // Rows with a pick value are handled by the binder callback set up in the constructor:
    // "managers" opens or closes the user check list, and any other value opens the type picker.
    static const ui::BindingTable table{
        {.control = "Edit_Name",
         .column = "ExhibitionName",
         .maxBytes = 200,
         .caption = "展会名称",
         .label = "展会名称："},
        {.control = "Edit_YearMonth",
         .column = "YearMonth",
         .maxBytes = 20,
         .caption = "举办年份",
         .label = "举办年份："},
        {.control = "Cmb_Project",
         .column = "ProjectName",
         .maxBytes = 50,
         .caption = "项目组名",
         .widget = C::EditableComboBox,
         .label = "项目组名："},
        {.control = "Date_Start",
         .column = "StartDate",
         .kind = BindKind::Date,
         .caption = "开始时间",
         .widget = C::DateEdit,
         .label = "开始时间："},
        {.control = "Date_End",
         .column = "EndDate",
         .kind = BindKind::Date,
         .caption = "结束时间",
         .widget = C::DateEdit,
         .label = "结束时间："},
        {.control = "Edit_Type",
         .column = "F_Type",
         .maxBytes = 50,
         .caption = "展会类别",
         .label = "展会类别：",
         .hint = "请双击选择",
         .pick = "type"},
        {.control = "Edit_Managers",
         .column = "F_Managers",
         .maxBytes = 500,
         .caption = "管理员",
         .label = "管理员：",
         .hint = "请双击选择",
         .pick = "managers"},
        // Kept but never shown: the signing date, and the code the store gives a new one.
        {.control = "Date_Sign",
         .column = "F_Date",
         .kind = BindKind::Date,
         .caption = "签约时间",
         .widget = C::DateEdit},
        {.control = "Edit_Code", .column = "", .caption = "展会代号"},
    };
    return table;
}

QAction* toolAction(QToolBar* bar, const char* name, const char* caption)
{
    QAction* a = bar->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace

TFrm_Exhibition::TFrm_Exhibition(WindowHost& host, QWidget* parent)
    : QDialog(parent), m_host(host), m_list(host.data().dataset(datasets::Qry_Exhibition)),
      m_panel(ui::named(new QWidget(this), QStringLiteral("Panel_Edit"))),
      m_managersButton(ui::named(new QToolButton, QStringLiteral("Btn_Managers"))),
      m_managerList(ui::named(new QListWidget(this), QStringLiteral("List_Managers"))),
      m_grid(ui::named(new ui::DataGrid(this), QStringLiteral("DBGridEh1")))
{
    setObjectName(QStringLiteral("Frm_Exhibition"));
    setWindowTitle(QStringLiteral("展会管理"));

    auto* bar = ui::named(new QToolBar(this), QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_add = toolAction(bar, "T_Add", "新增(&A)");
    m_edit = toolAction(bar, "T_Edit", "编辑(&E)");
    m_del = toolAction(bar, "T_Del", "删除(&D)");
    m_save = toolAction(bar, "T_Save", "保存(S)");
    m_cancel = toolAction(bar, "T_Cancel", "取消(&C)");
    m_print = toolAction(bar, "T_Print", "打印(&P)");
    m_pick = toolAction(bar, "T_XDing", "选定");
    m_exit = toolAction(bar, "T_Exit", "退出(&Q)");
    // 选定 starts hidden; setPicking shows it.
    m_pick->setVisible(false);

    QHash<QString, QWidget*> made;
    // Every binding row gets a control parented to the panel, keyed by its control name. control()
    // returns null for a name that is not in the table, so the names used below must match the
    // table.
    for (const ui::FieldBinding& row : exhibitionBindings())
        made.insert(row.control, ui::makeControl(row, m_panel));
    const auto control = [&](const char* name) { return made.value(QString::fromLatin1(name)); };
    // These casts must agree with the widget kinds in the binding table; changing a row's widget
    // means changing its cast here.
    m_name = static_cast<QLineEdit*>(control("Edit_Name"));
    m_project = static_cast<QComboBox*>(control("Cmb_Project"));
    m_type = static_cast<QLineEdit*>(control("Edit_Type"));
    m_managers = static_cast<QLineEdit*>(control("Edit_Managers"));
    control("Edit_Code")->hide();
    control("Date_Sign")->hide();
    m_type->setPlaceholderText(m_type->toolTip());
    // Managers change only through the check list, so the text stays in the joined form that
    // splitManagers reads.
    m_managers->setReadOnly(true);
    m_managers->setPlaceholderText(m_managers->toolTip());
    m_managersButton->setText(QStringLiteral("…"));
    auto* managersRow = new QHBoxLayout;
    managersRow->setContentsMargins(0, 0, 0, 0);
    managersRow->addWidget(m_managers, 1);
    managersRow->addWidget(m_managersButton);

    // Two fields a line after the name, each with its label.
    auto* fields = new QGridLayout(m_panel);
    const auto label = [this](const char* name) {
        return ui::makeLabel(ui::bindingOf(exhibitionBindings(), QString::fromLatin1(name)),
                             m_panel);
    };
    fields->addWidget(label("Edit_Name"), 0, 0, Qt::AlignRight);
    fields->addWidget(m_name, 0, 1, 1, 3);
    const char* const pairs[][2] = {
        {"Edit_YearMonth", "Cmb_Project"}, {"Date_Start", "Date_End"}, {"Edit_Type", nullptr}};
    int line = 1;
    for (const auto& pair : pairs) {
        for (int i = 0; i < 2 && pair[i]; ++i) {
            fields->addWidget(label(pair[i]), line, 2 * i, Qt::AlignRight);
            fields->addWidget(control(pair[i]), line, 2 * i + 1);
        }
        ++line;
    }
    fields->addWidget(label("Edit_Managers"), 3, 2, Qt::AlignRight);
    fields->addLayout(managersRow, 3, 3);

    // true: title clicks set sort markers, which the sortMarkersChanged connection below applies
    // to the dataset.
    addExhibitionColumns(*m_grid, true);
    m_grid->setDataset(&m_list);

    m_managerList->hide();
    // The filter lets eventFilter close the list when it loses focus.
    m_managerList->installEventFilter(this);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(bar);
    outer->addWidget(m_panel);
    outer->addWidget(m_grid, 1);
    resize(700, 480);

    m_binder = std::make_unique<ui::FormBinder>(*this, exhibitionBindings(),
                                                [this](const ui::FieldBinding& row, QWidget&) {
                                                    // The pick callback: the managers row toggles the
                                                    // check list, and every other picking row, here only
                                                    // F_Type, opens the type picker.
                                                    if (row.pick == QLatin1String("managers"))
                                                        toggleManagers();
                                                    else
                                                        pickType();
                                                });
    m_binder->setMessageCaption(QStringLiteral("询问"));
    // Starts in browsing mode, so the panel stays disabled until 新增 or 编辑.
    setMode(Mode::Browsing);

    connect(m_add, &QAction::triggered, this, &TFrm_Exhibition::add);
    connect(m_edit, &QAction::triggered, this, &TFrm_Exhibition::edit);
    connect(m_del, &QAction::triggered, this, &TFrm_Exhibition::remove);
    connect(m_save, &QAction::triggered, this, &TFrm_Exhibition::save);
    connect(m_cancel, &QAction::triggered, this, &TFrm_Exhibition::cancel);
    connect(m_print, &QAction::triggered, this, &TFrm_Exhibition::print);
    connect(m_pick, &QAction::triggered, this, &TFrm_Exhibition::pick);
    connect(m_exit, &QAction::triggered, this, &QDialog::reject);
    connect(m_managersButton, &QToolButton::clicked, this, &TFrm_Exhibition::toggleManagers);
    connect(m_grid, &ui::DataGrid::rowDoubleClicked, this, [this](int) {
        // A double click picks in picking mode and otherwise starts an edit of the row; during an
        // edit the grid is disabled anyway.
        if (m_picking)
            pick();
        else if (m_mode != Mode::Editing)
            edit();
    });
    connect(m_grid, &ui::DataGrid::sortMarkersChanged, this, [this] {
        try {
            // A sorting failure is shown in a message rather than escaping the signal handler.
            ui::ApplyGridSort(*m_grid, m_list);
        } catch (const std::exception& e) {
            showError(e, this);
        }
    });
    connect(&m_list, &db::Dataset::afterScroll, this, [this] {
        // Only browsing follows the cursor. While adding, the panel holds new input that a scroll
        // must not overwrite; while editing, the grid is disabled.
        if (m_mode == Mode::Browsing)
            loadPanel();
    });
}

TFrm_Exhibition::~TFrm_Exhibition()
{
    // Detaches the grid from the dataset before the child widgets are destroyed, so the grid no
    // longer points at it then.
    m_grid->setDataset(nullptr);
}

void TFrm_Exhibition::prepare()
{
    reload(0);
    // Refilling the items would change the combo box's edit text, so the text is saved first and
    // put back afterwards.
    const QString typed = m_project->currentText();
    m_project->clear();
    m_project->addItems(lookups::projectGroups(m_host.data().connection()));
    m_project->setEditText(typed);
    loadPanel();
    setPicking(m_picking);
}

void TFrm_Exhibition::setPicking(bool picking)
{
    m_picking = picking;
    m_pick->setVisible(picking);
    if (picking) {
        m_add->setEnabled(false);
        m_edit->setEnabled(false);
        m_del->setEnabled(false);
    }
}

void TFrm_Exhibition::reload(qint64 keepId)
{
    // Rows without a project group are listed too; a filter names one group exactly.
    QString sql = QStringLiteral("select * from T_Exhibition");
    // An empty filter lists every exhibition; a non-empty one is quoted as a literal by the
    // connection.
    if (!m_projectFilter.isEmpty())
        sql += QStringLiteral(" where ProjectName=") +
               m_host.data().connection().literal(m_projectFilter);
    // ExhibitionCode is the zero-padded key, so this order is the order of adding; F_ID breaks
    // ties between equal or empty codes.
    sql += QStringLiteral(" order by ExhibitionCode, F_ID");
    OpenSql(sql, m_list);
    // keepId 0 skips locating a row.
    if (keepId != 0)
        m_list.locate(QStringLiteral("F_ID"), keepId);
}

void TFrm_Exhibition::loadPanel()
{
    // A closed or empty list leaves the panel as it was, neither cleared nor loaded.
    if (!m_list.isOpen() || m_list.isEmpty())
        return;
    m_binder->load(m_list);
    // save compares the edited name against this loaded name to decide whether a duplicate check
    // is needed.
    m_loadedName = m_list.fieldText(QStringLiteral("ExhibitionName"));
}

void TFrm_Exhibition::clearPanel()
{
    m_binder->clear();
    const QDate today = Clock::instance().today();
    // All three date controls start at today's date, including the hidden signing date.
    for (const char* name : {"Date_Start", "Date_End", "Date_Sign"})
        findChild<QDateEdit*>(QString::fromLatin1(name))->setDate(today);
    m_project->setEditText(QString());
}

void TFrm_Exhibition::setMode(Mode mode)
{
    m_mode = mode;
    const bool browsing = mode == Mode::Browsing;
    m_panel->setEnabled(!browsing);
    // The grid stays usable while adding. During an edit it is disabled, because moving the cursor
    // would change the row the edit is saved to.
    m_grid->setEnabled(mode != Mode::Editing);
    m_save->setEnabled(!browsing);
    m_cancel->setEnabled(!browsing);
    if (!m_picking) {
        // While a row is being edited, 新增 would clear the panel under the edit and deleting
        // the row would leave the edit nowhere: both wait for 保存 or 取消.
        m_add->setEnabled(browsing);
        m_edit->setEnabled(mode != Mode::Editing);
        m_del->setEnabled(mode != Mode::Editing);
    }
    // Leaving the editing modes hides an open managers list without applying its ticks, since
    // toggleManagers is not called.
    if (browsing && !m_managerList->isHidden())
        m_managerList->hide();
}

void TFrm_Exhibition::message(const QString& text, QWidget* focus)
{
    ui::messageBox(this, QStringLiteral("询问"), text, QMessageBox::Information);
    if (focus)
        focus->setFocus();
}

void TFrm_Exhibition::add()
{
    // 新增 pressed again while adding just clears the panel once more.
    if (m_picking || m_mode == Mode::Editing)
        return;
    setMode(Mode::Adding);
    clearPanel();
    m_name->setFocus();
}

void TFrm_Exhibition::edit()
{
    if (m_picking || !m_list.isOpen() || m_list.isEmpty())
        return;
    setMode(Mode::Editing);
    // Reloads the current row, so input left over from an earlier cancelled edit is discarded.
    loadPanel();
    m_name->setFocus();
}

void TFrm_Exhibition::cancel()
{
    // The panel keeps the abandoned input until the next scroll or edit loads the row again.
    setMode(Mode::Browsing);
}

void TFrm_Exhibition::save()
{
    if (m_mode == Mode::Browsing)
        return;
    // An open managers list is applied first, so ticks made without closing the list are saved
    // too.
    if (!m_managerList->isHidden())
        toggleManagers();
    db::Connection& conn = m_host.data().connection();
    const QString name = m_name->text().trimmed();
    if (name.isEmpty())
        return message(QStringLiteral("请输入展会名称"), m_name);
    try {
        // While editing, an unchanged name skips the check; saveExhibition checks again anyway.
        // Adding compares against every exhibition (id 0), and editing compares against all but
        // the current row.
        if ((m_mode == Mode::Adding || name != m_loadedName) &&
            exhibition::nameTaken(
                conn, name,
                m_mode == Mode::Editing ? m_list.field(QStringLiteral("F_ID")).toLongLong() : 0))
            return message(exhibition::duplicateNameMessage(), m_name);
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    if (m_type->text().trimmed().isEmpty())
        return message(QStringLiteral("请输入展会类别名称"), m_type);
    // The binder's own checks run only after the two required fields are present.
    if (!m_binder->validate(this))
        return;

    qint64 id = 0;
    try {
        // The id comes from the current row, which the disabled grid keeps in place during an
        // edit.
        id = exhibition::saveExhibition(
            conn, m_mode == Mode::Editing ? m_list.field(QStringLiteral("F_ID")).toLongLong() : 0,
            m_binder->values());
    } catch (const exhibition::ExhibitionError& e) {
        return message(e.message(), m_name);
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    try {
        const Mode was = m_mode;
        m_mode = Mode::Adding; // the reload must not load the saved row over a cleared panel
        reload(id);
        m_mode = was;
    } catch (const std::exception& e) {
        showError(e, this);
    }
    // After an add, the panel is cleared for the next entry and the window stays in Adding. After
    // an edit, the window returns to browsing with the saved row shown.
    if (m_mode == Mode::Adding) {
        clearPanel();
        m_name->setFocus();
    } else {
        setMode(Mode::Browsing);
        loadPanel();
    }
}

void TFrm_Exhibition::remove()
{
    if (m_picking || m_mode == Mode::Editing || !m_list.isOpen() || m_list.isEmpty())
        return;
    if (ui::messageBox(this, QStringLiteral("询问"), QStringLiteral("您确定要删除这条展会记录吗?"),
                       QMessageBox::Information, QMessageBox::Yes | QMessageBox::No,
                       QMessageBox::No) != QMessageBox::Yes)
        return;
    const qint64 id = m_list.field(QStringLiteral("F_ID")).toLongLong();
    // The position is kept so that after the reload the cursor returns to the same place in the
    // list; qMin moves it to the end when the deleted row was the last.
    const int row = m_list.recNo();
    try {
        exhibition::deleteExhibition(m_host.data().connection(), id);
    } catch (const exhibition::ExhibitionError& e) {
        return message(e.message());
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    try {
        reload(0);
        if (!m_list.isEmpty())
            m_list.setRecNo(qMin(row, m_list.recordCount()));
        // While adding, the panel holds new input and is left alone.
        if (m_mode == Mode::Browsing)
            loadPanel();
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_Exhibition::print()
{
    ui::GridPrintOptions options;
    options.title = QStringLiteral("展会信息");
    options.marginsMm = QMarginsF(2, 2, 2, 2);
    ui::previewGrid(*m_grid, options);
}

void TFrm_Exhibition::pick()
{
    if (!m_picking || !m_list.isOpen() || m_list.isEmpty())
        return;
    // Code and name are stored before accept so the caller can read them after the dialog closes.
    m_chosenCode = m_list.fieldText(QStringLiteral("ExhibitionCode"));
    m_chosenName = m_list.fieldText(QStringLiteral("ExhibitionName"));
    accept();
}

void TFrm_Exhibition::toggleManagers()
{
    // Does nothing unless the panel is open for adding or editing.
    if (!m_managers->isEnabled() || !m_panel->isEnabled())
        return;
    if (m_managerList->isHidden()) {
        // The names already chosen come ticked, also those no longer active users.
        QStringList chosen = exhibition::splitManagers(m_managers->text());
        m_managerList->clear();
        try {
            QSqlQuery q = m_host.data().connection().query(
                QStringLiteral("select UserName from Admin where IsUser=1 order by UserID"));
            while (q.next()) {
                const QString user = q.value(0).toString();
                auto* item = new QListWidgetItem(user, m_managerList);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(chosen.removeAll(user) > 0 ? Qt::Checked : Qt::Unchecked);
            }
        } catch (const std::exception& e) {
            showError(e, this);
            return;
        }
        for (const QString& user : chosen) {
            auto* item = new QListWidgetItem(user, m_managerList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        // The list floats over the dialog just below the managers field, as wide as the field,
        // instead of taking a place in the layout.
        const QPoint below = m_managers->mapTo(this, QPoint(0, m_managers->height()));
        m_managerList->setGeometry(below.x(), below.y(), m_managers->width(), 140);
        m_managerList->show();
        m_managerList->raise();
        m_managerList->setFocus();
        return;
    }
    // Closing writes the ticked names in list order: active users by UserID, then the leftover
    // names.
    QStringList names;
    for (int i = 0; i < m_managerList->count(); ++i)
        if (m_managerList->item(i)->checkState() == Qt::Checked)
            names << m_managerList->item(i)->text();
    m_managerList->hide();
    m_managers->setText(exhibition::joinManagers(names));
    m_managers->setCursorPosition(int(m_managers->text().size()));
    m_managers->setFocus();
}

void TFrm_Exhibition::pickType()
{
    auto& codes = m_host.windows().pickers().code;
    // Without a registered code picker, a double click does nothing; the field can still be filled
    // by typing.
    if (!codes.registered() || !m_type->isEnabled() || !m_panel->isEnabled())
        return;
    try {
        // multiple = true lets several types be chosen and returned as one text; current passes
        // the field's present text.
        if (const auto picked = codes(m_host, {.kind = codeItemText(CodeKind::ExhibitionType),
                                               .multiple = true,
                                               .current = m_type->text()}))
            m_type->setText(picked->text);
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

bool TFrm_Exhibition::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the list closes it as the button does; a click on the button closes it itself.
    if (watched == m_managerList && event->type() == QEvent::FocusOut &&
        !m_managerList->isHidden() && !m_managersButton->underMouse())
        toggleManagers();
    return QDialog::eventFilter(watched, event);
}

} // namespace crm::client
