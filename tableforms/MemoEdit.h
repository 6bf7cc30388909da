#pragma once
// What the text-field editing windows decide without widgets: the field's
// caption and length, the status line, what Esc does, and reading and
// writing the field of the current record.
#include <QString>

class TField;
class TTblInfoBase;
class TXTable;

struct TMemoFieldInfo {
    QString Alias;
    QString Caption;
    int MaxLength = 0;  // 0: no limit
};
// The field of the description with that name (or alias): its caption and
// size; special fields of the subtypes 133 and 135 have no limit.
TMemoFieldInfo MemoFieldInfo(const TTblInfoBase& info, const QString& name);

// "Количество символов: N" and " из M" when there is a limit.
QString MemoStatusText(int length, int maxLength);

enum class TMemoEscape { Close, Undo, Ask };
// Nothing to undo closes; a text equal to the loaded one undoes the last
// edit; otherwise the user is asked whether to go back to the loaded text.
TMemoEscape MemoEscapeAction(bool canUndo, const QString& text, const QString& loaded);

// The field's text in the current record (a BLOB read for it).
QString ReadMemoField(TXTable& table, TField* field);
// Puts the text into the record, in editing unless it is edited already.
void WriteMemoField(TXTable& table, TField* field, const QString& text);
