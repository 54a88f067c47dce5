/*
 * Wipes buffers with explicit_bzero, skipping null pointers, zero sizes and empty arrays.
 */
#include "SecureZero.h"

#include <cstring>

void secureZero(void* data, std::size_t size)
{
    if (data && size)
        explicit_bzero(data, size);
}

void secureZero(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        secureZero(bytes.data(), std::size_t(bytes.size()));
}
