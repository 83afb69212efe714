#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <vector>

namespace crm::client {

// One function of a rights list: a T_UserAuthority or T_PartAuthority row.
struct RightRow
{
    qint64 id = 0;    // UserAuthorityID or F_ID
    QString function; // FunctionName
    bool authority = false;
    bool stored = false;  // Authority as last read or written
    int number = 0;       // the right number: position among all the user's rows by identity
    QString productLines; // F_XTProdKind: "BASEKIT,EXPOKIT,"
};

// The rights grid: the function name (read-only) and the right as a check box. Changes stay
// in the rows until the window stores them; a check the guard refuses is not taken.
class RightsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using Guard = std::function<bool(const RightRow&)>;

    explicit RightsModel(QObject* parent = nullptr);

    void setRows(std::vector<RightRow> rows);
    const std::vector<RightRow>& rows() const { return m_rows; }
    void setGuard(Guard guard) { m_guard = std::move(guard); }
    void setAll(bool on);
    void invertAll();
    std::vector<RightRow> changedRows() const;
    void markStored();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    std::vector<RightRow> m_rows;
    Guard m_guard;
};

} // namespace crm::client
