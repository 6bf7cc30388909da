/*
 * Runs the open, save and folder dialogs through a presenter service and supplies the path helpers
 * that go with them. The open and save calls meet in RunFileDialog, which packs the arguments into
 * a request, lets the presenter fill in the answer and copies it back. The last folders and the
 * last filter index are kept in function-local statics without a lock, shared by the whole process
 * and updated after a dialog closes. The path helpers accept both slashes and backslashes, since
 * paths may come in either form.
 */
#include "common/FileDialogs.h"

#include "common/MessageBox.h"
#include "common/Service.h"
#include "platform/Paths.h"
#include "platform/PlainFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only a confirmed open or save dialog changes the index; until then ChosenFilterIndex answers 1.
int& LastFilterIndex()
{
    static int index = 1;
    return index;
}

// The window library's dialogs, or a test's.
bool PresentFileDialog(TFileDialogRequest& r)
{
    return TService<IFileDialogPresenter>::Get().Call(r);
}

QString ToDialogPath(const QString& path)
{
    QString p = path.left(MaxDialogPath);
    // Only a path written purely with backslashes is converted, because a backslash is a legal
    // character in a Unix file name: "data\a.dat" becomes "data/a.dat", while "/srv/a\b" stays as
    // it is.
    if (p.contains(QLatin1Char('\\')) && !p.contains(QLatin1Char('/')))
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}


bool RunFileDialog(TFileDialogKind kind, QWidget* owner, bool disableTasks, QString& fileName,
                   const QString& title, unsigned flags, const QString& initialDir,
                   const QString& filter, int filterIndex, const QString& defaultExt)
{
    TFileDialogRequest r;
    r.Kind = kind;
    r.Owner = owner;
    r.Title = title;
    r.FileName = ToDialogPath(fileName);
    r.InitialDir = ToDialogPath(initialDir);
    // Only for opening: a name to save under may not exist yet and is proposed as given.
    if (kind == TFileDialogKind::Open && !r.FileName.isEmpty()) {
        // The system's files name DAT files in any case ("tblman.dat" for
        // TBLMAN.DAT): an existing file is proposed as spelled on disk.
        const QString found = FindExistingPath(r.FileName, r.InitialDir);
        if (!found.isEmpty()) {
            const QFileInfo proposed(r.FileName);
            // A name given with a folder takes the whole path found. A bare name takes only the
            // spelling, so "tblman.dat" becomes "TBLMAN.DAT" and is still looked for in the
            // initial folder.
            r.FileName = proposed.isAbsolute() || r.FileName.contains(QLatin1Char('/'))
                ? found
                : QFileInfo(found).fileName();
        }
    }
    r.Filters = FileDialogFilters(filter);
    r.FilterIndex = filterIndex;
    r.DefaultExt = defaultExt;
    // These flags are added to the caller's, who cannot switch them off.
    r.Flags = flags | OFN_ENABLESIZING | OFN_NOCHANGEDIR | (kind == TFileDialogKind::Open ? OFN_HIDEREADONLY : 0);

    r.DisableTasks = disableTasks;
    const bool ok = PresentFileDialog(r);
    // The folder is remembered after a cancelled dialog as well: the one the presenter reports,
    // else that of the confirmed file, else the initial one.
    if (!r.EndFolder.isEmpty())
        LastDialogFolder() = r.EndFolder;
    else
        LastDialogFolder() = ok && !r.FileName.isEmpty() ? QFileInfo(r.FileName).absolutePath() : r.InitialDir;
    // On cancel the caller's file name and the last filter index keep their old values.
    if (ok) {
        fileName = r.FileName;
        LastFilterIndex() = r.FilterIndex;
        // For a folder absolutePath would give its parent, so that kind does not count as a file's
        // folder.
        if (kind != TFileDialogKind::Folder && !fileName.isEmpty())
            LastFileFolder() = QFileInfo(fileName).absolutePath();
    }
    return ok;
}

bool IsDrivePath(const QString& p)
{
    return p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter();
}

// Components of an absolute path after removing "." and resolving "..";
// the root ("/" or the drive) is the first component. Empty when relative.
QStringList AbsoluteComponents(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList out;
    if (IsDrivePath(p)) {
        // The drive letter is put in upper case because MakeRelativePath compares the roots
        // exactly; "c:" and "C:" must match.
        out << p.left(2).toUpper();
        p = p.mid(2);
        // A path such as "C:data" depends on the drive's current folder and so counts as relative.
        if (!p.startsWith(QLatin1Char('/')))
            return {};
    } else if (p.startsWith(QLatin1Char('/'))) {
        out << QStringLiteral("/");
    } else {
        return {};
    }
    for (const QString& part : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // A ".." at the root is dropped and the root stays: "/../a" gives "/" and "a".
            if (out.size() > 1)
                out.removeLast();
            continue;
        }
        out << part;
    }
    return out;
}

} // namespace

QStringList FileDialogFilters(const QString& filter)
{
    QStringList parts;
    // Two forms are accepted: parts separated by zero characters, or by "|" when the text holds no
    // zero character.
    if (filter.contains(QChar(0)))
        parts = filter.split(QChar(0));
    else
        parts = filter.split(QLatin1Char('|'));
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    QStringList out;
    // Parts are taken in pairs of caption and pattern; a last caption without a pattern is
    // dropped. "Text|*.txt;*.csv" gives "Text (*.txt *.csv)", and a caption that already ends with
    // that suffix does not get it twice.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString display = parts.at(i).trimmed();
        QString pattern = parts.at(i + 1).trimmed();
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString suffix = QStringLiteral("(") + pattern + QStringLiteral(")");
        if (!display.endsWith(suffix))
            display += QLatin1Char(' ') + suffix;
        out << display;
    }
    return out;
}

int ChosenFilterIndex()
{
    return LastFilterIndex();
}

QString BrowseForFolder(const QString& initialFolder, const QString& title)
{
    TFileDialogRequest r;
    r.Kind = TFileDialogKind::Folder;
    r.Title = title.trimmed().isEmpty() ? QStringLiteral("Выберите папку:") : title;
    r.InitialDir = ToDialogPath(initialFolder);
    r.FileName = r.InitialDir;
    // A confirmed dialog with no name is treated like a cancelled one. The remembered folders are
    // not changed by this function.
    if (!PresentFileDialog(r) || r.FileName.isEmpty())
        return QString();
    return AddTrailingBackslash(r.FileName);
}

QString& LastFileFolder()
{
    static QString folder;
    return folder;
}

// Returned by reference, so a caller can also set it. It differs from LastFileFolder, which
// RunFileDialog changes only on confirmation.
QString& LastDialogFolder()
{
    static QString folder;
    return folder;
}

// The Show forms have no owner window and ask for DisableTasks instead; the Execute forms pass an
// owner and leave it off.
bool ShowOpenFileDialog(QString& fileName, const QString& title, unsigned flags, const QString& initialDir,
                        const QString& filter, int filterIndex, const QString& defaultExt)
{
    return RunFileDialog(TFileDialogKind::Open, nullptr, true, fileName, title, flags, initialDir, filter,
                         filterIndex, defaultExt);
}

bool ExecuteOpenFileDialog(QWidget* owner, QString& fileName, const QString& title, unsigned flags,
                           const QString& initialDir, const QString& filter, int filterIndex,
                           const QString& defaultExt)
{
    return RunFileDialog(TFileDialogKind::Open, owner, false, fileName, title, flags, initialDir, filter,
                         filterIndex, defaultExt);
}

bool ShowSaveFileDialog(QString& fileName, const QString& title, unsigned flags, const QString& initialDir,
                        const QString& filter, int filterIndex, const QString& defaultExt)
{
    return RunFileDialog(TFileDialogKind::Save, nullptr, true, fileName, title, flags, initialDir, filter,
                         filterIndex, defaultExt);
}

bool ExecuteSaveFileDialog(QWidget* owner, QString& fileName, const QString& title, unsigned flags,
                           const QString& initialDir, const QString& filter, int filterIndex,
                           const QString& defaultExt)
{
    return RunFileDialog(TFileDialogKind::Save, owner, false, fileName, title, flags, initialDir, filter,
                         filterIndex, defaultExt);
}

// With ask set, true may also mean that the user accepted a folder that does not exist, so the
// caller must not count on its being there.
bool CheckFolderExists(const QString& path, bool ask)
{
    if (!path.isEmpty() && QFileInfo(path).isDir())
        return true;
    if (!ask)
        return false;
    return AskQuestion(QStringLiteral("Такая папка не существует: ") + path + QStringLiteral("\nПринять ввод?"),
                       QStringLiteral("Проверка имени папки"), QStringLiteral("YN"), 2)
        == IDYES;
}

bool CheckFileExists(const QString& path, bool ask)
{
    // A folder under this name does not count as a file and leads to the question too.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return true;
    if (!ask)
        return false;
    return AskQuestion(QStringLiteral("Такой файл не существует: ") + path + QStringLiteral("\nПринять ввод?"),
                       QStringLiteral("Проверка имени файла"), QStringLiteral("YN"), 2)
        == IDYES;
}

QString AddTrailingBackslash(const QString& path)
{
    // A blank path is returned unchanged; a separator added to an empty one would turn it into the
    // root.
    if (path.trimmed().isEmpty() || path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')))
        return path;
    // A bare drive or a path with backslashes only continues in that style: "C:" becomes "C:\",
    // while "C:/data" becomes "C:/data/".
    const bool systemForm = (IsDrivePath(path) && path.size() == 2)
        || (path.contains(QLatin1Char('\\')) && !path.contains(QLatin1Char('/')));
    return path + (systemForm ? QLatin1Char('\\') : QLatin1Char('/'));
}

bool MakeRelativePath(const QString& folder, const QString& filePath, QString& relative)
{
    relative.clear();
    const QStringList from = AbsoluteComponents(folder);
    const QStringList to = AbsoluteComponents(filePath);
    // No relative path exists between different roots or from a path that is itself relative; the
    // result has been cleared by then.
    if (from.isEmpty() || to.isEmpty() || from.first() != to.first())
        return false;
    // Drive-letter paths compare as the system that wrote them did.
    const Qt::CaseSensitivity cs = IsDrivePath(from.first()) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Starts at 1 because the roots are known to be equal. From /a/b/c to /a/d/x.txt the common
    // part is 2 long, the two folders left over give two "..", and the result is "../../d/x.txt".
    // Equal paths give an empty text and true.
    int common = 1;
    while (common < from.size() && common < to.size() && from.at(common).compare(to.at(common), cs) == 0)
        ++common;
    QStringList parts;
    for (int i = common; i < from.size(); ++i)
        parts << QStringLiteral("..");
    for (int i = common; i < to.size(); ++i)
        parts << to.at(i);
    // The separator follows the style of the file path, not that of the folder.
    const QChar sep = (filePath.contains(QLatin1Char('\\')) && !filePath.contains(QLatin1Char('/')))
        ? QLatin1Char('\\')
        : QLatin1Char('/');
    relative = parts.join(sep);
    return true;
}

QString GetMyDocumentsFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        return QString();
    return AddTrailingBackslash(docs);
}

int GetFileWriteTime(const QString& fileName, TDateTime& writeTime)
{
    // Opened as a file is read: a folder, a device or a pipe has no time
    // of a file's, and is never waited on.
    struct stat st {};
    const int fd = OpenPlainFile(QFile::encodeName(fileName), O_RDONLY, &st);
    // The error code is returned before any other call can overwrite errno, and writeTime is left
    // unset.
    if (fd < 0)
        return errno;
    ::close(fd);
    // Widened to 64 bits before multiplying; the fraction is cut to whole milliseconds, so 5 s and
    // 123456789 ns give 5123.
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    writeTime = DateTimeFromQDateTime(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime());
    return 0;
}
