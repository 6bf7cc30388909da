#pragma once
// Functions the running program itself offers by a known name (the wizards
// of screen and print forms), so that the same framework code works in a
// program that has them and in one that has not. They are found only in the
// table that start-up fills, never by a symbol name taken from data.
#include "platform/DllFunc.h"

#include <QString>
#include <QtGlobal>

using TProgramExport = int (*)(quint8 mode, void* pointer);

// The program's own function under the name, or null.
TProgramExport FindProgramExport(const QString& name);

// Enters a function into the table for the scope's lifetime (start-up, tests).
class TProgramExportScope {
public:
    TProgramExportScope(const QString& name, TProgramExport function);
    ~TProgramExportScope();
    TProgramExportScope(const TProgramExportScope&) = delete;
    TProgramExportScope& operator=(const TProgramExportScope&) = delete;

private:
    QString m_name;
    TProgramExport m_saved;
};

// Calls the export with the mode and the pointer; when the program has none
// of that name says "В данном модуле вызов <feature> не предусмотрен." and
// answers 0; an error of the call is shown and answers 0.
int CallProgramExport(const QString& exportName, const QString& featureName, quint8 mode, void* pointer);
int CallScreenFormWizard(quint8 mode, void* pointer);
int CallPrintFormWizard(quint8 mode, void* pointer);

// A function by name whose load errors are shown in a message box, under
// the hourglass.
class TShownDllFunc : public TDllFunc {
public:
    TShownDllFunc& Load(const QString& libraryName, const QString& functionName);

protected:
    void ReportLoadError(const Exception& error) override;
};
