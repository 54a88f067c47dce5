#pragma once
// Where the database encryption password lives: "Password" in the Security
// section of the authentication service key, and beside it, while a change is
// under way, "PendingPassword": the new password, written before the
// re-encrypted rows are committed and removed once "Password" holds it. If the
// registry cannot take the new password after the commit, it is still there
// to be found: start-up settles it when the stored password rows tell which
// password they are under, and the next change accepts it as the old one.
#include <QString>

#include <optional>

class TEncryptionPasswordStore {
public:
    // True when the key can be read and written now; false with the reason.
    // A change must not start otherwise: an unreadable key reads as the empty
    // default, and an unwritable one would lose the new password.
    static bool Usable(QString* why);

    static QString Stored();
    static std::optional<QString> Pending();
    // Both raise ERegistryError when the registry refuses.
    static void SetPending(const QString& password);
    // "Password" := password, then the pending value goes.
    static void Settle(const QString& password);
    // Forgets the pending value (a change rolled back); never raises.
    static void DropPending();

    static constexpr const char* PendingName = "PendingPassword";
};
