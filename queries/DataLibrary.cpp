/*
 * Binds the procedure language to the program's stored queries, tables and forms.
 * RegisterDataLibrary fills the language's global tables; from then on a call reaches a handler
 * that reads its argument list by position. A first argument that names a stored query is looked
 * up in GlobalQueryMan, and the SQL class and RunSQL otherwise take it as SQL text for the main
 * database. Windows are reached through services looked up at the moment of the call, so
 * registration may come before their lenders. Two configuration switches decide whether open table
 * forms are read again after a query.
 */
#include "queries/DataLibrary.h"

#include "common/TableFormsRefresh.h"
#include "common/TextUtils.h"
#include "tables/FileFields.h"

#include "database/ConfigDB.h"
#include "database/KQuery.h"
#include "database/MainConnection.h"
#include "platform/db/Database.h"
#include "procedures/BPDataSet.h"
#include "procedures/BPError.h"
#include "procedures/BPChartOptions.h"
#include "procedures/BPGlobals.h"
#include "procedures/BPPeriod.h"
#include "procedures/BPStringList.h"
#include "procedures/BPTransaction.h"
#include "procedures/BPValueList.h"
#include "procedures/SqlText.h"
#include "queries/QueryCom.h"
#include "queries/QueryMan.h"
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"


#include <algorithm>
#include <memory>

namespace {

// A service the call needs; without a lender the procedure error names it.
template <class I>
I& Needed()
{
    // The lender is looked up at each call and not kept, so one that registers late is still
    // found. RaiseFuncError has to leave by an exception, as there is no reference to return after
    // it.
    if (I* service = TService<I>::Find())
        return *service;
    RaiseFuncError(EServiceMissing(I::ServiceName()).Message());
}

QString MainDatabaseName()
{
    TDBDop* connection = MainConnection();
    if (!connection || !connection->MainDatabase)
        throw Exception(QStringLiteral("Нет соединения с основной базой данных"));
    return connection->MainDatabase->DatabaseName;
}


// The program whose variables a call's SQL text names.
TClsObject* VariableOwner(TClsObject* target)
{
    return target && target->OwnerProgram() ? target->OwnerProgram() : target;
}

// Text i goes to the i-th item not absent, for as many as both have; the
// others keep their stored values. An empty macro value is one blank.
template <class TItems>
void SetItemValues(TItems& items, const QStringList& texts, bool blankForEmpty)
{
    // The counter runs over the texts, not the items, so an absent item uses up no text. With the
    // texts "a" and "" and three items of which the second is absent, the first gets "a" and the
    // third gets one blank as a macro, or an empty value as a parameter.
    int at = 0;
    for (auto& item : items) {
        if (item->Absent)
            continue;
        if (at >= texts.size())
            break;
        const QString& text = texts.at(at++);
        item->Value = blankForEmpty && text.isEmpty() ? QStringLiteral(" ") : text;
    }
}
void SetQueryMacroValues(TQueryInfo& info, const QStringList& lines) { SetItemValues(info.MacroParams, lines, true); }
void SetParamValues(TQueryInfo& info, const QStringList& values) { SetItemValues(info.Params, values, false); }

bool SwitchOn(TDescript& descript)
{
    int value = 0;
    try {
        ConfigDB().GetDescriptInteger(descript, value);
    } catch (const std::exception&) {
        // A switch that cannot be read counts as off, so a configuration error does not turn a
        // query that has already run into a failed call.
        value = 0;
    }
    return value != 0;
}

bool RefreshAfterQueries()
{
    // The descriptor is built once, at the first call, while its value is asked of ConfigDB each
    // time.
    static TDescript descript(QStringLiteral("cfg_BPRefresh"), QStringLiteral("Обновлять данные после запросов из БП"),
                              cfgInteger, true, QStringLiteral("0"));
    return SwitchOn(descript);
}

void RefreshAllTableForms()
{
    // Unlike Needed, this passes over a missing lender: the query has already done its work, and
    // its caller should not see an error for the refresh.
    if (IRefreshTableForms* refresher = TService<IRefreshTableForms>::Find())
        refresher->Call(QString(), nullptr);
}

// The macro values of a ListBox argument at the index, when it holds one;
// answers the index of the first value after it.
int TakeMacroValues(TValueList& args, int index, QStringList& macros, bool& given)
{
    // With the arguments "Q", a ListBox and 5, index 1 finds the ListBox and the answer is 2;
    // without the ListBox the answer is 1 and macros stays as it was. The flag is separate because
    // an empty ListBox counts as given too.
    given = false;
    if (index < args.Count()) {
        if (BP_StringList* list = ListBoxArgument(ArgValue(args, index))) {
            macros = list->Lines;
            given = true;
            return index + 1;
        }
    }
    return index;
}

QStringList TextsFrom(TValueList& args, int index)
{
    QStringList texts;
    for (int i = index; i < args.Count(); ++i)
        texts << ArgText(args, i);
    return texts;
}

// A stored query's arguments after its alias: an optional ListBox of macro
// values, then the parameter values in order, into the copy.
void TakeStoredQueryArguments(TQueryInfo& copy, TValueList& args)
{
    // This shortens the caller's own list, so the alias must have been read before, and what
    // follows is counted from 0. Without a ListBox the stored macro values stand.
    args.Delete(0);
    QStringList macros;
    bool withMacros = false;
    const int first = TakeMacroValues(args, 0, macros, withMacros);
    if (withMacros)
        SetQueryMacroValues(copy, macros);
    SetParamValues(copy, TextsFrom(args, first));
}

// Runs the step; a platform error comes back with the prefix before its
// message, as a procedure error when asked, else as a platform error.
template <class F>
auto WithPrefix(const QString& prefix, bool procedureError, F step) -> decltype(step())
{
    try {
        return step();
    } catch (const FuncError&) {
        // Caught first so that it leaves as it is: it is already a procedure error and must get no
        // second prefix, nor turn into a platform error.
        throw;
    } catch (const Exception& e) {
        if (procedureError)
            RaiseFuncError(prefix + e.Message());
        throw Exception(prefix + e.Message());
    }
}

// ------------------------------------------------------------ "SQL"

class H_BP_DataSet : public TClsHandle {
public:
    H_BP_DataSet() : TClsHandle(QStringLiteral("DataSet")) {}
    // The alias lookup comes first, so a text that is also the alias of a stored query opens that
    // query. Text matching no alias is taken as SQL when it holds one of the two words; anything
    // else is reported as an unknown alias.
    PBPObject CreateObject(TClsObject* program, TValueList& args) override
    {
        if (args.Count() < 1)
            RaiseParamError();
        const QString text = ArgText(args, 0);
        if (std::shared_ptr<TQueryInfo> found = GlobalQueryMan().FindQueryInfo(text, 0))
            return FromStoredQuery(*found, args);
        if (text.toUpper().contains(QStringLiteral("SELECT ")) || text.contains(QStringLiteral("CALL ")))
            return FromText(text, program);
        RaiseFuncError(QStringLiteral("Нет запроса с псевдонимом ") + text);
    }

private:
    static PBPObject FromStoredQuery(const TQueryInfo& found, TValueList& args)
    {
        if (!found.ReturnsDataSet)
            RaiseFuncError(QStringLiteral(
                "Запрос не возвращает значений и не может быть использован в качестве набора данных"));
        TQueryInfo copy(found);
        TakeStoredQueryArguments(copy, args);
        auto* object = new BP_DataSet;
        PBPObject ref(object);
        WithPrefix(QStringLiteral("Ошибка открытия запроса: "), false, [&] {
            auto query = std::make_unique<TKQuery>();
            // The query is prepared while this function still owns it and handed over afterwards;
            // the members are bound last, when the object has its data set. An error in any of
            // these steps gets the prefix.
            TQueryMan::PrepareDataSet(query.get(), copy);
            object->TakeDataSet(std::move(query));
            BindDataSetMembers(object);
        });
        return ref;
    }

    static PBPObject FromText(const QString& text, TClsObject* program)
    {
        auto* object = new BP_DataSet;
        PBPObject ref(object);
        auto query = std::make_unique<TKQuery>();
        // Program variables are written into the text itself, so no parameter is bound here; the
        // check is switched off before SetSQL sees the text.
        query->ParamCheck = false;
        query->SetSQL(SubstituteSqlVariables(text, program));
        query->DatabaseName = MainDatabaseName();
        object->TakeDataSet(std::move(query));
        WithPrefix(QStringLiteral("Запрос не выполнен вследствие ошибки\n"), false, [&] { BindDataSetMembers(object); });
        return ref;
    }
};

// ------------------------------------------------------------ queries

class Exec_RunSQL : public TFunction {
public:
    Exec_RunSQL() : TFunction(QString(), -1) {}
    // As a value, SQL text goes to the server whole and the result is its affected row count; as a
    // command, it is split and each statement runs on its own. A stored query runs the same way in
    // both cases.
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override
    {
        result.AssignInt(Run(args, target, true));
    }
    void Execute(TValueList& args, TClsObject* target) override { Run(args, target, false); }

private:
    static int Run(TValueList& args, TClsObject* target, bool asValue)
    {
        if (args.Count() < 1)
            RaiseParamError();
        const QString text = ArgText(args, 0);
        if (std::shared_ptr<TQueryInfo> found = GlobalQueryMan().FindQueryInfo(text, 0))
            return RunStored(*found, text, args);
        // Only text that begins with a statement goes to the server: a title
        // that merely holds "for " is no query.
        if (!IsSqlStatementText(text) || !StartsWithSqlStatement(text))
            RaiseFuncError(QStringLiteral("Нет запроса с псевдонимом ") + text);
        const QString sql = SubstituteSqlVariables(text, VariableOwner(target));
        return WithPrefix(QStringLiteral("Запрос не выполнен вследствие ошибки\n"), true, [&] {
            const QString database = MainDatabaseName();
            if (asValue)
                return ExecuteOne(sql, database);
            // For "DELETE FROM T1; DELETE FROM T2" two queries run in this order, and an error in
            // the first keeps the second from running. The 0 returned afterwards is dropped by
            // Execute.
            for (const QString& statement : SplitSqlScript(sql))
                ExecuteOne(statement, database);
            return 0;
        });
    }

    static int ExecuteOne(const QString& sql, const QString& database)
    {
        TQuery query;
        query.ParamCheck = false;
        query.DatabaseName = database;
        query.SetSQL(sql);
        query.ExecSQL();
        return query.RowsAffected();
    }

    static int RunStored(const TQueryInfo& found, const QString& alias, TValueList& args)
    {
        // ReturnsDataSet divides the stored queries between the SQL class, which needs it set, and
        // RunSQL, which needs it clear.
        if (found.ReturnsDataSet)
            RaiseFuncError(QStringLiteral("Запрос возвращает множество значений и не может быть выполнен функцией RunSQL"));
        TQueryInfo copy(found);
        TakeStoredQueryArguments(copy, args);
        return WithPrefix(QStringLiteral("Ошибка выполнения запроса '") + alias + QStringLiteral("': "), false, [&] {
            TQuery query;
            TQueryMan::PrepareDataSet(&query, copy);
            query.ExecSQL();
            return query.RowsAffected();
        });
    }
};

// A stored query's call: its alias, the macro values of a ListBox right
// after it, and where the values start.
struct TQueryCallArgs {
    QString Alias;
    QStringList Macros;
    bool WithMacros = false;
    int First = 1;

    explicit TQueryCallArgs(TValueList& args)
    {
        if (args.Count() < 1)
            RaiseParamError();
        Alias = ArgText(args, 0);
        // First is 1 when the values follow the alias directly and 2 when a ListBox stands between
        // them.
        First = TakeMacroValues(args, 1, Macros, WithMacros);
    }
    // Null says that no ListBox was given, which differs from a pointer to an empty list. The
    // pointer aims into this object, which therefore has to outlive its use.
    const QStringList* MacroValues() const { return WithMacros ? &Macros : nullptr; }
};

class Exec_RunQuery : public TFunction {
public:
    Exec_RunQuery() : TFunction(QStringLiteral("Выполняет запрос"), -1) {}
    // Values are matched to parameters by position, and the query's text then runs as a script,
    // statement by statement. When too few values came, AskParams is called; if it answers false,
    // the call ends quietly with nothing run.
    void Execute(TValueList& args, TClsObject*) override
    {
        const TQueryCallArgs call(args);
        const QString& alias = call.Alias;
        const int first = call.First;
        const QStringList values = TextsFrom(args, first);
        QString failure;
        try {
            TQueryCom com;
            com.SetPath(GlobalQueryMan().MainFile);
            com.SetQueryAlias(alias);
            std::unique_ptr<TDataSet> dataSet = com.CreateDataSet(call.MacroValues());
            auto* query = dynamic_cast<TQuery*>(dataSet.get());
            TQueryInfo* info = com.Description();
            if (!query || !info)
                throw Exception(QStringLiteral("Запрос не является SQL-запросом"));
            SetParamValues(*info, values);
            info->Params.AssignValues(query->Params());
            // When the query has active macros, an active parameter S of Type -1 is not expected
            // from the caller. With the active parameters A, B and S, needed falls from 3 to 2, so
            // two values run without asking and one value leads to AskParams.
            int needed = info->Params.CountActive();
            if (info->MacroParams.CountActive() > 0)
                if (TQueryParam* s = info->Params.FindParam(QStringLiteral("S")); s && !s->Absent && s->Type == -1)
                    --needed;
            if (values.size() < needed && !com.AskParams(*query))
                return;
            TQuery script;
            script.DatabaseName = query->DatabaseName;
            const QStringList statements = SplitSqlScript(query->SQLText());
            for (const QString& statement : statements) {
                script.SetSQL(statement);
                // SetSQL gives the script query the parameters of this one statement, so they are
                // filled anew each time, matched by name, with type and value taken from the full
                // query.
                for (int i = 0; i < script.Params().Count(); ++i) {
                    TParam* target = script.Params().Items(i);
                    if (TParam* source = query->Params().FindParam(target->Name()))
                        target->SetTyped(source->DataType, source->Value());
                }
                script.ExecSQL();
            }
            if (RefreshAfterQueries())
                RefreshAllTableForms();
        } catch (const FuncError&) {
            throw;
        } catch (const Exception& e) {
            failure = QStringLiteral("Ошибка при попытке выполнить запрос ") + alias + QStringLiteral(": ") + e.Message();
        }
        // Raised after the handler has ended, when the component and its queries are already
        // destroyed. The refresh lies within the same try, so an error there is reported under
        // this query's alias too.
        if (!failure.isEmpty())
            RaiseFuncError(failure);
    }
};

class Exec_ExecQuery : public TFunction {
public:
    Exec_ExecQuery() : TFunction(QStringLiteral("Выполняет запрос"), -1) {}
    // Unlike RunQuery, this takes its values by name, asks for nothing and runs the text as one
    // statement. Arguments beyond the query's parameter count are ignored, and a parameter that is
    // not named keeps what CreateDataSet gave it.
    void Execute(TValueList& args, TClsObject* target) override
    {
        const TQueryCallArgs call(args);
        const QString& alias = call.Alias;
        const int first = call.First;
        std::shared_ptr<TQueryInfo> found = GlobalQueryMan().FindQueryInfo(alias, 0);
        if (!found)
            throw Exception(QStringLiteral("Нет запроса с псевдонимом ") + alias);
        std::unique_ptr<TDataSet> dataSet = found->CreateDataSet(call.MacroValues());
        auto* query = dynamic_cast<TQuery*>(dataSet.get());
        if (!query)
            throw Exception(QStringLiteral("Запрос не является SQL-запросом"));
        for (int i = first, handled = 0; i < args.Count() && handled < query->Params().Count(); ++i, ++handled) {
            const QString text = ArgText(args, i);
            // The first equals sign divides name from value: "ID=a=b" sets ID to "a=b". A position
            // below 1 means no sign or an empty name, and both are refused. The number in the
            // message counts the alias as 0.
            const qsizetype equals = text.indexOf(u'=');
            if (equals < 1)
                throw Exception(QStringLiteral("Не верный формат параметра №") + QString::number(i) +
                                QStringLiteral(" [") + text + QStringLiteral("] функции ExecQuery"));
            const QString value = SubstituteSqlVariables(text.mid(equals + 1), VariableOwner(target));
            query->ParamByName(text.left(equals))->SetValue(value);
        }
        query->ExecSQL();
        // The query is destroyed before the forms read their tables again; the plain pointer to it
        // must not be used after this.
        dataSet.reset();
        if (RefreshAfterQueries())
            RefreshAllTableForms();
    }
};

// ------------------------------------------------------------ windows

template <class F>
class TLibraryCommand : public TFunction {
public:
    // The callable is kept by value, so a lambda or a plain function will do and the caller need
    // not keep it.
    TLibraryCommand(const QString& caption, int argCount, F run) : TFunction(caption, argCount), m_run(run) {}
    void Execute(TValueList& args, TClsObject* target) override { m_run(args, target); }

private:
    F m_run;
};
template <class F>
void AddCommand(const char* name, const QString& caption, int argCount, F run)
{
    AddMethod(nullptr, QString::fromLatin1(name), new TLibraryCommand<F>(caption, argCount, run));
}

template <class F>
class TLibraryFunction : public TFunction {
public:
    TLibraryFunction(const QString& caption, int argCount, F run) : TFunction(caption, argCount), m_run(run) {}
    void GetValue(TValueList& args, TClsObject*, xVar& result) override { result.AssignText(m_run(args)); }

private:
    F m_run;
};
template <class F>
void AddFunction(const char* name, const QString& caption, int argCount, F run)
{
    AddMethod(nullptr, QString::fromLatin1(name), new TLibraryFunction<F>(caption, argCount, run));
}

QString GetReeIdFieldName(TValueList& args)
{
    TTfItemPtr form = GlobalTfMan().FindItem(ArgText(args, 0));
    if (!form)
        return QString();
    std::shared_ptr<TTblInfo> info = GlobalTblMan().GetTblInfo(form->TblAlias);
    // Places are compared trimmed and in upper case, so " doc@id " matches too, and the first
    // matching field wins. An unknown form or a table without such a field gives an empty answer,
    // not an error.
    for (const auto& field : info->Fields)
        if (field->Place.trimmed().toUpper() == QLatin1String("DOC@ID"))
            return field->FieldName;
    return QString();
}

QString SelectPF(TValueList& args)
{
    if (args.Count() < 1)
        RaiseParamError();
    const xVar list = ArgValue(args, 0);
    const QString key = args.Count() > 1 ? ArgText(args, 1) : QString();
    const QString caption = args.Count() > 2 ? ArgText(args, 2) : QString();
    // An empty list ends the call before the chooser is asked for, so it raises no error even when
    // nobody lends one.
    if (list.Value().IsEmptyValue() || list.AsString().isEmpty())
        return QString();
    // The key names the setting that remembers the last answer and is cut to 15 characters, so
    // keys alike in their first 15 share one answer. Without a key nothing is read or stored.
    TDescript descript(key.left(15), QString(), cfgText, true, QString());
    QString preselect;
    if (!key.isEmpty()) {
        QString stored;
        if (ConfigDB().GetDescriptString(descript, stored) && !stored.isEmpty())
            preselect = QStringLiteral("*") + stored;
    }
    const QString answer = Needed<IPrintTemplateChooser>().Call(list.AsString(), preselect, caption);
    // An empty answer is not stored, so the one remembered earlier stays.
    if (!answer.isEmpty() && !key.isEmpty())
        ConfigDB().SetDescriptString(descript, answer, 1, EncodeDate(2095, 12, 7), EncodeDate(1900, 1, 1));
    return answer;
}

QString SelectField(TValueList& args)
{
    if (args.Count() < 1)
        RaiseParamError();
    const QString alias = ArgText(args, 0);
    if (alias.isEmpty())
        return QString();
    // The chooser takes the description by non-const reference, so it gets an object loaded for
    // this call.
    TTblInfo info;
    GlobalTblMan().LoadTblInfo(alias, info, 0);
    return Needed<ITableFieldChooser>().Call(info, args.Count() > 1 ? ArgText(args, 1) : QString());
}

QString FieldByMesto(TValueList& args)
{
    // Both arguments are read without a count check; that rests on the count of 2 given at
    // registration.
    const QString alias = ArgText(args, 0);
    const QString place = ArgText(args, 1);
    if (alias.isEmpty() || place.isEmpty())
        return QString();
    TTblInfo info;
    GlobalTblMan().LoadTblInfo(alias, info, 0);
    const TTblField* field = info.FindFieldByPlace(place);
    return field ? field->FieldName : QString();
}

QString TblAliasByTF(TValueList& args)
{
    const QString alias = ArgText(args, 0);
    if (alias.isEmpty())
        return QString();
    TTfItemPtr form = GlobalTfMan().FindItem(alias);
    return form ? form->TblAlias : QString();
}

QString SelectTable(TValueList& args)
{
    return Needed<ITableChooser>().Call(args.Count() > 0 ? ArgText(args, 0) : QString());
}

void GetTableList(TValueList& args, TClsObject*)
{
    BP_StringList* list = args.Count() > 0 ? ListBoxArgument(ArgValue(args, 0)) : nullptr;
    if (!list)
        RaiseParamError();
    QStringList lines;
    // A procedure may ask before the catalogue has been read, so it is loaded on demand.
    if (!GlobalTblMan().IsLoaded())
        GlobalTblMan().LoadCatalog();
    TTblCollect& items = GlobalTblMan().GetItems();
    for (int i = 0; i < items.Count(); ++i) {
        const std::shared_ptr<TTblInfo> info = items.GetItem(i)->TblInfo;
        SetListValue(lines, info->Alias, info->Caption);
    }
    if (lines.size() > 1) {
        std::sort(lines.begin(), lines.end(), [&](const QString& a, const QString& b) {
            return CompareTextNoCase(a, b) < 0;
        });
    }
    // The caller's list is replaced in one step at the end; an error on the way leaves it as it
    // was.
    list->Lines = lines;
}

void GetFieldList(TValueList& args, TClsObject*)
{
    if (args.Count() < 2)
        RaiseParamError();
    const xVar first = ArgValue(args, 0);
    const QString alias = ArgText(args, 1);
    const bool withPlaces = args.Count() > 2 && ArgBool(args, 2);
    if (!first.IsObject() || alias.isEmpty())
        RaiseParamError();
    BP_StringList* list = ListBoxArgument(first);
    TTblInfo info;
    GlobalTblMan().LoadTblInfo(alias, info, 0);
    QStringList lines;
    for (const auto& field : info.Fields) {
        QString text = field->Caption;
        // A field with the caption "Сумма" and the place "DOC@SUM" is listed as "Сумма {DOC@SUM}";
        // one without a place gets no braces.
        if (withPlaces && !field->Place.isEmpty())
            text += QStringLiteral(" {") + field->Place + u'}';
        SetListValue(lines, field->Alias, text);
    }
    list->Lines = lines;
}

}  // namespace

QStringList SplitSqlScript(const QString& text)
{
    QStringList statements;
    QString current;
    const qsizetype n = text.size();
    // Each turn takes one unit, from i up to end: a quoted text, a comment or a single character.
    // Units are copied whole, so a ";" inside one does not separate, and comments stay in their
    // statement. "A; ; B" gives "A" and "B".
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        qsizetype end = i + 1;
        if (c == u'\'' || c == u'"') {
            end = text.indexOf(c, i + 1);
            // A doubled quote belongs to the text: in 'it''s' the search stops at 3, sees the
            // quote at 4, goes on from 5 and stops at 6, so end becomes 7. A quote that is not
            // closed takes the rest of the script.
            while (end >= 0 && end + 1 < n && text[end + 1] == c)
                end = text.indexOf(c, end + 2);
            end = end < 0 ? n : end + 1;
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            end = text.indexOf(u'\n', i);
            // The line break is left for the next turn, which copies it, so the comment still ends
            // there in the statement sent to the server.
            end = end < 0 ? n : end;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            end = text.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : end + 2;
        } else if (c == u';') {
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            i = end;
            continue;
        }
        current += QStringView(text).mid(i, end - i);
        i = end;
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

namespace {
// The file fields of a record named by its key, for "XFile" and "XFileEx".
class TXFileRunner : public IXFileRunner {
public:
    void ShowMenu(const QString& table, const QString& keyField, const QString& keyValue) override
    {
        FileFieldCommandByKey(table, keyField, keyValue);
    }
    void RunOperation(const QString& table, const QString& keyField, const QString& keyValue,
                      const QString& fileField, int operation, const QString& path) override
    {
        RunFileOperationByKey(table, keyField, keyValue, fileField, operation, path);
    }
};
// Registered by its address, so it has to live as long as the service may be asked for.
TXFileRunner g_xfileRunner;
}  // namespace

void RegisterDataLibrary()
{
    TService<IXFileRunner>::Register(&g_xfileRunner);
    RegisterListBoxClass();
    RegisterPeriodClass();
    RegisterChartOptionsClass();
    AddClass(QStringLiteral("SQL"), new H_BP_DataSet);
    AddMethod(nullptr, QStringLiteral("RunSQL"), new Exec_RunSQL);
    AddMethod(nullptr, QStringLiteral("RunQuery"), new Exec_RunQuery);
    AddMethod(nullptr, QStringLiteral("ExecQuery"), new Exec_ExecQuery);
    AddCommand("XFile", QStringLiteral("X-файл"), 3, [](TValueList& a, TClsObject*) {
        Needed<IXFileRunner>().ShowMenu(ArgText(a, 0), ArgText(a, 1), ArgText(a, 2));
    });
    AddCommand("XFileEx", QStringLiteral("X-файл"), 6, [](TValueList& a, TClsObject*) {
        Needed<IXFileRunner>().RunOperation(ArgText(a, 0), ArgText(a, 1), ArgText(a, 2), ArgText(a, 3), ArgInt(a, 4),
                                            ArgText(a, 5));
    });
    AddCommand("xRefresh", QStringLiteral("Обновление таблиц"), 1,
               [](TValueList& a, TClsObject*) { Needed<IRefreshTableForms>().Call(ArgText(a, 0), nullptr); });
    RegisterTransactionClass();
    // A count of -1 leaves the number of arguments open, and such functions look at args.Count()
    // themselves. Those with a fixed count read their arguments unchecked, so the count here and
    // the code there must change together.
    AddFunction("GetReeIdFieldName", QStringLiteral("Имя колонки таблицы имеющей ЭМОМ DOC@ID"), 1, GetReeIdFieldName);
    AddFunction("SelectPF", QStringLiteral("Выбор псевдонима печатной формы"), -1, SelectPF);
    AddFunction("SelectField", QStringLiteral("Выбор поля таблицы"), -1, SelectField);
    AddFunction("FieldByMesto", QStringLiteral("Имя поля по элементу МОМ"), 2, FieldByMesto);
    AddFunction("TblAliasByTF", QStringLiteral("Псевдоним таблицы по табличной форме"), 1, TblAliasByTF);
    AddCommand("GetTableList", QStringLiteral("Возвращает список таблиц в системе"), -1, GetTableList);
    AddCommand("GetFieldList", QStringLiteral("Возвращает список полей в таблице"), -1, GetFieldList);
    AddFunction("SelectTable", QStringLiteral("Выбор таблицы"), -1, SelectTable);
}

bool RefreshAfterModifyingQueries()
{
    // A switch of its own: RunQuery and ExecQuery look at cfg_BPRefresh instead, so either can be
    // on without the other.
    static TDescript descript(QStringLiteral("cfg_MNRefresh"), QStringLiteral("Обновлять данные после запросов из меню"),
                              cfgInteger, true, QStringLiteral("0"));
    return SwitchOn(descript);
}
