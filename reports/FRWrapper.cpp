/*
 * Stands in for the report engine until one installs its own bridge. One process-wide slot holds
 * the current TFRWrapper, and callers reach it through FRWrapper(), which fills an empty slot with
 * this base class. Here templates are only moved between the store and a byte array, and work that
 * needs an engine throws.
 */
#include "reports/FRWrapper.h"
#include "reports/XRPrintPlan.h"

#include "configbase/CustomConfigBase.h"

#include <QCoreApplication>

namespace {

constexpr int kTemplateProperty = 115;

std::unique_ptr<TFRWrapper>& Slot()
{
    static std::unique_ptr<TFRWrapper> slot;
    return slot;
}

} // namespace

EFastReportIsOutOfService::EFastReportIsOutOfService()
    : Exception(QStringLiteral("В модуле '") + QCoreApplication::applicationName() +
                QStringLiteral("' работа с отчетами FreeReport не предусмотрена"))
{
}

TFRWrapper::~TFRWrapper() = default;

void TFRWrapper::LoadTemplate(TCustomConfigBase& base, int collection, QByteArray& stream, TFastReport* report)
{
    // Refused before the stream is touched, so the caller's bytes survive the exception.
    if (report)
        throw EFastReportIsOutOfService();
    const int size = base.GetBinarySize(collection, kTemplateProperty);
    stream.clear();
    if (size <= 0)
        return;
    stream.resize(size);
    // A failed read gives an empty stream, the same result as a missing template, not a buffer of
    // undefined bytes.
    if (!base.ReadBinary(collection, kTemplateProperty, stream.data(), size))
        stream.clear();
}

void TFRWrapper::SaveTemplate(TCustomConfigBase& base, int collection, const QByteArray& stream, TFastReport*)
{
    base.WriteBinary(collection, kTemplateProperty, stream.constData(), static_cast<int>(stream.size()));
}

TFastReport* TFRWrapper::CreateReport(const QByteArray&, TXRInfo&)
{
    throw EFastReportIsOutOfService();
}

void TFRWrapper::PushParams(TXRInfo&)
{
    throw EFastReportIsOutOfService();
}

void TFRWrapper::PullParams(TXRInfo&)
{
    throw EFastReportIsOutOfService();
}

bool TFRWrapper::DesignReport(TXRInfo&)
{
    throw EFastReportIsOutOfService();
}

std::unique_ptr<TCustomXRPrintout> TFRWrapper::CreatePrintout(TXReport&)
{
    throw EFastReportIsOutOfService();
}

bool TFRWrapper::BuildReport(TXReport&)
{
    throw EFastReportIsOutOfService();
}

void TFRWrapper::FreeReport(TFastReport*)
{
    // No engine made a report that could be freed.
}

TFRWrapper& FRWrapper()
{
    std::unique_ptr<TFRWrapper>& slot = Slot();
    if (!slot)
        slot = std::make_unique<TFRWrapper>();
    return *slot;
}

void InstallFRWrapper(std::unique_ptr<TFRWrapper> wrapper)
{
    // The former bridge is destroyed here, so references taken from FRWrapper() earlier must not
    // be used afterwards.
    Slot() = std::move(wrapper);
}

void RecreateFRWrapper()
{
    Slot().reset();
    Slot() = std::make_unique<TFRWrapper>();
}
