#pragma once

#include "common/db/Dataset.h"

#include <QDialog>

#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QWidget;

namespace crm::ui {
class DataGrid;
class FormBinder;
} // namespace crm::ui

namespace crm::client {

class WindowHost;

// "展会管理": the exhibitions are listed, added, edited, deleted and printed here. In picking
// mode (the tool button "选定" shown) it returns the chosen exhibition instead. It works on the
// data module's shared Qry_Exhibition and writes through the exhibition store.
class TFrm_Exhibition : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Browsing, Adding, Editing };

    explicit TFrm_Exhibition(WindowHost& host, QWidget* parent = nullptr);
    ~TFrm_Exhibition() override;

    // Lists the exhibitions, fills the project list and loads the current row; failures
    // propagate.
    void prepare();
    void setPicking(bool picking);
    // Empty: every exhibition; else those of this project group.
    void setProjectFilter(const QString& project) { m_projectFilter = project; }

    Mode mode() const { return m_mode; }
    QString chosenCode() const { return m_chosenCode; }
    QString chosenName() const { return m_chosenName; }
    ui::DataGrid* grid() const { return m_grid; }

public Q_SLOTS:
    void add();
    void edit();
    void cancel();
    void save();
    void remove();
    void print();
    void pick();
    void toggleManagers(); // the managers' check list: open it, or take its ticks and close it

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reload(qint64 keepId);
    void loadPanel();
    void clearPanel();
    void setMode(Mode mode);
    void pickType();
    void message(const QString& text, QWidget* focus = nullptr);

    WindowHost& m_host;
    db::Dataset& m_list; // Qry_Exhibition
    Mode m_mode = Mode::Browsing;
    bool m_picking = false;
    QString m_projectFilter;
    QString m_loadedName;
    QString m_chosenCode;
    QString m_chosenName;

    QAction* m_add;
    QAction* m_edit;
    QAction* m_del;
    QAction* m_save;
    QAction* m_cancel;
    QAction* m_print;
    QAction* m_pick;
    QAction* m_exit;
    QWidget* m_panel;
    QLineEdit* m_name;
    QComboBox* m_project;
    QLineEdit* m_type;
    QLineEdit* m_managers;
    QToolButton* m_managersButton;
    QListWidget* m_managerList;
    ui::DataGrid* m_grid;
    std::unique_ptr<ui::FormBinder> m_binder;
};

} // namespace crm::client
