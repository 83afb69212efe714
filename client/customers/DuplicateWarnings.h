#pragma once

#include "client/customers/DuplicateChecks.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QLabel;
class QLineEdit;
class QWidget;

namespace crm::client {
class WindowHost;
}

namespace crm::client::customers {

// The customer editor's duplicate warnings. Attached to a form that holds the editor's named
// controls (Edit_Com, Edit_Code, C_Project, the field labels lbl_Com ... lbl_Mem and their
// fields), it
// - checks the company name when the focus leaves Edit_Com while it is writable,
// - checks a selected part of the name after a mouse release in Edit_Com (debounced),
// - lists the duplicates in the customer picker and asks to open the chosen one
//   (jumpRequested; the editor opens it), and
// - draws the field labels red for a customer of a duplicate group, a double click on a label
//   putting the group's next value of that field into it.
// Nothing here writes to the database.
class DuplicateWarnings : public QObject
{
    Q_OBJECT

public:
    DuplicateWarnings(QWidget& form, WindowHost& host);

    // The editor calls it after loading a customer; a new record passes a default key.
    void customerLoaded(const GroupKey& key);
    // The exit check as run on leaving the name field: false when it warned.
    bool checkName();
    // The duplicates of the name the save refused, listed as the exit check lists them: the
    // chosen one opens where the user may see it.
    void offerNameDuplicates(const QList<qint64>& codes) { showDuplicates(codes); }
    // The selection check, run now.
    void checkSelection();
    // Milliseconds between the last mouse release and the selection check.
    void setSelectionDelay(int ms) { m_selectionTimer.setInterval(ms); }
    // A mouse release started the delay and the check has not run yet.
    bool selectionCheckPending() const { return m_selectionTimer.isActive(); }

    bool groupHighlighted() const { return m_group.size() > 1; }
    const QList<GroupRow>& group() const { return m_group; }

signals:
    // The user chose an existing customer in a duplicate list and may open it.
    void jumpRequested(qint64 custCode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DuplicateScope scope() const;
    bool nameWritable() const;
    void focusName();
    // 重复客户列表: the customer chosen there opens where the user may see it.
    void showDuplicates(const QList<qint64>& codes);
    void openCustomer(qint64 code);
    void paintLabels();
    void pickGroupValue(const QString& label);

    QWidget& m_form;
    WindowHost& m_host;
    QPointer<QLineEdit> m_name;
    QTimer m_selectionTimer;
    bool m_busy = false; // a message is up: the focus it takes must not start another check
    GroupKey m_loaded;   // the customer as loaded: its own name is not a new duplicate
    QList<GroupRow> m_group;
    GroupCursor m_cursor;
};

} // namespace crm::client::customers
