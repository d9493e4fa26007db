// Arbitrary bytes as a profile file: loading either gives all 14 fields or
// fails with TaviroError and leaves the profile loaded before untouched.
#include "base/errors.h"
#include "engine/tvideoprofile.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A file in memory where there is such a folder: the disk would make the
    // run wait on every write.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/taviro-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/taviro-fuzz-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("fuzz.pf"));
    static const QByteArray nativePath = path.toLocal8Bit();

    FILE *f = std::fopen(nativePath.constData(), "wb");
    if (!f)
        abort();
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    TVideoProfile profile = TVideoProfile::FromPlainLine(QStringLiteral(
        "Before[QUENSAR][QUENSAR]avi[QUENSAR]avi[QUENSAR]mpeg4|mpeg4;-1|1[QUENSAR]800|800|1"
        "[QUENSAR]25|25|1[QUENSAR]640x480|640x480|1[QUENSAR]1[QUENSAR]mp3|mp3|1"
        "[QUENSAR]128|128|1[QUENSAR]44100|44100|1[QUENSAR]2|2|1[QUENSAR]1"));
    const TVideoProfile before = profile;
    try {
        profile.LoadFromFile(path, "tulp");
    } catch (const TaviroError &) {
        if (!(profile == before))
            abort();
    }
    return 0;
}
