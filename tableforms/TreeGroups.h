#pragma once
// Keeping the groups of a tree in order: the group codes a new record gets
// from the selected group, the checks of a changed group code and of a
// deleted group row, full paths of records of a tree not shown, and a text
// written into a field by the field's type.
#include "tableforms/TreeSelection.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TField;
class TGroupNode;
class TGroupTree;
class TTreeInfoItem;
class TXTable;

// The code each group field of a new record gets, from the last field to
// the first: a field whose kind differs from the selected group's takes the
// nearest group above of its kind (or of none), none when the walk reaches
// the top group node; the first field that serves the group ends the visit.
struct TGroupCodeAssignment {
    int Field = 0;
    std::optional<QString> Code;  // none: the walk found no group of its kind
};
std::vector<TGroupCodeAssignment> NewRecordGroupCodes(const TGroupTree& tree, const TGroupNode* selected,
                                                      const TTreeGroupFields& fields, const QString& topGroupCode);

// The checks of a mode-1 tree's code field on the table's database, codes
// bound as ":cod". Each answers the error text, empty when the change may go.
struct TCodeCheck {
    QString Table;       // physical table name
    QString GroupField;  // the tree's group field
    QString CodeField;   // the tree's own code field
    bool NumericCode = false;
    QString GroupMessage;
    QString DupCodeMessage;
};
// A changed code: refused while records stand in the old group (not when
// inserting), when another record has the new one, or when it is empty.
QString CheckCodeChange(TXTable& table, const TCodeCheck& check, const QString& remembered, const QString& code,
                        bool inserting);
// A deleted group row: refused while records stand in its group.
QString CheckGroupDelete(TXTable& table, const TCodeCheck& check, const QString& code);
// "PARENT" removing a group: refused while records stand in it.
QString CheckGroupRemoval(TXTable& table, const TCodeCheck& check, const QString& code);
// Records in the group of the code, counted by a bound statement.
int CountGroupMembers(TXTable& table, const TCodeCheck& check, const QString& code);

// The full path of a record in the tree shown: the codes of its groups
// from the top down, then its own code.
QString RecordPath(const TGroupTree& tree, const QString& groupCode, const QString& code, const QString& separator);

// The full path of the current record for a tree not shown: the trimmed
// code replaces the text after the last separator (the whole text without one).
QString ReplacePathTail(const QString& path, const QString& code, const QString& separator);

// Digits go as text; else by the description type: character and special
// as text, date read from the text, logical its first character; a numeric
// field keeps its value.
void SetFieldFromText(TXTable& table, TField& field, const QString& text);

// A new record placed at the top group of every tree of the description
// but the shown one and those switched off; a text code too long for its
// field goes in as one blank.
class TTreeInfoItems;
void SetOtherTreesTopGroups(TXTable& table, const TTreeInfoItems& trees, const TTreeInfoItem* shown);

// The target of a dropped row among the group fields (filter mechanism with
// kinds): the last field that serves the target's kind, -1 when none does
// ("Выбранная группа не подходит по типу"), -2 when a field already holds the
// code (nothing to do).
int DropTargetField(const TTreeGroupFields& fields, const QStringList& currentCodes, const QString& code,
                    const QString& kind);

// The grid column a new record starts in: the first shown, writable column
// that is none of the tree's own fields, counted among the shown columns;
// 0 when there is none.
class TTfColumns;
int NewRecordColumn(const TTfColumns& columns, const QStringList& treeFields);

// "kfg_MoveTo": with it on (the default), a tree whose "MOVE_TO" is not
// offered lets no node be dragged either.
class TDescript;
TDescript& MoveToDescript();
bool TreeDragOff(bool moveToOffered);
