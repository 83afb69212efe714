#pragma once

#include "client/centre/CustomerListComposer.h"

#include <QDialog>
#include <QList>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimeEdit;

namespace crm::client {

class WindowHost;

// Whatever shows the two customer lists (the customer information centre): it takes the
// statements of the main list and the project-group list, opens both, and throws when a
// statement fails.
class CustomerListTarget
{
public:
    virtual ~CustomerListTarget() = default;
    virtual void showCustomerLists(const QString& mainSql, const QString& projectSql) = 0;
};

// 客户信息查询: the modeless combined search. 搜索 composes both lists' statements from the
// criteria, hands them to the target and hides the dialog; the criteria stay until 清空.
class TFrm_S_Cust : public QDialog
{
    Q_OBJECT
public:
    using TargetFn = std::function<CustomerListTarget*()>;
    TFrm_S_Cust(WindowHost& host, TargetFn target, QWidget* parent = nullptr);

    // Refills the user lists and fixes 业务员 for a user who may not see every customer; run
    // each time the dialog is shown.
    void prepareShow();
    void clearCriteria();
    centre::CombinedSearch criteria() const;
    // The two statements of the current criteria (main list, project-group list).
    std::pair<QString, QString> statements() const;
    bool search();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillCombo(QComboBox* combo, const QString& table);
    void pickExhibition(QLineEdit* edit);
    void pickGood();
    void pickGroup();

    WindowHost& m_host;
    TargetFn m_target;
    QLineEdit *m_cate, *m_custCode, *m_custName, *m_name1, *m_exhibitName, *m_communion, *m_huiKan,
        *m_showCode, *m_good, *m_address, *m_postCode, *m_exhibitNeeded, *m_city, *m_intro, *m_tel,
        *m_fax, *m_url, *m_email;
    QComboBox *m_project, *m_type, *m_country, *m_province, *m_from, *m_user, *m_shareUser;
    QDateEdit* m_dates[7] = {}; // DateTimePicker1 ... DateTimePicker6 (index 0 unused)
    QCheckBox* m_dateChecks[7] = {};
    QTimeEdit* m_times[5] = {}; // D_Time1 ... D_Time4
    QRadioButton* m_review[4] = {};
    QCheckBox *m_notShared, *m_shared;
    QLabel* m_neededLabel = nullptr;
    QList<QWidget*>
        m_exhibitPanel; // criteria 已参加展会 to 展位签约日期, hidden in the generic build
};

} // namespace crm::client
