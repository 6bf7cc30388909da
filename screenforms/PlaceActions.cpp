/*
 * Runs the actions attached to places: checking a value, picking one from a reference,
 * initialising a place. An action is a function registered by name, one exported by a plug-in
 * library or, for the module <BP.DAT>, a business procedure run through IBPActionRunner.
 * ValidateMesto surrounds the check with the storing of the value, its withdrawal on refusal and
 * the notices to controls. The default IDocumentServices methods raise EServiceMissing, which
 * DocumentDateRule takes as "nothing to offer".
 */
#include "screenforms/PlaceActions.h"

#include "common/MessageBox.h"
#include "common/NumUtils.h"
#include "common/TextUtils.h"
#include "platform/DllFunc.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceControls.h"
#include "tables/XTable.h"

#include <QHash>
#include <QLibrary>

#include <cmath>
#include <map>
#include <memory>

namespace {

// A static inside the function exists from the first call, so actions can be registered during
// static initialisation elsewhere. Names are matched with case.
QHash<QString, TPlaceActionProc>& ProgramActions()
{
    static QHash<QString, TPlaceActionProc> actions;
    return actions;
}

// Libraries of actions stay loaded until the program ends.
std::map<QString, std::unique_ptr<QLibrary>>& ActionLibraries()
{
    static std::map<QString, std::unique_ptr<QLibrary>> libraries;
    return libraries;
}

[[noreturn]] void RaiseMissingModule(const QString& module)
{
    throw Exception(QStringLiteral("Не загрузить модуль, необходимый для выполнения операции:\n") + module);
}

[[noreturn]] void RaiseMissingFunction()
{
    throw Exception(QStringLiteral("Эта операция в данном модуле не предусмотрена"));
}

// Loads a library once, keyed by its resolved path. The entry is stored after load succeeds, so a
// failed load is tried again on the next call. The returned reference stays valid because the map
// holds the library through a unique_ptr and nothing here removes it.
QLibrary& ActionLibrary(const QString& module)
{
    QString path;
    try {
        // The plug-in folder only: a name with a folder or ".." is refused.
        path = FindPluginLibrary(module);
    } catch (const Exception&) {
        RaiseMissingModule(module);
    }
    auto& libraries = ActionLibraries();
    auto it = libraries.find(path);
    if (it == libraries.end()) {
        auto library = std::make_unique<QLibrary>(path);
        if (!library->load())
            RaiseMissingModule(module);
        it = libraries.emplace(path, std::move(library)).first;
    }
    return *it->second;
}

TAppContextRec* ActionContext()
{
    auto* hook = TService<IActionAppContext>::Find();
    return hook ? hook->Call() : nullptr;
}

// context is a TValidInfo or a TF7Info, depending on which Run function called, and the procedure
// must expect the matching one. An empty function name does nothing.
void CallProc(const TMCall& action, void* context, TMesto& place, TMasOb& masOb)
{
    if (TPlaceActionProc proc = GetActionProc(action))
        proc(ActionContext(), context, &place, &masOb);
}

IBPActionRunner& CheckedRunner(const QString& alias)
{
    IBPActionRunner& runner = TService<IBPActionRunner>::Get();
    if (!runner.HasProcedure(alias))
        throw Exception(QStringLiteral("Нет бизнес-процедуры с псевдонимом ") + alias);
    return runner;
}

// The array's data set keeps its controls still while a procedure runs.
class TControlsHeld {
public:
    explicit TControlsHeld(TMasOb& masOb) : m_dataSet(masOb.DataSet)
    {
        if (m_dataSet)
            m_dataSet->DisableControls();
    }
    ~TControlsHeld()
    {
        if (m_dataSet)
            m_dataSet->EnableControls();
    }
    TControlsHeld(const TControlsHeld&) = delete;
    TControlsHeld& operator=(const TControlsHeld&) = delete;

private:
    // Kept as a pointer of its own because a procedure may put another data set into the array, as
    // LoadSmart does; EnableControls must reach the one that was disabled, which has to outlive
    // this object.
    TDataSet* m_dataSet;
};

void RunProcedure(TBPActionCall& call, IBPActionRunner& runner, TMasOb& masOb)
{
    TControlsHeld held(masOb);
    runner.Run(call);
}

// The field of the array's data set named by the place; null when none.
TField* PlaceField(const TMesto& place, const TMasOb& masOb)
{
    if (!masOb.DataSet || place.Name.FieldName.isEmpty() || !masOb.DataSet->Active())
        return nullptr;
    return masOb.DataSet->FindField(place.Name.FieldName);
}

void WritePlaceField(TField* field, const TMValue& value, bool silent)
{
    if (!field)
        return;
    StartEditing(*field->DataSet());
    SetFieldValue(field, value, silent);
}

bool AskYes(const QString& text)
{
    return ShowMessageBox(text, QString(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

QString TableTypeOf(const TMasOb& masOb)
{
    if (masOb.DataSet)
        return masOb.DataSet->GetTblInfo()->TableType;
    const TTblInfo* info = masOb.GetTblInfo();
    return info ? info->TableType : QString();
}

// A new date of a register document: offer a new number and the rate of
// the new date.
void DocumentDateRule(TMesto& place, TMasOb& masOb, const TValidInfo& context)
{
    IDocumentServices* services = TService<IDocumentServices>::Find();
    if (!services)
        return;
    // The searches below may move the array's current position, so it is put back on the normal
    // way out and on an exception.
    const TMasObPos saved = masOb.SavePos();
    try {
        if (TMesto* number = masOb.FindMesto(QStringLiteral("DOC@NOM_D"))) {
            QString fresh;
            try {
                fresh = services->NewDocNumber(masOb, 1, &place, &context);
            } catch (const EServiceMissing&) {
            }
            if (!fresh.isEmpty() && fresh != number->AsText() &&
                AskYes(QStringLiteral("Подобрать номер документа заново?")))
                number->SetValue(TMValue(fresh));
        }
        const TMesto* currencyPlace = masOb.FindMesto(QStringLiteral("VAL@VALCOD"));
        const QString currency = currencyPlace ? currencyPlace->AsText() : QString();
        TMesto* ratePlace = currency.isEmpty() ? nullptr : masOb.FindMesto(QStringLiteral("VAL@VALCURS"));
        double rate = 0;
        bool found = false;
        if (ratePlace) {
            try {
                found = services->CurrencyRate(currency, place.Value, rate);
            } catch (const EServiceMissing&) {
            }
        }
        // The tolerance is half a unit of the fourth decimal, the precision shown in the question:
        // against a stored 92.1234 a rate of 92.12343 asks nothing, while 92.1235 does.
        if (found && std::fabs(rate - ratePlace->AsFloat()) > 0.00005 &&
            AskYes(QStringLiteral("Для новой даты курс должен быть ") + TrimText(NumberToText(rate, 10, 4)) +
                   QStringLiteral(" руб. Изменить?"))) {
            TValidInfo info(ratePlace->Value);
            info.Value = TMValue(rate);
            // The new rate passes the rate place's own check first. EAbort refuses it silently and
            // another Exception refuses it with a message; either way SetValue is skipped.
            if (ratePlace->Valid) {
                try {
                    ValidateMesto(ratePlace->Valid.get(), info, *ratePlace, masOb);
                } catch (const EAbort&) {
                    info.Apply = false;
                } catch (const Exception& error) {
                    ShowExceptionMessage(&error);
                    info.Apply = false;
                }
            }
            if (info.Apply)
                ratePlace->SetValue(TMValue(rate));
        }
    } catch (...) {
        masOb.RestorePos(saved);
        throw;
    }
    masOb.RestorePos(saved);
}

}  // namespace

// --- the program's actions ---------------------------------------------------------

void RegisterPlaceAction(const QString& name, TPlaceActionProc proc)
{
    ProgramActions().insert(name, proc);
}

void UnregisterPlaceAction(const QString& name)
{
    ProgramActions().remove(name);
}

TPlaceActionProc FindPlaceAction(const QString& name)
{
    return ProgramActions().value(name, nullptr);
}

bool IsBPModule(const QString& module)
{
    return module.compare(QLatin1String("<BP.DAT>"), Qt::CaseInsensitive) == 0;
}

TPlaceActionProc GetActionProc(const TMCall& action)
{
    if (action.Function.isEmpty())
        return nullptr;
    // A registered function wins over one of the same name in a library, even when the action
    // names a module. A name that isn't registered needs a module, or the call ends in an
    // exception.
    if (TPlaceActionProc own = FindPlaceAction(action.Function))
        return own;
    if (action.Module.trimmed().isEmpty())
        RaiseMissingFunction();
    QLibrary& library = ActionLibrary(action.Module);
    const QByteArray symbol = action.Function.toLatin1();
    auto proc = reinterpret_cast<TPlaceActionProc>(library.resolve(symbol.constData()));
    if (!proc)
        RaiseMissingFunction();
    return proc;
}

TPlaceActionHooks& PlaceActionHooks()
{
    static TPlaceActionHooks hooks;
    return hooks;
}

// --- the services of documents, until they are connected -------------------------------

namespace {
[[noreturn]] void RaiseMissingService(const char* name)
{
    // An exception class of its own lets callers such as DocumentDateRule catch a service that
    // isn't connected and go on, while other errors still pass through.
    throw EServiceMissing(QString::fromUtf8(name));
}
}  // namespace

bool IDocumentServices::RunFieldLookup(TF7Info&, TMesto&, TMasOb&)
{
    RaiseMissingService("Выбор значения поля места");
}

void IDocumentServices::ValidateByTable(TValidInfo&, TMesto&, TMasOb&)
{
    RaiseMissingService("Проверка значения места по таблице");
}

QString IDocumentServices::NewDocNumber(TMasOb&, int, TMesto*, const TValidInfo*)
{
    RaiseMissingService("Нумерация документов");
}

bool IDocumentServices::CheckDocNumber(TMasOb&, const QString&, QString&)
{
    RaiseMissingService("Нумерация документов");
}

bool IDocumentServices::CurrencyRate(const QString&, const TMValue&, double&)
{
    RaiseMissingService("Курсы валют");
}

int IDocumentServices::CheckPartnerCode(TMasOb&, const QString&, int, bool, TMValue&)
{
    RaiseMissingService("Справочник партнеров");
}

bool IDocumentServices::PickPerson(TMasOb&, const QString&, TMValue&)
{
    RaiseMissingService("Кадровая картотека");
}

QString IDocumentServices::CheckDepartmentCode(const QString&)
{
    RaiseMissingService("Справочник подразделений");
}

bool IDocumentServices::TableFormPick(const QString&, const QString&, const QString&, const QString&, QString&)
{
    RaiseMissingService("Выбор в табличной форме");
}

bool IDocumentServices::TableFormExists(const QString&)
{
    RaiseMissingService("Выбор в табличной форме");
}

// --- running actions -------------------------------------------------------------------

void RunValidAction(const TMValid& action, TValidInfo& info, TMesto& place, TMasOb& masOb)
{
    if (action.Function.isEmpty())
        return;
    if (!IsBPModule(action.Module)) {
        CallProc(action, &info, place, masOb);
        return;
    }
    IBPActionRunner& runner = CheckedRunner(action.Function);
    IMasGridControl* grid = nullptr;
    // An inactive grid is activated before its procedure runs and its table control shown after
    // the procedure accepts. A grid already active is dropped from the variable, so neither step
    // is done for it. If Apply is false on entry, an inactive grid is left as it is and the
    // procedure doesn't run.
    if (quint16(place.Value.GetType()) == vtGridPlace && place.Control) {
        grid = dynamic_cast<IMasGridControl*>(place.Control);
        if (grid && grid->Active()) {
            grid = nullptr;
        } else if (grid) {
            if (!info.Apply)
                return;
            grid->Activate();
        }
    }
    const bool applyBefore = info.Apply;
    TBPActionCall call;
    call.Kind = TBPActionCall::Validation;
    call.Alias = action.Function;
    call.Valid = &info;
    call.Mesto = place.Name.GetDotName();
    call.Places = &masOb;
    RunProcedure(call, runner, masOb);
    // A procedure that doesn't mention its argument answers through its result text: 0 or 5
    // accepts, while -1, an empty text or a word refuses. Otherwise Apply stays as the procedure
    // left it in info.
    if (!call.MentionsArg) {
        bool isNumber = false;
        const int result = call.Result.trimmed().toInt(&isNumber);
        info.Apply = isNumber && result >= 0;
    }
    if (grid && applyBefore && info.Apply)
        grid->ShowTableControl();
}

// Without StdCheck the action decides first and an accepted value is then written to the place and
// its field. With StdCheck the value is written first, so the action sees it already stored, and
// it is taken back on refusal. On return info.Apply tells the outcome.
void ValidateMesto(const TMValid* action, TValidInfo& info, TMesto& place, TMasOb& masOb)
{
    auto* edit = dynamic_cast<IMasEditControl*>(place.Control);
    TMasEditChoice* choice = edit && edit->Choice().ChangedFields ? &edit->Choice() : nullptr;
    if (choice) {
        const TMValue& chosen = choice->ChosenValue;
        // True when the value equals the one last picked from a reference; an empty value counts
        // just when an empty choice was recorded. The record is cleared below, so one pick vouches
        // for one check.
        info.FromLookup = info.Value.GetType() == chosen.GetType() && info.Value == chosen &&
                          (choice->ChosenEmpty || !chosen.IsEmpty());
        choice->ChosenValue.SetEmpty(chosen.GetType());
        choice->ChosenEmpty = false;
    }
    if (quint16(place.Value.GetType()) & vtNoData) {
        if (action)
            RunValidAction(*action, info, place, masOb);
        return;
    }
    const bool stdCheck = action && action->StdCheck;
    if (!stdCheck) {
        if (action)
            RunValidAction(*action, info, place, masOb);
    } else if (!action->Function.isEmpty()) {
        // Forces the write below, since the action is to judge the stored value; without a
        // function the caller's Apply stands.
        info.Apply = true;
    }

    if (info.Apply) {
        const TMValue oldValue = place.Value;
        TField* field = PlaceField(place, masOb);
        // The field is saved apart from the place because the two may differ, and each must get
        // back its own value.
        const TMValue oldField = field ? TMValue(*field) : TMValue();
        place.Value = info.Value;
        WritePlaceField(field, place.Value, !stdCheck);
        if (stdCheck) {
            RunValidAction(*action, info, place, masOb);
            if (info.Apply) {
                place.Value = info.Value;
                WritePlaceField(field, place.Value, true);
            } else {
                // A refused value leaves the place and its field as they were.
                place.Value = oldValue;
                WritePlaceField(field, oldField, true);
            }
        }
        if (info.Apply) {
            if (place.Control) {
                place.Control->NotifyPlaceChanged(place.FullName());
                if (place.Name.GetDotName() != place.FullName())
                    place.Control->NotifyPlaceChanged(place.Name.GetDotName());
            }
            masOb.NotifyControls(&place);
            // Runs after the new date is stored, because the rate is looked up by place.Value.
            if (place.FullName().compare(QLatin1String("DOC@DATA_D"), Qt::CaseInsensitive) == 0 &&
                TableTypeOf(masOb) == QLatin1String("REE") && !place.Value.IsEmpty())
                DocumentDateRule(place, masOb, info);
        }
    } else if (info.FromLookup && edit) {
        // A picked value that was refused before being written goes to the document services,
        // which raise EServiceMissing unless they override this call.
        TService<IDocumentServices>::Get().ValidateByTable(info, place, masOb);
    }
    if (edit && edit->Choice().ChangedFields)
        edit->Choice().ChangedFields->clear();
}

// The procedure's result text becomes the value, even when empty; CANCEL, in capitals or not,
// leaves info without that value. A procedure that mentions its argument fills info itself, and
// its result text is not used.
void RunSprAction(const TMCall& action, TF7Info& info, TMesto& place, TMasOb& masOb)
{
    if (action.Function.isEmpty())
        return;
    if (!IsBPModule(action.Module)) {
        CallProc(action, &info, place, masOb);
        return;
    }
    IBPActionRunner& runner = CheckedRunner(action.Function);
    TBPActionCall call;
    call.Kind = TBPActionCall::Reference;
    call.Alias = action.Function;
    call.F7 = &info;
    call.Mesto = place.Name.GetDotName();
    call.Places = &masOb;
    RunProcedure(call, runner, masOb);
    if (!call.MentionsArg && call.Result.compare(QLatin1String("CANCEL"), Qt::CaseInsensitive) != 0) {
        info.Apply = true;
        info.Value = TMValue(call.Result);
    }
}

void RunInitAction(const TMCall& action, TValidInfo& info, TMesto& place, TMasOb& masOb)
{
    if (!IsBPModule(action.Module)) {
        CallProc(action, &info, place, masOb);
        return;
    }
    // Stands outside the try, so an unknown procedure reaches the caller as an exception, while a
    // failure during the run is shown and initialising goes on.
    IBPActionRunner& runner = CheckedRunner(action.Function);
    IPlaceForm* form = masOb.OwnerForm;
    const bool readOnly = form && form->IsReadOnly();
    TBPActionCall call;
    call.Kind = TBPActionCall::Initialisation;
    call.Alias = action.Function;
    call.Valid = &info;
    call.Mesto = place.Name.GetDotName();
    call.Places = &masOb;
    call.ReadOnly = readOnly;
    QString result;
    try {
        RunProcedure(call, runner, masOb);
        result = call.Result;
        // The procedure may turn an editable form into a view-only one through call.ReadOnly; the
        // reverse is not taken up.
        if (form && !readOnly && call.ReadOnly)
            form->SetViewMode(QString());
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& error) {
        // The form goes on initialising; the user sees what failed.
        result = QStringLiteral("ошибка");
        ShowMessageBox(error.Message(), QString(), MB_OK);
    }
    // CANCEL, in capitals or not, stops the initialising through EAbort; the text set after an
    // error isn't CANCEL, so the form carries on.
    if (result.toUpper() == QLatin1String("CANCEL"))
        throw EAbort();
}
