/*
 * Shows a local HTML guide in a non-modal dialog filled by a text browser. A click on a relative,
 * local-file or qrc link opens that page in the browser; any other link goes to the desktop.
 */
#include "client/main/TFrm_Help.h"

#include "common/ui/Ports.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace crm::client {

TFrm_Help::TFrm_Help(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_Help"));
    setWindowTitle(QStringLiteral("系统帮助"));
    // Read beside the work, not over it.
    setWindowModality(Qt::NonModal);
    resize(900, 650);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("Browser_Help"));
    // Links are not followed by the browser itself, so the anchorClicked handler below decides for
    // each one.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.isRelative() || url.isLocalFile() || url.scheme() == QLatin1String("qrc"))
            m_browser->setSource(url);
        else
            ui::desktop().openUrl(url);
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
}

bool TFrm_Help::load(const QString& file)
{
    // A path that is missing or is not a regular file returns false and leaves the browser
    // unchanged.
    if (!QFileInfo(file).isFile())
        return false;
    m_browser->setSource(QUrl::fromLocalFile(file));
    return true;
}

} // namespace crm::client
