#pragma once
// Documents attached to records: a file name in the documents folder of the
// configuration ("cfg_p_rab", or a folder parameter of the caller's), or a
// document kept on the file server. They open in the editor the
// configuration chooses ("cfg_editor"); a missing local one may be created
// empty first. Names are file names only: a name with a folder, an absolute
// path or ".." is refused, so no name leads out of the documents folder.
#include "common/Service.h"

#include <QString>
#include <QStringList>

// How a program is started for a document: no shell, the arguments as they
// are. Returns the system's message on failure, empty when it started. The
// program itself starts it; tests answer it to see what would start.
class IDocumentLauncher : public IHook<QString, const QString&, const QStringList&, const QString&> {
public:
    static QString ServiceName() { return QStringLiteral("Запуск программы для документа"); }
    static constexpr bool Optional = true;
};

// A document of the file server fetched into a local file: its path, or an
// empty text and the error code. The components lend it.
class IDocumentServerFetch : public IHook<QString, const QString&, int&> {
public:
    static QString ServiceName() { return QStringLiteral("Загрузка документа с файлового сервера"); }
};

// A document opened in the office program that stands in for Microsoft
// Word; raises when it cannot be started. The print forms lend it.
class IWordDocumentEditor : public IHook<void, const QString&> {
public:
    static QString ServiceName() { return QStringLiteral("Редактирование документа в Word"); }
};

// Opens the document (a local file name, or a server document when the
// identifier has two characters or more) in the configured editor; raises
// with the messages of the system; declining to create a missing document
// aborts silently.
void EditDocumentFile(const QString& fileName, const QString& serverId);

// The program registered for the document: an empty verb for the default
// action, "open" otherwise. Raises "Не удалось открыть документ\n" + path +
// "\n" + the system's message.
void ShellOpenDocument(const QString& verb, const QString& path);

// 1 the file exists, 0 it does not, -1 the configured folder does not
// exist. A blank designation means "cfg_p_rab". The folder, when asked for,
// is the parameter's value with a trailing separator. A name with a folder
// part, an absolute name or ".." is refused with "Недопустимое имя файла
// документа: " + name (Exception): the path stays in the folder.
int ResolveDocumentPath(const QString& fileName, QString& fullPath, const QString& designation = QString(),
                        QString* folder = nullptr);

// Lends ResolveDocumentPath to the procedures' document files ("MakeForm").
void RegisterDocumentPathResolver();
void ReleaseDocumentPathResolver();

// Creates the file empty (an existing one is left alone); false only when
// its folder does not exist.
bool CreateEmptyDocument(const QString& path);

// The filter of document pickers from the file-type table ("CFG_FILE_EXT"
// of "quercomm.dat"): "text|mask" pairs; the default extension is taken
// from the first row or the row marked "+". The 1-based position of the
// default type.
int BuildDocumentFileFilter(QString& filter, QString& defaultExtension);

// The editor command of "cfg_editor" 3: the program and the document as two
// arguments, the document's folder to start in.
struct TEditorLaunch {
    QString Program;
    QStringList Arguments;
    QString WorkingFolder;
};
TEditorLaunch EditorLaunchFor(const QString& editor, const QString& document);
