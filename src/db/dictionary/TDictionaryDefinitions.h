#pragma once
// What a dictionary file defines, as read, with the line each came from.
#include <QList>
#include <QString>

struct TDictSource {
    QString file;  // as shown in reports: relative to the first file's folder
    int line = 0;
    QString text;  // the line without its comment, fields one blank apart
    int seq = 0;   // place in reading order, across included files
};

struct TDictVendorDef {
    QString name;
    qint64 number = 0;
    TDictSource at;
    QString layout = QStringLiteral("1,1");  // its "format=" option, as VendorLayout::text()
};

struct TDictAttributeDef {
    QString name;
    qint64 number = 0;
    QString fileType;    // as written, e.g. "octets"
    QString type;        // this database's type; empty when it has none (the line is
                         // then skipped, and kept only so its values are skipped too)
    QString blockVendor; // the BEGIN-VENDOR block around it, if any
    QString fourth;      // the field after the type: a vendor name or flags
    bool fourthIsVendor = false;  // a fifth field follows, so the fourth names a vendor
    TDictSource at;
};

struct TDictValueDef {
    QString attribute;
    QString name;
    qint64 number = 0;
    QString blockVendor;
    TDictSource at;
};

// A line left out, and why. An error is a fault in the file; the other skips
// are definitions this database cannot hold.
struct TDictProblem {
    TDictSource at;
    QString reason;
    bool error = true;
};
