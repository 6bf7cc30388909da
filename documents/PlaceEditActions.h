#pragma once
// The actions that give places bound to a data-set field the field's own
// behaviour: its choice (MasEditSpr), its lookup check (MasEditValid,
// MasOtherValid) and its allowed values (MasEditValList).
#include "common/FieldAccess.h"
#include "common/Service.h"

#include <QString>
#include <QStringList>

class TMasOb;
class TMesto;
class TTblField;
class TXTable;

// The choice a table data set offers for a field; the table data set's
// choice lends it.
class IFieldChoice {
public:
    static QString ServiceName() { return QStringLiteral("Выбор значения поля таблицы"); }
    // Lent by the table data set's choice when it comes; until then the
    // place-edit choice refuses with this service's message.
    static constexpr bool Optional = true;
    virtual ~IFieldChoice() = default;
    // Whether the field offers a reference book or value list.
    virtual bool HasFieldChoice(TXTable& table, const TTblField& field) = 0;
    // Whether the description carries a list of allowed values to choose from.
    virtual bool HasValueList(const TTblField& field) = 0;
    // Runs the field's choice; true when a value was chosen, the fields it
    // changed (the field's own included) into the list.
    virtual bool LookupFieldValue(TXTable& table, TField* field, QStringList* changed) = 0;
};

// The allowed values of the field a place edit is bound to.
class TValList {
public:
    int Index = -1;  // -1: the current value is not among the values
    QString FieldName;
    QStringList Values;

    void Reload(const TMesto& place, TMasOb& masOb);
    // The value after the current one, from the first again after the last.
    QString Next(const TMesto& place, TMasOb& masOb);
    QString First(const TMesto& place, TMasOb& masOb);
};

// The bodies of the actions; the field description is optional.
bool RunMasEditChoice(TF7Info& info, TMesto& place, TMasOb& masOb, TTblField* field = nullptr);
void ValidateByTable(TValidInfo& info, TMesto& place, TMasOb& masOb, TTblField* field = nullptr);
void RunMasOtherValid(TValidInfo& info, TMesto& place, TMasOb& masOb);
void RunMasEditValList(TF7Info& info, TMesto& place, TMasOb& masOb);

// The place bound to a data-set field: the place its description names,
// else "_FIELDS@" + the field's name.
TMesto* PlaceOfField(TMasOb& masOb, const QString& fieldName);

// Records the value as the chosen value of the place's edit, its changed
// fields forgotten; false when the place's control is no place edit.
bool SetMasEditChosenValue(TMesto* place, const TMValue& value);
