#pragma once

#include "client/core/SessionContext.h"
#include "client/rights/RightsModel.h"
#include "client/rights/RightsStore.h"
#include "common/db/Connection.h"
#include "common/ui/FieldBinding.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTreeWidget;

namespace crm::client {

// The rights editor: one account (its fields, its rights, the customer groups it works on and
// those it may see) or one role's default rights. Opened modally from the user list.
class TFrm_UserRight : public QDialog
{
    Q_OBJECT
public:
    TFrm_UserRight(db::Connection& conn, SessionContext& session, QWidget* parent = nullptr);
    ~TFrm_UserRight() override;

    // Runs before the window is shown: mode "User" (an account) or "Part" (a role), whether a
    // new account is made, and the UserID or PartID to edit. Failing statements propagate.
    void prepare(const QString& mode, bool adding, qint64 id);
    void setIndustryCode(const QString& code) { m_industry = code; } // before prepare()
    // Called after a save so that the user list shows the stored accounts.
    void setUserListChanged(std::function<void()> fn) { m_userListChanged = std::move(fn); }

    // Creates, prepares and shows the editor modally; returns the dialog's result.
    static int showModal(db::Connection& conn, SessionContext& session, const QString& mode,
                         bool adding, qint64 id, QWidget* parent = nullptr,
                         std::function<void()> userListChanged = {});

    bool isRoleMode() const { return m_roleMode; }
    bool isAdding() const { return m_adding; }

    // The account's fields: control, column, kind, byte limit, caption.
    static const ui::BindingTable& accountBindings();

public Q_SLOTS:
    void save();       // "保存"
    void roleChosen(); // the role list's change

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void fillLists();
    void openRole(qint64 partId);
    void openNewUser();
    void openUser(qint64 userId);
    void showUserRights();
    std::vector<RightRow> readUserRights();
    std::vector<RightRow> listedRows(const std::vector<RightRow>& all) const;
    std::vector<RightRow> chosenRoleRights() const;
    void setRoleText(const QString& role);
    void setProjectText(const QString& project);
    void selectAllToggled(bool on);
    void invertToggled(bool on);
    bool checkNewUser();
    void refuse(const QString& text, QWidget* field);
    void saveRole();
    bool saveNewUser();
    void saveUser();
    rights::AccountChange collectAccount() const;
    QString typedName() const;

    db::Connection& m_conn;
    SessionContext& m_session;
    QString m_industry;
    std::function<void()> m_userListChanged;
    bool m_roleMode = false;
    bool m_adding = false;
    qint64 m_id = 0;
    int m_loading = 0; // the window is setting its own fields: change events do nothing
    QString m_accountName;
    QString m_roleName;
    // A role chosen in this window: its default rights, all of them in order, waiting for
    // 保存 to replace the account's rows. Nothing is written before then.
    std::optional<std::vector<RightRow>> m_roleRights;

    QTabWidget* m_tabs;
    QWidget* m_userPage;
    QWidget* m_userRightPage;
    QWidget* m_limitsPage;
    QWidget* m_allLimitsPage;
    QWidget* m_partPage;
    QWidget* m_partRightPage;
    QLineEdit* m_name;
    QLineEdit* m_password;
    QComboBox* m_role;
    QComboBox* m_project;
    QLineEdit* m_remark;
    QCheckBox* m_projectFlag;
    QCheckBox* m_disabled;
    QCheckBox* m_onlyExhibit;
    QTableView* m_userGrid;
    RightsModel* m_userRights;
    QCheckBox* m_selectAll;
    QCheckBox* m_invert;
    QTreeWidget* m_limits;
    QTreeWidget* m_allLimits;
    QLineEdit* m_partName;
    QLineEdit* m_partRemark;
    QTableView* m_partGrid;
    RightsModel* m_partRights;
    QPushButton* m_save;
    QPushButton* m_exit;
    std::unique_ptr<ui::FormBinder> m_binder; // made once the controls are laid out
};

} // namespace crm::client
