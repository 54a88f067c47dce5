/*
 * Turns users-file lines, comma-file lines and selected system accounts into logon names and
 * import rows through TImportDatabase. run drives all three: it hands line indexes to a handler in
 * batches, commits each batch, and when one breaks it rolls back, restores the users-file entry
 * state and runs the same lines again in the database's careful mode. Problems found for a line go
 * to m_pending and join m_errors only once their batch is finished with, so a batch that is run
 * again does not log twice. Progress and StopRequested are called between lines, never during one.
 */
#include "TUserImport.h"

#include "Clock.h"
#include "ERadiusError.h"
#include "RadiusSchema.h"
#include "RandomTokenKey.h"
#include "TCommaLine.h"
#include "TImportDatabase.h"
#include "TLanManager.h"
#include "TUsersFileLine.h"
#include "TValueCheck.h"

#include <QFile>
#include <QStringDecoder>

namespace S = RadiusSchema;

namespace {
// ERadiusError carries its own message; any other exception gives its what() text.
QString messageOf(const std::exception& e)
{
    if (auto* r = dynamic_cast<const ERadiusError*>(&e)) return r->message();
    return QString::fromStdString(e.what());
}

// A password never goes into the log in clear.
const QString HiddenValue = QStringLiteral("(password not shown)");

// Base 10 only, so "0x10" or a number beyond the 64-bit range is not decimal and is looked up as a
// value name.
bool isDecimal(const QString& text)
{
    bool ok = false;
    text.toLongLong(&ok, 10);
    return ok;
}
}  // namespace

QStringList TUserImport::SplitLines(const QByteArray& data)
{
    // The whole buffer is decoded at once; any invalid byte sets hasError and the text is taken as
    // Latin-1 instead, which accepts every byte.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (utf8.hasError()) text = QString::fromLatin1(data);
    // A leading U+FEFF would otherwise become part of the first user name.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final "\n" splits off an empty last string; dropping it makes "a\nb\n" two lines like
    // "a\nb", and an empty file gives no lines at all.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();  // the end of the last line
    // Only a CR right at the line end is removed; one inside a line stays.
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return lines;
}

// On failure returns false with QFile's error text in *error, which must not be null; on success
// *lines is replaced.
bool TUserImport::ReadLines(const QString& path, QStringList* lines, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    const QByteArray data = f.readAll();
    // Reading can still fail after a successful open, so the device error is checked again.
    if (f.error() != QFileDevice::NoError) {
        *error = f.errorString();
        return false;
    }
    *lines = SplitLines(data);
    return true;
}

void TUserImport::run(int count, const std::function<void(int)>& handle)
{
    // Every run starts from empty errors, no stop and no current entry, so one object can run
    // several imports in turn.
    m_errors.clear();
    m_pending.clear();
    m_stopped = false;
    m_entry = EntryState();
    Clock& clock = Clock::instance();
    qint64 shownAt = 0;
    // With shown false the first line is reported whatever the clock says.
    bool shown = false;
    using Batch = TImportDatabase::Batch;
    // Batches start in Fast mode with FirstBatchLines lines; each clean Fast batch doubles the
    // next: 256, 512, 1024, up to 16384.
    Batch mode = Batch::Fast;
    int batchLines = FirstBatchLines;
    int index = 0;
    while (index < count && !m_stopped) {
        const int first = index;
        // The users-file entry as it stood before this batch; a reply line at the top of a batch
        // belongs to an entry begun in an earlier one, so a rerun must start from the same state.
        m_batchStart = m_entry;
        m_pending.clear();
        try {
            // Failing to begin ends the whole import: earlier batches stay committed and later
            // lines are not tried.
            m_db.BeginBatch(mode);
        } catch (const std::exception& e) {
            m_errors << QStringLiteral("Error occured during conversion: the import could not begin at line %1: %2")
                            .arg(first + 1)
                            .arg(messageOf(e));
            return;
        }
        int brokenAt = -1;  // the line whose statement broke the batch
        for (; index < count && index - first < batchLines; ++index) {
            // A stop leaves brokenAt at -1, so the lines already handled in this batch are still
            // committed below.
            if (StopRequested && StopRequested()) {
                m_stopped = true;
                break;
            }
            const qint64 now = clock.nowMs();
            // At most one report per ProgressIntervalMs: lines reached at 0, 20 and 60 ms report
            // at 0 and 60.
            if (Progress && (!shown || now - shownAt >= ProgressIntervalMs)) {
                shown = true;
                shownAt = now;
                Progress(index, count);
            }
            handle(index);
            // A broken batch takes no more statements, so the loop stops at the line that broke
            // it.
            if (m_db.BatchBroken()) {
                brokenAt = index;
                break;
            }
        }
        bool broken = brokenAt >= 0;
        if (!broken) {
            try {
                m_db.CommitBatch();
            } catch (const std::exception& e) {
                error(QStringLiteral("Error occured during conversion: lines %1 to %2 could not be committed: %3")
                          .arg(first + 1)
                          .arg(index)
                          .arg(messageOf(e)));
                // A failed commit is handled like a broken line: rollback, then the retry rule
                // below.
                broken = true;
            }
        }
        if (broken) {
            m_db.RollbackBatch();
            // Once more, each statement on its own, so only what fails is lost.
            if (mode == Batch::Fast || (mode == Batch::Savepoints && m_db.CarefulMode() == Batch::Statements)) {
                // Restoring m_entry gives the rerun the same entry, skipping flag and attribute
                // orders; m_pending is emptied at the top of the loop, so the failed attempt's
                // messages are dropped.
                m_entry = m_batchStart;
                index = first;
                mode = m_db.CarefulMode();
                batchLines = FirstBatchLines;
                continue;
            }
            // Even that failed (the connection, not a line): the batch is lost.
            const int last = brokenAt >= 0 ? brokenAt : index - 1;
            if (brokenAt >= 0)
                error(QStringLiteral("Error occured during conversion: lines %1 to %2 were not stored.")
                          .arg(first + 1)
                          .arg(last + 1));
            index = last + 1;
        }
        // Reached for committed batches and for batches given up, never for one about to be rerun,
        // since that path continues above.
        m_errors += m_pending;
        m_pending.clear();
        // Only a clean Fast batch grows the next; after a careful rerun the size stays, and the
        // mode goes back to Fast.
        if (mode == Batch::Fast) batchLines = std::min(batchLines * 2, MaxBatchLines);
        mode = Batch::Fast;
    }
    // index is the first line not handled, since the stop check comes before handle.
    if (m_stopped)
        m_errors << QStringLiteral("The import was cancelled before line %1; that line and the ones after it were "
                                   "not imported.")
                        .arg(index + 1);
    // The closing report with index == count, even when stopped early or with no lines.
    if (Progress) Progress(count, count);
}

// ---- users file ------------------------------------------------------------------

void TUserImport::ImportUsersFile(const QStringList& lines)
{
    run(int(lines.size()), [&](int i) { usersLine(i, lines.at(i)); });
}

void TUserImport::usersLine(int index, const QString& line)
{
    const TUsersFileLine parsed = TUsersFileLine::Parse(line);
    switch (parsed.kind) {
    case TUsersFileLine::Skip: return;
    // Clearing the entry and setting skipping drops the reply lines under this line instead of
    // storing them for the previous user.
    case TUsersFileLine::NoName:
        error(QStringLiteral("Line %1 names no user (no TAB or blank follows the name); it and its reply items "
                             "were not imported.")
                  .arg(index + 1));
        m_entry = EntryState();
        m_entry.skipping = true;
        return;
    case TUsersFileLine::Reply:
        // Reply lines of an entry that was not imported are dropped silently; the entry line
        // already logged one message for them.
        if (m_entry.skipping) return;
        if (m_entry.user.isEmpty()) {
            error(QStringLiteral("Line %1 is a reply item without a user entry before it; it was not imported.")
                      .arg(index + 1));
            return;
        }
        // Reply items are stored with check flag 0.
        item(parsed.items.first(), false);
        return;
    case TUsersFileLine::Entry: break;
    }
    // Every entry line starts a fresh state: user, skipping flag and attribute orders all reset.
    m_entry = EntryState();
    if (parsed.IsDefaultEntry()) {
        // Defaults for every user: the database has no such user, and its
        // items must not become a user named DEFAULT.
        error(QStringLiteral("Line %1: the DEFAULT entry was not imported; the database has no such user.")
                  .arg(index + 1));
        m_entry.skipping = true;
        return;
    }
    // Set before the insert, so the items below go to this user even when the insert throws.
    m_entry.user = parsed.user;
    try {
        m_db.InsertLogonName(parsed.user);
    } catch (const std::exception& e) {
        // An existing user still gets the items.
        error(QStringLiteral("Error occured during conversion of user: ") + parsed.user + QStringLiteral(", ") +
              parsed.user + QStringLiteral(" could not be added to the database."));
        error(messageOf(e));
    }
    // Check items are stored with check flag 1.
    for (const TImportItem& it : parsed.items) item(it, true);
}

void TUserImport::item(const TImportItem& it, bool checkItem)
{
    const QString& user = m_entry.user;
    QString value = it.value;
    bool secret = false;
    try {
        const TImportDatabase::Attribute att = m_db.LookupAttribute(it.name);
        // Known before anything below can fail, so every later message hides the value of an
        // encrypted attribute.
        secret = S::isEncryptedAttribute(att.id);
        // A number is already what is stored; only a name is looked up.
        if (att.type == QLatin1String(S::AttType::Integer) && !isDecimal(value)) value = m_db.ValueByName(value);
        // The value is checked after a name has been turned into its number, so an Integer
        // attribute given a value name is checked as that number.
        if (!TValueCheck::Validate(value, att.type)) {
            const QString shown = secret ? HiddenValue : value;
            error(checkItem ? QStringLiteral("Error occured during conversion, ") + shown +
                                  QStringLiteral(" was not a valid ") + it.name + QStringLiteral(" value.")
                            : QStringLiteral("Error occured during conversion of user: ") + user +
                                  QStringLiteral(", ") + shown + QStringLiteral(" was not a valid ") + it.name +
                                  QStringLiteral(" value."));
            return;
        }
        // Expiration is checked but not stored.
        if (checkItem && it.name == QLatin1String("Expiration")) return;
        // Orders count per attribute within one entry, shared by check and reply items: three
        // Framed items get 0, 1, 2, and another attribute starts at 0. The counter moves only
        // after a successful insert, so a failed row leaves no gap.
        const int order = m_entry.nextOrder.value(att.id, 0);
        m_db.InsertImportRow(user, att.id, order, checkItem ? 1 : 0, value);
        m_entry.nextOrder.insert(att.id, order + 1);
    } catch (const ERadiusError& e) {
        const QString shown = secret ? HiddenValue : value;
        error(checkItem ? QStringLiteral("Error occured during conversion, ") + it.name + QStringLiteral(" or ") +
                              shown + QStringLiteral(" was not valid.")
                        : QStringLiteral("Error occured during conversion, ") + it.name +
                              QStringLiteral(" was not valid."));
        error(e.message());
    } catch (const std::exception&) {
        error(QStringLiteral("Error occured during conversion of user: ") + user + QStringLiteral(", ") + it.name +
              QStringLiteral(" could not be added to the database."));
    }
}

// ---- comma-delimited file ----------------------------------------------------------

void TUserImport::ImportCommaFile(const QStringList& lines)
{
    run(int(lines.size()), [&](int i) { commaLine(i, lines.at(i)); });
}

void TUserImport::commaLine(int index, const QString& line)
{
    const TCommaLine parsed = TCommaLine::Parse(line);
    switch (parsed.kind) {
    case TCommaLine::Skip: return;
    case TCommaLine::NoComma:
        error(QStringLiteral("Line %1 has no comma; it was not imported.").arg(index + 1));
        return;
    case TCommaLine::NoUser:
        error(QStringLiteral("Line %1 has no user name before its first comma; it was not imported.").arg(index + 1));
        return;
    case TCommaLine::Password:
    case TCommaLine::Token: break;
    }
    const QString& user = parsed.user;
    // A failing step is logged as "user, message" and the next step still runs, so one failed row
    // does not cost the user's other rows.
    const auto attempt = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& e) {
            error(user + QStringLiteral(", ") + messageOf(e));
        }
    };
    // An existing user still gets the rows.
    attempt([&] { m_db.InsertLogonName(user); });
    if (parsed.kind == TCommaLine::Token) {
        // A token line stores the token type first, at order 0 with check flag 1.
        attempt([&] { m_db.InsertImportRow(user, S::TokenOptionsAttribute, 0, 1, parsed.tokenType); });
        // With an empty key the type row stays stored but no key row is added.
        if (parsed.tokenKey.isEmpty()) {
            error(user + QStringLiteral(", no token key was given; none was stored."));
            return;
        }
        attempt([&] {
            // When WantsRandomKey holds, RandomTokenKey supplies the stored key instead of the
            // text on the line.
            const QString key = parsed.WantsRandomKey() ? RandomTokenKey() : parsed.tokenKey;
            m_db.InsertImportRow(user, S::TokenKeyAttribute, 0, 1, key);
        });
        return;
    }
    // The logon name is already in; only the password row is left out.
    if (parsed.password.isEmpty()) {
        error(user + QStringLiteral(", the password is empty; no password was stored."));
        return;
    }
    attempt([&] { m_db.InsertImportRow(user, S::UserPasswordAttribute, 0, 1, parsed.password); });
}

// ---- system accounts ---------------------------------------------------------------

void TUserImport::ImportAccounts(const QList<TAccountEntry>& entries, bool passwords, TLanManager& accounts)
{
    // The per-server listings are cleared for each import, so every import reads the servers
    // afresh.
    m_passwords.clear();
    run(int(entries.size()), [&](int i) { account(entries.at(i), passwords, accounts); });
}

void TUserImport::account(const TAccountEntry& entry, bool passwords, TLanManager& accounts)
{
    const QString failed = QStringLiteral("Error importing ") + entry.name;
    const auto attempt = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& e) {
            error(failed);
            error(messageOf(e));
        }
    };
    // Without passwords each account gets its logon name and a row naming the server it was listed
    // from.
    if (!passwords) {
        attempt([&] { m_db.InsertLogonName(entry.name); });
        attempt([&] { m_db.InsertImportRow(entry.name, S::NtServerAttribute, 0, 1, entry.server); });
        return;
    }
    // The accounts of a server are listed once per import.
    if (!m_passwords.contains(entry.server)) {
        // The server's entry exists before the listing starts, so a server that lists no accounts
        // is not asked again either.
        QList<QPair<QString, QString>>& list = m_passwords[entry.server];
        accounts.EnumUsers(entry.server, [&](const TAccountRecord& a) {
            list.append({a.name, a.password});
            return true;
        });
    }
    const QList<QPair<QString, QString>>& list = m_passwords.value(entry.server);
    // Linear search by exact, case-sensitive account name.
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.first == entry.name; });
    // The account was checked in the window but is missing from this listing of its server.
    if (found == list.end()) {
        error(failed);
        error(QStringLiteral("The account %1 is no longer listed on %2.").arg(entry.name, entry.server));
        return;
    }
    // The logon name goes in even when no password row follows.
    attempt([&] { m_db.InsertLogonName(entry.name); });
    // An empty password row would let anybody log in as this user.
    if (found->second.isEmpty()) {
        // With the TLanManager shown, the password field is never filled, so every found account
        // ends here with its logon name only.
        error(QStringLiteral("No password was stored for %1: the system does not give out its password, and an "
                             "empty one would let anybody log in.")
                  .arg(entry.name));
        return;
    }
    attempt([&] { m_db.InsertImportRow(entry.name, S::UserPasswordAttribute, 0, 1, found->second); });
}
