#include "TOEExtHstmt.h"

#include "TErrorDisplay.h"
#include "TODBCError.h"

TOEExtHstmt::TOEExtHstmt(QObject* owner) : THstmt(owner)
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

void TOEExtHstmt::First()
{
    if (FetchFirst()) Fire(AfterFirst);
}

void TOEExtHstmt::Last()
{
    if (FetchLast()) Fire(AfterLast);
}

void TOEExtHstmt::Next()
{
    if (FetchNext())
        Fire(AfterNext);
    else
        FetchLast();
}

void TOEExtHstmt::Prior()
{
    if (FetchPrior())
        Fire(AfterPrior);
    else
        FetchFirst();
}

void TOEExtHstmt::ReportFailure(const std::exception& e, THstmtOperations op)
{
    QString msg;
    TODBCError* err = Error();
    if (err && err->GetErrorFor(e))
        msg = err->SqlState + QStringLiteral(": ") + err->ErrorMsg;
    else
        msg = QString::fromStdString(e.what());  // no driver diagnostic: the failure's own text
    if (OnError)
        OnError(this, msg, op);
    else
        TErrorDisplay::error(msg);
}

void TOEExtHstmt::Cancel()
{
    try {
        if (!Ask(BeforeCancel)) return;
        if (RefreshRow(0)) Fire(AfterCancel);
    } catch (const std::exception& e) {
        ReportFailure(e, hoRefresh);
    }
}

void TOEExtHstmt::Post()
{
    try {
        if (!Ask(BeforePost)) return;
        if (UpdateRow(0)) {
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
        if (DeleteRow(0)) {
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
