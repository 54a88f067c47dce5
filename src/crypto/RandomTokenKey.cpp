#include "RandomTokenKey.h"

#include "ECryptError.h"
#include "SecureZero.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

QString RandomTokenKey::generate()
{
    unsigned char bytes[8];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw ECryptError(QStringLiteral("No random key: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        got += size_t(n);
    }
    static const char digits[] = "0123456789ABCDEF";
    QString key;
    key.reserve(16);
    for (unsigned char b : bytes) {
        key += QLatin1Char(digits[b >> 4]);
        key += QLatin1Char(digits[b & 0x0F]);
    }
    secureZero(bytes, sizeof bytes);
    return key;
}
