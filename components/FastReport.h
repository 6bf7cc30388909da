#pragma once
// The program's side of one report of the external report engine
// ("TalvekFR.dll"): the library, the engine's report object, and the
// evaluator and query manager the program hands it.
#include "components/Component.h"
#include "components/FastReportAbi.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <memory>
#include <vector>

class TXRInfo;
class TXRParam;

namespace TalvekComponent {
extern const TalvekGuid CLSID_EngineComponent;
extern const TalvekGuid IID_EngineComponent;
extern const TalvekGuid CLSID_EngineReport;
extern const TalvekGuid IID_EngineReport;
extern const TalvekGuid IID_EngineParameters;
extern const TalvekGuid IID_EngineParameter;
}  // namespace TalvekComponent

// Values both ways.
void VariantToLibrary(const QVariant& value, TalvekVariant* out);
QVariant VariantFromLibrary(const TalvekVariant& value);
void FreeLibraryVariant(TalvekVariant& value);

class TFastReportParameter {
public:
    TFastReportParameter() = default;
    TFastReportParameter(const TFastReportParameter& other) = default;
    TFastReportParameter& operator=(const TFastReportParameter& other) = default;

    void WriteFrom(const TXRParam& param);
    // Every parameter comes back as text.
    void ReadInto(TXRParam& param);
    TalvekComponent::TUnknownPtr Object;
};

class TFastReportParameters {
public:
    explicit TFastReportParameters(TalvekObject* parameters);
    bool Next(TFastReportParameter& holder);
    // False (the holder untouched) for a name the engine does not know.
    bool Find(const QString& name, TFastReportParameter& holder);
    void Reset();

private:
    TalvekComponent::TUnknownPtr m_object;
};

class TFastReport {
public:
    explicit TFastReport(TXRInfo* owner);
    virtual ~TFastReport();
    TFastReport(const TFastReport&) = delete;
    TFastReport& operator=(const TFastReport&) = delete;

    void Load(const QString& libraryName);
    void Unload();
    bool IsLoaded() const { return m_library.GetHandle() != nullptr; }
    TXRInfo* Owner() const { return m_owner; }

    void SaveToStream(QByteArray& stream);
    void LoadFromStream(const QByteArray& stream);
    bool Prepare(TalvekEngineDataSetCallback callback, void* user);
    void FinishPrepare();
    bool Design(TalvekEngineSaveCallback callback, void* user);
    void Preview(void* printer);
    void PrintRange(const QString& range, int copies);
    int GetPageCount();
    bool GetFlag12();
    void SetReadOnly(bool readOnly);
    QString GetCaption();
    void SetCaption(const QString& caption);
    QString GetName();
    void SetName(const QString& name);
    void SetVariable(const QString& name, const QVariant& value);
    TFastReportParameters GetParameters();

    // The engine's template and the names into the template description.
    void StoreDesign(TXRInfo* info);
    // The engine's save callback: every designer save reaches the DAT file.
    static void DesignerSaved(void* user);

    // The report being built's query macro values (not owned).
    const QStringList* MacroValues = nullptr;
    TalvekObject* EngineReport() const { return m_engineReport.Get(); }
    TalvekObject* Evaluator() const { return m_evaluator.Get(); }
    TalvekObject* QueryManager() const { return m_queryManager.Get(); }

private:
    TalvekObject* Engine() const;
    TalvekComponent::TDLLHandle m_library;
    TXRInfo* m_owner;
    TalvekComponent::TUnknownPtr m_evaluator;
    TalvekComponent::TUnknownPtr m_queryManager;
    TalvekComponent::TUnknownPtr m_engineReport;
    std::exception_ptr m_saveError;
};

// A loaded engine report of the template; the exception of a failed load
// passes on (nothing is left loaded).
std::unique_ptr<TFastReport> CreateFastReport(TXRInfo* owner);

// Named report variables, one store for the run.
class TFastReportVar {
public:
    struct TFRVariable {
        QString Name;
        QVariant Value;
    };
    void SetValue(const QString& name, const QVariant& value);
    // Unassigned for an unknown name.
    QVariant GetValue(const QString& name) const;
    // Names compared exactly; the first in list order.
    const TFRVariable* Find(const QString& name) const;
    int Count() const { return int(m_list.size()); }
    QString GetName(int index) const { return m_list.at(std::size_t(index)).Name; }
    QVariant GetValueAt(int index) const { return m_list.at(std::size_t(index)).Value; }
    void Clear() { m_list.clear(); }

private:
    std::vector<TFRVariable> m_list;
};

// The store; none before the engine's first installation.
TFastReportVar* FastReportVariables();
void CreateFastReportVariables();
void FreeFastReportVariables();
