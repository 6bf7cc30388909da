/*
 * Converts a description's parameter and macro values to rows for editing, takes the edited values
 * back, and judges a value as a plain literal or as a formula through the caller's compile
 * callback. Rows and values match by position only, so StoreQueryParamValues needs its list in the
 * order QueryParamRows gave for the same description. The last part adapts the global query
 * catalogue to the ITfQueryLookups service; one static object is registered by address, and
 * ReleaseTfQueryLookups withdraws it.
 */
#include "queries/QueryParamValues.h"

#include "common/SysUtils.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "queries/TfQueryUtils.h"
#include "tableforms/TfLinkEdit.h"
#include "tables/TblLookupEdit.h"

namespace {

// The quote characters are part of the value: it is a text literal as a formula writes it, not the
// bare digit.
const QString kTextZero = QStringLiteral("\"0\"");

// The result type a formula for the parameter type must give; -1 none
// (unknown type), -2 never (a code the evaluator has no type for).
int RequiredResultType(int type, bool macro)
{
    if (macro)
        return 1;
    switch (type) {
    case -1: return -1;
    // Integers share the number result, because the evaluator's result codes have none for whole
    // numbers.
    case 0:
    case 4: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    default: return -2;
    }
}

QString ResultTypeWord(int type)
{
    switch (type) {
    case 0: return QStringLiteral("число");
    case 1: return QStringLiteral("строка");
    case 2: return QStringLiteral("дата");
    case 3: return QStringLiteral("логический");
    default: return QStringLiteral("неизвестный");
    }
}

bool IsNonZeroDate(const QString& text)
{
    // The cast drops the time of day, so 0.5 (noon of day 0) counts as no date while 1.25 does
    // count.
    TDateTime value;
    return TryStrToDateTime(text, value) && int(value.Val) != 0;
}

} // namespace

QString QueryParamTypeName(int type)
{
    switch (type) {
    case 0: return QStringLiteral("числовой");
    case 1: return QStringLiteral("символьный");
    case 2: return QStringLiteral("дата");
    case 3: return QStringLiteral("логический");
    case 4: return QStringLiteral("целый");
    default: return QStringLiteral("неизвестный");
    }
}

std::vector<TParamRow> QueryParamRows(const TQueryInfo& info, bool macros)
{
    std::vector<TParamRow> rows;
    if (macros) {
        // Counts named macros too, so a default name carries the position: a blank macro after one
        // named macro shows as "Параметр 2".
        int n = 0;
        for (const auto& macro : info.MacroParams) {
            ++n;
            const QString name = macro->Description.trimmed().isEmpty()
                                     ? QStringLiteral("Параметр ") + QString::number(n)
                                     : macro->Description;
            rows.push_back({name, macro->Value.isEmpty() ? kTextZero : macro->Value, -1});
        }
        return rows;
    }
    for (const auto& param : info.Params) {
        // The default goes into this copy only; the description keeps its empty value until rows
        // are stored back.
        QString value = param->Value;
        if (value.isEmpty())
            value = param->Type == 1 ? kTextZero : QStringLiteral("0");
        rows.push_back({param->Name, value, param->Type});
    }
    return rows;
}

bool IsPlainParamValue(int type, const QString& text)
{
    double number = 0;
    int whole = 0;
    switch (type) {
    case 0:
    case 5: return TryStrToFloat(text, number);
    case 2: return IsNonZeroDate(text);
    // Any other number, 2 for instance, is not plain, and StoreQueryParamValues then tries it as a
    // formula with a logical result.
    case 3: return TryStrToInt(text, whole) && (whole == 0 || whole == 1);
    case 4: return TryStrToInt(text, whole);
    default: return true; // text, and codes the dialog does not know
    }
}

int StoreQueryParamValues(TQueryInfo& info, bool macros, const QStringList& values, const TParamCompile& compile)
{
    if (macros) {
        // Macro values are taken unchecked. A list that is too short leaves the remaining macros
        // as they were.
        int i = 0;
        for (const auto& macro : info.MacroParams)
            if (i < values.size())
                macro->Value = values[i++];
        return -1;
    }
    int i = 0;
    for (const auto& param : info.Params) {
        if (i >= values.size())
            break;
        const QString& value = values[i];
        // Stored before it is judged, so a refused value is already in the description when its
        // index is returned. A caller that wants the old values back must keep them itself.
        param->Value = value;
        const int index = i++;
        // The compiler may show an error box, so it is called only for text that is neither empty
        // nor plain.
        if (param->Type == -1 || value.isEmpty() || IsPlainParamValue(param->Type, value))
            continue;
        // For type 4, "12" never gets here, while "A+1" must compile with result 0; with result 1
        // its index is returned. Without a callback every value that gets here is refused.
        int resultType = -1;
        const int required = RequiredResultType(param->Type, false);
        if (compile && compile(value, resultType) && resultType == required)
            continue;
        return index;
    }
    return -1;
}

QString RefusedParamText(const QString& name)
{
    return QStringLiteral("Значение параметра ") + name + QStringLiteral(" не соответствует его типу.");
}

TParamCheck CheckQueryParamValue(int type, bool macro, const QString& text, const TParamCompile& compile)
{
    TParamCheck check;
    const QString trimmed = text.trimmed();
    // The untouched defaults tell the caller that no verdict was made: Checked is false, and so is
    // Fits.
    if (trimmed.isEmpty())
        return check;
    check.Checked = true;
    // Integers are checked as numbers; the code 5 takes numbers as the evaluator types it.
    const int required = macro ? 1 : (type == 5 ? 0 : RequiredResultType(type, false));
    // Only date literals skip the compiler; a plain number such as 12 is compiled like any
    // formula.
    if (required == 2 && IsNonZeroDate(trimmed)) {
        check.Fits = true;
        return check;
    }
    int resultType = -1;
    // A missing callback counts as a failed compilation. Error stays empty, since the compiler
    // reports its own errors.
    if (!compile || !compile(trimmed, resultType)) {
        check.Compiled = false;
        return check;
    }
    // A negative required type makes no demand, so any formula that compiles fits.
    if (required >= 0 && resultType != required) {
        check.Error = QStringLiteral("Формула должна возвращать результат типа: ") + ResultTypeWord(required);
        return check;
    }
    check.Fits = true;
    return check;
}

bool IsLookupQuery(const QString& fullName)
{
    try {
        const std::shared_ptr<TQueryInfo> info = GlobalQueryMan().FindQueryInfo(fullName, 0);
        return info && info->ReferenceBook;
    } catch (const std::exception&) {
        // A failed search answers like a missing query instead of passing the exception on.
        return false;
    }
}

namespace {

class TTfQueryLookups : public ITfQueryLookups {
public:
    std::shared_ptr<TQueryInfo> Load(const QString& name, const QString& params, const QString& macros) override
    {
        std::unique_ptr<TQueryInfo> holder;
        // A blank name gives an empty description, not null, so the result can be handed straight
        // to View and ValueText.
        if (name.isEmpty())
            return std::make_shared<TQueryInfo>();
        LoadQueryInfoWithSettings(holder, name, params, GlobalQueryMan(), macros);
        // Ownership moves from the holder the loader filled; a holder left empty becomes a null
        // pointer.
        return std::shared_ptr<TQueryInfo>(std::move(holder));
    }
    TTfQueryView View(const TQueryInfo& info) override
    {
        return {info.Alias, info.Caption, info.Params.CountActive(), info.MacroParams.CountActive()};
    }
    bool ResultFieldCaption(const TQueryInfo& info, const QString& field, QString& caption) override
    {
        const TFieldDesc* desc = info.Fields.FindField(field);
        if (!desc)
            return false;
        caption = desc->Description;
        return true;
    }
    QString ValueText(const TQueryInfo& info, bool macros) override { return QueryParamsText(info, macros); }
    QString CaptionOf(const QString& name) override
    {
        // A missing query falls through the condition and a failed search through the empty
        // handler; both end at the question marks.
        try {
            if (const std::shared_ptr<TQueryInfo> info = GlobalQueryMan().FindQueryInfo(name, 0))
                return info->Caption;
        } catch (const std::exception&) {
        }
        return QStringLiteral("???");
    }
};

TTfQueryLookups g_tfQueryLookups;

} // namespace

void RegisterTfQueryLookups()
{
    TService<ITfQueryLookups>::Register(&g_tfQueryLookups);
}

void ReleaseTfQueryLookups()
{
    TService<ITfQueryLookups>::Unregister(&g_tfQueryLookups);
}
