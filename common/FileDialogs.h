#pragma once
// Folder, open and save dialogs, checks of typed folder and file names, and
// small path helpers.
#include "common/Service.h"
#include "common/SysUtils.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Classic file-dialog option bits, as the callers pass them.
constexpr unsigned OFN_READONLY = 0x1;
constexpr unsigned OFN_OVERWRITEPROMPT = 0x2;
constexpr unsigned OFN_HIDEREADONLY = 0x4;
constexpr unsigned OFN_NOCHANGEDIR = 0x8;
constexpr unsigned OFN_ALLOWMULTISELECT = 0x200;
constexpr unsigned OFN_PATHMUSTEXIST = 0x800;
constexpr unsigned OFN_FILEMUSTEXIST = 0x1000;
constexpr unsigned OFN_NOREADONLYRETURN = 0x8000;
constexpr unsigned OFN_ENABLESIZING = 0x800000;

// Paths handed to a dialog are cut to this many characters.
constexpr int MaxDialogPath = 259;

// Filters come as pairs of display text and pattern, either separated by "|"
// or by NUL characters (the whole ended by a second NUL).
QStringList FileDialogFilters(const QString& filter);

enum class TFileDialogKind { Folder, Open, Save };

// What a dialog is asked to show; the presenter fills FileName and answers
// whether the user confirmed.
struct TFileDialogRequest {
    TFileDialogKind Kind = TFileDialogKind::Open;
    QWidget* Owner = nullptr;
    QString Title;
    QString FileName;        // in: proposed, out: chosen
    QString InitialDir;
    QStringList Filters;     // display forms "Text (*.txt)"
    int FilterIndex = 1;     // 1-based; out: the entry chosen
    QString DefaultExt;
    QString EndFolder;       // out: the folder shown when the dialog closed, chosen or not
    unsigned Flags = 0;      // including the ones always added
    // Every other window waits while the dialog is open.
    bool DisableTasks = false;
};
// The window library lends its dialogs at start-up; tests lend their own.
// Without one a dialog raises EServiceMissing.
class IFileDialogPresenter : public IHook<bool, TFileDialogRequest&> {
public:
    static QString ServiceName() { return QStringLiteral("Окна выбора файлов"); }
};
using TFileDialogPresenter = IFileDialogPresenter::Function;

// The chosen folder with a trailing separator, empty when cancelled.
QString BrowseForFolder(const QString& initialFolder, const QString& title = QString());

bool ShowOpenFileDialog(QString& fileName, const QString& title, unsigned flags = 0,
                        const QString& initialDir = QString(), const QString& filter = QString(),
                        int filterIndex = 1, const QString& defaultExt = QString());
bool ExecuteOpenFileDialog(QWidget* owner, QString& fileName, const QString& title, unsigned flags = 0,
                           const QString& initialDir = QString(), const QString& filter = QString(),
                           int filterIndex = 1, const QString& defaultExt = QString());
bool ShowSaveFileDialog(QString& fileName, const QString& title, unsigned flags = 0,
                        const QString& initialDir = QString(), const QString& filter = QString(),
                        int filterIndex = 1, const QString& defaultExt = QString());
bool ExecuteSaveFileDialog(QWidget* owner, QString& fileName, const QString& title, unsigned flags = 0,
                           const QString& initialDir = QString(), const QString& filter = QString(),
                           int filterIndex = 1, const QString& defaultExt = QString());

// The filter entry (1-based) under which the last confirmed open or save
// dialog chose its file.
int ChosenFilterIndex();
// The folder of the file last chosen in an open or save dialog; empty
// before the first.
QString& LastFileFolder();
// The folder the last open or save dialog ended in, whether a file was
// chosen or the dialog was cancelled.
QString& LastDialogFolder();

// True for an existing folder (file); otherwise, when asked, the user's answer.
bool CheckFolderExists(const QString& path, bool ask);
bool CheckFileExists(const QString& path, bool ask);

// A separator appended unless the path is blank or ends with one; paths in
// the system's "\" form (or a bare drive "C:") get "\", others "/".
QString AddTrailingBackslash(const QString& path);
// The file's path relative to the folder; false and an empty text when none
// exists (different drives, a relative and an absolute path).
bool MakeRelativePath(const QString& folder, const QString& filePath, QString& relative);
// With a trailing separator; empty when the system does not know it.
QString GetMyDocumentsFolder();
// 0 and the last-write time in local time, or the system error code with the
// output unchanged.
int GetFileWriteTime(const QString& fileName, TDateTime& writeTime);
