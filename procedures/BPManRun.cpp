// The catalogue's runners: every part of the system starts procedures here.
#include "common/MessageBox.h"
#include "evaluator/Evaluate.h"
#include "procedures/BPMan.h"
#include "procedures/BPPrg.h"

void TBPMan::ExecuteProcedure(const QString& text, void* usedObject, QString& result, bool useObject,
                              const QString& name, TEvIds* scope, TMasOb* places)
{
    // Cleared first, so a silent abort leaves the result empty and not with the caller's old text.
    result.clear();
    std::unique_ptr<BPPrg> program;
    try {
        // Made inside the try, since preparing the text can already raise; the pointer is declared
        // outside so that the handlers can still read the program's state. It is null there when
        // the constructor threw.
        program = std::make_unique<BPPrg>(text, usedObject, useObject, places);
        program->Name = name;
        if (scope)
            program->Evaluator().AddIds(scope, true, false);
        const int line = program->RunProgram();
        result = line ? QStringLiteral("ошибка") : program->ResultText;
    } catch (const EAbort&) {
    } catch (const FuncError& error) {
        // A lexer error carries its line; one the run passed on has it kept.
        const int line = error.Line() >= 0 ? error.Line() : program ? program->ErrorLine : -1;
        // The line shown is the error's own if it has one, else the program's ErrorLine, else -1
        // when no program was made.
        result = QStringLiteral("ошибка");
        ShowMessageBox(FormatBPError(name, error, line), QString(), MB_OK);
    } catch (const Exception& error) {
        result = QStringLiteral("ошибка");
        ShowExceptionMessage(&error);
    }
}

void TBPMan::ExecuteByAlias(const QString& fullAlias, void* usedObject, QString& result, bool useObject,
                            TEvIds* scope, TMasOb* places)
{
    // The shared pointer holds the description during the run. ExecuteProcedure takes its text by
    // reference, and a procedure that reloads the catalogue would otherwise free that text under
    // the run.
    const std::shared_ptr<TBPInfo> info = FindInfo(fullAlias);
    if (!info)
        throw Exception(BPNotFoundPrefix() + fullAlias);
    ExecuteProcedure(info->Text, usedObject, result, useObject, fullAlias, scope, places);
}

int TBPMan::RunText(const QStringList& lines, const QString& name)
{
    try {
        BPPrg program;
        program.Name = name;
        return program.RunProgram(&lines);
    } catch (const Exception& error) {
        ShowExceptionMessage(&error);
        return 0;
    }
}

int TBPMan::ExecuteText(const QStringList* lines, const QString& text)
{
    try {
        BPPrg program(text, nullptr, true, nullptr);
        return program.RunProgram(lines);
    } catch (const Exception& error) {
        ShowMessageBox(error.Message(), QString(), MB_OK);
        return 0;
    }
}

int TBPMan::RunProcedureText(const QString& text, const QString& name)
{
    try {
        BPPrg program(text, nullptr, true, nullptr);
        program.Name = name;
        // No lines are passed, so the run works from the text given to the constructor.
        return program.RunProgram();
    } catch (const Exception& error) {
        ShowExceptionMessage(&error);
        return 0;
    }
}
