#pragma once

#include <QByteArray>
#include <cstddef>

// Overwrites memory that held key or plain-text bytes; the compiler may not
// drop it as a dead store.
void secureZero(void* data, std::size_t size);

// Zeroes the bytes of an array this code owns alone (a shared array is
// detached first by data(), which would leave the other copy untouched, so
// callers keep their key arrays unshared).
void secureZero(QByteArray& bytes);
