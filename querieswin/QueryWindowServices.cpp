#include "querieswin/QueryWindowServices.h"

#include "commonwin/ModalRun.h"
#include "querieswin/BatchWindows.h"
#include "querieswin/AskParams.h"
#include "querieswin/TestQuery.h"
#include "queries/QueryWindows.h"

#include <QApplication>

#include <memory>

namespace {

std::unique_ptr<TFunctionHook<ITestQueryWindow>> g_testWindow;
std::unique_ptr<TFunctionHook<IQueryParamsDialog>> g_paramsDialog;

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
    TService<ITestQueryWindow>::Register(g_testWindow.get());
    TService<IQueryParamsDialog>::Register(g_paramsDialog.get());
    RegisterBatchWindows();
}

void ReleaseQueryWindows()
{
    ReleaseBatchWindows();
    TService<ITestQueryWindow>::Unregister(g_testWindow.get());
    TService<IQueryParamsDialog>::Unregister(g_paramsDialog.get());
    g_testWindow.reset();
    g_paramsDialog.reset();
}
