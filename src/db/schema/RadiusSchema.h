#pragma once
// Names and statements of the RADIUS database, in the one place the console
// takes them from. Fixed statements are constants; statements that carry a
// value are built here, text through SqlText::quote and numbers from integers,
// so that no caller concatenates SQL of its own. The texts (blanks, letter
// case) are those the services and the stored configuration are used to.
#include <QList>
#include <QString>

namespace RadiusSchema {

// ---- Identifiers ----------------------------------------------------------

inline constexpr int UserPasswordAttribute = 2;
inline constexpr int ChapPasswordAttribute = 3;
inline constexpr int TokenOptionsAttribute = 49;
inline constexpr int TokenKeyAttribute = 76;
inline constexpr int NtServerAttribute = 94;
inline constexpr int StandardVendor = 0;
inline constexpr int ConsoleVendor = 1609;       // the console's own attributes and every group
inline constexpr int GroupEncodingOffset = 1000;  // a group's ATTEncoding is its id plus this
inline constexpr char StandardVendorName[] = "Standard RADIUS";
// Secret a newly added NAS starts with until the administrator sets its own.
inline constexpr char DefaultNasSecret[] = "ReplaceNow";

// Attributes whose values are stored encrypted.
bool isEncryptedAttribute(int attId);

// ---- Tables and columns -----------------------------------------------------

namespace LogonName {  // logon-name source; table and key column come from the registry
inline constexpr char DefaultTable[] = "LOGONAME";
inline constexpr char DefaultColumn[] = "LOGONNAME";
inline constexpr char DescriptionColumn[] = "NameDescription";
inline constexpr char DescriptionColumnUpper[] = "NAMEDESCRIPTION";
}  // namespace LogonName

namespace AttDb {
inline constexpr char Table[] = "ATTDB";
inline constexpr char AttId[] = "ATTID";
inline constexpr char AttEncoding[] = "ATTEncoding";
inline constexpr char AttName[] = "ATTName";
inline constexpr char AttType[] = "ATTType";
inline constexpr char AttVendor[] = "ATTVendor";
}  // namespace AttDb

namespace AttType {
inline constexpr char String[] = "string";
inline constexpr char Integer[] = "integer";
inline constexpr char IpAddr[] = "ipaddr";
inline constexpr char Date[] = "date";
}  // namespace AttType

namespace Vendor {
inline constexpr char Table[] = "VENDOR";
inline constexpr char VendorId[] = "VendorID";
inline constexpr char VendorName[] = "VendorName";
// How the vendor's attributes are laid out inside Vendor-Specific: the sizes
// of their type and length fields, then ",c" when a continuation byte
// follows (a dictionary's "format=" option). Rows the console adds take the
// column's default.
inline constexpr char VendorFormat[] = "VendorFormat";
inline constexpr char DefaultFormat[] = "1,1";
}  // namespace Vendor

namespace AttValue {
inline constexpr char Table[] = "ATTVALUE";
inline constexpr char AttId[] = "ATTID";
inline constexpr char AttEncoding[] = "ATTEncoding";
inline constexpr char AttValues[] = "ATTValues";
inline constexpr char AttValueName[] = "ATTValueName";
}  // namespace AttValue

namespace AttUseDb {
inline constexpr char Table[] = "ATTUSEDB";
inline constexpr char LogonName[] = "LOGONNAME";
inline constexpr char AttId[] = "ATTID";
inline constexpr char AttValue[] = "ATTValue";
inline constexpr char AttOrder[] = "AttOrder";
inline constexpr char AttRequired[] = "ATTRequired";
}  // namespace AttUseDb

namespace AttGrp {
inline constexpr char Table[] = "ATTGRP";
inline constexpr char GroupId[] = "GroupID";
inline constexpr char GroupName[] = "GroupName";
}  // namespace AttGrp

namespace AttGrpDt {
inline constexpr char Table[] = "ATTGRPDT";
inline constexpr char GroupId[] = "GroupID";
inline constexpr char AttId[] = "ATTID";
inline constexpr char AttValue[] = "ATTValue";
inline constexpr char AttOrder[] = "AttOrder";
inline constexpr char AttRequired[] = "ATTRequired";
}  // namespace AttGrpDt

namespace Nas {
inline constexpr char Table[] = "NAS";
inline constexpr char NasIpAddress[] = "NASIPAddress";
inline constexpr char NasName[] = "NASName";
inline constexpr char Secret[] = "Secret";
inline constexpr char NasVendorId[] = "NASVendorID";
inline constexpr char VendorName[] = "VendorName";
}  // namespace Nas

namespace OldAttDb {
inline constexpr char Table[] = "OLDATTDB";
inline constexpr char OldName[] = "OldName";
inline constexpr char NewName[] = "NewName";
}  // namespace OldAttDb

namespace ErrUse2 {
inline constexpr char Table[] = "ERRUSE2";
inline constexpr char RequestId[] = "RequestID";
inline constexpr char UserName[] = "UserName";
inline constexpr char ErrorStr[] = "ErrorStr";
inline constexpr char ErrorId[] = "ErrorID";
inline constexpr char RTime[] = "RTime";
inline constexpr char UdpPort[] = "UDPPort";
inline constexpr char IpAddress[] = "IPAddress";
}  // namespace ErrUse2

namespace ReqLog {
inline constexpr char Table[] = "REQLOG";
inline constexpr char RequestId[] = "RequestID";
inline constexpr char UserName[] = "UserName";
inline constexpr char RTime[] = "RTime";
inline constexpr char Port[] = "Port";
inline constexpr char IpAddr[] = "IPAddr";
}  // namespace ReqLog

namespace AccLog {
inline constexpr char Table[] = "ACCLOG";
inline constexpr char RequestId[] = "RequestID";
inline constexpr char UserName[] = "UserName";
inline constexpr char AType[] = "AType";
inline constexpr char TimeSent[] = "TimeSent";
inline constexpr char IpAddress[] = "IPAddress";
}  // namespace AccLog

namespace ChalLog2 {
inline constexpr char Table[] = "CHALLOG2";
inline constexpr char RequestId[] = "RequestID";
inline constexpr char UserName[] = "UserName";
inline constexpr char Challenge[] = "Challenge";
inline constexpr char TimeSent[] = "TimeSent";
inline constexpr char IpAddress[] = "IPAddress";
}  // namespace ChalLog2

namespace SsTime {
inline constexpr char Table[] = "SSTIME";
inline constexpr char LogonName[] = "LogonName";
inline constexpr char SessionId[] = "SessionID";
inline constexpr char SessionDate[] = "SessionDate";
inline constexpr char SessionStartTime[] = "SessionStartTime";
inline constexpr char SessionTime[] = "SessionTime";
}  // namespace SsTime

namespace ACloseDb {
inline constexpr char Table[] = "ACLOSEDB";
inline constexpr char LogonName[] = "LOGONNAME";
inline constexpr char SessionId[] = "SessionID";
inline constexpr char AttCount[] = "ATTCount";
inline constexpr char AttId[] = "ATTID";
inline constexpr char AttValue[] = "ATTValue";
}  // namespace ACloseDb

// Sessions started and not yet stopped (the accounting services' own table).
namespace AcctOpen {
inline constexpr char Table[] = "ACCTOPEN";
inline constexpr char NasIpAddress[] = "NASIPAddress";
inline constexpr char SessionId[] = "SessionID";
inline constexpr char LogonName[] = "LogonName";
inline constexpr char StartedAt[] = "StartedAt";
}  // namespace AcctOpen

// Every table of the RADIUS database, the logon-name table first.
QList<QString> allTables();

// ---- Logon-name table ---------------------------------------------------------
// nameCol and nameTable are the registry values; nameDescCol is the data
// module's form: empty, or ", " followed by the description column.

// "SELECT " + NameCol + NameDescCol + " FROM " + NameTable + " ORDER BY " + NameCol
QString logonNameSelectAll(const QString& nameCol, const QString& nameDescCol, const QString& nameTable);
// The same with "Select ", used when a filter is cleared.
QString logonNameSelectAllUnfiltered(const QString& nameCol, const QString& nameDescCol,
                                     const QString& nameTable);
// ... " WHERE " + NameCol + " = '" + name + "'"
QString logonNameSelectOne(const QString& nameCol, const QString& nameDescCol, const QString& nameTable,
                           const QString& name);
// The same with the name as bound parameter 1, prepared once for many names.
QString logonNameSelectOneBound(const QString& nameCol, const QString& nameDescCol, const QString& nameTable);
// "Select " ... " WHERE " + NameCol + " LIKE '" + letter + "%' ORDER BY " + NameCol
QString logonNameSelectByLetter(const QString& nameCol, const QString& nameDescCol,
                                const QString& nameTable, QChar letter);
// New user from the users window; with a description column the description
// starts equal to the name.
QString logonNameInsert(const QString& nameCol, const QString& nameTable, const QString& name,
                        bool withDescription);
// New user from an import.
QString logonNameImportInsert(const QString& nameCol, const QString& nameTable, const QString& name);
// The ", " + column form from a column name the catalogue reported (empty stays empty).
QString nameDescColFor(const QString& column);

// ---- ATTUSEDB -------------------------------------------------------------------

inline constexpr char UserAttributeGrid[] =
    "SELECT U.LOGONNAME,  A.ATTName, U.ATTValue, U.AttOrder, U.ATTRequired FROM ATTUSEDB U INNER JOIN "
    "ATTDB A ON U.ATTID = A.ATTID WHERE U.LOGONNAME = (?) ORDER BY A.ATTName";
// The grid's statement as given again after the data sources were changed.
inline constexpr char UserAttributeGridAfterSourceChange[] =
    "SELECT U.LOGONNAME, A.ATTName, U.ATTValue, U.AttOrder, U.ATTRequired FROM ATTUSEDB U INNER JOIN "
    "ATTDB A ON U.ATTID = A.ATTID WHERE U.LOGONNAME = (?) ORDER BY A.ATTName";
// orderColumn: "A.ATTName", "U.ATTValue", "U.AttOrder" or "U.ATTRequired".
QString userAttributeGridOrderedBy(const QString& orderColumn);
QString userAttributeOrderProbe(const QString& logonName, int attId, int order);
QString userAttributeInsert(const QString& logonName, int attId, const QString& value, int order,
                            int required);
QString userAttributesDelete(const QString& logonName);
// "SELECT ATTValue FROM ATTUSEDB WHERE LOGONNAME = '" + name + "' AND ATTID = " + id (76 or 49)
QString userAttributeValueSelect(const QString& logonName, int attId);
// Token key and options rows: order 0, required 1.
QString tokenRowInsert(const QString& logonName, int attId, const QString& value);
QString tokenRowUpdate(const QString& logonName, int attId, const QString& value);
QString userRowsOfAttributeDelete(int attId);
inline constexpr char UserPasswordRows[] =
    "SELECT ALL ATTID, LOGONNAME, AttOrder, ATTValue FROM Attusedb WHERE ATTID in (2, 3, 76)";
QString importRowInsert(const QString& logonName, int attId, int order, int required, const QString& value);

// ---- ATTGRPDT -------------------------------------------------------------------

inline constexpr char GroupAttributeGrid[] =
    "Select A.ATTName, G.AttValue, G.AttOrder, G.AttRequired, G.GroupID FROM ATTGRPDT G INNER JOIN "
    "ATTDB A ON G.ATTID = A.ATTID WHERE G.GroupID = (?) ORDER BY A.ATTName";
// orderColumn: "A.ATTName", "G.AttValue", "G.AttOrder" or "G.AttRequired" (these do not select G.GroupID).
QString groupAttributeGridOrderedBy(const QString& orderColumn);
QString groupAttributeOrderProbe(int groupId, int attId, int order);
QString groupAttributeInsert(int groupId, int attId, const QString& value, int order, int required);
QString groupRowsOfAttributeDelete(int attId);
QString groupRowsOfGroupDelete(int groupId);
inline constexpr char GroupPasswordRows[] =
    "SELECT ALL ATTID, GroupID, AttOrder, ATTValue FROM ATTGRPDT WHERE ATTID IN (2, 3, 76)";

// ---- ATTGRP ---------------------------------------------------------------------

inline constexpr char GroupList[] = "SELECT GroupID, GroupName FROM ATTGRP";
inline constexpr char GroupListById[] = "SELECT GroupID, GroupName FROM ATTGRP ORDER BY GroupID";
inline constexpr char GroupListByName[] = "SELECT GroupID, GroupName FROM ATTGRP ORDER BY GroupName";
QString groupInsert(int groupId, const QString& groupName);
QString groupDelete(int groupId);

// ---- ATTDB ----------------------------------------------------------------------

QString attributeSelect(int attId);
inline constexpr char AttributeIdsOrdered[] = "SELECT ALL ATTID FROM ATTDB ORDER BY ATTID";
inline constexpr char AttributeIds[] = "Select ALL ATTID FROM ATTDB";
// The dictionary row of a new group: vendor 1609, type integer, encoding id + 1000.
QString groupAttributeDictionaryInsert(int groupId, const QString& groupName);
inline constexpr char DictionaryGrid[] =
    "SELECT ALL A.ATTID, A.ATTEncoding, A.ATTName,  A.ATTType,  V.VendorName FROM ATTDB A INNER JOIN "
    "VENDOR V ON A.ATTVendor = V.VendorID ORDER BY A.ATTID";
// orderColumn: "A.ATTID", "A.ATTEncoding", "A.ATTName", "A.ATTType" or "V.VendorName".
QString dictionaryGridOrderedBy(const QString& orderColumn);
// A new dictionary attribute: vendor 0, type integer.
QString attributeInsert(int attId, int encoding, const QString& name);
QString attributeVendorUpdate(int vendorId, int attId);
QString attributeDelete(int attId);
inline constexpr char IntegerAttributes[] =
    "SELECT ALL ATTName, ATTID, ATTEncoding FROM ATTDB WHERE ATTType = 'integer'";
inline constexpr char AttributeLookup[] =
    "SELECT ATTID, ATTType FROM ATTDB Where ATTVendor = (?) AND ATTName = (?)";
QString attributesOfVendorSelect(int vendorId);
QString attributesOfVendorDelete(int vendorId);

// Attribute picker list: the prefix, then the filter clause, then the order.
inline constexpr char PickerList[] =
    "SELECT All A.ATTID,  A.ATTName, A.ATTType, V.VendorName FROM ATTDB A INNER JOIN VENDOR V ON "
    "V.VendorID = A.ATTVendor ";
// orderColumn: "A.ATTName", "A.ATTType" or "V.VendorName". filterClause is SQL:
// build it with pickerFilterClause from the checked items, never take it from
// a stored text.
QString pickerListOrderedBy(const QString& filterClause, const QString& orderColumn);
// The picker's filter clause from its checked items: "WHERE " before the first
// condition, " AND " before the others; "A.ATTName NOT LIKE 'Ascend%'" for the
// extensions item, "V.VendorID <> " + id for a vendor. Empty when nothing is checked.
QString pickerFilterClause(bool hideAscend, const QList<int>& hiddenVendors);

// ---- ATTVALUE -------------------------------------------------------------------

inline constexpr char ValuesGrid[] =
    "SELECT ATTValues, ATTValueName, ATTEncoding, ATTID FROM ATTVALUE WHERE ATTID = ? ORDER BY ATTValues";
inline constexpr char ValuesGridByName[] =
    "SELECT ATTValues, ATTValueName, ATTEncoding, ATTID FROM ATTVALUE WHERE ATTID = ? ORDER BY ATTValueName";
inline constexpr char PickerValues[] = "SELECT ALL ATTValues, ATTValueName FROM ATTVALUE Where ATTID = ?";
inline constexpr char ValueByName[] = "SELECT ATTValues FROM ATTVALUE WHERE ATTValueName = ?";
QString valueInsert(int attId, int encoding, int value, const QString& valueName);
QString valueDelete(int attId, int value);
QString valuesOfAttributeDelete(int attId);

// ---- VENDOR ---------------------------------------------------------------------

inline constexpr char VendorMenu[] = "Select ALL VendorID, VendorName FROM VENDOR";
inline constexpr char VendorGridById[] = "SELECT ALL VendorID, VendorName FROM VENDOR ORDER BY VendorID";
inline constexpr char VendorGridByName[] = "SELECT ALL VendorID, VendorName FROM VENDOR ORDER BY VendorName";
QString vendorInsert(int vendorId, const QString& vendorName);
QString vendorDelete(int vendorId);

// ---- NAS ------------------------------------------------------------------------

inline constexpr char NasGrid[] =
    "Select ALL N.NASIPAddress, N.NASName, N.Secret, V.VendorName from NAS N INNER JOIN VENDOR V ON "
    "N.NASVendorID = V.VendorID ORDER BY N.NASIPAddress";
// orderColumn: "N.NASIPAddress", "N.NASName", "N.Secret" or "V.VendorName".
QString nasGridOrderedBy(const QString& orderColumn);
// A new NAS: vendor 0 ("Standard RADIUS") and the given starting secret.
QString nasInsert(const QString& address, const QString& name, const QString& secret);
QString nasVendorUpdate(int vendorId, const QString& address);
QString nasVendorReset(int vendorId);

// ---- OLDATTDB -------------------------------------------------------------------

inline constexpr char NameMap[] = "SELECT NewName FROM OLDATTDB where OldName = ?";

// ---- Logs -----------------------------------------------------------------------

enum class Log { Error = 0, Request = 1, Accept = 2, Challenge = 3 };

inline constexpr char ErrorLogGrid[] =
    "SELECT RequestID, UserName, ErrorStr, ErrorID, RTime, UDPPort, IPAddress FROM ERRUSE2 Order By RequestID";
inline constexpr char RequestLogGrid[] =
    "SELECT RequestID, UserName, RTime, Port, IPAddr FROM REQLOG Order By RequestID";
inline constexpr char AcceptLogGrid[] =
    "SELECT RequestID, UserName, AType, TimeSent, IPAddress FROM ACCLOG Order By RequestID";
inline constexpr char ChallengeLogGrid[] =
    "SELECT RequestID, UserName, Challenge, TimeSent, IPAddress FROM CHALLOG2 Order By RequestID";

QString logTable(Log log);
QString logTimeColumn(Log log);
QString logGrid(Log log);
// The grid statement with its final "Order By RequestID" replaced by "Order By " + column.
QString logGridOrderedBy(Log log, const QString& column);
// "DELETE FROM ERRUSE2 Where RequestID > 0" and the same for the other logs.
QString logEmpty(Log log);
// "SELECT COUNT (RequestID) FROM REQLOG WHERE RTime > ? And RTime < ?" and the like.
QString logCount(Log log);

// ---- SSTIME ---------------------------------------------------------------------

inline constexpr char SessionGrid[] =
    "Select S.LogonName, S.SessionID, S.SessionDate, S.SessionStartTime, S.SessionTime FROM SSTIME S "
    "WHERE  S.LogonName = ? AND S.SessionDate > ? AND S.SessionDate < ?";

}  // namespace RadiusSchema
