#include "tables/TableServices.h"

#include "common/DbmsKind.h"
#include "configbase/TblInfoBase.h"
#include "database/AliasMan.h"
#include "database/DatFilePath.h"
#include "database/MainConnection.h"
#include "database/StorData.h"
#include "database/XTableRecord.h"
#include "tables/TblMan.h"

namespace {
// A stored field is a column of the table; a table form adds the others.
class TTblFieldKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
};
TTblFieldKinds g_fieldKinds;

// DAT files of a configuration join the program's table catalogue, the last
// one handed over becoming its current file.
class TTblCatalogue : public IDatCatalogue<TTblMan> {
public:
    TTblMan* Global() override { return &GlobalTblMan(); }
    void AddFile(TTblMan* man, const QString& file, int priority) override
    {
        if (!man)
            return;
        man->AddDatFile(file, priority);
        man->SetCurrentFile(file);
    }
};
TTblCatalogue g_catalogue;

// The kind of a database by the table descriptions of the program's
// catalogue, and the main connection as the system database.
class TDbmsCatalog : public IDbmsCatalog {
public:
    TDatabase* SystemDatabase() override
    {
        const TDBDop* dop = MainConnection();
        return dop ? dop->MainDatabase : nullptr;
    }
    bool FindTableServerType(const QString& tableAlias, int& serverType) override
    {
        const TTblItemPtr item = GlobalTblMan().FindItem(tableAlias);
        if (!item)
            return false;
        serverType = item->TblInfo->ServerType;
        return true;
    }
    QString FindTableOfDbAlias(const QString& dbAlias) override
    {
        TTblCollect& items = GlobalTblMan().GetItems();
        for (int i = 0; i < items.Count(); ++i) {
            const TTblItemPtr item = items.GetItem(i);
            if (item->TblInfo->DbAlias == dbAlias)
                return item->TblInfo->Alias;
        }
        return QString();
    }
    bool IsStandardAlias(const QString& alias) override { return ::IsStandardAlias(alias); }
};
TDbmsCatalog g_dbmsCatalog;

// Index names of a logical database carry its owner unless the connected
// user owns the tables. Before a logon no logical database is known.
class TTblOwnerNames : public ITblOwnerNames {
public:
    QString OwnerName(const QString& dbAlias) override
    {
        TAliasMan& man = AliasMan();
        const TAliasInfo* info = man.IsLoaded() ? man.FindAlias(dbAlias) : nullptr;
        return info && !info->OwnerIsUser ? info->OwnerBase : QString();
    }
};
TTblOwnerNames g_ownerNames;

// The row statements' descriptions by alias.
class TTblDescriptions : public ITblDescriptions {
public:
    std::shared_ptr<const TTblInfoBase> GetTblInfo(const QString& alias) override
    {
        return GlobalTblMan().GetTblInfo(alias);
    }
};
TTblDescriptions g_descriptions;
} // namespace

void RegisterTableServices()
{
    TService<ITblFieldKinds>::Register(&g_fieldKinds);
    TService<IDatCatalogue<TTblMan>>::Register(&g_catalogue);
    TService<IDbmsCatalog>::Register(&g_dbmsCatalog);
    TService<ITblOwnerNames>::Register(&g_ownerNames);
    TService<ITblDescriptions>::Register(&g_descriptions);
}

void ReleaseTableServices()
{
    TService<ITblFieldKinds>::Unregister(&g_fieldKinds);
    TService<IDatCatalogue<TTblMan>>::Unregister(&g_catalogue);
    TService<IDbmsCatalog>::Unregister(&g_dbmsCatalog);
    TService<ITblOwnerNames>::Unregister(&g_ownerNames);
    TService<ITblDescriptions>::Unregister(&g_descriptions);
    FreeGlobalTblMan();
}
