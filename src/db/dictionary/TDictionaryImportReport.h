#pragma once
// What a dictionary import added, found already there and skipped, as the
// window and the qrsdb tool show it.
#include "TDictionaryDefinitions.h"

#include <QStringList>

class TDictionaryImportReport {
public:
    QStringList Added;            // one line per vendor, attribute and value added
    QList<TDictProblem> Skipped;  // in reading order
    int VendorsAdded = 0;
    int AttributesAdded = 0;
    int ValuesAdded = 0;
    int Present = 0;              // definitions the database already held
    QString Failure;              // set when nothing could be added at all

    // A line skipped for a fault of the file, or a failed import.
    bool HasErrors() const;
    int ErrorCount() const;
    QString Summary() const;
    // The summary, then the added lines, then each skipped line with its
    // reason; at most maxLines of each (-1 all), followed by the count left out.
    QString Text(int maxLines = -1) const;
};
