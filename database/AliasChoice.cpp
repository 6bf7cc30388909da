/*
 * Remembers, checks and applies the pair of BDE aliases whose tables are compared. Load reads the
 * pair from the section of the current Kind and finds both in the engine's alias list; Accept
 * writes the pair back and hands it, with the table names, to UpgradeSettings when that is set.
 * Accept does not call Check, so the caller must do so first.
 */
#include "database/AliasChoice.h"

#include "platform/IniFile.h"
#include "platform/db/Database.h"
#include "workbench/CfgUpgrade.h"

namespace {

const QString kNewKey = QStringLiteral("NewBDEAlias");
const QString kCurKey = QStringLiteral("CurBDEAlias");
const QString kViewDiffKey = QStringLiteral("ViewDiff");

// The database type of an engine alias, as the engine describes it.
QString AliasType(const QString& alias)
{
    const TDbAlias* a = TSession::Default().FindAlias(alias);
    if (!a)
        throw Exception(QStringLiteral("Псевдоним BDE ") + alias + QStringLiteral(" не найден"));
    // Trimmed and in upper case, so that callers can compare it exactly.
    return a->DriverName.trimmed().toUpper();
}

QString WithOwner(const QString& table, const QString& alias)
{
    // On MSSQL the table gets its owner in front, LOCKOPER becoming dbo.LOCKOPER; other types use
    // the bare name. An unknown alias raises from AliasType.
    return AliasType(alias) == QLatin1String("MSSQL") ? QStringLiteral("dbo.") + table : table;
}

}  // namespace

int FindAliasIndex(const QStringList& list, const QString& alias)
{
    // Walking back from the end means that among entries differing only in case the last one wins.
    for (int i = int(list.size()) - 1; i >= 0; --i)
        if (list[i].compare(alias, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TAliasChoice::Section() const
{
    return MasterSection(Kind);
}

QString TAliasChoice::KindTable(MasterKind kind)
{
    switch (kind) {
    case LockOper: return QStringLiteral("LOCKOPER");
    case LockObj: return QStringLiteral("LOCKSOBJ");
    case LockList: return QStringLiteral("LOCKLIST");
    case Mirrors: return QStringLiteral("LST_MIRR");
    case LFun: return QStringLiteral("LST_FUNC");
    case LAct: return QStringLiteral("LST_ACT");
    case Tabtran: return QStringLiteral("TABTRAN");
    // A kind without a table of its own here gives an empty name.
    default: return QString();
    }
}

void TAliasChoice::Load()
{
    const TIniFile ini(SettingsFilePath);
    const QString newAlias = ini.ReadString(Section(), kNewKey, QString());
    const QString curAlias = ini.ReadString(Section(), kCurKey, QString());
    ViewDiff = ini.ReadBool(Section(), kViewDiffKey, false);
    if (UpgradeSettings) {
        UpgradeSettings->NewBDEAlias = newAlias;
        UpgradeSettings->CurBDEAlias = curAlias;
    }
    Aliases = TSession::Default().GetAliasNames();
    // Sorted before the searches below, because both indexes refer to the sorted list. A stored
    // alias the engine no longer knows gives -1.
    Aliases.sort(Qt::CaseInsensitive);
    NewIndex = FindAliasIndex(Aliases, newAlias);
    CurIndex = FindAliasIndex(Aliases, curAlias);
}

TAliasChoice::TCheck TAliasChoice::Check(const QString& newAlias, const QString& curAlias)
{
    // The empty cases come first, so two empty aliases are reported as a missing new alias and not
    // as the same one.
    if (newAlias.isEmpty())
        return NoNewAlias;
    if (curAlias.isEmpty())
        return NoCurAlias;
    if (newAlias == curAlias)
        return SameAlias;
    return Ok;
}

QString TAliasChoice::CheckMessage(TCheck check)
{
    switch (check) {
    case NoNewAlias: return QStringLiteral("Не указан псевдоним BDE для таблицы новой версии.");
    case NoCurAlias: return QStringLiteral("Не указан псевдоним BDE для таблицы обновляемой версии.");
    case SameAlias: return QStringLiteral("Сам с собой сравниваться не буду.");
    case Ok: break;
    }
    return QString();
}

void TAliasChoice::Accept(const QString& newAlias, const QString& curAlias, bool viewDiff)
{
    const QString table = KindTable(Kind);
    // Both names are worked out before the file is touched, since an unknown alias raises here and
    // must leave the stored pair and UpgradeSettings unchanged.
    const QString newTable = WithOwner(table, newAlias);
    const QString curTable = WithOwner(table, curAlias);
    TIniFile ini(SettingsFilePath);
    ini.WriteString(Section(), kNewKey, newAlias);
    ini.WriteString(Section(), kCurKey, curAlias);
    ini.WriteBool(Section(), kViewDiffKey, viewDiff);
    if (UpgradeSettings) {
        UpgradeSettings->NewTableName = newTable;
        UpgradeSettings->CurTableName = curTable;
        UpgradeSettings->ViewDiff = viewDiff;
        UpgradeSettings->NewBDEAlias = newAlias;
        UpgradeSettings->CurBDEAlias = curAlias;
    }
}
