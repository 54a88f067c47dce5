/*
 * Builds the SQL text for the RADIUS database by joining fixed statement text with arguments. Each
 * argument goes through one of three local helpers: num for integers, q for text values and id for
 * table and column names, including every ORDER BY column through orderBy. The logon-name
 * statements take their table and columns as arguments and share the select list from
 * nameSelectList, while every other table's names are written into the text. The four logs share
 * one lookup table, kLogs, from which their table, time column, grid and derived statements all
 * come. No function here runs a statement; each returns a new QString.
 */
#include "RadiusSchema.h"

#include "SqlText.h"

namespace RadiusSchema {

namespace {
QString num(int n) { return QString::number(n); }
QString q(const QString& text) { return SqlText::quote(text); }
// Used for names that come from the registry or from the caller, never for values, so a name and a
// value stay in separate helpers.
QString id(const QString& name) { return SqlText::identifier(name); }

// The select list of the logon-name statements: key column and description.
QString nameSelectList(const QString& nameCol, const QString& nameDescCol)
{
    // nameDescColFor normalises the description argument, so a caller may pass "NameDescription",
    // ", NameDescription" or an empty text and get the same select list.
    return id(nameCol) + nameDescColFor(nameDescCol);
}

// Order columns are chosen by the code, but they end a statement: keep them names.
QString orderBy(const QString& column) { return QStringLiteral(" ORDER BY ") + id(column); }
}  // namespace

bool isEncryptedAttribute(int attId)
{
    // Exactly these three ids, 2, 3 and 76; any other id, including token options 49, is reported
    // as not encrypted.
    return attId == UserPasswordAttribute || attId == ChapPasswordAttribute || attId == TokenKeyAttribute;
}

QList<QString> allTables()
{
    // Sixteen tables, and LogonName::DefaultTable stands first even when the registry names
    // another logon-name table.
    return {LogonName::DefaultTable, AttDb::Table,   Vendor::Table,  AttValue::Table, AttUseDb::Table,
            AttGrp::Table,           AttGrpDt::Table, Nas::Table,     OldAttDb::Table, ErrUse2::Table,
            ReqLog::Table,           AccLog::Table,   ChalLog2::Table, SsTime::Table,  ACloseDb::Table,
            AcctOpen::Table};
}

// ---- Logon-name table -------------------------------------------------------------

QString nameDescColFor(const QString& column)
{
    // Accept both the bare column and the data module's ", column" form.
    QString c = column.trimmed();
    // Only one leading comma is removed, so ",NameDescription" and ", NameDescription" both reduce
    // to "NameDescription".
    if (c.startsWith(QLatin1Char(','))) c = c.mid(1).trimmed();
    // A blank or comma-only argument yields an empty text, and the select list then holds the key
    // column alone.
    if (c.isEmpty()) return {};
    return QStringLiteral(", ") + id(c);
}

QString logonNameSelectAll(const QString& nameCol, const QString& nameDescCol, const QString& nameTable)
{
    return QStringLiteral("SELECT ") + nameSelectList(nameCol, nameDescCol) + QStringLiteral(" FROM ") +
           id(nameTable) + orderBy(nameCol);
}

QString logonNameSelectAllUnfiltered(const QString& nameCol, const QString& nameDescCol,
                                     const QString& nameTable)
{
    // This differs from logonNameSelectAll only in the letter case of "Select", which is kept as
    // the header describes.
    return QStringLiteral("Select ") + nameSelectList(nameCol, nameDescCol) + QStringLiteral(" FROM ") +
           id(nameTable) + orderBy(nameCol);
}

QString logonNameSelectOne(const QString& nameCol, const QString& nameDescCol, const QString& nameTable,
                           const QString& name)
{
    // The name is a literal in the text, so each name gives a different statement;
    // logonNameSelectOneBound is the form to prepare once.
    return QStringLiteral("SELECT ") + nameSelectList(nameCol, nameDescCol) + QStringLiteral(" FROM ") +
           id(nameTable) + QStringLiteral(" WHERE ") + id(nameCol) + QStringLiteral(" = ") + q(name);
}

QString logonNameSelectOneBound(const QString& nameCol, const QString& nameDescCol, const QString& nameTable)
{
    return QStringLiteral("SELECT ") + nameSelectList(nameCol, nameDescCol) + QStringLiteral(" FROM ") +
           id(nameTable) + QStringLiteral(" WHERE ") + id(nameCol) + QStringLiteral(" = ?");
}

QString logonNameSelectByLetter(const QString& nameCol, const QString& nameDescCol,
                                const QString& nameTable, QChar letter)
{
    // The statement writes the enclosing quotes and the "%" itself, so the letter goes through
    // SqlText::escape rather than q. For example, the letter "a" with key column LOGONNAME gives
    // LIKE 'a%' followed by ORDER BY on that same column.
    return QStringLiteral("Select ") + nameSelectList(nameCol, nameDescCol) + QStringLiteral(" FROM ") +
           id(nameTable) + QStringLiteral(" WHERE ") + id(nameCol) + QStringLiteral(" LIKE '") +
           SqlText::escape(QString(letter)) + QStringLiteral("%'") + orderBy(nameCol);
}

QString logonNameInsert(const QString& nameCol, const QString& nameTable, const QString& name,
                        bool withDescription)
{
    // With a description, the column name NameDescription is fixed text, and the name is quoted
    // twice, so the new row's description starts equal to its name.
    if (withDescription)
        return QStringLiteral("INSERT INTO ") + id(nameTable) + QLatin1Char('(') + id(nameCol) +
               QStringLiteral(", NameDescription) VALUES (") + q(name) + QStringLiteral(", ") + q(name) +
               QLatin1Char(')');
    return QStringLiteral("INSERT INTO ") + id(nameTable) + QLatin1Char('(') + id(nameCol) +
           QStringLiteral(") VALUES (") + q(name) + QLatin1Char(')');
}

QString logonNameImportInsert(const QString& nameCol, const QString& nameTable, const QString& name)
{
    // Unlike logonNameInsert, this form has a blank before "(" and another before the closing ")",
    // and it never fills a description column.
    return QStringLiteral("INSERT INTO ") + id(nameTable) + QStringLiteral(" (") + id(nameCol) +
           QStringLiteral(") VALUES (") + q(name) + QStringLiteral(" )");
}

// ---- ATTUSEDB ---------------------------------------------------------------------

QString userAttributeGridOrderedBy(const QString& orderColumn)
{
    // This is the UserAttributeGrid text without its ORDER BY, with the caller's column appended
    // through orderBy, and it keeps the grid's two blanks after "U.LOGONNAME,".
    return QStringLiteral(
               "SELECT U.LOGONNAME,  A.ATTName, U.ATTValue, U.AttOrder, U.ATTRequired FROM ATTUSEDB U "
               "INNER JOIN ATTDB A ON U.ATTID = A.ATTID WHERE U.LOGONNAME = (?)") +
           orderBy(orderColumn);
}

QString userAttributeOrderProbe(const QString& logonName, int attId, int order)
{
    // The probe matches one user, attribute and order together; a returned row means that order
    // number is already taken for that attribute.
    return QStringLiteral("SELECT AttOrder FROM ATTUSEDB WHERE LOGONNAME = ") + q(logonName) +
           QStringLiteral(" AND ATTID = ") + num(attId) + QStringLiteral(" AND AttOrder = ") + num(order);
}

QString userAttributeInsert(const QString& logonName, int attId, const QString& value, int order,
                            int required)
{
    return QStringLiteral("INSERT INTO ATTUSEDB(LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (") +
           q(logonName) + QStringLiteral(", ") + num(attId) + QStringLiteral(", ") + q(value) +
           QStringLiteral(", ") + num(order) + QStringLiteral(", ") + num(required) + QLatin1Char(')');
}

QString userAttributesDelete(const QString& logonName)
{
    return QStringLiteral("DELETE FROM ATTUSEDB WHERE LOGONNAME = ") + q(logonName);
}

QString userAttributeValueSelect(const QString& logonName, int attId)
{
    return QStringLiteral("SELECT ATTValue FROM ATTUSEDB WHERE LOGONNAME = ") + q(logonName) +
           QStringLiteral(" AND ATTID = ") + num(attId);
}

QString tokenRowInsert(const QString& logonName, int attId, const QString& value)
{
    // Token rows are always written with AttOrder 0 and AttRequired 1, whatever the caller holds.
    return QStringLiteral("INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, AttRequired) VALUES (") +
           q(logonName) + QStringLiteral(", ") + num(attId) + QStringLiteral(", ") + q(value) +
           QStringLiteral(", 0, 1)");
}

QString tokenRowUpdate(const QString& logonName, int attId, const QString& value)
{
    // The WHERE clause has no AttOrder, so every row of that user and attribute receives the new
    // value.
    return QStringLiteral("UPDATE ATTUSEDB SET ATTValue = ") + q(value) + QStringLiteral(" WHERE LOGONNAME = ") +
           q(logonName) + QStringLiteral(" AND ATTID = ") + num(attId);
}

QString userRowsOfAttributeDelete(int attId)
{
    return QStringLiteral("DELETE FROM ATTUSEDB WHERE ATTID = ") + num(attId);
}

QString importRowInsert(const QString& logonName, int attId, int order, int required, const QString& value)
{
    return QStringLiteral("INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (") +
           q(logonName) + QStringLiteral(", ") + num(attId) + QStringLiteral(", ") + q(value) +
           QStringLiteral(", ") + num(order) + QStringLiteral(", ") + num(required) + QLatin1Char(')');
}

// ---- ATTGRPDT ---------------------------------------------------------------------

QString groupAttributeGridOrderedBy(const QString& orderColumn)
{
    // Unlike GroupAttributeGrid, this select list has no G.GroupID column, so it has one column
    // fewer.
    return QStringLiteral(
               "Select A.ATTName, G.AttValue, G.AttOrder, G.AttRequired FROM ATTGRPDT G INNER JOIN ATTDB A "
               "ON G.ATTID = A.ATTID WHERE G.GroupID = (?)") +
           orderBy(orderColumn);
}

QString groupAttributeOrderProbe(int groupId, int attId, int order)
{
    // The table name is written "AttGRPDT" here, but the probe checks the same three keys as
    // userAttributeOrderProbe, for a group.
    return QStringLiteral("SELECT AttOrder FROM AttGRPDT WHERE GroupID = ") + num(groupId) +
           QStringLiteral(" AND ATTID = ") + num(attId) + QStringLiteral(" AND AttOrder = ") + num(order);
}

QString groupAttributeInsert(int groupId, int attId, const QString& value, int order, int required)
{
    return QStringLiteral("INSERT INTO ATTGRPDT(GroupID, ATTID, ATTValue, AttOrder, ATTRequired) VALUES (") +
           num(groupId) + QStringLiteral(", ") + num(attId) + QStringLiteral(", ") + q(value) +
           QStringLiteral(", ") + num(order) + QStringLiteral(", ") + num(required) + QLatin1Char(')');
}

QString groupRowsOfAttributeDelete(int attId)
{
    return QStringLiteral("DELETE FROM ATTGRPDT WHERE ATTID = ") + num(attId);
}

QString groupRowsOfGroupDelete(int groupId)
{
    return QStringLiteral("DELETE FROM ATTGRPDT WHERE GroupID = ") + num(groupId);
}

// ---- ATTGRP -----------------------------------------------------------------------

QString groupInsert(int groupId, const QString& groupName)
{
    return QStringLiteral("INSERT INTO ATTGRP (GroupID, GroupName) VALUES (") + num(groupId) +
           QLatin1Char(',') + q(groupName) + QLatin1Char(')');
}

QString groupDelete(int groupId) { return QStringLiteral("DELETE FROM ATTGRP WHERE GroupID = ") + num(groupId); }

// ---- ATTDB ------------------------------------------------------------------------

QString attributeSelect(int attId)
{
    return QStringLiteral("SELECT ATTName, ATTType, ATTVendor FROM ATTDB WHERE ATTID = ") + num(attId);
}

QString groupAttributeDictionaryInsert(int groupId, const QString& groupName)
{
    // The group id doubles as the ATTID. For group 5 this writes ATTID 5, ATTEncoding 1005, vendor
    // 1609 and type 'integer'.
    return QStringLiteral("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTVendor, ATTName,ATTType) VALUES (") +
           num(groupId) + QLatin1Char(',') + num(groupId + GroupEncodingOffset) + QStringLiteral(", ") +
           num(ConsoleVendor) + QStringLiteral(", ") + q(groupName) + QStringLiteral(", 'integer')");
}

QString dictionaryGridOrderedBy(const QString& orderColumn)
{
    // The vendor-name order has always had two blanks after "A.ATTID,".
    const bool byVendor = orderColumn == QLatin1String("V.VendorName");
    // For example, "A.ATTName" gives "SELECT ALL A.ATTID, A.ATTEncoding, …", while "V.VendorName"
    // puts two blanks before A.ATTEncoding; both end with ORDER BY on that column.
    return QStringLiteral("SELECT ALL A.ATTID,") + (byVendor ? QStringLiteral("  ") : QStringLiteral(" ")) +
           QStringLiteral("A.ATTEncoding, A.ATTName,  A.ATTType,  V.VendorName FROM ATTDB A INNER JOIN VENDOR V "
                          "ON A.ATTVendor = V.VendorID") +
           orderBy(orderColumn);
}

QString attributeInsert(int attId, int encoding, const QString& name)
{
    // New attributes always start under vendor 0 as 'integer'; attributeVendorUpdate moves one to
    // another vendor afterwards.
    return QStringLiteral("INSERT INTO ATTDB (ATTID, ATTEncoding, ATTVendor, ATTName, ATTType) VALUES (") +
           num(attId) + QStringLiteral(", ") + num(encoding) + QStringLiteral(", 0, ") + q(name) +
           QStringLiteral(", 'integer')");
}

QString attributeVendorUpdate(int vendorId, int attId)
{
    return QStringLiteral("UPDATE ATTDB SET ATTVendor = ") + num(vendorId) + QStringLiteral(" WHERE ATTID = ") +
           num(attId);
}

QString attributeDelete(int attId) { return QStringLiteral("DELETE FROM ATTDB WHERE ATTID = ") + num(attId); }

QString attributesOfVendorSelect(int vendorId)
{
    return QStringLiteral("SELECT ALL ATTID From ATTDB WHERE ATTVendor = ") + num(vendorId);
}

QString attributesOfVendorDelete(int vendorId)
{
    return QStringLiteral("DELETE FROM ATTDB WHERE ATTVendor = ") + num(vendorId);
}

QString pickerListOrderedBy(const QString& filterClause, const QString& orderColumn)
{
    // PickerList ends in a blank, so a filter clause that starts with "WHERE" joins cleanly. An
    // empty clause leaves two blanks before ORDER BY.
    return QLatin1String(PickerList) + filterClause + orderBy(orderColumn);
}

QString pickerFilterClause(bool hideAscend, const QList<int>& hiddenVendors)
{
    QStringList conditions;
    if (hideAscend) conditions << QStringLiteral("A.ATTName NOT LIKE 'Ascend%'");
    // Each vendor adds its own condition, so a repeated id only repeats a condition that is
    // already true.
    for (int v : hiddenVendors) conditions << QStringLiteral("V.VendorID <> ") + num(v);
    // With nothing checked, the result is an empty text rather than a bare "WHERE", which
    // pickerListOrderedBy relies on.
    if (conditions.isEmpty()) return {};
    // hideAscend true with vendors {9, 311} gives "WHERE A.ATTName NOT LIKE 'Ascend%' AND
    // V.VendorID <> 9 AND V.VendorID <> 311".
    return QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
}

// ---- ATTVALUE ---------------------------------------------------------------------

QString valueInsert(int attId, int encoding, int value, const QString& valueName)
{
    return QStringLiteral("INSERT INTO ATTVALUE (ATTID, ATTEncoding, ATTValues, ATTValueName) VALUES (") +
           num(attId) + QStringLiteral(", ") + num(encoding) + QStringLiteral(", ") + num(value) +
           QStringLiteral(", ") + q(valueName) + QStringLiteral(" )");
}

QString valueDelete(int attId, int value)
{
    return QStringLiteral("DELETE FROM ATTVALUE WHERE ATTID = ") + num(attId) + QStringLiteral(" AND ATTValues = ") +
           num(value);
}

QString valuesOfAttributeDelete(int attId)
{
    return QStringLiteral("DELETE FROM ATTVALUE WHERE ATTID = ") + num(attId);
}

// ---- VENDOR -----------------------------------------------------------------------

QString vendorInsert(int vendorId, const QString& vendorName)
{
    return QStringLiteral("INSERT INTO VENDOR (VendorID, VendorName) VALUES (") + num(vendorId) +
           QStringLiteral(", ") + q(vendorName) + QStringLiteral(" )");
}

QString vendorDelete(int vendorId) { return QStringLiteral("DELETE FROM VENDOR WHERE VendorID = ") + num(vendorId); }

// ---- NAS --------------------------------------------------------------------------

QString nasGridOrderedBy(const QString& orderColumn)
{
    return QStringLiteral(
               "Select ALL N.NASIPAddress, N.NASName, N.Secret, V.VendorName from NAS N INNER JOIN VENDOR V ON "
               "N.NASVendorID = V.VendorID") +
           orderBy(orderColumn);
}

QString nasInsert(const QString& address, const QString& name, const QString& secret)
{
    // NASVendorID is always 0 and VendorName is always "Standard RADIUS", so the row's two vendor
    // columns agree from the start.
    return QStringLiteral("INSERT INTO NAS (NASIPAddress, NASName, Secret, NASVendorID, VendorName) VALUES (") +
           q(address) + QStringLiteral(", ") + q(name) + QStringLiteral(", ") + q(secret) + QStringLiteral(", 0, ") +
           q(QLatin1String(StandardVendorName)) + QLatin1Char(')');
}

QString nasVendorUpdate(int vendorId, const QString& address)
{
    return QStringLiteral("UPDATE NAS SET NASVendorID = ") + num(vendorId) +
           QStringLiteral(" WHERE NASIPAddress = ") + q(address);
}

QString nasVendorReset(int vendorId)
{
    // Every NAS of the given vendor returns to vendor 0, leaving NAS rows of other vendors
    // untouched.
    return QStringLiteral("UPDATE NAS SET NASVendorID = 0 WHERE NASVendorID = ") + num(vendorId);
}

// ---- Logs -------------------------------------------------------------------------

namespace {
// Each row holds the three texts that logTable, logTimeColumn and logGrid return for one log.
struct LogTable {
    const char* table;
    const char* timeColumn;
    const char* grid;
};
// Indexed by Log.
const LogTable kLogs[] = {
    {ErrUse2::Table, ErrUse2::RTime, ErrorLogGrid},
    {ReqLog::Table, ReqLog::RTime, RequestLogGrid},
    {AccLog::Table, AccLog::TimeSent, AcceptLogGrid},
    {ChalLog2::Table, ChalLog2::TimeSent, ChallengeLogGrid},
};
// int(log) indexes kLogs directly, so the rows must stay in the order of Log's values, Error 0 to
// Challenge 3, and log must be one of those four values.
const LogTable& logOf(Log log) { return kLogs[int(log)]; }
}  // namespace

QString logTable(Log log) { return QLatin1String(logOf(log).table); }
QString logTimeColumn(Log log) { return QLatin1String(logOf(log).timeColumn); }
QString logGrid(Log log) { return QLatin1String(logOf(log).grid); }

QString logGridOrderedBy(Log log, const QString& column)
{
    QString sql = logGrid(log);
    // Every grid constant ends in "RequestID", and chopping its nine characters leaves the text
    // ending in "Order By ". For example, Request with "UserName" gives "… FROM REQLOG Order By "
    // followed by id("UserName").
    sql.chop(int(qstrlen("RequestID")));
    return sql + id(column);
}

QString logEmpty(Log log)
{
    // Only rows with a RequestID above 0 are deleted, so a row whose RequestID is 0 or less stays.
    return QStringLiteral("DELETE FROM ") + logTable(log) + QStringLiteral(" Where RequestID > 0");
}

QString logCount(Log log)
{
    const QString t = logTimeColumn(log);
    // Both bounds are bound parameters and both tests are strict, so a row stamped exactly at
    // either bound is not counted. For Challenge this gives "SELECT COUNT (RequestID) FROM
    // CHALLOG2 WHERE TimeSent > ? And TimeSent < ?".
    return QStringLiteral("SELECT COUNT (RequestID) FROM ") + logTable(log) + QStringLiteral(" WHERE ") + t +
           QStringLiteral(" > ? And ") + t + QStringLiteral(" < ?");
}

}  // namespace RadiusSchema
