#pragma once

#include <QDialog>

class QTextBrowser;

namespace crm::client {

// The user guide inside the program: Help.html from the program's folder in a browser pane,
// its own links followed there, web and mail links handed to the desktop.
class TFrm_Help : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Help(QWidget* parent = nullptr);

    // Loads the guide; false (and nothing shown) when the file is not there.
    bool load(const QString& file);
    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser = nullptr;
};

} // namespace crm::client
