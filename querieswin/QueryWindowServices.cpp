/*
 * Publishes the query windows to the rest of the program through hooks and an opener, so that the
 * query logic can ask for a window without including its class. RegisterQueryWindows creates two
 * hooks, lends them as services and registers OpenQuery for the query window kind;
 * ReleaseQueryWindows takes all of this back. Both work on the same three file-level objects.
 */
#include "querieswin/QueryWindowServices.h"

#include "commonwin/ModalRun.h"
#include "querieswin/BatchWindows.h"
#include "querieswin/AskParams.h"
#include "querieswin/AskQueryParams.h"
#include "querieswin/QueryForm.h"
#include "querieswin/TestQuery.h"
#include "common/WindowOpeners.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"

#include <QApplication>

#include <memory>

namespace {

std::unique_ptr<TFunctionHook<ITestQueryWindow>> g_testWindow;
std::unique_ptr<TFunctionHook<IQueryParamsDialog>> g_paramsDialog;
TRegistration g_queryOpener;

// A stored query by its full name: its result window (Window), or its test
// run (Modal); a lookup needs the caller's data set and goes through
// TQueryMan::LookupByQuery.
TOpenResult OpenQuery(const TOpenRequest& request, TOpenScope& scope)
{
    if (request.Mode == TOpenMode::Modal) {
        if (!GlobalQueryMan().TestQueryByAlias(request.Name, false))
            return scope.Refused();
        TOpenResult result;
        result.Accepted = true;
        return result;
    }
    if (request.Mode != TOpenMode::Window)
        return scope.Refused(QStringLiteral("Запрос ") + request.Name + QStringLiteral(" открывается только в окне"));
    if (!GlobalQueryMan().ShowQueryFormByAlias(request.Name, false))
        return scope.Refused();
    TOpenResult result;
    result.Accepted = true;
    return result;
}

}  // namespace

void RegisterQueryWindows()
{
    g_testWindow = std::make_unique<TFunctionHook<ITestQueryWindow>>([](TDataSet& dataSet) {
        TfrmTestQuery window(QApplication::activeWindow(), &dataSet);
        ExecModal(window);
    });
    g_paramsDialog = std::make_unique<TFunctionHook<IQueryParamsDialog>>([](TDataSet& dataSet, TQueryInfo& info) {
        TfmAskParamsDlg dialog(&dataSet, &info, QApplication::activeWindow());
        return ExecModal(dialog) == QDialog::Accepted;
    });
    // The services receive raw pointers while the unique_ptrs keep the ownership, so the hooks
    // have to live until Unregister has run.
    TService<ITestQueryWindow>::Register(g_testWindow.get());
    TService<IQueryParamsDialog>::Register(g_paramsDialog.get());
    RegisterBatchWindows();
    RegisterAskQueryParams();
    RegisterQueryFormWindows();
    g_queryOpener = RegisterOpener(TWindowKind::Query, OpenQuery);
}

void ReleaseQueryWindows()
{
    // The opener is given up first, before the windows it leads to are released. The hooks are
    // destroyed last, because Unregister still needs their addresses.
    g_queryOpener = TRegistration();
    ReleaseQueryFormWindows();
    ReleaseBatchWindows();
    ReleaseAskQueryParams();
    TService<ITestQueryWindow>::Unregister(g_testWindow.get());
    TService<IQueryParamsDialog>::Unregister(g_paramsDialog.get());
    g_testWindow.reset();
    g_paramsDialog.reset();
}
