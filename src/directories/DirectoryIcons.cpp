/*
 * Draws the directories' tool-bar icons with QPainter. `icon` hands `FormParts::drawnIcon` a
 * callback that paints one Kind. Each Kind is built from the shared card shape plus its own mark:
 * a plus, a pencil, a cross, stacked cards, a circular arrow or a down arrow.
 */
#include "DirectoryIcons.h"

#include "FormParts.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor kInk(60, 60, 60);
const QColor kLine(120, 140, 170);

// An index card with a few lines, in a 16 x 16 box.
void card(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(255, 252, 235));
    p.drawRoundedRect(r, 1.2, 1.2);
    p.setPen(QPen(kLine, 1));
    // Ruled lines every 2.5 units, starting 3 below the top and stopping 1.5 above the bottom. For
    // the 10-high face starting at y 3.5, this draws lines at 6.5, 9 and 11.5.
    for (qreal y = r.top() + 3; y < r.bottom() - 1.5; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void cross(QPainter &p, const QPointF &c, qreal half)
{
    p.setPen(QPen(QColor(200, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-half, -half), c + QPointF(half, half));
    p.drawLine(c + QPointF(half, -half), c + QPointF(-half, half));
}

void paint(QPainter &p, DirectoryIcons::Kind kind)
{
    const QRectF face(1.5, 3.5, 13, 10);
    switch (kind) {
    case DirectoryIcons::Add:
        card(p, face);
        p.setPen(QPen(QColor(30, 140, 30), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 8.5), QPointF(12, 15));
        p.drawLine(QPointF(8.75, 11.75), QPointF(15.25, 11.75));
        break;
    case DirectoryIcons::Edit: {
        card(p, face);
        // The pencil is drawn upright around the origin, then moved to (11, 8) and turned 45
        // degrees. Its body spans -6 to 2 along the turned axis and its tip 2 to 5.
        p.translate(11, 8);
        p.rotate(45);
        p.setPen(QPen(QColor(120, 80, 0), 0.8));
        p.setBrush(QColor(240, 170, 40));
        p.drawRect(QRectF(-1.6, -6, 3.2, 8));
        p.setBrush(QColor(250, 220, 170));
        QPainterPath tip;
        tip.moveTo(-1.6, 2);
        tip.lineTo(1.6, 2);
        tip.lineTo(0, 5);
        tip.closeSubpath();
        p.drawPath(tip);
        break;
    }
    case DirectoryIcons::Copy:
        card(p, QRectF(0.5, 1.5, 11, 8.5));
        card(p, QRectF(4.5, 6.5, 11, 8.5));
        break;
    case DirectoryIcons::Delete:
        card(p, face);
        cross(p, QPointF(11.5, 11.5), 3);
        break;
    case DirectoryIcons::DeleteAll:
        card(p, QRectF(0.5, 0.5, 12, 8));
        card(p, QRectF(2.5, 3.5, 12, 8));
        card(p, QRectF(3.5, 6.5, 12, 8));
        cross(p, QPointF(9.5, 10.5), 3.5);
        break;
    case DirectoryIcons::Update: {
        // A card with a circular arrow: fetched anew.
        card(p, QRectF(0.5, 5.5, 11, 9));
        p.setPen(QPen(QColor(30, 110, 200), 1.8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree. The arc starts at the top and runs 270
        // degrees counter-clockwise, leaving the top-right quarter open; the head then sits at the
        // arc's top, pointing right.
        p.drawArc(QRectF(7.5, 1, 7.5, 7.5), 90 * 16, 270 * 16);
        p.setBrush(QColor(30, 110, 200));
        QPainterPath head;
        head.moveTo(11.25, -0.4);
        head.lineTo(13.8, 1);
        head.lineTo(11.25, 2.4);
        head.closeSubpath();
        p.drawPath(head);
        break;
    }
    case DirectoryIcons::Fill:
        card(p, QRectF(1.5, 6.5, 13, 9));
        p.setPen(QPen(QColor(30, 110, 200), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 0.5), QPointF(8, 7));
        p.drawLine(QPointF(5, 4.5), QPointF(8, 7.5));
        p.drawLine(QPointF(11, 4.5), QPointF(8, 7.5));
        break;
    }
}

} // namespace

namespace DirectoryIcons {
QIcon icon(Kind kind)
{
    // The lambda captures only the kind, and captures it by value.
    return FormParts::drawnIcon([kind](QPainter &p) { paint(p, kind); });
}
}
