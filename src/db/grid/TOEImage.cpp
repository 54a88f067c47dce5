#include "TOEImage.h"

#include "ODBCOther.h"

#include <QPixmap>

namespace {
// No bytes show no picture; bytes that are no picture leave pic null.
bool loadPicture(QPixmap& pic, const QByteArray& bytes)
{
    // A metafile has no reader here; any other format the platform reads is taken.
    return bytes.isEmpty() || pic.loadFromData(bytes, "BMP") || pic.loadFromData(bytes, "ICO") ||
           pic.loadFromData(bytes);
}

ODBCOther invalidPicture() { return ODBCOther(QStringLiteral("Invalid picture format.")); }
}  // namespace

TOEImage::TOEImage(QWidget* parent) : QLabel(parent) {}

void TOEImage::setLongValue(const std::optional<QByteArray>& bytes)
{
    m_shown = m_bytes = bytes;
    QPixmap pic;
    const bool ok = loadPicture(pic, bytes.value_or(QByteArray()));
    if (pic.isNull())
        clear();
    else
        setPixmap(pic);
    if (!ok) throw invalidPicture();
}

void TOEImage::setPicture(const QByteArray& bytes)
{
    QPixmap pic;
    if (!loadPicture(pic, bytes)) throw invalidPicture();
    if (pic.isNull())
        clear();
    else
        setPixmap(pic);
    m_bytes = bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(bytes);
}
