/*
 * Watches the customer editor's company-name field and its duplicate-group labels, and warns about
 * duplicates through the lookups of DuplicateChecks. Leaving the name field runs checkName once
 * the focus change has been processed; a mouse release in it starts a 300 ms timer whose end looks
 * for customers containing the selected text. A found list is offered in the customer picker, and
 * a chosen customer the user may see is announced through jumpRequested. customerLoaded, called
 * for each loaded customer, stores its key, fetches its group and colours the labels; double
 * clicks on those labels then cycle the fields through the group's values. m_busy stops one check
 * from starting inside another.
 */
#include "client/customers/DuplicateWarnings.h"

#include "client/core/BuildInfo.h"
#include "client/core/Helpers.h"
#include "client/core/Pickers.h"
#include "client/core/SessionContext.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "client/customers/CustomerBindings.h"
#include "common/ui/Ports.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextEdit>

namespace crm::client::customers {

namespace {

// A list cut at its most says so, so that nobody takes it for every customer there is.
QString cutNote(const QList<qint64>& found)
{
    // The lookups stop at kDuplicateLimit, so a size of 500 means the list may be cut and gets the
    // note; 499 gets none.
    return found.size() >= kDuplicateLimit
               ? QStringLiteral("\n（相关客户较多，列表只显示前 %1 个。）").arg(kDuplicateLimit)
               : QString();
}

// The fields whose values a duplicate group offers: those of the editor's table whose label
// is named lbl_… (the label a double click is made on).
struct GroupField
{
    QString label;
    QString field;
    QString column;
};

const std::vector<GroupField>& groupFields()
{
    // Built once, on first use, from the editor's bindings.
    static const std::vector<GroupField> fields = [] {
        std::vector<GroupField> out;
        for (const ui::FieldBinding& b : customerBindings())
            if (b.labelName.startsWith(QLatin1String("lbl_")))
                out.push_back({b.labelName, b.control, b.column});
        return out;
    }();
    return fields;
}

const QString kWarning = QStringLiteral("警告");

// A null or unhandled widget gives an empty text, so scope() copes with a form that lacks a field.
QString textOf(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        return e->toPlainText();
    if (auto* e = qobject_cast<QTextEdit*>(w))
        return e->toPlainText();
    if (auto* e = qobject_cast<QComboBox*>(w))
        return e->currentText();
    return {};
}

// Widgets of other types are left untouched.
void setTextOf(QWidget* w, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        e->setPlainText(text);
    else if (auto* e = qobject_cast<QTextEdit*>(w))
        e->setPlainText(text);
    else if (auto* e = qobject_cast<QComboBox*>(w))
        e->setCurrentText(text);
}

bool askToSee(QWidget* parent, const QString& question)
{
    // Only an explicit Yes counts; No or closing the box declines.
    return ui::messageBox(parent, kWarning, question, QMessageBox::Information,
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

DuplicateWarnings::DuplicateWarnings(QWidget& form, WindowHost& host)
    : QObject(&form), m_form(form), m_host(host),
      m_name(form.findChild<QLineEdit*>(QStringLiteral("Edit_Com")))
{
    // The filters and checks all depend on the name field, so a form without it is refused at
    // construction.
    if (!m_name)
        throw std::logic_error("DuplicateWarnings: the form has no Edit_Com");
    m_name->installEventFilter(this);
    for (const GroupField& f : groupFields())
        if (auto* label = form.findChild<QLabel*>(f.label))
            label->installEventFilter(this);
    m_selectionTimer.setSingleShot(true);
    // start() restarts a running timer, so quick successive releases end in one check, 300 ms
    // after the last.
    m_selectionTimer.setInterval(300);
    connect(&m_selectionTimer, &QTimer::timeout, this, &DuplicateWarnings::checkSelection);
}

DuplicateScope DuplicateWarnings::scope() const
{
    DuplicateScope s;
    s.project = textOf(m_form.findChild<QWidget*>(QStringLiteral("C_Project"))).trimmed();
    // An empty or non-numeric code reads as 0, which excludes no stored customer, as for a new
    // one.
    s.ownCode =
        textOf(m_form.findChild<QWidget*>(QStringLiteral("Edit_Code"))).trimmed().toLongLong();
    return s;
}

bool DuplicateWarnings::nameWritable() const
{
    return m_name->isEnabled() && !m_name->isReadOnly();
}

void DuplicateWarnings::focusName()
{
    if (m_name->isVisible() && m_name->isEnabled())
        m_name->setFocus(Qt::OtherFocusReason);
}

bool DuplicateWarnings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_name) {
        // No check while one is running (its message box takes focus away) or while the name
        // cannot be edited.
        if (event->type() == QEvent::FocusOut && !m_busy && nameWritable()) {
            // Leaving the window or opening a menu is not leaving the field.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                QTimer::singleShot(0, this, [this] {
                    if (!m_busy)
                        checkName();
                });
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_selectionTimer.start();
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        pickGroupValue(watched->objectName());
    }
    return QObject::eventFilter(watched, event);
}

bool DuplicateWarnings::checkName()
{
    // Sets m_busy for this call and restores the previous value on every return or exception.
    const QScopedValueRollback busy(m_busy, true);
    const QString name = m_name->text();
    if (name.trimmed().isEmpty()) {
        ui::messageBox(&m_form, appTitle(), QStringLiteral("客户名称不能为空!"),
                       QMessageBox::NoIcon);
        return false;
    }
    // The name the customer was loaded with, in its project group, is no new duplicate: a
    // customer of a duplicate group would otherwise be warned about every time.
    const DuplicateScope where = scope();
    // Loaded as "Acme " in project P, the name "Acme" in P passes without a query; moving it to
    // project Q is checked.
    if (!m_loaded.company.isEmpty() && name.trimmed() == m_loaded.company.trimmed() &&
        where.project == m_loaded.project.trimmed())
        return true;
    QList<qint64> found;
    try {
        found = nameDuplicates(m_host.data().connection(), name, where);
    } catch (const std::exception& e) {
        showError(e, &m_form);
        return false;
    }
    if (found.isEmpty())
        return true;
    if (askToSee(&m_form, QStringLiteral("公司名称重复,不能保存！你要查看原有客户信息吗！") +
                              cutNote(found)))
        showDuplicates(found);
    else
        focusName();
    // False whether or not the user looks at the list: a found name is never accepted.
    return false;
}

void DuplicateWarnings::checkSelection()
{
    m_selectionTimer.stop();
    const QString selection = m_name->selectedText().trimmed();
    // Selections of up to three GBK bytes are ignored.
    if (m_busy || !selectionWorthChecking(selection))
        return;
    const QScopedValueRollback busy(m_busy, true);
    QList<qint64> found;
    try {
        found = containingDuplicates(m_host.data().connection(), selection, scope());
    } catch (const std::exception& e) {
        showError(e, &m_form);
        return;
    }
    if (found.isEmpty())
        return;
    // The same list as the name check's: a customer chosen there opens as well, rather than a
    // 确定 that only closes the list.
    if (askToSee(&m_form, QStringLiteral("已存在当前选中关键词的客户,可能重复客户！"
                                         "你要查看相关客户信息吗！") +
                              cutNote(found)))
        showDuplicates(found);
    else
        focusName();
}

void DuplicateWarnings::showDuplicates(const QList<qint64>& codes)
{
    // The picker lists only the found codes; cancelling or choosing nothing opens no customer.
    const auto chosen = m_host.windows().pickers().customer(m_host, {.duplicates = codes});
    if (chosen && !chosen->code.isEmpty())
        openCustomer(chosen->code.toLongLong());
}

void DuplicateWarnings::openCustomer(qint64 code)
{
    bool visible = false;
    try {
        // The list may show customers the user may not open, so visibility is checked before the
        // jump.
        visible = customerVisible(m_host.data().connection(), m_host.session(), code);
    } catch (const std::exception& e) {
        showError(e, &m_form);
        return;
    }
    if (!visible) {
        ui::messageBox(&m_form, appTitle(), QStringLiteral("您没有查看编辑该客户详细资料的权限!"),
                       QMessageBox::NoIcon);
        focusName();
        return;
    }
    emit jumpRequested(code);
}

void DuplicateWarnings::customerLoaded(const GroupKey& key)
{
    m_loaded = key;
    // Cursor and group are cleared before the query, so a failed query leaves no values of the
    // previous customer.
    m_cursor = {};
    m_group.clear();
    try {
        m_group = duplicateGroup(m_host.data().connection(), key);
    } catch (const std::exception& e) {
        showError(e, &m_form);
    }
    paintLabels();
}

void DuplicateWarnings::paintLabels()
{
    // Every group label gets the same colour: red while groupHighlighted() holds, black otherwise.
    const QColor colour = groupHighlighted() ? QColor(Qt::red) : QColor(Qt::black);
    for (const GroupField& f : groupFields())
        if (auto* label = m_form.findChild<QLabel*>(f.label)) {
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, colour);
            label->setPalette(p);
        }
}

void DuplicateWarnings::pickGroupValue(const QString& label)
{
    // Double clicks do nothing unless the labels are highlighted.
    if (!groupHighlighted())
        return;
    for (const GroupField& f : groupFields()) {
        if (label != f.label)
            continue;
        // The label names its field through the binding; a field missing from the form ends the
        // pick.
        QWidget* field = m_form.findChild<QWidget*>(f.field);
        if (!field)
            return;
        // On screen only: the next save writes it.
        setTextOf(field, nextGroupValue(m_group, m_cursor, f.column, textOf(field)));
        return;
    }
}

} // namespace crm::client::customers
