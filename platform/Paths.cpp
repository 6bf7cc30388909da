/*
 * Turns Windows-style path text into clean "/" paths and finds the files they mean on a disk where
 * letter case matters. Text passes through UnifyPath and then CleanPath; ResolveSysPath joins the
 * result to a base folder, and both the inside-folder test and the look-up start from that
 * absolute form. Only the look-up checks what exists on disk; no state is kept between calls.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool IsDriveLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// Separators unified, drive letter handled; no cleaning yet.
QString UnifyPath(const QString& path, bool* driveRelative)
{
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    *driveRelative = false;
    // "C:\x" becomes "/x", while "C:x" becomes "x" with the flag set; a bare "C:" leaves an empty
    // string, so the flag is what tells it from a blank path.
    if (p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == QLatin1Char(':')) {
        if (p.size() > 2 && p[2] == QLatin1Char('/')) {
            p.remove(0, 2);
        } else {
            p.remove(0, 2);
            *driveRelative = true;
        }
    }
    return p;
}

// Cleans the path; ".." above the root stays at the root, as on Windows.
QString CleanPath(const QString& p)
{
    QString c = QDir::cleanPath(p);
    if (c.startsWith(QLatin1Char('/'))) {
        // "/../../a" loses three characters a turn and ends as "/a"; "/.." ends empty, hence the
        // root put back below.
        while (c == QLatin1String("/..") || c.startsWith(QLatin1String("/../")))
            c.remove(0, 3);
        if (c.isEmpty())
            c = QStringLiteral("/");
    }
    return c;
}

} // namespace

QString NormalizeSysPath(const QString& path)
{
    bool driveRelative = false;
    const QString p = UnifyPath(path, &driveRelative);
    if (p.isEmpty())
        return driveRelative ? QStringLiteral(".") : QString();
    return CleanPath(p);
}

bool IsAbsoluteSysPath(const QString& path)
{
    bool driveRelative = false;
    const QString p = UnifyPath(path, &driveRelative);
    return !driveRelative && p.startsWith(QLatin1Char('/'));
}

QString ResolveSysPath(const QString& path, const QString& baseFolder)
{
    QString base = NormalizeSysPath(baseFolder);
    if (base.isEmpty() || !base.startsWith(QLatin1Char('/')))
        base = CleanPath(QDir::current().absoluteFilePath(base.isEmpty() ? QStringLiteral(".") : base));
    const QString p = NormalizeSysPath(path);
    if (p.isEmpty())
        return base;
    // Asked of the raw path, since p has already lost its drive letter. A relative "..\help\a.chm"
    // against "/talvek/dat" goes on to give "/talvek/help/a.chm".
    if (IsAbsoluteSysPath(path))
        return p;
    return CleanPath(base + QLatin1Char('/') + p);
}

bool IsInsideFolder(const QString& path, const QString& folder, const QString& baseFolder)
{
    const QString p = ResolveSysPath(path, baseFolder);
    const QString f = ResolveSysPath(folder, baseFolder);
    // The root already ends in the separator that the test below expects after the folder's name,
    // so it is answered here.
    if (f == QLatin1String("/"))
        return true;
    // The separator check keeps "/data2/x" out of "/data"; the size check before it keeps the
    // index in range.
    return p.compare(f, Qt::CaseInsensitive) == 0 ||
           (p.size() > f.size() && p[f.size()] == QLatin1Char('/') && p.startsWith(f, Qt::CaseInsensitive));
}

QString TPathLookup::ErrorText() const
{
    if (Found())
        return QString();
    // Both values go in by one arg call, so a "%2" within a file name is not taken for a
    // placeholder.
    return QStringLiteral("Не найден файл или папка \"%1\" в папке \"%2\"").arg(MissingPart, SearchedFolder);
}

TPathLookup FindPathNoCase(const QString& path, const QString& baseFolder)
{
    const QString full = ResolveSysPath(path, baseFolder);
    const QStringList parts = full.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    TPathLookup result;
    for (const QString& part : parts) {
        const QString exact = current == QLatin1String("/") ? current + part : current + QLatin1Char('/') + part;
        QString next;
        // The choice at each level is final: a later miss does not go back to try a sibling folder
        // differing in case.
        if (QFileInfo::exists(exact)) {
            next = exact;
        } else {
            QDir dir(current);
            QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name);
            for (const QString& n : names)
                if (n.compare(part, Qt::CaseInsensitive) == 0) {
                    next = dir.filePath(n);
                    break;
                }
        }
        if (next.isEmpty()) {
            result.MissingPart = part;
            result.SearchedFolder = current;
            return result;
        }
        current = next;
    }
    // For the root itself the loop never runs and this is "/", so a successful look-up never has
    // the empty Path that Found() takes for failure.
    result.Path = current;
    return result;
}

QString FindExistingPath(const QString& path, const QString& baseFolder)
{
    return FindPathNoCase(path, baseFolder).Path;
}
