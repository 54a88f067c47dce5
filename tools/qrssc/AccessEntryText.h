#pragma once
// The text form of access entries used by qrssc sdshow/sdset, one entry per
// line (or per argument):  TYPE;ACCOUNT;MASK
//   TYPE     A (allow) or D (deny)
//   ACCOUNT  an account or group name ("Everyone", "Administrators", "alice",
//            "staff"), or an identifier such as S-1-22-1-1000
//   MASK     0x-prefixed hexadecimal or decimal, or ALL (0xF01FF) or READ
//            (query configuration and status, interrogate, read control)
#include "Acl.h"

#include <QString>
#include <QStringList>

class AccessEntryText {
public:
    // Builds a list holding the entries in the order given. False with a reason.
    static bool parse(const QStringList& lines, Acl* out, QString* error);
    // One line per entry; accounts by name where the name is known.
    static QStringList format(const Acl& acl);
};
