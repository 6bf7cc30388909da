#include "database/AliasChoice.h"

#include "platform/IniFile.h"
#include "platform/db/Database.h"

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
    return a->DriverName.trimmed().toUpper();
}

QString WithOwner(const QString& table, const QString& alias)
{
    return AliasType(alias) == QLatin1String("MSSQL") ? QStringLiteral("dbo.") + table : table;
}

}  // namespace

int FindAliasIndex(const QStringList& list, const QString& alias)
{
    for (int i = int(list.size()) - 1; i >= 0; --i)
        if (list[i].compare(alias, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TAliasChoice::Load()
{
    const TIniFile ini(m_settingsFile);
    const QString newAlias = ini.ReadString(Section(), kNewKey, QString());
    const QString curAlias = ini.ReadString(Section(), kCurKey, QString());
    ViewDiff = ini.ReadBool(Section(), kViewDiffKey, false);
    StoredNewAlias = newAlias;
    StoredCurAlias = curAlias;
    Loaded = true;
    Aliases = TSession::Default().GetAliasNames();
    Aliases.sort(Qt::CaseInsensitive);
    NewIndex = FindAliasIndex(Aliases, newAlias);
    CurIndex = FindAliasIndex(Aliases, curAlias);
}

TAliasChoice::TCheck TAliasChoice::Check(const QString& newAlias, const QString& curAlias)
{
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
    const QString& table = m_table;
    const QString newTable = WithOwner(table, newAlias);
    const QString curTable = WithOwner(table, curAlias);
    TIniFile ini(m_settingsFile);
    ini.WriteString(Section(), kNewKey, newAlias);
    ini.WriteString(Section(), kCurKey, curAlias);
    ini.WriteBool(Section(), kViewDiffKey, viewDiff);
    NewTableName = newTable;
    CurTableName = curTable;
    ViewDiff = viewDiff;
    NewAlias = newAlias;
    CurAlias = curAlias;
    Accepted = true;
}

bool RequestAliasChoice(TAliasChoice& choice, const QString& caption, QWidget* owner)
{
    if (IAliasChoiceRequest* request = TService<IAliasChoiceRequest>::Find())
        return request->Ask(choice, caption, owner);
    choice.Load();
    const QString newAlias = choice.NewIndex >= 0 ? choice.Aliases[choice.NewIndex] : QString();
    const QString curAlias = choice.CurIndex >= 0 ? choice.Aliases[choice.CurIndex] : QString();
    if (TAliasChoice::Check(newAlias, curAlias) != TAliasChoice::Ok)
        return false;
    choice.Accept(newAlias, curAlias, choice.ViewDiff);
    return true;
}
