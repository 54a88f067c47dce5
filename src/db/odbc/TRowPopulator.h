#pragma once
// How a statement in PopulateMode shows its current row in the controls of its
// Container and takes their values back for a positioned update. The
// value-mapped controls install the implementation (THstmt::SetDefaultPopulator)
// or a statement is given its own (THstmt::Populator).
class THstmt;

class TRowPopulator {
public:
    virtual ~TRowPopulator();
    // Populate(Container, Recursive) was called: prepare the controls (e.g. fill
    // the lists of combo boxes that take their pairs from SQL).
    virtual void Bind(THstmt& stmt) = 0;
    // After each successful fetch: show the first row in the controls.
    virtual void ShowRow(THstmt& stmt) = 0;
    // Before a positioned update (every first-row indicator is SQL_IGNORE):
    // put the values of the editable controls into the first row.
    virtual void PutRow(THstmt& stmt) = 0;
};
