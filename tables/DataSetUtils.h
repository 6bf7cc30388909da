#pragma once
// Helpers shared by the table data set and the code that uses it: its
// message box, separated texts, value lists of description fields, field
// lists and conditions for statements, and upkeep of table descriptions.
#include <QString>
#include <QStringList>
#include <QVariant>

class TDataSet;
class TField;
class TServerStoredObject;
class TTblField;
class TTblInfo;
class TTblInfoBase;

// The caption "Таблица <name>. <caption>" (the application title for a blank
// caption; no table part without a data set or name).
QString TableMessageCaption(const TDataSet* dataSet, const QString& caption);
int ShowTableMessageBox(const QString& text, const TDataSet* dataSet, const QString& caption, quint16 flags);

// Cuts the text at every separator, trims the pieces and appends them to the
// list when one is given; the number of pieces.
int SplitTrimmedText(QStringList* list, const QString& text, const QString& separator);

// Whether the description field has a value list with captions.
bool HasValueList(const TTblField* field);
// Whether the text is one of the values of the field's list (any text when
// the field has none): each line's value is the part before its tab.
bool IsInValueList(const TTblField& field, const QString& text);
// The same for a data-set field of a table data set; false for none.
bool IsInValueList(const TField* field);
// The value of the list's line that is the field's default (a field with a
// value list keeps one of its values as the default); empty when the field
// has no list or no default, or the default is no longer in the list.
QString ValueListDefaultText(const TTblField& field);

// The quoted physical names of the description's data fields joined by ",";
// auto-increment fields only when asked.
QString BuildQuotedFieldList(const TServerStoredObject& server, const TTblInfoBase* info, bool withAutoInc);
// "A=1 AND B='x'": the names split at ";", one value for one name, else the
// values in the same positions; raises "Ошибка при формировании условия
// фильтрации:\n" + the cause.
QString BuildValuesCondition(const QString& names, const QVariant& values);
// Writes the description field's default into the data-set field, also a
// read-only one: "\t<дата>\t" gives a date field today (and the time for a
// date-time field), a character field the time "hh:mm:ss", a GUID field a
// new GUID; "\t<пользователь>\t" a character field the user logged on (the
// network user for a not-null field when none); "\t<уник>\t" a new key of
// the table data set; any other text is converted. False when the value
// could not be set.
bool ApplyFieldDefault(const TTblField& described, TField& field);
// Whether the field's value changed in the current edit; a change of letter
// case alone is none.
bool IsFieldValueChanged(const TField& field);

// One line "target=source" per field both data sets have. A table data set
// as source gives its description's fields, as target its data-set fields
// when open and its description when closed. Without copyAll the
// auto-increment and server-made GUID fields are left out.
void BuildFieldAssignList(const TDataSet* source, const TDataSet* target, QStringList& list, bool copyAll);

// In every description of the table catalogue a primary index named like
// its table is renamed "PK_" + its name; a description that fails is passed
// over.
void RenameTablePrimaryKeys();

// Other indexes lose the primary key's fields at their end; whether any changed.
bool TrimPrimaryKeyFromIndexes(TTblInfo& info);
// Other indexes that end with a single auto-increment primary key field are
// no longer unique; whether any changed.
bool DropUniqueOverAutoInc(TTblInfo& info);
