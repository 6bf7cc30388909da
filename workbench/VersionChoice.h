#pragma once
// What the version dialog of a DAT-file master chooses, without its window:
// the files of the new and the installed version, the installed version's
// file type and priority, the master file inside a configuration, and the
// switches of the run, remembered per master in "upgr_cfg.ini". The dialog
// shows this state and hands every change to it.
#include "workbench/MasterFromCfg.h"
#include "workbench/MasterKinds.h"

#include <QString>
#include <QStringList>

#include <memory>

class TIniFile;

class TVersionChoice {
public:
    TVersionChoice();
    ~TVersionChoice();
    TVersionChoice(const TVersionChoice&) = delete;
    TVersionChoice& operator=(const TVersionChoice&) = delete;

    // Starts from what was remembered for the kind (and, for the dialogs that
    // show them, the tree order and the access-rights file).
    void Load(const QString& defaultFileName, MasterKind kind);

    // The edits' texts and the switches, as shown.
    QString NewPathText;
    QString InstalledPathText;
    QString MasterFromCfg;
    int CurrentPriority = 0;
    bool ViewDiff = false;
    bool SelList = false;
    bool NewFile = false;
    bool CompNoTypeBD = false;
    int SelObj = 0;          // 0 the list from the new version, 1 from the installed one
    int BlockSizeIndex = -1; // into BlockSizes(); none chosen yet
    int Sort = 0;            // administrator's tree order: 0 by name, 1 by date of change
    QString UseraccsPath;    // the menu master's access-rights file
    bool NewEditActive = true; // which path edit F7 chooses for
    // The installed path was typed by the user: a change of the file type
    // keeps it (the check at OK says when it does not fit). A chosen file
    // is remembered instead, and the type points into its folder.
    bool InstalledPathTyped = false;

    static const QStringList& BlockSizes();
    int BlockSize() const;

    MasterKind Kind() const { return m_kind; }
    int FileType() const { return m_fileType; }
    // Switches the installed version between a DAT file (0) and a
    // configuration file (1); the installed path follows.
    void SetFileType(int type);
    // A new installed path; the working priority comes from the
    // "PRIORITY.DAT" beside it (or in the current folder).
    void SetInstalledPath(const QString& path);
    QString DefaultFileName() const;
    // The path an edit starts from: the remembered one, or the current
    // folder, with fileName put in place of the file.
    QString InitialPath(int which, const QString& fileName) const;

    // What the controls may do now.
    bool FileTypeShown() const;
    bool Admin() const;
    bool PriorityEnabled() const { return Admin() && m_fileType == 1; }
    bool MasterEnabled() const { return m_fileType == 1; }
    bool NewFileEnabled() const { return m_fileType == 0; }
    bool ListSwitchesEnabled() const;
    bool SelObjEnabled() const { return ListSwitchesEnabled() && SelList; }
    bool CompNoTypeBDShown() const;
    bool CompNoTypeBDEnabled() const { return CompNoTypeBDShown() && !NewFile; }
    bool BlockSizeShown() const { return NewFile; }
    void SetNewFile(bool on);

    // F7 on a path edit: the open dialog's request, and its answer taken.
    struct TFileRequest {
        QString Title;
        QString StartFolder;
        QString Name;
        QString Filter;
        int FilterEntry = 1;
    };
    TFileRequest FileRequest() const;
    void FileChosen(const QString& path);
    // A changed new-version path: a configuration names its master file.
    void NewPathEntered(const QString& path);
    // A changed installed path.
    void InstalledPathEntered(const QString& path);

    // The master file inside a configuration: what the check and the chooser
    // are asked about, and the check (strict: a name not found is reported
    // and ends with EAbort).
    TMasterFileQuery MasterFileQuery() const;
    void CheckMasterFileNow(bool strict);

    // The edits' texts, once validated, become the versions' paths.
    void TakeEditedPaths();

    // The checks of OK, in their order; an empty text when passed. The type
    // check speaks under the program's title, the files check under the
    // dialog's; Field names the edit to return to.
    enum class TField { None, NewPath, InstalledPath };
    struct TProblem {
        QString Text;
        TField Field = TField::None;
    };
    TProblem CheckFileType() const;
    TProblem CheckFiles() const;

    // OK: remembers the choice and hands its switches to the run. False when
    // a new installed file was made instead, and no comparison follows.
    bool Store(const QString& caption);
    void StoreSort();
    void StoreUseraccsPath();

private:
    MasterKind m_kind = MasterKind(0);
    int m_fileType = 0;
    QString m_defaultFileName;
    QString m_cfgMasterFile;
    // The versions' paths last chosen; where a run starts, to see whether the
    // source of the object list changed.
    QString m_newVersionPath;
    QString m_installedPath;
    QString m_newVersionPathAtStart;
    QString m_installedPathAtStart;
    int m_storedSelObj = 0;
    std::unique_ptr<TIniFile> m_settings;
};

// Path helpers of the dialogs: both separators are understood, "/" is written.
QString PathFileName(const QString& path);
QString PathFolder(const QString& path);  // with a trailing separator, or empty
QString WithTrailingSeparator(const QString& path);
