/*
 * Describes the document-mirroring tables as a tree and runs the general table update over them.
 * Run sets the title and the tables before it calls the base class, which would otherwise go on
 * with empty table sets. When a table opens, PrepareTable names its key and name fields.
 */
#include "masters/UpgrMirr.h"
#include "masters/MasterRegistration.h"

#include "platform/Exception.h"
#include "workbench/ToolServices.h"

bool UUpgrMirr::Run(IMasterRun& run)
{
    Title = QStringLiteral("Отражение документов");
    DatFileName = QStringLiteral("TblMan.dat");
    DefineTables();
    return UUpgradeFromTable::Run(run);
}

void UUpgrMirr::DefineTables()
{
    struct TDef {
        const char* Parent;
        const char* Table;
        const char* Link;
    };
    // The root has to be the first entry, because GetRoot takes item 0. The other entries set the
    // order of the groups under a row: LST_METHODS comes before LST_MDATASETS.
    static const TDef defs[] = {
        {"", "LST_MIRRORS", ""},
        {"LST_MIRRORS", "LST_METHODS", "ID_MIRRORS=ID"},
        {"LST_METHODS", "LST_MFIELDS", "ID_METHODS=ID"},
        {"LST_METHODS", "LST_MLINKS", "ID_METHODS=ID"},
        {"LST_MIRRORS", "LST_MDATASETS", "ID_MIRRORS=ID"},
    };
    NewMetaData = std::make_unique<TMetaData>();
    for (const TDef& d : defs) {
        TMetaDataItem& item = NewMetaData->Add();
        item.ParentTable = QString::fromLatin1(d.Parent);
        item.TableName = QString::fromLatin1(d.Table);
        item.LinkFields = QString::fromLatin1(d.Link);
        // The handler holds this object and is copied into CurMetaData as well, so the object must
        // live as long as either set can be opened.
        item.OnPrepare = [this](TMetaDataItem& i) { PrepareTable(i); };
    }
    CurMetaData = std::make_unique<TMetaData>();
    CurMetaData->CopyDefinitions(*NewMetaData);
}

void UUpgrMirr::PrepareTable(TMetaDataItem& item)
{
    static const struct {
        const char* Table;
        const char* Name;
    } names[] = {
        {"LST_MIRRORS", "MNAME"}, {"LST_METHODS", "NPP"},      {"LST_MFIELDS", "FNAME"},
        {"LST_MLINKS", "KEYFIELDS"}, {"LST_MDATASETS", "DSNAME"},
    };
    for (const auto& n : names)
        if (item.TableName == QLatin1String(n.Table)) {
            // These names replace those the description gave; LST_METHODS, for example, ends with
            // key ID and name NPP.
            item.KeyField = QStringLiteral("ID");
            item.NameField = QString::fromLatin1(n.Name);
            return;
        }
    throw Exception(QStringLiteral("Таблица '") + item.TableName +
                    QStringLiteral("' не используется подсистемой отражения документов"));
}

bool StartUpgrMirr(IMasterRun& run)
{
    RunningTableUpgrade() = std::make_unique<UUpgrMirr>();
    return RunningTableUpgrade()->Run(run);
}

void UpgradeMirrors(const QString&, const QString&)
{
    RunTableUpgrade(Mirrors, StartUpgrMirr);
}

TKindList MirrorsMasterKinds()
{
    return {TKindDescriptor{.Id = Mirrors, .Caption = QStringLiteral("Отражение документов"), .MenuName = QStringLiteral("sbuMirrors"), .MenuGroup = 2, .MenuOrder = 2, .Traits = TableUpgradeTraits(), .Entry = [](const QString& n, const QString& i) { UpgradeMirrors(n, i); }, .Operations = &TableUpgradeOperations()}};
}
