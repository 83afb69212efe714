#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace crm::client {

struct SessionContext;

namespace centre {

// The bar above the centre's main list. Panel_Filter holds the list's filters, which
// exclude each other: RadioGroup2 所有/个人/共享, RadioGroup1 所有/已审核/未审核/驳回 and
// Combo_Custtype, with Check_SelectAll 全选 beside them. The exhibition browser shows
// Panel_StringFilter instead: CheckBox1 模糊筛选, Edit_Filter and BitBtn_Filter 筛选(&F).
// The bar only builds the filters' conditions (SQL on the list's columns, values quoted);
// the window has the database narrow its whole selection by them.
class CentreFilterBar : public QWidget
{
    Q_OBJECT
public:
    // session: whose customers 个人 means.
    explicit CentreFilterBar(const SessionContext& session, QWidget* parent = nullptr);

    // The exhibition browser: the text filter in place of the choices.
    void showTextFilter();
    // The customer types of Combo_Custtype in order, then --所有类型--; none chosen.
    void setCustomerTypes(const QStringList& types);
    // Back to 所有 and no customer type, without announcing it.
    void reset();
    // 全选 ticked or not, without announcing it (the selection changed otherwise).
    void setSelectAll(bool on);

    // The condition of the current choice (empty: none).
    QString filterExpression() const;
    // The condition of the typed text, trimmed (empty: none): the text anywhere in name,
    // address, phone, fax, e-mail or site.
    QString textFilterExpression() const;
    static QString textFilterExpression(const QString& text);

Q_SIGNALS:
    // A choice in one of the three filters (the other two went back to their first entry).
    void choiceChanged();
    // 筛选, Enter in the text, or 模糊筛选 unticked (which empties the text).
    void textFilterChanged();
    void selectAllToggled(bool on);

private:
    QWidget* buildChoices();
    QWidget* buildTextFilter();
    void chosen(int which);

    const SessionContext& m_session;
    QWidget* m_choices = nullptr;     // Panel_Filter
    QWidget* m_textPanel = nullptr;   // Panel_StringFilter
    QButtonGroup* m_owner = nullptr;  // RadioGroup2
    QButtonGroup* m_review = nullptr; // RadioGroup1
    QComboBox* m_custType = nullptr;  // Combo_Custtype
    QCheckBox* m_selectAll = nullptr; // Check_SelectAll
    QCheckBox* m_fuzzy = nullptr;     // CheckBox1
    QLineEdit* m_text = nullptr;      // Edit_Filter
    QPushButton* m_apply = nullptr;   // BitBtn_Filter
    bool m_resetting = false;
};

} // namespace centre
} // namespace crm::client
