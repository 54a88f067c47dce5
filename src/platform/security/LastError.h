#pragma once
// The calling thread's last error code, set by every failing call of the
// platform layers (security, registry key security, service manager) and read
// by the caller right after the failure, as the console's error texts expect.
#include <QtGlobal>

class LastError {
public:
    static quint32 get();
    static void set(quint32 code);
    // Sets code and returns false: the usual tail of a failing call.
    static bool fail(quint32 code)
    {
        set(code);
        return false;
    }
};
