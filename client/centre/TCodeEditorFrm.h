#pragma once

#include "common/db/Connection.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace crm::ui {
class FormBinder;
}

namespace crm::client {

// The row editor of the code centre ("编码编辑器"): the name of a code and, for the lists that
// have one, its attribute (project group, hotel address or exchange rate). 确定 writes the row
// and closes with OK only after the write committed; a failure is shown and the editor stays.
class TCodeEditorFrm : public QDialog
{
    Q_OBJECT
public:
    // code 0: a new row of the item; otherwise the row is loaded by its code (load()).
    TCodeEditorFrm(db::Connection& conn, int item, qint64 code, QWidget* parent = nullptr);
    ~TCodeEditorFrm() override;

    // Reads the row being edited and the project groups; failures propagate.
    void load();
    qint64 code() const { return m_code; } // after OK: the code written

public Q_SLOTS:
    void confirm(); // 确定

private:
    QString attributeText() const;
    bool readRate(QString* rate);

    db::Connection& m_conn;
    int m_item;
    qint64 m_code;
    QLineEdit* m_name;
    QComboBox* m_project;
    QLineEdit* m_address;
    QLineEdit* m_rate;
    QPushButton* m_ok;
    std::unique_ptr<ui::FormBinder> m_binder;
};

} // namespace crm::client
