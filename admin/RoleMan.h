#pragma once
// The role catalogue over one roles file ("ROLES.DAT", type "RO"): the part
// "Roles" holds one part per role, named by its designation, with one
// collection of the same name. Only the list of roles is kept; a role's
// description is read from the file, and written back into it, at once.
// A file of the earlier layout (the collections directly below "Roles") is
// converted when it is loaded.
//
// Entries are shared: an entry handed out stays valid for as long as its
// holder keeps it; a load reads the file aside and puts the result in place
// at the end.
#include "configbase/CfgRecord.h"
#include "platform/Exception.h"

#include <QHash>
#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TConfigBase;
class TRoleItem;
using TRoleItemPtr = std::shared_ptr<TRoleItem>;

class EXRoleError : public Exception {
public:
    explicit EXRoleError(const QString& message) : Exception(message) {}
    // A message of the string table, its "%s" places filled in order.
    EXRoleError(int ident, const QStringList& args);
};

// Message 15043 of the string table.
constexpr int RLS_NoRoleInfo = 15043;

class TRoleInfo {
public:
    bool IsNew = true;
    // The catalogue entry this description belongs to (unused in an entry's own).
    TRoleItemPtr Item;
    QString RoleName;  // the designation, compared without regard to case
    QString RoleDesc;
    QString ADGroup;
    bool Enabled = true;
    QString ChangedBy;
    QString ChangedAt;

    // Every field but Item.
    void Assign(const TRoleInfo& source);
    // Empties the texts and switches the role on; IsNew and Item stay.
    void SetDefaults();
    // Reads the collection named by the designation below the part: false
    // when it is absent, with only RoleName changed.
    bool ReadFrom(TCustomConfigBase& base, int parentPart, const QString& name);
    // Writes the collection named by RoleName below the part; clears IsNew.
    void WriteTo(TCustomConfigBase& base, int parentPart);

    // The stored collection.
    static const TCfgRecordTable<TRoleInfo>& Props();
};

class TRoleItem {
public:
    TRoleItem() = default;
    virtual ~TRoleItem() = default;
    TRoleItem(const TRoleItem&) = delete;
    TRoleItem& operator=(const TRoleItem&) = delete;

    TRoleInfo Info;

    void Assign(const TRoleItem& source) { Info.Assign(source.Info); }
};

struct TRoleListEntry {
    QString Text;
    TRoleItemPtr Item;
};
using TRoleList = std::vector<TRoleListEntry>;

class TRoleCollect {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TRoleItemPtr GetItem(int index) const;
    void SetItem(int index, const TRoleItem& source);
    int IndexOf(const TRoleItem* item) const;
    // A new entry with the default description, counting as new.
    TRoleItemPtr Add();
    void Remove(const TRoleItemPtr& item);
    // The first entry of the designation, whatever the letter case.
    TRoleItemPtr Find(const QString& name) const;
    void NamesChanged() { m_indexValid = false; }

private:
    std::vector<TRoleItemPtr> m_items;
    mutable QHash<QString, TRoleItemPtr> m_index;
    mutable bool m_indexValid = false;
};

class TRoleMan {
public:
    TRoleMan();
    virtual ~TRoleMan();
    TRoleMan(const TRoleMan&) = delete;
    TRoleMan& operator=(const TRoleMan&) = delete;

    // Reads the list of roles, converting a file of the earlier layout. A
    // file that does not open raises an error naming it, and the catalogue
    // keeps what it had.
    void Load();
    bool IsLoaded() const { return m_loaded; }

    TRoleCollect& GetItems();
    TRoleItemPtr FindRole(const QString& name);
    // Lines of the designations (with " - [description]" on request), each
    // carrying its entry; nothing for a null list.
    void FillRoleList(TRoleList* list, bool withDescription);

    // The stored description of the designation; 15043 for an unknown one.
    void ReadRole(const QString& name, TRoleInfo& info);
    // Writes the description into the file (a rename removes the old part)
    // and into its entry.
    void SaveRole(TRoleInfo& info);
    // Removes a stored role from the file and the entry from the catalogue.
    void DeleteRole(const TRoleItemPtr& item);
    // The defaults for a new entry without designation, else the stored
    // description of the entry's designation.
    void LoadRoleInfo(const TRoleItemPtr& item, TRoleInfo& info);

    // The role list window ("Менеджер ролей"): the master, or with a place
    // for it the choice of one designation; false when cancelled.
    // With a list and the import flag: the view-only chooser of several
    // roles of this file, their designations appended to the list.
    bool ExecuteMaster(QString* selected = nullptr, QStringList* selectedList = nullptr, bool import = false);
    // The editor of the entry ("Описание роли"), of the given description
    // when there is one; true when the role was saved.
    bool EditRole(const TRoleItemPtr& item, bool readOnly, TRoleInfo* info = nullptr);

    // Error box captioned "Менеджер ролей".
    static void ShowRoleError(const QString& text);

    // "ROLES.DAT" of the current folder until the configuration gives one.
    QString FileName;
    QString ImportFolder;
    // The file opened read-only at the last load.
    bool ReadOnly = false;
    // The open list window refreshes its current line after a save.
    std::function<void()> OnSaved;

private:
    void EnsureLoaded();
    void OpenFile(TConfigBase& base, bool forWriting);
    void ReadStored(const QString& name, TRoleInfo& info);
    TRoleItemPtr ResolveItem(const TRoleInfo& info);

    TRoleCollect m_items;
    bool m_loaded = false;
};

Q_DECLARE_METATYPE(TRoleItemPtr)

// The program's catalogue: made on first use, freed at exit.
TRoleMan& GlobalRoleMan();
void FreeGlobalRoleMan();
