// Arbitrary bytes as an enciphered profile line: deciphering either gives a
// line no longer than the ciphertext's whole blocks or refuses it with one of
// its two messages. The same bytes, enciphered here the way profiles are,
// decipher back to themselves.
#include "base/errors.h"
#include "engine/profilecipher.h"

#include <nettle/des.h>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray Encipher(const QByteArray &plain, const ProfileKey &key)
{
    des_ctx des;
    des_set_key(&des, key.data());
    const qsizetype whole = plain.size() / 8 * 8;
    QByteArray blocks = plain.left(whole);
    QByteArray last(8, '\0');
    for (qsizetype i = whole; i < plain.size(); ++i)
        last[i - whole] = plain[i];
    last[7] = char(plain.size() - whole);
    blocks += last;
    QByteArray cipher(blocks.size(), Qt::Uninitialized);
    des_encrypt(&des, blocks.size(), reinterpret_cast<uint8_t *>(cipher.data()),
                reinterpret_cast<const uint8_t *>(blocks.constData()));
    return cipher.toBase64();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    static const ProfileKey key = DeriveProfileKey("tulp");
    try {
        const QByteArray plain = DecipherProfileLine(bytes, key);
        if (plain.size() > bytes.size() / 4 * 3)
            abort();
    } catch (const TaviroError &e) {
        if (e.text() != QLatin1String("Invalid Base64 Character")
            && e.text() != QLatin1String("Invalid file format"))
            abort();
    }

    if (DecipherProfileLine(Encipher(bytes, key), key) != bytes)
        abort();
    if (size > 0 && size <= 16 && DeriveProfileKey(bytes) != DeriveProfileKey(QByteArray(bytes)))
        abort();
    return 0;
}
