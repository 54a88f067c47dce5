#pragma once
// One table or view of a data source as the catalogue lists it.
#include <QString>
#include <QStringList>

struct TCatalogTable {
    QString Name;
    QStringList Columns;  // in the driver's order
    QStringList Indexes;  // each index once, by name
};
