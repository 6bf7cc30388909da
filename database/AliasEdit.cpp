/*
 * Holds the rules and the model behind editing logical databases. AddAlias and EditAlias build a
 * TAliasInfo and hand it to the alias manager, whose SaveAlias updates the list and the alias file
 * in one go. TDbSettings works in stages instead: Load copies the manager's settings into Items,
 * the setters change those copies and mark Changed, and Store copies them back, reconnects and
 * then has the file written. OpenDbSettings shows the window and afterwards judges the outcome by
 * the Connected flags in the manager.
 */
#include "database/AliasEdit.h"

#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "database/AliasMan.h"
#include "database/ConfigDB.h"
#include "database/ConfigParams.h"
#include "database/DatFilePath.h"
#include "database/KeyService.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <memory>

namespace {

const QString kTalvekIni = QStringLiteral("TALVEK.INI");

bool SameNameNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

QStringList AliasUsageTypeNames()
{
    return {QStringLiteral("Только для Sql-серверных версий"), QStringLiteral("Только для файл-серверной версии"),
            QStringLiteral("Используется для всех версий"), QStringLiteral("Используется как резервная БД")};
}

QString CheckAliasName(TAliasMan& man, const QString& name, const QString& editedName)
{
    const QString trimmed = TrimText(name);
    if (trimmed.isEmpty())
        return QStringLiteral("Не задано наименование псевдонима");
    // The name is a section of the alias file: these characters would break it.
    for (const QChar c : trimmed)
        if (c == QLatin1Char(']') || c == QLatin1Char('=') || c == QLatin1Char('[') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            return QStringLiteral("Наименование псевдонима не может содержать символы '[', ']', '=' и переводы "
                                  "строк");
    // FindAlias ignores case and would find the edited database itself, so its own name is let
    // through first; this also allows changing only the case of a name.
    if (!SameNameNoCase(trimmed, editedName) && man.FindAlias(trimmed))
        return QStringLiteral("Псевдоним ") + trimmed + QStringLiteral(" уже используется");
    return QString();
}

bool AliasDeletable(const QString& name)
{
    return !name.isEmpty() && !IsStandardAlias(name);
}

// The name must have passed CheckAliasName: SaveAlias overwrites an entry that already has this
// name in any case. Fields not set here keep the defaults of a new TAliasInfo.
bool AddAlias(TAliasMan& man, const QString& name, const QString& description, std::uint8_t type)
{
    TAliasInfo info;
    info.Name = TrimText(name);
    info.Description = description;
    info.Type = type;
    return man.SaveAlias(info);
}

// Does not check the new name itself, so callers run CheckAliasName first. Settings outside the
// three arguments survive only if the name stays the same.
TAliasEditResult EditAlias(TAliasMan& man, const QString& oldName, const QString& name,
                           const QString& description, std::uint8_t type)
{
    TAliasInfo* stored = man.FindAlias(oldName);
    if (!stored)
        return TAliasEditResult::Failed;
    const QString trimmed = TrimText(name);
    // Built-in logical databases keep their name and usage type.
    const bool builtIn = IsStandardAlias(stored->Name);
    const QString newName = builtIn ? stored->Name : trimmed;
    const std::uint8_t newType = builtIn ? stored->Type : type;
    if (newName == stored->Name && description == stored->Description && newType == stored->Type)
        return TAliasEditResult::Unchanged;
    TAliasInfo info;
    // This comparison is case-sensitive, so going from "Work" to "WORK" counts as a new name and
    // takes the delete branch.
    if (newName != stored->Name) {
        if (!man.DeleteAlias(stored->Name))
            return TAliasEditResult::Failed;
    } else {
        // SaveAlias assigns the whole record to the entry, so the stored connection settings are
        // taken over first; otherwise defaults would replace them.
        info.Assign(*stored);
    }
    info.Name = newName;
    info.Description = description;
    info.Type = newType;
    return man.SaveAlias(info) ? TAliasEditResult::Stored : TAliasEditResult::Failed;
}

int SelectionAfterRemove(int removed, int count)
{
    if (count <= 0)
        return -1;
    // The row that moved up into the gap is selected, or the new last row if the end was removed.
    // With 4 rows left, removing row 2 selects 2 and removing row 4 selects 3.
    return removed < count ? removed : count - 1;
}

// ---------------------------------------------------------------- TAliasPrm

TAliasPrm::TAliasPrm(const TAliasInfo& info)
    : BdeAlias(info.BdeAlias),
      ODBCAlias(info.ODBCAlias),
      TI(info.TI),
      LP(info.LP),
      Params(info.Params),
      OwnerBase(info.OwnerBase),
      OneConnect(info.OneConnect),
      Credentials(info.Credentials),
      TerminalMode(info.TerminalMode)
{
}

// Leaves Name, Type, Description and Connected of the target alone; those belong to the alias list
// and the connection.
void TAliasPrm::SaveTo(TAliasInfo& info) const
{
    info.BdeAlias = BdeAlias;
    info.ODBCAlias = ODBCAlias;
    info.TI = TI;
    info.LP = LP;
    info.Params = Params;
    info.OwnerBase = OwnerBase;
    info.OneConnect = OneConnect;
    info.Credentials = Credentials;
    // With LP set, DatabaseLogin asks for the user and password at logon. The blanking must follow
    // the Credentials assignment, and it affects the target only: this copy keeps its password in
    // case LP is switched off again.
    if (LP) {
        info.Credentials.SetPassword(QString());
        info.Credentials.SetEncryptedPassword(QString());
    }
    info.TerminalMode = TerminalMode;
}

// ---------------------------------------------------------------- workstation

int ReadComputerNumber()
{
    const QString ini = FindExistingPath(kTalvekIni, DatFolder());
    return ini.isEmpty() ? 0 : TIniFile(ini).ReadInteger(QStringLiteral("Computer"), QStringLiteral("Number"), 0);
}

void WriteComputerNumber(int number)
{
    QString ini = FindExistingPath(kTalvekIni, DatFolder());
    // No file yet: the name is appended directly, which relies on DatFolder() ending with a
    // separator.
    if (ini.isEmpty())
        ini = DatFolder() + kTalvekIni;
    TIniFile file(ini);
    file.WriteString(QStringLiteral("Computer"), QStringLiteral("Number"), QString::number(number));
}

// Neither WriteComputerNumber nor Store checks the range, so the number has to be tested here
// before either is called.
QString CheckComputerNumber(int number)
{
    if (number < 0 || number > 99)
        return QStringLiteral("Номер рабочей станции должен быть не меньше 0 и не больше 99");
    return QString();
}

// ---------------------------------------------------------------- TDbSettings

void TDbSettings::Load(TAliasMan& man, const QString& startName, const QString& mainName)
{
    StartName = startName;
    if (!startName.isEmpty())
        CancelCaption = QStringLiteral("Закончить");
    Items.clear();
    const bool sqlVersion = IsSqlServerVersion(man);
    int remembered = -1;
    for (TAliasEntry& e : man.GetList()) {
        if (!e.Info)
            continue;
        // IsUsable does not accept the reserve type, hence the separate test.
        if (e.Info->IsUsable(sqlVersion) || e.Info->Type == AliasReserve) {
            Items.push_back(TItem{e.Name, e.Info->Type, TAliasPrm(*e.Info)});
            if (!startName.isEmpty() && SameNameNoCase(e.Name, startName))
                remembered = int(Items.size()) - 1;
        }
        // The last entry of the list decides, listed or not.
        TerminalMode = e.Info->TerminalMode;
    }
    // Reached also when startName was given but is not among the listed items.
    if (remembered < 0 && !mainName.isEmpty())
        for (size_t i = 0; i < Items.size(); ++i)
            if (SameNameNoCase(Items[i].Name, mainName))
                remembered = int(i);
    Current = Items.empty() ? -1 : (remembered >= 0 ? remembered : 0);
    ComputerNumber = ReadComputerNumber();
    Changed = false;
}

// The pointer goes into Items and is invalid once Load rebuilds the list; null when nothing is
// selected.
TDbSettings::TItem* TDbSettings::Selected()
{
    return Current >= 0 && Current < int(Items.size()) ? &Items[size_t(Current)] : nullptr;
}

// An index out of range clears the selection, after which the setters change no item.
void TDbSettings::Select(int index)
{
    Current = index >= 0 && index < int(Items.size()) ? index : -1;
}

// The statement uses the name item, which the macro declares. Changed is set even without a
// selection. A comma in the statement must stand inside parentheses, as in the qBound call, or the
// preprocessor splits the argument.
#define TALVEK_EDIT(stmt)          \
    do {                           \
        if (TItem* item = Selected()) \
            stmt;                  \
        Changed = true;            \
    } while (false)

void TDbSettings::SetBdeAlias(const QString& name) { TALVEK_EDIT(item->Prm.BdeAlias = name); }
// Clamped to 0..2, the range OpenDatabase also applies: -1 becomes 0 and 5 becomes 2.
void TDbSettings::SetTransIsolation(int index) { TALVEK_EDIT(item->Prm.TI = std::uint8_t(qBound(0, index, 2))); }
void TDbSettings::SetParams(const QString& text) { TALVEK_EDIT(item->Prm.Params = text); }
void TDbSettings::SetOwnerBase(const QString& text) { TALVEK_EDIT(item->Prm.OwnerBase = text); }
void TDbSettings::SetOneConnect(bool on) { TALVEK_EDIT(item->Prm.OneConnect = on); }
void TDbSettings::SetUserName(const QString& text) { TALVEK_EDIT(item->Prm.Credentials.UserName = text); }
void TDbSettings::SetPassword(const QString& text) { TALVEK_EDIT(item->Prm.Credentials.SetPassword(text)); }
void TDbSettings::SetPrompt(bool on) { TALVEK_EDIT(item->Prm.LP = on); }
#undef TALVEK_EDIT

// One value for the whole window, not for the selected item; Store copies it into each item it
// saves.
void TDbSettings::SetTerminalMode(bool on)
{
    TerminalMode = on;
    Changed = true;
}

TDbSettings::TStoreResult TDbSettings::Store(TAliasMan& man, const std::function<bool(const QString&)>& connect,
                                             const std::function<void()>& saveIni)
{
    // Nothing reaches a file before the user has confirmed the change.
    if (!Changed) {
        // The workstation number does not count as a change, so it is written without a question.
        WriteComputerNumber(ComputerNumber);
        return TStoreResult::Stored;
    }
    if (ShowMessageBox(QStringLiteral("Изменить параметры базы данных?"), QStringLiteral("Подтверждение"),
                       MB_YESNO) != IDYES)
        return TStoreResult::KeepOpen;
    for (size_t i = 0; i < Items.size(); ++i) {
        TItem& item = Items[i];
        TAliasInfo* info = man.FindAlias(item.Name);
        if (!info)
            continue;
        // OpenDatabase throws on an empty BDE alias, so the item is selected for the user to
        // complete. Items before it are already stored in the manager; Changed stays true, and the
        // next Store starts again from the first item.
        if (item.Prm.BdeAlias.isEmpty()) {
            Current = int(i);
            ShowMessageBox(QStringLiteral("Для алиаса ") + item.Name + QStringLiteral(" не указан псевдоним BDE."),
                           QString(), MB_OK);
            return TStoreResult::KeepOpen;
        }
        // SaveTo does not touch this flag, so it is cleared here, and an old connection cannot
        // pass for one made with the new settings.
        info->Connected = false;
        item.Prm.TerminalMode = TerminalMode;
        item.Prm.SaveTo(*info);
        // connect receives only a name, so the settings must be in the manager before the call.
        // Reserve databases are stored but not connected.
        if (info->Type != AliasReserve && !connect(item.Name)) {
            Current = int(i);
            CancelCaption = QStringLiteral("Закончить");
            return TStoreResult::KeepOpen;
        }
    }
    WriteComputerNumber(ComputerNumber);
    saveIni();
    if (IUserRightsReload* rights = TService<IUserRightsReload>::Find())
        rights->DropBranchCache();
    Changed = false;
    return TStoreResult::Stored;
}

// ---------------------------------------------------------------- OpenDbSettings

bool OpenDbSettings(std::uint8_t mode, const QString& startName, bool reload)
{
    Q_UNUSED(mode);
    if (IDbSettingsRequest* window = TService<IDbSettingsRequest>::Find())
        window->ShowDbSettings(startName);
    ResetKeyService();
    TAliasMan& man = AliasMan();
    // Determined after the window has closed, because a new BDE alias for the main database can
    // change which usage types are usable.
    const bool sqlVersion = IsSqlServerVersion(man);
    for (TAliasEntry& e : man.GetList())
        if (e.Info && e.Info->IsUsable(sqlVersion) && !e.Info->Connected)
            return false;
    if (reload && ConfigDatabaseActive()) {
        // The rights follow two parameters: a change of either reloads them.
        auto read = [](const char* designation) {
            // A missing parameter service or an unreadable parameter counts as 0.
            int value = 0;
            IConfigParams* params = TService<IConfigParams>::Find();
            return params && params->GetInteger(QString::fromLatin1(designation), value) ? value : 0;
        };
        // Both values must be taken before Invalidate, to compare with those read afterwards: 0
        // before and 1 after reloads the menu rights, while equal pairs leave them as they are.
        const int newRights = read("kfg_NewRights");
        const int maAccess = read("kfg_MAAccess");
        ConfigDB().Invalidate();
        IUserRightsReload* rights = TService<IUserRightsReload>::Find();
        if (rights)
            rights->CheckBranchAccess();
        if (rights && (read("kfg_NewRights") != newRights || read("kfg_MAAccess") != maAccess))
            rights->ReloadMenuRights();
    }
    return true;
}

// Without an operator service the answer is the refusal too.
QString AdministratorRefusal()
{
    IConfigOperator* op = TService<IConfigOperator>::Find();
    if (op && op->IsAdministrator())
        return QString();
    return QStringLiteral("Эта процедура доступна только администратору системы.");
}
