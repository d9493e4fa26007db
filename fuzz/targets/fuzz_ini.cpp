// Arbitrary bytes as an INI file: reading never fails, and a value written
// into any text reads back unchanged while the other keys keep theirs.
#include "base/inifile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const IniDocument doc = IniDocument::fromBytes(bytes);
    const QString before = doc.readString(u"setting", u"outputFolder", QStringLiteral("<none>"));
    doc.readInteger(u"skin", u"skin", 10);
    doc.readInteger(u"common", u"language", 2);
    ParseIniInteger(QString::fromUtf8(bytes.left(64)));

    const QString value = QStringLiteral("/home/user/Videos out");
    const QByteArray updated = IniSetValue(bytes, u"skin", u"skin", value);
    const IniDocument after = IniDocument::fromBytes(updated);
    if (after.readString(u"skin", u"skin", QString()) != value)
        abort();
    // Setting one key never changes another one.
    if (after.readString(u"setting", u"outputFolder", QStringLiteral("<none>")) != before)
        abort();
    return 0;
}
