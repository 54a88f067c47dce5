#pragma once
// The seeded database of each test, with the checks the dictionary tests make
// through plain ODBC.
#include "SeededDatabaseFixture.h"

class DictionaryFixture : public SeededDatabaseFixture {
protected:
    DictionaryFixture() : SeededDatabaseFixture("DICT") {}

    int highestAttId() { return scalar("SELECT MAX(ATTID) FROM ATTDB").toInt(); }

    // A vendor with two attributes (one with a value), a user and a group row
    // for each, a NAS client, and a group whose attribute is the group's own.
    void addVendorWithUse(int vendor, int firstAttId);
    void addGroup(int groupId, const QString& name);
    // Makes every delete of the table fail, on either database.
    void refuseDeletesOn(const QString& table);
    // Every row of the dictionary, users, groups and NAS clients, for
    // "nothing changed" checks.
    QString snapshot();

    static QString dataFile(const QString& name);
};
