/*
 * Holds the field groups in memory as a list of code and object pairs, backed by a configuration
 * file. The first request loads the list, stored groups ahead of the built-in ones whose codes are
 * not taken. Saving and deleting change the file first and the list after it, so a file that does
 * not open leaves the list's groups as they were. Searches by code go through one helper that
 * ignores letter case. The program shares one manager, made on demand.
 */
#include "tableforms/FieldGroupMan.h"

#include "common/MessageBox.h"
#include "tableforms/ValList.h"
#include "filters/CondGroup.h"

#include "common/TextUtils.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"

namespace {

const QString kFieldGroups = QStringLiteral("FIELDGROUPS");
const QString kCommon = QStringLiteral("COMMON");

// A linear search in a vector, because the list keeps its loading order and the chooser shows it
// so; end() means no such code.
TFieldGroupList::iterator FindEntry(TFieldGroupList& list, const QString& code)
{
    return std::find_if(list.begin(), list.end(),
                        [&](const auto& entry) { return CompareTextNoCase(entry.first, code) == 0; });
}

} // namespace

void TFieldGroupInfo::Read(TCustomConfigBase& base, const QString& code, int part)
{
    Code = code;
    TCfgHandle coll(base, base.OpenCollection(part, kCommon, false), true);
    // A group without this collection keeps its code and the class defaults, so its type stays
    // 255.
    if (!coll.IsValid())
        return;
    // The property numbers are the file's format: 1 description, 2 type, 15 subtype, 3 length, 4
    // decimals. SaveGroup writes the same numbers, so both change together.
    TCfgProps p(base, coll.Get());
    p.Str(1, Description);
    p.ShortByte(2, FieldType);
    p.ShortByte(15, SubType);
    p.Long(3, Length);
    p.Long(4, Decimals);
}

void TDefGroup::AssignTo(TFieldGroupInfo& group) const
{
    group.Code = QString::fromUtf8(Code);
    group.Description = QString::fromUtf8(Description);
    group.FieldType = FieldType;
    group.SubType = SubType;
    group.Length = Length;
    group.Decimals = Decimals;
}

const std::vector<TDefGroup>& DefaultFieldGroups()
{
    // The two numbers are subtype and length: "DOLGN" has subtype 33 and length 70, while type 1
    // and no decimals come from the class.
    static const std::vector<TDefGroup> groups = {
        {"DOLGN", "название должности", 33, 70},
        {"KOD_DOLG", "код должности", 34, 17},
        {"ADR_KOD_STR", "адрес: код страны", 34, 3},
        {"ADR_STR", "адрес: название страны", 33, 40},
        {"ADR_KOD_REG", "адрес: код региона", 34, 13},
        {"ADR_REGION", "адрес: название региона", 33, 40},
        {"ADR_KOD_RAJ", "адрес: код района", 34, 3},
        {"ADR_RAJ", "адрес: название района", 33, 40},
        {"ADR_KOD_GOR", "адрес: код города", 34, 3},
        {"ADR_GOR", "адрес: название города", 33, 30},
        {"ADR_KOD_NSP", "адрес: код нас.пункта", 34, 3},
        {"ADR_NSP", "адрес: населенный пункт", 33, 30},
        {"ADR_KOD_ULC", "адрес: код улицы", 34, 4},
        {"ADR_ULC", "адрес: название улицы", 33, 40},
        {"ADR_IND", "адрес: почтовый индекс", 34, 6},
        {"ADR_DOM", "адрес: номер дома", 34, 7},
        {"ADR_KRP", "адрес: корпус", 34, 6},
        {"ADR_KVR", "адрес: номер квартиры", 34, 4},
    };
    return groups;
}

void TFieldGroupMan::Load()
{
    // Set before the reading, so a file that does not open is not tried again on each request; the
    // list then holds the built-in groups alone.
    m_loaded = true;
    // Destroys the group objects, so pointers got from FindGroup do not outlive a reload.
    m_groups.clear();
    {
        TConfigBase base;
        TCfgBaseOpen open(base, FileName, false, QStringLiteral("TT"));
        if (open) {
            TCfgHandle groups(base, base.OpenPart(-1, kFieldGroups, false), false);
            if (groups.IsValid()) {
                for (const QString& code : ListChildren(base, groups.Get(), false)) {
                    TCfgHandle part(base, base.OpenPart(groups.Get(), code, false), false);
                    auto group = std::make_unique<TFieldGroupInfo>();
                    group->Read(base, code, part.Get());
                    m_groups.emplace_back(code, std::move(group));
                }
            }
        }
    }
    // A stored group wins over a built-in one of the same code in whatever letter case: a stored
    // "dolgn" keeps "DOLGN" out.
    for (const TDefGroup& def : DefaultFieldGroups()) {
        const QString code = QString::fromUtf8(def.Code);
        if (FindEntry(m_groups, code) != m_groups.end())
            continue;
        auto group = std::make_unique<TFieldGroupInfo>();
        def.AssignTo(*group);
        m_groups.emplace_back(code, std::move(group));
    }
}

const TFieldGroupList& TFieldGroupMan::GetGroups()
{
    if (!m_loaded)
        Load();
    return m_groups;
}

// The list owns the returned object. Its address holds while the vector grows, because the pairs
// store pointers, and ends when the group is deleted or the list reloaded.
TFieldGroupInfo* TFieldGroupMan::FindGroup(const QString& code)
{
    if (IsEmptyValue(code))
        return nullptr;
    GetGroups();
    const auto it = FindEntry(m_groups, code);
    return it == m_groups.end() ? nullptr : it->second.get();
}

bool TFieldGroupMan::SaveGroup(const TFieldGroupInfo& group)
{
    TConfigBase base;
    TCfgBaseOpen open(base, FileName, false, QString());
    if (!open)
        return false;
    TCfgHandle groups(base, base.OpenPart(-1, kFieldGroups, true), false);
    TCfgHandle part(base, groups.IsValid() ? base.OpenPart(groups.Get(), group.Code, true) : -1, false);
    if (!part.IsValid())
        return true;
    // The old collection goes as a whole, so that nothing of the former definition remains beside
    // the new values.
    base.DeleteCollection(part.Get(), kCommon);
    {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), kCommon, true), true);
        if (coll.IsValid()) {
            TCfgProps p(base, coll.Get());
            p.WStr(1, group.Description);
            p.WShort(2, group.FieldType);
            p.WShort(15, group.SubType);
            p.WLong(3, group.Length);
            p.WLong(4, group.Decimals);
        }
    }
    GetGroups();
    auto it = FindEntry(m_groups, group.Code);
    if (it == m_groups.end()) {
        m_groups.emplace_back(group.Code, std::make_unique<TFieldGroupInfo>());
        it = std::prev(m_groups.end());
    }
    *it->second = group;
    return true;
}

bool TFieldGroupMan::DeleteGroup(const QString& code)
{
    TConfigBase base;
    TCfgBaseOpen open(base, FileName, false, QString());
    if (!open)
        return false;
    TCfgHandle groups(base, base.OpenPart(-1, kFieldGroups, false), false);
    if (!groups.IsValid())
        return true;
    TCfgHandle part(base, base.OpenPart(groups.Get(), code, false), false);
    if (!part.IsValid())
        return true;
    // The part was opened only to learn that it exists; its handle is released before the part is
    // deleted.
    part.Close();
    base.DeletePart(groups.Get(), code);
    // The list is not loaded for this: one not yet loaded is empty, and its later load reads the
    // file without the group.
    const auto it = FindEntry(m_groups, code);
    if (it != m_groups.end())
        m_groups.erase(it);
    return true;
}

namespace {
std::unique_ptr<TFieldGroupMan>& FieldGroupSlot()
{
    static std::unique_ptr<TFieldGroupMan> slot;
    return slot;
}
} // namespace

// A call after FreeGlobalFieldGroupMan makes a new manager that loads again; references taken
// before the freeing are dead.
TFieldGroupMan& GlobalFieldGroupMan()
{
    std::unique_ptr<TFieldGroupMan>& slot = FieldGroupSlot();
    if (!slot)
        slot = std::make_unique<TFieldGroupMan>();
    return *slot;
}

void FreeGlobalFieldGroupMan()
{
    FieldGroupSlot().reset();
}

bool TFieldGroupMan::ChooseGroup(QString& code, bool withNone, const QString& current, QObject* owner)
{
    try {
        const TFieldGroupList& groups = GetGroups();
        QStringList lines;
        // The line starts with the tab, which leaves its code column empty.
        if (withNone)
            lines << QStringLiteral("\tнет учетной группы");
        for (const auto& [groupCode, group] : groups)
            lines << groupCode + u'\t' + group->Description;
        // Carries the current code in and the chosen one out; the caller's code changes only after
        // a choice, not on a negative result or an error.
        TSelVals holder(owner);
        holder.Text = current;
        if (SelectFromValueList(lines, nullptr, &holder,
                                QStringLiteral("Выбор учетной группы\nКод группы\nОписание учетной группы"), 100) < 0)
            return false;
        code = holder.Text;
        return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}
