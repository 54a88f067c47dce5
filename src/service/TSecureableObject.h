#pragma once
// Base of every console object that owns a security descriptor (a service, a
// registry key). It builds a default descriptor, reads the secured object's
// descriptor, grants or denies an account by adding an entry to the
// discretionary list, revokes an account's first entry, and writes the list
// back. Failures are ESecObjError.
#include "Acl.h"
#include "SecurityDescriptor.h"
#include "Sid.h"

#include <QByteArray>
#include <QString>
#include <memory>

class TSecureableObject {
public:
    // The default descriptor: an Everyone entry with the full mask in both
    // the discretionary and the audit list (audit of success and failure).
    TSecureableObject();
    virtual ~TSecureableObject();
    TSecureableObject(const TSecureableObject&) = delete;
    TSecureableObject& operator=(const TSecureableObject&) = delete;

    // Writes the discretionary part of Descriptor to the secured object.
    virtual void ApplySecurity() = 0;
    // Replaces the five fields by the secured object's current descriptor.
    virtual void ReadSecurity() = 0;

    Sid LookupSid(const QString& systemName, const QString& accountName,
                  QString* domainName = nullptr);
    // An allowing entry goes last, a denying entry first.
    bool GrantAccess(const QString& systemName, const QString& accountName, quint32 accessMask,
                     bool allow);
    // Removes the account's first entry only.
    bool RevokeAccess(const QString& accountName, const QString& systemName);
    void ImportDescriptor(const QByteArray& selfRelative);
    void ReleaseSecurity();

    const SecurityDescriptor* descriptor() const { return Descriptor.get(); }
    const Acl* dacl() const { return Dacl.get(); }
    const Acl* sacl() const { return Sacl.get(); }
    const Sid* owner() const { return Owner.get(); }
    const Sid* group() const { return Group.get(); }

protected:
    [[noreturn]] static void raise(const QString& text, quint32 code);
    [[noreturn]] static void raiseLastError(const QString& text);
    // Descriptor in self-relative form; raises "Invalid SD" when there is none.
    QByteArray selfRelativeDescriptor() const;

    // All five owned; Descriptor points at the other four.
    std::unique_ptr<SecurityDescriptor> Descriptor;
    std::unique_ptr<Acl> Dacl;
    std::unique_ptr<Acl> Sacl;
    std::unique_ptr<Sid> Owner;
    std::unique_ptr<Sid> Group;

private:
    Acl* currentDacl(const QString& failureText) const;
    void copyEntries(const Acl& from, Acl& to, quint32 skipIndex);
    void install(std::unique_ptr<SecurityDescriptor> sd, std::unique_ptr<Acl> dacl,
                 const QString& aclInvalidText, const QString& sdInvalidText);
};
