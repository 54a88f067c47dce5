#pragma once
// The dictionary window's commands without the window: adding, deleting and
// re-assigning attributes, named values and vendors on the RADIUS database.
// A delete cascades by explicit statements (the database has no referential
// actions) and runs in one transaction: when a statement fails, the
// dictionary, the users, the groups and the NAS clients stay as they were and
// EDictionaryError carries the driver's diagnostic. Other database failures
// raise the ODBC layer's exceptions.
#include <QList>
#include <QPair>
#include <QString>

class THdbc;

class TDictionaryEditor {
public:
    explicit TDictionaryEditor(THdbc* hdbc) : m_hdbc(hdbc) {}

    QString OwnerName = QStringLiteral("TNewAttFrm");

    // The identifier a new attribute gets: the highest ATTID plus 1 (1 for an
    // empty dictionary).
    int NextAttributeId();
    // Vendor 0, type "integer"; returns the new ATTID.
    int AddAttribute(const QString& name, int encoding);
    // The user rows of the attribute, the group of the same identifier with
    // its rows, the group rows that use it, the attribute and its values.
    void DeleteAttribute(int attId);
    void ChangeVendor(int attId, int vendorId);

    void AddValue(int attId, int attEncoding, int value, const QString& name);
    void DeleteValue(int attId, int value);

    void AddVendor(int vendorId, const QString& name);
    // Moves the vendor's NAS clients to vendor 0 and deletes its attributes
    // with their values, user and group rows. Vendor 0 is refused.
    void DeleteVendor(int vendorId);
    static QString StandardVendorRefusal();

    // The "Change Vendor" items: (VendorID, VendorName) in the order read.
    QList<QPair<int, QString>> Vendors();

private:
    // Runs the statements in one transaction (see above).
    void runAll(const QList<QString>& statements);
    void runOne(const QString& sql);
    QList<int> attributesOfVendor(int vendorId);

    THdbc* m_hdbc;
};
