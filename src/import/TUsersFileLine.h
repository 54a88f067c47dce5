#pragma once
// One line of a users file as the import reads it: a comment, an empty line,
// the first line of an entry (the user name and its check items), or a reply
// line of the current entry (it starts with a TAB or a blank). Items are
// "name = value" with the operators "=", ":=", "==" and "+=" read alike.
// A value in double quotes is kept as written, blanks included; any other
// value loses its blanks and double quotes.
#include <QList>
#include <QString>

struct TImportItem {
    QString name;
    QString value;
};

class TUsersFileLine {
public:
    enum Kind {
        Skip,      // empty, a comment, or a reply line without "="
        Entry,     // a user name and its check items
        NoName,    // an entry line with neither a TAB nor a blank after the name
        Reply,     // one reply item
    };

    Kind kind = Skip;
    QString user;              // Entry
    QList<TImportItem> items;  // Entry: the check items; Reply: one item

    static TUsersFileLine Parse(const QString& line);
    // The entry that sets defaults for every user; the database has no such user.
    bool IsDefaultEntry() const { return kind == Entry && user == QLatin1String("DEFAULT"); }
};
