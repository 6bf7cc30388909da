#include "documents/StdPlaceActions.h"

#include "common/MessageBox.h"
#include "documents/CurrencyRates.h"
#include "documents/DocNumberAssign.h"
#include "documents/GmRasActions.h"
#include "documents/LookupSupport.h"
#include "documents/DocNumbers.h"
#include "documents/PartnerChecks.h"
#include "documents/Personnel.h"
#include "documents/PlaceEditActions.h"
#include "documents/RefChecks.h"
#include "tableforms/PositionParams.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfOpen.h"
#include "tables/RestrictInfo.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceControls.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <utility>

namespace {

TDocumentServices g_documentServices;

IDocumentServices& Services()
{
    return TService<IDocumentServices>::Get();
}

TValidInfo& ValidOf(void* context)
{
    return *static_cast<TValidInfo*>(context);
}

TF7Info& F7Of(void* context)
{
    return *static_cast<TF7Info*>(context);
}

QString BoundTableName(const TMasOb& masOb)
{
    return masOb.DataSet ? masOb.DataSet->GetTblInfo()->TableName : QString();
}

void RunHook(const std::function<void(TValidInfo&, TMesto&, TMasOb&)>& hook, TValidInfo& info, TMesto& place,
             TMasOb& masOb)
{
    if (hook)
        hook(info, place, masOb);
}

bool ControlEnabled(const TMesto* place)
{
    return !place || !place->Control || place->Control->IsControlEnabled();
}

// The partner code kind of a place: cash documents name their own side.
int PartnerCodeKind(const TMesto& place, const TMasOb& masOb)
{
    const QString table = BoundTableName(masOb);
    if ((table == QLatin1String("KASSA") && place.Name.Group == QLatin1String("POL")) ||
        (table == QLatin1String("KASSA_P") && place.Name.Group == QLatin1String("PLAT")))
        return -2;
    return 7;
}

// --- the actions -----------------------------------------------------------------------

void TXTblSpraction(TAppContextRec*, void*, TMesto*, TMasOb*)
{
    ShowMessageBox(QStringLiteral("TXTblSpraction"), QString(), MB_OK);
}

void TDateValidaction(TAppContextRec*, void* context, TMesto* place, TMasOb* masOb)
{
    TValidInfo& info = ValidOf(context);
    Services().ValidateByTable(info, *place, *masOb);
    if (info.Apply && place->FullName() == QLatin1String("DOC@DATA_D"))
        RunHook(PlaceActionHooks().DocDateHook, info, *place, *masOb);
    if (info.Apply && PlaceActionHooks().PlaceWrittenHook) {
        place->Value = info.Value;
        PlaceActionHooks().PlaceWrittenHook(*place, *masOb);
    }
}

void TMolSpraction(TAppContextRec*, void* context, TMesto* place, TMasOb* masOb)
{
    TF7Info& info = F7Of(context);
    if (Services().RunFieldLookup(info, *place, *masOb))
        return;
    try {
        const QString form =
            Services().TableFormExists(QStringLiteral("KADRY_MOL")) ? QStringLiteral("KADRY_MOL") : QStringLiteral("KADRY");
        QString restriction;
        if (place->Name.Name == QLatin1String("FLAGS"))
            restriction = QStringLiteral("Материально ответственные лица");
        else if (place->Name.Name == QLatin1String("AGENT"))
            restriction = QStringLiteral("Физические лица - агенты");
        QString picked;
        if (Services().TableFormPick(form, restriction, QStringLiteral("TAB_N"), QString(), picked)) {
            info.Value = TMValue(picked);
            info.Apply = true;
        }
    } catch (const Exception& error) {
        ShowExceptionMessage(&error);
    }
}

void TMolValidaction(TAppContextRec*, void* context, TMesto* place, TMasOb* masOb)
{
    TValidInfo& info = ValidOf(context);
    if (!info.Apply || info.Value.AsString().isEmpty())
        return;
    if (!info.FromLookup) {
        const std::shared_ptr<TTblInfo> kadry = GlobalTblMan().GetTblInfo(QStringLiteral("KADRY"));
        const TTblField* field = kadry->FindField(QStringLiteral("TAB_N"));
        if (!field)
            throw Exception(QStringLiteral("В таблице KADRY нет поля TAB_N"));
        info.Value = TMValue(info.Value.AsString().trimmed().rightJustified(field->Length, u'0'));
        try {
            Services().ValidateByTable(info, *place, *masOb);
        } catch (const Exception& error) {
            ShowExceptionMessage(&error);
            info.Apply = false;
        }
    }
    if (info.Apply)
        RunHook(PlaceActionHooks().PersonHook, info, *place, *masOb);
}

void TDocTypeValidaction(TAppContextRec*, void* context, TMesto* place, TMasOb* masOb)
{
    Services().ValidateByTable(ValidOf(context), *place, *masOb);
}

void TDocTypeSpraction(TAppContextRec*, void* context, TMesto* place, TMasOb* masOb)
{
    Services().RunFieldLookup(F7Of(context), *place, *masOb);
}

void TDocNumValidaction(TAppContextRec*, void* context, TMesto*, TMasOb* masOb)
{
    TValidInfo& info = ValidOf(context);
    QString number = info.Value.AsString();
    if (number.trimmed().isEmpty())
        return;
    const TMesto* type = masOb->FindMesto(QStringLiteral("DOC@TYP_D"));
    if (!type || type->AsText().isEmpty())
        throw Exception(QStringLiteral("Не задан тип документа."));
    if (Services().CheckDocNumber(*masOb, type->AsText(), number))
        info.Value = TMValue(number);
    else
        info.Apply = false;
}

void TDocNumSpraction(TAppContextRec*, void* context, TMesto*, TMasOb* masOb)
{
    TF7Info& info = F7Of(context);
    info.Apply = false;
    const QString number = Services().NewDocNumber(*masOb, 0, nullptr, nullptr);
    info.Value = TMValue(number);
    if (!number.isEmpty()) {
        info.ModalResult = 5;
        info.Apply = true;
    }
}

void TDop_movieValidaction(TAppContextRec*, void* context, TMesto* place, TMasOb* masOb)
{
    TValidInfo& info = ValidOf(context);
    if (info.Apply)
        RunHook(PlaceActionHooks().PersonHook, info, *place, *masOb);
}

void TCod1Validaction(TAppContextRec*, void* context, TMesto* place, TMasOb* masOb)
{
    TValidInfo& info = ValidOf(context);
    if (info.Value.AsInteger() != 0 && info.FromLookup)
        return;
    TMValue code = info.Value;
    info.Apply = Services().CheckPartnerCode(*masOb, place->Name.Group, PartnerCodeKind(*place, *masOb), false, code) == 1;
    if (info.Apply)
        RunHook(PlaceActionHooks().PartnerHook, info, *place, *masOb);
}

void TCod1Spraction(TAppContextRec*, void* context, TMesto* place, TMasOb* masOb)
{
    TF7Info& info = F7Of(context);
    TMValue code = place->Value;
    const int result = Services().CheckPartnerCode(*masOb, place->Name.Group, PartnerCodeKind(*place, *masOb), true, code);
    info.Apply = result != 0;
    if (result == 1)
        info.Value = code;
}

void TPyr3Spraction(TAppContextRec*, void* context, TMesto* place, TMasOb* masOb)
{
    TF7Info& info = F7Of(context);
    const QString group = place->Name.Group;
    TMesto* partner = masOb->FindMesto(group + QStringLiteral("@COD1"));
    TMesto* person = masOb->FindMesto(group + QStringLiteral("@TAB_N"));
    if (place->Name.Name == QLatin1String("FIO") && partner && partner->AsInteger() != 0 &&
        Services().RunFieldLookup(info, *place, *masOb))
        return;
    bool personnel = true;
    if (!person || person->Name.FieldName.isEmpty()) {
        personnel = false;
    } else if (partner && !partner->Name.FieldName.isEmpty()) {
        const int answer = ShowMessageBox(QStringLiteral("Это значение может выбираться\nлибо из справочника партнеров,\n"
                                                         "либо из кадровой картотеки.\nВам нужна кадровая картотека?"),
                                          QString(), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return;
        personnel = answer == IDYES;
    }
    if (!personnel) {
        if (!ControlEnabled(partner)) {
            ShowMessageBox(QStringLiteral("В этом режиме менять партнера нельзя"), QString(), MB_OK | MB_ICONINFORMATION);
            return;
        }
        TMValue code = partner ? partner->Value : TMValue();
        if (Services().CheckPartnerCode(*masOb, group, PartnerCodeKind(*place, *masOb), true, code) == 1) {
            if (partner)
                partner->Value = code;
            info.Value = place->Value;
            info.Apply = true;
            if (PlaceActionHooks().PartnerHook && partner) {
                TValidInfo fresh;
                fresh.Value = partner->Value;
                PlaceActionHooks().PartnerHook(fresh, *partner, *masOb);
            }
        }
        return;
    }
    if (!ControlEnabled(person)) {
        ShowMessageBox(QStringLiteral("В этом режиме менять работника нельзя"), QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    TMValue picked = place->Value;
    if (Services().PickPerson(*masOb, group, picked)) {
        info.Value = place->Value;
        info.Apply = true;
        if (PlaceActionHooks().PlaceWrittenHook)
            PlaceActionHooks().PlaceWrittenHook(*place, *masOb);
    }
}

void TOtdelValidaction(TAppContextRec*, void* context, TMesto* place, TMasOb* masOb)
{
    TValidInfo& info = ValidOf(context);
    const QString text = info.Value.AsString();
    if (text.isEmpty())
        return;
    TXTable* table = masOb->DataSet;
    TField* field = table && !place->Name.FieldName.isEmpty() ? table->FindField(place->Name.FieldName) : nullptr;
    if (info.FromLookup) {
        if (field && field->AsString() != text) {
            const TMValue old(*field);
            const bool readOnly = field->ReadOnly;
            field->ReadOnly = false;
            try {
                if (table->TrySetFieldText(field, text, QStringList()))
                    info.Value = TMValue(*field);
                else
                    info.Apply = false;
            } catch (const Exception& error) {
                ShowExceptionMessage(&error);
                info.Apply = false;
            }
            field->ReadOnly = readOnly;
            if (!info.Apply)
                SetFieldValue(field, old, true);
        }
    } else {
        RunHook(PlaceActionHooks().DepartmentCheckHook, info, *place, *masOb);
        const TTblField* description = field ? table->GetTblField(field) : nullptr;
        const bool lookupField = description && (description->ColumnKind == 2 || description->ColumnKind == 3);
        if (info.Apply && !lookupField)
            info.Value = TMValue(Services().CheckDepartmentCode(text));
        if (info.Apply)
            Services().ValidateByTable(info, *place, *masOb);
    }
    if (info.Apply)
        RunHook(PlaceActionHooks().DepartmentHook, info, *place, *masOb);
}

void TOtdelSpraction(TAppContextRec*, void* context, TMesto* place, TMasOb* masOb)
{
    TF7Info& info = F7Of(context);
    if (PlaceActionHooks().DepartmentCheckHook) {
        TValidInfo check;
        PlaceActionHooks().DepartmentCheckHook(check, *place, *masOb);
        if (!check.Apply)
            return;
    }
    if (Services().RunFieldLookup(info, *place, *masOb))
        return;
    try {
        QString picked;
        if (Services().TableFormPick(QStringLiteral("OTDEL"), QString(), QStringLiteral("COD"), place->GetText(), picked)) {
            info.Apply = true;
            info.Value = TMValue(picked);
        }
    } catch (const Exception& error) {
        ShowExceptionMessage(&error);
    }
}

void MasEditSpr(TAppContextRec*, void* context, TMesto* place, TMasOb* masOb)
{
    RunMasEditChoice(F7Of(context), *place, *masOb);
}

void MasEditValid(TAppContextRec*, void* context, TMesto* place, TMasOb* masOb)
{
    ValidateByTable(ValidOf(context), *place, *masOb);
}

void MasOtherValid(TAppContextRec*, void* context, TMesto* place, TMasOb* masOb)
{
    RunMasOtherValid(ValidOf(context), *place, *masOb);
}

void MasEditValList(TAppContextRec*, void* context, TMesto* place, TMasOb* masOb)
{
    RunMasEditValList(F7Of(context), *place, *masOb);
}

const std::pair<const char*, TPlaceActionProc> StdActions[] = {
    {"TXTblSpraction", TXTblSpraction},
    {"TDateValidaction", TDateValidaction},
    {"TGm_rasValidaction", TGm_rasValidaction},
    {"TMolSpraction", TMolSpraction},
    {"TMolValidaction", TMolValidaction},
    {"TDocTypeValidaction", TDocTypeValidaction},
    {"TDocTypeSpraction", TDocTypeSpraction},
    {"TDocNumValidaction", TDocNumValidaction},
    {"TDocNumSpraction", TDocNumSpraction},
    {"TDop_movieValidaction", TDop_movieValidaction},
    {"TCod1Validaction", TCod1Validaction},
    {"TCod1Spraction", TCod1Spraction},
    {"TPyr3Spraction", TPyr3Spraction},
    {"TOtdelValidaction", TOtdelValidaction},
    {"TOtdelSpraction", TOtdelSpraction},
    {"MasEditSpr", MasEditSpr},
    {"MasEditValid", MasEditValid},
    {"MasOtherValid", MasOtherValid},
    {"MasEditValList", MasEditValList},
};

}  // namespace

bool TDocumentServices::RunFieldLookup(TF7Info& info, TMesto& place, TMasOb& masOb)
{
    return RunMasEditChoice(info, place, masOb);
}

void TDocumentServices::ValidateByTable(TValidInfo& info, TMesto& place, TMasOb& masOb)
{
    ::ValidateByTable(info, place, masOb);
}

QString TDocumentServices::NewDocNumber(TMasOb& masOb, int mode, TMesto* changed, const TValidInfo* context)
{
    QString number;
    ::NextDocNumber(number, masOb, mode, changed, context);
    return number;
}

bool TDocumentServices::CheckDocNumber(TMasOb& masOb, const QString&, QString& number)
{
    return ValidateDocNumber(masOb, number, false, QString(), true) != 0;
}

int TDocumentServices::CheckPartnerCode(TMasOb& masOb, const QString& group, int codeKind, bool pick, TMValue& code)
{
    int value = code.AsInteger();
    if (!::CheckPartnerCode(value, pick ? 1 : 0, &masOb, group, qint16(codeKind), nullptr, nullptr))
        return 0;
    code = TMValue(value);
    return 1;
}

bool TDocumentServices::PickPerson(TMasOb& masOb, const QString& group, TMValue& value)
{
    QString number = value.AsString();
    if (!PersonnelNumberLookup(number, true, &masOb, group, 7, nullptr, 1, nullptr))
        return false;
    value = TMValue(number);
    return true;
}

QString TDocumentServices::CheckDepartmentCode(const QString& code)
{
    QString checked = code;
    // A refused code is not taken: the place keeps what it had.
    if (!CheckOtdel(checked, true, false, nullptr, nullptr))
        throw EAbort();
    return checked;
}

bool TDocumentServices::CurrencyRate(const QString& currency, const TMValue& date, double& rate)
{
    return GetCurrencyRate(currency, date.AsDate().AsDateTime(), rate);
}

bool TDocumentServices::TableFormPick(const QString& tableForm, const QString& restriction, const QString& field,
                                      const QString& start, QString& picked)
{
    TXTable table;
    TPositionParams position;
    const bool positioned = position.SetValueFrom(TMValue(start), false);
    if (positioned)
        position.FieldAlias = field;
    TRestrictParam parameters;
    parameters.Caption = restriction;
    if (!GlobalTfMan().LookupRestricted(table, nullptr, positioned ? &position : nullptr, nullptr, &parameters,
                                        tableForm))
        return false;
    // A form without the field raises the table's missing-field error.
    picked = table.FieldByName(ColumnOfAlias(table, field))->AsString();
    return true;
}

bool TDocumentServices::TableFormExists(const QString& tableForm)
{
    return GlobalTfMan().FindItem(tableForm) != nullptr;
}

QStringList StdPlaceActionNames()
{
    QStringList names;
    for (const auto& [name, proc] : StdActions)
        names << QString::fromLatin1(name);
    return names;
}

void RegisterPlaceActions()
{
    for (const auto& [name, proc] : StdActions)
        RegisterPlaceAction(QString::fromLatin1(name), proc);
    TService<IDocumentServices>::Register(&g_documentServices);
}

void ReleasePlaceActions()
{
    TService<IDocumentServices>::Unregister(&g_documentServices);
    for (const auto& [name, proc] : StdActions)
        UnregisterPlaceAction(QString::fromLatin1(name));
}
