/*
 * Checks a file name given by a procedure before it is used and returns its cleaned form.
 */
#include "procedures/BPFilePath.h"

#include "platform/Exception.h"
#include "platform/PlainFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>

QString CheckedBlobPath(const QString& path, bool mayBeMissing)
{
    const QString cleaned = QDir::cleanPath(path);
    // Split from the path as given, not the cleaned one: cleanPath turns "a/../b" into "b", which
    // would hide the "..".
    const QStringList parts = QDir::fromNativeSeparators(path).split(u'/');
    if (path.isEmpty() || parts.contains(QStringLiteral("..")))
        throw Exception(QStringLiteral("Недопустимое имя файла ") + path);
    struct stat info {};
    const QByteArray local = QFile::encodeName(cleaned);
    // stat follows symbolic links, so a link is judged by its target.
    if (::stat(local.constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            throw Exception(QStringLiteral("Недопустимое имя файла ") + path + QStringLiteral(": ") +
                            NotPlainFileText(info.st_mode));
    } else if (!mayBeMissing) {
        throw Exception(QStringLiteral("Файл ") + path + QStringLiteral(" не найден"));
    }
    return cleaned;
}
