#pragma once

#include "common/db/Connection.h"

#include <QDialog>

#include <vector>

class QAction;
class QTabWidget;

namespace crm::client {

namespace centre {
class BaseCodeModel;
class BaseCodeView;
} // namespace centre

// The base codes ("基本代码管理"): one page per single-purpose name table, edited in place.
// A name is written when its cell edit ends; a new row (添加) once a name was typed into it.
// After the words that key names leave out changed, closing the page or the window offers to
// recompute every customer's key name.
class TFrm_Other : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Other(db::Connection& conn, QWidget* parent = nullptr);
    ~TFrm_Other() override;

    // Activates the first page and reads it; failures propagate.
    void prepare();
    int currentPage() const;
    centre::BaseCodeModel* model(int page) const;
    centre::BaseCodeView* view(int page) const;

public Q_SLOTS:
    void addRow();    // 添加
    void deleteRow(); // 删除
    void refresh();   // 刷新
    void done(int result) override;

private:
    void pageChanged(int page);
    void leavePage(int page);
    void load(int page);
    void offerKeyNameRecompute();

    db::Connection& m_conn;
    QTabWidget* m_pages;
    std::vector<centre::BaseCodeModel*> m_models;
    std::vector<centre::BaseCodeView*> m_views;
    int m_page = -1;
    bool m_keyWordsChanged = false;
};

} // namespace crm::client
