/*
 * Moves the instance's RADIUS database to another data source in a fixed order. It reads the
 * current settings, then refuses when the logon names live outside the RADIUS database's own table
 * or when the target is already the source. Next it may register the target data source, copies
 * every table, switches four settings and restarts the running services. A dry run stops after
 * printing that plan. Up to the switch, every failure returns 1 with the settings untouched, and
 * RegisteredSource removes a data source this run added; switchSettings reads the old values
 * before writing so it can write them back if a write throws.
 */
#include "InstanceMove.h"

#include "ConfigValues.h"
#include "DatabaseCopier.h"
#include "RadiusSchema.h"
#include "ServiceRestart.h"
#include "TNewReg.h"
#include "UserDataSource.h"

#include <utility>

namespace {
// The settings read before anything changes; radiusDs, user and password are the copy's source,
// and radiusDs is named in every message that says where the database stays.
struct Current {
    QString radiusDs, nameDs, nameTable, user, password;
};

// A data source the move registered is removed again unless the move went
// through: a failed move leaves the data sources as it found them.
struct RegisteredSource {
    QTextStream& err;
    QString name;
    // Set only after the settings have switched; name stays empty unless ensure reported Added, so
    // an empty name or a true keep makes destruction do nothing.
    bool keep = false;
    ~RegisteredSource()
    {
        if (name.isEmpty() || keep) return;
        if (UserDataSource::remove(name))
            err << "Data source \"" << name << "\", registered for the move, was removed again.\n";
        else
            err << "qrsdb: cannot remove data source \"" << name << "\", registered for the move.\n";
    }
};

// The values switched, in the order they are written.
const ConfigValue* const kSwitched[] = {&ConfigValues::RADIUSDSUserName, &ConfigValues::RADIUSDSPassword,
                                        &ConfigValues::NameDS, &ConfigValues::RADIUSDS};
}  // namespace

int InstanceMove::run(const Target& target, const Options& options)
{
    Current cur;
    // Any exception while reading aborts the move before anything is written.
    try {
        TNewReg reg(ConfigFamily::AuthService);
        cur.radiusDs = reg.ReadString(ConfigValues::RADIUSDS);
        cur.nameDs = reg.ReadString(ConfigValues::NameDS);
        cur.nameTable = reg.ReadString(ConfigValues::NameTable);
        cur.user = reg.ReadString(ConfigValues::RADIUSDSUserName);
        cur.password = reg.ReadString(ConfigValues::RADIUSDSPassword);
    } catch (const std::exception& e) {
        err_ << "qrsdb: cannot read the data source settings: " << e.what() << "\n";
        return 1;
    }
    // The copy takes the logon names from the RADIUS database's own table.
    if (cur.nameDs.compare(cur.radiusDs, Qt::CaseInsensitive) != 0
        || cur.nameTable.compare(QLatin1String(RadiusSchema::LogonName::DefaultTable), Qt::CaseInsensitive) != 0) {
        // Copying the RADIUS data source carries the logon names only when NameDS equals RADIUSDS
        // and NameTable is the schema's default table; both comparisons ignore case, so "radius"
        // and "RADIUS" count as the same source.
        err_ << "qrsdb: the logon names are kept in table " << cur.nameTable << " of data source \"" << cur.nameDs
             << "\", not in the RADIUS data source \"" << cur.radiusDs
             << "\"; copy each with qrsdb copy and set the data sources on the console's ODBC tab.\n";
        return 1;
    }
    if (target.dsn.compare(cur.radiusDs, Qt::CaseInsensitive) == 0) {
        err_ << "qrsdb: data source \"" << target.dsn << "\" is the one in use already; nothing to move.\n";
        return 1;
    }

    out_ << "Moving the RADIUS database from data source \"" << cur.radiusDs << "\" to \"" << target.dsn << "\".\n";
    if (options.dryRun) {
        if (!target.dsnKeys.isEmpty()) {
            QStringList where;
            for (const auto& kv : target.dsnKeys) where << kv.first + "=" + kv.second;
            out_ << "Would register data source \"" << target.dsn << "\": " << where.join("; ") << "\n";
        }
        out_ << "Would install the RADIUS tables there, copy the tables " << DatabaseCopier::tables().join(", ")
             << (options.merge ? " (merging into what the target holds)" : " (refusing a target that holds users)")
             << ",\nset NameDS and RADIUSDS to \"" << target.dsn << "\" and RADIUSDSUserName to \"" << target.user
             << "\" with its password, and restart the running RADIUS services.\n"
             << "Nothing was changed (dry run).\n";
        return 0;
    }

    // Declared before registration, so its destructor runs on every later return, including the
    // copy's refusal, the copy's error and a failed switch.
    RegisteredSource registered{err_, QString()};
    if (!target.dsnKeys.isEmpty()) {
        QString message;
        const auto outcome = UserDataSource::ensure(target.dsn, target.dsnKeys, &message);
        // PointsElsewhere means a data source of that name names another database; it is left as
        // it is, and the move stops rather than copy into it.
        if (outcome == UserDataSource::Outcome::Failed || outcome == UserDataSource::Outcome::PointsElsewhere) {
            err_ << "qrsdb: " << message << "\nNothing was switched; the RADIUS database stays in \""
                 << cur.radiusDs << "\".\n";
            return 1;
        }
        out_ << message << "\n";
        // Only a source this run added is removed on failure; a source reported as AlreadyPresent
        // or Repointed stays.
        if (outcome == UserDataSource::Outcome::Added) registered.name = target.dsn;
    }

    try {
        DatabaseCopier copier;
        copier.onTable = [this](const DatabaseCopier::TableResult& r) {
            out_ << "  " << r.table << ": " << r.sourceRows << " rows, " << r.targetRows << " in the target\n";
            out_.flush();
        };
        DatabaseCopier::Options copyOptions;
        copyOptions.merge = options.merge;
        qint64 users = 0;
        // Reads from the current source with its stored credentials and writes to the target; when
        // the copy is refused, users receives the number of users the target already holds.
        if (copier.copyBetween({cur.radiusDs, cur.user, cur.password}, {target.dsn, target.user, target.password},
                               copyOptions, &users)
            == DatabaseCopier::Outcome::RefusedTargetHasUsers) {
            err_ << "qrsdb: data source \"" << target.dsn << "\" already holds " << users
                 << " users; give --merge to add this instance's rows to them.\n"
                 << "Nothing was switched; the RADIUS database stays in \"" << cur.radiusDs << "\".\n";
            return 1;
        }
    } catch (const RawOdbcError& e) {
        err_ << "qrsdb: " << e.text << "\nNothing was switched; the RADIUS database stays in \"" << cur.radiusDs
             << "\".\n";
        return 1;
    }

    // A failed switch leaves keep false, so a data source added above is removed as well.
    if (!switchSettings(target)) return 1;
    registered.keep = true;
    out_ << "The console and the services now use data source \"" << target.dsn << "\".\n"
         << "To go back, set NameDS and RADIUSDS to \"" << cur.radiusDs << "\" on the console's ODBC tab; first run "
         << "qrsdb copy --from-dsn " << target.dsn << " --to-dsn " << cur.radiusDs
         << " --replace to take back what was changed since.\n";
    // With --no-restart the move ends here with status 0, and running services are not restarted.
    if (!options.restartServices) return 0;
    QStringList report;
    const bool restarted = ServiceRestart::restartRunning(&report);
    // Each report line goes to the output stream when all restarts succeeded and to the error
    // stream otherwise.
    for (const QString& line : report) (restarted ? out_ : err_) << "  " << line << "\n";
    if (!restarted) {
        err_ << "qrsdb: the settings were switched, but a running service still uses the old database until it "
                "is restarted.\n";
        return 1;
    }
    return 0;
}

bool InstanceMove::switchSettings(const Target& target)
{
    // Lined up with kSwitched: the user, the password, then the data source name twice, for NameDS
    // and for RADIUSDS.
    const QString values[] = {target.user, target.password, target.dsn, target.dsn};
    QList<QPair<const ConfigValue*, QString>> old;
    try {
        TNewReg reg(ConfigFamily::AuthService);
        // All four old values are read before the first write, so a failed read writes nothing,
        // and old holds the values to put back.
        for (const ConfigValue* v : kSwitched) old << qMakePair(v, reg.ReadString(*v));
        int i = 0;
        for (const ConfigValue* v : kSwitched) reg.WriteString(v->sectionName(), v->identName(), values[i++]);
        return true;
    } catch (const std::exception& e) {
        err_ << "qrsdb: cannot write the data source settings: " << e.what() << "\n";
    }
    // Put back what was written before the failure.
    try {
        TNewReg reg(ConfigFamily::AuthService);
        for (const auto& kv : std::as_const(old)) reg.WriteString(kv.first->sectionName(), kv.first->identName(), kv.second);
        err_ << "Nothing was switched.\n";
    } catch (const std::exception& e) {
        err_ << "qrsdb: and cannot put the old settings back: " << e.what() << "\n";
    }
    return false;
}
