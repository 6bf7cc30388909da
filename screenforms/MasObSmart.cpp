// Arrays of places built from a table description, for procedures, print
// forms, reports and table-form events; places as formula names.
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "evaluator/EvIds.h"
#include "platform/CodePage.h"
#include "screenforms/EvIdMesto.h"
#include "screenforms/MasOb.h"
#include "screenforms/MasObRee.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

namespace {

// Group of the names made from table fields and form columns: a field SUM is found as _FIELDS@SUM.
const QString SmartFieldsGroup = QStringLiteral("_FIELDS");

// Keys of m_places and m_second are lower-case CP1251 bytes, so DOC@NOM_D and doc@nom_d meet in
// one entry. Direct access to either map must build its key here.
QByteArray SmartKey(const QString& name)
{
    return ToCp1251(LowerText(name));
}

// The base of a field place by the field's type.
QString FieldBaseName(int fieldType, int subType)
{
    switch (fieldType) {
    case 0: return QStringLiteral("PLNUM");
    case 1: return QStringLiteral("PLTEXT");
    case 2: return QStringLiteral("PLDATE");
    case 3: return QStringLiteral("PLBOOL");
    case 4: return subType == 133 ? QStringLiteral("PLTEXT") : QString();
    default: return QString();
    }
}

TMName FieldPlaceName(const QString& name, const QString& baseName, const QString& caption)
{
    return TMName(name, SmartFieldsGroup, baseName, caption.isEmpty() ? name : caption, name, QString(), name);
}

bool IsCommandType(const TMesto& place)
{
    return quint16(place.Value.GetType()) & vtNoData;
}

// The mask bit of a place type for CreateEvIds; 0 for none.
quint32 SmartTypeBit(qint16 type)
{
    switch (type) {
    case vtNumber: return 1;
    case vtText: return 2;
    case vtDate: return 8;
    case vtLogical: return 16;
    case vtInteger: return 64;
    default: return 0;
    }
}

}  // namespace

void TMasOb::AddFieldsGroup()
{
    if (!FindGroup(SmartFieldsGroup))
        AddGroup(MakeRef<TMGroup>(SmartFieldsGroup, QStringLiteral("Свободные поля таблицы")));
}

// Looks among the standard places first, then asks LoadMestoDef. An unknown name is reported in a
// message and gives null, not an exception, so the build goes on with the remaining fields. The
// result may be the standard array's own object, shared and not copied.
TRef<TMesto> TMasOb::FindNamedPlace(const TMasOb& standard, const QString& fieldName, const QString& placeName)
{
    TRef<TMesto> def = TRef<TMesto>::Share(const_cast<TMasOb&>(standard).FindMesto(placeName, false));
    if (!def)
        def = LoadMestoDef(placeName, false);
    if (!def)
        ShowMessageBox(QStringLiteral("Для поля \"") + fieldName +
                           QStringLiteral("\" неверное наименование места в массиве: \"") + placeName + u'"',
                       QString(), MB_OK);
    return def;
}

TMesto* TMasOb::TakeNamedPlace(const TRef<TMesto>& def, const QString& fieldName, const QString& caption)
{
    // A place already in the array is tied to the field again and keeps its value; if two fields
    // name DOC@NOM_D, the later one gives the field name and caption.
    const auto here = m_places.find(SmartKey(def->FullName()));
    if (here != m_places.end()) {
        TMesto* place = here->second.get();
        place->Name.FieldName = fieldName;
        place->Name.Caption = caption;
        place->Flags = def->Flags;
        return place;
    }
    // def may belong to the standard array, so these writes show there as well; the array being
    // built gets its own copy.
    def->Name.FieldName = fieldName;
    def->Name.Caption = caption;
    return AddMesto(MakeRef<TMesto>(*def));
}

void TMasOb::BuildFromTblInfo(const TTblInfo& info, int options)
{
    // A copy first: the description may be the kept one Clear empties.
    TTblInfo kept;
    kept.Assign(info);
    Clear(false);
    TMasObRee standard(ShowErrors);
    standard.CopyGroupsTo(*this);
    // Option 1 takes the standard places that hold data, and option 2 then has no effect. Without
    // option 1 the standard command places are taken instead, unless option 2 drops them: 0 gives
    // commands, 1 or 3 data, 2 neither.
    const bool dataPlaces = options & 1;
    if (!(options & 2) || dataPlaces) {
        standard.StartEnum(QString());
        while (TMesto* place = standard.NextMesto(QString())) {
            if (!place->Name.TableType.isEmpty() && place->Name.TableType != kept.TableType)
                continue;
            if (dataPlaces != IsCommandType(*place))
                AddMesto(MakeRef<TMesto>(*place));
        }
    }

    for (int i = 0; i < kept.Fields.Count(); ++i) {
        const TTblField& field = *kept.Fields.GetItem(i);
        TMesto* bound = nullptr;
        // A field bound to a standard place gets no place of its own: its _FIELDS name becomes the
        // second name of that place. If the named place isn't found, bound stays null and the
        // field is added as a free one.
        if (!field.Place.isEmpty())
            if (TRef<TMesto> def = FindNamedPlace(standard, field.FieldName, field.Place))
                bound = TakeNamedPlace(def, field.FieldName, field.Caption);
        AddFieldsGroup();
        const TMName name = FieldPlaceName(field.FieldName, FieldBaseName(field.FieldType, field.SubType), field.Caption);
        if (bound)
            AddSecondName(bound, name);
        else
            AddMesto(MakeRef<TMesto>(name, 0));
    }

    if (!(options & 4) && !TfAlias.isEmpty() && TfAlias != QStringLiteral("(нет)")) {
        TTfInfo form;
        // A form that can't be loaded is reported and its columns are skipped; the places from the
        // table fields stay and the description is still kept.
        bool loaded = false;
        try {
            TTfItemPtr item = GlobalTfMan().FindItem(TfAlias);
            if (!item)
                throw Exception(QStringLiteral("Нет табличной формы ") + TfAlias);
            GlobalTfMan().LoadTfInfoFromItem(item, form, false, false, false);
            loaded = true;
        } catch (const Exception& error) {
            ShowExceptionMessage(&error);
        }
        for (int i = 0; loaded && i < form.Columns.Count(); ++i) {
            try {
                const TTfColumn& column = *form.Columns.GetItem(i);
                const TTblField* field = column.ColumnKind == 0 ? kept.FindField(column.FieldName) : nullptr;
                if (field && !field->Place.isEmpty()) {
                    TRef<TMesto> def = FindNamedPlace(standard, field->FieldName, field->Place);
                    if (def) {
                        if (m_places.contains(SmartKey(def->FullName())))
                            TakeNamedPlace(def, field->FieldName, field->Caption);
                        else
                            TakeNamedPlace(def, field->FieldName, column.Caption);
                    }
                    continue;
                }
                AddFieldsGroup();
                const bool calculated = column.ColumnKind != 0;
                const QString baseName = calculated ? FieldBaseName(column.ResultType, 0)
                                         : field    ? FieldBaseName(field->FieldType, field->SubType)
                                                    : QString();
                const QString name = calculated ? column.CalcName : column.FieldName;
                if (name.isEmpty())
                    continue;
                // A free field already placed by the loop above takes the column's caption rather
                // than getting a second place.
                if (TMesto* here = FindMesto(SmartFieldsGroup + u'@' + name, false)) {
                    here->Name.FieldName = name;
                    here->Name.Caption = column.Caption;
                } else {
                    AddMesto(MakeRef<TMesto>(FieldPlaceName(name, baseName, column.Caption), 0));
                }
            } catch (const Exception& error) {
                ShowExceptionMessage(&error);
            }
        }
    }
    KeepTblInfo(kept);
}

void TMasOb::BuildSmart(const QString& tableAlias, int options)
{
    // With no alias the table comes from DataSet, which must be set and carry a TTblInfo;
    // Clear(false) in the build leaves that data set in place.
    if (tableAlias.isEmpty()) {
        if (!DataSet)
            throw Exception(QStringLiteral("Не задана таблица при вызове функции BuildSmart"));
        const auto* info = dynamic_cast<const TTblInfo*>(DataSet->GetTblInfo());
        if (!info)
            throw Exception(QStringLiteral("Не задана таблица TXTable при вызове функции BuildSmart"));
        BuildFromTblInfo(*info, options);
        return;
    }
    TTblInfo info;
    GlobalTblMan().FillTblInfo(tableAlias, info, 0);
    BuildFromTblInfo(info, options);
}

void TMasOb::LoadSmart(TDataSet* dataSet, int options)
{
    if (!dataSet)
        dataSet = DataSet;
    auto* table = dynamic_cast<TXTable*>(dataSet);
    if (!table)
        throw Exception(QStringLiteral("Не задана таблица при вызове функции LoadSmart"));
    DataSet = table;
    const auto* info = dynamic_cast<const TTblInfo*>(table->GetTblInfo());
    // An array that already has places isn't rebuilt. Option 4 is forced, so a build from here
    // doesn't read the table form; option 8 below stops before the values are loaded.
    if (!HasPlaces() && info)
        BuildFromTblInfo(*info, options | 4);
    if (options & 8)
        return;
    const TTblInfoBase& description = *table->GetTblInfo();
    for (const auto& [key, place] : m_places)
        place->LoadFromDataSet(description, table);
}

void TMasOb::Clear(bool freeDataSet)
{
    ReleaseAllPlaces();
    if (freeDataSet) {
        delete DataSet;
        DataSet = nullptr;
    }
    m_tblInfo.reset();
    Modified = false;
}

void TMasOb::ClearValues()
{
    // Emptying with the value's own type keeps a date a date; command places hold no value and are
    // left alone.
    for (const auto& [key, place] : m_places)
        if (!IsCommandType(*place))
            place->Value.SetEmpty(place->Value.GetType());
    Modified = false;
}

void TMasOb::AddSecondName(TMesto* place, const TMName& name)
{
    // Both maps share the one place. When a second field is bound to it, SecondName holds the
    // later name, while the earlier key in m_second still leads here.
    place->SecondName = name;
    m_second.insert_or_assign(SmartKey(name.GetFullName()), TRef<TMesto>::Share(place));
}

TEvIdsBF* TMasOb::CreateEvIds(bool copyValues, quint32 typeMask, bool useMask, bool usePrefix, bool noUnderscore,
                              bool noSecondNames)
{
    const QString prefix = PrintPrefix();
    const TTblInfo* info = GetTblInfo();
    if (!usePrefix || prefix.isEmpty() || !info)
        return CreateEvIds(copyValues, typeMask, useMask, noSecondNames);

    auto scope = std::make_unique<TEvIdsBF>(QString(), QString());
    // With prefix A and field SUM_D the names are _A@SUM_D and _A.SUM_D, or A@SUM_D and A.SUM_D
    // when noUnderscore is set.
    const QString head = (noUnderscore ? QString() : QStringLiteral("_")) + prefix;
    const TEvGroup evGroup(info->Caption, 4);
    const TMasObPos saved = m_pos;
    for (const auto& [key, ref] : m_places) {
        const TMesto& place = *ref;
        const quint32 bit = SmartTypeBit(place.Value.GetType());
        if (!bit || (useMask && !(typeMask & bit)))
            continue;
        TMValue value = place.Value;
        if (!copyValues) {
            value.SetEmpty(value.GetType());
            value.Defined = false;
        }
        const Number_Value number(value);
        scope->AddId(new TEvIdMesto(head + u'@' + place.Name.FieldName, head + u'.' + place.Name.FieldName, number,
                                    place.Name.Caption, evGroup));
    }
    m_pos = saved;
    // The caller takes ownership here; until this point the unique_ptr frees the names if an
    // exception passes.
    return scope.release();
}

TEvIdsBF* TMasOb::CreateEvIdsOfTypes(const QList<int>& types, bool copyValues, bool usePrefix, bool noUnderscore)
{
    // Turns field type codes into the bits of SmartTypeBit: 0 and 2 give 1 | 8 = 9. An empty list
    // gives mask 0 with the mask in force, so a prefixed call yields no names. Bit 32 and the
    // 0x8000 codes match no type in SmartTypeBit.
    quint32 mask = 0;
    for (int type : types) {
        switch (type) {
        case 0: mask |= 1; break;
        case 1: mask |= 2; break;
        case 2: mask |= 8; break;
        case 3: mask |= 16; break;
        case 8: mask |= 64; break;
        case 0x8000: case 0x8001: case 0x8002: mask |= quint32(type); break;
        default: mask |= 32; break;
        }
    }
    return CreateEvIds(copyValues, mask, true, usePrefix, noUnderscore, false);
}
