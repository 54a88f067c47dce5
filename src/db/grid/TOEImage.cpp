#include "TOEImage.h"

#include "ODBCOther.h"

#include <QPixmap>

TOEImage::TOEImage(QWidget* parent) : QLabel(parent) {}

void TOEImage::setLongValue(const QByteArray& bytes)
{
    m_bytes = bytes;
    if (bytes.isEmpty()) {
        clear();
        return;
    }
    QPixmap pic;
    // A metafile has no reader here; any other format the platform reads is taken.
    if (!pic.loadFromData(bytes, "BMP") && !pic.loadFromData(bytes, "ICO") && !pic.loadFromData(bytes)) {
        clear();
        throw ODBCOther(QStringLiteral("Invalid picture format."));
    }
    setPixmap(pic);
}
