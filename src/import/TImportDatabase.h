#pragma once
// The statements of a user import: the logon-name insert on the logon-name
// connection, the attribute-row insert and the three look-ups (attribute by
// name, the old-name map, integer values by name) on the RADIUS connection,
// each prepared once with bound parameters, so a name or value from the file
// is stored exactly as written. Look-ups are remembered for the import.
//
// When both tables are on one connection, the import runs in batches of lines,
// each batch one transaction. A statement that fails in a batch marks it
// broken: the caller rolls the batch back and runs its lines again carefully,
// each statement inside its own savepoint, or, where the driver ends the whole
// transaction on an error (PostgreSQL's by default), each statement on its
// own. So every line keeps the rows that did go in, and a failure never takes
// another line's rows with it.
#include "TStoredForm.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class THdbc;
class THstmt;
class TDbcTransaction;

class TImportDatabase {
public:
    struct Settings {
        QString nameTable = QStringLiteral("LOGONAME");
        QString nameCol = QStringLiteral("LOGONNAME");
        QString encryptionPassword;
    };
    struct Attribute {
        int id = 0;
        QString type;
    };

    // logonNames may be radius itself. Neither is owned.
    TImportDatabase(THdbc* radius, THdbc* logonNames, const Settings& settings);
    ~TImportDatabase();
    TImportDatabase(const TImportDatabase&) = delete;
    TImportDatabase& operator=(const TImportDatabase&) = delete;

    // Connects both connections now, so that an unreachable source is one
    // failure (ERadiusError DatabaseFailure) rather than one per line.
    void Connect();

    // Each raises ERadiusError: DatabaseFailure with the driver's diagnostic,
    // or for a text that does not fit its column (it is never cut).
    void InsertLogonName(const QString& name);
    // Values of the password attributes (2, 3, 76) are stored encrypted when
    // an encryption password is set.
    void InsertImportRow(const QString& user, int attId, int order, int required, const QString& value);
    // By name for the standard vendor, else through the old-name map;
    // UnknownAttribute "UNIX file contained bad Attribute Name." when neither knows it.
    Attribute LookupAttribute(const QString& name);
    // The number of the named value (of any attribute), "1" when no value has that name.
    QString ValueByName(const QString& text);

    // Batches (only when both tables share one connection).
    enum class Batch {
        Fast,        // one transaction
        Savepoints,  // one transaction, every statement in its own savepoint
        Statements,  // no transaction: every statement commits on its own
    };
    bool CanBatch() const { return m_radius == m_logonNames; }
    void BeginBatch(Batch mode);
    // How a broken batch is run again: with savepoints until the driver was
    // seen to end the transaction on an error.
    Batch CarefulMode() const { return m_savepointsHold ? Batch::Savepoints : Batch::Statements; }
    // Raises ERadiusError when the commit fails.
    void CommitBatch();
    void RollbackBatch();
    bool InBatch() const { return m_batch != nullptr; }
    // A statement failed outside a savepoint in the current batch.
    bool BatchBroken() const { return m_broken; }

    // Longest text (UTF-8 bytes) a logon name and ATTValue hold.
    static constexpr int MaxStoredLength = 255;

private:
    struct Statement;
    void prepare(Statement& s, THdbc* hdbc, const QString& sql);
    void execute(Statement& s);
    bool run(Statement& s);  // execute, then whether a first row came
    [[noreturn]] void fail(THdbc* hdbc, const std::exception& e);
    std::optional<Attribute> findAttribute(const QString& name);
    std::optional<QString> mappedName(const QString& name);

    THdbc* m_radius;
    THdbc* m_logonNames;
    Settings m_settings;
    TStoredForm m_storedForm;
    std::unique_ptr<Statement> m_logonInsert, m_rowInsert, m_attributeLookup, m_nameMap, m_valueLookup;
    std::unique_ptr<Statement> m_savepoint, m_release, m_rollbackTo;
    std::unique_ptr<TDbcTransaction> m_batch;
    bool m_careful = false;
    bool m_broken = false;
    bool m_savepointsHold = true;
    QHash<QString, std::optional<Attribute>> m_attributes;
    QHash<QString, QString> m_values;
};
