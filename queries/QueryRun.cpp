// The catalogue's operations that put a stored query to work: its result
// window, a test run, parameter values and captions, a data-modifying run
// and the lookup over a data set.
#include "queries/QueryMan.h"

#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "common/TableFormsRefresh.h"
#include "common/WaitBox.h"
#include "database/KQuery.h"
#include "queries/DataLibrary.h"
#include "queries/QueryCom.h"
#include "queries/QueryWindows.h"

#include <QCoreApplication>

namespace {

IQueryFormWindows& Windows()
{
    return TService<IQueryFormWindows>::Get();
}

// Deletes at once, not through the event loop, so nothing may be called on the window afterwards.
void FreeWindow(QObject* window)
{
    delete window;
}

}  // namespace

// Checks the description, asks for parameters, substitutes the macros and has the window library
// make the window. Null means the query was refused or the user cancelled; exceptions pass on to
// ShowQueryForm and TestQuery, which show them.
QObject* TQueryMan::CreateQueryForm(const std::shared_ptr<TQueryInfo>& info, bool noAsk)
{
    if (!info || !info->ReturnsDataSet)
        return nullptr;
    if (info->Fields.Count() == 0) {
        ShowMessageBox(QStringLiteral("В запросе не определено ни одного поля.\nОткрытие формы невозможно."), QString(),
                       MB_OK);
        return nullptr;
    }
    if (!noAsk && info->Params.CountActive() > 0) {
        // A throwaway query that exists for its parameter list, which comes from the SQL text. It
        // is gone after this block, so the user's answers reach the window only through the
        // description, which the dialog fills as well.
        TKQuery query;
        query.SetSQL(info->SQL.split(u'\n'));
        bool ok = true;
        if (query.Params().Count() > 0) {
            IQueryParamsDialog* dialog = TService<IQueryParamsDialog>::Find();
            // Without a lent dialog the parameters count as unanswered, and the call ends as if
            // the user had cancelled. SQL text without parameters skips the dialog and goes on.
            ok = dialog && dialog->Call(query, *info);
        }
        if (!ok)
            return nullptr;
    }
    if (info->MacroParams.CountActive() > 0) {
        // Listed in the order of MacroParams, so that each value has the index of its macro.
        QStringList values;
        for (const auto& m : info->MacroParams)
            values << m->Value;
        info->ModifySQL = ApplyQueryMacros(info->ModifySQL, info->MacroParams, &values);
        info->InsertSQL = ApplyQueryMacros(info->InsertSQL, info->MacroParams, &values);
        info->DeleteSQL = ApplyQueryMacros(info->DeleteSQL, info->MacroParams, &values);
    }
    QObject* window = Windows().CreateResultWindow(info);
    // Lets ShowQueryForm find this window later and bring it forward instead of making a second
    // one.
    info->ResultWindow = window;
    return window;
}

QObject* TQueryMan::CreateQueryFormByAlias(const QString& fullName, bool noAsk)
{
    std::shared_ptr<TQueryInfo> info = FindQueryInfo(fullName, 0);
    return info ? CreateQueryForm(info, noAsk) : nullptr;
}

bool TQueryMan::ShowQueryForm(const std::shared_ptr<TQueryInfo>& info, bool noAsk)
{
    if (!info)
        return false;
    // With a window already open nothing is asked again, whatever noAsk says.
    if (QObject* open = info->ResultWindow.data()) {
        Windows().BringToFront(open);
        return true;
    }
    // Declared outside the try so that the handler can free a window whose later calls threw.
    QObject* window = nullptr;
    try {
        window = CreateQueryForm(info, noAsk);
        if (!window)
            return false;
        // A window that is not put on screen here, for example because its query did not open, is
        // not kept: control falls to the clean-up below and the answer is false.
        if (!Windows().Shown(window) && Windows().DataSetOpen(window)) {
            Windows().ShowWindow(window);
            return true;
        }
    } catch (const std::exception& e) {
        if (window)
            FreeWindow(window);
        // The description can outlive the window, so its pointer is cleared along with the
        // deletion.
        info->ResultWindow = nullptr;
        ShowExceptionMessage(&e);
        return false;
    }
    FreeWindow(window);
    info->ResultWindow = nullptr;
    return false;
}

bool TQueryMan::ShowQueryFormByAlias(const QString& fullName, bool noAsk)
{
    std::shared_ptr<TQueryInfo> info = FindQueryInfo(fullName, QI_SHOW_REASON | QI_NEED_DATA_SET);
    return info && ShowQueryForm(info, noAsk);
}

bool TQueryMan::TestQuery(const std::shared_ptr<TQueryInfo>& info, bool noAsk)
{
    if (!info)
        return false;
    // The test borrows the description: its window and SQL are set aside here and put back at the
    // end, also after a caught error. The QPointer turns null by itself if the kept window is
    // destroyed during the modal run.
    const QPointer<QObject> keptWindow = info->ResultWindow;
    const QString keptSql = info->SQL;
    info->SQL = RemoveSqlComments(keptSql);
    // CreateQueryForm writes its own window into this field, which would lose track of a result
    // window that is already open.
    info->ResultWindow = nullptr;
    bool result = false;
    QObject* window = nullptr;
    try {
        window = CreateQueryForm(info, noAsk);
        if (window && Windows().DataSetOpen(window)) {
            Windows().ShowModal(window);
            // True says that the test window was run, not how the user closed it.
            result = true;
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
    // Also reached when no window was made; deleting a null pointer does nothing.
    FreeWindow(window);
    info->ResultWindow = keptWindow;
    info->SQL = keptSql;
    return result;
}

bool TQueryMan::TestQueryByAlias(const QString& fullName, bool noAsk)
{
    std::shared_ptr<TQueryInfo> info = FindQueryInfo(fullName, QI_SHOW_REASON | QI_NEED_DATA_SET);
    return info && TestQuery(info, noAsk);
}

void TQueryMan::SetParamValues(TQueryInfo& info, const QStringList& values)
{
    // Surplus values are ignored and missing ones leave the later parameters alone: three values
    // for five parameters set the first three.
    const int n = std::min(int(values.size()), info.Params.Count());
    for (int i = 0; i < n; ++i)
        info.Params.GetItem(i)->Value = values.at(i);
}

void TQueryMan::SetParamValuesByAlias(const QString& fullName, const QStringList& values)
{
    if (std::shared_ptr<TQueryInfo> info = FindQueryInfo(fullName, 0))
        SetParamValues(*info, values);
}

void TQueryMan::SetQueryCaption(const QString& fullName, const QString& caption)
{
    if (std::shared_ptr<TQueryInfo> info = FindQueryInfo(fullName, QI_SHOW_REASON))
        info->WindowCaption = caption;
}

// Builds the query from this catalogue's file, asks for parameters, then for confirmation, and
// runs the script one statement at a time. A statement that throws ends the run: those before it
// have been executed and are not undone here, and the table forms are not refreshed.
void TQueryMan::ExecuteModifyingQuery(const QString& fullName, bool noAsk, bool noConfirm)
{
    try {
        TQueryCom com;
        com.SetPath(MainFile);
        com.SetQueryAlias(fullName);
        std::unique_ptr<TDataSet> dataSet = com.CreateDataSet();
        // A view into the object that dataSet owns; dataSet must live as long as the parameters
        // are read in the loop below.
        auto* query = dynamic_cast<TQuery*>(dataSet.get());
        TQueryInfo* info = com.Description();
        // A stored-procedure description has no statements to run here.
        if (!query || !info)
            throw Exception(QStringLiteral("Запрос не является SQL-запросом"));
        if (!noAsk && query->Params().Count() > 0 && !com.AskParams(*query))
            return;
        if (!noConfirm && ShowMessageBox(QStringLiteral("Запрос на модификацию данных. Выполнить запрос?"),
                                         info->Caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        // The destructor takes the wait message down on every way out. After an exception it runs
        // while the stack unwinds, before the handler shows the error box.
        struct TWaitScope {
            TWaitScope() { PushWaitMessage(QStringLiteral("Выполняется запрос...")); }
            ~TWaitScope() { WaitMessage(QString()); }
        } wait;
        TKQuery script;
        script.DatabaseName = query->DatabaseName;
        // The parameters of script are those of the current statement alone, so values are copied
        // by name from the full query. A parameter used in two statements gets the same value in
        // both.
        for (const QString& statement : SplitSqlScript(query->SQLText())) {
            script.SetSQL(statement);
            for (int i = 0; i < script.Params().Count(); ++i) {
                TParam* target = script.Params().Items(i);
                // A parameter without a namesake in the full query is left as SetSQL made it.
                if (TParam* source = query->Params().FindParam(target->Name()))
                    target->SetTyped(source->DataType, source->Value());
            }
            script.ExecSQL();
        }
        if (RefreshAfterModifyingQueries())
            if (IRefreshTableForms* refresh = TService<IRefreshTableForms>::Find())
                refresh->Call(QString(), nullptr);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}

void TQueryMan::OpenWizard()
{
    OpenQueryWizard(*this);
}

bool TQueryMan::LookupByQuery(const QString& fullName, TDataSet& dataSet, const QString& captionSuffix,
                              const TLookupKey* key)
{
    std::shared_ptr<TQueryInfo> info = FindQueryInfo(fullName, QI_SHOW_REASON | QI_NEED_DATA_SET);
    if (!info)
        return false;
    // Lookup answers -1 when the window did not open, which would read as true if converted to
    // bool; hence the comparison with 1.
    return Windows().Lookup(info, dataSet, captionSuffix, key) == 1;
}

QString TQueryMan::LookupValue(TDataSet* dataSet, const QString& keyFields, const QVariantList& keyValues,
                               const QString& resultField)
{
    if (!dataSet)
        return QString();
    // Locate moves the caller's data set, so its place is remembered here and restored before
    // returning, whether or not the row was found.
    const TBookmark at = dataSet->GetBookmark();
    QString text;
    if (dataSet->Locate(keyFields, keyValues)) {
        const QVariant v = dataSet->FieldByName(resultField)->Value();
        text = v.isNull() ? QString() : dataSet->FieldByName(resultField)->AsString();
    }
    if (dataSet->BookmarkValid(at))
        dataSet->GotoBookmark(at);
    return text;
}
