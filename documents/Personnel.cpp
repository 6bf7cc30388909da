/*
 * Finds an employee by personnel number, either by checking a given one or by letting the user
 * pick, and copies the record into a group of places and the caller's list. PersonnelNumberLookup
 * starts Choose or Check, which hand back the open table through a unique_ptr, and Fill then reads
 * the record from it. The items of a TKadryInfo steer the copying: each names a field to read and
 * the suffix of the place that takes it. An empty number passes the check without a table, and
 * Fill then empties the places.
 */
#include "documents/Personnel.h"

#include "admin/BranchData.h"
#include "common/MessageBox.h"
#include "documents/LookupSupport.h"
#include "documents/PlaceEditActions.h"
#include "platform/Exception.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceFieldWrite.h"
#include "tableforms/PositionParams.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfOpen.h"
#include "tables/RestrictInfo.h"
#include "tables/TblMan.h"

namespace {

const QString kKadry = QStringLiteral("KADRY");
const QString kCaption = QStringLiteral("Проверка табельного номера");

QString FieldText(const TXTable* table, const char* alias)
{
    const TField* field = table ? FieldOfAlias(*table, QLatin1String(alias)) : nullptr;
    return field ? field->AsString() : QString();
}

// A missing field, a null and a text of blanks count alike, so ItemValue builds the name in all
// three cases.
bool EmptyField(const TField* field)
{
    return !field || field->IsNull() || field->AsString().trimmed().isEmpty();
}

// What the item of the field name receives from the record: the built
// names stand in for empty name fields. False when there is nothing.
bool ItemValue(const TXTable& table, const QString& name, const TField* field, TMValue& value)
{
    // A stored FAMALIO wins; the short name is built from FAMALY and IMY_OT when it is absent or
    // blank.
    if (name == QLatin1String("FAMALIO") && EmptyField(field)) {
        value = TMValue(ShortPersonName(FieldText(&table, "FAMALY"), FieldText(&table, "IMY_OT")));
        return true;
    }
    if ((name == QLatin1String("PYR3") || name == QLatin1String("FULLNAME")) && EmptyField(field)) {
        value = TMValue(FieldText(&table, "FAMALY") + u' ' + FieldText(&table, "IMY_OT"));
        return true;
    }
    if (!field)
        return false;
    value = TMValue(*field);
    return true;
}

bool OfOtherBranch(const TXTable& table)
{
    // Without a branch field or with branches switched off no record can belong to another branch,
    // and the same holds when the current code stands for all branches. Otherwise the trimmed
    // codes are compared.
    if (!table.GetTblInfo()->FindField(QLatin1String(kBranchField)) || !TBranchData::GetInstance().IsEnabled())
        return false;
    const QString branch = GetCurrentBranchCode().trimmed();
    if (branch == QLatin1String(kAllBranchesCode))
        return false;
    const TField* field = table.FindField(QLatin1String(kBranchField));
    return field && field->AsString().trimmed() != branch;
}

void Fill(const QString& number, TXTable* table, TMasOb* places, const QString& group, int mode, TKadryInfo& list,
          bool external, int setFlag)
{
    const bool write = setFlag != 0;
    // The table is null here when the number is empty, because Check then returns before making
    // one.
    if (mode < 0 && places) {
        if (TMesto* key = places->FindMesto(group + QStringLiteral("@TAB_N"))) {
            StoreMestoValue(places, key, false, TMValue(number));
            WritePlaceValueToField(*places, *key, table, TMValue(number));
        }
    }
    for (int i = 0; i < list.Count(); ++i) {
        TKIParam* item = list.GetItem(i);
        const QString name = item->Name();
        const TField* field = !number.isEmpty() && table ? FieldOfAlias(*table, name) : nullptr;
        TMValue value;
        // ItemValue puts one value into both targets: the list below and the place further down.
        // The list is touched when it came from the caller, and an item without a value keeps what
        // it held.
        const bool hasValue = !number.isEmpty() && table && ItemValue(*table, name, field, value);
        if (external && hasValue)
            item->SetValue(value.AsVariant());
        // These three names can be built without a field of their own, so they pass the test below
        // even when the table lacks the field. Other items without a field leave their places as
        // they are, unless the number is empty.
        const bool named = name == QLatin1String("FAMALIO") || name == QLatin1String("FULLNAME") ||
                           name == QLatin1String("PYR3");
        if (!places || !(field || number.isEmpty() || named))
            continue;
        TMesto* place = places->FindMesto(group + u'@' + item->Suffix);
        if (!place || (mode == 3 && !IsEmptyValue(place->Value)))
            continue;
        // For an empty number an empty value is stored, which clears the group after the number
        // was deleted; mode 3 has skipped the places with a value by then.
        StoreMestoValue(places, place, write, number.isEmpty() ? TMValue() : value);
    }
}

bool Choose(QString& number, TMasOb* places, QString group, int mode, const TMValue* keySource,
            std::unique_ptr<TXTable>& table)
{
    // Returning before the table is made leaves the number, the places and the list untouched.
    if (mode > 3)
        return false;
    table = std::make_unique<TXTable>();
    TPositionParams position;
    TRestrictParam restriction;
    QString form = kKadry;
    // Agents get a form of their own if the catalogue has it; otherwise the general form serves
    // them too.
    if (group == QLatin1String("AGENT") && GlobalTfMan().FindItem(QStringLiteral("KADRY_MOL"))) {
        form = QStringLiteral("KADRY_MOL");
        restriction.Caption = QStringLiteral("Физические лица - агенты");
    }
    // The key source goes first; without one the group's TAB_N place gives the row to start from,
    // with POL standing in for an empty group.
    TMValue source;
    if (keySource)
        source = *keySource;
    else if (places)
        if (const TMesto* key = places->FindMesto((group.isEmpty() ? QStringLiteral("POL") : group) +
                                                  QStringLiteral("@TAB_N")))
            source = key->Value;
    if (position.SetValueFrom(source, false))
        position.FieldAlias = QStringLiteral("TAB_N");
    QString picked;
    if (GlobalTfMan().LookupRestricted(*table, nullptr, &position, nullptr, &restriction, form))
        picked = FieldText(table.get(), "TAB_N");
    // A cancelled choice and a record without a number end alike, and the caller's number stays as
    // it was.
    if (picked.isEmpty())
        return false;
    number = picked;
    if (places) {
        if (group.isEmpty())
            group = QStringLiteral("POL");
        SetMasEditChosenValue(places->FindMesto(group + QStringLiteral("@TAB_N")), TMValue(number));
    }
    return true;
}

bool Check(const QString& number, int mode, std::unique_ptr<TXTable>& table)
{
    if (number.isEmpty())
        return true;
    // The table is kept for the caller, since Fill reads the employee's fields from the row found
    // here.
    table = std::make_unique<TXTable>();
    table->LoadTableAlias(kKadry);
    const QString column = ColumnOfAlias(*table, QStringLiteral("TAB_N"));
    AddBoundFilter(table->ServFilters, QStringLiteral("MAIN.") + column + QStringLiteral("=:TAB_N"),
                   {{QStringLiteral("TAB_N"), number}});
    table->Open();
    bool found = !table->IsEmpty();
    // A number that exists in another branch counts as missing in modes below 2. Mode 0 drops to a
    // warning, because offering to enter a new employee makes no sense for a number already taken.
    if (found && mode < 2 && OfOtherBranch(*table)) {
        found = false;
        if (mode == 0)
            mode = 1;
    }
    if (found)
        return true;
    const QString text = QStringLiteral("Работника с номером ") + number + QStringLiteral(" нет в справочнике.");
    if (mode == 1 || mode == -1) {
        ShowMessageBox(text, kCaption, MB_OK | MB_ICONEXCLAMATION);
    } else if (mode == 0 && ShowMessageBox(text + QStringLiteral("\nБудем принимать нового?"), kCaption,
                                           MB_YESNO | MB_ICONQUESTION) == IDYES) {
        TTfInfo info;
        GlobalTfMan().LoadTfInfo(kKadry, info, false, true, true);
        GlobalTfMan().ShowFormModal(nullptr, info, false, QString(), false, TTfOpenCaller::Any);
        // The form works on its own data, so the query is run again to see whether the number has
        // been entered meanwhile.
        table->Requery();
        found = !table->IsEmpty();
    }
    return found;
}

}  // namespace

TKadryInfo::TKadryInfo()
{
    static const char* const standing[][2] = {{"FULLNAME", "FULLNAME"}, {"PYR3", "PYR3"}, {"FAMALIO", "FIO"},
                                              {"TELEFON", "TELEF"},     {"ADR_IND", "INDEKS"}, {"DOLGN", "DOLG"}};
    for (const auto& pair : standing)
        AddItem(QLatin1String(pair[0]), QLatin1String(pair[1]));
    const std::shared_ptr<TTblInfo> kadry = GlobalTblMan().GetTblInfo(kKadry);
    // Fields the standing items already cover are left out of the second pass, otherwise they
    // would be handed on twice. COD1 is left out by its alias.
    static const QStringList taken = {QStringLiteral("FAMALIO"), QStringLiteral("TELEFON"), QStringLiteral("ADR_IND"),
                                      QStringLiteral("DOLGN")};
    for (const auto& field : kadry->Fields)
        if (!taken.contains(field->FieldName) && field->Alias.compare(QLatin1String("COD1"), Qt::CaseInsensitive) != 0)
            AddItem(field->FieldName, field->Alias);
}

void TKadryInfo::AddItem(const QString& fieldName, const QString& suffix)
{
    m_items.push_back(std::make_unique<TKIParam>(fieldName, suffix));
}

TKIParam* TKadryInfo::FindBySuffix(const QString& suffix) const
{
    // The comparison minds the case and the first match wins, so a standing item comes before a
    // later one with the same suffix.
    for (const auto& item : m_items)
        if (item->Suffix == suffix)
            return item.get();
    return nullptr;
}

TMValue TKadryInfo::GetValue(const QString& suffix) const
{
    const TKIParam* item = FindBySuffix(suffix);
    if (!item)
        throw Exception(QStringLiteral("Нет элемента '") + suffix + u'\'');
    return TMValue(*item);
}

QString ShortPersonName(const QString& surname, const QString& names)
{
    // The second initial is the letter after the first blank in the names: "Surname" with "First
    // Second" gives "Surname F.S.", with "First" alone "Surname F.", and with no names just
    // "Surname".
    QString result = surname.trimmed();
    const QString rest = names.trimmed();
    if (rest.isEmpty())
        return result;
    result += u' ' + rest.left(1) + u'.';
    const int blank = rest.indexOf(u' ', 1);
    if (blank > 0 && blank + 1 < rest.size())
        result += rest.mid(blank + 1, 1) + u'.';
    return result;
}

bool PersonnelNumberLookup(QString& number, bool choose, TMasOb* places, const QString& groupName, int mode,
                           TKadryInfo* list, int setFlag, const TMValue* keySource)
{
    std::unique_ptr<TXTable> table;
    const bool result = choose ? Choose(number, places, groupName, mode, keySource, table) : Check(number, mode, table);
    // With neither places nor a list the answer itself is all the caller wants, so nothing is
    // filled.
    if (!result || (!places && !list))
        return result;
    const QString group = groupName.isEmpty() ? QStringLiteral("POL") : groupName;
    // A list made here just tells Fill which fields go to which places; its items get no values,
    // as Fill is told that the list is not the caller's.
    std::unique_ptr<TKadryInfo> own;
    if (!list)
        own = std::make_unique<TKadryInfo>();
    Fill(number, table.get(), places, group, mode, list ? *list : *own, list != nullptr, setFlag);
    return true;
}
