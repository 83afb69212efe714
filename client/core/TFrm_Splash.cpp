/*
 * Shows a frameless splash picture centred on the primary screen, with two labels drawn over it: a
 * progress line near the bottom and the product line at the top right. ShowProgress changes the
 * progress line during start-up, setProgressVisible hides or shows it, and any mouse press closes
 * the window.
 */
#include "client/core/TFrm_Splash.h"

#include "client/core/BuildInfo.h"
#include "client/core/Pictures.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace crm::client {

namespace {
const QSize kPictureSize(474, 291);
}

TFrm_Splash::TFrm_Splash(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_picture(new QLabel(this)),
      m_progress(new QLabel(this)), m_product(new QLabel(this))
{
    setObjectName(QStringLiteral("Frm_Splash"));
    setFixedSize(kPictureSize);
    m_picture->setObjectName(QStringLiteral("Image1"));
    m_picture->setGeometry(QRect(QPoint(0, 0), kPictureSize));
    m_picture->setPixmap(splashPicture(kPictureSize));

    m_progress->setObjectName(QStringLiteral("Lbl_Progress"));
    // 14 px from the left and 28 px above the bottom edge of the picture.
    m_progress->setGeometry(14, kPictureSize.height() - 28, 360, 20);
    m_progress->setStyleSheet(QStringLiteral("color: aqua; background: transparent;"));
    m_progress->setText(QStringLiteral("正在读取参数..."));

    m_product->setObjectName(QStringLiteral("Lbl_Product"));
    // The label's right edge stops 14 px short of the picture's: 474 - 234 + 220 = 460.
    m_product->setGeometry(kPictureSize.width() - 234, 18, 220, 28);
    m_product->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(19);
    f.setBold(true);
    m_product->setFont(f);
    m_product->setStyleSheet(QStringLiteral("color: yellow; background: transparent;"));
    m_product->setText((isBaseKit() ? QStringLiteral("通用") : QStringLiteral("展览行业")) +
                       versionText());

    // Moves the window so that its centre meets the centre of the primary screen's available area;
    // with no screen it stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrm_Splash::ShowProgress(const QString& text)
{
    m_progress->setText(text);
    // repaint paints at once, without waiting for the event loop to handle an update.
    m_progress->repaint();
}

QString TFrm_Splash::progressText() const
{
    return m_progress->text();
}

QString TFrm_Splash::productText() const
{
    return m_product->text();
}

void TFrm_Splash::setProgressVisible(bool visible)
{
    m_progress->setVisible(visible);
}

void TFrm_Splash::mousePressEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    close();
}

} // namespace crm::client
