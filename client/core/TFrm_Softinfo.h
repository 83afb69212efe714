#pragma once

#include "client/core/SessionContext.h"
#include "common/db/Connection.h"
#include "common/db/Dataset.h"
#include "common/ui/FieldBinding.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace crm::client {

// System settings ("用户信息设置"): the organiser's company record, the service-module
// switches, the default contact cycle, and which editor fields must be filled in or are shown.
class TFrm_Softinfo : public QDialog
{
    Q_OBJECT
public:
    // companyRecord is the data module's open Info row (Qry_Custom); without one the window
    // reads the row itself.
    TFrm_Softinfo(db::Connection& conn, SessionContext& session, QWidget* parent = nullptr,
                  db::Dataset* companyRecord = nullptr);
    ~TFrm_Softinfo() override;

    // Called after the switches were stored and loaded into the session, so that the running
    // main window shows or hides its summary commands at once.
    void setModulesChanged(std::function<void()> fn) { m_modulesChanged = std::move(fn); }
    // Fills the window; failing statements propagate.
    void prepare();

    // Creates, prepares and shows the window modally (the command M_Company).
    static int showModal(db::Connection& conn, SessionContext& session, QWidget* parent = nullptr,
                         db::Dataset* companyRecord = nullptr,
                         std::function<void()> modulesChanged = {});

    // The Info columns of the nine switches, in the session's module order.
    static const std::array<const char*, kModuleCount>& moduleColumns();
    // The company record's fields: control, column, kind, byte limit, caption.
    static const ui::BindingTable& companyBindings();

public Q_SLOTS:
    void confirm(); // "确定(&Y)"

private:
    struct Entry
    {
        qint64 id;
        QString control;
        QString meaning;
    };

    void buildLayout();
    void fillCompany();
    void fillMustFields();
    void fillShownFields();
    void reloadModules();

    db::Connection& m_conn;
    SessionContext& m_session;
    std::unique_ptr<db::Dataset> m_ownRecord;
    db::Dataset* m_company;
    std::function<void()> m_modulesChanged;
    std::vector<Entry> m_mustEntries;
    std::vector<Entry> m_shownEntries;

    QTabWidget* m_tabs;
    QLineEdit* m_name;
    QLineEdit* m_contact;
    QLineEdit* m_address;
    QLineEdit* m_postcode;
    QLineEdit* m_tel;
    QLineEdit* m_fax;
    QSpinBox* m_day;
    std::array<QCheckBox*, kModuleCount> m_modules{};
    QListWidget* m_mustList;
    QListWidget* m_shownList;
    QPushButton* m_ok;
    QPushButton* m_exit;
    std::unique_ptr<ui::FormBinder> m_binder;
};

} // namespace crm::client
