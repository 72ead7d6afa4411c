/*
 * Draws the About window's two pictures in code, both kWidth by kHeight. The cover is a vertical
 * blue gradient inside a thin light frame, with the title scaled to fit and a subtitle below it.
 * The background is one flat colour. Each call paints a fresh image and caches nothing.
 */
#include "AboutPictures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

namespace AboutPictures {

QImage cover()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient blue(0, 0, 0, kHeight);
    blue.setColorAt(0, QColor(0x1f, 0x4e, 0xa8));
    blue.setColorAt(1, QColor(0x0b, 0x2a, 0x6b));
    p.fillRect(image.rect(), blue);
    p.setPen(QPen(QColor(0x7f, 0xa6, 0xe6), 2));
    // The frame is inset 5 px on every side and drawn with a 2 px pen.
    p.drawRect(QRectF(5, 5, kWidth - 10, kHeight - 10));

    // The title as large as the width allows, whatever font the system has.
    const QString title = QStringLiteral("Квитон");
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setPixelSize(64);
    // The title must fit the width minus 20 px on each side. If it measures 300 px at 64 px in a
    // 250 px room, it is redrawn at int(64 * 250 / 300) = 53 px.
    const qreal room = kWidth - 40;
    const qreal wide = QFontMetricsF(font).horizontalAdvance(title);
    if (wide > room)
        font.setPixelSize(int(64 * room / wide));
    p.setFont(font);
    p.setPen(Qt::white);
    // The title is centred in the area above the bottom 30 px. The subtitle takes the 30 px band
    // that starts 70 px above the bottom.
    p.drawText(QRectF(0, 0, kWidth, kHeight - 30), Qt::AlignCenter, title);
    // The subtitle keeps the title's font family and drops the bold.
    QFont small = font;
    small.setBold(false);
    small.setPixelSize(15);
    p.setFont(small);
    p.setPen(QColor(0xd8, 0xe4, 0xf8));
    p.drawText(QRectF(0, kHeight - 70, kWidth, 30), Qt::AlignCenter, QStringLiteral("платежные поручения"));
    return image;
}

QImage background()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(QColor(0xd4, 0xf2, 0xc8));
    return image;
}
}
