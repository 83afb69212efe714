#pragma once

#include "client/core/SessionContext.h"
#include "common/db/Connection.h"
#include "common/db/Dataset.h"

#include <QDialog>
#include <QList>

#include <functional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace crm::ui {
class DataGrid;
}

namespace crm::client {

// "选择客户": searches customers and hands the chosen one back. Three uses: picking one customer
// (a parent company), listing duplicates found by the caller (search panel hidden), and adding
// branches to a parent (the pop-up command "新增分公司" writes the selected rows).
class TFrm_SelectCust : public QDialog
{
    Q_OBJECT
public:
    TFrm_SelectCust(db::Connection& conn, const SessionContext& session, QWidget* parent = nullptr);
    ~TFrm_SelectCust() override;

    // SQL appended to every search (" and ..."); the caller's own text.
    void setExtraCondition(const QString& condition) { m_extra = condition; }
    // Branch mode: the customers selected become branches of this one (named as its row is, not
    // by the caller's copy of the name). Only customers the user may change and that have no
    // parent yet are searched, never the parent itself.
    void setBranchParent(qint64 code, const QString& name);
    // Duplicate list: hides the search panel and lists these customers.
    void showDuplicates(const QList<qint64>& codes);
    // Run after branches were written (the caller refreshes its customer list).
    void setAfterBranches(std::function<void()> refresh) { m_afterBranches = std::move(refresh); }

    QString chosenCode() const { return m_chosenCode; }
    QString chosenName() const { return m_chosenName; }
    db::Dataset& results() { return m_results; }
    ui::DataGrid* grid() const { return m_grid; }

public Q_SLOTS:
    void search();      // "查询(&S)"
    void addBranches(); // "新增分公司"
    void choose(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString branchCondition() const;

    db::Connection& m_conn;
    const SessionContext& m_session;
    db::Dataset m_results;
    QString m_extra;
    qint64 m_parentCode = 0;
    QString m_chosenCode;
    QString m_chosenName;
    std::function<void()> m_afterBranches;

    QGroupBox* m_panel;
    QLineEdit* m_code;
    QLineEdit* m_name;
    QCheckBox* m_fuzzy;
    QLineEdit* m_address;
    QPushButton* m_search;
    QPushButton* m_exit;
    QWidget* m_listButtons; // the duplicate list's own 确定 and 退出, under the grid
    QLabel* m_more;
    ui::DataGrid* m_grid;
    QAction* m_addBranch;
};

} // namespace crm::client
