#pragma once

#include "client/core/SessionContext.h"
#include "common/db/Connection.h"
#include "common/db/Dataset.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace crm::ui {
class DataGrid;
}

namespace crm::client {

// "查询": the exhibition search through which the service editors, the summaries and the
// customer windows choose an exhibition. A user who may not cross project groups sees only
// the exhibitions of the own group.
class TfrmSearchExhibit : public QDialog
{
    Q_OBJECT
public:
    TfrmSearchExhibit(db::Connection& conn, const SessionContext& session,
                      QWidget* parent = nullptr);
    ~TfrmSearchExhibit() override;

    // Sets the dates and lists the exhibitions the user may choose from; failures propagate.
    void prepare();

    QString chosenName() const { return m_chosenName; }
    QString chosenCode() const { return m_chosenCode; }
    ui::DataGrid* grid() const { return m_grid; }
    db::Dataset& results() { return m_list; }

public Q_SLOTS:
    void search(); // "查询"
    void choose(int row);

private:
    db::Connection& m_conn;
    const SessionContext& m_session;
    db::Dataset m_list;
    QString m_chosenName;
    QString m_chosenCode;
    QComboBox* m_type;
    QComboBox* m_project;
    QLineEdit* m_year;
    QCheckBox* m_useStart;
    QDateEdit* m_start;
    QCheckBox* m_useEnd;
    QDateEdit* m_end;
    ui::DataGrid* m_grid;
};

} // namespace crm::client
