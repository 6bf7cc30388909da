#pragma once
// What the frame needs of the later folders: the masters' entries by kind and
// the DAT paths of a configuration, registered at start-up (app/Startup.cpp).
#include "common/Service.h"
#include "workbench/MasterKinds.h"

#include <QList>
#include <QString>

#include <functional>

// A master's entry: the new and the installed version's paths (empty from the
// main menu, filled by the automatic mode). Entries taking no paths ignore them.
using TMasterEntry = std::function<void(const QString& newPath, const QString& installedPath)>;

// The registered kind's entry (KindRegistry.h).
bool HasMasterEntry(MasterKind kind);
// Runs the kind's master; a master not in this build is reported in a box.
void RunMasterEntry(MasterKind kind, const QString& newPath = QString(),
                    const QString& installedPath = QString());

// The DAT paths of the current configuration: the resolver, its priorities
// and the switch to a configuration file. The database folder lends it at
// start-up.
// One DAT file of the configuration, as its path store describes it.
struct TCfgDatFile {
    QString Ident;
    QString FileName;
    QString Folder;
    QString MasterName;
    QString Path() const { return Folder + FileName; }
};
class IDatPaths {
public:
    static QString ServiceName() { return QStringLiteral("Пути DAT-файлов конфигурации"); }
    virtual ~IDatPaths() = default;
    virtual void FreeDatFilePaths() = 0;
    virtual void CreateDatFilePaths(const QString& configPath) = 0;
    // Hands every DAT file to its catalogue; the table files to tables when
    // given, else to the program's table catalogue.
    virtual bool RegisterDatFiles(TTblMan* tables) = 0;
    virtual QString GetDatFile(const QString& datName, int priority) = 0;
    // Writable, working and system priority of a "PRIORITY.DAT".
    virtual void ReadPriorityFile(const QString& path, int& writable, int& working, int& system) = 0;
    virtual void SetPriorities(int writable, int working, int system) = 0;
    // Switching to a configuration file: the folder of bare DAT names, and
    // the current configuration, data and path file names that the logon
    // component holds and the DAT-path code reads.
    virtual void SetDatFolder(const QString& folder) = 0;
    virtual void SetCfgFile(const QString& name) = 0;
    virtual void SetDataFile(const QString& name) = 0;  // an empty name is refused
    virtual void SetPathFile(const QString& name) = 0;
    // The DAT-file descriptions of the current configuration's resolver.
    virtual QList<TCfgDatFile> CollectCfgDatFiles() = 0;
    // While set, loading a configuration writes nothing to disk; returns
    // the previous state.
    virtual bool SetLoadOnly(bool) { return false; }
};
