/*
 * Builds form controls from FieldBinding rows and moves values between those controls and a
 * dataset row. makeControl and makeLabel create the widgets; FormBinder then finds each row's
 * control by objectName in the form. It loads a row into the controls by binding kind, reads them
 * back as storable values, and checks them for required input, GBK encodability, byte limits and
 * the T_MustField configuration. Controls are told apart with qobject_cast, so one binding kind
 * reads a spin box, a line edit or a combo box differently. Double clicks on rows that name a pick
 * go through an event filter the binder owns.
 */
#include "common/ui/FieldBinding.h"

#include "common/Gbk.h"
#include "common/SqlText.h"
#include "common/db/SqliteFunctions.h"
#include "common/ui/Ports.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimeEdit>

#include <stdexcept>
#include <unordered_map>

namespace crm::ui {

namespace {

QString trimmedText(const QWidget* w)
{
    return FormBinder::controlText(w).trimmed();
}

QString firstUnencodable(const QString& text)
{
    return gbk::firstUnfit(text);
}

// The formats are tried in order and the first valid parse wins. When none matches, as with empty
// text, an invalid QTime is returned.
QTime parseTime(const QString& text)
{
    for (const char* format : {"hh:mm:ss", "hh:mm", "h:mm:ss", "h:mm", "hh:mm:ss.zzz"}) {
        const QTime t = QTime::fromString(text, QString::fromLatin1(format));
        if (t.isValid())
            return t;
    }
    return {};
}

void setText(QWidget* w, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
        // The cursor moves to the start, so a long value shows its beginning.
        e->setCursorPosition(0);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->setPlainText(text);
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        t->setPlainText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // Item data is matched before display text, so a code stored as item data selects its
        // item.
        int i = c->findData(text);
        if (i < 0)
            i = c->findText(text);
        // An editable combo with no matching item gets no selection, and the text is typed into it
        // instead.
        if (i < 0 && c->isEditable()) {
            c->setCurrentIndex(-1);
            c->setEditText(text);
            return;
        }
        // For a non-editable combo, an unmatched empty value leaves index -1, which shows blank.
        if (i < 0 && !text.isEmpty()) {
            c->addItem(text); // a stored value the list no longer offers stays visible
            i = c->count() - 1;
        }
        c->setCurrentIndex(i);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
    }
}

// Runs the row's pick when its control (or a text edit's viewport) is double-clicked.
class DoubleClicks : public QObject
{
public:
    explicit DoubleClicks(FormBinder::PickHandler pick) : m_pick(std::move(pick)) {}

    // The watched widget may differ from the control: for a plain text edit, the viewport receives
    // the mouse events. Watching the same widget again replaces its target.
    void watch(QWidget* watched, QWidget* control, const FieldBinding* row)
    {
        m_rows[watched] = {control, row};
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonDblClick)
            return false;
        const auto it = m_rows.find(watched);
        // QPointer becomes null once the control is destroyed, so a later double click is ignored.
        if (it == m_rows.end() || !it->second.control)
            return false;
        m_pick(*it->second.row, *it->second.control);
        // Returning true consumes the double click, so the control does not also handle it.
        return true;
    }

private:
    struct Target
    {
        QPointer<QWidget> control;
        // This points into the binder's table, which is only read after construction.
        const FieldBinding* row;
    };
    FormBinder::PickHandler m_pick;
    std::unordered_map<QObject*, Target> m_rows;
};

} // namespace

// The search is linear and the first matching row wins.
const FieldBinding& bindingOf(const BindingTable& table, const QString& control)
{
    for (const FieldBinding& b : table)
        if (b.control == control)
            return b;
    throw std::invalid_argument("no binding row for " + control.toStdString());
}

QWidget* makeControl(const FieldBinding& row, QWidget* parent)
{
    QWidget* w = nullptr;
    switch (row.widget) {
    case ControlKind::LineEdit: {
        auto* e = new QLineEdit(parent);
        if (row.maxLength > 0)
            e->setMaxLength(row.maxLength);
        w = e;
        break;
    }
    case ControlKind::ComboBox:
    case ControlKind::EditableComboBox: {
        auto* c = new QComboBox(parent);
        c->setEditable(row.widget == ControlKind::EditableComboBox);
        w = c;
        break;
    }
    case ControlKind::PlainText:
        w = new QPlainTextEdit(parent);
        break;
    case ControlKind::DateEdit: {
        auto* d = new QDateEdit(parent);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // For a date that is not required, the 1900-01-01 minimum shown as blank stands for "no
        // date"; value() turns it into NULL.
        if (!row.required) {
            // No date shows blank and is stored as NULL, never as the earliest date.
            d->setMinimumDate(QDate(1900, 1, 1));
            d->setSpecialValueText(QStringLiteral(" "));
        }
        w = d;
        break;
    }
    case ControlKind::TimeEdit: {
        auto* t = new QTimeEdit(parent);
        t->setDisplayFormat(QStringLiteral("hh:mm:ss"));
        w = t;
        break;
    }
    case ControlKind::SpinBox: {
        auto* spin = new QSpinBox(parent);
        // The maximum is maxLength, or 99999 when maxLength is 0.
        spin->setRange(0, row.maxLength > 0 ? row.maxLength : 99999);
        w = spin;
        break;
    }
    case ControlKind::CheckBox:
        w = new QCheckBox(row.labelText(), parent);
        break;
    }
    // The objectName is what FormBinder::control uses to find this widget later.
    w->setObjectName(row.control);
    if (row.width > 0)
        w->setFixedWidth(row.width);
    if (!row.hint.isEmpty())
        w->setToolTip(row.hint);
    return w;
}

QLabel* makeLabel(const FieldBinding& row, QWidget* parent)
{
    auto* label = new QLabel(row.labelText(), parent);
    label->setObjectName(row.labelName);
    return label;
}

QString moneyText(int64_t scaled)
{
    // Four decimals in the store; round the last two away, half away from zero.
    const bool neg = scaled < 0;
    // Negating through uint64_t also handles the most negative int64 without signed overflow.
    const uint64_t a = neg ? uint64_t(0) - uint64_t(scaled) : uint64_t(scaled);
    // Worked examples: 123456 gives 1235 cents, shown as "12.35". -50 gives 1 cent, shown as
    // "-0.01". -49 gives 0 cents, shown as "0.00" with no minus sign, because of the cents check
    // below.
    const uint64_t cents = (a + 50) / 100;
    const QString s = QString::number(cents / 100) + QLatin1Char('.') +
                      QString::number(uint(cents % 100)).rightJustified(2, QLatin1Char('0'));
    return neg && cents ? QLatin1Char('-') + s : s;
}

FormBinder::FormBinder(QWidget& form, BindingTable table, PickHandler pick)
    : m_form(form), m_table(std::move(table)), m_pick(std::move(pick))
{
    QStringList missing;
    for (const FieldBinding& b : m_table)
        if (m_form.objectName() != b.control && !m_form.findChild<QWidget*>(b.control))
            missing << b.control;
    if (!missing.isEmpty())
        throw std::invalid_argument("no control named " + missing.join(u", ").toStdString() +
                                    " in " + m_form.objectName().toStdString());
    auto* clicks = new DoubleClicks(m_pick);
    // Ownership passes to the unique_ptr before the loop, so the throw below still frees the
    // filter.
    m_doubleClicks.reset(clicks);
    for (const FieldBinding& b : m_table) {
        if (b.pick.isEmpty())
            continue;
        if (!m_pick)
            throw std::invalid_argument(b.control.toStdString() + " picks " + b.pick.toStdString() +
                                        " but nothing runs picks");
        QWidget* w = control(b);
        auto* text = qobject_cast<QPlainTextEdit*>(w);
        // &b points into m_table, which the filter relies on staying in place.
        clicks->watch(text ? text->viewport() : w, w, &b);
    }
}

FormBinder::~FormBinder() = default;

QWidget* FormBinder::control(const QString& name) const
{
    // The form's own name is checked first, then its descendants; if names repeat, the first child
    // found wins.
    QWidget* w = m_form.objectName() == name ? &m_form : m_form.findChild<QWidget*>(name);
    if (!w)
        throw std::invalid_argument("no control named " + name.toStdString() + " in " +
                                    m_form.objectName().toStdString());
    return w;
}

QWidget* FormBinder::control(const FieldBinding& binding) const
{
    return control(binding.control);
}

QString FormBinder::controlText(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->toPlainText();
    if (auto* t = qobject_cast<const QTextEdit*>(w))
        return t->toPlainText();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->isEditable() || c->currentIndex() >= 0 ? c->currentText() : QString();
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return s->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    // An unchecked box reads as empty, so a required check box must be ticked to pass validate.
    if (auto* b = qobject_cast<const QCheckBox*>(w))
        return b->isChecked() ? QStringLiteral("1") : QString();
    return {};
}

void FormBinder::load(const db::Dataset& row)
{
    for (const FieldBinding& b : m_table) {
        if (!b.bound())
            continue;
        QWidget* w = control(b);
        const QVariant v = row.field(b.column);
        const QString text = row.fieldText(b.column);
        switch (b.kind) {
        case BindKind::Bool:
            if (auto* box = qobject_cast<QCheckBox*>(w))
                box->setChecked(!v.isNull() && v.toInt() != 0);
            break;
        case BindKind::Int:
            if (auto* spin = qobject_cast<QSpinBox*>(w))
                spin->setValue(v.isNull() ? 0 : int(v.toLongLong()));
            else
                setText(w, text);
            break;
        case BindKind::Date: {
            // A QDateTime or QDate variant is used directly; any other value is parsed from its
            // text.
            const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date()
                            : v.typeId() == QMetaType::QDate   ? v.toDate()
                                                               : db::parseSqlDateTime(text).date();
            if (auto* edit = qobject_cast<QDateEdit*>(w))
                edit->setDate(d.isValid() ? d : edit->minimumDate());
            else
                setText(w, d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString());
            break;
        }
        case BindKind::Time: {
            // A row read again through the Qt driver gives PostgreSQL's times as QTime.
            const QTime t = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time()
                            : v.typeId() == QMetaType::QTime   ? v.toTime()
                                                               : parseTime(text.trimmed());
            if (auto* edit = qobject_cast<QTimeEdit*>(w))
                edit->setTime(t.isValid() ? t : QTime(0, 0));
            else
                setText(w, t.isValid() ? t.toString(QStringLiteral("hh:mm:ss")) : QString());
            break;
        }
        case BindKind::Money: {
            // fieldText renders the fixed point exactly; no binary double on the way.
            bool ok = false;
            const int64_t scaled = db::RowStore::moneyFromText(text, &ok);
            // Text that cannot be read as an amount, empty text included, shows blank.
            setText(w, ok ? moneyText(scaled) : QString());
            break;
        }
        case BindKind::Text:
        case BindKind::Code:
            setText(w, text.trimmed());
            break;
        case BindKind::TypedText:
            setText(w, text);
            break;
        }
        // The modified flag is reset, so loaded values do not count as user edits.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setModified(false);
    }
}

void FormBinder::clear()
{
    for (const FieldBinding& b : m_table) {
        // Rows marked keep retain their values, so a new record inherits them.
        if (!b.bound() || b.keep)
            continue;
        QWidget* w = control(b);
        if (auto* box = qobject_cast<QCheckBox*>(w))
            box->setChecked(false);
        else if (auto* spin = qobject_cast<QSpinBox*>(w))
            spin->setValue(spin->minimum());
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            combo->setCurrentIndex(-1);
        else if (auto* date = qobject_cast<QDateEdit*>(w))
            date->setDate(date->minimumDate()); // blank where the date may be left empty
        else if (auto* time = qobject_cast<QTimeEdit*>(w))
            time->setTime(QTime(0, 0));
        else
            setText(w, QString());
    }
}

QVariant FormBinder::value(const FieldBinding& b) const
{
    QWidget* w = control(b);
    // For every kind but TypedText, the value is read from this trimmed visible text.
    const QString text = trimmedText(w);
    switch (b.kind) {
    case BindKind::Bool: {
        auto* box = qobject_cast<QCheckBox*>(w);
        // A Bool bound to anything other than a check box always yields 0.
        return qlonglong(box && box->isChecked() ? 1 : 0);
    }
    case BindKind::Int: {
        if (auto* spin = qobject_cast<QSpinBox*>(w))
            return qlonglong(spin->value());
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        // Unreadable text such as "12a" gives NULL, which validate reports as not an integer.
        return ok ? QVariant(n) : QVariant();
    }
    case BindKind::Date: {
        if (auto* edit = qobject_cast<QDateEdit*>(w))
            return edit->date() == edit->minimumDate() && !edit->specialValueText().isEmpty()
                       ? QVariant()
                       : QVariant(edit->date());
        const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case BindKind::Time: {
        const QTime t =
            qobject_cast<QTimeEdit*>(w) ? qobject_cast<QTimeEdit*>(w)->time() : parseTime(text);
        // A time is stored as hh:mm:ss text, not as a QTime.
        return t.isValid() ? QVariant(t.toString(QStringLiteral("hh:mm:ss"))) : QVariant();
    }
    case BindKind::Money: {
        bool ok = false;
        const int64_t scaled = db::RowStore::moneyFromText(text, &ok);
        // Money is stored as formatMoney's text of the scaled amount.
        return ok ? QVariant(db::formatMoney(scaled)) : QVariant();
    }
    case BindKind::Code:
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // Item data is used only for a non-editable combo with a selection; an editable combo
            // returns its typed text.
            const QVariant data = combo->currentIndex() >= 0 && !combo->isEditable()
                                      ? combo->currentData()
                                      : QVariant();
            if (data.isValid() && !data.isNull())
                return data.toString().trimmed();
        }
        return text;
    case BindKind::Text:
        return text;
    case BindKind::TypedText:
        // TypedText is returned untrimmed.
        return controlText(w);
    }
    return {};
}

QVariantMap FormBinder::values() const
{
    QVariantMap v;
    for (const FieldBinding& b : m_table)
        if (b.bound())
            v.insert(b.column, value(b));
    return v;
}

bool FormBinder::refuse(QWidget* messageParent, const QString& text, QWidget* w) const
{
    messageBox(messageParent, m_messageCaption, text, QMessageBox::NoIcon);
    reveal(w);
    // Always false, so a check can end with `return refuse(...)`.
    return false;
}

bool FormBinder::validate(QWidget* messageParent) const
{
    for (const FieldBinding& b : m_table) {
        if (!b.bound())
            continue;
        QWidget* w = control(b);
        // TypedText is checked untrimmed, so its byte length counts the spaces it will store.
        const QString text = b.kind == BindKind::TypedText ? controlText(w) : trimmedText(w);
        if (b.required && text.trimmed().isEmpty())
            return refuse(messageParent, b.caption + QStringLiteral("不能为空"), w);
        // Empty optional fields and check boxes skip the remaining checks.
        if (text.trimmed().isEmpty() || b.kind == BindKind::Bool)
            continue;
        const QString bad = firstUnencodable(text);
        if (!bad.isEmpty())
            return refuse(messageParent,
                          QStringLiteral("%1中有不能保存的字符“%2”").arg(b.caption, bad), w);
        // Length is measured in GBK bytes: three Chinese characters and two ASCII letters make 8
        // bytes.
        if (b.maxBytes > 0 && gbk::byteLength(text) > b.maxBytes)
            return refuse(messageParent,
                          QStringLiteral("%1太长，最多%2个字节（一个汉字占两个字节）")
                              .arg(b.caption, QString::number(b.maxBytes)),
                          w);
        // At this point the text is not empty, so a NULL value means it could not be read as the
        // row's kind. Text and Code never give NULL here.
        if (value(b).isNull())
            switch (b.kind) {
            case BindKind::Int:
                return refuse(messageParent, b.caption + QStringLiteral("必须是整数"), w);
            case BindKind::Money:
                return refuse(messageParent, b.caption + QStringLiteral("必须是金额"), w);
            case BindKind::Date:
                return refuse(messageParent, b.caption + QStringLiteral("不是有效的日期"), w);
            case BindKind::Time:
                return refuse(messageParent, b.caption + QStringLiteral("不是有效的时间"), w);
            default:
                break;
            }
    }
    return true;
}

bool FormBinder::checkMustFields(db::Connection& conn, const QString& formName,
                                 QWidget* messageParent) const
{
    // Read everything first: PostgreSQL drops a pending result when another statement runs.
    std::vector<std::pair<QString, QString>> rows;
    {
        QSqlQuery q = conn.query(QStringLiteral("select F_FieldControl, F_FieldMean from "
                                                "T_MustField where F_FormName=%1 and "
                                                "F_IFMustWrite=1 order by F_ID")
                                     .arg(sql::q(formName)));
        while (q.next())
            rows.emplace_back(q.value(0).toString().trimmed(), q.value(1).toString());
    }
    for (const auto& [name, meaning] : rows) {
        // A configured name the form lacks is skipped here, whereas control() would throw. Only
        // descendants are searched, not the form itself.
        QWidget* w = m_form.findChild<QWidget*>(name);
        // The first empty control in F_ID order gets the message.
        if (!w || !trimmedText(w).isEmpty())
            continue;
        return refuse(messageParent, meaning + QStringLiteral("不能为空"), w);
    }
    return true;
}

void FormBinder::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (const FieldBinding& b : m_table) {
        if (!b.bound())
            continue;
        QWidget* w = control(b);
        // Text-like controls and spin boxes, date and time edits included, stay enabled but
        // read-only; combos, check boxes and labels are disabled.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setReadOnly(readOnly);
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            p->setReadOnly(readOnly);
        else if (auto* t = qobject_cast<QTextEdit*>(w))
            t->setReadOnly(readOnly);
        else if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
            s->setReadOnly(readOnly);
        else
            w->setEnabled(!readOnly);
    }
}

void FormBinder::reveal(QWidget* control)
{
    if (!control)
        return;
    // A QTabWidget keeps its pages in an inner QStackedWidget, so a widget whose parent is such a
    // stack is a page. Walking up the parents switches every enclosing tab widget, from the
    // innermost out.
    for (QWidget* w = control; w; w = w->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
            tabs->setCurrentWidget(w);
    }
    // Focus is set only when the control can take it, so controls disabled by setReadOnly are
    // revealed but not focused.
    if (!control->isHidden() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus();
}

} // namespace crm::ui
