#include "profilecipher.h"

#include "base/errors.h"

#include <nettle/des.h>

#include <algorithm>
#include <cstring>

namespace {

using Word = std::uint32_t;

// The first 2048 bits of the fractional part of pi, most significant first:
// the starting value of the key derivation's digest.
constexpr std::uint8_t kPiDigest[256] = {
    0x24, 0x3F, 0x6A, 0x88, 0x85, 0xA3, 0x08, 0xD3, 0x13, 0x19, 0x8A, 0x2E, 0x03, 0x70, 0x73, 0x44,
    0xA4, 0x09, 0x38, 0x22, 0x29, 0x9F, 0x31, 0xD0, 0x08, 0x2E, 0xFA, 0x98, 0xEC, 0x4E, 0x6C, 0x89,
    0x45, 0x28, 0x21, 0xE6, 0x38, 0xD0, 0x13, 0x77, 0xBE, 0x54, 0x66, 0xCF, 0x34, 0xE9, 0x0C, 0x6C,
    0xC0, 0xAC, 0x29, 0xB7, 0xC9, 0x7C, 0x50, 0xDD, 0x3F, 0x84, 0xD5, 0xB5, 0xB5, 0x47, 0x09, 0x17,
    0x92, 0x16, 0xD5, 0xD9, 0x89, 0x79, 0xFB, 0x1B, 0xD1, 0x31, 0x0B, 0xA6, 0x98, 0xDF, 0xB5, 0xAC,
    0x2F, 0xFD, 0x72, 0xDB, 0xD0, 0x1A, 0xDF, 0xB7, 0xB8, 0xE1, 0xAF, 0xED, 0x6A, 0x26, 0x7E, 0x96,
    0xBA, 0x7C, 0x90, 0x45, 0xF1, 0x2C, 0x7F, 0x99, 0x24, 0xA1, 0x99, 0x47, 0xB3, 0x91, 0x6C, 0xF7,
    0x08, 0x01, 0xF2, 0xE2, 0x85, 0x8E, 0xFC, 0x16, 0x63, 0x69, 0x20, 0xD8, 0x71, 0x57, 0x4E, 0x69,
    0xA4, 0x58, 0xFE, 0xA3, 0xF4, 0x93, 0x3D, 0x7E, 0x0D, 0x95, 0x74, 0x8F, 0x72, 0x8E, 0xB6, 0x58,
    0x71, 0x8B, 0xCD, 0x58, 0x82, 0x15, 0x4A, 0xEE, 0x7B, 0x54, 0xA4, 0x1D, 0xC2, 0x5A, 0x59, 0xB5,
    0x9C, 0x30, 0xD5, 0x39, 0x2A, 0xF2, 0x60, 0x13, 0xC5, 0xD1, 0xB0, 0x23, 0x28, 0x60, 0x85, 0xF0,
    0xCA, 0x41, 0x79, 0x18, 0xB8, 0xDB, 0x38, 0xEF, 0x8E, 0x79, 0xDC, 0xB0, 0x60, 0x3A, 0x18, 0x0E,
    0x6C, 0x9E, 0x0E, 0x8B, 0xB0, 0x1E, 0x8A, 0x3E, 0xD7, 0x15, 0x77, 0xC1, 0xBD, 0x31, 0x4B, 0x27,
    0x78, 0xAF, 0x2F, 0xDA, 0x55, 0x60, 0x5C, 0x60, 0xE6, 0x55, 0x25, 0xF3, 0xAA, 0x55, 0xAB, 0x94,
    0x57, 0x48, 0x98, 0x62, 0x63, 0xE8, 0x14, 0x40, 0x55, 0xCA, 0x39, 0x6A, 0x2A, 0xAB, 0x10, 0xB6,
    0xB4, 0xCC, 0x5C, 0x34, 0x11, 0x41, 0xE8, 0xCE, 0xA1, 0x54, 0x86, 0xAF, 0x7C, 0x72, 0xE9, 0x93,
};

Word LoadLe(const std::uint8_t *p)
{
    return Word(p[0]) | Word(p[1]) << 8 | Word(p[2]) << 16 | Word(p[3]) << 24;
}

void StoreLe(std::uint8_t *p, Word w)
{
    p[0] = std::uint8_t(w);
    p[1] = std::uint8_t(w >> 8);
    p[2] = std::uint8_t(w >> 16);
    p[3] = std::uint8_t(w >> 24);
}

struct Words4 {
    Word a, b, c, d;
};

// The four-word mix. Note the seventh row: C takes D shifted, not C.
Words4 Mix4(Words4 w)
{
    auto &[a, b, c, d] = w;
    a += d; d += a; a ^= a >> 7;
    b += a; a += b; b ^= b << 13;
    c += b; b += c; c ^= c >> 17;
    d += c; c += d; d ^= d << 9;
    a += d; d += a; a ^= a >> 3;
    b += a; a += b; b ^= b << 7;
    c += b; b += c; c ^= d >> 15;
    d += c; c += d; d ^= d << 11;
    return w;
}

// The mixing step of the ISAAC generator.
void IsaacMix(Word (&s)[8])
{
    auto &[a, b, c, d, e, f, g, h] = s;
    a ^= b << 11; d += a; b += c;
    b ^= c >> 2;  e += b; c += d;
    c ^= d << 8;  f += c; d += e;
    d ^= e >> 16; g += d; e += f;
    e ^= f << 10; h += e; f += g;
    f ^= g >> 4;  a += f; g += h;
    g ^= h << 8;  b += g; h += a;
    h ^= a >> 9;  c += h; a += b;
}

// The Feistel cipher that stirs the digest: 16-byte blocks, 16-byte key,
// enciphering direction only.
class DigestCipher
{
public:
    static constexpr int kRounds = 8;

    explicit DigestCipher(const Word (&key)[4])
    {
        static constexpr Word kPassConstants[] = {0x55555555u, 0xAAAAAAAAu};
        int n = 0;
        for (Word k : kPassConstants) {
            Word s[8] = {key[0], k, key[1], k, key[2], k, key[3], k};
            for (int i = 0; i < 8; ++i)
                IsaacMix(s);
            for (Word w : s)
                roundWords_[n++] = w;
        }
    }

    void encipher(std::uint8_t *block) const
    {
        Word x0 = LoadLe(block), x1 = LoadLe(block + 4);
        Word y0 = LoadLe(block + 8), y1 = LoadLe(block + 12);
        for (int r = 0; r < kRounds; ++r) {
            Words4 m = Mix4({x0, roundWords_[2 * r], x1, roundWords_[2 * r + 1]});
            m = Mix4({m.c, m.d, m.a, m.b});
            const Word nx0 = y0 ^ m.a ^ m.b;
            const Word nx1 = y1 ^ m.c ^ m.d;
            y0 = x0;
            y1 = x1;
            x0 = nx0;
            x1 = nx1;
        }
        StoreLe(block, y0);
        StoreLe(block + 4, y1);
        StoreLe(block + 8, x0);
        StoreLe(block + 12, x1);
    }

private:
    Word roundWords_[2 * kRounds];
};

class KeyDerivation
{
public:
    KeyDerivation()
    {
        std::memcpy(digest_, kPiDigest, sizeof digest_);
        for (Word &k : key_)
            k = 0x55555555u;
    }

    void absorb(std::uint8_t b)
    {
        digest_[digestPos_] ^= b;
        digestPos_ = (digestPos_ + 1) % sizeof digest_;
        // Only the first two key words ever take input.
        const int word = keyPos_ / 4, shift = (keyPos_ % 4) * 8;
        key_[word] ^= Word(b) << shift;
        if (++keyPos_ == 8) {
            Words4 m{key_[3], key_[2], key_[1], key_[0]};
            for (int i = 0; i < 4; ++i)
                m = Mix4(m);
            key_[0] = m.a;
            key_[1] = m.b;
            key_[2] = m.c;
            key_[3] = m.d;
            keyPos_ = 0;
        }
    }

    ProfileKey finish()
    {
        const int padding = 8 - keyPos_;
        absorb(0x01);
        for (int i = 1; i < padding; ++i)
            absorb(0x00);
        const DigestCipher cipher(key_);
        for (std::size_t at = 0; at < sizeof digest_; at += 16)
            cipher.encipher(digest_ + at);
        ProfileKey out;
        std::memcpy(out.data(), digest_, out.size());
        return out;
    }

private:
    std::uint8_t digest_[256];
    std::size_t digestPos_ = 0;
    Word key_[4];
    int keyPos_ = 0;
};

[[noreturn]] void InvalidBase64()
{
    throw TaviroError(QStringLiteral("Invalid Base64 Character"));
}

[[noreturn]] void InvalidFormat()
{
    throw TaviroError(QStringLiteral("Invalid file format"));
}

bool IsBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'
           || c == '=';
}

// Standard Base64 in whole groups of four, "=" only as padding of the last
// group. A character outside the alphabet is "Invalid Base64 Character",
// checked first over the whole text; a broken group structure is "Invalid
// file format". Qt's strict decoder refuses both alike and takes text that
// is not in whole groups, so the alphabet and the length are checked here
// and the padding is left to Qt.
QByteArray DecodeBase64(QByteArrayView text)
{
    if (!std::all_of(text.begin(), text.end(), IsBase64Character))
        InvalidBase64();
    if (text.size() % 4 != 0)
        InvalidFormat();
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        text.toByteArray(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        InvalidFormat();
    return decoded.decoded;
}

} // namespace

ProfileKey DeriveProfileKey(QByteArrayView passphrase)
{
    KeyDerivation derivation;
    for (char c : passphrase)
        derivation.absorb(std::uint8_t(c));
    return derivation.finish();
}

QByteArray DecipherProfileLine(QByteArrayView line, const ProfileKey &key)
{
    const QByteArray bytes = DecodeBase64(line);
    if (bytes.size() < DES_BLOCK_SIZE)
        InvalidFormat();

    des_ctx des;
    des_set_key(&des, key.data()); // parity bits are ignored; weak keys still work

    // Bytes after the last whole block are ignored.
    const qsizetype blocks = bytes.size() / DES_BLOCK_SIZE;
    QByteArray plain(blocks * DES_BLOCK_SIZE, Qt::Uninitialized);
    des_decrypt(&des, plain.size(), reinterpret_cast<std::uint8_t *>(plain.data()),
                reinterpret_cast<const std::uint8_t *>(bytes.constData()));

    const qsizetype finalBlock = (blocks - 1) * DES_BLOCK_SIZE;
    const int count = std::uint8_t(plain.at(finalBlock + DES_BLOCK_SIZE - 1));
    if (count > DES_BLOCK_SIZE - 1)
        InvalidFormat(); // a wrong key or damaged data
    plain.truncate(finalBlock + count);
    return plain;
}

QByteArray DecipherProfileLine(QByteArrayView line, QByteArrayView passphrase)
{
    return DecipherProfileLine(line, DeriveProfileKey(passphrase));
}
