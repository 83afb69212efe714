/*
 * Writes the settings window's changes to Info and T_MustField inside one transaction. setFlag
 * stores one row's flag as 0 or 1, by F_ID. saveSettings writes the company record first, then
 * every must-fill flag, then the shown flags. Each shown flag being hidden is first checked
 * against the stored must-fill rows.
 */
#include "client/core/SettingsStore.h"

#include "common/SqlText.h"
#include "common/db/RowWriter.h"

namespace crm::client::settings {

namespace {

const QString kCustomerEditor = QStringLiteral("客户信息");
const QString kMustField = QStringLiteral("T_MustField");

void setFlag(db::Connection& conn, const char* column, const FieldFlag& flag)
{
    db::updateRows(conn, kMustField, {QStringLiteral("F_ID"), flag.id},
                   {{QString::fromLatin1(column), qlonglong(flag.on ? 1 : 0)}});
}

} // namespace

// Returns a reference to one static string built on first use; the other two conditions begin with
// " and", so they append to this one.
const QString& neverOfferedCondition()
{
    static const QString c =
        QStringLiteral("F_FieldControl<>'Edit_Zip' and F_FieldControl<>'FEdit_Code'");
    return c;
}

const QString& notMustFillCondition()
{
    static const QString c =
        QStringLiteral(" and F_FieldControl<>'E_Date' and F_FieldControl<>'E_Date1'");
    return c;
}

const QString& notShownCondition()
{
    static const QString c = QStringLiteral(" and F_FieldControl<>'E_Mem' and "
                                            "F_FieldControl<>'Memo1' and "
                                            "F_FieldControl<>'E_ExhibitName'");
    return c;
}

QString saveSettings(db::Connection& conn, const SettingsChange& change)
{
    QString refusal;
    db::Transaction t(conn);
    if (change.infoId == 0)
        db::insertRow(conn, QStringLiteral("Info"), change.company);
    else
        db::updateRows(conn, QStringLiteral("Info"), {QStringLiteral("F_ID"), change.infoId},
                       change.company);
    // Must-fill flags are written first so that the hiding check below sees this change's
    // must-fill choices within the same transaction.
    for (const FieldFlag& f : change.mustFill)
        setFlag(conn, "F_IfMustwrite", f);
    for (const FieldFlag& f : change.shown) {
        if (!f.on) {
            const QVariant mustFill =
                conn.scalar(QStringLiteral("select F_ID from T_Mustfield where F_IfMustwrite=1 and "
                                           "F_FormName=") +
                            sql::q(kCustomerEditor) + QStringLiteral(" and ") +
                            neverOfferedCondition() + notMustFillCondition() +
                            QStringLiteral(" and F_FieldControl=") + sql::q(f.control));
            // The refused flag is not written, and neither is any shown flag after it.
            if (!mustFill.isNull()) {
                refusal = f.meaning + QStringLiteral("已经被设置为必输字段，不能被隐藏！");
                break;
            }
        }
        setFlag(conn, "F_IsShow", f);
    }
    // Rows stored before a refusal keep their new value, as does the company record.
    t.commit();
    return refusal;
}

} // namespace crm::client::settings
