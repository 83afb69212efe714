/*
 * Provides the Qt implementations of the five UI ports, and the process-wide pointers that
 * messages(), dialogs(), files(), desktop() and clipboard() dereference. Each pointer starts at a
 * static Qt object, and the matching install function replaces it; nullptr restores the Qt object.
 * An installed port is not owned here, so it must outlive every call made through it. messageBox
 * and ShowMsg build a MessageRequest and send it through the current message port, so a test port
 * sees every caption, icon, button set and default button.
 */
#include "common/ui/Ports.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QProcess>
#include <QSpacerItem>
#include <QStandardPaths>

namespace crm::ui {

namespace {

// A lower bound only: expandedTo keeps any larger size hint, width and height separately.
const QSize kFileDialogSize(820, 500);

class QtMessages : public MessagePort
{
public:
    QMessageBox::StandardButton show(const MessageRequest& r) override
    {
        // Without a parent, the active window is used instead; it is null when no window of the
        // application is active.
        QWidget* parent = r.parent ? r.parent : QApplication::activeWindow();
        QMessageBox box(r.icon, r.caption, r.text, r.buttons, parent);
        // The spacer is added before exec, so it is already in the layout when the box sizes
        // itself.
        fitCaption(box);
        // NoButton leaves the choice of default button to Qt.
        if (r.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(r.defaultButton);
        if (!r.detail.isEmpty())
            box.setDetailedText(r.detail);
        // For standard buttons, exec returns the clicked button's StandardButton value as an int,
        // which is cast back here.
        return QMessageBox::StandardButton(box.exec());
    }
};

class QtDialogs : public DialogPort
{
public:
    // Tests replace this port to return a result code without showing the dialog.
    int exec(QDialog& dialog) override { return dialog.exec(); }
};

// Qt's own file dialog opens small, with the size and date columns cut off; it opens in the
// detail view at a size that shows every column. A platform's native dialog keeps its own.
QString runFileDialog(QWidget* parent, const QString& caption, const QString& dir,
                      const QString& filter, QFileDialog::AcceptMode mode,
                      QFileDialog::FileMode fileMode)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(fileMode);
    // ShowDirsOnly applies only when choosing a directory.
    if (fileMode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(dialog.sizeHint().expandedTo(kFileDialogSize));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) is empty when nothing was selected, the same result as a cancel. An empty string
    // therefore always means no choice.
    return dialog.selectedFiles().value(0);
}

class QtFiles : public FilePort
{
public:
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override
    {
        return runFileDialog(parent, caption, dir, filter, QFileDialog::AcceptOpen,
                             QFileDialog::ExistingFile);
    }
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override
    {
        return runFileDialog(parent, caption, dir, filter, QFileDialog::AcceptSave,
                             QFileDialog::AnyFile);
    }
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) override
    {
        return runFileDialog(parent, caption, dir, {}, QFileDialog::AcceptOpen,
                             QFileDialog::Directory);
    }
};

class QtDesktop : public DesktopPort
{
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
    bool startProgram(const QString& program, const QStringList& arguments,
                      const QString& workingDir) override
    {
        // The program runs independently of this process. False means it could not be started.
        return QProcess::startDetached(program, arguments, workingDir);
    }
    QString findProgram(const QString& name) override
    {
        return QStandardPaths::findExecutable(name);
    }
};

class QtClipboard : public ClipboardPort
{
public:
    void setText(const QString& text) override { QApplication::clipboard()->setText(text); }
    QString text() override { return QApplication::clipboard()->text(); }
};

QtMessages g_qtMessages;
QtDialogs g_qtDialogs;
QtFiles g_qtFiles;
QtDesktop g_qtDesktop;
QtClipboard g_qtClipboard;

// These pointers are never null: each install function replaces nullptr with the built-in Qt
// object.
MessagePort* g_messages = &g_qtMessages;
DialogPort* g_dialogs = &g_qtDialogs;
FilePort* g_files = &g_qtFiles;
DesktopPort* g_desktop = &g_qtDesktop;
ClipboardPort* g_clipboard = &g_qtClipboard;

} // namespace

void fitCaption(QMessageBox& box)
{
    // A short text makes a narrow box, and the window manager then cuts its title: the box is
    // made wide enough for the title and the title bar's buttons.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    // A box whose layout is not a QGridLayout is left as it is.
    if (!grid)
        return;
    // A fixed allowance of 140 pixels for the title bar's buttons, added to the pixel width of the
    // title text in the box's font.
    const int titleButtons = 140;
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + titleButtons;
    // The spacer takes a new bottom row spanning every column, with zero height. Its horizontal
    // policy is Minimum, so its width becomes a minimum width for the box. For example, a title
    // 200 pixels wide gives a 340-pixel spacer.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

MessagePort& messages()
{
    return *g_messages;
}
DialogPort& dialogs()
{
    return *g_dialogs;
}
FilePort& files()
{
    return *g_files;
}
DesktopPort& desktop()
{
    return *g_desktop;
}
ClipboardPort& clipboard()
{
    return *g_clipboard;
}

void installMessagePort(MessagePort* port)
{
    g_messages = port ? port : &g_qtMessages;
}
void installDialogPort(DialogPort* port)
{
    g_dialogs = port ? port : &g_qtDialogs;
}
void installFilePort(FilePort* port)
{
    g_files = port ? port : &g_qtFiles;
}
void installDesktopPort(DesktopPort* port)
{
    g_desktop = port ? port : &g_qtDesktop;
}
void installClipboardPort(ClipboardPort* port)
{
    g_clipboard = port ? port : &g_qtClipboard;
}

QMessageBox::StandardButton messageBox(QWidget* parent, const QString& caption, const QString& text,
                                       QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton)
{
    MessageRequest r;
    r.parent = parent;
    r.caption = caption;
    r.text = text;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return messages().show(r);
}

QMessageBox::StandardButton ShowMsg(const QString& text, int kind, QWidget* parent,
                                    QMessageBox::StandardButton defaultButton)
{
    // Only the question kind offers OK and Cancel and uses defaultButton; every other kind shows
    // only OK and ignores it.
    switch (kind) {
    case MsgInfo:
        return messageBox(parent, QStringLiteral("提示信息"), text, QMessageBox::Information);
    case MsgQuestion:
        return messageBox(parent, QStringLiteral("询问信息"), text, QMessageBox::Question,
                          QMessageBox::Ok | QMessageBox::Cancel, defaultButton);
    case MsgWarning:
        return messageBox(parent, QStringLiteral("警示信息"), text, QMessageBox::Warning);
    case MsgError:
        return messageBox(parent, QStringLiteral("错误信息"), text, QMessageBox::Critical);
    default:
        // An unknown kind, such as 7, gives an empty caption, no icon and an OK button.
        return messageBox(parent, QString(), text, QMessageBox::NoIcon);
    }
}

} // namespace crm::ui
