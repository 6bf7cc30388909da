#pragma once
// The table-form settings of one workplace store ("Config.dat"): per table
// form its named filter, search and colouring settings, which printed
// columns are totalled and the printer and page setup of its printout.
// The model reads all of them, and writes them back per section, one
// named setting at a time, or deletes them.
#include "configbase/CfgRecordIO.h"
#include "filters/CondGroup.h"
#include "reports/PrtInfo.h"

#include <QString>

#include <memory>
#include <vector>

class TCustomConfigBase;

// Condition modes of the store's condition settings.
enum : int { cmColouring = 0, cmFilter = 1, cmSearch = 2 };
// Kind numbers of the model's own operations (sections of SaveSettings).
enum : int { csFilter = 0, csSearch = 1, csColouring = 2, csPrintColumns = 3, csPrintSetup = 4, csAll = 5 };

// The whole setting, name and used-by-default flag included.
void CopyCondSetting(TCondGroup& target, const TCondGroup& source);

// One saved setting: a condition group.
class TAllCondsItem {
public:
    TAllCondsItem();
    TCondGroup Group;
    // The whole setting, name and used-by-default flag included.
    void Assign(const TAllCondsItem& other);
};

class TAllConds : public TCfgItems<TAllCondsItem> {
public:
    TCondGroup* AddGroup() { return &Add()->Group; }
    TCondGroup* Group(int index) const;
    void LoadFromConfig(TCustomConfigBase& base, int part, int mode);
    void SaveToConfig(TCustomConfigBase& base, int part, int mode) const;
};

// One printed column.
class TPrintItogItem {
public:
    QString ColumnName;
    bool Totalled = false;
    void Assign(const TPrintItogItem& other);
};

class TPrintItogs : public TCfgItems<TPrintItogItem> {
public:
    void LoadFromConfig(TCustomConfigBase& base, int part);
    void SaveToConfig(TCustomConfigBase& base, int part) const;
};

// The settings of one table form.
class TConfigTFInfo {
public:
    explicit TConfigTFInfo(const QString& name);

    QString Name;
    TAllConds Filters;
    TAllConds Searches;
    TAllConds Colourings;
    TPrintItogs PrintColumns;
    TPrtInfo PrintSetup;
    bool HasPrintSetup = false;

    // Everything but the name.
    void Assign(const TConfigTFInfo& source);
    // The collection of a condition kind (csFilter, csSearch, csColouring).
    TAllConds& Conds(int kind);
    const TAllConds& Conds(int kind) const { return const_cast<TConfigTFInfo*>(this)->Conds(kind); }
};

// The condition mode and the part name of a condition kind.
int CondModeOfKind(int kind);
QString CondPartOfKind(int kind);

class TConfigTFMan {
public:
    TConfigTFMan() = default;
    TConfigTFMan(const TConfigTFMan&) = delete;
    TConfigTFMan& operator=(const TConfigTFMan&) = delete;

    QString FileName;

    // The forms with settings, in the store's order.
    int Count() const { return static_cast<int>(m_settings.size()); }
    TConfigTFInfo* Settings(int index) const { return m_settings[static_cast<std::size_t>(index)].get(); }
    // The settings of the alias (without regard to case, as the store
    // names its parts), or null.
    TConfigTFInfo* Find(const QString& alias) const;
    // Takes an object in (an added form); the model owns it from then on.
    TConfigTFInfo* Adopt(std::unique_ptr<TConfigTFInfo> info);
    // Releases the object; false when the model does not hold it.
    bool Release(TConfigTFInfo* info);

    // A store that does not open ends the run silently (EAbort).
    void LoadSettings();
    // Writing raises the store's error when it does not open for writing:
    // a command must not count as done when nothing was written.
    void SaveSettings(TConfigTFInfo& info, int section);
    void SaveCondSetting(const QString& alias, const TCondGroup& group, int kind);
    bool DeleteSetting(const QString& alias, const QString& name, int kind);
    // Whether the store holds a part for the table form.
    bool StoresForm(const QString& alias) const;

private:
    std::vector<std::unique_ptr<TConfigTFInfo>> m_settings;
};
