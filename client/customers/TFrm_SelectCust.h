#pragma once

#include "client/core/SessionContext.h"
#include "common/db/Connection.h"
#include "common/db/Dataset.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace crm::db {
class PageReader;
}

namespace crm::ui {
class DataGrid;
}

namespace crm::client {

// "选择客户": searches customers and hands the chosen one back. Three uses: picking one customer
// (a parent company), listing duplicates found by the caller (search panel hidden), and adding
// branches to a parent (the pop-up command "新增分公司" writes the selected rows).
//
// On the screen, a search runs on a thread of its own (a PageReader on the connection's
// settings): the dialog stays responsive, the grid shows the wait cursor and the rows it
// listed, and a newer search stops the older one. A dialog that is not shown (driven by
// code, no user waiting on it) reads at once.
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

    QString chosenCode() const { return m_chosenCode; }
    QString chosenName() const { return m_chosenName; }
    db::Dataset& results() { return m_results; }
    ui::DataGrid* grid() const { return m_grid; }
    // A search is being read; searched() follows when its rows are listed (or it failed).
    bool searching() const;

Q_SIGNALS:
    void searched();

public Q_SLOTS:
    void search();      // "查询(&S)"
    void addBranches(); // "新增分公司"
    void choose(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString branchCondition() const;
    void resultsRead(bool more);
    void showMore(bool more);

    db::Connection& m_conn;
    const SessionContext& m_session;
    db::Dataset m_results;
    QString m_extra;
    qint64 m_parentCode = 0;
    QString m_chosenCode;
    QString m_chosenName;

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
    std::unique_ptr<db::PageReader> m_reader; // made at the first search on the screen
};

} // namespace crm::client
