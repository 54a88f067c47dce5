#pragma once
// Where a date field's pop-up calendar opens, in screen coordinates.
#include <QPoint>
#include <QRect>
#include <QSize>

enum TCalPlacement { cpAbove, cpBelow, cpLeft, cpRight, cpOnTop, cpOffsets, cpAuto };

class TPopupPlacement {
public:
    // field: the field's rectangle on the screen; screen: the screen's usable
    // area. A field with a three-dimensional border moves the pop-up one pixel
    // left and up (not with cpOffsets). The result keeps the pop-up on the screen.
    static QPoint place(TCalPlacement placement, const QRect& field, const QSize& popup, const QRect& screen,
                        int offsetX = 0, int offsetY = 0, bool border3d = true);
};
