#pragma once
// A function found by name in a library loaded at run time. Names of
// libraries come from metadata, so they are looked up only in the program's
// plugin folder: a name with a folder or ".." is refused, and a Windows name
// ("USERFUNC.DLL") means the platform's shared object ("libuserfunc.so").
#include "platform/Exception.h"

#include <QFunctionPointer>
#include <QString>

#include <memory>

class QLibrary;

// "plugins" beside the program.
QString PluginFolder();

// A permitted library name whose file is not in the plugin folder.
class EPluginLibraryMissing : public Exception {
public:
    using Exception::Exception;
};

// The file in the plugin folder that a library name means, whatever the
// letter case: "lib<base>.so", then "<base>.so", the base being the name
// without ".dll" or ".so". Raises for a refused name, EPluginLibraryMissing
// for a missing file.
QString FindPluginLibrary(const QString& name);

class TDllFunc {
public:
    TDllFunc();
    // Releases nothing: the library stays loaded for the function's callers.
    virtual ~TDllFunc();
    TDllFunc(const TDllFunc&) = delete;
    TDllFunc& operator=(const TDllFunc&) = delete;

    // Loads the library and finds the function. A failure is reported
    // (ReportLoadError) and leaves the library released and both members null.
    TDllFunc& Load(const QString& libraryName, const QString& functionName);
    // Unloads the library, for holders that own it.
    void Release();

    std::unique_ptr<QLibrary> Module;
    QFunctionPointer Function = nullptr;

protected:
    // Without windows the message goes to the error stream; the window
    // side shows it in a box.
    virtual void ReportLoadError(const Exception& error);
};
