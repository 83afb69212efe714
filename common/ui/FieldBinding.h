#pragma once

#include "common/db/Connection.h"
#include "common/db/Dataset.h"

#include <QString>
#include <QVariant>

#include <vector>

class QWidget;

// An editor's fields as data: which control shows which column of the edited row, as what
// kind of value, with which byte limit and whether it must be filled in. One table per
// editor; FormBinder loads a dataset row into the controls, checks them, and stores them back.
namespace crm::ui {

enum class BindKind {
    Text,  // trimmed text; empty is stored as empty text
    Int,   // whole number; empty is NULL
    Date,  // yyyy-MM-dd; empty is NULL
    Time,  // hh:mm:ss text; empty is NULL
    Money, // exact fixed-point amount, shown with two decimals; empty is NULL
    Bool,  // check box, stored as 1 or 0
    Code,  // a code-list value: the combo item's data when it has some, else its text
};

struct FieldBinding
{
    QString control; // objectName of the control in the form
    QString column;  // field of the dataset row
    BindKind kind = BindKind::Text;
    int maxBytes = 0;      // GBK bytes the column holds; 0 for no limit
    QString caption;       // the field's name in messages
    bool required = false; // must be filled in, whatever T_MustField says
};

using BindingTable = std::vector<FieldBinding>;

class FormBinder
{
public:
    // form is the window whose children carry the controls' names.
    FormBinder(QWidget& form, BindingTable table);

    const BindingTable& table() const { return m_table; }
    // The control a binding names; throws std::invalid_argument when the form lacks it.
    QWidget* control(const FieldBinding& binding) const;
    QWidget* control(const QString& name) const;
    void setMessageCaption(const QString& caption) { m_messageCaption = caption; }

    // Current row (or edit buffer) of the dataset into the controls. Unknown columns throw.
    void load(const db::Dataset& row);
    // Empties every bound control (a new record).
    void clear();
    // The value a binding's control holds, as it would be stored: QString, qlonglong, QDate,
    // time text, money text (exact decimal) or 1/0; a null QVariant for an empty number or date.
    QVariant value(const FieldBinding& binding) const;
    // The controls into the dataset's edit buffer (the dataset must be in Edit or Insert).
    void store(db::Dataset& row) const;

    // The controls' values are storable: required fields filled in, texts within their byte
    // limits and free of characters GBK cannot hold, numbers, amounts and dates readable.
    // The first failure is shown as a plain message, its control focused; false then.
    bool validate(QWidget* messageParent) const;
    // Must-input check against T_MustField for the form name: the first configured control
    // of this form whose text is empty gives "<meaning>不能为空" and takes the focus.
    bool checkMustFields(db::Connection& conn, const QString& formName,
                         QWidget* messageParent) const;

    // Browse (read-only) or editing: texts become read-only, other controls disabled.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // Shows the control's tab page, if any, and focuses it when it can take the focus.
    static void reveal(QWidget* control);
    // The text a person sees in a control (edit text, combo text, spin or date text).
    static QString controlText(const QWidget* control);

private:
    bool refuse(QWidget* messageParent, const QString& text, QWidget* control) const;

    QWidget& m_form;
    BindingTable m_table;
    QString m_messageCaption;
    bool m_readOnly = false;
};

// Two decimals, rounded half away from zero, from an amount in the dataset's fixed point.
QString moneyText(int64_t scaled);
// Whether GBK holds every character of the text.
bool fitsGbk(const QString& text);

} // namespace crm::ui
