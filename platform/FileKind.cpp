#include "platform/FileKind.h"

#include "platform/Exception.h"
#include "platform/PlainFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Enough of a file to tell text from binary and to see its first lines.
constexpr qint64 SampleSize = 8192;

bool IsDatHeader(const QByteArray& bytes)
{
    // Signature "CB" and format 2, both little-endian 16-bit words.
    return bytes.size() >= 4 && bytes.at(0) == 'C' && bytes.at(1) == 'B' && bytes.at(2) == 2 && bytes.at(3) == 0;
}

bool IsText(const QByteArray& bytes)
{
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0 || (u < 32 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != 0x1a))
            return false;
    }
    return true;
}

// Every line a section header, a comment or a key=value pair, and at least
// one section; the last line of the sample may be cut.
bool IsIniText(const QByteArray& bytes, bool whole)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!whole && lines.size() > 1)
        lines.removeLast();
    bool section = false;
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line == "\x1a")
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            section = true;
            continue;
        }
        if (!section || !line.contains('='))
            return false;
    }
    return section;
}

} // namespace

TFileKind DetectFileKind(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return TFileKind::Missing;
    if (info.isDir())
        return TFileKind::Folder;
    // A device is not read: it may give bytes without end, or wait for them.
    if (!info.isFile())
        return TFileKind::Other;
    QFile f;
    const int fd = OpenPlainFile(QFile::encodeName(path), O_RDONLY);
    if (fd == -1)
        return TFileKind::Other;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return TFileKind::Other;
    }
    const QByteArray bytes = f.read(SampleSize);
    if (bytes.isEmpty())
        return f.size() == 0 ? TFileKind::Empty : TFileKind::Other;
    return FileKindOfBytes(bytes, f.atEnd());
}

TFileKind FileKindOfBytes(const QByteArray& head, bool whole)
{
    const QByteArray bytes = head.left(SampleSize);
    whole = whole && bytes.size() == head.size();
    if (bytes.isEmpty())
        return TFileKind::Empty;
    if (IsDatHeader(bytes))
        return TFileKind::Dat;
    if (!IsText(bytes))
        return TFileKind::Other;
    return IsIniText(bytes, whole) ? TFileKind::Configuration : TFileKind::Text;
}

QString FileKindText(TFileKind kind)
{
    switch (kind) {
    case TFileKind::Missing:
        return QStringLiteral("файл не найден");
    case TFileKind::Folder:
        return QStringLiteral("папка");
    case TFileKind::Empty:
        return QStringLiteral("пустой файл");
    case TFileKind::Dat:
        return QStringLiteral("dat-файл");
    case TFileKind::Configuration:
        return QStringLiteral("cfg-файл");
    case TFileKind::Text:
        return QStringLiteral("текстовый файл");
    case TFileKind::Other:
        break;
    }
    return QStringLiteral("файл другого типа");
}

void CheckWriteTarget(const QString& path, TFileKind writes)
{
    const TFileKind found = DetectFileKind(path);
    if (found == TFileKind::Missing || found == TFileKind::Empty || found == writes)
        return;
    if (found == TFileKind::Other) {
        // A file that could not be looked at is told by the cause, not as one of another kind.
        const int fd = OpenPlainFile(QFile::encodeName(path), O_RDONLY);
        if (fd < 0)
            throw Exception(QStringLiteral("Файл ") + path + QStringLiteral(" не записан: ") + FileReadFaultText(errno));
        ::close(fd);
    }
    RefuseWriteOverKind(path, found, writes);
}

void RefuseWriteOverKind(const QString& path, TFileKind found, TFileKind writes)
{
    if (found == TFileKind::Missing || found == TFileKind::Empty || found == writes)
        return;
    throw Exception(QStringLiteral("Файл ") + path + QStringLiteral(" не записан: это ") + FileKindText(found) +
                    QStringLiteral(", а не ") + FileKindText(writes) + QStringLiteral("."));
}
