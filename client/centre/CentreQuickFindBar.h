#pragma once

#include <QDate>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace crm::client::centre {

// The centre's top bar (Panel_QuickFind): SpeedButton1 shows or hides the navigation pane,
// CB_Awoke 每日提醒 with its day D_Awokedate, Check_Repeat 查看重复客户库, then Combo_Type
// "包含" Edit_Key and Btn_S_Cust 查找. The bar holds what the user chose and typed and says
// what was asked for; the window runs the searches.
class CentreQuickFindBar : public QWidget
{
    Q_OBJECT
public:
    // poolAllowed: 查看重复客户库 is offered.
    explicit CentreQuickFindBar(bool poolAllowed, QWidget* parent = nullptr);

    int option() const; // an index of centre::quickFindOptions()
    QString key() const;
    void setQuery(int option, const QString& key);
    void focusOption();
    void focusKey();
    void setFindEnabled(bool enabled);

    // 每日提醒 ticked shows the day; unticked hides it.
    void setDailyView(bool on);
    QDate day() const;
    void setDay(const QDate& day); // announced through dayChanged while 每日提醒 is ticked
    void setPoolView(bool on);

Q_SIGNALS:
    void paneToggleClicked();
    void findRequested(); // 查找 or Enter in the value
    void dailyViewClicked(bool on);
    void dayChanged(const QDate& day);
    void poolViewClicked(bool on);

private:
    QCheckBox* m_awoke = nullptr;     // CB_Awoke
    QDateEdit* m_awokeDate = nullptr; // D_Awokedate
    QCheckBox* m_repeat = nullptr;    // Check_Repeat
    QComboBox* m_option = nullptr;    // Combo_Type
    QLineEdit* m_key = nullptr;       // Edit_Key
    QPushButton* m_find = nullptr;    // Btn_S_Cust
};

} // namespace crm::client::centre
