#pragma once
// The metadata kinds of the update masters, their DAT type codes and
// settings sections, and the checks that keep the tool from comparing DAT
// files of the wrong kind or of a newer format than the program.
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

// Section of "upgr_cfg.ini" holding the two remembered paths of DAT kinds
// 0..14; kinds sharing a DAT file share the section.
extern QStringList MasterFileCodes;
// Section of "upgr_cfg.ini" holding a master's own switches, kinds 0..21.
extern QStringList MasterSections;
// While true, the version dialogs write their values back on OK; the
// automatic mode clears it so a command-line run leaves the file alone.
extern bool SaveDialogSettings;
// Full path of "upgr_cfg.ini"; set by the program initialiser.
extern QString SettingsFilePath;

void InitMasterCodes();
void FreeMasterCodes();

bool IsDatMasterKind(int kind);
// The two-letter type code that files of a DAT kind carry ("TB" for Tbl).
QString MasterTypeCode(MasterKind kind);
// The default DAT file the master proposes ("tblman.dat" for Tbl); empty for
// the kinds kept in tables.
QString MasterDefaultDatFile(MasterKind kind);
// The menu caption of the kind's master ("Мастер таблиц").
QString MasterCaption(MasterKind kind);

// True when both files may be compared; shows its own messages otherwise.
bool CheckDatVersions(const QString& installedPath, const QString& newPath, MasterKind kind,
                      const QString& programVersion, std::uint8_t& installedVersion,
                      std::uint8_t& newVersion);

// Checks the configuration named in the settings and hands out the version
// byte of its "TBLMAN.DAT".
bool CheckSystemDatFile(std::uint8_t* version = nullptr, TTblMan* tblMan = nullptr);

// Makes a configuration file the current one.
void UseConfigurationFile(const QString& configPath, const QString& dataName);

// Finds "PRIORITY.DAT" of the installed version and sets the priorities of
// the DAT-path resolver; may end the run with EAbort.
void FindPriorityFile(const QString& configPath, MasterKind kind, const QString& masterFile,
                      int currentPriority, const QString& installedPath);
