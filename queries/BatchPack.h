#pragma once
// What the batch operations window and its settings dialog show and keep:
// the databases of the described tables with each one's chosen operations,
// the tables and server objects handed to the runner, the settings summary,
// the index check's rows in "TBLINDEX", and the dialog's selection lists.
#include "tables/BatchOperations.h"
#include "database/CallRestrCond.h"
#include "tables/TblIndexCheck.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TQueryMan;
class TTblMan;

// One database of the window and the operations chosen for it.
class TAliasItem {
public:
    explicit TAliasItem(const QString& alias) : Alias(alias) {}
    QString Alias;
    bool Reindex = false;
    bool Create = true;
    bool Restruct = true;
    bool Load = false;
    bool Proc = true;
    // Bit 0 create, 1 restructure, 2 reindex, 3 load, 4 server objects.
    std::uint8_t Operations() const;
};

class TPackModel {
public:
    struct TAliasEntry {
        QString Text;  // "ALIAS (KIND)"
        TAliasItem Item;
    };
    TBatchTableList Tables;  // "ALIAS - [caption]"
    TBatchObjectList Objects;
    std::vector<QString> ObjectCaptions;  // per object, its description
    std::vector<TAliasEntry> Aliases;
    int Selected = -1;
    bool RestructEnabled = false;

    // Fills the lists; a database the engine does not know is told once.
    // The restructuring is offered by the tool itself (restructEnabled).
    void Prepare(TTblMan& man, TQueryMan* procs, bool restructEnabled, TCallRestrCond& settings);
    TAliasItem* Current();
    QString CurrentAlias() const;
    bool CanRun();
    // The settings summary: "ручной, с итогами," and "с подтверждением".
    static QString RegimText(const TCallRestrCond& settings);
    static QString MsgText(const TCallRestrCond& settings);
    // Runs the chosen operations of the selected database.
    int Run(TXTable& table, TCallRestrCond& settings, const QString& versionText, TTblMan* man);
};

// Writes the index check's rows into a new "TBLINDEX" of the catalogue's
// description. A table holding rows is dropped only after a question that
// names their count; false when that was declined.
bool WriteIndexRemarks(TTblMan& man, const std::vector<TIndexRemark>& rows);

// An entry of the settings dialog's two selection lists.
class TChekedItem {
public:
    TChekedItem(int data, bool checked) : Data(data), Checked(checked) {}
    int Data;  // the index in the batch window's table or object list
    bool Checked;
};

// The settings dialog's state over a working copy of the settings.
class TRestrRegModel {
public:
    struct TEntry {
        QString Name;
        QString Caption;
        TChekedItem Item;
    };
    // The working copy the dialog's boxes edit; OK stores it.
    TCallRestrCond Edit;
    int Regim = 0;
    std::vector<TEntry> Tables;
    std::vector<TEntry> Procs;
    int SortColumn = 0;

    void Show(TCallRestrCond& settings, const TPackModel& pack);
    void ConditionClicked() { Regim = Edit.GetCallMode(); }
    void RegimClicked(int regim);
    // A mark set or cleared on an entry; the list's switch follows.
    void SetChecked(bool procs, int index, bool checked);
    void SetAll(bool procs, bool checked);
    // Unchecking a list's switch clears its marks.
    void SetSelect(bool procs, bool on);
    QString Counter(bool procs) const;
    void SortBy(int column);
    // OK: the settings take the dialog's values and checked entries.
    void Store(TCallRestrCond& settings, const TPackModel& pack) const;
};
