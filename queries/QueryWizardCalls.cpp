// The calls that hand a query catalogue to the wizard library. Whatever
// goes wrong there is shown here and never leaves the call.
#include "common/MessageBox.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"

#include <memory>

namespace {

// Runs one call of the library; false after an error, which is shown.
template <class F>
bool WithWizard(F call)
{
    // The library is looked up anew at each call. Its absence is raised as an exception so that it
    // is shown by the same handler as the library's own errors.
    try {
        IQueryWizard* wizard = TService<IQueryWizard>::Find();
        if (!wizard)
            throw Exception(QStringLiteral("Не удалось загрузить библиотеку мастеров \"TalvekWIZ.dll\"."));
        return call(*wizard);
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    } catch (...) {
        // Anything not derived from Exception ends here and gets a fixed text.
        ShowMessageBox(QStringLiteral("Неизвестная ошибка."), QString(), MB_OK | MB_ICONHAND);
    }
    return false;
}

}  // namespace

void OpenQueryWizard(TQueryMan& catalogue)
{
    // WithWizard needs a bool from the call; the value is not used here.
    WithWizard([&](IQueryWizard& w) {
        w.ShowQueryWizard(catalogue);
        return true;
    });
}

bool ChooseQueryInWizard(QString& alias, const QString& datPath)
{
    const QString path = datPath.isEmpty() ? DefaultQueryDatName : datPath;
    std::unique_ptr<TQueryMan> own;
    TQueryMan* catalogue = &GlobalQueryMan();
    // Reuses the global catalogue when the file is the same. The names are compared as text
    // without regard to case, so another spelling of the same path gets a catalogue of its own,
    // which lives until the call returns.
    if (path.toUpper() != catalogue->MainFile.toUpper()) {
        own = std::make_unique<TQueryMan>(path);
        catalogue = own.get();
    }
    return WithWizard([&](IQueryWizard& w) { return w.ChooseQuery(*catalogue, alias); });
}

bool EditQueryInWizard(TQueryMan& catalogue, TQueryInfo& info, QStringList* groups, int flag)
{
    return WithWizard([&](IQueryWizard& w) { return w.EditQuery(catalogue, info, groups, flag); });
}

bool EditQueryAliasInWizard(const QString& alias, const QString& datPath)
{
    const QString path = datPath.trimmed().isEmpty() ? DefaultQueryDatName : datPath;
    return WithWizard([&](IQueryWizard& w) {
        // Made inside the call so that a failure to load and a missing alias are shown by
        // WithWizard. Even the default file gets a separate catalogue here, not the global one.
        TQueryMan catalogue(path);
        std::shared_ptr<TQueryInfo> info = catalogue.FindQueryInfo(alias, 0);
        if (!info)
            throw Exception(QStringLiteral("Запрос с псевдонимом '") + alias + QStringLiteral("' в ДАТ-файле '") +
                            path + QStringLiteral("' не найден"));
        return w.EditQuery(catalogue, *info, nullptr, 0);
    });
}

bool SelectQueryAlias(QString& alias, const QString& datPath)
{
    return ChooseQueryInWizard(alias, datPath);
}
