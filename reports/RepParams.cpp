/*
 * Edits the definitions of a report's parameters and collects and applies their values.
 * TRepParamDefs works on one current parameter and marks each change as modified. TRepParamsAsk
 * first gathers parameters from the template, the main query and the title query into rows, then
 * ApplyValues takes one text per row, in the same order, and hands it to every target named by the
 * row's flags. Texts pass through type checks on the way, and a text that does not fit its type
 * shows a message and stops the step with false.
 */
#include "reports/RepParams.h"

#include "queries/QueryParamValues.h"

#include "common/MessageBox.h"
#include "common/NullDate.h"
#include "common/SysUtils.h"
#include "platform/db/DataSet.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "reports/XRInfo.h"
#include "reports/XRParams.h"
#include "reports/XReport.h"

#include <cmath>

namespace {

bool ShowTypeError(const QString& name)
{
    ShowMessageBox(QStringLiteral("Значение параметра ") + name + QStringLiteral(" не соответствует его типу."),
                   QStringLiteral("Ошибка"), MB_ICONEXCLAMATION);
    // The constant false lets callers show the message and fail in a single return statement.
    return false;
}

bool ReadNumber(const QString& text, double& value)
{
    const QString t = text.trimmed();
    // The text is tried as typed first, then with points turned into the decimal separator: where
    // that is a comma, "1.5" is read as "1,5".
    return TryStrToFloat(t, value) || TryStrToFloat(QString(t).replace(u'.', FormatSettings().DecimalSeparator), value);
}

bool ReadDate(const QString& text, TDateTime& value)
{
    return TryStrToDateTime(text.trimmed(), value);
}

// The described parameters of a query, as gathered.
void GatherQuery(TListBuffer<TCommonParam>& list, const TQueryInfo* description, uint16_t flags)
{
    if (!description)
        return;
    for (const auto& described : description->Params) {
        // Parameters marked absent get no entry, so they are neither applied nor shown as rows.
        if (described->Absent)
            continue;
        TCommonParam param;
        param.Name = described->Name;
        param.Type = described->Type;
        param.Value = param.Value2 = described->Value;
        param.Description = described->Description;
        param.Flags = flags;
        list.Add(param);
    }
}

bool QueryHasParams(TDataSet* dataSet)
{
    // A null data set, or one that is not a TQuery, fails the cast and counts as having no
    // parameters.
    auto* query = dynamic_cast<TQuery*>(dataSet);
    return query && query->Params().Count() > 0;
}

}  // namespace

QString ParamTypeName(int type)
{
    // The report parameters name their types as the stored queries do.
    return QueryParamTypeName(type);
}

QStringList ParamTypeCaptions()
{
    return {QStringLiteral("Числовой"), QStringLiteral("Символьный"), QStringLiteral("Дата"),
            QStringLiteral("Логический"), QStringLiteral("Целый")};
}

bool SetReportParamValue(TXRParam& param, const QString& text)
{
    // Numbers, dates and integers are stored in the form the formatting functions give, not as
    // typed; other types keep the text unchanged. The parameter is written only after the text has
    // been read, so a failure leaves its old value.
    QString normal = text;
    switch (param.Type) {
    case 0: {
        double number = 0;
        if (!ReadNumber(text, number))
            return ShowTypeError(param.Name);
        normal = FloatToStr(number);
        break;
    }
    case 2: {
        TDateTime date;
        if (!ReadDate(text, date))
            return ShowTypeError(param.Name);
        normal = DateToStr(date);
        break;
    }
    case 4: {
        int number = 0;
        if (!TryStrToInt(text.trimmed(), number))
            return ShowTypeError(param.Name);
        normal = QString::number(number);
        break;
    }
    default:
        break;
    }
    param.Value = normal;
    return true;
}

bool SetQueryParamValue(TQuery& query, const TObjectParam& object)
{
    TParam* param = query.Params().FindParam(object.Name);
    // A name the query does not have is no error: the same object may be meant for several
    // targets, and the others must still get their value.
    if (!param)
        return true;
    switch (object.Type) {
    case 0:
    case 5: {
        double number = 0;
        if (!ReadNumber(object.Value, number))
            return ShowTypeError(object.Name);
        if (object.Type == 0)
            param->SetValue(number);
        else
            param->SetTyped(ftCurrency, std::round(number * 10000.0) / 10000.0);
        break;
    }
    case 2: {
        TDateTime date;
        if (!ReadDate(object.Value, date))
            return ShowTypeError(object.Name);
        param->SetValue(DateTimeToQDateTime(date));
        break;
    }
    case 4: {
        int number = 0;
        if (!TryStrToInt(object.Value.trimmed(), number))
            return ShowTypeError(object.Name);
        param->SetValue(number);
        break;
    }
    case -1:
    case 1:
    case 3:
        param->SetValue(object.Value);
        break;
    // A type not listed above leaves the query's parameter untouched and still reports success.
    default:
        break;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Definitions

int TRepParamDefs::Count() const
{
    return Params ? Params->Count() : 0;
}

TXRParam* TRepParamDefs::At(int row) const
{
    return Params ? Params->GetItem(row) : nullptr;
}

void TRepParamDefs::Select(int row)
{
    Current = At(row);
}

TXRParam* TRepParamDefs::NewParam()
{
    if (!Params)
        return nullptr;
    Current = Params->AddParam();
    // The counter moves on with each new parameter, so deleting one does not hand its number out
    // again.
    Current->Name = QStringLiteral("NewParam") + QString::number(Counter++);
    Modified = true;
    return Current;
}

int TRepParamDefs::DeleteAt(int row)
{
    TXRParam* param = At(row);
    if (!param)
        return -1;
    // Current must be dropped before the delete, or the setters would write through a dangling
    // pointer.
    if (Current == param)
        Current = nullptr;
    delete param;
    Modified = true;
    if (Count() == 0)
        return -1;
    // The row to select next: the same position, or the new last one. With two parameters left
    // after deleting row 2, min(2, 1) gives row 1.
    return std::min(row, Count() - 1);
}

void TRepParamDefs::SetName(const QString& name)
{
    if (!Current)
        return;
    Current->Name = name;
    Modified = true;
}

void TRepParamDefs::SetType(int type)
{
    if (!Current)
        return;
    Current->Type = uint8_t(type);
    Modified = true;
}

void TRepParamDefs::SetValue(const QString& value)
{
    if (!Current)
        return;
    Current->Value = value;
    Modified = true;
}

void TRepParamDefs::SetDescription(const QString& description)
{
    if (!Current)
        return;
    Current->Description = description;
    Modified = true;
}

void TRepParamDefs::SetHidden(bool hidden)
{
    if (!Current)
        return;
    Current->Visible = !hidden;
    Modified = true;
}

// ---------------------------------------------------------------------------
// Asking

bool TRepParamsAsk::NothingToAsk(const TXReport& report)
{
    const TXRInfo& info = report.Template();
    // The source data set counts only for source kind 1, whereas a title data set counts whatever
    // the kind.
    return info.Params.Count() == 0 && (info.SourceKind != 1 || !report.SourceDataSet()) && !report.TitleDataSet();
}

bool TRepParamsAsk::ApplyObject(const TObjectParam& object)
{
    TXRInfo& info = m_report.Template();
    // The flags are tested independently, so one object can feed several targets. The first
    // failure ends the call, and targets served before it keep the new value.
    if (object.Flags & cpTemplate)
        if (TXRParam* param = info.Params.FindParam(object.Name); param && !SetReportParamValue(*param, object.Value))
            return false;
    if (object.Flags & cpMainQuery)
        if (auto* query = dynamic_cast<TQuery*>(m_report.SourceDataSet()); query && !SetQueryParamValue(*query, object))
            return false;
    if (object.Flags & cpTitleQuery)
        if (auto* query = dynamic_cast<TQuery*>(m_report.TitleDataSet()); query && !SetQueryParamValue(*query, object))
            return false;
    return true;
}

void TRepParamsAsk::Gather()
{
    TXRInfo& info = m_report.Template();
    TListBuffer<TCommonParam> list;
    int hidden = 0;
    for (int i = 0; i < info.Params.Count(); ++i) {
        const TXRParam* own = info.Params.GetItem(i);
        TCommonParam param;
        param.Name = own->Name;
        param.Type = own->Type;
        param.Value = param.Value2 = own->Value;
        param.Description = own->Description;
        param.Flags = cpTemplate;
        param.Asked = own->Visible ? 1 : 0;
        hidden += own->Visible ? 0 : 1;
        list.Add(param);
    }
    if (info.SourceKind == 1 && QueryHasParams(m_report.SourceDataSet())) {
        // Declared outside the inner block so that the catalogue's description stays alive until
        // GatherQuery has copied from it.
        std::shared_ptr<TQueryInfo> catalogue;
        const TQueryInfo* description = info.MainQuery.Description();
        if (!description) {
            catalogue = GlobalQueryMan().FindQueryInfo(info.QueryAlias, 0);
            description = catalogue.get();
        }
        GatherQuery(list, description, cpMainQuery);
    }
    if (QueryHasParams(m_report.TitleDataSet()))
        GatherQuery(list, info.TitleQuery.Description(), cpTitleQuery);
    HasParams = list.Count() > 0;

    for (int i = 0; i < list.Count(); ++i) {
        const TCommonParam* param = list.Items(i);
        // A parameter that is not to be asked is applied at once with its stored value. If that
        // value does not fit the type, the parameter falls through and becomes a row after all, so
        // it can be corrected.
        if (!param->Asked) {
            const TObjectParam object{param->Name, param->Type, param->Value, param->Flags};
            if (ApplyObject(object))
                continue;
        }
        TRow row;
        row.Caption = param->Description.isEmpty() ? param->Name : param->Description;
        // The object starts with an empty value and receives its text in ApplyValues; the stored
        // value goes into the row as its starting text.
        row.Object = std::make_unique<TObjectParam>(TObjectParam{param->Name, param->Type, QString(), param->Flags});
        row.Value = param->Value;
        Rows.push_back(std::move(row));
    }
    // True when everything gathered was a hidden template parameter and each was applied. An empty
    // list also gives true, and HasParams tells the two cases apart.
    AllHidden = list.Count() == hidden && Rows.empty();
}

bool TRepParamsAsk::ApplyValues(const QStringList& values)
{
    for (size_t i = 0; i < Rows.size(); ++i) {
        TObjectParam& object = *Rows[i].Object;
        // A row beyond the end of the list gets an empty text. Rows before a failing one stay
        // applied, and a later call goes through all of them again.
        object.Value = int(i) < values.size() ? values[int(i)] : QString();
        if (!ApplyObject(object))
            return false;
    }
    return true;
}
