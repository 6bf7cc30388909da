/*
 * Asks for the new and current table and alias of a table-kept kind and copies the answer into the
 * upgrade settings. The run's kind picks the table name and the settings section, the request
 * fills a choice object, and that object's flags decide which fields are written. Callers reach it
 * through the service registration, which is given a pointer to the one static instance here.
 */
#include "masters/AliasChooser.h"

#include "database/AliasChoice.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/VersionSelection.h"
#include "workbench/MasterContext.h"

QString AliasKindTable(MasterKind kind)
{
    switch (kind) {
    case LockOper: return QStringLiteral("LOCKOPER");
    case LockObj: return QStringLiteral("LOCKSOBJ");
    case LockList: return QStringLiteral("LOCKLIST");
    case Mirrors: return QStringLiteral("LST_MIRR");
    case LFun: return QStringLiteral("LST_FUNC");
    case LAct: return QStringLiteral("LST_ACT");
    case Tabtran: return QStringLiteral("TABTRAN");
    default: return QString();
    }
}

namespace {

class TAliasChooser : public IAliasChooser {
public:
    bool ChooseAliases(IMasterContext& workbench, const QString& caption) override
    {
        // The lock kinds share one section.
        TAliasChoice choice(SettingsFilePath(), MasterSection(workbench.RunKind()), AliasKindTable(workbench.RunKind()));
        const bool ok = RequestAliasChoice(choice, caption, workbench.MessageOwner());
        // Without settings the choice is dropped, yet the caller still gets the request's result.
        if (TCfgUpgrade* s = UpgradeSettings()) {
            // The stored pair is taken on show, also when the choice is cancelled.
            if (choice.Loaded) {
                s->NewBDEAlias = choice.StoredNewAlias;
                s->CurBDEAlias = choice.StoredCurAlias;
            }
            // Comes after the stored pair so that an accepted pair overwrites it.
            if (choice.Accepted) {
                s->NewTableName = choice.NewTableName;
                s->CurTableName = choice.CurTableName;
                s->ViewDiff = choice.ViewDiff;
                s->NewBDEAlias = choice.NewAlias;
                s->CurBDEAlias = choice.CurAlias;
            }
        }
        return ok;
    }
};
TAliasChooser g_chooser;

}  // namespace

void RegisterAliasChooser()
{
    TService<IAliasChooser>::Register(&g_chooser);
}

void ReleaseAliasChooser()
{
    TService<IAliasChooser>::Unregister(&g_chooser);
}
