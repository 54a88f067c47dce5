#pragma once
// One message between a client (or a service program) and the service manager:
// a 4-byte big-endian length followed by a compact JSON object.
#include <QByteArray>
#include <QJsonObject>

#include <functional>

class ScmFrame {
public:
    // Larger frames are refused: nothing the manager exchanges comes near it.
    static constexpr int MaxPayload = 1 << 20;

    static QByteArray encode(const QJsonObject& message);

    enum Result { Complete, Incomplete, Bad };
    // Takes the first complete frame off the front of buffer into message.
    // Bad means the stream can no longer be trusted (oversized or not an object).
    static Result take(QByteArray& buffer, QJsonObject* message);
    // Hands every complete frame of buffer to each, in order. False when the
    // stream broke framing (the buffer is then cleared).
    static bool takeAll(QByteArray& buffer, const std::function<void(const QJsonObject&)>& each);
};
