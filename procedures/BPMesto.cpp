/*
 * Shows the places of a form to a running procedure. AddMestoObjects walks the array and gives
 * each open grid table a BP_MestoDataSet variable, and each other place except a command one a
 * BP_MestoCls object and a BP_MestoProp property under its names. Writing goes through
 * MestoValueFromVar, which converts to the place's type, and StoreMestoOwnValue, which stores the
 * result. The SetValue method can also validate, and it writes to the data set; assigning the
 * property changes only the place and its control.
 */
#include "procedures/BPMesto.h"

#include "common/SysUtils.h"
#include "platform/db/DataSet.h"
#include "procedures/BPActionInfo.h"
#include "procedures/BPError.h"
#include "procedures/BPMemberOf.h"
#include "procedures/BPPrg.h"
#include "procedures/BPValueList.h"
#include "screenforms/PlaceActions.h"
#include "screenforms/PlaceControls.h"
#include "tableforms/TfCom.h"
#include "tables/XTable.h"
#include "tables/XTableGrid.h"

#include <QMetaObject>
#include <QSet>

namespace {

// Serves places whose type has no conversion of its own. Objects and arrays are refused, as a
// place holds a plain value.
TMValue PlainValue(const xVar& value)
{
    if (value.IsObject() || value.IsArray())
        throw FuncCastError();
    return VarToMValue(value);
}

class Exec_MestoFind : public TFunction {
public:
    Exec_MestoFind() : TFunction(QString(), 1) {}
    void Execute(TValueList& args, TClsObject* target) override
    {
        auto& object = MemberTarget<BP_MestoCls>(target);
        // Null means the place is bound to no field, which is reported as a parameter error. A
        // data set that is gone raises inside Field already.
        TField* field = object.Field();
        if (!field)
            RaiseParamError();
        // A miss leaves the data set where it stood.
        field->DataSet()->Locate(field->FieldName(), QVariantList{ArgText(args, 0)}, 0);
    }
};

// The grid control that shows a table form's rows repaints.
void RepaintTableControl(TDataSet* dataSet)
{
    auto* table = dynamic_cast<TXTable*>(dataSet);
    // Another kind of data set, a table without a form or a form without a grid ends in null, and
    // nothing is repainted. The call goes by method name, so the grid's widget class need not be
    // known here.
    QObject* grid = table && table->OwnerForm ? table->OwnerForm->Grid.data() : nullptr;
    if (grid)
        QMetaObject::invokeMethod(grid, "update", Qt::DirectConnection);
}

// Takes the value and, optionally, a flag that asks for validation. The order is fixed: validate,
// store in the place, write to the data set, refresh the control. Each later step reads what the
// earlier one stored.
class Exec_SetValue : public TFunction {
public:
    Exec_SetValue() : TFunction(QStringLiteral("Изменение значения"), -1) {}
    void Execute(TValueList& args, TClsObject* target) override
    {
        if (args.Count() == 0)
            RaiseParamError();
        auto& object = MemberTarget<BP_MestoCls>(target);
        TMesto& place = *object.Place();
        const quint16 type = MestoTypeOf(place);
        // A bit test, unlike the comparisons elsewhere: a place that carries this flag ignores the
        // call without an error.
        if (type & vtNoData)
            return;
        const TMValue value = MestoValueFromVar(ArgValue(args, 0), type);
        TMasOb* array = object.Array();
        if (args.Count() > 1 && ArgBool(args, 1) && place.Valid && array) {
            // The validator is given the current value first and then the proposed one. If it
            // clears Apply, nothing has been changed yet and the call simply ends.
            TValidInfo info(place.Value);
            info.Value = value;
            ValidateMesto(place.Valid.get(), info, place, *array);
            if (!info.Apply)
                return;
        }
        StoreMestoOwnValue(place, value);
        if (type != vtBinary && !place.Name.FieldName.isEmpty() && array) {
            TXTable* dataSet = array->DataSet;
            if (dataSet && dataSet->Active()) {
                // Edit is called only from another state, so a row already being edited or
                // inserted is kept as it is. The row is not posted here.
                if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
                    dataSet->Edit();
                place.WriteToDataSet(dataSet, array, nullptr);
                RepaintTableControl(dataSet);
            }
        }
        // Comes last, so that the control and whoever is notified see the new value in both the
        // place and the data set.
        if (place.Control) {
            place.Control->RefreshFromPlace();
            place.Control->NotifyPlaceChanged(place.FullName());
        }
    }
};

// The name of the table description behind a grid place's open data set.
QString DescriptionName(const TXTable& table)
{
    // Upper case makes the names comparable in the set of masters whatever their spelling.
    const TTblInfoBase* info = table.GetTblInfo();
    return info ? info->Alias.toUpper() : QString();
}

// Null for a place without a grid control, a grid without a table and a table that is closed, so
// callers need a single test.
TXTable* OpenGridTable(const TMesto& place)
{
    auto* grid = dynamic_cast<IMasGridControl*>(place.Control);
    TXTable* table = grid ? grid->Table() : nullptr;
    return table && table->Active() ? table : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- values

TMValue MestoValueFromVar(const xVar& value, quint16 type)
{
    // Nothing assigned and a string of spaces both count as blank. Two spaces give 0 for a number,
    // false for a logical and an empty date, but a text place keeps them as they are.
    const bool blank = !value.IsAssigned() || (value.IsString() && value.AsString().trimmed().isEmpty());
    switch (type) {
    case quint16(vtNumber): return TMValue(blank ? 0.0 : value.AsDouble());
    case quint16(vtText): return TMValue(value.IsAssigned() ? value.AsString() : QString());
    case quint16(vtDate): return blank ? TMValue().Clear(vtDate) : TMValue(value.AsDate());
    case quint16(vtLogical): return TMValue(blank ? false : value.AsBool());
    case quint16(vtInteger): return TMValue(blank ? 0 : value.AsInt());
    default: return PlainValue(value);
    }
}

void StoreMestoOwnValue(TMesto& place, const TMValue& value)
{
    // An empty date is not stored as a value; the place is cleared instead.
    if (MestoTypeOf(place) == quint16(vtDate) && value.IsEmptyOrNull())
        place.Value.Clear();
    else
        place.Value = value;
}

// ---------------------------------------------------------------- place object

BP_MestoCls::BP_MestoCls(TMesto* place, TMasOb* array)
    : m_place(TRef<TMesto>::Share(place)), m_array(array)
{
    AddMethod(this, QStringLiteral("Find"), new Exec_MestoFind);
    AddMethod(this, QStringLiteral("SetValue"), new Exec_SetValue);
    if (array)
        m_arrayAlive = array->LifeToken();
    TDataSet* dataSet = array ? array->DataSet : nullptr;
    // The binding is kept as data set and field name, and only when the data set really has the
    // field. Otherwise the name stays empty and Field answers null.
    if (dataSet && !place->Name.FieldName.isEmpty() && dataSet->FindField(place->Name.FieldName)) {
        m_fieldDataSet.Reset(dataSet);
        m_fieldName = place->Name.FieldName;
    }
}

TField* BP_MestoCls::Field() const
{
    if (m_fieldName.isEmpty())
        return nullptr;
    // Checked before the pointer is used, since the data set may be destroyed while the procedure
    // still holds this object. The field is looked up anew on each call, so no TField pointer can
    // go stale.
    if (m_fieldDataSet.Gone())
        RaiseDataSetClosed();
    return m_fieldDataSet.Get()->FindField(m_fieldName);
}

QString BP_MestoCls::GetTypeName() const
{
    switch (MestoTypeOf(*m_place)) {
    case quint16(vtNumber): return QStringLiteral("Вещественное");
    case quint16(vtText): return QStringLiteral("Строка");
    case quint16(vtDate): return QStringLiteral("Дата");
    case quint16(vtLogical): return QStringLiteral("Логическое");
    case quint16(vtInteger): return QStringLiteral("Целое");
    default: return QString();
    }
}

QString BP_MestoCls::GetValueText() const
{
    const TMValue& value = m_place->Value;
    switch (MestoTypeOf(*m_place)) {
    case quint16(vtNumber): return FloatToStr(value.AsFloat());
    case quint16(vtText): return value.AsString();
    case quint16(vtDate): return value.GetText();
    case quint16(vtLogical): return value.AsBool() ? QStringLiteral("да") : QStringLiteral("нет");
    case quint16(vtInteger): return QString::number(value.AsInteger());
    default: return QString();
    }
}

// ---------------------------------------------------------------- place property

void BP_MestoProp::GetValue(TClsObject*, xVar& result)
{
    const TMValue& value = m_place->Value;
    // Goes by the type of the value itself, whereas GetValueText goes by the type of the place.
    const qint16 type = value.GetType();
    // A value with no procedure counterpart cannot be read as one.
    if (type != vtNumber && type != vtText && type != vtDate && type != vtLogical && type != vtInteger)
        throw FuncCastError();
    PlaceValueToVar(value, result);
}

void BP_MestoProp::SetValue(TClsObject*, const xVar& value)
{
    TMesto& place = *m_place;
    StoreMestoOwnValue(place, MestoValueFromVar(value, MestoTypeOf(place)));
    // The control gets the text of the stored value, so it shows the converted form and not what
    // the procedure passed.
    if (place.Control)
        place.Control->SetEditText(place.AsText());
}

// ---------------------------------------------------------------- grid data set

BP_MestoDataSet::BP_MestoDataSet(TDataSet* dataSet, bool keepControls) : m_keepControls(keepControls)
{
    SetDataSet(dataSet);
    BindDataSetMembers(this);
    // Paired with EnableControls in the destructor under the same flag, so the controls are off
    // for as long as this object lives.
    if (!m_keepControls)
        dataSet->DisableControls();
}

BP_MestoDataSet::~BP_MestoDataSet()
{
    // Controls come back only on a data set that still lives.
    if (!m_keepControls)
        if (TDataSet* dataSet = DataSet())
            dataSet->EnableControls();
}

// ---------------------------------------------------------------- exposure

void AddMestoObjects(BPPrg& program, TMasOb& array)
{
    // The array's one enumeration position is shared with its look-ups.
    const TMasObPos saved = array.SavePos();
    // Masters are gathered in a pass of their own, because a master's grid may come before its
    // detail in the array and the choice for it is made when its object is created.
    QSet<QString> masters;
    array.StartEnum(QString());
    while (TMesto* place = array.NextMesto(QString())) {
        if (MestoTypeOf(*place) != vtGridPlace)
            continue;
        TXTable* table = OpenGridTable(*place);
        if (!table || !table->HasMasterDetailFilter() || !table->MasterSource)
            continue;
        if (auto* master = dynamic_cast<TXTable*>(table->MasterSource->DataSet))
            masters.insert(DescriptionName(*master));
    }

    array.StartEnum(QString());
    while (TMesto* place = array.NextMesto(QString())) {
        const quint16 type = MestoTypeOf(*place);
        if (type == vtGridPlace) {
            TXTable* table = OpenGridTable(*place);
            if (!table)
                continue;
            // Controls stay on for a table whose screen form is running and for a master of an
            // open detail table. If a filtered grid follows a table described as Orders, the set
            // holds ORDERS, and an open grid table of that description gets keep = true.
            const bool keep = (table->TableGrid && table->TableGrid->ScreenFormRunning()) ||
                              masters.contains(DescriptionName(*table));
            SetVariable(&program, place->FullName(), xVar(PBPObject(new BP_MestoDataSet(table, keep))));
            continue;
        }
        if (type == vtCommandPlace)
            continue;
        const QString name1 = place->FullName();
        const QString name2 = place->SecondName.Name.isEmpty() ? QString() : place->SecondName.GetFullName().toUpper();
        // Each name gets an object of its own over the same place, so a change through one name is
        // seen through the other. The second name is optional and is skipped when empty.
        SetVariable(&program, name1, xVar(PBPObject(new BP_MestoCls(place, &array))));
        if (!name2.isEmpty())
            SetVariable(&program, name2, xVar(PBPObject(new BP_MestoCls(place, &array))));
        AddProperty(&program, name1, new BP_MestoProp(place));
        if (!name2.isEmpty())
            AddProperty(&program, name2, new BP_MestoProp(place));
    }
    // Puts the position back for a caller that is itself in the middle of walking the array.
    array.RestorePos(saved);
}
