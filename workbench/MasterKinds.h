#pragma once
// The metadata kinds of the update masters, their DAT type codes and
// settings sections, and the checks that keep the tool from comparing DAT
// files of the wrong kind or of a newer format than the program.
#include "common/Service.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class TTblMan;

// One byte naming the kind a master works on. Kinds 0..14 live in DAT
// files, 15..21 in tables of two databases.
enum MasterKind : std::uint8_t {
    Tbl = 0,
    Tf = 1,
    Menu = 2,
    Tt = 3,
    EMOM = 4,
    BMOM = 5,
    Rep = 6,
    Qry = 7,
    BP = 8,
    Scr = 9,
    Prn = 10,
    Conf = 11,
    BegAct = 12,
    EndAct = 13,
    RO = 14,
    LockOper = 15,
    LockObj = 16,
    LockList = 17,
    Mirrors = 18,
    LFun = 19,
    LAct = 20,
    Tabtran = 21,
};

constexpr int DatMasterKindCount = 15;
constexpr int MasterKindCount = 22;

// What the frame does differently for a kind; each kind states its own in
// its descriptor (KindRegistry.h). Everything a kind decides by its node
// captions it answers itself (TCompareServices).
struct TKindTraits {
    // Compared object by object: an object's full comparison waits until it
    // is needed (expanded, reported, replaced) and is remembered.
    bool ObjectLevel = false;
    // The object content is built when an object is expanded and compared
    // anew each time; new parts of it are never added by a merge.
    bool LazyContent = false;
    // The author and date of the last change are kept on the object.
    bool Stamped = false;
    // Rows of two databases chosen by alias rather than DAT files.
    bool TableKept = false;
    // The running update object answers what the kind's operations leave.
    bool UpdateObject = false;
    // A merge saves once, at its last step.
    bool DefersSave = false;
    // The replace dispatch takes the kind's answer (others count as done).
    bool TrustsReplace = false;
    // The tree loader may end the preparation.
    bool LoaderDecides = false;
    // A replaced node with children keeps them.
    bool KeepsChildrenOnReplace = false;
    // "Перенос" is offered.
    bool Movable = false;
    // One list in a fixed order: objects are not sorted against each
    // other, not chosen, narrowed or hidden; the trees are compared again
    // after a delete; the report names an object's parents.
    bool FixedOrder = false;
    // Equal objects are found by their stored bytes before the trees are built.
    bool SkipsEqualObjects = false;
    // The pre-pass over equal objects walks the new version's list.
    bool EqualObjectsFromNew = false;
    // Hiding identical rows: their objects are released; the object lists
    // are not kept.
    bool ReleasesHidden = false;
    bool KeepsObjectLists = true;
    // The protocol and the differences report begin with both versions'
    // names when the window opens.
    bool ProtocolOnShow = false;
    // Texts of nodes go to the external comparer with this extension.
    const char* ComparerExtension = nullptr;
    // The version dialog: the file type switch, the DBMS switch, the menu
    // dialog, the sortable object list (administrator), the file filter.
    bool ChoosesFileType = true;
    bool ComparesDbms = false;
    bool MenuDialog = false;
    bool SortableList = true;
    int FileFilterEntry = 1;
    // A configuration's data file is named after the chosen master file.
    bool DataFileFromMaster = false;
    // The object chooser: a description column, groups before the first
    // point, operations paired by their action text.
    bool ChooserDescribes = true;
    bool ChooserGroups = false;
    bool PairsByAction = false;
    // A DAT name that points at the version being loaded while its tree is built.
    const char* LoadedDatName = nullptr;
};
// The registered kind's traits; an unregistered kind has the defaults.
const TKindTraits& KindTraits(int kind);

// Section of "upgr_cfg.ini" holding the two remembered paths of DAT kinds
// 0..14; kinds sharing a DAT file share the section.
const QStringList& MasterFileCodeTable();
// Section of "upgr_cfg.ini" holding a master's own switches, kinds 0..21.
const QStringList& MasterSectionTable();
// Where the tool's settings live and whether the version dialogs write them
// back. Start-up lends the program's; a test lends its own for a scope
// (TServiceScope, or TUpgradeSettingsLender with the settings object).
struct TSettingsFile {
    static QString ServiceName() { return QStringLiteral("Файл настроек обновления"); }
    static constexpr bool Optional = true;

    // Full path of "upgr_cfg.ini", beside the program file.
    QString SettingsFilePath;
    // While true, the version dialogs write their values back on OK; the
    // automatic mode clears it so a command-line run leaves the file alone.
    bool SaveDialogSettings = true;
};
// The lent file's; an empty path and true when none is lent.
QString SettingsFilePath();
bool SaveDialogSettings();
// Changes the lent file's switch; EServiceMissing when none is lent.
void SetSaveDialogSettings(bool save);

// A kind kept in DAT files (a registered kind not kept in tables, or a byte
// of the codes table's DAT kinds).
bool IsDatMasterKind(int kind);
// The section of a kind's own switches and the one of its remembered paths:
// the registered kind's, else the codes table's entry.
QString MasterSection(int kind);
QString MasterFileCode(int kind);
// The two-letter type code that files of a DAT kind carry ("TB" for Tbl).
QString MasterTypeCode(MasterKind kind);
// The default DAT file the master proposes ("tblman.dat" for Tbl); empty for
// the kinds kept in tables.
QString MasterDefaultDatFile(MasterKind kind);
// The menu caption of the registered kind's master ("Мастер таблиц").
QString MasterCaption(MasterKind kind);

// True when the new version's file opens and is of the kind (or of none);
// shows its own message otherwise.
bool CheckNewDatFile(const QString& newPath, MasterKind kind, std::uint8_t& newVersion);
// True when both files may be compared; shows its own messages otherwise.
bool CheckDatVersions(const QString& installedPath, const QString& newPath, MasterKind kind,
                      const QString& programVersion, std::uint8_t& installedVersion,
                      std::uint8_t& newVersion);

// Why the configuration file of the settings cannot serve a command (not
// set, a folder, no configuration), empty when it can; a file not there yet
// is left to the paths that read it (which write one) unless it must be
// there already.
QString ConfigurationPathProblem(const QString& configPath, bool mustExist = false);

// Checks the configuration named in the settings and hands out the version
// byte of its "TBLMAN.DAT".
bool CheckSystemDatFile(std::uint8_t* version = nullptr, TTblMan* tblMan = nullptr);

// Makes a configuration file the current one.
void UseConfigurationFile(const QString& configPath, const QString& dataName);

// Finds "PRIORITY.DAT" of the installed version and sets the priorities of
// the DAT-path resolver; may end the run with EAbort.
void FindPriorityFile(const QString& configPath, MasterKind kind, const QString& masterFile,
                      int currentPriority, const QString& installedPath);
