#pragma once

#include "common/OnlineSessions.h"

#include <QAbstractTableModel>

namespace crm::server {

// The console's online-user list: 序号, 用户名, 登录时间, 在线时长, 备注.
class OnlineUserModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setUsers(QList<sessions::OnlineUser> users);
    const QList<sessions::OnlineUser>& users() const { return m_users; }
    int rowOfSession(qint64 id) const; // -1 when the session is not listed

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

private:
    QList<sessions::OnlineUser> m_users;
};

} // namespace crm::server
