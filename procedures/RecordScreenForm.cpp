/*
 * Runs a screen form over a data set's current record and reopens it, perhaps as another form, as
 * the user steps through records. The loop in ShowRecordScreenForm calls ShowForm for one form at
 * a time. While that form runs, its StepRecord callback moves the data set, lets the chooser
 * procedure name the next form, and either keeps the form or ends it with GoOn set for another
 * pass. LocateSameRecord stands apart: it moves one table to the record another is on.
 */
#include "procedures/RecordScreenForm.h"

#include "common/FieldAccess.h"
#include "common/MessageBox.h"
#include "procedures/BPActionInfo.h"
#include "procedures/BPError.h"
#include "procedures/BPMan.h"
#include "procedures/BPPrg.h"
#include "screenforms/MasOb.h"
#include "tableforms/TfInfo.h"
#include "tables/XTable.h"

#include <QHash>

namespace {

// The data sets whose record a screen form of ours shows now.
QHash<const TXTable*, IScreenFormRun*>& ShownForms()
{
    static QHash<const TXTable*, IScreenFormRun*> forms;
    return forms;
}

void SetShown(const TXTable& dataSet, IScreenFormRun* form)
{
    if (form)
        ShownForms().insert(&dataSet, form);
    else
        ShownForms().remove(&dataSet);
}

// Shows the screen form pass after pass while stepping between records asks
// for another form.
class TFormSkipper {
public:
    TFormSkipper(TXTable& dataSet, TTfInfo& info, bool viewOnly) : DataSet(dataSet), TfInfo(info)
    {
        const TTfScreenFormOptions& options = info.ScreenFormOptions;
        if (options.On)
            ChooserProc = options.ChooserAlias.trimmed();
        // ReadOnly holds for the whole run, ReadOnlyNow for the current record. The options' own
        // read-only flag is permanent only without a chooser: with one, the first form opens
        // read-only, and the first step falls back to ReadOnly and leaves the rest to the chooser.
        ReadOnly = viewOnly || dataSet.ReadOnly || dataSet.RightsReadOnly ||
                   (ChooserProc.isEmpty() && options.On && options.ReadOnly);
        ReadOnlyNow = viewOnly || ReadOnly || (options.On && options.ReadOnly);
    }

    bool ShowForm();

    TXTable& DataSet;
    TTfInfo& TfInfo;
    IScreenFormRun* Interpreter = nullptr;
    bool GoOn = true;
    bool NewRecord = false;
    QString FormAlias;
    QString ChooserProc;
    bool ReadOnly = false;
    bool ReadOnlyNow = false;

private:
    void StepRecord(TDataSet* dataSet, int direction);
    QString ChooseForm();
};

bool TFormSkipper::ShowForm()
{
    // One pass is the default: only StepRecord sets GoOn again, so a form the user simply closes
    // ends the loop.
    GoOn = false;
    SetShown(DataSet, nullptr);
    if (FormAlias.isEmpty()) {
        QString alias;
        if (TfInfo.GetScreenFormAlias(alias, true))
            return false;
        FormAlias = alias;
    }
    // Nothing is appended, nor anything else done, without an interpreter.
    IScreenFormRunner& runner = TService<IScreenFormRunner>::Get();
    bool appended = false;
    bool shown = false;
    // The form is made over the model, so the model is declared first and released last.
    std::unique_ptr<TMasOb> model;
    std::unique_ptr<IScreenFormRun> form;
    try {
        // An empty table gets a new record so that the form has one to show. A step to a new
        // record has already appended it, and the state test prevents a second append.
        if ((NewRecord || DataSet.IsEmpty()) && DataSet.State() != dsInsert) {
            DataSet.Append();
            appended = true;
        }
        model = std::make_unique<TMasOb>();
        model->LoadSmart(&DataSet, 0);
        form = runner.CreateFormRun(*model);
        Interpreter = form.get();
        SetShown(DataSet, form.get());
        if (!ChooserProc.isEmpty())
            form->StepRecord = [this](TDataSet* dataSet, int direction) { StepRecord(dataSet, direction); };
        try {
            form->LoadForm(FormAlias, ReadOnlyNow);
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception&) {
            throw Exception(QStringLiteral("Не могу открыть экранную форму ") + FormAlias);
        }
        // Set before Execute: from here on an error no longer cancels the appended record, which
        // may hold the user's input.
        shown = true;
        form->Execute(DataSet.State() == dsInsert, TfInfo.ScreenFormOptions.On && TfInfo.ScreenFormOptions.Maximized);
    } catch (const std::exception& e) {
        // A record appended for a form that never showed is not left behind.
        if (!shown && appended && DataSet.State() == dsInsert) {
            try {
                DataSet.Cancel();
            } catch (...) {
            }
        }
        GoOn = false;
        ShowExceptionMessage(&e);
        shown = false;
    }
    // Both pointers to the form are cleared before it is destroyed, so ScreenFormShownFor cannot
    // hand out a dead one.
    Interpreter = nullptr;
    SetShown(DataSet, nullptr);
    form.reset();
    model.reset();
    return shown;
}

// Runs the chooser procedure on the record just reached. It gets the current form alias through
// the first item of @Arg, and the alias left in context.Value is the answer; Apply left false
// makes the record read-only.
QString TFormSkipper::ChooseForm()
{
    const std::shared_ptr<TBPInfo> info = GlobalBPMan().FindInfo(ChooserProc);
    if (!info)
        throw Exception(QStringLiteral("Нет бизнес-процедуры с псевдонимом ") + ChooserProc);
    // The program is given this object's address, so it is declared before the program and
    // outlives it.
    TValidInfo context{TMValue(FormAlias)};
    context.Value = TMValue(FormAlias);
    std::unique_ptr<BPPrg> program;
    try {
        program = std::make_unique<BPPrg>(info->Text.ToString(), static_cast<TDataSet*>(&DataSet), true, nullptr);
        program->Name = ChooserProc;
        xVar args;
        args.SetItem(xVar(1), xVar(PBPObject(new BP_ValidInfo(&context))));
        SetVariable(program.get(), QStringLiteral("@Arg"), args);
        SetVariable(program.get(), QStringLiteral("@ArgCount"), xVar(1));
        program->RunProgram();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& error) {
        const auto* own = dynamic_cast<const FuncError*>(&error);
        // The error's own line wins when it is 0 or more, then the program's ErrorLine; -1 stands
        // for a program that could not even be built.
        const int line = own && own->Line() >= 0 ? own->Line() : program ? program->ErrorLine : -1;
        throw Exception(FormatBPError(ChooserProc, error, line));
    }
    if (!context.Apply)
        ReadOnlyNow = true;
    return context.Value.AsString();
}

void TFormSkipper::StepRecord(TDataSet* dataSet, int direction)
{
    if (direction == 0)
        dataSet->Append();
    else if (direction > 0)
        dataSet->Next();
    else
        dataSet->Prior();
    ReadOnlyNow = ReadOnly;
    QString candidate = FormAlias;
    if (!ChooserProc.isEmpty())
        candidate = ChooseForm();
    if (!Interpreter)
        return;
    // With form F open for editing, F again but read-only switches to view mode in place. F open
    // read-only and now editable, or another name, ends the form for a new pass. If neither the
    // name nor the mode changes, F stays open.
    const bool sameForm = candidate.compare(FormAlias, Qt::CaseInsensitive) == 0;
    if (ReadOnlyNow && !Interpreter->IsReadOnly() && sameForm) {
        Interpreter->SetViewMode();
        return;
    }
    if (!sameForm || (!ReadOnlyNow && Interpreter->IsReadOnly())) {
        // An empty name closes the form without opening another.
        GoOn = !candidate.isEmpty();
        FormAlias = candidate;
        NewRecord = DataSet.State() == dsInsert;
        Interpreter->StepRecord = nullptr;
        Interpreter->EndForm();
    }
}

// A unique index whose key is exactly the description's first field.
bool HasUniqueFirstField(const TTblInfoBase& info)
{
    if (info.Fields.Count() == 0)
        return false;
    const QString first = info.Fields.GetItem(0)->FieldName;
    for (int i = 0; i < info.Indexes.Count(); ++i) {
        const TTblIndex* index = info.Indexes.GetItem(i);
        if (index->Unique && index->KeyFields == first)
            return true;
    }
    return false;
}

}  // namespace

IScreenFormRun* ScreenFormShownFor(const TXTable& dataSet)
{
    return ShownForms().value(&dataSet);
}

bool ShowRecordScreenForm(TXTable& dataSet, TTfInfo& info, bool viewOnly)
{
    TFormSkipper skipper(dataSet, info, viewOnly);
    bool shown = false;
    try {
        while (skipper.GoOn)
            if (skipper.ShowForm())
                shown = true;
    } catch (const std::exception& e) {
        // The missing interpreter is named, nothing having been appended.
        ShowExceptionMessage(&e);
    }
    return shown;
}

bool LocateSameRecord(TXTable& target, TXTable& source)
{
    try {
        // A source record still being inserted has no stored counterpart to look for.
        if (source.State() == dsInsert || target.IsEmpty())
            return false;
        const TTblInfoBase* info = target.GetTblInfo();
        if (!info || !HasUniqueFirstField(*info))
            return false;
        const TRestrictInfo& restriction = target.Restriction;
        // A source record outside the target's restriction cannot be among its rows. With the
        // target restricted to X = 5, a source whose X is 7 answers false before any search.
        for (int i = 0; i < restriction.NumKeyVals && i < TRestrictInfo::MaxKeys; ++i) {
            const TField* field = source.FindField(restriction.KeyFields[size_t(i)]);
            if (!field || field->AsString() != restriction.KeyVals[size_t(i)])
                return false;
        }
        const QString key = info->Fields.GetItem(0)->FieldName;
        const TField* targetField = target.FindField(key);
        if (!targetField)
            return false;
        const TField* sourceField = source.FindField(key);
        if (!sourceField || sourceField->IsNull())
            return false;
        const QString value = sourceField->AsString();
        if (value == targetField->AsString())
            return true;
        return target.Locate(key, {value});
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}
