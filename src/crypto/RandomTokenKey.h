#pragma once
// A fresh token key: 64 bits from the operating system's cryptographic random
// source, as 16 upper-case hexadecimal digits. A key derived from the time or
// a seeded generator could be guessed by anyone who knows when it was made.
#include <QString>

// Throws ECryptError when the system cannot supply random bytes.
QString RandomTokenKey();
