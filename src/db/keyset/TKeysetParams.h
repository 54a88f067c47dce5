#pragma once
// The parameters of a keyed statement as the caller bound them, and their
// values at the last execution: every statement run beside it (the stream, a
// probe, a re-read by key) binds those values, whatever the caller's buffers
// hold by then, so a changed buffer never redirects a read or a write.
#include "ParamBinding.h"

#include <QByteArray>
#include <QList>

class TKeysetChecker;

class TKeysetParams {
public:
    // Records how a parameter was bound (in place of an earlier binding of
    // its number); bound is the statement's own record, kept until its Close.
    void record(ParamBinding& bound);
    void clear() { m_params.clear(); }
    bool isEmpty() const { return m_params.isEmpty(); }
    // Takes the current values of the bound buffers; a value sent at
    // execution stays the caller's.
    void keep();
    // Binds every parameter to st by its number, as kept.
    void bind(SQLHSTMT st, TKeysetChecker& checker);
    // The parameter number after the statement's own.
    int firstFree() const;

private:
    struct Param {
        SQLUSMALLINT no = 0;
        SQLSMALLINT ctype = 0, sqlType = 0, scale = 0;
        SQLULEN precision = 0;
        void* data = nullptr;
        SQLLEN bufLen = 0;
        QByteArray value;        // the value at the last execution
        SQLLEN length = 0;
        bool copied = false;
        SQLLEN* liveLength = nullptr;  // the statement's own length/indicator
    };
    QList<Param> m_params;
};
