#pragma once

#include "client/core/Domain.h"
#include "client/core/Modal.h"
#include "client/core/Pickers.h"
#include "client/core/RecordKinds.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>

class QAction;
class QDialog;
class QMdiArea;
class QWidget;

namespace crm::client {

class ClientWindows;
class SessionContext;
class TFrm_Data;

// What a window needs from the frame that opens it: the data module, the session, the product
// line, a parent, the frame's area for child windows, its commands, and the one way to open
// other windows. The main window implements it; subsystems register their windows against it
// without knowing the main window's class.
class WindowHost
{
public:
    virtual ~WindowHost() = default;

    virtual TFrm_Data& data() = 0;
    virtual SessionContext& session() = 0;
    virtual QString industry() const = 0;
    virtual QWidget* hostWidget() = 0; // the parent of the windows it opens
    virtual QMdiArea& mdiArea() = 0;
    virtual QString projectGroup() const = 0;
    // A command by its name; an unknown name throws std::out_of_range.
    virtual QAction* action(const QString& name) const = 0;
    virtual ClientWindows& windows() = 0;

    // The registered modal window: made, prepared, shown through the dialog port and destroyed.
    // The dialog's result, or -1 when the window is not registered.
    virtual int showModal(const QString& windowClass, const QVariant& argument = {},
                          const std::function<void(QDialog&)>& prepare = {}) = 0;
    // A registered record editor (ClientWindows::setEditor), opened in the mode.
    int showEditor(const QString& editorClass, EditorMode mode,
                   const std::function<void(QDialog&)>& prepare = {})
    {
        return showModal(editorClass, QVariant::fromValue(mode), prepare);
    }
    // The one child window of the class (ShowChildOnce); null when not registered.
    virtual QWidget* showChild(const QString& windowClass) = 0;
    virtual void runRoutine(const QString& command) = 0;

    // Reads the module switches again (the settings window after saving them).
    virtual void applyModuleSwitches() = 0;
    // A list window whose grid got the focus links the tool bar's 新增/编辑/删除 to its kind.
    virtual void retargetToolBar(RecordKind kind) = 0;
};

// Where the commands find the windows they open. Each folder registers its windows here under
// their class names (one registration function per folder, called once by the program); a
// command whose window is not registered is disabled. Tests register stand-ins the same way.
class ClientWindows
{
public:
    // A modal window, created anew for every showing and destroyed afterwards. The argument is
    // what the command hands over before showing: a code table's kind (CodeKind), the transfer
    // window's mode, a field-display key ("custom").
    using ModalFactory = std::function<QDialog*(WindowHost& host, const QVariant& argument)>;
    // A record editor: a modal window opened to add, edit or view a record.
    using EditorFactory = std::function<QDialog*(WindowHost& host, EditorMode mode)>;
    // A child window of the frame's area, at most one per class.
    using ChildFactory = std::function<QWidget*(WindowHost& host)>;
    // A command that is more than showing one window (exports, printing, backup).
    using Routine = std::function<void(WindowHost& host)>;

    void setModal(const QString& windowClass, ModalFactory make);
    // Opened through WindowHost::showEditor; any argument but an EditorMode is refused.
    void setEditor(const QString& windowClass, EditorFactory make);
    void setChild(const QString& windowClass, ChildFactory make);
    void setRoutine(const QString& command, Routine run);
    void clear();

    ModalFactory modal(const QString& windowClass) const { return m_modal.value(windowClass); }
    ChildFactory child(const QString& windowClass) const { return m_child.value(windowClass); }
    Routine routine(const QString& command) const { return m_routines.value(command); }
    // Whether a window or routine is registered under the name.
    bool has(const QString& name) const;

    Pickers& pickers() { return m_pickers; }

    // Told after every change, so that the frame enables the commands that can now run.
    void setChangeListener(std::function<void()> listener) { m_changed = std::move(listener); }

private:
    void changed() const;

    QHash<QString, ModalFactory> m_modal;
    QHash<QString, ChildFactory> m_child;
    QHash<QString, Routine> m_routines;
    Pickers m_pickers;
    std::function<void()> m_changed;
};

} // namespace crm::client
