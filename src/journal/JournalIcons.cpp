/*
 * Draws the journal's icons in code with QPainter. icon() hands FormParts::drawnIcon a callback
 * that calls paint() for one Kind, and paint() builds each picture from the helpers sheet, lines,
 * star and printer plus shapes of its own. All coordinates lie in a 16 x 16 box. A translate or
 * rotate set by a case stays on the painter, and paint() returns right after that case, so nothing
 * else draws under it. Print and Printed share one picture.
 */
#include "JournalIcons.h"

#include "FormParts.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace {

const QColor kInk(60, 60, 60);
const QColor kPaper(255, 255, 255);

// A sheet with a folded corner, in a 16 x 16 box.
void sheet(QPainter &p, const QRectF &r)
{
    // The fold is 35% of the width. For the 10-wide page that cuts 3.5 units off the top-right
    // corner.
    const qreal fold = r.width() * 0.35;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawPath(path);
    // These two strokes draw the crease as an L: down from the cut's top end, then across to the
    // right edge.
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

void lines(QPainter &p, const QRectF &r, int count)
{
    p.setPen(QPen(QColor(120, 140, 170), 1));
    for (int i = 0; i < count; ++i) {
        const qreal y = r.top() + 6 + i * 2.5;
        // A line that would fall within 1 of the bottom is skipped. On the page (top 1.5, bottom
        // 14.5) a fourth line would sit at 15.0, so a count of 4 draws three.
        if (y < r.bottom() - 1)
            p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
    }
}

// Ten points alternate between the full radius and 45% of it, 36 degrees apart, which gives a
// five-pointed star.
void star(QPainter &p, const QPointF &c, qreal radius)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // Starting at -pi/2 puts the first point straight up, because y grows downwards in Qt.
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const qreal rr = (i % 2) ? radius * 0.45 : radius;
        const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
        // Point 0 starts the path and each later point extends it; closeSubpath joins the last
        // point back to the first.
        i ? path.lineTo(pt) : path.moveTo(pt);
    }
    path.closeSubpath();
    p.setPen(QPen(QColor(170, 120, 0), 0.8));
    p.setBrush(QColor(255, 205, 40));
    p.drawPath(path);
}

// The shapes are drawn back to front: paper going in, the grey body over it, paper coming out over
// the body, then the green lamp on top.
void printer(QPainter &p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));            // paper in
    p.setBrush(QColor(150, 155, 165));
    p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1, 1); // body
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 9.5, 7, 5));            // paper out
    p.setPen(QPen(QColor(120, 140, 170), 1));
    p.drawLine(QPointF(6, 11.5), QPointF(10, 11.5));
    p.drawLine(QPointF(6, 13), QPointF(10, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 180, 60));
    p.drawEllipse(QPointF(12.5, 7.5), 0.9, 0.9);
}

void paint(QPainter &p, JournalIcons::Kind kind)
{
    // The shared page is 10 x 13 with its top-left at (2.5, 1.5), so it fits inside the 16-unit
    // box.
    const QRectF page(2.5, 1.5, 10, 13);
    switch (kind) {
    case JournalIcons::NewOrder:
        sheet(p, page);
        lines(p, page, 3);
        star(p, QPointF(11.5, 11.5), 4.2);
        break;
    case JournalIcons::EditOrder: {
        sheet(p, page);
        lines(p, page, 4);
        // A pencil across the sheet.
        p.translate(11, 9);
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
    case JournalIcons::CopyOrder:
        // The second, smaller sheet is offset 4 right and 4 down and drawn last, so it overlaps
        // the first.
        sheet(p, QRectF(1.5, 0.5, 9, 11));
        lines(p, QRectF(1.5, 0.5, 9, 11), 2);
        sheet(p, QRectF(5.5, 4.5, 9, 11));
        lines(p, QRectF(5.5, 4.5, 9, 11), 3);
        break;
    case JournalIcons::DeleteOrder:
        sheet(p, page);
        lines(p, page, 4);
        p.setPen(QPen(QColor(200, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(14, 14));
        p.drawLine(QPointF(14, 8), QPointF(8, 14));
        break;
    case JournalIcons::Register:
        sheet(p, page);
        p.setPen(QPen(QColor(120, 140, 170), 1));
        // Rules are spaced 2.3 apart (6.0 to 12.9) instead of using lines(), so all four fit above
        // the heavier total line at 13.
        for (int i = 0; i < 4; ++i) {
            const qreal y = 6 + i * 2.3;
            p.drawLine(QPointF(4.5, y), QPointF(10.5, y));
        }
        p.setPen(QPen(kInk, 1.2));
        p.drawLine(QPointF(4.5, 13), QPointF(10.5, 13)); // the total
        break;
    case JournalIcons::Preview:
        sheet(p, page);
        lines(p, page, 4);
        p.setPen(QPen(kInk, 1.4));
        // The lens fill has alpha 200, so the ruled lines show faintly through it.
        p.setBrush(QColor(200, 225, 255, 200));
        p.drawEllipse(QPointF(9.5, 9.5), 3.2, 3.2);
        p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11.9, 11.9), QPointF(14.5, 14.5));
        break;
    case JournalIcons::Print:
    case JournalIcons::Printed:
        printer(p);
        break;
    case JournalIcons::Debited: {
        // The sheet the bank has taken: a green tick over it.
        sheet(p, page);
        lines(p, page, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 150, 60));
        // A radius of 5 around (10.5, 10.5) reaches 15.5, the edge of the icon box.
        p.drawEllipse(QPointF(10.5, 10.5), 5, 5);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath tick;
        tick.moveTo(7.8, 10.6);
        tick.lineTo(9.9, 12.7);
        tick.lineTo(13.3, 8.4);
        p.drawPath(tick);
        break;
    }
    case JournalIcons::Settings: {
        // Each of the eight teeth is drawn at the top of the current frame, then the frame turns
        // 45 degrees. After the loop it has turned a full circle, so the rim and hole are centred
        // at (8, 8).
        p.translate(8, 8);
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(QColor(150, 155, 165));
        for (int i = 0; i < 8; ++i) {
            p.drawRect(QRectF(-1.4, -7.2, 2.8, 3));
            p.rotate(45);
        }
        p.drawEllipse(QPointF(0, 0), 5.2, 5.2);
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(0, 0), 2, 2);
        break;
    }
    case JournalIcons::Exit:
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(165, 115, 70));
        p.drawRect(QRectF(2.5, 1.5, 7, 13)); // the door
        p.setBrush(QColor(230, 200, 60));
        p.drawEllipse(QPointF(8, 8), 0.8, 0.8);
        p.setPen(QPen(QColor(30, 130, 30), 2, Qt::SolidLine, Qt::RoundCap));
        // Three strokes form a green arrow pointing right, out of the door.
        p.drawLine(QPointF(9, 8), QPointF(15, 8));
        p.drawLine(QPointF(12.5, 5.5), QPointF(15, 8));
        p.drawLine(QPointF(12.5, 10.5), QPointF(15, 8));
        break;
    }
}

} // namespace

namespace JournalIcons {
QIcon icon(Kind kind)
{
    // kind is captured by value, so the callback does not depend on this call's stack.
    return FormParts::drawnIcon([kind](QPainter &p) { paint(p, kind); });
}
}
