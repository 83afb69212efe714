/*
 * A dialog over the T_Stow folder table that either manages folders or, after setPicking(true),
 * returns one as a PickedFolder. prepare must run before the dialog is used: it fills the user
 * list, attaches the grid and loads the rows. A Mode value drives the form. In Browse, rowChanged
 * copies the current row into the fields; Adding and Editing lock the grid and leave the fields to
 * the user until save or cancelEdit return to Browse. Writes go through the favourites store
 * functions, which return refusal text for rule failures and throw for database errors.
 */
#include "client/customers/TFrm_Stow.h"

#include "client/core/BuildInfo.h"
#include "client/core/Helpers.h"
#include "client/core/Lookups.h"
#include "client/customers/FolderStore.h"
#include "common/SqlText.h"
#include "common/ui/DataGrid.h"
#include "common/ui/FormKit.h"
#include "common/ui/Ports.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace crm::client {

// buildLayout creates the buttons, so the connections must come after it. A double click picks
// only in picking mode, and every current-row change of m_folders refills the fields.
TFrm_Stow::TFrm_Stow(db::Connection& conn, const SessionContext& session, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_session(session), m_folders(&conn),
      m_name(ui::lineEdit(QStringLiteral("E_Name"), this)),
      m_user(ui::comboBox(QStringLiteral("Combo_User"), false, this)),
      m_remark(ui::lineEdit(QStringLiteral("E_Mem"), this)),
      m_grid(
          ui::named(new ui::DataGrid(this, ui::DataGrid::Kind::Plain), QStringLiteral("Grid_Stow")))
{
    setObjectName(QStringLiteral("Frm_Stow"));
    setWindowTitle(QStringLiteral("收藏夹管理"));
    buildLayout();
    connect(m_add, &QPushButton::clicked, this, &TFrm_Stow::addFolder);
    connect(m_edit, &QPushButton::clicked, this, &TFrm_Stow::editFolder);
    connect(m_delete, &QPushButton::clicked, this, &TFrm_Stow::deleteFolder);
    connect(m_save, &QPushButton::clicked, this, &TFrm_Stow::save);
    connect(m_cancel, &QPushButton::clicked, this, &TFrm_Stow::cancelEdit);
    connect(m_select, &QPushButton::clicked, this, &TFrm_Stow::pick);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &ui::DataGrid::rowDoubleClicked, this, [this] {
        if (m_picking)
            pick();
    });
    connect(&m_folders, &db::Dataset::currentChanged, this, [this] { rowChanged(); });
}

TFrm_Stow::~TFrm_Stow() = default;

void TFrm_Stow::buildLayout()
{
    resize(560, 400);
    ui::ButtonRow tools;
    m_add = tools.add(QStringLiteral("Btn_Add"), QStringLiteral("   增加  "),
                      ui::ButtonRole::Normal, this);
    m_edit =
        tools.add(QStringLiteral("Btn_Edit"), QStringLiteral("编辑"), ui::ButtonRole::Normal, this);
    m_delete = tools.add(QStringLiteral("Btn_Delete"), QStringLiteral("删除"),
                         ui::ButtonRole::Destructive, this);
    m_select = tools.add(QStringLiteral("Btn_Select"), QStringLiteral("选定"),
                         ui::ButtonRole::Normal, this);
    m_save = tools.add(QStringLiteral("Btn_Save"), QStringLiteral("保存"), ui::ButtonRole::Default,
                       this);
    m_cancel = tools.add(QStringLiteral("Btn_Cancel"), QStringLiteral("取消"),
                         ui::ButtonRole::Normal, this);
    m_exit = tools.add(QStringLiteral("Btn_Exit"), QStringLiteral("  退出  "),
                       ui::ButtonRole::Normal, this);
    // 选定 stays hidden until setPicking shows it.
    m_select->setVisible(false);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setLayout(ui::formRows({{QStringLiteral("收藏夹名称"), m_name},
                                   {QStringLiteral("业务员"), m_user},
                                   {QStringLiteral("备注"), m_remark}}));

    m_grid->addColumn({.field = QStringLiteral("F_Name"),
                       .title = QStringLiteral("收藏夹名称"),
                       .width = 160,
                       .footer = ui::FooterKind::Text,
                       .footerText = QStringLiteral("合计")});
    m_grid->addColumn({.field = QStringLiteral("F_User"),
                       .title = QStringLiteral("业务员"),
                       .width = 100,
                       .footer = ui::FooterKind::Count});
    m_grid->addColumn(
        {.field = QStringLiteral("F_Mem"), .title = QStringLiteral("备注"), .width = 240});
    // The grid is only for browsing; changes go through the fields above it and the store
    // functions.
    m_grid->setReadOnly(true);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(tools.layout());
    outer->addWidget(panel);
    outer->addWidget(m_grid, 1);
    // Sets the first enabled state of the buttons before any rows are loaded.
    setEditing(Mode::Browse);
}

bool TFrm_Stow::superAdmin() const
{
    return m_session.isSuperAdmin();
}

// Only the button changes here. prepare and reload read m_picking for the user choice and the row
// filter, so call this before prepare.
void TFrm_Stow::setPicking(bool picking)
{
    m_picking = picking;
    m_select->setVisible(picking);
}

// The store calls are not wrapped, so a database error reaches the caller.
void TFrm_Stow::prepare()
{
    m_user->clear();
    m_user->addItems(lookups::activeUsers(m_conn));
    // Only a super administrator keeps folders for others; a picker offers the own ones, as
    // the customer editor files its customer under the current user.
    m_user->setEnabled(superAdmin() && m_session.permit != 1);
    // A super administrator who is managing folders keeps whatever the list selects. Anyone
    // picking starts on their own name, even when the list stays enabled.
    if (!superAdmin() || m_session.permit == 1 || m_picking)
        m_user->setCurrentIndex(m_user->findText(m_session.userName));
    // The dataset is attached here rather than in the constructor, so the grid first sees it once
    // its query is set.
    m_grid->setDataset(&m_folders);
    reload(0);
    setEditing(Mode::Browse);
}

void TFrm_Stow::reload(qint64 keepId)
{
    // Only a super administrator who is managing sees every folder. Otherwise the owner must match
    // the user with case and surrounding spaces ignored on both sides, so a stored " abc" matches
    // user "ABC".
    const bool all = superAdmin() && !m_picking;
    m_folders.setSql(all ? QStringLiteral("select * from T_Stow order by F_ID")
                         : QStringLiteral("select * from T_Stow where lower(trim(F_User))="
                                          "lower(%1) order by F_ID")
                               .arg(sql::q(m_session.userName.trimmed())));
    m_folders.open();
    // A positive id moves back to that folder after the reload; 0 keeps wherever open left the
    // cursor. rowChanged is then called directly so the fields follow the reloaded row.
    if (keepId > 0)
        m_folders.locate(QStringLiteral("F_ID"), keepId);
    rowChanged();
}

qint64 TFrm_Stow::currentId() const
{
    // Returns 0 for an empty list, which save passes on for an edit.
    return m_folders.isEmpty() ? 0 : m_folders.field(QStringLiteral("F_ID")).toLongLong();
}

void TFrm_Stow::rowChanged()
{
    // Outside Browse the fields hold the user's input, so a row change must not overwrite it.
    if (m_mode != Mode::Browse)
        return;
    if (m_folders.isEmpty()) {
        m_name->clear();
        m_remark->clear();
        return;
    }
    m_name->setText(m_folders.fieldText(QStringLiteral("F_Name")).trimmed());
    const QString user = m_folders.fieldText(QStringLiteral("F_User")).trimmed();
    if (m_user->findText(user) < 0)
        m_user->addItem(user); // a user disabled since
    // The lookup always finds the owner here, because the line above adds a missing name.
    m_user->setCurrentIndex(m_user->findText(user));
    m_remark->setText(m_folders.fieldText(QStringLiteral("F_Mem")));
}

// Add and edit also need the matching session right. Delete and select need only Browse mode.
void TFrm_Stow::setEditing(Mode mode)
{
    m_mode = mode;
    const bool editing = mode != Mode::Browse;
    m_add->setEnabled(!editing && m_session.right(Right::AddCustomers));
    m_edit->setEnabled(!editing && m_session.right(Right::EditCustomers));
    m_delete->setEnabled(!editing);
    m_select->setEnabled(!editing);
    m_grid->setEnabled(!editing);
    m_save->setEnabled(editing);
    m_cancel->setEnabled(editing);
}

void TFrm_Stow::message(const QString& text)
{
    ui::messageBox(this, appTitle(), text, QMessageBox::NoIcon, QMessageBox::Ok);
}

void TFrm_Stow::addFolder()
{
    if (!m_session.right(Right::AddCustomers))
        return;
    setEditing(Mode::Adding);
    m_edit->setEnabled(false);
    m_name->clear();
    m_remark->clear();
    // A new folder starts owned by the current user, whatever row was shown.
    m_user->setCurrentIndex(m_user->findText(m_session.userName));
    m_name->setFocus();
}

void TFrm_Stow::editFolder()
{
    if (!m_session.right(Right::EditCustomers) || m_folders.isEmpty())
        return;
    setEditing(Mode::Editing);
    m_name->setFocus();
}

// For an add, id is passed by pointer so addFolder can return the new folder's id; an edit uses
// the current row's id. A non-empty refusal is shown and the mode stays, so the user can correct
// the input.
void TFrm_Stow::save()
{
    const favourites::FolderValues values{m_name->text(), m_user->currentText(), m_remark->text()};
    qint64 id = m_mode == Mode::Editing ? currentId() : 0;
    QString refused;
    try {
        refused = m_mode == Mode::Adding ? favourites::addFolder(m_conn, values, &id)
                                         : favourites::updateFolder(m_conn, id, values);
    } catch (const std::exception& e) {
        showError(e, this);
        return;
    }
    if (!refused.isEmpty()) {
        message(refused);
        return;
    }
    // Browse is set before the reload because rowChanged ignores other modes; this way the fields
    // show the saved row.
    setEditing(Mode::Browse);
    try {
        reload(id);
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_Stow::cancelEdit()
{
    setEditing(Mode::Browse);
    rowChanged();
}

void TFrm_Stow::deleteFolder()
{
    if (m_folders.isEmpty())
        return;
    if (!ui::confirmDestructive(this, QStringLiteral("删除记录"),
                                QStringLiteral("您确定要删除这条记录吗？"),
                                QMessageBox::Information))
        return;
    try {
        // Even when the store refuses and its message is shown, the list is reloaded and starts
        // again at its default row.
        const QString refused = favourites::deleteFolder(m_conn, currentId());
        if (!refused.isEmpty())
            message(refused);
        reload(0);
    } catch (const std::exception& e) {
        showError(e, this);
    }
}

void TFrm_Stow::pick()
{
    if (!m_picking || m_folders.isEmpty())
        return;
    // Hands back the current row's id and trimmed name, then closes the dialog as accepted.
    m_picked = PickedFolder{currentId(), m_folders.fieldText(QStringLiteral("F_Name")).trimmed()};
    accept();
}

} // namespace crm::client
