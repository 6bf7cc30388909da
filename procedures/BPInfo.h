#pragma once
// The description of one business procedure and its stored form in a
// procedure base (type "BP"): a procedure of the default group, or of no
// group, is a root part named by its alias; any other procedure is a part
// named by its alias inside a part named by its group. The procedure's part
// holds the collection "PROP" with its texts.
//
// Callers name a procedure by its full alias: the alias alone for the
// default group or a blank group, else group, "." and alias.
#include "configbase/CfgRecord.h"
#include "configbase/StoredText.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class TBPItem;

// The default group, "Основная".
const QString& BPDefaultGroup();
// Whether a group is the default one, whatever its letter case.
bool IsBPDefaultGroup(const QString& group);

// The text before the first "."; empty when there is none.
QString ExtractBPGroup(const QString& fullAlias);
// The text after the first "."; the whole text when there is none.
QString ExtractBPAlias(const QString& fullAlias);

class TBPInfoBase {
public:
    QString Alias;
    QString Group = BPDefaultGroup();
    QString Caption;
    TStoredText Text;               // lines separated by line breaks
    std::array<QString, 3> Extra;   // kept and copied, never stored
    QString ChangedBy;
    QString ChangedAt;              // "dd.mm.yyyy hh:nn:ss"

    TBPInfoBase() = default;
    TBPInfoBase(const TBPInfoBase& other) { Assign(other); }
    TBPInfoBase& operator=(const TBPInfoBase& other)
    {
        Assign(other);
        return *this;
    }
    virtual ~TBPInfoBase() = default;

    // Copies the nine texts.
    void Assign(const TBPInfoBase& other);

    QString GetFullAlias() const;
    // Alias, " (", caption, ")".
    QString GetListText() const;
    // Group, "." and alias, also for the default group.
    QString GetFullName() const;

    // The collection "PROP".
    static const TCfgRecordTable<TBPInfoBase>& Props();
};

class TBPInfo : public TBPInfoBase {
public:
    // The catalogue entry the description came from; it tells the file and
    // priority a save and a deletion go to.
    std::weak_ptr<TBPItem> Item;

    TBPInfo() = default;
    // The texts and the entry; Assign copies the texts alone.
    TBPInfo(const TBPInfo& other) = default;
    TBPInfo& operator=(const TBPInfo& other) = delete;

    // Reads the procedure of the full alias; a missing group or alias part
    // raises ECfgBase_NoPart naming it. Without "PROP" the description stays
    // as it was; a missing property leaves its field.
    void LoadFromBase(TCustomConfigBase& base, const QString& fullAlias);
    // Reads the procedure whose parts are given (an empty group: the root).
    void LoadFromParts(TCustomConfigBase& base, const QString& group, const QString& alias);
    // Writes the texts into the procedure's place, creating what it needs;
    // other properties of its "PROP" stay. Nothing is written when the store
    // gives no part.
    void SaveToBase(TCustomConfigBase& base) const;
    // Removes the procedure's part; a group part left empty goes too.
    void DeleteFromBase(TCustomConfigBase& base) const;

private:
    // The group part a procedure is stored in; empty for the root.
    QString StoredGroup() const;
};

// Every procedure of one open base, read into lists.
class TBPBox {
public:
    struct TEntry {
        QString Text;  // the list text of the description
        std::unique_ptr<TBPInfo> Info;
    };

    explicit TBPBox(TCustomConfigBase& base) : m_base(base) {}

    // Discards what was read and reads every procedure of the base.
    void Load();
    // Appends the entries of the group (whatever its case; empty: all).
    void FillList(std::vector<std::pair<QString, TBPInfo*>>& list, const QString& group) const;

    // Sorted, each group once whatever its case.
    const QStringList& Groups() const { return m_groups; }
    const std::vector<TEntry>& Items() const { return m_items; }

private:
    TCustomConfigBase& m_base;
    QStringList m_groups;
    std::vector<TEntry> m_items;
};
