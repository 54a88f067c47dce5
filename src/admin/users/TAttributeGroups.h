#pragma once
// Attribute groups on the RADIUS connection: a group is an ATTGRP row and the
// dictionary attribute of the same identifier (vendor 1609, type integer) that
// users hold to be members. Creating and deleting each run in one transaction.
#include <QString>

class THdbc;

class TAttributeGroups {
public:
    explicit TAttributeGroups(THdbc* hdbc) : m_hdbc(hdbc) {}

    // The last ATTID + 1, 1 for an empty dictionary.
    int NextGroupId();
    // Group identifiers travel as 16-bit signed parameters.
    static bool FitsGroupParameter(int id) { return id >= -32768 && id <= 32767; }
    // Creates the group and its attribute; returns the identifier. Raises
    // ERadiusError when the next identifier does not fit or a statement fails
    // (nothing is then left behind).
    int Create(const QString& name);
    // Deletes the group, its own rows, its rows in other groups, every user's
    // membership and its attribute; all or nothing.
    void Delete(int groupId);

private:
    THdbc* m_hdbc;
};
