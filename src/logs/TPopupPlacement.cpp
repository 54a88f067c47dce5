#include "TPopupPlacement.h"

#include <algorithm>

QPoint TPopupPlacement::place(TCalPlacement placement, const QRect& field, const QSize& popup,
                              const QRect& screen, int offsetX, int offsetY, bool border3d)
{
    QPoint d;
    switch (placement) {
    case cpAbove: d = QPoint(0, -popup.height()); break;
    // Automatic placement opens below the field; the screen check below moves
    // it up when the bottom of the screen is too near.
    case cpAuto:
    case cpBelow: d = QPoint(0, field.height()); break;
    case cpLeft: d = QPoint(-popup.width(), 0); break;
    case cpRight: d = QPoint(field.width(), 0); break;
    case cpOnTop:
        d = QPoint((field.width() - popup.width()) / 2, (field.height() - popup.height()) / 2);
        break;
    case cpOffsets: d = QPoint(offsetX, offsetY); break;
    }
    QPoint at = field.topLeft() + d;
    if (border3d && placement != cpOffsets) at -= QPoint(1, 1);
    at.setX(std::max(screen.left(), std::min(at.x(), screen.left() + screen.width() - popup.width())));
    at.setY(std::max(screen.top(), std::min(at.y(), screen.top() + screen.height() - popup.height())));
    return at;
}
