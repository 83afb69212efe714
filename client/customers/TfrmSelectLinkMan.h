#pragma once

#include <QDialog>
#include <QStringList>

class QButtonGroup;

namespace crm::client {

// Which contacts an export includes: 1 all, 2 main contacts only, 3 none.
class TfrmSelectLinkMan : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectLinkMan(QWidget* parent = nullptr);

    // The e-mail export words the three choices its own way.
    void setItems(const QStringList& three);
    // Item index + 1 after OK, 3 after any other close.
    int choice() const;

private:
    QButtonGroup* m_group;
};

} // namespace crm::client
