/*
 * Converts between text access entries and an access list. Parsing reads every entry into a
 * temporary list while adding up the list's byte length, then initializes the list at exactly that
 * size and adds the entries in the order given. Formatting walks a list back into the same
 * TYPE;ACCOUNT;MASK form, so its output can be parsed again.
 */
#include "AccessEntryText.h"

#include "AccessCheck.h"
#include "Accounts.h"
#include "ScmTypes.h"

namespace {
struct Entry {
    bool allow;
    quint32 mask;
    Sid sid;
};

// Accepts ALL, READ, 0x-prefixed hexadecimal or decimal, so "0x10" gives 16; zero, values above 32
// bits and text that is not a number are refused.
bool parseMask(const QString& text, quint32* mask)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0) {
        *mask = AccessRights::ServiceAllAccess;
        return true;
    }
    if (t.compare(QLatin1String("READ"), Qt::CaseInsensitive) == 0) {
        *mask = Scm::ServiceReadOnlyAccess;
        return true;
    }
    bool ok = false;
    const qulonglong v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toULongLong(&ok, 16)
                                                                                 : t.toULongLong(&ok, 10);
    if (!ok || v == 0 || v > 0xFFFFFFFFull) return false;
    *mask = quint32(v);
    return true;
}
}  // namespace

bool AccessEntryText::parse(const QStringList& lines, Acl* out, QString* error)
{
    QList<Entry> entries;
    // The list must be initialized with its full length before any entry is added, so each entry's
    // share is summed here first: the header and mask length plus the length of its identifier.
    quint32 size = Acl::HeaderLength;
    for (const QString& raw : lines) {
        // One argument may itself hold several lines, so it is split again; blank lines and lines
        // starting with # are skipped.
        for (const QString& piece : raw.split(QLatin1Char('\n'))) {
            const QString line = piece.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            const QStringList f = line.split(QLatin1Char(';'));
            if (f.size() != 3) {
                *error = QStringLiteral("Bad entry \"%1\": expected TYPE;ACCOUNT;MASK").arg(line);
                return false;
            }
            Entry e;
            const QString type = f.at(0).trimmed().toUpper();
            if (type != QLatin1String("A") && type != QLatin1String("D")) {
                *error = QStringLiteral("Bad entry \"%1\": the type is A (allow) or D (deny)").arg(line);
                return false;
            }
            e.allow = type == QLatin1String("A");
            const QString account = f.at(1).trimmed();
            // Only text starting with S- is tried as an identifier, and if it does not parse, the
            // same text is looked up as an account name instead.
            e.sid = account.startsWith(QLatin1String("S-"), Qt::CaseInsensitive) ? Sid::fromString(account) : Sid();
            if (!e.sid.isValid() && !Accounts::lookupName(QString(), account, &e.sid)) {
                *error = QStringLiteral("Bad entry \"%1\": no account \"%2\"").arg(line, account);
                return false;
            }
            if (!parseMask(f.at(2), &e.mask)) {
                *error = QStringLiteral("Bad entry \"%1\": the mask is a number, ALL or READ").arg(line);
                return false;
            }
            size += Ace::HeaderAndMaskLength + e.sid.length();
            entries << e;
        }
    }
    if (size > Acl::MaxLength || !out->initialize(size, Acl::Revision)) {
        *error = QStringLiteral("Too many entries");
        return false;
    }
    for (const Entry& e : entries) {
        const bool ok = e.allow ? out->addAccessAllowedAce(Acl::Revision, e.mask, e.sid)
                                : out->addAccessDeniedAce(Acl::Revision, e.mask, e.sid);
        if (!ok) {
            *error = QStringLiteral("Cannot build the access list");
            return false;
        }
    }
    return true;
}

QStringList AccessEntryText::format(const Acl& acl)
{
    QStringList lines;
    for (quint32 i = 0; i < acl.count(); ++i) {
        Ace ace;
        // Reading stops at the first entry that cannot be fetched, and entries other than allow or
        // deny are skipped.
        if (!acl.getAce(i, &ace)) break;
        QString type;
        if (ace.type == Ace::AccessAllowed) type = QStringLiteral("A");
        else if (ace.type == Ace::AccessDenied) type = QStringLiteral("D");
        else continue;
        QString name;
        // An identifier with no known name is printed in its S- form, which parse accepts back.
        if (!Accounts::lookupSid(QString(), ace.sid, &name)) name = ace.sid.toString();
        lines << QStringLiteral("%1;%2;0x%3").arg(type, name, QString::number(ace.mask, 16).toUpper());
    }
    return lines;
}
