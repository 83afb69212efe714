#pragma once

#include "common/db/Connection.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace crm::client {

// "选择显示的字段": which configured columns of a grid (table key "custom" or "contact") are
// shown. 确定 writes every entry in one transaction, by row key; the window stays open.
class TFrm_FieldShow : public QDialog
{
    Q_OBJECT
public:
    TFrm_FieldShow(db::Connection& conn, const QString& tableKey, QWidget* parent = nullptr);
    ~TFrm_FieldShow() override;

    // Fills both lists; failures propagate.
    void load();
    const QString& tableKey() const { return m_tableKey; }

public Q_SLOTS:
    void moveRight();    // ">"
    void moveAllRight(); // ">>"
    void moveLeft();     // "<"
    void moveAllLeft();  // "<<"
    void confirm();      // 确定

private:
    void move(QListWidget* from, QListWidget* to, bool all);
    void updateButtons();

    db::Connection& m_conn;
    QString m_tableKey;
    QListWidget* m_src;
    QListWidget* m_dst;
    QPushButton* m_right;
    QPushButton* m_allRight;
    QPushButton* m_left;
    QPushButton* m_allLeft;
};

} // namespace crm::client
