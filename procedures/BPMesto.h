#pragma once
// The common places of the calling form as names of a procedure: a place's
// name alone reads and writes its value, the same name before a dot reaches
// an object with "Find" and "SetValue", and a grid place is an "SQL" object
// over the grid's own data set. Procedure text cannot make these objects.
#include "common/MValue.h"
#include "procedures/BPDataSet.h"
#include "screenforms/MasOb.h"

#include <memory>

class BPPrg;
class TDataSet;
class TField;

// The object of one data place.
class BP_MestoCls : public TClsObject {
public:
    BP_MestoCls(TMesto* place, TMasOb* array);

    QString GetTypeName() const override;
    QString GetValueText() const override;

    TMesto* Place() const { return m_place.get(); }
    // The array while it lives; none once its form has gone.
    TMasOb* Array() const { return m_arrayAlive.expired() ? nullptr : m_array; }
    // The data-set field bound to the place, looked up again at each use so
    // that a field of a data set that went away is never reached; none
    // without one.
    TField* Field() const;

private:
    TRef<TMesto> m_place;
    TMasOb* m_array;
    std::weak_ptr<const void> m_arrayAlive;
    TDataSetWatch m_fieldDataSet;
    QString m_fieldName;
};

// The property under a place's names: its value, read and written.
class BP_MestoProp : public TProperty {
public:
    explicit BP_MestoProp(TMesto* place) : m_place(TRef<TMesto>::Share(place)) {}
    void GetValue(TClsObject* target, xVar& result) override;
    void SetValue(TClsObject* target, const xVar& value) override;

private:
    TRef<TMesto> m_place;
};

// The data-set object of a grid place: works on the grid's data set, never
// closes it, and holds its controls off for as long as it lives unless told
// to keep them.
class BP_MestoDataSet : public BP_DataSet {
public:
    BP_MestoDataSet(TDataSet* dataSet, bool keepControls);
    ~BP_MestoDataSet() override;
    bool KeepsControls() const { return m_keepControls; }

private:
    bool m_keepControls;
};

// The place's value type with the bit of non-data kinds kept.
inline quint16 MestoTypeOf(const TMesto& place)
{
    return quint16(place.Value.GetType());
}

// A procedure value as the value of a place of that type: the place keeps
// its type; an empty value or blank text into a date is the empty date.
TMValue MestoValueFromVar(const xVar& value, quint16 type);
// Stores the value into the place: an empty value into a date place empties
// the date of its own type.
void StoreMestoOwnValue(TMesto& place, const TMValue& value);

// Makes the places of the array names of the program.
void AddMestoObjects(BPPrg& program, TMasOb& array);
