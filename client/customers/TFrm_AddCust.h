#pragma once

#include "client/core/CustomerViews.h"
#include "client/core/Domain.h"
#include "client/customers/CustomerStore.h"
#include "common/db/Dataset.h"
#include "common/ui/FieldBinding.h"

#include <QDialog>
#include <QMap>
#include <QVariantMap>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class QWidget;

namespace crm::client {

class WindowHost;

class CustomerRelatedTabs;
namespace customers {
class DuplicateWarnings;
} // namespace customers

// The customer editor: adds, shows, edits, audits and rejects the customers of the shared list
// Qry_Cust, one at a time. Opened to add, edit or view (EditorMode); what it writes goes
// through customers::addCustomer/editCustomer, and afterwards only the customer it changed is
// read again into the list.
class TFrm_AddCust : public QDialog, public CustomerEditorView
{
    Q_OBJECT
public:
    using Mode = EditorMode;
    static constexpr Mode Add = EditorMode::Add, Edit = EditorMode::Edit, View = EditorMode::View;

    TFrm_AddCust(WindowHost& host, EditorMode mode, QWidget* parent = nullptr);
    ~TFrm_AddCust() override;

    // Fills the lists and shows the blank or the current customer for the mode.
    void prepare();

    bool isAdding() const override { return m_adding; }
    bool saveEnabled() const override;
    QString companyName() const override;
    void setTabCaption(const QString& tabName, const QString& caption) override;

    bool editing() const { return m_editing; }
    int shownPanels() const { return m_shownPanels; }

    void save();
    void cancelEdit();
    // Esc and the window's close button: with unsaved input the user is asked first.
    void reject() override;
    // Input typed since the blank record or the customer was taken up for editing.
    bool hasUnsavedInput() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // TFrm_AddCustLayout.cpp: the controls and their placement.
    void buildControls();
    QWidget* buildCustomerPanel();
    QWidget* buildMemoStrip();
    QWidget* buildContactPanel();
    void applyFieldConfiguration();
    void resizeToContent();

    void fillLists();
    void applyRoles();
    void newRecord(bool keepPlace);
    void loadCurrent();
    // Tells the related tabs and the duplicate warnings which customer is shown and how.
    void announceCustomer();
    // Shows another customer (a duplicate or a branch) for viewing, leaving whatever was being
    // added or edited; read-only where the user may not change it.
    void jumpTo(qint64 custCode);
    // Everything the user can type, as one map, to tell unsaved input.
    QVariantMap input() const;
    void markPristine() { m_pristine = input(); }
    // The parent code refers to the customer itself or one of its branches: says so.
    bool refuseCircularParent(qint64 parent);
    void setEditing(bool editing);
    void startEdit();
    QVariantMap collect() const;
    bool checkBeforeSave();
    void saveNew();
    void saveChanges();
    void refreshRow(qint64 code);
    // The loaded customer's list row read again from the database, by its identity.
    void rereadLoaded();
    // Tells the user when the loaded customer has another code now or is gone; true when not.
    bool stillThere();
    void finishAdd();
    void review(bool approve);
    void move(bool forward);
    void removeCustomer();
    // A double click on a field: mail and web at any time, the pickers while editing.
    void pick(const ui::FieldBinding& row);
    void pickGroup();
    void pickFolder();
    void pickCode(QLineEdit* field, CodeKind kind, bool withProject);
    void pickExhibition();
    void pickParent();
    void parentCodeLeft();
    void fillCities();
    void rememberIndex(const QString& key, int index);
    void setKind(int kind);
    bool mayRename() const;
    bool isSuper() const;

    template <class T> T* child(const char* name) const
    {
        return findChild<T*>(QString::fromLatin1(name));
    }

    WindowHost& m_host;
    db::Connection& m_conn;
    db::Dataset& m_cust;
    EditorMode m_mode;
    bool m_adding = false;
    bool m_editing = false;
    bool m_generic = false;
    std::unique_ptr<ui::FormBinder> m_binder;
    std::unique_ptr<ui::FormBinder> m_contactBinder; // the first contact of a new customer

    qint64 m_loadedCode = 0;
    qint64 m_loadedId = 0; // CustID: the customer's identity, whatever its code becomes
    QString m_loadedCompany;
    QString m_loadedCategory;
    QString m_category; // code behind Edit_Category
    QString m_flag = QStringLiteral("2");
    QVariantMap m_loaded;
    QVariantMap m_pristine; // input() when editing began
    int m_shownPanels = 0;

    QGroupBox* m_custPanel = nullptr;
    QGroupBox* m_contactPanel = nullptr;
    QWidget* m_related = nullptr;                         // the related-record tabs sit here
    CustomerRelatedTabs* m_tabs = nullptr;                // PageControl1
    customers::DuplicateWarnings* m_duplicates = nullptr; // a child of this window
    QWidget* m_toolbar = nullptr;
    QMap<QString, QPushButton*> m_buttons;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_company = nullptr;
    QLineEdit* m_categoryName = nullptr;
    QComboBox* m_stow = nullptr;
    QCheckBox* m_checkFlag = nullptr;
    QRadioButton* m_show = nullptr;
    QRadioButton* m_visit = nullptr;
    QWidget* m_kindPanel = nullptr;
    QPlainTextEdit* m_exhibitName = nullptr;
};

} // namespace crm::client
