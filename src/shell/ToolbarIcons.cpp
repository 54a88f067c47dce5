/*
 * Builds each toolbar icon on demand by painting into a fresh 20 by 20 transparent pixmap with
 * antialiasing. draw picks the drawing for the requested kind, and page supplies the shared
 * paper-sheet background for several of them. No icon is cached, so each call paints a new pixmap.
 */
#include "ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// Edge length in pixels of every icon; the coordinates below assume this 20 by 20 grid.
constexpr int S = 20;

// Leaves its pen and brush set, so callers set their own before drawing over the sheet.
void page(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(QColor(250, 250, 245));
    p.drawRect(r);
}

// A kind with no case here leaves the pixmap fully transparent.
void draw(QPainter& p, ToolbarIcons::Kind kind)
{
    switch (kind) {
    case ToolbarIcons::Import: {
        // Half-pixel coordinates put one-pixel outlines on pixel centres, so antialiasing keeps
        // them sharp.
        page(p, QRectF(2.5, 8.5, 15, 9));
        p.setPen(QPen(QColor(20, 110, 40), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(10, 1.5), QPointF(10, 12));
        // The arrowhead ends half a pixel below the shaft's end, so the rounded caps meet without
        // a gap.
        p.drawPolyline(QPolygonF({QPointF(6, 8.5), QPointF(10, 12.5), QPointF(14, 8.5)}));
        break;
    }
    case ToolbarIcons::Exit: {
        p.setPen(QPen(QColor(90, 60, 30), 1));
        p.setBrush(QColor(160, 110, 60));
        p.drawRect(QRectF(3.5, 2.5, 9, 15));
        p.setPen(QPen(QColor(180, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(9, 10), QPointF(18, 10));
        p.drawPolyline(QPolygonF({QPointF(15, 7), QPointF(18, 10), QPointF(15, 13)}));
        break;
    }
    case ToolbarIcons::Log: {
        page(p, QRectF(3.5, 1.5, 13, 17));
        p.setPen(QPen(QColor(40, 80, 160), 1.4));
        // Four text lines at y = 5, 8, 11 and 14.
        for (int y = 5; y <= 15; y += 3) p.drawLine(QPointF(6, y), QPointF(14, y));
        break;
    }
    case ToolbarIcons::Users: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 100, 170));
        p.drawEllipse(QPointF(13, 6), 3, 3);
        // Qt angles are in sixteenths of a degree: 0 to 180 * 16 draws the upper half of the
        // circle as shoulders under the head.
        p.drawPie(QRectF(8, 10, 10, 10), 0, 180 * 16);
        p.setBrush(QColor(30, 60, 120));
        p.drawEllipse(QPointF(7, 7), 3.4, 3.4);
        p.drawPie(QRectF(1.5, 11, 11, 11), 0, 180 * 16);
        break;
    }
    case ToolbarIcons::Attributes: {
        page(p, QRectF(2.5, 2.5, 15, 15));
        for (int i = 0; i < 3; ++i) {
            // Rows at y = 5.5, 10 and 14.5, each with a square bullet and a line beside it.
            const qreal y = 5.5 + i * 4.5;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(200, 120, 20));
            p.drawRect(QRectF(5, y - 1, 3, 3));
            p.setPen(QPen(QColor(60, 60, 60), 1.2));
            p.drawLine(QPointF(9.5, y + 0.5), QPointF(15, y + 0.5));
        }
        break;
    }
    case ToolbarIcons::Block: {
        p.setPen(QPen(QColor(190, 20, 20), 2.4));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(10, 10), 7.5, 7.5);
        p.drawLine(QPointF(4.8, 4.8), QPointF(15.2, 15.2));
        break;
    }
    case ToolbarIcons::Message: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(1.5, 2.5, 17, 11), 3, 3);
        bubble.moveTo(5, 13);
        bubble.lineTo(4, 18);
        bubble.lineTo(9, 13);
        p.setPen(QPen(QColor(40, 90, 40), 1));
        p.setBrush(QColor(200, 240, 190));
        // simplified merges the tail into the rounded box, so the outline has no seam where they
        // overlap.
        p.drawPath(bubble.simplified());
        p.setPen(QPen(QColor(40, 90, 40), 1.2));
        p.drawLine(QPointF(5, 6.5), QPointF(15, 6.5));
        p.drawLine(QPointF(5, 9.5), QPointF(12, 9.5));
        break;
    }
    case ToolbarIcons::Help: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 90, 200));
        p.drawEllipse(QPointF(10, 10), 8.5, 8.5);
        QFont f(QStringLiteral("Sans"));
        f.setBold(true);
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(Qt::white);
        // The question mark is centred in the whole icon, which is also the centre of the circle.
        p.drawText(QRectF(0, 0, S, S), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
}
}  // namespace

QIcon ToolbarIcons::icon(Kind kind)
{
    QPixmap pix(S, S);
    // Needed because a new QPixmap's contents are undefined; corners outside the drawing stay
    // see-through.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, kind);
    p.end();
    return QIcon(pix);
}
