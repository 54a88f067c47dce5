#pragma once
// A scrollable statement for record-at-a-time windows: extended fetch on a
// dynamic cursor (drivers give the nearest they have), moves that stay on the
// first or last row at the ends, and Cancel/Post/Refresh/Delete/Insert with
// their events. The statement must have been executed; the operations only move
// within or change its result set.
//
// A statement the keyset statement can key writes and re-reads the one row by
// its key, as the grid does: a row changed or deleted by someone else since it
// was shown is reported through OnError with the grid's texts, never
// overwritten. Other statements use the driver's cursor.
#include "TKeysetStmt.h"

#include <functional>

class TOEExtHstmt;

// Operation values reported with OnError (Cancel reports as a refresh).
enum THstmtOperations { hoDelete = 0, hoPost = 1, hoRefresh = 2, hoInsert = 3 };

using EFetchEvent = std::function<void(TOEExtHstmt* Sender)>;
using EBeforeUpdateEvent = std::function<void(TOEExtHstmt* Sender, bool& bUpdate)>;
using EErrorEvent =
    std::function<void(TOEExtHstmt* Sender, const QString& Msg, THstmtOperations Operation)>;
using TOnInsertEvent = std::function<void(TOEExtHstmt* Sender, bool& iContinue)>;
using TNotifyEvent = std::function<void(TOEExtHstmt* Sender)>;

class TOEExtHstmt : public TKeysetStmt {
    Q_OBJECT
public:
    explicit TOEExtHstmt(QObject* owner = nullptr);

    // Moves; the events fire only when a row was found. Next at the end and
    // Prior at the start stay on the last / first row. Failures raise.
    void First();
    void Prior();
    void Next();
    void Last();

    // Operations; an exception inside is caught and reported through OnError with
    // "SQLSTATE: message". Without an OnError handler the same text is shown in
    // an error box, so a failure is never silent.
    void Cancel();
    void Post();
    void Refresh();
    void Delete();
    // Inserting is the OnInsert handler's work; returns Inserted.
    bool Insert();

    EFetchEvent AfterPrior, AfterNext, AfterFirst, AfterLast;
    EFetchEvent AfterCancel, AfterPost, AfterRefresh, AfterDelete;
    EBeforeUpdateEvent BeforeCancel, BeforePost, BeforeRefresh, BeforeDelete;
    EErrorEvent OnError;
    TOnInsertEvent OnInsert;
    TNotifyEvent AfterInsert;

private:
    void ReportFailure(const std::exception& e, THstmtOperations op);
    void Report(const QString& msg, THstmtOperations op);
    // Why the keyed write of the current row was refused, in the grid's words.
    QString WriteRefusal(bool deleting);
    // A move that passes over rows known to be deleted; false when none is left.
    bool Move(SQLUSMALLINT FetchType);
    // A current row gone from the database gives way to the next (or last) one.
    void LeaveDeleted();
    bool Ask(const EBeforeUpdateEvent& before);
    void Fire(const EFetchEvent& ev);
};
