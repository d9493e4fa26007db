#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>

// Enciphered profile lines: Base64 of DES-ECB ciphertext whose final block
// carries the count of valid bytes in its last byte. The program only
// deciphers; the key comes from a passphrase held in config.ini.

using ProfileKey = std::array<std::uint8_t, 8>;

// The 8-byte DES key for a passphrase (its bytes as they stand, no terminator).
// Derived anew for every file read; nothing keeps a derived key.
ProfileKey DeriveProfileKey(QByteArrayView passphrase);

// The plain profile line (bytes) of an enciphered one. Throws TaviroError with
// "Invalid Base64 Character" for a character that is not Base64 and "Invalid
// file format" for input that does not decode to whole DES blocks with a valid
// final count. A wrong key gives a meaningless line, not an error here.
QByteArray DecipherProfileLine(QByteArrayView line, const ProfileKey &key);
QByteArray DecipherProfileLine(QByteArrayView line, QByteArrayView passphrase);
