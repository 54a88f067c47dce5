#pragma once
// Adds to the attribute dictionary what a dictionary file (with its includes)
// defines and the database does not hold yet: vendors by number, attributes by
// vendor and name (letter case aside), named values by attribute and number.
// Everything is written in one transaction with prepared inserts, so a failure
// adds nothing and a second run of the same file adds nothing more.
//
// New attributes take the identifiers after the highest ATTID in use;
// ATTEncoding holds the number from the file and ATTVendor the vendor's. A
// vendor keeps the layout its file gives (VendorFormat); one already there
// takes the file's layout when it differs.
#include "TDictionaryImportReport.h"

#include <QString>

class THdbc;

class TDictionaryImport {
public:
    explicit TDictionaryImport(THdbc* hdbc) : m_hdbc(hdbc) {}

    // The name in "Property Hdbc of ... not set.".
    QString OwnerName = QStringLiteral("TDictionaryImport");

    // False when the file could not be read or nothing could be written; the
    // report says why. Lines skipped do not make it fail.
    bool Run(const QString& path);
    const TDictionaryImportReport& Report() const { return m_report; }

    // Identifiers the database holds: ATTID and VendorID are signed 16-bit
    // columns on the server database.
    static constexpr int MaxAttId = 32767;
    static constexpr int MaxVendorId = 32767;

private:
    THdbc* m_hdbc;
    TDictionaryImportReport m_report;
};
