#pragma once
// Shows a statement's current row in the value-mapped controls of its
// container and takes the editable ones back for a positioned update.
// Installed as every statement's default when a value-mapped control is made.
#include "TRowPopulator.h"

#include <QList>

class QObject;
class TOEDataControl;

class TOEPopulator : public TRowPopulator {
public:
    void Bind(THstmt& stmt) override;
    void ShowRow(THstmt& stmt) override;
    void PutRow(THstmt& stmt) override;

    static void install();
    // The value-mapped controls of a container in child order, descending into
    // child widgets when recursive.
    static QList<TOEDataControl*> controls(QObject* container, bool recursive);
};
