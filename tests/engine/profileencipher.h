#pragma once

// The tests' own enciphering of profile lines, written from the file format
// alone (the program never enciphers): whole 8-byte blocks, then a final
// block with the rest, zeros, and the count of the rest in its last byte;
// every block DES-enciphered on its own; the result in Base64.

#include "engine/profilecipher.h"

#include <QByteArray>

#include <nettle/des.h>

inline QByteArray EncipherProfileBytes(const QByteArray &plain, const ProfileKey &key)
{
    QByteArray blocks = plain.left(plain.size() / 8 * 8);
    QByteArray last(8, '\0');
    const qsizetype rest = plain.size() % 8;
    for (qsizetype i = 0; i < rest; ++i)
        last[i] = plain[blocks.size() + i];
    last[7] = char(rest);
    blocks += last;

    des_ctx des;
    des_set_key(&des, key.data());
    QByteArray cipher(blocks.size(), '\0');
    for (qsizetype at = 0; at < blocks.size(); at += 8) {
        des_encrypt(&des, 8, reinterpret_cast<uint8_t *>(cipher.data() + at),
                    reinterpret_cast<const uint8_t *>(blocks.constData() + at));
    }
    return cipher;
}

inline QByteArray EncipherProfileLine(const QByteArray &plain, const QByteArray &passphrase)
{
    return EncipherProfileBytes(plain, DeriveProfileKey(passphrase)).toBase64();
}
