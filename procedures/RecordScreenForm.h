#pragma once
// The screen form of one record of a table form: shown for the data set's
// current record, chosen record by record by a procedure when the form's
// options name one, the user moving from record to record inside it.
#include "common/Service.h"

#include <QString>

#include <functional>
#include <memory>

class TDataSet;
class TMasOb;
class TTfInfo;
class TXTable;

// One screen form loaded over a model and run; made by the form
// interpreter's lender.
class IScreenFormRun {
public:
    virtual ~IScreenFormRun() = default;
    // Raises when the form cannot be loaded.
    virtual void LoadForm(const QString& alias, bool readOnly) = 0;
    // Returns when the form has closed.
    virtual void Execute(bool inserting, bool maximized) = 0;
    virtual bool IsReadOnly() const = 0;
    // Ends the shown form as its own end command would.
    virtual void EndForm() = 0;
    // Switches the shown form to view mode.
    virtual void SetViewMode() = 0;
    // The shown form's data and its places changed since loaded or saved.
    virtual bool IsModified() const { return false; }
    virtual bool PlacesModified() const { return false; }
    // With save the form's data is saved; without, its places are validated.
    virtual void SaveData(bool save) { (void)save; }
    // The places the shown form works on; null before it shows.
    virtual TMasOb* FormPlaces() const { return nullptr; }
    // Called with the data set and a direction (0 new record, 1 next, -1
    // previous) when the user moves on from the form; empty: no stepping.
    std::function<void(TDataSet*, int)> StepRecord;
};

class IScreenFormRunner {
public:
    static QString ServiceName() { return QStringLiteral("Интерпретатор экранных форм"); }
    virtual ~IScreenFormRunner() = default;
    virtual std::unique_ptr<IScreenFormRun> CreateFormRun(TMasOb& model) = 0;
};

// The screen form that shows the data set's current record now; null when
// none does.
IScreenFormRun* ScreenFormShownFor(const TXTable& dataSet);

// True when at least one form was shown. Never raises: errors are shown.
bool ShowRecordScreenForm(TXTable& dataSet, TTfInfo& info, bool viewOnly);

// Whether the target could be brought to the source's record: both tables
// with a unique first field, the target's restriction met by the source.
// Errors are shown and answer false.
bool LocateSameRecord(TXTable& target, TXTable& source);
