/*
 * Opens a pseudo-terminal master and grants and unlocks it so the slave path can be opened. Any
 * failure closes it and leaves m_master at -1, which ok() reports.
 */
#include "PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) return;
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_slave = QString::fromLocal8Bit(ptsname(m_master));
}

PtyPair::~PtyPair()
{
    if (m_master >= 0) ::close(m_master);
}

void PtyPair::send(const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        // A failed write ends send silently, with the rest of the bytes unsent.
        if (n <= 0) return;
        done += n;
    }
}

QByteArray PtyPair::receive(int waitMs)
{
    QByteArray out;
    pollfd p{m_master, POLLIN, 0};
    // The first wait is waitMs; once bytes have come, each later wait is 50 ms. A reply is thus
    // gathered whole without sitting out waitMs again.
    while (::poll(&p, 1, out.isEmpty() ? waitMs : 50) > 0 && (p.revents & POLLIN)) {
        char buf[256];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, int(n));
    }
    return out;
}
