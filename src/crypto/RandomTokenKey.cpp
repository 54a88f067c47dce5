/*
 * Draws eight bytes from getrandom and returns them as hexadecimal text through BytesToHex, wiping
 * the raw bytes afterwards.
 */
#include "RandomTokenKey.h"

#include "ECryptError.h"
#include "SecureZero.h"
#include "StoredForm.h"

#include <cerrno>
#include <cstring>

#include <sys/random.h>

namespace {
constexpr int KeyBytes = 8;
}

QString RandomTokenKey()
{
    quint8 bytes[KeyBytes];
    size_t got = 0;
    // getrandom may return fewer bytes than asked, or be interrupted by a signal, so the loop
    // repeats until all eight have arrived.
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw ECryptError(QStringLiteral("Cannot draw a random token key: %1")
                                  .arg(QString::fromLocal8Bit(std::strerror(errno))));
        got += size_t(n);
    }
    const QString key = BytesToHex(bytes, KeyBytes);
    secureZero(bytes, sizeof bytes);
    return key;
}
