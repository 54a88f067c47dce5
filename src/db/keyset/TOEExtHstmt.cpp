/*
 * Drives a record view over TKeysetStmt: the movement methods fetch one row, pass over rows a
 * keyed result reports deleted, and fire an After event only when a row was reached. The editing
 * methods first let a Before handler veto, then update, delete or refresh through the statement,
 * and send any failure or refusal to OnError, or to TErrorDisplay when none is set. For a keyed
 * result a refused write is reported after the row is re-read, and the view then leaves a row that
 * has gone.
 */
#include "TOEExtHstmt.h"

#include "TErrorDisplay.h"
#include "TODBCError.h"

TOEExtHstmt::TOEExtHstmt(QObject* owner) : TKeysetStmt(owner)
{
    m_extendedFetch = true;
    m_cursorType = SQL_CURSOR_DYNAMIC;
}

void TOEExtHstmt::Fire(const EFetchEvent& ev)
{
    if (ev) ev(this);
}

bool TOEExtHstmt::Ask(const EBeforeUpdateEvent& before)
{
    bool bUpdate = true;
    if (before) before(this, bUpdate);
    return bUpdate;
}

bool TOEExtHstmt::Move(SQLUSMALLINT FetchType)
{
    // Deleted rows are skipped only in keyset mode; a driver cursor returns the first fetch as is.
    bool found = Fetch(FetchType, 0);
    if (mode() != Mode::Keyset) return found;
    // A keyed result keeps the place of a deleted row; a record view passes over it.
    const SQLUSMALLINT onward = FetchType == SQL_FETCH_FIRST ? SQL_FETCH_NEXT
                                : FetchType == SQL_FETCH_LAST ? SQL_FETCH_PRIOR
                                                              : FetchType;
    while (found && RowStatus(1) == SQL_ROW_DELETED) found = Fetch(onward, 0);
    return found;
}

void TOEExtHstmt::LeaveDeleted()
{
    // A deleted current row is left forward, or for the last row when nothing follows.
    if (RowStatus(1) == SQL_ROW_DELETED && !Move(SQL_FETCH_NEXT)) Move(SQL_FETCH_LAST);
}

void TOEExtHstmt::First()
{
    if (Move(SQL_FETCH_FIRST)) Fire(AfterFirst);
}

void TOEExtHstmt::Last()
{
    if (Move(SQL_FETCH_LAST)) Fire(AfterLast);
}

void TOEExtHstmt::Next()
{
    // Without a next row the view settles on the last row, firing no event.
    if (Move(SQL_FETCH_NEXT))
        Fire(AfterNext);
    else
        Move(SQL_FETCH_LAST);
}

void TOEExtHstmt::Prior()
{
    // Without a prior row the view settles on the first row, firing no event.
    if (Move(SQL_FETCH_PRIOR))
        Fire(AfterPrior);
    else
        Move(SQL_FETCH_FIRST);
}

QString TOEExtHstmt::WriteRefusal(bool deleting)
{
    // The status of row 1 decides first; then a refusal the writer recorded; then a generic
    // message.
    switch (RowStatus(1)) {
    case SQL_ROW_UPDATED:
        return deleting ? QStringLiteral("Delete failed because row is already updated.")
                        : QStringLiteral("Update failed because row is already updated.");
    case SQL_ROW_DELETED:
        return deleting ? QStringLiteral("Delete failed because row is deleted.")
                        : QStringLiteral("Update failed because row is deleted.");
    default:
        if (!RowRefusal(1).isEmpty()) return RowRefusal(1);
        return deleting ? QStringLiteral("Delete failed because of unknown reason.")
                        : QStringLiteral("Update failed because of unknown reason.");
    }
}

void TOEExtHstmt::ReportFailure(const std::exception& e, THstmtOperations op)
{
    QString msg;
    TODBCError* err = Error();
    // The driver's diagnostic is used when the error object matches it to this exception.
    if (err && err->GetErrorFor(e))
        msg = err->SqlState + QStringLiteral(": ") + err->ErrorMsg;
    else
        msg = QString::fromStdString(e.what());  // no driver diagnostic: the failure's own text
    Report(msg, op);
}

void TOEExtHstmt::Report(const QString& msg, THstmtOperations op)
{
    if (OnError)
        OnError(this, msg, op);
    else
        TErrorDisplay::error(msg);
}

void TOEExtHstmt::Cancel()
{
    try {
        if (!Ask(BeforeCancel)) return;
        // Re-reading every row discards the edits, because the shown values are overwritten with
        // what is stored.
        if (RefreshRow(0)) Fire(AfterCancel);
    } catch (const std::exception& e) {
        ReportFailure(e, hoRefresh);
    }
}

void TOEExtHstmt::Post()
{
    try {
        if (!Ask(BeforePost)) return;
        if (mode() == Mode::Keyset) {
            // Written by key, or refused; either way the row shows what is stored.
            const bool written = UpdateRow(0);
            // The refusal is taken before RefreshRow, which replaces the row's status it depends
            // on.
            const QString refusal = written ? QString() : WriteRefusal(false);
            RefreshRow(0);
            LeaveDeleted();
            if (written)
                Fire(AfterPost);
            else
                Report(refusal, hoPost);
        } else if (UpdateRow(0)) {
            // Static cursors keep their own copy of the rows: read the posted row
            // back so that moving away and back shows what is stored.
            Resync(false);
            Fire(AfterPost);
        }
    } catch (const std::exception& e) {
        ReportFailure(e, hoPost);
    }
}

void TOEExtHstmt::Refresh()
{
    try {
        if (!Ask(BeforeRefresh)) return;
        // Post catches its own failures, so the row is still re-read after a failed post.
        Post();
        if (RefreshRow(0)) Fire(AfterRefresh);
    } catch (const std::exception& e) {
        ReportFailure(e, hoRefresh);
    }
}

void TOEExtHstmt::Delete()
{
    try {
        if (!Ask(BeforeDelete)) return;
        if (mode() == Mode::Keyset) {
            if (!DeleteRow(0)) {
                // Taken before the refresh, as in Post, because the refresh replaces the status.
                const QString refusal = WriteRefusal(true);
                RefreshRow(0);
                LeaveDeleted();
                Report(refusal, hoDelete);
                return;
            }
            if (!Move(SQL_FETCH_NEXT)) Move(SQL_FETCH_LAST);
            Fire(AfterDelete);
        } else if (DeleteRow(0)) {
            // Executing again shows the row that followed the deleted one (or the one
            // before it at the end) on every driver; a static cursor would otherwise
            // still show the deleted row.
            if (!Resync(true) && !FetchNext()) FetchPrior();
            Fire(AfterDelete);
        }
    } catch (const std::exception& e) {
        ReportFailure(e, hoDelete);
    }
}

bool TOEExtHstmt::Insert()
{
    // Stays false without an OnInsert handler, and keeps whatever the handler set if AfterInsert
    // then throws.
    bool inserted = false;
    try {
        if (!OnInsert) return false;
        OnInsert(this, inserted);
        if (inserted && AfterInsert) AfterInsert(this);
    } catch (const std::exception& e) {
        ReportFailure(e, hoInsert);
    }
    return inserted;
}
