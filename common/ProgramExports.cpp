/*
 * Keeps a table from names to functions of the program and calls them by name. TProgramExportScope
 * enters a function and puts the former state back when it ends; CallProgramExport looks the name
 * up at each call, and the two wizard calls only supply fixed names. TShownDllFunc is separate and
 * concerns functions loaded from libraries.
 */
#include "common/ProgramExports.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"

#include <QHash>

namespace {

QHash<QString, TProgramExport>& Exports()
{
    // Built on first use, so a scope that is itself a static object of another source file finds
    // the table ready.
    static QHash<QString, TProgramExport> table;
    return table;
}

void SetExport(const QString& name, TProgramExport function)
{
    // Null means no entry, which lets the scope's destructor undo a name that was absent before.
    if (function)
        Exports().insert(name, function);
    else
        Exports().remove(name);
}

}  // namespace

TProgramExport FindProgramExport(const QString& name)
{
    return Exports().value(name, nullptr);
}

// The former function is saved before the body replaces it. Scopes on the same name must end in
// reverse order, or an older entry comes back too early.
TProgramExportScope::TProgramExportScope(const QString& name, TProgramExport function)
    : m_name(name), m_saved(FindProgramExport(name))
{
    SetExport(name, function);
}

TProgramExportScope::~TProgramExportScope()
{
    SetExport(m_name, m_saved);
}

int CallProgramExport(const QString& exportName, const QString& featureName, quint8 mode, void* pointer)
{
    const TProgramExport function = FindProgramExport(exportName);
    // A 0 from here looks the same as a 0 returned by the function itself.
    if (!function) {
        ShowMessageBox(QStringLiteral("В данном модуле вызов ") + featureName + QStringLiteral(" не предусмотрен."),
                       QString(), MB_OK);
        return 0;
    }
    try {
        return function(mode, pointer);
    } catch (const std::exception& e) {
        // Only exceptions derived from std::exception stop here; others pass on to the caller.
        ShowExceptionMessage(&e);
        return 0;
    }
}

int CallScreenFormWizard(quint8 mode, void* pointer)
{
    return CallProgramExport(QStringLiteral("DllCallFW"), QStringLiteral("мастера экранных форм"), mode, pointer);
}

int CallPrintFormWizard(quint8 mode, void* pointer)
{
    return CallProgramExport(QStringLiteral("DllCallPW"), QStringLiteral("мастера печатных форм"), mode, pointer);
}

TShownDllFunc& TShownDllFunc::Load(const QString& libraryName, const QString& functionName)
{
    // The cursor object lives until the return, so it covers the whole load.
    TWaitCursor hourglass;
    TDllFunc::Load(libraryName, functionName);
    return *this;
}

void TShownDllFunc::ReportLoadError(const Exception& error)
{
    ShowExceptionMessage(&error);
}
