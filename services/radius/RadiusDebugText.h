#pragma once
// One line per packet for the debug run: code, identifier and each attribute
// by name with its value decoded. Passwords, the Message-Authenticator and
// State are masked, so a debug window never shows a secret.
#include <QString>

class RadiusPacket;

class RadiusDebugText {
public:
    static QString describe(const RadiusPacket& p);
    static QString codeName(int code);
    static QString attributeName(int type);
};
