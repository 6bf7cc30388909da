/*
 * Connects the program's report templates and builds with the external report engine. Templates
 * travel as binary blocks between the configuration base and a TFastReport, and parameters are
 * copied between the template and the engine in both directions. A build passes parameters and
 * variables first and then lets the engine prepare, during which the engine calls back for its
 * data sets; the callback finds the report through m_current and leaves a failure in
 * m_callbackError. The printout at the end serves pages from the same engine object, so the report
 * has to be built before its pages are counted or printed.
 */
#include "components/FastReportImpl.h"

#include "components/FRServices.h"
#include "components/FastReport.h"
#include "configbase/CustomConfigBase.h"
#include "database/DatFilePath.h"
#include "platform/db/DataSet.h"
#include "queries/QueryCom.h"
#include "reports/ReportMan.h"
#include "reports/XRInfo.h"
#include "reports/XReport.h"

namespace {

// Loading and saving must use the same property number; templates already stored can be found only
// under this one.
constexpr int kTemplateProperty = 115;

}  // namespace

void TFastReportImpl::LoadTemplate(TCustomConfigBase& base, int collection, QByteArray& stream, TFastReport* report)
{
    const int size = std::max(0, base.GetBinarySize(collection, kTemplateProperty));
    stream.resize(size);
    if (size == 0)
        return;
    // After a failed read the buffer has its full size but no usable content, so it is emptied.
    // CreateReport takes an empty stream as having no template to load.
    if (!base.ReadBinary(collection, kTemplateProperty, stream.data(), size))
        stream.clear();
    if (report)
        report->LoadFromStream(stream);
}

void TFastReportImpl::SaveTemplate(TCustomConfigBase& base, int collection, const QByteArray& stream, TFastReport*)
{
    // An empty stream writes nothing, so a template already stored stays in place.
    if (stream.size() <= 0)
        return;
    base.WriteBinary(collection, kTemplateProperty, stream.constData(), int(stream.size()));
}

TFastReport* TFastReportImpl::CreateReport(const QByteArray& stream, TXRInfo& info)
{
    // The unique_ptr frees the report if loading the stream throws. Only a loaded report is
    // released to the caller, who then owns it and gives it back through FreeReport.
    std::unique_ptr<TFastReport> report = CreateFastReport(&info);
    if (!stream.isEmpty())
        report->LoadFromStream(stream);
    return report.release();
}

void TFastReportImpl::FreeReport(TFastReport* report)
{
    delete report;
}

void TFastReportImpl::PushParams(TXRInfo& info)
{
    TFastReportParameters parameters = info.GetEngineReport()->GetParameters();
    for (int i = 0; i < info.Params.Count(); ++i) {
        const TXRParam* param = info.Params.GetItem(i);
        TFastReportParameter holder;
        // A template parameter whose name the engine doesn't know is skipped without an error.
        if (parameters.Find(param->Name, holder))
            holder.WriteFrom(*param);
    }
}

void TFastReportImpl::PullParams(TXRInfo& info)
{
    TFastReportParameters parameters = info.GetEngineReport()->GetParameters();
    // The list is rebuilt from the engine, in its order, so parameters that exist only in the
    // template are gone afterwards.
    info.Params.Clear();
    TFastReportParameter holder;
    while (parameters.Next(holder))
        holder.ReadInto(*info.Params.AddParam());
}

void TFastReportImpl::PassVariables(TXRInfo& info)
{
    TFastReportVar* variables = FastReportVariables();
    if (!variables)
        return;
    TFastReport* engine = info.GetEngineReport();
    for (int i = 0; i < variables->Count(); ++i)
        engine->SetVariable(variables->GetName(i), variables->GetValueAt(i));
}

bool TFastReportImpl::BuildReport(TXReport& report)
{
    TXRInfo& info = report.Template();
    TFastReport* engine = info.GetEngineReport();
    engine->MacroValues = &report.MacroTexts();
    m_current = &report;
    try {
        FRWrapper().PushParams(info);
        PassVariables(info);
        // Drops a failure left over from an earlier build, which would otherwise be raised for
        // this one.
        m_callbackError = nullptr;
        const bool prepared = engine->Prepare(&TFastReportImpl::QueryDataSetCallback, this);
        // Runs before the stored error is raised, so the engine's run is finished even when a
        // callback failed.
        engine->FinishPrepare();
        // A failure inside the callback could not cross the engine: it
        // passes on from here.
        if (std::exception_ptr error = std::exchange(m_callbackError, nullptr))
            std::rethrow_exception(error);
        return prepared;
    } catch (const EAbort&) {
        // An abort counts as a report not built instead of an error. This includes an EAbort
        // thrown in OnQueryInit, which arrives here through the rethrow above.
        return false;
    }
}

void TFastReportImpl::QueryDataSetCallback(void* user, const TalvekText* name, TalvekObject* dataSet)
{
    auto* self = static_cast<TFastReportImpl*>(user);
    TXReport* report = self ? self->m_current : nullptr;
    TFastReportDataSetWrapper* wrapper = TFastReportDataSetWrapper::FromInterface(dataSet);
    if (!report || !report->OnQueryInit || !wrapper)
        return;
    auto* query = dynamic_cast<TQuery*>(wrapper->DataSet());
    if (!query)
        return;
    // The engine calls from its own code: nothing may cross back into it;
    // the build raises it once the engine is done.
    try {
        TQueryCom component(nullptr);
        // The alias is set before the handler runs so that it can tell which query it is asked
        // about. PrepareDataSet comes after it to carry the handler's settings into the engine's
        // query.
        component.SetQueryAlias(TalvekComponent::FromLibraryText(name));
        report->OnQueryInit(*report, component);
        component.PrepareDataSet(query, nullptr);
        // Pushed a second time, so parameter values the handler changed in the template also reach
        // the engine.
        self->PushParams(report->Template());
    } catch (...) {
        // Keeps the first failure; the engine may call again for further data sets, and a later
        // error would hide the cause.
        if (!self->m_callbackError)
            self->m_callbackError = std::current_exception();
    }
}

bool TFastReportImpl::DesignReport(TXRInfo& info)
{
    TFastReport* engine = info.GetEngineReport();
    if (info.IsNew) {
        engine->SetName(QStringLiteral("NewReport"));
        engine->SetCaption(QStringLiteral("Новый отчет"));
    }
    // A template from a file of the system's priority or below stays as it is.
    bool readOnly = false;
    TReportMan* catalogue = GetReportMan();
    // With a system priority of 2, an item of priority 1 or 2 opens read-only and one of 3 can be
    // edited. The check is skipped when the catalogue exists and doesn't use priorities; a
    // template without an item is always editable.
    if (info.Item && (!catalogue || catalogue->UsePriorities))
        if (TDatFilePath* paths = GetDatFilePaths())
            readOnly = paths->GetSystemPriority() >= info.Item->Priority;
    engine->SetReadOnly(readOnly);
    const bool changed = engine->Design(&TFastReport::DesignerSaved, engine);
    if (changed)
        engine->StoreDesign(&info);
    return changed;
}

std::unique_ptr<TCustomXRPrintout> TFastReportImpl::CreatePrintout(TXReport& report)
{
    return std::make_unique<TXRPrintoutFRepImpl>(report);
}

void InstallFastReportEngine()
{
    InstallFRWrapper(std::make_unique<TFastReportImpl>());
    CreateFastReportVariables();
}

// ---- printout

TXRPrintoutFRepImpl::TXRPrintoutFRepImpl(TXReport& report)
    : TCustomXRPrintout(report.GetPrtInfo()), m_info(report.Template()),
      m_engine(report.Template().GetEngineReport()), m_report(report)
{
}

void TXRPrintoutFRepImpl::Prepare(int32_t& pages, int32_t& fragments)
{
    pages = m_engine->GetPageCount();
    fragments = 1;
}

int32_t TXRPrintoutFRepImpl::PageToIndex(int32_t page, int32_t)
{
    // Pages count from 1 and indexes from 0, so page 3 is index 2. The fragment is ignored because
    // Prepare reports just one per page.
    return page - 1;
}

void TXRPrintoutFRepImpl::Print(QWidget*, bool preview, int32_t first, int32_t last)
{
    // The preview gets no range and shows the report as a whole. Printing turns the indexes back
    // into page numbers, so 0 and 2 become "1-3".
    if (preview)
        m_engine->Preview(m_settings.Printer);
    else
        m_engine->PrintRange(QString::number(first + 1) + u'-' + QString::number(last + 1), m_settings.Copies);
}
