/*
 * Passes the message to EMessageError and keeps the kind for callers to branch on.
 */
#include "ERegistryError.h"

ERegistryError::ERegistryError(Kind kind, const QString& message)
    : EMessageError(message), m_kind(kind)
{
}
