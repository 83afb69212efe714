/*
 * Shows a list of online sessions as a flat five-column table. setUsers() swaps the whole list
 * inside a model reset, and rowOfSession() finds a session by id with a linear scan, giving -1
 * when it is absent.
 */
#include "server/OnlineUserModel.h"

namespace crm::server {

void OnlineUserModel::setUsers(QList<sessions::OnlineUser> users)
{
    beginResetModel();
    m_users = std::move(users);
    endResetModel();
}

int OnlineUserModel::rowOfSession(qint64 id) const
{
    for (int i = 0; i < m_users.size(); ++i)
        if (m_users[i].id == id)
            return i;
    return -1;
}

int OnlineUserModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent has no child rows.
    return parent.isValid() ? 0 : int(m_users.size());
}

int OnlineUserModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant OnlineUserModel::data(const QModelIndex& index, int role) const
{
    // Rejects an index whose row lies past the end of the current list.
    if (!index.isValid() || index.row() >= m_users.size())
        return {};
    if (role == Qt::TextAlignmentRole && index.column() == 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const sessions::OnlineUser& u = m_users[index.row()];
    switch (index.column()) {
    case 0:
        // Column 0 is the 1-based position, not stored data, so it renumbers after each reset.
        return index.row() + 1;
    case 1:
        return u.user;
    case 2:
        return u.loginTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case 3:
        return u.timeOnline;
    case 4:
        return u.memo;
    }
    return {};
}

QVariant OnlineUserModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    static const char* const titles[] = {"序号", "用户名", "登录时间", "在线时长", "备注"};
    // A section outside 0..4 gets an empty QVariant.
    return section >= 0 && section < 5 ? QString::fromUtf8(titles[section]) : QVariant();
}

} // namespace crm::server
