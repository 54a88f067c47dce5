#pragma once
// NAS clients on the RADIUS connection: the address check and the insert of a
// new NAS with the starting secret of the console's settings.
#include <QString>

class THdbc;

class TNasClients {
public:
    explicit TNasClients(THdbc* hdbc) : m_hdbc(hdbc) {}

    // A dotted IPv4 address as the platform's parser reads it.
    static bool ValidAddress(const QString& text);
    // The secret a new NAS starts with: the console's "New NAS Secret"
    // (default "ReplaceNow"), so no fixed secret is built in.
    static QString DefaultSecret();
    // Inserts the NAS with vendor 0 and the default secret; failures raise ERadiusError.
    void Add(const QString& address, const QString& name);

private:
    THdbc* m_hdbc;
};
