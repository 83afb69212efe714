#pragma once

#include "common/ui/Ports.h"

#include <QDialog>

#include <deque>
#include <functional>
#include <vector>

namespace crm::test {

// Replaces every UI port for the lifetime of the object: messages are recorded and answered
// from a queue (OK / the default when the queue is empty), modal dialogs run a scripted
// handler instead of an event loop, files and programs are recorded.
class ScriptedPorts : public ui::MessagePort,
                      public ui::DialogPort,
                      public ui::FilePort,
                      public ui::DesktopPort,
                      public ui::ClipboardPort
{
public:
    using DialogHandler = std::function<int(QDialog&)>;

    ScriptedPorts();
    ~ScriptedPorts() override;

    // Messages
    std::vector<ui::MessageRequest> shown;
    std::deque<QMessageBox::StandardButton> answers;
    void answerNext(QMessageBox::StandardButton b) { answers.push_back(b); }
    QStringList texts() const;
    QString lastText() const { return shown.empty() ? QString() : shown.back().text; }

    // Dialogs: handlers run in order; with none left a dialog is rejected.
    std::deque<DialogHandler> dialogHandlers;
    void onNextDialog(DialogHandler h) { dialogHandlers.push_back(std::move(h)); }
    QStringList dialogsShown; // class names

    // Files
    std::deque<QString> fileAnswers;
    // Desktop
    std::vector<QUrl> openedUrls;
    std::vector<QStringList> startedPrograms; // program followed by its arguments
    QStringList installedPrograms;            // names findProgram reports as installed
    QString clipboardText;

    QMessageBox::StandardButton show(const ui::MessageRequest& r) override;
    int exec(QDialog& dialog) override;
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override;
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override;
    QString existingDirectory(QWidget*, const QString&, const QString&) override;
    bool openUrl(const QUrl& url) override;
    bool startProgram(const QString& program, const QStringList& arguments,
                      const QString& workingDir) override;
    QString findProgram(const QString& name) override;
    void setText(const QString& text) override { clipboardText = text; }
    QString text() override { return clipboardText; }

private:
    QString nextFile();
};

} // namespace crm::test
