#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace crm::db {
class Connection;
}

namespace crm::client {

// Fills every live customer's main-contact name from its contacts in one run.
class TFrm_CustomMain : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_CustomMain(db::Connection& conn, QWidget* parent = nullptr);

    void start(); // 开始(&B)

private:
    db::Connection& m_conn;
    QLabel* m_label;
    QProgressBar* m_progress;
    QPushButton* m_start;
};

} // namespace crm::client
