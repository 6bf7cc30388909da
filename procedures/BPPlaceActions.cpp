/*
 * Runs procedures attached to the places of a form. Run wraps the call's data in an argument
 * object, hands it to the text as a variable, and copies the outcome back into the call; button
 * and grid procedures go through the procedure manager instead. The one static runner is reached
 * as a service between RegisterBPPlaceActions and ReleaseBPPlaceActions.
 */
#include "procedures/BPPlaceActions.h"

#include "procedures/BPActionInfo.h"
#include "procedures/BPError.h"
#include "procedures/BPMan.h"
#include "procedures/BPPrg.h"
#include "screenforms/MasOb.h"
#include "tables/XTable.h"

namespace {
TBPPlaceActionRunner g_placeActionRunner;
}  // namespace

bool TBPPlaceActionRunner::HasProcedure(const QString& alias)
{
    return GlobalBPMan().FindInfo(alias) != nullptr;
}

void TBPPlaceActionRunner::Run(TBPActionCall& call)
{
    const std::shared_ptr<TBPInfo> info = GlobalBPMan().FindInfo(call.Alias);
    if (!info)
        throw Exception(QStringLiteral("Нет бизнес-процедуры с псевдонимом ") + call.Alias);
    // A plain search that ignores case, so "@argcount" also counts as a mention.
    call.MentionsArg = info->Text.ToString().toUpper().contains(QLatin1String("@ARG"));

    TDataSet* dataSet = call.Places ? call.Places->DataSet : nullptr;
    // Declared outside the try block so that the handler can still read ErrorLine; it is null
    // there if construction failed.
    std::unique_ptr<BPPrg> program;
    try {
        program = std::make_unique<BPPrg>(info->Text, dataSet, true, call.Places);
        program->Name = call.Alias;
        PBPObject argument;
        // Not an owner: argument keeps the object alive, and this pointer lets ReadOnly be read
        // after the run.
        BP_InitInfo* init = nullptr;
        switch (call.Kind) {
        case TBPActionCall::Validation: {
            auto* valid = new BP_ValidInfo(call.Valid);
            valid->Mesto = call.Mesto;
            argument = PBPObject(valid);
            break;
        }
        case TBPActionCall::Reference: {
            auto* f7 = new BP_F7Info(call.F7);
            f7->Mesto = call.Mesto;
            argument = PBPObject(f7);
            break;
        }
        case TBPActionCall::Initialisation:
            init = new BP_InitInfo(call.Valid, call.ReadOnly);
            init->Mesto = call.Mesto;
            argument = PBPObject(init);
            break;
        }
        xVar args;
        // The text finds the object as element 1 of @Arg, matching an @ArgCount of 1.
        args.SetItem(xVar(1), xVar(argument));
        SetVariable(program.get(), QStringLiteral("@Arg"), args);
        SetVariable(program.get(), QStringLiteral("@ArgCount"), xVar(1));
        program->RunProgram();
        if (init)
            call.ReadOnly = init->ReadOnly;
        call.Result = program->ResultText;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& error) {
        const auto* own = dynamic_cast<const FuncError*>(&error);
        // The error's own line wins, then the program's. With 7 and 12 the message names 7; with
        // -1 and 12 it names 12; with neither, the bare message is passed on.
        const int line = own && own->Line() >= 0 ? own->Line() : program ? program->ErrorLine : -1;
        throw EBPActionError(line >= 0 ? FormatBPError(call.Alias, error, line) : error.Message());
    }
}

QString TBPPlaceActionRunner::RunButtonProcedure(const QString& commandText, TMasOb& places)
{
    QString result;
    // A carriage return marks the command as procedure text; anything else is taken as an alias.
    if (commandText.contains(QChar(13)))
        GlobalBPMan().ExecuteProcedure(commandText, places.DataSet, result, true, QString(), nullptr, &places);
    else
        GlobalBPMan().ExecuteByAlias(commandText, places.DataSet, result, true, nullptr, &places);
    return result;
}

QString TBPPlaceActionRunner::RunGridProcedure(const QString& text, TXTable& dataSet, TMasOb& places)
{
    QString result;
    GlobalBPMan().ExecuteProcedure(text, &dataSet, result, true, QString(), nullptr, &places);
    return result;
}

void RegisterBPPlaceActions()
{
    TService<IBPActionRunner>::Register(&g_placeActionRunner);
}

void ReleaseBPPlaceActions()
{
    TService<IBPActionRunner>::Unregister(&g_placeActionRunner);
}
