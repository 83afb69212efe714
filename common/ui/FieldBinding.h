#pragma once

#include "common/Gbk.h"
#include "common/db/Connection.h"
#include "common/db/Dataset.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QWidget;

// An editor's fields as data: which control shows which column of the edited row, as what
// kind of value, with which byte limit and whether it must be filled in, and how the control is
// made. One table per editor: its rows make the controls, and FormBinder loads a row into
// them, checks them and hands their values to the record store that writes them.
namespace crm::ui {

enum class BindKind {
    Text,      // trimmed text; empty is stored as empty text
    TypedText, // text exactly as typed, spaces kept: memos, and fields stored verbatim
    Int,       // whole number; empty is NULL
    Date,      // yyyy-MM-dd; empty is NULL
    Time,      // hh:mm:ss text; empty is NULL
    Money,     // exact fixed-point amount, shown with two decimals; empty is NULL
    Bool,      // check box, stored as 1 or 0
    Code,      // a code-list value: the combo item's data when it has some, else its text
};

// The control a binding row makes (makeControl).
enum class ControlKind {
    LineEdit,
    ComboBox,         // a list to choose from
    EditableComboBox, // a list, or any text typed
    PlainText,        // several lines
    DateEdit,         // with a calendar; a date not required shows blank when there is none
    TimeEdit,
    SpinBox, // from 0 to maxLength
    CheckBox,
};

struct FieldBinding
{
    QString control; // objectName of the control in the form
    QString column;  // field of the row; empty: the editor's own control (made, never bound)
    BindKind kind = BindKind::Text;
    int maxBytes = 0;      // GBK bytes the column holds; 0 for no limit
    QString caption;       // the field's name in messages
    bool required = false; // must be filled in, whatever T_MustField says

    // How the row's control is made and laid out.
    ControlKind widget = ControlKind::LineEdit;
    QString label;     // the text beside the control when it is not the caption
    QString labelName; // the objectName of that label, when something looks it up
    int maxLength = 0; // characters the control takes (a spin box's maximum); 0: no limit
    int width = 0;     // a fixed width in pixels; 0: as the layout gives
    QString hint;      // the control's tool tip
    // What a double click on the control picks, by a name the editor's pick handler knows.
    QString pick;
    bool keep = false;  // a new record keeps the value (clear() leaves it)
    int slot = 0;       // where the editor lays the control out, in its own numbering
    bool fixed = false; // always shown: the field configuration does not hide it

    bool bound() const { return !column.isEmpty(); }
    // The text beside the control: its label, else its caption.
    QString labelText() const { return label.isEmpty() ? caption : label; }
};

using BindingTable = std::vector<FieldBinding>;

// The row of the table that makes the named control; throws std::invalid_argument when none.
const FieldBinding& bindingOf(const BindingTable& table, const QString& control);

// The row's control: its kind, objectName, limits and hint, a check box with its caption.
QWidget* makeControl(const FieldBinding& row, QWidget* parent = nullptr);
// The label beside the row's control.
QLabel* makeLabel(const FieldBinding& row, QWidget* parent = nullptr);

class FormBinder
{
public:
    // Runs a row's pick on a double click of its control.
    using PickHandler = std::function<void(const FieldBinding& row, QWidget& control)>;

    // form is the window whose children carry the controls' names. Every row's control must be
    // there already, and rows that pick need a handler: otherwise std::invalid_argument, here
    // and not when the control is first used.
    FormBinder(QWidget& form, BindingTable table, PickHandler pick = {});
    ~FormBinder();
    FormBinder(const FormBinder&) = delete;
    FormBinder& operator=(const FormBinder&) = delete;

    const BindingTable& table() const { return m_table; }
    // The control a binding names; throws std::invalid_argument when the form lacks it.
    QWidget* control(const FieldBinding& binding) const;
    QWidget* control(const QString& name) const;
    void setMessageCaption(const QString& caption) { m_messageCaption = caption; }

    // Current row (or edit buffer) of the dataset into the controls. Unknown columns throw.
    void load(const db::Dataset& row);
    // Empties every bound control but those that keep their value (a new record).
    void clear();
    // The value a binding's control holds, as it would be stored: QString, qlonglong, QDate,
    // time text, money text (exact decimal) or 1/0; a null QVariant for an empty number or date.
    QVariant value(const FieldBinding& binding) const;
    // The bound columns and their values as the controls hold them, for a record store.
    QVariantMap values() const;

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
    PickHandler m_pick;
    std::unique_ptr<QObject> m_doubleClicks; // runs the picks
    QString m_messageCaption;
    bool m_readOnly = false;
};

// Two decimals, rounded half away from zero, from an amount in the dataset's fixed point.
QString moneyText(int64_t scaled);
// The GBK check lives in common/Gbk.h (gbk::fits); this name stays until the favourites store
// calls that.
inline bool fitsGbk(const QString& text)
{
    return gbk::fits(text);
}

} // namespace crm::ui
