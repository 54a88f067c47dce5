/*
 * Frames messages as a 4-byte big-endian length plus a compact JSON body; encode builds one frame,
 * take removes the first whole frame from a receive buffer, and takeAll drains every whole frame
 * in order.
 */
#include "ScmFrame.h"

#include <QJsonDocument>
#include <QtEndian>

QByteArray ScmFrame::encode(const QJsonObject& message)
{
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    QByteArray out(4, '\0');
    // A 300-byte body gets the prefix 00 00 01 2C.
    qToBigEndian<quint32>(quint32(body.size()), out.data());
    out += body;
    return out;
}

ScmFrame::Result ScmFrame::take(QByteArray& buffer, QJsonObject* message)
{
    if (buffer.size() < 4) return Incomplete;
    const quint32 len = qFromBigEndian<quint32>(buffer.constData());
    // The length is checked before waiting for the body, so a frame declared larger than 1 MiB
    // fails at once instead of being buffered.
    if (len > quint32(MaxPayload)) return Bad;
    if (quint32(buffer.size()) < 4 + len) return Incomplete;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(buffer.mid(4, int(len)), &err);
    // The frame is removed even when its JSON is bad; the caller gets Bad either way.
    buffer.remove(0, int(4 + len));
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return Bad;
    *message = doc.object();
    return Complete;
}

bool ScmFrame::takeAll(QByteArray& buffer, const std::function<void(const QJsonObject&)>& each)
{
    QJsonObject msg;
    for (;;) {
        switch (take(buffer, &msg)) {
        case Incomplete: return true;
        // After Bad the frame boundaries are lost, so leftover bytes are discarded.
        case Bad: buffer.clear(); return false;
        case Complete: each(msg); break;
        }
    }
}
