#pragma once
// A new DES key for a hardware token: 16 uppercase hexadecimal digits from
// the operating system's cryptographic random source.
#include <QString>

class RandomTokenKey {
public:
    // Throws ECryptError when the random source fails.
    static QString generate();
};
