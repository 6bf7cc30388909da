/*
 * Fills two service tables with lambdas that forward to the DAT path resolver and to the logon
 * settings, so their callers need not include the database headers. Each lambda asks for the
 * resolver when it is called, not at registration, so registration can come before the resolver is
 * created. The release function frees the resolver, then the private folder.
 */
#include "database/DatPathServices.h"

#include "workbench/MasterFromCfg.h"
#include "workbench/ToolServices.h"
#include "database/DatFilePath.h"
#include "database/PrivateDir.h"
#include "platform/Exception.h"

void RegisterDatPathServices()
{
    TDatPathServices& p = DatPathServices();
    p.FreeDatFilePaths = [] { FreeDatFilePaths(); };
    p.CreateDatFilePaths = [](const QString& configPath) { CreateDatFilePaths(configPath); };
    p.SetTblMan = [](TTblMan* tblMan) { GetDatFilePaths()->TblMan = tblMan; };
    p.RegisterDatFiles = [] { return GetDatFilePaths()->RegisterDatFiles(); };
    p.GetDatFile = [](const QString& name, int priority) { return GetDatFilePaths()->GetDatFile(name, priority); };
    p.ReadPriorityFile = [](const QString& path, int& writable, int& working, int& system) {
        ReadPriorityFile(path, writable, working, system);
    };
    p.SetPriorities = [](int writable, int working, int system) {
        GetDatFilePaths()->SetPriorities(writable, working, system);
    };

    TConfigurationFileServices& c = ConfigurationFileServices();
    // Code that appends a file name needs the closing slash: "C:/dat" becomes "C:/dat/", while a
    // folder ending in either kind of slash, or an empty one, stays as given.
    c.SetDatFolder = [](const QString& folder) {
        DatFolder = folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))
            ? folder
            : folder + QLatin1Char('/');
    };
    c.SetCfgFile = [](const QString& name) { DatPathLogon().CfgFile = name; };
    // A blank name leaves the data file set earlier in force.
    c.SetDataFile = [](const QString& name) {
        if (name.trimmed().isEmpty())
            return;
        DatPathLogon().DataFile = name;
    };
    c.SetPathFile = [](const QString& name) { DatPathLogon().PathFile = name; };

    RegisterCollectCfgDatFiles([] {
        TDatFileDescList descs;
        GetDatFilePaths()->CollectDescs(QString(), descs);
        QList<TCfgDatFile> list;
        for (const auto& d : descs.Items)
            list.append({d->Ident, d->FileName, d->Folder, d->MasterName});
        return list;
    });
}

void ReleaseDatPathServices()
{
    FreeDatFilePaths();
    ReleasePrivateDir();
}
