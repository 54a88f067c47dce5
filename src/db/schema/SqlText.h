#pragma once
// The one way text from a user, a file, the registry or the database enters a
// composed SQL statement. Values become string literals whose content is
// stored exactly as given; table and column names become identifiers that
// cannot end early. Numbers are never passed through here: builders compose
// them from integers.
#include <QString>

class SqlText {
public:
    // 'text' with every single quote doubled: O'Brien -> 'O''Brien'.
    // Backslashes stay as they are; both drivers run with standard string
    // literals (PostgreSQL's standard_conforming_strings is on by default).
    // A NUL character cannot be stored in a text column and would cut the
    // statement short, so it is dropped.
    static QString quote(const QString& text);

    // The content of quote() without the enclosing quotes, for literals that
    // the statement text opens and closes itself (for example LIKE 'A%').
    static QString escape(const QString& text);

    // A table or column name from the registry or a catalogue call.
    // A plain name (letters, digits, '_', '$', not starting with a digit),
    // optionally qualified with dots, is returned unchanged so that it keeps
    // the database's own case folding (LOGONAME finds PostgreSQL's logoname).
    // Anything else is returned as one double-quoted identifier with embedded
    // double quotes doubled, so it can only ever name an object.
    static QString identifier(const QString& name);

    static bool isPlainIdentifier(const QString& name);
};
