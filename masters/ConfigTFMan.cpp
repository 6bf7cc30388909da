/*
 * Reads the table-form settings under the store's TFORMS part into objects and writes them back.
 * LoadSettings walks one part per table form and lets the collection classes read the condition
 * groups and printed columns below it. The writers go through WriteStore, which opens the store,
 * runs a callback on it and closes it again, so each call is one complete change on disk. They
 * touch the store alone; the list in memory changes through LoadSettings, Adopt and Release, and
 * the caller has to keep the two in step. FileName must be set before the store is loaded, written
 * or asked about.
 */
#include "masters/ConfigTFMan.h"

#include "configbase/ConfigBase.h"
#include "configbase/DatOpen.h"
#include "platform/Exception.h"

#include <QFileInfo>

namespace {

const QString TypeCode = QStringLiteral("CO");
const QString Forms = QStringLiteral("TFORMS");
const QString FilterPart = QStringLiteral("TABLE_FILTER");
const QString SearchPart = QStringLiteral("FIND_COND");
const QString ColourPart = QStringLiteral("COLOR_COND");
const QString PrintPart = QStringLiteral("PRINT_SETUP");
const QString PrintInfo = QStringLiteral("PRINTINFO");
constexpr int TotalledProp = 10;

// Runs write over the store opened for writing, then closes it: the
// changes reach the disk at the close, and a close that fails fails the
// command (the base's destructor would keep quiet about it).
template <class Write>
void WriteStore(const QString& file, Write write)
{
    TConfigBase base;
    OpenDatFile(base, file, {.Kind = TypeCode, .CheckKind = false, .ForWriting = true});
    // The handles a callback opens are its own locals, so they are gone before Close runs. A plain
    // return inside a callback also ends up at Close, while an exception skips it and reaches the
    // caller.
    write(base);
    base.Close();
}

// The writers open each level of their path this way, so saving to a table form the store lacks
// adds its part first. The read paths pass false to OpenPart instead and treat an invalid handle
// as nothing stored.
int OpenRequired(TCustomConfigBase& base, int parent, const QString& name)
{
    const int part = base.OpenPart(parent, name, true);
    RequireHandle(part, QStringLiteral("оглавление"), name);
    return part;
}

} // namespace

// The two numberings differ, so a kind must never be passed where a mode is expected: csFilter 0
// becomes cmFilter 1, csSearch 1 becomes cmSearch 2, and csColouring 2 becomes cmColouring 0. Any
// other number falls through to colouring, so callers rule out the print sections and csAll
// beforehand.
int CondModeOfKind(int kind)
{
    return kind == csFilter ? cmFilter : kind == csSearch ? cmSearch : cmColouring;
}

QString CondPartOfKind(int kind)
{
    return kind == csFilter ? FilterPart : kind == csSearch ? SearchPart : ColourPart;
}

// ---- collections ------------------------------------------------------------

TAllCondsItem::TAllCondsItem() : Group(QString(), 0xFFFFFF, true, 0, true, false) {}

void CopyCondSetting(TCondGroup& target, const TCondGroup& source)
{
    // A copied setting must read back as its source: the used-by-default
    // flag goes with it.
    target.AssignWithName(source);
    target.DefaultScheme = source.DefaultScheme;
}

void TAllCondsItem::Assign(const TAllCondsItem& other)
{
    CopyCondSetting(Group, other.Group);
}

TCondGroup* TAllConds::Group(int index) const
{
    TAllCondsItem* item = GetItem(index);
    return item ? &item->Group : nullptr;
}

// Appends to whatever the list already holds; LoadSettings passes the list of a fresh object. The
// false given to ListChildren asks for child parts, one per named setting, where the printed
// columns ask for collections with true.
void TAllConds::LoadFromConfig(TCustomConfigBase& base, int part, int mode)
{
    for (const QString& name : ListChildren(base, part, false))
        AddGroup()->LoadFromConfig(base, part, name, mode != cmColouring, false);
}

void TAllConds::SaveToConfig(TCustomConfigBase& base, int part, int mode) const
{
    for (int i = 0; i < Count(); ++i)
        Group(i)->SaveToConfig(base, part, mode);
}

void TPrintItogItem::Assign(const TPrintItogItem& other)
{
    ColumnName = other.ColumnName;
    Totalled = other.Totalled;
}

void TPrintItogs::LoadFromConfig(TCustomConfigBase& base, int part)
{
    for (const QString& name : ListChildren(base, part, true)) {
        // The print part holds this collection beside those of the columns, and it must not turn
        // up as a column of that name.
        if (name == PrintInfo)
            continue;
        TPrintItogItem* item = Add();
        item->ColumnName = name;
        TCfgHandle coll(base, base.OpenCollection(part, name, false), true);
        // A column whose collection does not open stays in the list with Totalled at its default,
        // false.
        if (coll.IsValid())
            TCfgProps(base, coll.Get()).Bool(TotalledProp, item->Totalled);
    }
}

void TPrintItogs::SaveToConfig(TCustomConfigBase& base, int part) const
{
    for (int i = 0; i < Count(); ++i) {
        const TPrintItogItem* item = GetItem(i);
        TCfgHandle coll(base, base.OpenCollection(part, item->ColumnName, true), true);
        RequireHandle(coll.Get(), QStringLiteral("коллекцию"), item->ColumnName);
        TCfgProps(base, coll.Get()).WBool(TotalledProp, item->Totalled);
    }
}

// ---- one table form ---------------------------------------------------------

TConfigTFInfo::TConfigTFInfo(const QString& name) : Name(name) {}

// Name stays as it is because it is the key Find compares and the part name SaveSettings writes
// under. HasPrintSetup has to travel with PrintSetup, since saving skips the setup when the flag
// is false.
void TConfigTFInfo::Assign(const TConfigTFInfo& source)
{
    if (&source == this)
        return;
    Filters.Assign(source.Filters);
    Searches.Assign(source.Searches);
    Colourings.Assign(source.Colourings);
    PrintColumns.Assign(source.PrintColumns);
    PrintSetup.Assign(source.PrintSetup);
    HasPrintSetup = source.HasPrintSetup;
}

TAllConds& TConfigTFInfo::Conds(int kind)
{
    return kind == csFilter ? Filters : kind == csSearch ? Searches : Colourings;
}

// ---- the store --------------------------------------------------------------

TConfigTFInfo* TConfigTFMan::Find(const QString& alias) const
{
    // A linear search in which the first match wins, so "Orders" finds a form stored as "ORDERS".
    for (const auto& info : m_settings)
        if (info->Name.compare(alias, Qt::CaseInsensitive) == 0)
            return info.get();
    return nullptr;
}

// The vector holds pointers, so the returned address stays valid when later additions make the
// vector grow.
TConfigTFInfo* TConfigTFMan::Adopt(std::unique_ptr<TConfigTFInfo> info)
{
    m_settings.push_back(std::move(info));
    return m_settings.back().get();
}

// Compares by address, not by alias. Erasing the entry destroys the object, so the caller must
// hold no pointer to it or to its settings afterwards.
bool TConfigTFMan::Release(TConfigTFInfo* info)
{
    for (auto it = m_settings.begin(); it != m_settings.end(); ++it) {
        if (it->get() == info) {
            m_settings.erase(it);
            return true;
        }
    }
    return false;
}

void TConfigTFMan::LoadSettings()
{
    TConfigBase base;
    TCfgBaseOpen open(base, FileName, true, TypeCode);
    if (!open)
        throw EAbort();
    // Cleared only once the store is open, so a failed open leaves the earlier list untouched.
    // From here on, pointers handed out by Find, Settings or Adopt are dangling. A store without a
    // TFORMS part yields an empty list.
    m_settings.clear();
    TCfgHandle forms(base, base.OpenPart(-1, Forms, false), false);
    if (!forms.IsValid())
        return;
    for (const QString& alias : ListChildren(base, forms.Get(), false)) {
        TCfgHandle form(base, base.OpenPart(forms.Get(), alias, false), false);
        if (!form.IsValid())
            continue;
        auto info = std::make_unique<TConfigTFInfo>(alias);
        bool found = false;
        for (int kind : {csColouring, csFilter, csSearch}) {
            TCfgHandle part(base, base.OpenPart(form.Get(), CondPartOfKind(kind), false), false);
            if (!part.IsValid())
                continue;
            info->Conds(kind).LoadFromConfig(base, part.Get(), CondModeOfKind(kind));
            found = found || info->Conds(kind).Count() > 0;
        }
        TCfgHandle print(base, base.OpenPart(form.Get(), PrintPart, false), false);
        if (print.IsValid()) {
            info->PrintColumns.LoadFromConfig(base, print.Get());
            found = found || info->PrintColumns.Count() > 0;
            // HasPrintSetup records that the setup really came from the store. Without one the
            // object gets its state from SelectPrinter, and because the flag stays false, that
            // substitute is not written back by a later save.
            if (info->PrintSetup.LoadFromBase(base, print.Get())) {
                info->HasPrintSetup = true;
                found = true;
            } else {
                info->PrintSetup.SelectPrinter(false);
            }
        } else if (found) {
            info->PrintSetup.SelectPrinter(false);
        }
        // A form with neither a condition, a printed column nor a printer setup is dropped, so
        // Find returns null for it although StoresForm can still answer true.
        if (found)
            m_settings.push_back(std::move(info));
    }
}

// Rewrites one section from memory, or all of them for csAll. Parts of the form other than those
// four are left as they are.
void TConfigTFMan::SaveSettings(TConfigTFInfo& info, int section)
{
    WriteStore(FileName, [&](TConfigBase& base) {
        TCfgHandle forms(base, OpenRequired(base, -1, Forms), false);
        TCfgHandle form(base, OpenRequired(base, forms.Get(), info.Name), false);
        auto rewrite = [&](const QString& name, auto write) {
            // Deleting the part first makes the stored section equal the list in memory; otherwise
            // settings removed from the list would survive in the store.
            base.DeletePart(form.Get(), name);
            TCfgHandle part(base, OpenRequired(base, form.Get(), name), false);
            write(part.Get());
        };
        const int conds[][2] = {{csColouring, cmColouring}, {csFilter, cmFilter}, {csSearch, cmSearch}};
        for (const auto& [kind, mode] : conds) {
            if (section != kind && section != csAll)
                continue;
            const TAllConds& list = info.Conds(kind);
            rewrite(CondPartOfKind(kind), [&](int part) { list.SaveToConfig(base, part, mode); });
        }
        // Columns and printer setup share one part, and rewriting deletes it whole. Either section
        // must therefore write both, or saving the columns would lose the setup.
        if (section == csPrintColumns || section == csPrintSetup || section == csAll) {
            rewrite(PrintPart, [&](int part) {
                info.PrintColumns.SaveToConfig(base, part);
                if (info.HasPrintSetup)
                    info.PrintSetup.SaveToBase(base, part);
            });
        }
    });
}

// Replaces the one setting of that name and leaves its neighbours alone. The old entry goes first
// so that nothing of it mixes with the new one. After a rename, the entry under the former name
// remains until DeleteSetting removes it.
void TConfigTFMan::SaveCondSetting(const QString& alias, const TCondGroup& group, int kind)
{
    WriteStore(FileName, [&](TConfigBase& base) {
        TCfgHandle forms(base, OpenRequired(base, -1, Forms), false);
        TCfgHandle form(base, OpenRequired(base, forms.Get(), alias), false);
        TCfgHandle part(base, OpenRequired(base, form.Get(), CondPartOfKind(kind)), false);
        base.DeletePart(part.Get(), group.Name);
        group.SaveToConfig(base, part.Get(), CondModeOfKind(kind));
    });
}

// Opens each level without creating it, so a missing form or part simply leaves nothing to delete.
// Failures to open or close the store arrive as exceptions, not as a false result. The object in
// memory is not touched.
bool TConfigTFMan::DeleteSetting(const QString& alias, const QString& name, int kind)
{
    WriteStore(FileName, [&](TConfigBase& base) {
        TCfgHandle forms(base, base.OpenPart(-1, Forms, false), false);
        if (!forms.IsValid())
            return;
        // For csAll the whole form goes and name is not used.
        if (kind == csAll) {
            base.DeletePart(forms.Get(), alias);
            return;
        }
        TCfgHandle form(base, base.OpenPart(forms.Get(), alias, false), false);
        if (!form.IsValid())
            return;
        if (kind == csFilter || kind == csSearch || kind == csColouring) {
            TCfgHandle part(base, base.OpenPart(form.Get(), CondPartOfKind(kind), false), false);
            if (part.IsValid())
                base.DeletePart(part.Get(), name);
        } else if (kind == csPrintColumns) {
            TCfgHandle part(base, base.OpenPart(form.Get(), PrintPart, false), false);
            if (!part.IsValid())
                return;
            // A part of that name is no printed column.
            TCfgHandle sub(base, base.OpenPart(part.Get(), name, false), false);
            if (!sub.IsValid())
                base.DeleteCollection(part.Get(), name);
        }
    });
    return true;
}

// Looks for the form's part in the store itself, whatever the list in memory holds, and whether or
// not the part contains any settings.
bool TConfigTFMan::StoresForm(const QString& alias) const
{
    // A missing store holds nothing (and is not to be reported here).
    if (!QFileInfo::exists(ResolveDatFileName(FileName)))
        return false;
    TConfigBase base;
    TCfgBaseOpen open(base, FileName, false, QString());
    if (!open)
        return false;
    TCfgHandle forms(base, base.OpenPart(-1, Forms, false), false);
    if (!forms.IsValid())
        return false;
    TCfgHandle form(base, base.OpenPart(forms.Get(), alias, false), false);
    return form.IsValid();
}
