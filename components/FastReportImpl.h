#pragma once
// The report-engine bridge that does the work through "TalvekFR.dll": the
// report master installs it before it reads any report catalogue.
#include "components/ComponentAbi.h"
#include "reports/FRWrapper.h"
#include "reports/XRPrintPlan.h"

#include <exception>
#include <memory>

class TFastReport;

class TFastReportImpl : public TFRWrapper {
public:
    void LoadTemplate(TCustomConfigBase& base, int collection, QByteArray& stream, TFastReport* report) override;
    void SaveTemplate(TCustomConfigBase& base, int collection, const QByteArray& stream, TFastReport* report) override;
    TFastReport* CreateReport(const QByteArray& stream, TXRInfo& info) override;
    void PushParams(TXRInfo& info) override;
    void PullParams(TXRInfo& info) override;
    bool BuildReport(TXReport& report) override;
    bool DesignReport(TXRInfo& info) override;
    std::unique_ptr<TCustomXRPrintout> CreatePrintout(TXReport& report) override;
    void FreeReport(TFastReport* report) override;

    // The global report variables into the template's engine report.
    void PassVariables(TXRInfo& info);
    // Called by the engine for each data set it opens while preparing.
    static void QueryDataSetCallback(void* user, const TalvekText* name, TalvekObject* dataSet);
    TXReport* CurrentReport() const { return m_current; }

private:
    TXReport* m_current = nullptr;
    std::exception_ptr m_callbackError;
};

// A fresh engine bridge in place of the installed one, with the store of
// report variables.
void InstallFastReportEngine();

class TXRPrintoutFRepImpl : public TCustomXRPrintout {
public:
    explicit TXRPrintoutFRepImpl(TXReport& report);
    void Prepare(int32_t& pages, int32_t& fragments) override;
    int32_t PageToIndex(int32_t page, int32_t fragment) override;
    // The window is not used: the engine has windows of its own.
    void Print(QWidget* owner, bool preview, int32_t first, int32_t last) override;

private:
    TXRInfo& m_info;
    TFastReport* m_engine;
    TXReport& m_report;
};
