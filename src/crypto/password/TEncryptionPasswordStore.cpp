/*
 * Keeps the encryption password in the AuthService registry configuration, with a pending password
 * stored beside it under PendingName in the same section. SetPending records a new password,
 * Settle makes it the current value and deletes the pending one, and DropPending deletes the
 * pending value alone. Usable reports whether the key can be read and written. Each method opens
 * its own TNewReg.
 */
#include "TEncryptionPasswordStore.h"

#include "ConfigValues.h"
#include "ERegistryError.h"
#include "TNewReg.h"

namespace {
const ConfigValue& value() { return ConfigValues::EncryptionPassword; }
QString pendingName() { return QString::fromLatin1(TEncryptionPasswordStore::PendingName); }
}  // namespace

bool TEncryptionPasswordStore::Usable(QString* why)
{
    // The why pointer is always written when the result is false, so it must not be null.
    try {
        TNewReg reg(ConfigFamily::AuthService);
        const QString key = Registry::displayPath(reg.RootKey(), reg.KeyPath());
        if (!reg.HasCurrentKey() || !reg.registry().canWrite(reg.RootKey())) {
            *why = QStringLiteral("the registry key %1 cannot be read and written").arg(key);
            return false;
        }
        // Both values are read here, so a read error is reported as a reason now and not by a
        // later call.
        reg.ReadString(value());
        reg.ReadString(value().sectionName(), pendingName(), QString());
        return true;
    } catch (const ERegistryError& e) {
        *why = e.message();
        return false;
    }
}

QString TEncryptionPasswordStore::Stored()
{
    TNewReg reg(ConfigFamily::AuthService);
    return reg.ReadString(value());
}

std::optional<QString> TEncryptionPasswordStore::Pending()
{
    TNewReg reg(ConfigFamily::AuthService);
    // A marker no password can be tells a missing value from an empty one.
    const QString none(QChar(0));
    // When the value is missing, ReadString returns the marker, and that comes back as nullopt. A
    // stored empty string comes back as an empty password.
    const QString v = reg.ReadString(value().sectionName(), pendingName(), none);
    if (v == none) return std::nullopt;
    return v;
}

void TEncryptionPasswordStore::SetPending(const QString& password)
{
    TNewReg reg(ConfigFamily::AuthService);
    reg.WriteString(value().sectionName(), pendingName(), password);
}

void TEncryptionPasswordStore::Settle(const QString& password)
{
    TNewReg reg(ConfigFamily::AuthService);
    // The current value is written before the pending one is deleted. If the steps are interrupted
    // in between, the pending value is still there, not lost.
    reg.WriteString(value().sectionName(), value().identName(), password);
    reg.registry().deleteValue(reg.RootKey(), Registry::joinPath(reg.CurrentPath(), value().sectionName()),
                               pendingName());
}

void TEncryptionPasswordStore::DropPending()
{
    try {
        TNewReg reg(ConfigFamily::AuthService);
        // Nothing is deleted when the key is missing, and registry errors are ignored, so this
        // never throws ERegistryError.
        if (reg.HasCurrentKey())
            reg.registry().deleteValue(reg.RootKey(), Registry::joinPath(reg.CurrentPath(), value().sectionName()),
                                       pendingName());
    } catch (const ERegistryError&) {
    }
}
