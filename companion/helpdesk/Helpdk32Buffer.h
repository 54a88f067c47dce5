#pragma once
// The message buffer of GetNewMsg as both sides fill and read it: UTF-8, at
// most HELPDK32_MESSAGE_SIZE - 1 bytes and a terminating zero. Longer text is
// cut at the last whole character that fits, never in the middle of one.
#include "Helpdk32.h"

#include <QByteArray>
#include <QString>

#include <cstring>

namespace Helpdk32Buffer {

// The longest prefix of text whose UTF-8 form fits in maxBytes.
inline QString fit(const QString& text, int maxBytes = HELPDK32_MESSAGE_SIZE - 1)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= maxBytes) return text;
    int cut = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to a character start.
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    return QString::fromUtf8(utf8.constData(), cut);
}

// Zero-fills buffer (size bytes) and copies the fitted text in.
inline void fill(const QString& text, char* buffer, int size = HELPDK32_MESSAGE_SIZE)
{
    if (!buffer || size <= 0) return;
    std::memset(buffer, 0, size_t(size));
    const QByteArray utf8 = fit(text, size - 1).toUtf8();
    std::memcpy(buffer, utf8.constData(), size_t(utf8.size()));
}

// The zero-terminated text in buffer; a buffer without a zero is read up to size - 1 bytes.
inline QString read(const char* buffer, int size = HELPDK32_MESSAGE_SIZE)
{
    if (!buffer || size <= 0) return QString();
    int n = 0;
    while (n < size - 1 && buffer[n]) ++n;
    return QString::fromUtf8(buffer, n);
}

}  // namespace Helpdk32Buffer
