/*
 * Loads a plugin library and finds one function in it. Load turns the name into a path through
 * FindPluginLibrary, loads that file, resolves the symbol and stores the results only when every
 * step has succeeded. An Exception on the way ends in the virtual ReportLoadError instead of
 * reaching the caller, so a caller has to test Function for null after Load.
 */
#include "platform/DllFunc.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>

namespace {

QString Quoted(const QString& text)
{
    return u'"' + text + u'"';
}

QString RefusedName(const QString& name)
{
    return QStringLiteral("Недопустимое имя библиотеки ") + Quoted(name) +
           QStringLiteral(": библиотеки загружаются только из папки plugins программы");
}

}  // namespace

QString PluginFolder()
{
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir(program).filePath(QStringLiteral("plugins"));
}

QString FindPluginLibrary(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(u'/') || trimmed.contains(u'\\') || trimmed.contains(u':') ||
        trimmed.contains(QStringLiteral("..")))
        throw Exception(RefusedName(name));
    static const QRegularExpression suffix(QStringLiteral("\\.(dll|so)$"), QRegularExpression::CaseInsensitiveOption);
    // Only one suffix comes off: "USERFUNC.DLL" leaves "USERFUNC", while "a.so.dll" leaves "a.so"
    // and is looked for as "liba.so.so". A bare ".dll" leaves nothing and is refused.
    QString base = trimmed;
    base.remove(suffix);
    if (base.isEmpty())
        throw Exception(RefusedName(name));
    const QString folder = PluginFolder();
    for (const QString& candidate : {QStringLiteral("lib") + base + QStringLiteral(".so"), base + QStringLiteral(".so")}) {
        const TPathLookup found = FindPathNoCase(candidate, folder);
        if (found.Found() && QFileInfo(found.Path).isFile())
            return found.Path;
    }
    throw EPluginLibraryMissing(QStringLiteral("Не найдена библиотека ") + Quoted(name));
}

// Both are defined here because unique_ptr needs the complete QLibrary, which the header only
// declares.
TDllFunc::TDllFunc() = default;
TDllFunc::~TDllFunc() = default;

TDllFunc& TDllFunc::Load(const QString& libraryName, const QString& functionName)
{
    // The earlier library goes first, so a pointer copied from Function before this call may no
    // longer be valid.
    Release();
    try {
        auto library = std::make_unique<QLibrary>(FindPluginLibrary(libraryName));
        if (!library->load())
            throw Exception(QStringLiteral("Не найдена библиотека ") + Quoted(libraryName));
        QFunctionPointer function = library->resolve(functionName.toLatin1().constData());
        if (!function || functionName.isEmpty()) {
            library->unload();
            throw Exception(QStringLiteral("Не найдена функция ") + Quoted(functionName) +
                            QStringLiteral(" в библиотеке ") + Quoted(libraryName));
        }
        Module = std::move(library);
        Function = function;
    } catch (const Exception& e) {
        ReportLoadError(e);
    }
    return *this;
}

void TDllFunc::Release()
{
    if (Module)
        Module->unload();
    Module.reset();
    Function = nullptr;
}

void TDllFunc::ReportLoadError(const Exception& error)
{
    qWarning("%s", error.what());
}
