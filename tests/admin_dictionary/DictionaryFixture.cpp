/*
 * Helpers that write fixed rows into the seeded dictionary database with SQL built as text, make
 * deletes fail through a trigger, and read whole tables back as one comparable string. Each helper
 * branches on the fixture's driver only where SQLite and PostgreSQL differ in syntax. snapshot is
 * taken before and after an operation; equal strings mean the listed columns of those seven tables
 * did not change.
 */
#include "DictionaryFixture.h"

#include "SqlText.h"

// Worked case: vendor 9001 with first id 3000 writes vendor "V9001", attributes 3000 and 3001 with
// encodings 1 and 2 named "V9001-3000" and "V9001-3001", a row for user bob and for group 1700 on
// each, value 3 "Three" on 3000 only, and NAS 10.0.0.1.
void DictionaryFixture::addVendorWithUse(int vendor, int firstAttId)
{
    exec(QStringLiteral("INSERT INTO VENDOR (VendorID, VendorName) VALUES (%1, 'V%1')").arg(vendor));
    for (int a : {firstAttId, firstAttId + 1}) {
        exec(QStringLiteral("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) "
                            "VALUES (%1, %2, 'V%3-%1', 'integer', %3)")
                 .arg(a)
                 .arg(a - firstAttId + 1)
                 .arg(vendor));
        exec(QStringLiteral("INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) "
                            "VALUES ('bob', %1, '7', 0, 0)")
                 .arg(a));
        exec(QStringLiteral("INSERT INTO ATTGRPDT (GroupID, ATTID, ATTValue, AttOrder, ATTRequired) "
                            "VALUES (1700, %1, '7', 0, 0)")
                 .arg(a));
    }
    exec(QStringLiteral("INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (%1, 1, 3, 'Three')")
             .arg(firstAttId));
    exec(QStringLiteral("INSERT INTO NAS (NASIPAddress, NASName, Secret, NASVendorID, VendorName) "
                        "VALUES ('10.0.0.%1', 'nas', 's', %2, 'V')")
             .arg(vendor % 250)
             .arg(vendor));
}

// The group's attribute uses the group id as its ATTID, with encoding groupId + 1000 and the same
// name, so deleting attribute 1700 reaches group 1700.
void DictionaryFixture::addGroup(int groupId, const QString& name)
{
    exec(QStringLiteral("INSERT INTO ATTGRP (GroupID, GroupName) VALUES (%1, %2)").arg(groupId).arg(SqlText::quote(name)));
    exec(QStringLiteral("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTName, ATTType, ATTVendor) "
                        "VALUES (%1, %2, %3, 'integer', 1609)")
             .arg(groupId)
             .arg(groupId + 1000)
             .arg(SqlText::quote(name)));
}

// Both branches name the trigger refuse_delete, so a test drops it by that one name; only one can
// exist at a time.
void DictionaryFixture::refuseDeletesOn(const QString& table)
{
    if (driver == TestDriver::SQLite) {
        exec(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON %1 "
                            "BEGIN SELECT RAISE(ABORT, 'delete refused by the test'); END")
                 .arg(table));
    } else {
        // PostgreSQL triggers call a function, so a plpgsql function is created first and must be
        // dropped separately afterwards.
        exec(QStringLiteral("CREATE FUNCTION refuse_delete() RETURNS trigger AS $$ BEGIN "
                            "RAISE EXCEPTION 'delete refused by the test'; END $$ LANGUAGE plpgsql"));
        exec(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON %1 FOR EACH ROW "
                            "EXECUTE FUNCTION refuse_delete()")
                 .arg(table));
    }
}

// Each table becomes one '~'-joined string of its rows in a fixed order, and the seven strings are
// joined by newlines; columns not listed, such as VendorFormat or ATTValue, are not compared.
QString DictionaryFixture::snapshot()
{
    // The aggregate differs by driver: group_concat on SQLite, string_agg on PostgreSQL.
    const QString agg = driver == TestDriver::SQLite ? QStringLiteral("group_concat(x, '~')")
                                                     : QStringLiteral("string_agg(x, '~')");
    const auto rows = [&](const QString& expr, const QString& table, const QString& order) {
        return scalar(QStringLiteral("SELECT %1 FROM (SELECT %2 AS x FROM %3 ORDER BY %4) t")
                          .arg(agg, expr, table, order));
    };
    // Numbers are cast to text before ||, so both databases concatenate them the same way.
    const QString n = QStringLiteral("CAST(%1 AS VARCHAR(12))");
    return QStringList{
        rows(n.arg("VendorID") + " || VendorName", "VENDOR", "VendorID"),
        rows(n.arg("ATTID") + " || ATTName || " + n.arg("ATTVendor") + " || ATTType", "ATTDB", "ATTID"),
        rows(n.arg("ATTID") + " || " + n.arg("ATTValues") + " || ATTValueName", "ATTVALUE", "ATTID, ATTValues"),
        rows("LOGONNAME || " + n.arg("ATTID"), "ATTUSEDB", "LOGONNAME, ATTID"),
        rows(n.arg("GroupID") + " || " + n.arg("ATTID"), "ATTGRPDT", "GroupID, ATTID"),
        rows(n.arg("GroupID") + " || GroupName", "ATTGRP", "GroupID"),
        rows("NASIPAddress || " + n.arg("NASVendorID"), "NAS", "NASIPAddress"),
    }
        .join('\n');
}

// Data files are read from the source tree, not the work folder.
QString DictionaryFixture::dataFile(const QString& name)
{
    return TestEnv::sourceDir() + QStringLiteral("/tests/admin_dictionary/data/") + name;
}
