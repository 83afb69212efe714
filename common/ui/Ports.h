#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QDialog;
class QWidget;

// Every window reaches the outside world through these ports: messages, modal dialogs, file
// dialogs, the desktop (files, URLs, programs) and the clipboard. Production code installs the
// Qt implementations; tests install scripted ones and assert what was shown.
namespace crm::ui {

struct MessageRequest
{
    QWidget* parent = nullptr;
    QString caption;
    QString text;
    QString detail; // the box's detailed text, behind its details button; empty: none
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

class MessagePort
{
public:
    virtual ~MessagePort() = default;
    virtual QMessageBox::StandardButton show(const MessageRequest& request) = 0;
};

class DialogPort
{
public:
    virtual ~DialogPort() = default;
    virtual int exec(QDialog& dialog) = 0; // the dialog's result code
};

class FilePort
{
public:
    virtual ~FilePort() = default;
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString existingDirectory(QWidget* parent, const QString& caption,
                                      const QString& dir) = 0;
};

class DesktopPort
{
public:
    virtual ~DesktopPort() = default;
    virtual bool openUrl(const QUrl& url) = 0; // files, web and mailto addresses
    virtual bool startProgram(const QString& program, const QStringList& arguments,
                              const QString& workingDir = {}) = 0;
    virtual QString findProgram(const QString& name) = 0; // empty when not installed
};

class ClipboardPort
{
public:
    virtual ~ClipboardPort() = default;
    virtual void setText(const QString& text) = 0;
    virtual QString text() = 0;
};

MessagePort& messages();
DialogPort& dialogs();
FilePort& files();
DesktopPort& desktop();
ClipboardPort& clipboard();

// Installs replacements; nullptr restores the Qt implementation of that port.
void installMessagePort(MessagePort* port);
void installDialogPort(DialogPort* port);
void installFilePort(FilePort* port);
void installDesktopPort(DesktopPort* port);
void installClipboardPort(ClipboardPort* port);

// A plain message box: caption, text, icon and buttons as given.
QMessageBox::StandardButton
messageBox(QWidget* parent, const QString& caption, const QString& text, QMessageBox::Icon icon,
           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// Widens the box so that its title is shown whole beside the title bar's buttons.
void fitCaption(QMessageBox& box);

// The four message kinds: 0 提示信息 (OK), 1 询问信息 (OK, Cancel), 2 警示信息, 3 错误信息;
// any other kind has no caption and no icon. Returns Ok or Cancel. A question about something
// that cannot be undone passes Cancel as its default button, so that Enter does not confirm it.
enum MsgKind { MsgInfo = 0, MsgQuestion = 1, MsgWarning = 2, MsgError = 3 };
QMessageBox::StandardButton
ShowMsg(const QString& text, int kind, QWidget* parent = nullptr,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

} // namespace crm::ui
