#pragma once
// Settles an encryption password that a change left pending: the change
// committed its rows, but the registry did not take the new password. At
// start-up the stored password rows themselves tell which of the stored and
// the pending password they are under; that one becomes the stored password
// and the pending value goes. When the rows cannot tell, both are kept and the
// next change accepts either as the old password. Nothing is ever guessed.
#include <QString>

#include <functional>

class THdbc;

class TPendingPasswordSettler {
public:
    enum class Outcome {
        NothingPending,
        SettledToPending,  // the rows are under the pending password
        SettledToStored,   // the rows are under the stored password; the pending one was dropped
        Undecided,         // both kept: no encrypted row, or the rows fit neither or both
        Failed,            // both kept: the database or the registry failed
    };

    // hdbc: the connection to the RADIUS database (the data module's Hdbc1).
    explicit TPendingPasswordSettler(THdbc* hdbc);

    // Says what it settled, or why it could not, through addLine (never a
    // password). Nothing is said when nothing is pending.
    Outcome Run(const std::function<void(const QString&)>& addLine);

private:
    struct Fit {
        bool stored = true;
        bool pending = true;
        bool plainText = false;  // a value only the empty password leaves
        int encrypted = 0;
    };
    Fit check(const QString& stored, const QString& pending);
    QString describe(const std::exception& e) const;

    THdbc* m_hdbc;
};
