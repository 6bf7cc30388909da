#pragma once
// The bridge to the external report engine that designs and prints the
// templates of kind 3. Without the engine the bridge only carries the
// engine's template: property 115 is read and written back byte for byte,
// and every other operation refuses.
#include "platform/Exception.h"

#include <QByteArray>

#include <memory>

class TCustomConfigBase;
class TCustomXRPrintout;
class TFastReport;  // the engine's report object
class TXRInfo;
class TXReport;

class EFastReportIsOutOfService : public Exception {
public:
    EFastReportIsOutOfService();
};

class TFRWrapper {
public:
    virtual ~TFRWrapper();

    // Property 115 of the open collection into the stream (and into the
    // engine report when one is given).
    virtual void LoadTemplate(TCustomConfigBase& base, int collection, QByteArray& stream, TFastReport* report);
    // The stream as property 115.
    virtual void SaveTemplate(TCustomConfigBase& base, int collection, const QByteArray& stream, TFastReport* report);
    virtual TFastReport* CreateReport(const QByteArray& stream, TXRInfo& info);
    virtual void PushParams(TXRInfo& info);
    virtual void PullParams(TXRInfo& info);
    // Builds a template of the engine's own (kind 3); the answer of the build.
    virtual bool BuildReport(TXReport& report);
    // The engine's designer on the template; true when it changed.
    virtual bool DesignReport(TXRInfo& info);
    // The printout of a built engine template.
    virtual std::unique_ptr<TCustomXRPrintout> CreatePrintout(TXReport& report);
    // Frees an engine report; none is allowed.
    virtual void FreeReport(TFastReport* report);
};

// The bridge in use; the engine installs its own.
TFRWrapper& FRWrapper();
void InstallFRWrapper(std::unique_ptr<TFRWrapper> wrapper);
// Lets the bridge in use go and puts a fresh one without an engine in its
// place: the bridge is never missing.
void RecreateFRWrapper();
