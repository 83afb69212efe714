#pragma once

#include "client/core/Domain.h"
#include "client/customers/ContactStore.h"

#include <QDialog>
#include <QVariantMap>

#include <memory>

class QCheckBox;
class QPushButton;

namespace crm::ui {
class FormBinder;
struct FieldBinding;
} // namespace crm::ui

namespace crm::client {

class TFrm_Data;

// The contact editor: adds contacts to the current customer of Qry_Cust (EditorMode::Add,
// several in a row) or changes the current contact of Qry_Contact (Edit). Its fields are the
// rows of one binding table; what they hold goes through saveContact, and Qry_Contact is
// re-read afterwards, so every grid over it shows the result.
class TFrm_AddContact : public QDialog
{
    Q_OBJECT
public:
    TFrm_AddContact(TFrm_Data& data, const QString& userName, EditorMode mode,
                    QWidget* parent = nullptr);
    ~TFrm_AddContact() override;

    // Fills the lists and the fields; throws when the code tables cannot be read.
    void prepare();
    EditorMode mode() const { return m_mode; }
    // The Contact columns as entered, for saveContact.
    QVariantMap values() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void clearFields();
    void loadCurrent();
    void save();
    void copyCustomerAddress();
    void move(int where); // 0 first, 1 prior, 2 next, 3 last
    void pick(const ui::FieldBinding& row, QWidget& control);
    template <class W> W* field(const char* name) const;

    TFrm_Data& m_data;
    QString m_user;
    EditorMode m_mode;
    qint64 m_contactId = 0; // the contact being edited; 0 in add mode
    QCheckBox* m_hasBirthday;
    QPushButton* m_ok;
    std::unique_ptr<ui::FormBinder> m_binder;
};

} // namespace crm::client
