/*
 * Answers the program's UI requests from queues that tests fill, and records what was asked so
 * tests can check it. Message boxes take queued answers, dialogs take queued handlers, and file
 * pickers take queued names. URL openings and program starts are logged and always report success.
 */
#include "tests/support/ScriptedPorts.h"

namespace crm::test {

// Installs itself as each of the five UI ports; the destructor installs null in each, so no port
// points at a destroyed object.
ScriptedPorts::ScriptedPorts()
{
    ui::installMessagePort(this);
    ui::installDialogPort(this);
    ui::installFilePort(this);
    ui::installDesktopPort(this);
    ui::installClipboardPort(this);
}

ScriptedPorts::~ScriptedPorts()
{
    ui::installMessagePort(nullptr);
    ui::installDialogPort(nullptr);
    ui::installFilePort(nullptr);
    ui::installDesktopPort(nullptr);
    ui::installClipboardPort(nullptr);
}

QStringList ScriptedPorts::texts() const
{
    QStringList out;
    for (const auto& r : shown)
        out << r.text;
    return out;
}

// Records each request first, then answers from the queue. With the queue empty it uses the
// request's default button, else Ok or Yes in that order if offered, else Ok.
QMessageBox::StandardButton ScriptedPorts::show(const ui::MessageRequest& r)
{
    shown.push_back(r);
    if (!answers.empty()) {
        const auto b = answers.front();
        answers.pop_front();
        return b;
    }
    if (r.defaultButton != QMessageBox::NoButton)
        return r.defaultButton;
    for (auto b : {QMessageBox::Ok, QMessageBox::Yes})
        if (r.buttons & b)
            return b;
    return QMessageBox::Ok;
}

// Logs each dialog's class name. Without a queued handler the dialog is rejected; otherwise the
// handler's result becomes the dialog's result.
int ScriptedPorts::exec(QDialog& dialog)
{
    dialogsShown << QString::fromLatin1(dialog.metaObject()->className());
    if (dialogHandlers.empty()) {
        dialog.reject();
        return QDialog::Rejected;
    }
    auto h = std::move(dialogHandlers.front());
    dialogHandlers.pop_front();
    const int result = h(dialog);
    dialog.setResult(result);
    return result;
}

QString ScriptedPorts::nextFile()
{
    // An empty queue answers with an empty name, as a cancelled picker does.
    if (fileAnswers.empty())
        return {};
    QString f = fileAnswers.front();
    fileAnswers.pop_front();
    return f;
}

QString ScriptedPorts::openFileName(QWidget*, const QString&, const QString&, const QString&)
{
    return nextFile();
}

QString ScriptedPorts::saveFileName(QWidget*, const QString&, const QString&, const QString&)
{
    return nextFile();
}

QString ScriptedPorts::existingDirectory(QWidget*, const QString&, const QString&)
{
    return nextFile();
}

bool ScriptedPorts::openUrl(const QUrl& url)
{
    openedUrls.push_back(url);
    return true;
}

bool ScriptedPorts::startProgram(const QString& program, const QStringList& arguments,
                                 const QString&)
{
    startedPrograms.push_back(QStringList{program} + arguments);
    return true;
}

QString ScriptedPorts::findProgram(const QString& name)
{
    // Only names listed in installedPrograms are found, under a fixed /usr/bin path.
    return installedPrograms.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
}

} // namespace crm::test
