/*
 * Puts the DAT path functions and the logon settings behind one interface, which the tool's frame
 * reaches through TService<IDatPaths>. The object keeps no state of its own: its calls go on to
 * the shared resolver, the logon record or a free function. Methods that need the resolver get it
 * through one accessor, which throws when there is none. Registration offers the object by its
 * address, and release withdraws it before the paths behind it are freed.
 */
#include "workbench/DatPathServices.h"

#include "database/DatFilePath.h"
#include "database/PrivateDir.h"
#include "platform/Exception.h"
#include "workbench/MasterFromCfg.h"
#include "workbench/ToolServices.h"

namespace {

class TDatPaths : public IDatPaths {
public:
    void FreeDatFilePaths() override { ::FreeDatFilePaths(); }
    void CreateDatFilePaths(const QString& configPath) override { ::CreateDatFilePaths(configPath); }
    bool RegisterDatFiles(TTblMan* tables) override
    {
        // Only a missing priority file is reworded here for the user; any other exception passes
        // through unchanged.
        try {
            return Resolver().RegisterDatFiles(OwnCatalogue(tables));
        } catch (const EPriorityDatNotFound& e) {
            // The tool goes on after this: the message says what it cannot do.
            throw Exception(PriorityMissingText(e.Path));
        }
    }
    QString GetDatFile(const QString& name, int priority) override { return Resolver().GetDatFile(name, priority); }
    void ReadPriorityFile(const QString& path, int& writable, int& working, int& system) override
    {
        ::ReadPriorityFile(path, writable, working, system);
    }
    void SetPriorities(int writable, int working, int system) override
    {
        Resolver().SetPriorities(writable, working, system);
    }
    // The folder is passed on ending in a separator: "D:/dat" becomes "D:/dat/", while "D:/dat\"
    // stays as it is. An empty folder stays empty, since adding the slash would turn it into the
    // root.
    void SetDatFolder(const QString& folder) override
    {
        ::SetDatFolder(folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))
                           ? folder
                           : folder + QLatin1Char('/'));
    }
    void SetCfgFile(const QString& name) override { DatPathLogon().CfgFile = name; }
    void SetDataFile(const QString& name) override { SetLogonDataFile(DatPathLogon(), name); }
    void SetPathFile(const QString& name) override { DatPathLogon().PathFile = name; }
    QList<TCfgDatFile> CollectCfgDatFiles() override
    {
        TDatFileDescList descs;
        Resolver().CollectDescs(QString(), descs);
        QList<TCfgDatFile> list;
        for (const auto& d : descs.Items)
            list.append({d->Ident, d->FileName, d->Folder, d->MasterName});
        return list;
    }

    bool SetLoadOnly(bool on) override { return SetDatPathsLoadOnly(on); }

private:
    // The resolver of the current configuration, created on first use.
    static TDatFilePath& Resolver()
    {
        TDatFilePath* paths = GetDatFilePaths();
        // Null becomes an exception here, so the methods above use the reference without a check
        // of their own.
        if (!paths)
            throw Exception(QStringLiteral("Не заданы пути к dat-файлам конфигурации"));
        return *paths;
    }
};

TDatPaths g_datPaths;

} // namespace

QString PriorityMissingText(const QString& path)
{
    return QStringLiteral("Не найден файл ") + path +
           QStringLiteral(".\nБез него не определить приоритеты dat-файлов конфигурации: "
                          "конфигурация не загружена, обновление по ней невозможно.");
}

void RegisterDatPathServices()
{
    TService<IDatPaths>::Register(&g_datPaths);
}

void ReleaseDatPathServices()
{
    TService<IDatPaths>::Unregister(&g_datPaths);
    FreeDatFilePaths();
    ReleasePrivateDir();
}
