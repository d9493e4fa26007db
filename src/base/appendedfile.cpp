/*
 * Finds the payload from the carrier's end and copies it in pieces of up to 1 MiB.
 */
#include "appendedfile.h"

#include "regularfile.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

bool ExtractAppendedFile(const QString &source, const QString &target)
{
    QFile carrier;
    if (!OpenRegularFile(carrier, source))
        return false;
    const qint64 size = carrier.size();
    if (size < 4 || !carrier.seek(size - 4))
        return false;
    char countBytes[4];
    if (carrier.read(countBytes, 4) != 4)
        return false;
    const qint32 count = qFromLittleEndian<qint32>(countBytes);
    // Also turns away negative counts, before the seek relies on the value.
    if (count <= 4 || count > size)
        return false;
    if (!carrier.seek(size - count))
        return false;

    // The target changes only at commit(), so earlier failures leave it as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // With a size of 1000 and a count of 304, copying starts at 696 and takes 300 bytes.
    qint64 remaining = count - 4;
    QByteArray buffer;
    while (remaining > 0) {
        buffer = carrier.read(qMin<qint64>(remaining, 1 << 20));
        // An empty read here means the data ended early or failed.
        if (buffer.isEmpty() || out.write(buffer) != buffer.size()) {
            out.cancelWriting();
            return false;
        }
        remaining -= buffer.size();
    }
    if (!out.commit())
        return false;
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ReadOwner
                                      | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    return true;
}
