/*
 * Turns a stored file name or a server identifier into a local path and opens it in the configured
 * editor. EditDocumentFile drives this: a local name goes through ResolveDocumentPath and, if the
 * file is missing, perhaps CreateEmptyDocument, while a server document is fetched by a service;
 * both ways then meet at the choice of editor. Programs are started through Launch, which returns
 * a failure as text, and its callers raise that text as an exception. The file also builds the
 * filter for file pickers and lends the path resolver to procedures.
 */
#include "documents/DocumentFiles.h"

#include "procedures/BPFormServices.h"

#include "common/ConfigAccess.h"
#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "platform/Exception.h"
#include "platform/PlainFile.h"
#include "queries/NamedQueries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString EditCaption = QStringLiteral("Редактирование документа");

QString Launch(const QString& program, const QStringList& arguments, const QString& folder)
{
    // A registered launcher replaces the real start completely, and its text is treated just like
    // Launch's own.
    if (IDocumentLauncher* launcher = TService<IDocumentLauncher>::Find())
        return launcher->Call(program, arguments, folder);
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    // A detached start does not wait for the program, so an empty result says that it started, not
    // that it managed to open the document.
    if (!process.startDetached()) {
        // Qt's reason is English: it goes to the log.
        qWarning("%s (%s) did not start: %s", qUtf8Printable(program), qUtf8Printable(arguments.join(u' ')),
                 qUtf8Printable(process.errorString()));
        return QStringLiteral("Программа %1 не запускается.").arg(program);
    }
    return QString();
}

QString OpenFailure(const QString& path) { return QStringLiteral("Не удалось открыть документ\n") + path; }

// Backslash and colon are tested besides the slash, so "C:\a.doc" is refused even on a system
// where both are ordinary characters in a file name.
bool HasFolderPart(const QString& name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':'));
}

QString ConfigTextOrRaise(const QString& designation)
{
    QString value;
    ReadConfigString(designation, value);
    return value;
}

}  // namespace

void ShellOpenDocument(const QString& verb, const QString& path)
{
    // The desktop's opener stands for the shell: one action for both verbs.
    (void)verb;
    const QString message = Launch(QStringLiteral("xdg-open"), {path}, QFileInfo(path).absolutePath());
    if (!message.isEmpty())
        throw Exception(OpenFailure(path) + u'\n' + message);
}

// fullPath is written only when the folder exists, that is for results 0 and 1; with -1 it keeps
// its old value. A refused name raises before the configuration is read.
int ResolveDocumentPath(const QString& fileName, QString& fullPath, const QString& designation, QString* folder)
{
    const QString parameter = TrimText(designation).isEmpty() ? QStringLiteral("cfg_p_rab") : designation;
    // A stored name is a file of the documents folder: a folder part, an
    // absolute name or ".." would reach anywhere.
    const QString trimmed = TrimText(fileName);
    if (HasFolderPart(fileName) || QDir::isAbsolutePath(fileName) || trimmed == QLatin1String(".") ||
        trimmed == QLatin1String(".."))
        throw Exception(QStringLiteral("Недопустимое имя файла документа: ") + fileName);
    bool read = false;
    QString value;
    // The folder is handed out before its existence is checked, so the caller has it even when the
    // result is -1. The read flag keeps the parameter from being read twice.
    if (folder) {
        value = ConfigTextOrRaise(parameter);
        read = true;
        *folder = AddTrailingBackslash(value);
    }
    if (!read)
        value = ConfigTextOrRaise(parameter);
    // A relative folder counts from the current directory of the process: with /srv/app current,
    // "x/../files" becomes /srv/app/files.
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(QDir::fromNativeSeparators(value)));
    if (!CheckFolderExists(absolute, false))
        return -1;
    // EditDocumentFile passes one string as both fileName and fullPath, so fileName must not be
    // used after this assignment. The existence test below therefore looks at fullPath.
    fullPath = QDir(absolute).filePath(fileName);
    return QFileInfo(fullPath).isFile() ? 1 : 0;
}

bool CreateEmptyDocument(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = CreateNewFile(native, O_WRONLY, 0644);
    // Only a missing folder, or a path part that is not a folder, gives false. Every other errno
    // gives true, among them EEXIST, so a file that appeared in the meantime is kept and opened.
    if (fd < 0)
        return errno != ENOENT && errno != ENOTDIR;
    ::close(fd);
    return true;
}

// For "/d/a b.doc" this gives the single argument "/d/a b.doc" and the working folder "/d"; the
// blank needs no quoting.
TEditorLaunch EditorLaunchFor(const QString& editor, const QString& document)
{
    return {editor, {document}, QFileInfo(document).absolutePath()};
}

void EditDocumentFile(const QString& fileName, const QString& serverId)
{
    QString path = TrimText(fileName);
    // An identifier shorter than two characters after trimming, such as an empty one or "0", means
    // a local document.
    if (TrimText(serverId).size() < 2) {
        // 2 is a local mark for an empty name, a value ResolveDocumentPath does not return. After
        // the call path holds the full path, which the question and the editor below use.
        const int found = path.isEmpty() ? 2 : ResolveDocumentPath(path, path);
        if (found == -1 || found == 2)
            throw Exception(QStringLiteral("В конфигурации не задан путь к файлам документов"));
        if (found == 0) {
            if (AskQuestion(QStringLiteral("Файл документа ") + path +
                                QStringLiteral("\nне найден.\nСоздать пустой документ?"),
                            EditCaption, QStringLiteral("YN"), 1) != IDYES)
                return;
            if (!CreateEmptyDocument(path))
                throw Exception(QStringLiteral("Не удалось создать документ\n") + path);
        }
    } else {
        // The address is only tested for being set, so that a missing setting gets its own
        // message; the fetch is given the identifier alone.
        QString address;
        ReadConfigString(QStringLiteral("kfg_CfsAddress"), address);
        if (TrimText(address).isEmpty())
            throw Exception(QStringLiteral("Не задан адрес файлового сервера Талвек.\nОбратитесь к администратору системы."));
        int code = 0;
        // A blank path is the sign of failure; the code is used only for the message.
        path = TService<IDocumentServerFetch>::Get().Call(serverId, code);
        if (TrimText(path).isEmpty())
            throw Exception(QStringLiteral("Не удалось загрузить файл.\nКод ошибки: ") + QString::number(code));
    }
    // Without a configured value this stays 0 and the default branch opens the document with the
    // desktop's program, as does any value other than 1, 2 or 3.
    int editor = 0;
    ReadConfigInteger(QStringLiteral("cfg_editor"), editor);
    switch (editor) {
    case 1:
        ShellOpenDocument(QString(), path);
        return;
    case 2:
        TService<IWordDocumentEditor>::Get().Call(path);
        return;
    case 3: {
        QString program;
        ReadConfigString(QStringLiteral("cfg_edit"), program);
        if (TrimText(program).isEmpty()) {
            // Declining here raises, because the document stays unopened, while declining to
            // create a missing document above ends without a message.
            if (AskQuestion(QStringLiteral("В конфигурации не задан путь к редактору документов.\nОпределить "
                                           "автоматически редактор для этого документа?"),
                            EditCaption, QStringLiteral("YN"), 1) != IDYES)
                throw Exception(OpenFailure(path));
            ShellOpenDocument(QStringLiteral("open"), path);
            return;
        }
        // The editor gets the document as one argument: blanks or quotes in
        // either path never make a command line.
        const TEditorLaunch launch = EditorLaunchFor(program, path);
        const QString message = Launch(launch.Program, launch.Arguments, launch.WorkingFolder);
        if (!message.isEmpty())
            throw Exception(OpenFailure(path) + u'\n' + message);
        return;
    }
    default:
        ShellOpenDocument(QStringLiteral("open"), path);
    }
}

// Returns the position of the default type among the filter's entries. A row marked "+" overrides
// an earlier choice, so the last marked one wins. If the caller passes an extension already set,
// an unmarked row does not replace it.
int BuildDocumentFileFilter(QString& filter, QString& defaultExtension)
{
    filter.clear();
    int position = 1;
    int rows = 0;
    try {
        std::unique_ptr<TQuery> query = RunDatQuery(QStringLiteral("quercomm.dat"), QStringLiteral("CFG_FILE_EXT"),
                                                    nullptr, QString(), QStringLiteral("CFG_FILE_EXT"));
        for (query->First(); !query->Eof(); query->Next()) {
            QString ext = TrimText(query->FieldByName(QStringLiteral("FILE_EXT"))->AsString());
            const QString text = TrimText(query->FieldByName(QStringLiteral("FILE_TXT"))->AsString());
            if (ext.isEmpty())
                continue;
            // Rows without an extension are skipped before counting, which keeps the position in
            // step with the entries of the filter.
            ++rows;
            const qsizetype dot = ext.lastIndexOf(QLatin1Char('.'));
            if (TrimText(defaultExtension).isEmpty() ||
                TrimText(query->FieldByName(QStringLiteral("FILE_DEF"))->AsString()) == QLatin1String("+")) {
                // The part after the last dot is kept and asterisks are removed: "*.doc*" gives
                // "doc". "*.*" gives an empty text, so the next row takes over as the default.
                defaultExtension = (dot < 0 ? ext : ext.mid(dot + 1)).remove(QLatin1Char('*'));
                position = rows;
            }
            // A bare "rtf" becomes the mask "*.rtf"; a value with a dot is used as it stands.
            if (dot < 0)
                ext = QStringLiteral("*.") + ext;
            if (!filter.isEmpty())
                filter += QLatin1Char('|');
            filter += text + QLatin1Char('|') + ext;
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
    // Entries read before a failure are kept; the built-in list serves only when there are none,
    // and position 1 then means its Word entry.
    if (filter.isEmpty()) {
        filter = QStringLiteral("Документы Word(*.doc*)|*.doc*|Файлы Excel(*.xls*)|*.xls*|Файлы RTF(*.rtf)|*.rtf|"
                                "Все файлы(*.*)|*.*");
        if (TrimText(defaultExtension).isEmpty())
            defaultExtension = QStringLiteral("doc*");
    }
    return position;
}

namespace {
// The folder parameter names the folder; a missing folder makes no path.
TFunctionHook<IDocumentPathResolver> g_pathResolver(
    [](const QString& fileName, const QString& folderParam, QString& fullPath) {
        // 0 counts as success too: the path is made even if the file is not there yet. A refused
        // name still raises through the hook.
        return ResolveDocumentPath(fileName, fullPath, folderParam) >= 0;
    });
}  // namespace

void RegisterDocumentPathResolver()
{
    TService<IDocumentPathResolver>::Register(&g_pathResolver);
}

void ReleaseDocumentPathResolver()
{
    TService<IDocumentPathResolver>::Unregister(&g_pathResolver);
}
