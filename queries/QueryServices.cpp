/*
 * Lends the program its stored-query services: the global catalogue, the folder for bare query
 * file names, the key query and the texts of triggers and procedures. Static adapters are
 * registered by address and forward each call to a catalogue. RegisterQueryServices prepares the
 * global catalogue before lending them, and ReleaseQueryServices takes the steps back. The trigger
 * and procedure catalogues have a separate create and release pair, and the text adapter depends
 * on them.
 */
#include "queries/QueryServices.h"

#include "database/DatFilePath.h"
#include "database/KQuery.h"
#include "database/KeyService.h"
#include "database/StoredObjectTexts.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"

namespace {
// A configuration's query files join the program's catalogue; their folder
// serves the bare query file names.
class TQueryCatalogue : public IQueryCatalogue {
public:
    TQueryMan* Global() override { return &GlobalQueryMan(); }
    void AddFile(TQueryMan* man, const QString& file, int priority) override
    {
        if (man)
            man->AddDatFile(file, priority);
    }
    QString QueryMainFile(TQueryMan* man) override { return man ? man->MainFile : QString(); }
    void SetQueryDatFolder(const QString& folder) override { Folder.QueryDatFolder = folder; }

    // Registered as a service of its own, so its users see what SetQueryDatFolder writes here.
    TQueryDatFolder Folder;
};
TQueryCatalogue g_catalogue;

// The key service's stored query "GET_AND_INC" of the program's catalogue.
class TKeyServerQuery : public IKeyServerQuery {
public:
    // Only sets the SQL: nothing here opens the query, and the caller owns it. A missing
    // description raises an exception, so HasKeyQuery is the way to ask first.
    std::unique_ptr<TQuery> OpenKeyQuery() override
    {
        const std::shared_ptr<TQueryInfo> info = GlobalQueryMan().FindQueryInfo(kName, 0);
        if (!info)
            throw Exception(QStringLiteral("Нет запроса с псевдонимом GET_AND_INC."));
        auto query = std::make_unique<TKQuery>();
        query->SetSQL(info->SQL);
        return query;
    }
    bool HasKeyQuery() override { return GlobalQueryMan().FindQueryInfo(kName, 0) != nullptr; }

private:
    const QString kName = QStringLiteral("GET_AND_INC");
};
TKeyServerQuery g_keyQuery;

// The CREATE texts of triggers and stored objects, from their catalogues.
class TStoredObjectCatalogues : public IStoredObjectTexts {
public:
    QString TriggerText(const QString& name) override { return TextOf(TriggerQueryMan(), name); }
    QString ProcedureText(const QString& name) override { return TextOf(ProcQueryMan(), name); }

private:
    static QString TextOf(TQueryMan& man, const QString& name)
    {
        // Blank and unknown names both give an empty text, so the caller cannot tell a missing
        // object from one without text.
        if (name.trimmed().isEmpty())
            return QString();
        const std::shared_ptr<TQueryInfo> info = man.FindQueryInfo(name.trimmed(), 0);
        return info ? info->SQL : QString();
    }
};
TStoredObjectCatalogues g_storedObjectTexts;
} // namespace

void RegisterQueryServices()
{
    InitQueryMan();
    TService<IQueryCatalogue>::Register(&g_catalogue);
    TService<TQueryDatFolder>::Register(&g_catalogue.Folder);
    TService<IKeyServerQuery>::Register(&g_keyQuery);
    TService<IStoredObjectTexts>::Register(&g_storedObjectTexts);
}

void ReleaseQueryServices()
{
    TService<IQueryCatalogue>::Unregister(&g_catalogue);
    TService<IKeyServerQuery>::Unregister(&g_keyQuery);
    TService<IStoredObjectTexts>::Unregister(&g_storedObjectTexts);
    // Comes after the adapters above are withdrawn, so that nobody reaches the catalogue through
    // them while it is being closed.
    DoneQueryMan();
    TService<TQueryDatFolder>::Unregister(&g_catalogue.Folder);
    // The static object outlives the release; without this a later registration would start with
    // the old folder.
    g_catalogue.Folder.QueryDatFolder.clear();
}

void CreateServerObjectQueryMans()
{
    CreateTriggerQueryMan();
    CreateProcQueryMan();
}

void ReleaseServerObjectQueryMans()
{
    ReleaseQueryMans();
}
