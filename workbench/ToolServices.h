#pragma once
// Services of later subsystems that the tool's own frame calls. The frame is
// built before those subsystems, so each one fills its part here at start-up
// (see the start-up steps in main.cpp). A service left empty means that
// subsystem is not part of this build; the caller then says so to the user.
#include "workbench/MasterKinds.h"

#include <QString>

#include <functional>

class QWidget;

// A master's entry: the new and the installed version's paths (empty from the
// main menu, filled by the automatic mode). Entries taking no paths ignore them.
using TMasterEntry = std::function<void(const QString& newPath, const QString& installedPath)>;

void RegisterMasterEntry(MasterKind kind, TMasterEntry entry);
bool HasMasterEntry(MasterKind kind);
// Runs the kind's master; a master not in this build is reported in a box.
void RunMasterEntry(MasterKind kind, const QString& newPath = QString(),
                    const QString& installedPath = QString());
void ClearMasterEntries();

// The DAT-path resolver of the current configuration and its priorities.
struct TDatPathServices {
    std::function<void()> FreeDatFilePaths;
    std::function<void(const QString& configPath)> CreateDatFilePaths;
    // Hands the resolver a table catalogue in place of the global one.
    std::function<void(TTblMan* tblMan)> SetTblMan;
    std::function<bool()> RegisterDatFiles;
    std::function<QString(const QString& datName, int priority)> GetDatFile;
    // Writable, working and system priority of a "PRIORITY.DAT".
    std::function<void(const QString& path, int& writable, int& working, int& system)> ReadPriorityFile;
    std::function<void(int writable, int working, int system)> SetPriorities;

    bool Available() const
    {
        return FreeDatFilePaths && CreateDatFilePaths && RegisterDatFiles && GetDatFile &&
               ReadPriorityFile && SetPriorities;
    }
};
TDatPathServices& DatPathServices();

// Switching to a configuration file: the folder of bare DAT names, and the
// logon component the main window holds with the current configuration, data
// and path file names that the DAT-path code reads.
struct TConfigurationFileServices {
    std::function<void(const QString& folder)> SetDatFolder;
    std::function<void(const QString& name)> SetCfgFile;
    std::function<void(const QString& name)> SetDataFile;  // refuses an empty name
    std::function<void(const QString& name)> SetPathFile;
};
TConfigurationFileServices& ConfigurationFileServices();

// What the two database service commands of the main window need.
struct TDatabaseServices {
    std::function<bool(const QString& databaseName)> LogonToDatabases;
    // Opens the system's configuration parameters with the version check.
    std::function<bool()> OpenConfigDB;
    std::function<QString()> ConfigCheckText;
    std::function<void()> LoadSystemTblCatalog;
    std::function<QString()> AliasFilePath;
    std::function<void()> ShowBatchOperations;
    std::function<void()> OpenDbSettings;
    std::function<void()> ClearAliases;

    bool Available() const
    {
        return LogonToDatabases && OpenConfigDB && ConfigCheckText && LoadSystemTblCatalog &&
               AliasFilePath && ShowBatchOperations && OpenDbSettings && ClearAliases;
    }
};
TDatabaseServices& DatabaseServices();

// Parts of the main window that later subsystems own, such as the logon
// component and the parameter declarations; each is made with the window
// (as its child, so the window releases it).
using TMainFormPart = std::function<void(QWidget* mainForm)>;
void RegisterMainFormPart(TMainFormPart part);
void CreateMainFormParts(QWidget* mainForm);

// The About window: module title, version text, with the library list.
using TShowAbout = std::function<void(const QString& module, const QString& version, bool withLibraries)>;
void RegisterShowAbout(TShowAbout show);
void RunShowAbout(const QString& module, const QString& version);
