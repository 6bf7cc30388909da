/*
 * Keeps a report's parameter list in step with its stored records, offers parameters to the
 * evaluator as constants, and turns a query's alias and path into a description or a prepared data
 * set. TRepQueryInfo holds one description at a time: a raw pointer into either its own copy or
 * the share it got from the catalogue, so the pointer and both owners change together in Reset.
 * Without a report context a data set is made from that cached description; with one, the query is
 * read anew and the description is taken back from the component afterwards. Query errors caught
 * here are shown as text and returned as null.
 */
#include "reports/XRParams.h"

#include "reports/XRInfo.h"
#include "reports/XReport.h"

#include "configbase/CfgRecordIO.h"
#include "database/KQuery.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "reports/EvConstMan.h"
#include "reports/ReportMan.h"
#include "reports/ReportQueryCom.h"
#include "reports/RUtils.h"
#include "reports/XRRecords.h"

namespace {
const QString kParamsPart = QStringLiteral("REP_PARAMS");
}

// RawData is left out, so a copied parameter does not carry the stored bytes that its source may
// have kept.
void TXRParam::Assign(const TXRParam& source)
{
    Name = source.Name;
    Type = source.Type;
    Value = source.Value;
    Description = source.Description;
    Visible = source.Visible;
}

// The field numbers must match those in SaveToBase, since nothing else ties a value to its
// meaning.
void TXRParam::LoadFromBase(TCustomConfigBase& base, int collection)
{
    TCfgProps p(base, collection);
    p.Str(0, Name);
    // Read through a 32-bit variable because Type is a single byte; when Long returns false, Type
    // keeps the value it had.
    int32_t type = 0;
    if (p.Long(1, type))
        Type = static_cast<uint8_t>(type);
    p.Str(2, Value);
    p.Str(3, Description);
    p.Bool(4, Visible);
}

void TXRParam::SaveToBase(TCustomConfigBase& base, int collection) const
{
    TCfgProps p(base, collection);
    p.WStr(0, Name);
    p.WLong(1, Type);
    p.WStr(2, Value);
    p.WStr(3, Description);
    p.WBool(4, Visible);
}

TXRParam* TXRParams::AddParam()
{
    return Append(new TXRParam());
}

void TXRParams::Assign(const TXRParams& source)
{
    // Clear would empty the source before the loop could copy from it.
    if (&source == this)
        return;
    Clear();
    for (int i = 0; i < source.Count(); ++i)
        AddParam()->Assign(*source.GetItem(i));
}

TXRParam* TXRParams::FindParam(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Name.compare(name, Qt::CaseInsensitive) == 0)
            return GetItem(i);
    return nullptr;
}

// Drops only the bytes that LoadFromBase kept under keepRaw; the parameters themselves stay
// usable.
void TXRParams::FreeRawCopies()
{
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->RawData.clear();
}

void TXRParams::LoadFromBase(TCustomConfigBase& base, int templatePart, bool keepRaw)
{
    // Cleared before the part is opened, so a template without the part ends with an empty list
    // and not with the previous template's parameters.
    Clear();
    TCfgHandle part(base, base.OpenPart(templatePart, kParamsPart, false), false);
    if (!part.IsValid())
        return;
    for (const auto& [name, hasPart] : ListChildNames(base, part.Get())) {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), name, false), true);
        if (!coll.IsValid())
            continue;
        // Added only after the collection has opened, so an entry that cannot be opened leaves no
        // blank parameter behind.
        TXRParam* param = AddParam();
        if (keepRaw)
            param->RawData = ReadRawCollection(base, coll.Get());
        param->LoadFromBase(base, coll.Get());
        coll.Close();
    }
    part.Close();
}

void TXRParams::ReadRecords(TCustomConfigBase& base, int templatePart, TXRRecordSink& out)
{
    // The count has to stand before the records but is known only after the loop, so the records
    // are gathered aside. With three children of which one does not open, the output is the count
    // 2 and then two records, each with its length.
    TXRRecordSink records;
    int count = 0;
    TCfgHandle part(base, base.OpenPart(templatePart, kParamsPart, false), false);
    if (part.IsValid()) {
        for (const auto& [name, hasPart] : ListChildNames(base, part.Get())) {
            TCfgHandle coll(base, base.OpenCollection(part.Get(), name, false), true);
            if (!coll.IsValid())
                continue;
            records.Record(ReadRawCollection(base, coll.Get()));
            ++count;
            coll.Close();
        }
        part.Close();
    }
    // Written even when the part is absent: the result is then a plain count of 0.
    out.Count(count);
    // The bytes are joined directly because TXRRecordSink::Append would put a total length in
    // front of them.
    out.Bytes.append(records.Bytes);
}

void TXRParams::SaveToBase(TCustomConfigBase& base, int templatePart) const
{
    // The whole part is rebuilt, otherwise the collections of removed or renamed parameters would
    // come back at the next load.
    base.DeletePart(templatePart, kParamsPart);
    TCfgHandle part(base, base.OpenPart(templatePart, kParamsPart, true), false);
    if (!part.IsValid())
        return;
    for (int i = 0; i < Count(); ++i) {
        const TXRParam* param = GetItem(i);
        TCfgHandle coll(base, base.OpenCollection(part.Get(), param->Name.toUpper(), true), true);
        if (!coll.IsValid())
            continue;
        param->SaveToBase(base, coll.Get());
        coll.Close();
    }
    part.Close();
}

int ParamValueType(int type)
{
    switch (type) {
    case 0:
    case 4:
    case 5: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    default: return 7;
    }
}

// Visible is not consulted, so formulas can read hidden parameters too. The value is passed on as
// its text, together with the evaluator's type.
void AddParamConstants(TEvConstMan& constants, const TXRParams& params)
{
    for (int i = 0; i < params.Count(); ++i) {
        const TXRParam* p = params.GetItem(i);
        constants.AddConstant({p->Name, p->Name, ParamValueType(p->Type), p->Value, p->Description},
                              QStringLiteral("Параметры отчета"));
    }
}

TRepQueryInfo::TRepQueryInfo() = default;

TRepQueryInfo::~TRepQueryInfo()
{
    Reset(QString(), QString());
}

// Ends the life of an own copy, so a pointer obtained earlier from GetQueryInfo or Description
// must not be used after this call.
void TRepQueryInfo::Reset(const QString& alias, const QString& path)
{
    m_owned.reset();
    m_catalogue.reset();
    m_description = nullptr;
    Alias = alias;
    Path = path;
}

namespace {

QString ErrorText(const std::exception& e)
{
    // The pointer form of the cast gives null for a foreign exception, whose text is then read as
    // UTF-8.
    const auto* own = dynamic_cast<const Exception*>(&e);
    return own ? own->Message() : QString::fromUtf8(e.what());
}

void ReportQueryError(int ident, const QStringList& args)
{
    // The exception object is built only for its message and is not thrown; an empty message shows
    // nothing.
    const QString text = EXReportError(ident, args).Message();
    if (!text.isEmpty())
        TReportMan::ReportError(text);
}

}  // namespace

TQueryInfo* TRepQueryInfo::GetQueryInfo(const QString& alias, const QString& path)
{
    // Only a successful read counts as cached. After a failure m_description is null, so asking
    // again with the same names reads again and may show the error again. The names are compared
    // with regard to case.
    if (m_description && alias == Alias && path == Path)
        return m_description;
    Reset(alias, path);
    if (alias.isEmpty())
        return nullptr;
    if (path.isEmpty()) {
        // The share is kept in m_catalogue for as long as the raw pointer refers to it.
        m_catalogue = GlobalQueryMan().FindQueryInfo(alias, QI_SHOW_REASON | QI_NEED_DATA_SET);
        m_description = m_catalogue.get();
        return m_description;
    }
    try {
        TQueryCom com;
        com.SetPath(path);
        com.SetQueryAlias(alias);
        if (com.Description() && com.Description()->ReturnsDataSet) {
            // The component is local to this block, so the description is copied out before the
            // component goes.
            m_owned = std::make_unique<TQueryInfo>(*com.Description());
            m_description = m_owned.get();
        } else {
            ReportQueryError(13021, {alias});
        }
    } catch (const std::exception& e) {
        ReportQueryError(13018, {alias, ErrorText(e)});
    }
    return m_description;
}

std::unique_ptr<TDataSet> TRepQueryInfo::CreateDataSet(const QString& alias, const QString& path,
                                                       const TReportQueryContext* report,
                                                       const QStringList* parameterValues)
{
    if (!report) {
        TQueryInfo* info = GetQueryInfo(alias, path);
        if (!info)
            return nullptr;
        auto query = std::make_unique<TKQuery>();
        try {
            TQueryMan::PrepareDataSet(query.get(), *info);
        } catch (const std::exception& e) {
            ReportQueryError(13019, {alias, ErrorText(e)});
            return nullptr;
        }
        return query;
    }

    // The cached description is not reused here, because the handler and the parameter values
    // below may alter the one the component reads.
    Reset(alias, path);
    // The component goes in every case: the data set does not need it.
    TReportQueryCom com(nullptr);
    try {
        if (!path.isEmpty())
            com.SetPath(path);
        com.SetQueryAlias(alias);
    } catch (const std::exception& e) {
        ReportQueryError(13018, {alias, ErrorText(e)});
        return nullptr;
    }
    if (!com.Description() || !com.Description()->ReturnsDataSet) {
        ReportQueryError(13021, {alias});
        return nullptr;
    }
    try {
        // The handler runs only for source kind 1. With QueryAlias "Sales" and
        // HandlerForEveryQuery off, "SALES" is passed to it and "Stock" is not.
        if (report->QueryHandler && report->SourceKind == 1 &&
            (report->HandlerForEveryQuery || alias.compare(report->QueryAlias, Qt::CaseInsensitive) == 0))
            report->QueryHandler(com);
        if (parameterValues) {
            // The handler may have left the component without a description, and the next step
            // dereferences it.
            com.EnsureDescription();
            if (report->FillQueryParams)
                report->FillQueryParams(*parameterValues, *com.Description());
        }
        std::unique_ptr<TDataSet> dataSet = com.CreateDataSet(&report->MacroValues);
        // Copied after the data set is made, so that it includes what the handler and the
        // parameter values changed.
        m_owned = std::make_unique<TQueryInfo>(*com.Description());
        m_description = m_owned.get();
        return dataSet;
    } catch (const std::exception& e) {
        ReportQueryError(13019, {alias, ErrorText(e)});
        return nullptr;
    }
}

std::unique_ptr<TDataSet> TRepQueryInfo::CreateDataSet(const QString& alias, const QString& path, TXReport& report,
                                                       TCodeFilters* filters)
{
    TQueryInfo* info = GetQueryInfo(alias, path);
    if (!info)
        return nullptr;
    // Must come before MacroTexts is read below, since the filters' condition reaches the query
    // through those texts.
    report.BuildFilterCondition(filters, info);
    TReportQueryContext context;
    context.SourceKind = report.Template().SourceKind;
    context.QueryAlias = report.Template().QueryAlias;
    context.MacroValues = report.MacroTexts();
    // This call resets the object, so info must not be used after it. The context carries no
    // handler and no parameter filler, so only the macro values take effect.
    return CreateDataSet(alias, path, &context, nullptr);
}

void TRepQueryInfo::AddParamConstants(TEvConstMan& constants) const
{
    // Needs an earlier successful GetQueryInfo or CreateDataSet; without a description no
    // constants are added.
    if (!m_description)
        return;
    const QString group = QStringLiteral("Параметры запроса ") + Alias;
    for (const auto& p : m_description->Params)
        constants.AddConstant({p->Name, p->Name, ParamValueType(p->Type), p->Value, p->Description}, group);
}

TReportQueryCom::TReportQueryCom(QObject* owner) : TQueryCom(owner) {}

void TReportQueryCom::EnsureDescription()
{
    // An existing description is left alone, which preserves changes already made to it.
    if (!Description())
        LoadDescription();
}
