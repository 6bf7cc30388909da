#pragma once
// Operations over a table description that the table editor, the data-set
// layer and the table forms share: expressions checked against its fields,
// its data-set fields, engine field types mapped to description types, the
// primary key taken out of other indexes and the field search.
#include "platform/db/DataSet.h"

#include <QString>

#include <vector>

class QObject;
class TTblField;
class TTblInfo;
class TTblInfoBase;
class TTblMan;
class TTfColumn;
class TTfInfoBase;

// Compiles the expression against the description's fields through the
// data-set formula service. On success the result type (0 number, 1 text,
// 2 date, 3 logical; another leaves it) goes to resultType; on an error
// "Сообщение:  ...\nПозиция ошибки:  N" goes to errorText when one is given,
// else into an error box "Ошибка"; false then.
bool CheckTblExpression(const TTblInfoBase& info, const QString& expression, int* resultType, QString* errorText);
// Opens the formula builder over the description's fields on the
// expression through the data-set formula service. True when the user
// accepted: the expression is the builder's text and its type (0 to 3) goes
// to resultType. The builder demands requiredType (7 any type). An error is
// shown and answers false.
bool EditTblExpression(const TTblInfoBase& info, QString& expression, int* resultType, QObject* owner,
                       int requiredType = 7);

// The name under which a table form's column of kind 1 to 3 joins the
// table's fields: its own calculated name unless empty or taken, else the
// kind's prefix ("X_CALC", for decoding "_DICT_") and its position from 1.
QString FormColumnFieldName(const TTblInfoBase& info, const TTfColumn& column, int position);
// The fields a table form adds to the table's for its columns (calculated,
// lookup-table and decoding ones), as its data set has them. The type of a
// lookup-table column is its result field's in the other table (tables:
// that catalogue, the program's when none); text when that is unknown.
void AddFormColumnFields(TTblInfo& info, const TTfInfoBase& form, TTblMan* tables = nullptr);
// The two above over the table's fields with the form's columns added.
bool CheckTblExpression(const TTblInfo& info, const QString& expression, int* resultType, QString* errorText,
                        const TTfInfoBase& form, TTblMan* tables = nullptr);
bool EditTblExpression(const TTblInfo& info, QString& expression, int* resultType, QObject* owner,
                       const TTfInfoBase& form, TTblMan* tables = nullptr, int requiredType = 7);
// The two above with the scope told: the description's fields (with the
// form's columns when a form is given) only when ownFields is set, and the
// second description's fields when one is given.
bool CheckTblExpression(const TTblInfo& info, const QString& expression, int* resultType, QString* errorText,
                        const TTblInfo* second, bool ownFields, const TTfInfoBase* form = nullptr,
                        TTblMan* tables = nullptr);
bool EditTblExpression(const TTblInfo& info, QString& expression, int* resultType, QObject* owner,
                       const TTblInfo* second, bool ownFields, const TTfInfoBase* form = nullptr,
                       TTblMan* tables = nullptr, int requiredType = 7);

// A data-set field of the description: numeric a float, character a
// string, date a date, logical a boolean, GUID a string of 36, text (133)
// a string; other types none.
struct TDescFieldDef {
    QString Name;
    TFieldType Type = ftUnknown;
    int Size = 0;
};
std::vector<TDescFieldDef> CreateFields(const TTblInfoBase& info);
// The description's fields on a data set that is not open, so that
// formulas naming them compile and read empty values.
void CreateFieldsOn(TDataSet& dataSet, const TTblInfoBase& info);

// The description type of an engine field type; the subtype goes out.
// An unknown type gives 255 with subtype 0.
int MapDataSetFieldType(TFieldType type, int& subType);

// The first primary index's key list taken off the end of every other
// index ending with ";" and that list; true when any index changed.
bool RemovePrimaryKeyFromIndexes(TTblInfoBase& info);

// The first field from position `from` on whose physical name, alias or
// caption holds the text (upper-cased, blanks around it dropped); -1 none.
int FindTblField(const TTblInfoBase& info, const QString& text, int from);
