/*
 * Makes configuration parameters and a set of system values available to formulas. ConfigReader
 * picks the reading function for a value type, callbacks wrap it, and TEvIdCfg keeps each computed
 * result until its scope is prepared again. For the configuration database, TConfigDBSupport
 * gathers identifiers in a pending scope, which PublishIdentifiers hands to the evaluator's list
 * and DropIdentifiers discards. RegisterConfigIdentifiers builds a separate scope of four access
 * functions that take the designation as an argument.
 */
#include "documents/ConfigIdentifiers.h"

#include "common/PlatformInfo.h"
#include "database/ConfigDB.h"
#include "evaluator/Evaluate.h"
#include "queries/QueryMan.h"
#include "tables/TblMan.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>

namespace {

// Fills the result object passed in and returns that same object, as the callback signature
// demands.
Calc_Value& Answer(Calc_Value& result, const Number_Value& value)
{
    result = Calc_Value(value);
    return result;
}

// The value of a parameter of the type, read by designation.
std::function<Number_Value(const QString&)> ConfigReader(int type)
{
    switch (type) {
    case cfgInteger: return [](const QString& d) { return Number_Value(double(ConfigInteger(d))); };
    case cfgFloat: return [](const QString& d) { return Number_Value(ConfigFloat(d)); };
    case cfgText: return [](const QString& d) { return Number_Value(ConfigText(d)); };
    case cfgDate: return [](const QString& d) { return Number_Value(ConfigDate(d)); };
    // cfgLogical ends here together with unlisted types: the flag becomes the number 1 or 0.
    default: return [](const QString& d) { return Number_Value(ConfigBool(d) ? 1.0 : 0.0); };
    }
}

TEvCallback ParameterCallback(const QString& designation, int type)
{
    // Designation and reader are captured by value because the callback outlives this call. The
    // type is resolved once, here; the parameter itself is read each time the callback runs.
    return [designation, read = ConfigReader(type)](Calc_Value& r, TEvCallArgs&) -> Calc_Value& {
        return Answer(r, read(designation));
    };
}

// Integer and float parameters share evNumber, since ConfigReader turns both into a double.
quint8 IdentifierType(int valueType)
{
    switch (valueType) {
    case cfgText: return evText;
    case cfgDate: return evDate;
    case cfgLogical: return evLogical;
    default: return evNumber;
    }
}

TEvCallback TextCallback(std::function<QString(TEvCallArgs&)> text)
{
    return [text = std::move(text)](Calc_Value& r, TEvCallArgs& args) -> Calc_Value& {
        return Answer(r, Number_Value(text(args)));
    };
}

QString OperatorCode()
{
    return TService<IConfigOperator>::Get().OperatorCode();
}

// Holds at most one unpublished scope. Identifiers added to it stay out of the evaluator's list
// until PublishIdentifiers runs.
class TConfigDBSupport : public IConfigDBSupport {
public:
    std::unique_ptr<TTblInfoBase> TableDescription(const QString& alias) override
    {
        // A new description is filled for each call and the caller owns it.
        auto info = std::make_unique<TTblInfo>();
        GlobalTblMan().LoadTblInfo(alias, *info, 0);
        return info;
    }

    QStringList StoredQueryParams(const QString& datFile, const QString& query, const QString&) override
    {
        // Names keep the order of the query's own parameter list, repeated names included.
        TQueryMan man(datFile);
        TQueryInfo info;
        man.LoadQuery(query, info);
        QStringList names;
        for (const auto& p : info.Params)
            names << p->Name;
        return names;
    }

    // Beginning again destroys a pending scope that was not published, with what had been added to
    // it.
    void BeginIdentifiers() override { m_scope = std::make_unique<TEvIdsCfg>(); }

    void AddParameterIdentifier(const QString& designation, const QString& alias, const QString& name,
                                int valueType) override
    {
        Scope().AddId(new TEvIdCfg(designation, alias, IdentifierType(valueType),
                                   ParameterCallback(designation, valueType), name, ConfigIdentifierGroup()));
    }

    void AddSystemIdentifiers() override
    {
        auto add = [this](const char* name, const char* second, const char* description,
                          std::function<QString(TEvCallArgs&)> value) {
            Scope().AddId(new TEvIdCfg(QString::fromUtf8(name), QString::fromUtf8(second), evText,
                                       TextCallback(std::move(value)), QString::fromUtf8(description),
                                       ConfigIdentifierGroup()));
        };
        add("UserName", "КОД_ПОЛЬЗОВАТЕЛЯ", "Код текущего пользователя", [](TEvCallArgs&) { return OperatorCode(); });
        add("OperName", "КОД_ОПЕРАТОРА", "Код пользователя или оператора", [](TEvCallArgs&) {
            // A code of blanks counts as missing. GetUserAndTimeStamp then fills it in, and the
            // time stamp it also delivers is dropped.
            QString code = OperatorCode();
            if (code.trimmed().isEmpty()) {
                QString stamp;
                GetUserAndTimeStamp(code, stamp);
            }
            return code;
        });
        add("UserFIO", "ФИО_ПОЛЬЗОВАТЕЛЯ", "Фамилия и.о. текущего пользователя",
            [](TEvCallArgs&) { return TService<IConfigOperator>::Get().OperatorName(); });
        // The caption texts of the menu administration are not kept by this
        // build: the application's name stands for the titles.
        add("DefCaption", "ЗАГОЛОВОК_ИСХОДН", "Исходный заголовок главного окна программы",
            [](TEvCallArgs&) { return QString(); });
        add("DefTitle", "ИМЯ_ИСХОДНОЕ", "Исходное имя приложения в панели задач",
            [](TEvCallArgs&) { return QCoreApplication::applicationName(); });
        add("CurrCaption", "ЗАГОЛОВОК_ПРОГР", "Заголовок главного окна программы",
            [](TEvCallArgs&) { return QString(); });
        add("CurrTitle", "ИМЯ_ПРИЛОЖЕНИЯ", "Имя приложения в панели задач",
            [](TEvCallArgs&) { return QCoreApplication::applicationName(); });
        add("Version", "ВЕРСИЯ", "Номер версии программы", [](TEvCallArgs&) { return QString(); });
        // The count is tested before GetArg(0), so a call without arguments never touches the
        // argument list. A null or omitted argument gives "*" as well.
        auto* branch = new TEvIdCfg(QStringLiteral("BranchCod"), QStringLiteral("КОД_ФИЛИАЛА"), evText,
                                    TextCallback([](TEvCallArgs& args) {
                                        // Branch access is off: the argument, "*" by default.
                                        if (args.Count() < 1 || args.GetArg(0).Holder().Null || args.GetArg(0).IsOmitted())
                                            return QStringLiteral("*");
                                        return args.GetArg(0).AsString();
                                    }),
                                    QStringLiteral("Код филилала или звездочка"), ConfigIdentifierGroup());
        branch->AddArg(TEvCallArg(evText, QStringLiteral("*"), TEvCallArg::MayOmit));
        Scope().AddId(branch);
    }

    void PublishIdentifiers() override
    {
        // With nothing pending there is nothing to add, so a second call in a row does no harm.
        if (!m_scope)
            return;
        // release() gives the scope up to the list item; without a list the reset below destroys
        // it instead. Either way m_scope ends empty, and the next identifier added starts a new
        // scope.
        if (TEvFuncList* list = GetExtraFunctionScopes())
            list->Add(new TEvFuncItem(m_scope.release()));
        m_scope.reset();
    }

    void DropIdentifiers() override { m_scope.reset(); }

    // Creates the scope on demand, so identifiers may be added without a preceding
    // BeginIdentifiers.
    TEvIdsCfg& Scope()
    {
        if (!m_scope)
            BeginIdentifiers();
        return *m_scope;
    }

private:
    std::unique_ptr<TEvIdsCfg> m_scope;
};
// One static object serves as the registered service, so the pointer given to TService needs no
// freeing.
TConfigDBSupport g_support;

}  // namespace

// A linear search with exact, case-sensitive comparison.
int TEvIdCfg::TCfgList::IndexOf(const QString& key) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Key == key)
            return int(i);
    return -1;
}

// Answers from the identifier's own memory when the key is there, otherwise computes through the
// base class and remembers the result.
void TEvIdCfg::Calculate(Calc_Value& result, TEvCallArgs& args, int depth, TEvaluate* caller)
{
    const QString latin = GetName().GetText();
    const QString local = GetLocalName().GetText();
    QString key;
    // Dropping the first letter lets one comparison cover the whole family: "C_CFG" and "N_CFG"
    // both leave "_CFG". Their value depends on the designation passed, so that must be the key;
    // without an argument the key is empty.
    if (latin.mid(1) == QLatin1String("_CFG") || local.mid(1) == QStringLiteral("_КФГ"))
        key = args.Count() > 0 ? args.GetArg(0).AsString() : QString();
    else
        key = std::max(latin, local);
    // The memory belongs to this identifier alone, so a name key need only be the same on each
    // call. std::max compares by character code: of "VERSION" and "ВЕРСИЯ" the Cyrillic name wins,
    // and if one name is empty the other is taken.
    const int found = m_cache.IndexOf(key);
    if (found >= 0) {
        result = m_cache.Item(found).Value;
        return;
    }
    TEvIdMem::Calculate(result, args, depth, caller);
    // Reached only after a successful calculation. An exception leaves no item behind, so the next
    // evaluation reads again.
    m_cache.Add({key, result});
}

// Without this clearing, a parameter changed in the database would keep its remembered value in
// later evaluations. Identifiers of other classes in the scope are passed over.
void TEvIdsCfg::Prepare()
{
    FirstId();
    for (TEvId* id = NextId(); id; id = NextId())
        if (auto* cfg = dynamic_cast<TEvIdCfg*>(id))
            cfg->Cache().Clear();
}

QString ConfigText(const QString& designation)
{
    QString v;
    ConfigDB().GetString(designation, v, 3);
    return v;
}

double ConfigFloat(const QString& designation)
{
    double v = 0;
    ConfigDB().GetFloat(designation, v, 3);
    return v;
}

TNullDate ConfigDate(const QString& designation)
{
    TDateTime v;
    ConfigDB().GetDate(designation, v, 3);
    return TNullDate(v, false);
}

bool ConfigBool(const QString& designation)
{
    bool v = false;
    ConfigDB().GetBool(designation, v, 3);
    return v;
}

int ConfigInteger(const QString& designation)
{
    int v = 0;
    ConfigDB().GetInteger(designation, v, 3);
    return v;
}

void RegisterConfigIdentifiers()
{
    TEvFuncList* list = GetExtraFunctionScopes();
    if (!list)
        return;
    // Created only once the list is known to exist, so the early return leaves nothing allocated.
    auto* scope = new TEvIdsCfg;
    auto add = [scope](const QString& latin, const QString& local, quint8 type, int valueType) {
        // Unlike ParameterCallback, the designation is not fixed here but comes from the formula's
        // argument at each call.
        auto* id = new TEvIdCfg(latin, local, type,
                                [read = ConfigReader(valueType)](Calc_Value& r, TEvCallArgs& args) -> Calc_Value& {
                                    return Answer(r, read(args.GetArg(0).AsString()));
                                },
                                QStringLiteral("Доступ к конфигурационным переменным"), TEvGroup(QString(), 5));
        // Flags of 0, without MayOmit, declare the designation as required; the callback above
        // relies on it and takes argument 0 without testing the count.
        id->AddArg(TEvCallArg(evText, QString(), 0));
        id->SetHidden(true);
        scope->AddId(id);
    };
    add(QStringLiteral("c_cfg"), QStringLiteral("с_кфг"), evText, cfgText);
    add(QStringLiteral("n_cfg"), QStringLiteral("ч_кфг"), evNumber, cfgFloat);
    add(QStringLiteral("d_cfg"), QStringLiteral("д_кфг"), evDate, cfgDate);
    // Declared as text while its value is the number 1 or 0.
    add(QStringLiteral("b_cfg"), QStringLiteral("л_кфг"), evText, cfgLogical);
    // Added last, when the scope already holds its four identifiers.
    list->Add(new TEvFuncItem(scope));
}

TEvGroup ConfigIdentifierGroup()
{
    return TEvGroup(QStringLiteral("Параметры конфигурации"), 4);
}

void RegisterConfigDBSupport()
{
    TService<IConfigDBSupport>::Register(&g_support);
}

// Withdraws the service first, then destroys a scope still pending. Scopes already published are
// left alone, since m_scope gave them up.
void ReleaseConfigDBSupport()
{
    TService<IConfigDBSupport>::Unregister(&g_support);
    g_support.DropIdentifiers();
}
