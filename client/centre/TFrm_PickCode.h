#pragma once

#include "client/core/Domain.h"
#include "client/core/Pickers.h"
#include "common/db/Connection.h"
#include "common/db/Dataset.h"

#include <QDialog>

#include <memory>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolBar;
class QWidget;

namespace crm::ui {
class DataGrid;
}

namespace crm::client {

// The code centre: one list of T_Code, kept (添加, 修改, 删除) in managing mode, or picked from
// (选定) in picking mode, one entry or several joined with "，".
class TFrm_PickCode : public QDialog
{
    Q_OBJECT
public:
    // A window for the code list kind, its rows read. A missing kind (or an item number that
    // names none) shows "异常访问!请返回." and gives no window. Query failures propagate.
    static std::unique_ptr<TFrm_PickCode>
    forManaging(db::Connection& conn, std::optional<CodeKind> kind, QWidget* parent);
    static std::unique_ptr<TFrm_PickCode> forManaging(db::Connection& conn, const QString& item,
                                                      QWidget* parent);
    static std::unique_ptr<TFrm_PickCode>
    forPicking(db::Connection& conn, const CodePickRequest& request, QWidget* parent);
    ~TFrm_PickCode() override;

    int item() const { return m_item; }
    bool picking() const { return m_picking; }
    // After 选定: the current row's code, name (or the collected names) and attribute.
    PickedCode picked() const { return m_picked; }

    void reopen(); // re-reads the list; failures propagate

public Q_SLOTS:
    void addCode();
    void editCode();
    void deleteCode();
    void pick();         // 选定
    void activateRow();  // double-click or Enter on a row
    void clearChoices(); // 清空

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFrm_PickCode(db::Connection& conn, int item, const QString& projectGroup, bool picking,
                  bool multiple, QWidget* parent);
    void buildGrid();
    void openEditor(qint64 code);
    void reopenShowingErrors();
    qint64 currentCode() const;

    db::Connection& m_conn;
    int m_item;
    QString m_projectGroup;
    bool m_picking;
    bool m_multiple; // the multiple choice is offered
    db::Dataset m_codes;
    ui::DataGrid* m_grid;
    QToolBar* m_toolBar;
    QAction* m_add;
    QAction* m_edit;
    QAction* m_delete;
    QAction* m_pick;
    QAction* m_return;
    QWidget* m_multiPanel;
    QLineEdit* m_choices;
    QCheckBox* m_multi;
    QPushButton* m_clear;
    PickedCode m_picked;
};

} // namespace crm::client
