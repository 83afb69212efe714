/*
 * Paints the splash picture and the login banner into pixmaps of the requested size. Both start
 * from the same diagonal blue gradient and show appTitle() in a CJK sans font with an amber rule.
 * The splash adds a radial glow, a row of booths and a subtitle line, while the banner only scales
 * its title to its height.
 */
#include "client/core/Pictures.h"

#include "client/core/BuildInfo.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace crm::client {

namespace {

void paintBackground(QPainter& p, const QRect& r)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0.0, QColor(0x0b, 0x2a, 0x4a));
    g.setColorAt(0.6, QColor(0x12, 0x4e, 0x78));
    g.setColorAt(1.0, QColor(0x1b, 0x7f, 0x8c));
    p.fillRect(r, g);
}

// A row of exhibition booths with their fascia boards: the trade the product serves.
void paintBooths(QPainter& p, const QRect& r)
{
    // For a 600×300 rectangle: base is 299 − 50 = 249 and w is 600 / 10 = 60. Booths start at x =
    // 30 + 80·i, so the seventh ends at 570. Heights cycle 50, 60, 70, with fascia boards 8 to 11
    // pixels deep.
    const int base = r.bottom() - r.height() / 6;
    const int count = 7;
    const int w = r.width() / (count + 3);
    for (int i = 0; i < count; ++i) {
        const int x = r.left() + w / 2 + i * (w + w / 3);
        const int h = r.height() / 6 + (i % 3) * r.height() / 30;
        QRect booth(x, base - h, w, h);
        QLinearGradient g(booth.topLeft(), booth.bottomLeft());
        g.setColorAt(0, QColor(255, 255, 255, 70));
        g.setColorAt(1, QColor(255, 255, 255, 15));
        p.fillRect(booth, g);
        p.fillRect(QRect(booth.left(), booth.top(), booth.width(), h / 6),
                   QColor(0xf2, 0xb1, 0x34, 190)); // the fascia board
    }
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.drawLine(r.left(), base, r.right(), base);
}

} // namespace

QPixmap splashPicture(const QSize& size)
{
    // A new QPixmap holds no defined pixels; paintBackground fills the whole rectangle first, so
    // every pixel is set before anything translucent is drawn over it.
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r(QPoint(0, 0), size);
    paintBackground(p, r);

    QRadialGradient glow(QPointF(r.width() * 0.8, r.height() * 0.15), r.width() * 0.5);
    glow.setColorAt(0, QColor(255, 255, 255, 60));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(r, glow);
    paintBooths(p, r);

    QFont title(QStringLiteral("Noto Sans CJK SC"));
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // Only the vertical start scales with the picture; the left margins, box heights and the rule
    // at top + 76 are fixed pixels.
    const int top = r.height() / 5;
    p.drawText(QRect(24, top, r.width() - 48, 44), Qt::AlignLeft | Qt::AlignVCenter, appTitle());
    QFont sub = title;
    sub.setPixelSize(14);
    sub.setBold(false);
    p.setFont(sub);
    p.setPen(QColor(0xd8, 0xe8, 0xf4));
    p.drawText(QRect(26, top + 46, r.width() - 48, 22), Qt::AlignLeft,
               QStringLiteral("客户 · 展商 · 观众 · 展会服务"));
    p.setPen(QPen(QColor(0xf2, 0xb1, 0x34), 3));
    p.drawLine(26, top + 76, 150, top + 76);
    p.end();
    return pm;
}

QPixmap loginBanner(const QSize& size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r(QPoint(0, 0), size);
    paintBackground(p, r);
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    // A third of the height but never below 12 pixels: a 60-pixel banner gets 20, a 30-pixel one
    // gets 12.
    f.setPixelSize(qMax(12, size.height() / 3));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r.adjusted(14, 0, -14, 0), Qt::AlignLeft | Qt::AlignVCenter, appTitle());
    p.setPen(QPen(QColor(0xf2, 0xb1, 0x34), 2));
    p.drawLine(r.left(), r.bottom() - 1, r.right(), r.bottom() - 1);
    p.end();
    return pm;
}

} // namespace crm::client
