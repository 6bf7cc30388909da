/*
 * Lets other code show screen forms without knowing their windows, through two services and a
 * window opener. A form over a record's places runs in a TInterpRun, which forwards calls to its
 * interpreter's window. A form opened by alias gets its own places, loaded from file, and runs to
 * its end inside OpenScreenForm. Registration and release have to be paired, since the services
 * hold addresses of objects defined here.
 */
#include "screenformswin/ScreenFormWindows.h"

#include "common/WindowOpeners.h"
#include "procedures/RecordScreenForm.h"
#include "screenformswin/FormInterpr.h"
#include "tableforms/TfOpen.h"
#include "tables/XTable.h"

#include <optional>

namespace {

// One form over a record's places.
class TInterpRun : public IScreenFormRun {
public:
    explicit TInterpRun(TMasOb& model) : m_interpreter(model, false)
    {
        // The hook keeps this object and the model by reference, so the model must outlive the
        // run. StepRecord is tested at each call, so it may be set after construction.
        m_interpreter.NavigationHook = [this, &model](TFormInterpr&, int direction) {
            if (StepRecord)
                StepRecord(model.DataSet, direction);
        };
    }
    void LoadForm(const QString& alias, bool readOnly) override
    {
        // The interpreter has told the user why.
        if (!m_interpreter.LoadForm(alias, readOnly))
            throw EAbort();
    }
    void Execute(bool inserting, bool maximized) override { m_interpreter.Execute(inserting, maximized); }
    // Without a window the answer is false, as in the other queries below.
    bool IsReadOnly() const override { return m_interpreter.Window() && m_interpreter.Window()->ReadOnly; }
    void EndForm() override
    {
        if (TInterpForm* window = m_interpreter.Window())
            window->done(mrCancel);
    }
    void SetViewMode() override
    {
        if (TInterpForm* window = m_interpreter.Window())
            window->SetViewMode(QString());
    }
    bool IsModified() const override
    {
        TInterpForm* window = m_interpreter.Window();
        // The window's own flag is not enough: with Modified set but neither DataChanged nor the
        // places' Modified, the result is false.
        return window && window->Modified && (window->DataChanged || window->MasOb().Modified);
    }
    bool PlacesModified() const override
    {
        return m_interpreter.Window() && m_interpreter.Window()->MasOb().Modified;
    }
    void SaveData(bool save) override
    {
        if (TInterpForm* window = m_interpreter.Window())
            window->SaveData(save, true);
    }
    TMasOb* FormPlaces() const override
    {
        // Belongs to the window, so the pointer must not be kept beyond it; null without one.
        return m_interpreter.Window() ? &m_interpreter.Window()->MasOb() : nullptr;
    }

private:
    TFormInterpr m_interpreter;
};

class TRunner : public IScreenFormRunner {
public:
    std::unique_ptr<IScreenFormRun> CreateFormRun(TMasOb& model) override
    {
        // Each run gets its own interpreter, while the model stays the caller's.
        return std::make_unique<TInterpRun>(model);
    }
};

class TRecordForms : public ITfRecordScreenForm {
public:
    bool Call(TXTable& table, TTfInfo& info) override { return ShowRecordScreenForm(table, info, false); }
};

// A form by its alias over the common places, run modally.
TOpenResult OpenScreenForm(const TOpenRequest& request, TOpenScope& made)
{
    // Made before the interpreter, which takes the places by reference.
    auto* places = made.Make<TMasOb>();
    places->ShowErrors = false;
    places->LoadFromFile();
    auto* interpreter = made.Make<TFormInterpr>(*places, false);
    if (!interpreter->LoadForm(request.Name, false))
        return made.Refused();
    const int result = interpreter->Execute(false, false);
    // Starts from the scope's refused result and turns the flag off. A form closed without OK is
    // thus neither refused nor accepted, unlike one that failed to load.
    TOpenResult opened = made.Refused();
    opened.Refused = false;
    opened.Accepted = result == mrOk;
    return opened;
}

TRunner g_runner;
TRecordForms g_recordForms;
// Optional, so that nothing is registered until RegisterScreenFormWindows runs, and reset() can
// end it before static objects are destroyed.
std::optional<TRegistration> g_opener;

}  // namespace

void RegisterScreenFormWindows()
{
    TService<IScreenFormRunner>::Register(&g_runner);
    TService<ITfRecordScreenForm>::Register(&g_recordForms);
    g_opener.emplace(RegisterOpener(TWindowKind::ScreenForm, OpenScreenForm));
}

// Undoes the registrations in reverse order, passing the same addresses.
void ReleaseScreenFormWindows()
{
    g_opener.reset();
    TService<ITfRecordScreenForm>::Unregister(&g_recordForms);
    TService<IScreenFormRunner>::Unregister(&g_runner);
}
