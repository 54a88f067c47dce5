#pragma once
// The grid's and navigator's small pictures, by resource name ("TICK",
// "CROSS", "CHECKON", "CHECKOFF", "CHECKNEUTRAL", "oen_FIRST", ...).
#include <QPixmap>
#include <QString>

class TGridPictures {
public:
    // The picture, or a null pixmap for an unknown name.
    static QPixmap get(const QString& name);
};
