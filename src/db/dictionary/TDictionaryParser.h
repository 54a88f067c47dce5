#pragma once
// Reads a dictionary file in the common text format of RADIUS dictionaries:
//   VENDOR name number [format=t,l[,c]]   (the layout of its attributes)
//   BEGIN-VENDOR name [options] ... END-VENDOR name
//   ATTRIBUTE name number type [vendor] [flags]
//   VALUE attribute-name value-name number
//   $INCLUDE file        (relative to the including file)
//   # comment            (anywhere on a line)
// and the files it includes. Nothing stops at a bad line: it is recorded as a
// problem with its file, line number and text, and reading goes on. An include
// loop is recorded and not followed; a file included a second time elsewhere
// is read once.
#include "TDictionaryDefinitions.h"

#include <QSet>
#include <QStringList>

class TDictionaryParser {
public:
    // False only when the first file cannot be read (Failure says why).
    bool Read(const QString& path);

    QList<TDictVendorDef> Vendors;
    QList<TDictAttributeDef> Attributes;
    QList<TDictValueDef> Values;
    QList<TDictProblem> Problems;
    QString Failure;

    // This database's type for a file's type ("octets" -> "string"); empty when
    // it has none. A size suffix ("octets[16]") is ignored.
    static QString DatabaseType(const QString& fileType);
    // Decimal or 0x hexadecimal, no sign; false for anything else.
    static bool ParseNumber(const QString& text, qint64* value);

private:
    bool readFile(const QString& path, const TDictSource* includedAt);
    void parseLine(const QString& path, const TDictSource& at, const QStringList& f);
    void problem(const TDictSource& at, const QString& reason, bool error = true);

    QString m_baseDir;
    QStringList m_stack;      // canonical paths of the files being read
    QSet<QString> m_done;     // canonical paths read to the end
    QString m_block;          // open BEGIN-VENDOR block
    TDictSource m_blockAt;
    int m_seq = 0;
};
