// Places and the data set they are bound to: loading, writing, saving with
// the bound grids, and the key place after a post.
#include "common/FieldAccess.h"
#include "common/FieldValue.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "filters/CondMatch.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceActions.h"
#include "screenforms/PlaceControls.h"
#include "tables/XTable.h"

#include <QCoreApplication>

#include <vector>

namespace {

// Places of this group are bound by field name alone; a place of another group needs a description
// field whose Place text names it.
const QString PlaceFieldsGroup = QStringLiteral("_FIELDS");

// Letter case is ignored, as table, group and field names may be typed either way in descriptions.
bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The place's name is mostly a copy of its field's: the same text data.
bool SameHintName(const QString& a, const QString& b)
{
    // Equal size and the same data pointer mean shared text, so the characters need no comparing.
    // Otherwise the full comparison decides, and it minds letter case.
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

// Whether the description field is the one the place is bound to.
bool BindsPlace(const TTblField& field, const TMesto& place)
{
    return place.Name.Group == PlaceFieldsGroup || (!field.Place.isEmpty() && SameName(field.Place, place.FullName()));
}

// The description field of a table data set bound to the place, with its
// data-set field; null when none.
TTblField* BoundField(TXTable& table, TMesto& place)
{
    if (place.Name.FieldName.isEmpty())
        return nullptr;
    // Records are walked place by place: the field's position is kept.
    const TTblFields& fields = table.WorkingTblInfo().Fields;
    // The hint is only a guess and is checked before use: it must be in range and the field there
    // must carry the place's name. With a hint of 5 and a description of 4 fields, the name is
    // looked up again and the hint replaced. A changed description therefore costs one search and
    // gives no wrong field.
    int at = place.FieldHint;
    if (at < 0 || at >= fields.Count() || !SameHintName(fields.GetItem(at)->FieldName, place.Name.FieldName))
        place.FieldHint = at = fields.IndexOfName(place.Name.FieldName);
    TTblField* field = at < 0 ? nullptr : fields.GetItem(at);
    // Callers may use DataField of the result without testing it, since a description field with
    // no data-set field counts as unbound.
    if (!field || !field->DataField || !BindsPlace(*field, place))
        return nullptr;
    return field;
}

bool PlainWritable(const TField& field)
{
    return !field.ReadOnly && field.FieldKind() == fkData;
}

// Read-only, calculated, lookup and auto-increment fields are never written.
bool Writable(const TTblField& field)
{
    // DataField is dereferenced untested, so pass only fields that came from BoundField.
    return PlainWritable(*field.DataField) && field.ColumnKind == 0 && field.SubType != 15;
}

bool HoldsBinary(const TField& field)
{
    return field.DataType() == ftBlob;
}

// The type also carries flag bits such as vtNoData, which callers test with a mask, while whole
// types are compared for equality.
quint16 TypeOfPlace(const TMesto& place)
{
    return quint16(place.Value.GetType());
}

IMasGridControl* GridOf(const TMesto& place)
{
    // A place without a control and a place whose control is no grid both give null here.
    return dynamic_cast<IMasGridControl*>(place.Control);
}

// The value taken from a field into a place: a binary place keeps pictures
// of a non-binary field in the table's image side table.
void StoreTaken(TMesto& place, TMValue&& taken, TXTable* sideTable)
{
    // Only a binary place that receives something other than binary goes on; there the value taken
    // is not the picture but its key in the side table. It is moved from in this branch alone, so
    // it is still whole for the lookup below.
    if (TypeOfPlace(place) != vtBinary || taken.GetType() == vtBinary) {
        place.Value = std::move(taken);
        return;
    }
    ISideImages* images = TService<ISideImages>::Find();
    TMValue picture;
    if (sideTable && images && images->ReadSideImage(*sideTable, taken, picture)) {
        place.Value = picture;
        return;
    }
    // With no table, no lender or no picture under the key, the old picture must not stay. The
    // place is emptied but remains binary, so later type tests still treat it as a picture place.
    place.Value.SetEmpty(vtBinary);
}

// Carries the array's Modified flag through the place's owner and back.
class TModifiedCarrier {
public:
    // Writing may set Modified on the place's owner, while Save reads the flag of the array it
    // runs on. Copying it in first keeps a flag already raised; without an array or an owner
    // nothing is copied either way.
    TModifiedCarrier(TMesto& place, TMasOb* masOb) : m_owner(place.Owner), m_masOb(masOb)
    {
        if (m_masOb && m_owner)
            m_owner->Modified = m_masOb->Modified;
    }
    // Being a destructor, this hands the flag back on each early return of WriteToDataSet and when
    // it throws.
    ~TModifiedCarrier()
    {
        if (m_masOb && m_owner)
            m_masOb->Modified = m_owner->Modified;
    }
    TModifiedCarrier(const TModifiedCarrier&) = delete;
    TModifiedCarrier& operator=(const TModifiedCarrier&) = delete;

private:
    TMasOb* m_owner;
    TMasOb* m_masOb;
};

}  // namespace

static void LoadPlaceFromTable(TMesto& place, TXTable& table)
{
    if (TypeOfPlace(place) & vtNoData)
        return;
    // A place with no bound field is not skipped: it falls through to StoreTaken with a default
    // value and loses what it held before.
    const TTblField* field = BoundField(table, place);
    // A place takes its field's value as it stands, unless a binary place
    // reads a picture from the side table: assigned into the value held.
    if (field && (TypeOfPlace(place) != vtBinary || FieldTypeToValueType(field->DataField->DataType()) == vtBinary)) {
        AssignValueOfField(place.Value, *field->DataField);
        return;
    }
    StoreTaken(place, field ? TMValue(*field->DataField) : TMValue(), &table);
}

// --- one place ------------------------------------------------------------------------

void TMesto::LoadFromField(TDataSet* dataSet)
{
    if (TypeOfPlace(*this) & vtNoData)
        return;
    // A table goes by its description, including the Place binding and side pictures. Any other
    // data set is matched by field name only, and a missing data set or field empties the place.
    if (auto* table = dynamic_cast<TXTable*>(dataSet)) {
        LoadPlaceFromTable(*this, *table);
        return;
    }
    TMValue taken;
    if (dataSet && !Name.FieldName.isEmpty())
        if (const TField* field = dataSet->FindField(Name.FieldName))
            taken = TMValue(*field);
    StoreTaken(*this, std::move(taken), nullptr);
}

// Binds through the description passed in, not the data set's own. A place that the description
// doesn't mention keeps its value, whereas one whose field is named but absent from the data set
// is emptied.
void TMesto::LoadFromDataSet(const TTblInfoBase& info, TDataSet* dataSet)
{
    if (TypeOfPlace(*this) & vtNoData)
        return;
    QString fieldName;
    if (Name.Group == PlaceFieldsGroup) {
        fieldName = Name.FieldName;
    } else {
        for (int i = 0; i < info.Fields.Count(); ++i) {
            const TTblField& field = *info.Fields.GetItem(i);
            if (!field.Place.isEmpty() && SameName(field.Place, FullName())) {
                // The first description field naming the place wins; later duplicates are ignored.
                fieldName = field.FieldName;
                break;
            }
        }
    }
    if (fieldName.isEmpty())
        return;
    const TField* field = dataSet ? dataSet->FindField(fieldName) : nullptr;
    StoreTaken(*this, field ? TMValue(*field) : TMValue(), dynamic_cast<TXTable*>(dataSet));
}

void TMesto::CheckTextLength(const TField* field, QStringList* errors)
{
    // Without an error list nothing is cut here, so text is never shortened by this method
    // unreported. Only text places over string fields are measured.
    if (!errors || !field || field->DataType() != ftString || Value.GetType() != vtText)
        return;
    const QString text = AsText();
    if (text.size() <= field->Size())
        return;
    *errors << QString() << QStringLiteral("Длина поля ") + field->FieldName() +
                                QStringLiteral(" недостаточна для записи текста")
            << QStringLiteral("Текст длиной ") + QString::number(text.size()) +
                   QStringLiteral(" обрезан до длины поля ") + QString::number(field->Size());
    // The place itself is shortened, not just the written copy, so the two agree. For a field of
    // size 10, a text of 12 is reported with both numbers and keeps its first 10 characters; a
    // text of exactly 10 passes untouched.
    Value = TMValue(text.left(field->Size()));
}

void TMesto::WriteToDataSet(TDataSet* dataSet, TMasOb* masOb, QStringList* errors)
{
    TModifiedCarrier carrier(*this, masOb);
    const quint16 type = TypeOfPlace(*this);
    // Grid places are handled before the no-data and null tests because they write no field: their
    // part in saving is to run the validation action, which needs an array, an action and a
    // control.
    if (type == vtGridPlace) {
        if (masOb && Valid && Control) {
            TValidInfo info;
            info.Value = TMValue(true);
            info.Apply = false;
            ValidateMesto(Valid.get(), info, *this, *masOb);
        }
        return;
    }
    if ((type & vtNoData) || !dataSet)
        return;

    TField* target = nullptr;
    auto* table = dynamic_cast<TXTable*>(dataSet);
    if (table) {
        const TTblField* field = BoundField(*table, *this);
        if (!field || !Writable(*field))
            return;
        target = field->DataField;
        // A binary place over a field that is no blob goes to the image side table, which also
        // sets the key in the field. Without a lender the field is left as it is, since the
        // picture can't be stored in it.
        if (type == vtBinary && !HoldsBinary(*target)) {
            if (ISideImages* images = TService<ISideImages>::Find())
                images->WriteSideImage(*table, target->FieldName(), Value);
            return;
        }
    } else {
        // There is no description here to map other groups to fields, so only places of the fields
        // group are written.
        if (Name.Group != PlaceFieldsGroup || Name.FieldName.isEmpty())
            return;
        target = dataSet->FindField(Name.FieldName);
        if (!target || !PlainWritable(*target) || (type == vtBinary && !HoldsBinary(*target)))
            return;
    }
    // Must come before the field is set, as it may shorten Value.
    CheckTextLength(target, errors);
    SetFieldValue(target, Value, true);
}

void StoreMestoValue(TMasOb* masOb, TMesto* place, bool write, const TMValue& value)
{
    // An unknown value clears the place but keeps its type; plain assignment would turn, say, a
    // text place into an untyped one.
    if (value.GetType() == vtUnknown)
        place->Value.SetEmpty(place->Value.GetType());
    else
        place->Value = value;
    // Pictures stay in the place only and reach the table when the array is saved through
    // WriteToDataSet.
    if (!write || !masOb || !masOb->DataSet || TypeOfPlace(*place) == vtBinary)
        return;
    const TTblField* field = BoundField(*masOb->DataSet, *place);
    if (field && Writable(*field)) {
        // Editing starts only once a writable field is found, so setting an unbound place leaves
        // the record's state alone.
        StartEditing(*masOb->DataSet);
        SetFieldValue(field->DataField, place->Value, true);
    }
}

// --- the array ------------------------------------------------------------------------

const TTblInfo* TMasOb::GetTblInfo() const
{
    // The bound data set's description takes precedence over the array's own. The latter counts
    // only when there are places and it has a table name or an alias; either one is enough.
    if (DataSet)
        if (const auto* bound = dynamic_cast<const TTblInfo*>(DataSet->GetTblInfo()))
            return bound;
    if (m_tblInfo && HasPlaces() && !(m_tblInfo->TableName.isEmpty() && m_tblInfo->Alias.isEmpty()))
        return m_tblInfo.get();
    return nullptr;
}

void TMasOb::LoadValuesFrom(TDataSet* dataSet)
{
    auto* table = dynamic_cast<TXTable*>(dataSet);
    // Loading from a table also makes it the array's data set, which later saves use. A data set
    // of another kind is read without changing the binding.
    if (table && table != DataSet)
        DataSet = table;
    for (TMesto* place : PlaceList()) {
        if (table)
            LoadPlaceFromTable(*place, *table);
        else
            place->LoadFromField(dataSet);
    }
}

void TMasOb::LoadValues()
{
    // With no data set bound this still walks the places and empties those that hold data.
    LoadValuesFrom(DataSet);
}

void TMasOb::Bind(const TTblInfoBase& info, TXTable* dataSet)
{
    // The binding is replaced even by null, and the places are then loaded through the given
    // description.
    DataSet = dataSet;
    for (const auto& [key, place] : m_places)
        place->LoadFromDataSet(info, dataSet);
}

void TMasOb::BindTable(const TTblInfo& info, TDataSet* dataSet)
{
    // Places must be built from the description before they can be loaded. Unlike Bind, this
    // method assigns no DataSet itself.
    BuildPlaces(info, false);
    for (const auto& [key, place] : m_places)
        place->LoadFromDataSet(info, dataSet);
}

void TMasOb::SaveWithDataSet(TXTable* dataSet, QStringList* errors)
{
    // The data set stays bound after the save.
    DataSet = dataSet;
    Save(errors);
}

namespace {

// One entry per grid control, with the first place found holding it. Details falls as detail grids
// are written, and at zero the grid's own turn comes.
struct TGridInfo {
    IMasGridControl* Grid;
    TMesto* Place;
    int Details = 0;  // listed grids naming this one their master
    bool Done = false;
};

// The array's check runs after the handler that was there before, for the
// time of one post.
class TBeforePostCheck {
public:
    // The flag belongs to the array and outlives this object. If a save starts inside another's
    // post, the inner guard finds it set and stays inactive, so the check isn't chained twice and
    // the inner destructor doesn't remove the outer handler.
    TBeforePostCheck(TMasOb& masOb, TDataSet& dataSet, bool& installed)
        : m_dataSet(dataSet), m_installed(installed), m_active(!installed)
    {
        if (!m_active)
            return;
        m_previous = m_dataSet.BeforePost;
        auto previous = m_previous;
        m_dataSet.BeforePost = [&masOb, previous](TDataSet* dataSet) {
            if (previous)
                previous(dataSet);
            // A refusal is an exception, which leaves through Post before the record is stored.
            masOb.CheckBeforePost(dataSet);
        };
        m_installed = true;
    }
    ~TBeforePostCheck()
    {
        if (!m_active)
            return;
        m_dataSet.BeforePost = m_previous;
        m_installed = false;
    }
    TBeforePostCheck(const TBeforePostCheck&) = delete;
    TBeforePostCheck& operator=(const TBeforePostCheck&) = delete;

private:
    TDataSet& m_dataSet;
    bool& m_installed;
    bool m_active;
    std::function<void(TDataSet*)> m_previous;
};

// These conditions mirror the tests in CheckBeforePost. A test added there needs its condition
// here too, or the handler won't be installed for it.
bool NeedsPostCheck(TXTable& table)
{
    return bool(table.FilterHandler()) || table.ClientFiltering || table.FilterActive ||
           table.Restriction.HasKeyValues();
}

}  // namespace

void TMasOb::Save(QStringList* errors)
{
    TXTable* table = DataSet;
    if (!table)
        return;
    // From here on the flag reports refusal: if writing the places raises it, the record is not
    // posted and the grids are not written.
    Modified = false;
    if (table->State() != dsEdit && table->State() != dsInsert)
        table->Edit();

    // The loops run over a copy of the list, because validation and event processing below can run
    // other code while m_places would be walked.
    std::vector<TRef<TMesto>> places;
    for (const auto& [key, place] : m_places)
        places.push_back(place);

    // Calculated fields are switched off so that they aren't recomputed for each field set, then
    // invalidated once at the end. The former state is remembered so that a caller who had
    // disabled them finds them still disabled.
    const bool calcWasOn = !table->NoCalcFields;
    table->DisableCalcFields();
    try {
        for (const TRef<TMesto>& place : places) {
            // Grids wait until the record is posted and its key is known.
            if (GridOf(*place))
                continue;
            // Writing can move the array's current position, so it is put back after each place.
            const TMasObPos saved = m_pos;
            place->WriteToDataSet(table, this, errors);
            m_pos = saved;
        }
    } catch (...) {
        if (calcWasOn)
            table->EnableCalcFields();
        throw;
    }
    if (calcWasOn) {
        table->EnableCalcFields();
        table->InvalidateCalcFields();
    }

    if (!Modified) {
        // Tells a post that failed before storing the record from one that stored it and then
        // threw. In the second case the key place must still take the new key.
        const bool postedBefore = table->Posted;
        try {
            if (NeedsPostCheck(*table)) {
                TBeforePostCheck check(*this, *table, m_postCheckInstalled);
                table->Post();
            } else {
                table->Post();
            }
        } catch (...) {
            if (!postedBefore && table->Posted) {
                try {
                    SyncKeyPlace(table);
                } catch (const Exception& error) {
                    // An error of the key update is shown here and goes no further, so the rethrow
                    // below still passes on the error of the post.
                    ShowExceptionMessage(&error);
                }
            }
            throw;
        }
        // Has to run before the grids are handled: it sets KeyPlace and KeyChanged, which decide
        // whether they get a new link.
        SyncKeyPlace(table);

        std::vector<TGridInfo> grids;
        for (const TRef<TMesto>& place : places) {
            IMasGridControl* grid = GridOf(*place);
            if (!grid)
                continue;
            // Only a grid over the same table as the array saves its screen form along with it.
            if (grid->Table() == table && grid->SavesForm() && grid->Form() && grid->Form()->IsScreenForm())
                grid->Form()->SaveData();
            bool listed = false;
            for (const TGridInfo& info : grids)
                listed = listed || info.Grid == grid;
            if (!listed)
                grids.push_back({grid, place.get()});
        }
        if (KeyChanged) {
            for (TGridInfo& info : grids) {
                // Events handled while the grids take the key may set Modified, which would look
                // like a refusal, so the value from before is restored.
                const bool modified = Modified;
                info.Grid->SetKeyPlace(KeyPlace);
                QCoreApplication::processEvents();
                Modified = modified;
            }
        }
        // A master that isn't among the listed grids counts as none; otherwise its detail would
        // wait for a grid that never gets written.
        auto masterOf = [&grids](const TGridInfo& info) -> TGridInfo* {
            IMasGridControl* master = info.Grid->MasterGrid();
            for (TGridInfo& other : grids)
                if (master && other.Grid == master)
                    return &other;
            return nullptr;
        };
        for (const TGridInfo& info : grids)
            if (TGridInfo* master = masterOf(info))
                ++master->Details;
        auto write = [&](TGridInfo& info) {
            const TMasObPos saved = m_pos;
            info.Place->WriteToDataSet(table, this, errors);
            m_pos = saved;
            info.Done = true;
        };
        // Details before their masters.
        for (bool changed = true; changed;) {
            changed = false;
            for (TGridInfo& info : grids) {
                // Suppose A is master of B and B of C, listed in that order: the counts are 1, 1,
                // 0. The first pass writes C and frees B, the second writes B and frees A, the
                // third writes A, and a fourth finds nothing and ends the loop.
                if (info.Done || info.Details != 0)
                    continue;
                write(info);
                if (TGridInfo* master = masterOf(info))
                    --master->Details;
                changed = true;
            }
        }
        // Grids that name each other as master never reach zero, so they are written here in list
        // order.
        for (TGridInfo& info : grids)
            if (!info.Done)
                write(info);

        // The record is already posted, so an edit state found now was opened during the grid work
        // and is dropped, unless a grid reported Modified.
        if (!Modified && table->State() == dsEdit)
            table->Cancel();
        KeyChanged = false;
    }
    // The form is told after a refused save too, with 1 for still modified and 0 for saved; an
    // exception skips the message.
    if (OwnerForm)
        OwnerForm->PerformMessage(PlaceChangedMessage, Modified ? 1 : 0, QString());
}

// Finds the key place and its field, copies a changed key into the place and may reload the
// places. In tables of type SPR the key is the first description field; otherwise it is the place
// DOC@ID.
void TMasOb::SyncKeyPlace(TXTable* table)
{
    TDataSet* dataSet = table ? table : DataSet;
    TMesto* key = nullptr;
    TField* field = nullptr;
    if (table && table->GetTblInfo()->TableType == QLatin1String("SPR")) {
        if (table->GetTblInfo()->Fields.Count() > 0) {
            const QString name = table->GetTblInfo()->Fields.GetItem(0)->FieldName;
            key = FindMestoByField(name);
            field = table->FindField(name);
        }
    } else {
        key = FindMesto(QStringLiteral("DOC@ID"));
        if (key && dataSet && !key->Name.FieldName.isEmpty())
            field = dataSet->FindField(key->Name.FieldName);
    }
    if (key && field) {
        KeyPlace = key;
        // Compared as text. If the place shows 0 and the posted field reads 57, the place takes 57
        // and KeyChanged tells Save to relink the grids; equal texts leave both alone.
        if (field->AsString() != key->GetText()) {
            const bool modified = Modified;
            key->SetValue(TMValue(*field));
            KeyChanged = true;
            QCoreApplication::processEvents();
            Modified = modified;
            // With no control on the key place, the change is announced through the input form of
            // the first suitable active grid. One message is enough, hence the break.
            if (!key->Control) {
                const TMasObPos saved = m_pos;
                for (const auto& [name, place] : m_places) {
                    IMasGridControl* grid = GridOf(*place);
                    if (!grid || !grid->Active() || (grid->Table() && grid->Table()->KeepsOriginalTblInfo()) ||
                        !grid->Form() || !grid->Form()->IsInputForm())
                        continue;
                    grid->Form()->PerformMessage(PlaceChangedMessage, 1, key->FullName());
                    break;
                }
                m_pos = saved;
            }
        }
    }
    if (table) {
        const int mode = table->GetTblInfo()->RefreshAfterSave;
        // Reads the stored record back, so that values changed by the post itself show in the
        // places.
        if (mode == 1 || mode == 2)
            LoadValuesFrom(table);
    }
}

void TMasOb::RefreshGrids()
{
    const TMasObPos saved = m_pos;
    for (const auto& [name, place] : m_places)
        if (IMasGridControl* grid = GridOf(*place); grid && grid->Active())
            grid->Refresh();
    m_pos = saved;
}

// Refreshes the active grids over the named table, passing over the one given as except. Tables
// that keep their original description are left out even when the name matches.
void TMasOb::RefreshGridsOfTable(const QString& tableName, const IMasGridControl* except)
{
    const TMasObPos saved = m_pos;
    for (const auto& [name, place] : m_places) {
        IMasGridControl* grid = GridOf(*place);
        if (!grid || grid == except || !grid->Active() || !grid->Table())
            continue;
        TXTable* table = grid->Table();
        if (!table->KeepsOriginalTblInfo() && SameName(table->GetTblInfo()->TableName, tableName))
            grid->Refresh();
    }
    m_pos = saved;
}

// Refuses the post by throwing; returning lets it go ahead. A data set that is no table is tested
// only against its filter handler.
void TMasOb::CheckBeforePost(TDataSet* dataSet)
{
    if (!dataSet)
        return;
    if (const auto& handler = dataSet->FilterHandler(); handler && !handler(dataSet))
        throw Exception(
            QStringLiteral("Данные не удовлетворяют условию фильтрации.\nВ этом случае сохранение производить нельзя"));
    auto* table = dynamic_cast<TXTable*>(dataSet);
    if (!table)
        return;
    TRestrictInfo& restriction = table->Restriction;
    // Only the last key value is tested, as a prefix: with three values it is index 2, and for a
    // value of 12 the field text 125 passes while 21 is refused. A field that isn't found reads as
    // empty text and fails against a non-empty value.
    if (restriction.HasKeyValues() && restriction.CheckPrefix && restriction.NumKeyVals > 0) {
        const int last = restriction.NumKeyVals - 1;
        const QString value = restriction.KeyVals[size_t(last)];
        const TField* field = table->FindField(restriction.KeyFields[size_t(last)]);
        const QString text = field ? field->AsString() : QString();
        if (text.left(value.size()) != value)
            throw Exception(QStringLiteral(
                "Данные не удовлетворяют ограничению по ключу.\nВ этом случае сохранение производить нельзя"));
    }
    // The filter expression is tested on the record in memory: nothing is
    // written to find out.
    const QString notPassed =
        QStringLiteral("Данные не удовлетворяют выражению фильтра.\nВ этом случае сохранение производить нельзя");
    if (const auto& test = table->FilterTest(); test && table->ClientFiltering) {
        // The test must be bound to this table before it is asked, since Accept takes no record of
        // its own.
        test->Bind(*table);
        if (!test->Accept())
            throw Exception(notPassed);
    }
    if (table->FilterActive && table->FilterGroup.Count() > 0) {
        table->FilterGroup.BindFields(table);
        // This return ends the whole method, so a further check has to be placed above this block
        // to be reached.
        if (MatchRecord(table->FilterGroup, false))
            return;
        throw Exception(notPassed);
    }
}
