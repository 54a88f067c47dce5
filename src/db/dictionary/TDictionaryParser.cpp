/*
 * Reads a RADIUS dictionary file, with the files it includes, into lists of vendor, attribute and
 * value definitions, recording a problem for each line it cannot use. readFile splits each line
 * into whitespace-separated fields, with '#' comments cut off, and hands them to parseLine.
 * parseLine handles one keyword per line and calls readFile again for $INCLUDE. The open
 * BEGIN-VENDOR block, the stack of files being read and the sequence number are shared across all
 * files. A block opened in one file therefore applies to the files it includes, and problems can
 * be sorted into reading order. Read resets all state first.
 */
#include "TDictionaryParser.h"

#include "RadiusSchema.h"
#include "VendorLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <cstring>

namespace {
// File types stored under the database's string type.
const QStringList kStringTypes = {"string", "octets", "text"};
// Whole numbers of any width the database's 32-bit column holds, and the
// enumerations written as such.
const QStringList kIntegerTypes = {"integer", "byte", "short", "signed", "enum", "uint8", "uint16", "uint32", "int32"};
}  // namespace

// Lower-cased, and a trailing bracket is cut when it does not start the text: "octets[16]" becomes
// "octets", a string. An unknown type gives an empty string, which marks the attribute as
// unsupported.
QString TDictionaryParser::DatabaseType(const QString& fileType)
{
    QString t = fileType.toLower();
    const int bracket = t.indexOf(QLatin1Char('['));
    if (bracket > 0 && t.endsWith(QLatin1Char(']'))) t = t.left(bracket);
    if (kStringTypes.contains(t)) return QString::fromLatin1(RadiusSchema::AttType::String);
    if (kIntegerTypes.contains(t)) return QString::fromLatin1(RadiusSchema::AttType::Integer);
    if (t == QLatin1String("ipaddr")) return QString::fromLatin1(RadiusSchema::AttType::IpAddr);
    if (t == QLatin1String("date")) return QString::fromLatin1(RadiusSchema::AttType::Date);
    return QString();
}

bool TDictionaryParser::ParseNumber(const QString& text, qint64* value)
{
    bool ok = false;
    qint64 v = 0;
    // "0x1f" gives 31. A bare "0x" is refused. Decimal text must start with a digit, so "-1" and "
    // 5" fail.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && text.size() > 2) {
        v = text.mid(2).toLongLong(&ok, 16);
    } else if (!text.isEmpty() && text.at(0).isDigit()) {
        v = text.toLongLong(&ok, 10);
    }
    // Signs and blanks are refused by the checks above; "1.2" by toLongLong.
    if (!ok || v < 0) return false;
    *value = v;
    return true;
}

bool TDictionaryParser::Read(const QString& path)
{
    *this = TDictionaryParser();
    const QFileInfo fi(path);
    m_baseDir = fi.absolutePath();
    if (!readFile(fi.absoluteFilePath(), nullptr)) return false;
    // A block still open after every file has been read is reported once, against its BEGIN-VENDOR
    // line.
    if (!m_block.isEmpty())
        problem(m_blockAt, QStringLiteral("BEGIN-VENDOR %1 is never closed with END-VENDOR").arg(m_block));
    return true;
}

void TDictionaryParser::problem(const TDictSource& at, const QString& reason, bool error)
{
    Problems.append({at, reason, error});
}

bool TDictionaryParser::readFile(const QString& path, const TDictSource* includedAt)
{
    const QFileInfo fi(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString why = file.errorString();
        // Only an unreadable top file makes Read fail. An unreadable include becomes a problem on
        // its $INCLUDE line, and reading goes on.
        if (!includedAt) {
            Failure = QStringLiteral("Cannot read the dictionary file \"%1\": %2").arg(path, why);
            return false;
        }
        problem(*includedAt,
                QStringLiteral("error: cannot read \"%1\": %2").arg(QDir(m_baseDir).relativeFilePath(path), why));
        return true;
    }
    const QString canonical = fi.canonicalFilePath();
    // Files compare by canonical path. One still on the stack is an include loop and an error. One
    // in m_done was read completely and is passed over silently, so a file included twice
    // contributes once.
    if (m_stack.contains(canonical)) {
        problem(*includedAt, QStringLiteral("error: include loop: \"%1\" is already being read")
                                 .arg(QDir(m_baseDir).relativeFilePath(path)));
        return true;
    }
    if (m_done.contains(canonical)) return true;
    m_stack.append(canonical);
    // The top file is named by its file name; included ones are named relative to the top file's
    // directory.
    const QString shown = includedAt ? QDir(m_baseDir).relativeFilePath(path) : fi.fileName();
    // Split by hand: files of thousands of lines are read on every import.
    const QByteArray all = file.readAll();
    const char* const data = all.constData();
    const qsizetype size = all.size();
    int lineNo = 0;
    QStringList fields;  // kept across lines: cleared, it keeps its capacity
    for (qsizetype pos = 0; pos < size;) {
        qsizetype end = all.indexOf('\n', pos);
        if (end < 0) end = size;
        ++lineNo;
        const char* p = data + pos;
        const char* e = data + end;
        pos = end + 1;
        // Everything from '#' to the end of the line is a comment.
        if (const void* hash = std::memchr(p, '#', size_t(e - p))) e = static_cast<const char*>(hash);
        fields.clear();
        while (p < e) {
            while (p < e && std::isspace(static_cast<unsigned char>(*p))) ++p;
            const char* start = p;
            while (p < e && !std::isspace(static_cast<unsigned char>(*p))) ++p;
            if (p > start) fields << QString::fromUtf8(start, p - start);
        }
        if (fields.isEmpty()) continue;
        // The sequence number counts used lines across all files in reading order, included ones
        // among them, and is the key problems are sorted by.
        const TDictSource at{shown, lineNo, fields.join(QLatin1Char(' ')), ++m_seq};
        parseLine(path, at, fields);
    }
    m_stack.removeLast();
    m_done.insert(canonical);
    return true;
}

void TDictionaryParser::parseLine(const QString& path, const TDictSource& at, const QStringList& f)
{
    const QString& keyword = f.at(0);
    const auto needs = [&](int least, int most, const char* form) {
        if (f.size() >= least && f.size() <= most) return true;
        problem(at, QStringLiteral("error: expected %1").arg(QLatin1String(form)));
        return false;
    };
    const auto number = [&](const QString& text, qint64* v, const char* what) {
        if (ParseNumber(text, v)) return true;
        problem(at, QStringLiteral("error: %1 \"%2\" is not a whole number").arg(QLatin1String(what), text));
        return false;
    };

    if (keyword.compare(QLatin1String("$INCLUDE"), Qt::CaseInsensitive) == 0) {
        if (!needs(2, 2, "$INCLUDE file")) return;
        // A relative include is resolved against the directory of the file that includes it, not
        // the top file's.
        const QString target = QDir(QFileInfo(path).absolutePath()).absoluteFilePath(f.at(1));
        readFile(target, &at);
    } else if (keyword.compare(QLatin1String("VENDOR"), Qt::CaseInsensitive) == 0) {
        TDictVendorDef v{f.value(1), 0, at};
        if (!needs(3, 4, "VENDOR name number [format=t,l]") || !number(f.at(2), &v.number, "vendor number")) return;
        // The layout decides how the service writes the vendor's attributes:
        // a vendor whose layout is not understood is left out, not guessed.
        if (f.size() == 4) {
            const QString option = f.at(3);
            const QLatin1String prefix("format=");
            const auto layout = option.startsWith(prefix, Qt::CaseInsensitive)
                                    ? VendorLayout::parse(option.mid(prefix.size()))
                                    : std::nullopt;
            if (!layout) {
                problem(at, QStringLiteral("error: \"%1\" is no layout this database knows "
                                           "(format=t,l with t 1, 2 or 4 and l 0, 1 or 2; 1,1,c)")
                                .arg(option));
                return;
            }
            // The layout is kept as VendorLayout writes it, the form the importer compares with
            // the stored layout.
            v.layout = layout->text();
        }
        Vendors.append(v);
    } else if (keyword.compare(QLatin1String("BEGIN-VENDOR"), Qt::CaseInsensitive) == 0) {
        if (!needs(2, 3, "BEGIN-VENDOR name")) return;
        // A nested BEGIN-VENDOR is reported, and the new block replaces the open one.
        if (!m_block.isEmpty())
            problem(at, QStringLiteral("error: BEGIN-VENDOR %1 inside the block of %2").arg(f.at(1), m_block));
        m_block = f.at(1);
        m_blockAt = at;
    } else if (keyword.compare(QLatin1String("END-VENDOR"), Qt::CaseInsensitive) == 0) {
        if (!needs(2, 2, "END-VENDOR name")) return;
        // A stray or mismatched END-VENDOR is reported, and the block is closed anyway.
        if (m_block.compare(f.at(1), Qt::CaseInsensitive) != 0)
            problem(at, m_block.isEmpty() ? QStringLiteral("error: no BEGIN-VENDOR block is open")
                                          : QStringLiteral("error: the open block is BEGIN-VENDOR %1").arg(m_block));
        m_block.clear();
    } else if (keyword.compare(QLatin1String("ATTRIBUTE"), Qt::CaseInsensitive) == 0) {
        if (!needs(4, 6, "ATTRIBUTE name number type [vendor] [flags]")) return;
        TDictAttributeDef a;
        a.name = f.at(1);
        a.fileType = f.at(3);
        a.type = DatabaseType(a.fileType);
        a.blockVendor = m_block;
        a.fourth = f.value(4);
        // With six fields both a vendor and flags are present, so the fourth field must be a
        // vendor.
        a.fourthIsVendor = f.size() == 6;
        a.at = at;
        if (!number(f.at(2), &a.number, "attribute number")) return;
        // An unsupported type is no error. The definition is still kept, with an empty type, so
        // that the importer can skip its values without calling them errors.
        if (a.type.isEmpty()) {
            problem(at, QStringLiteral("type \"%1\" has no counterpart in this database").arg(a.fileType), false);
        }
        Attributes.append(a);
    } else if (keyword.compare(QLatin1String("VALUE"), Qt::CaseInsensitive) == 0) {
        if (!needs(4, 4, "VALUE attribute-name value-name number")) return;
        TDictValueDef v{f.at(1), f.at(2), 0, m_block, at};
        // A value is kept only when its number parses; otherwise only the problem is recorded.
        if (number(f.at(3), &v.number, "value")) Values.append(v);
    } else {
        problem(at, QStringLiteral("error: unknown keyword \"%1\"").arg(f.at(0)));
    }
}
