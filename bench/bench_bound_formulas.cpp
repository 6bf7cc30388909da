// One place change through the formula edits of a screen form: 60 bound
// edits offscreen, 20 of them computed from the changed place, every
// notification offered to every control as the form's dispatch does.
#include "BenchOffscreenMain.h"
#include "evaluator/Evaluate.h"
#include "screenforms/MasOb.h"
#include "screenformswin/BoundControlsQt.h"

#include <QVBoxLayout>

namespace {

// Measures how one changed value spreads through a form of bound edits. The benchmark alters place
// P0 and calls PerformMessage, which offers the notification to the targets in the order they were
// added and stops at the first that returns true. Targets only borrows the edits; the form owns
// them through its layout.
class TBenchForm : public QWidget, public IPlaceForm {
public:
    void PerformMessage(quint32 message, qintptr wParam, const QString& name) override
    {
        qintptr result = 0;
        for (IPlaceMessageTarget* target : Targets)
            if (target->PlaceMessage(message, wParam, name, result))
                break;
    }
    std::vector<IPlaceMessageTarget*> Targets;
};

void BM_PlaceChangeThroughFormulaEdits(benchmark::State& state)
{
    CreateBaseFunctionScopes();
    CreateUserFunctionList();
    {
        // The inner block destroys the form with its edits, then the places, before the function
        // lists are torn down below.
        TMasOb array;
        std::vector<TMesto*> places;
        for (int i = 0; i < 60; ++i) {
            const QString name = QStringLiteral("P%1").arg(i);
            TMesto* place = array.AddMesto(
                MakeRef<TMesto>(TMName(name, QStringLiteral("G"), QString(), name, QString(), QString(), QString()), 0));
            place->Value = TMValue(double(i));
            places.push_back(place);
        }
        TBenchForm form;
        auto* layout = new QVBoxLayout(&form);
        for (int i = 1; i < 60; ++i) {
            auto* edit = new TMasEdit(places[size_t(i)], &array);
            // Edits 1 to 20 depend on P0 and on P30, which has no formula and keeps 30: with P0 at
            // 1, P20 works out to 1 * 20 + 30 = 50.
            if (i <= 20)
                edit->Logic.SetFormula(QStringLiteral("G@P0 * %1 + G@P30").arg(i));
            layout->addWidget(edit);
            form.Targets.push_back(edit);
        }
        auto* own = new TMasEdit(places[0], &array);
        layout->addWidget(own);
        form.Targets.push_back(own);
        form.show();
        double value = 0;
        for (auto _ : state) {
            // A new value on each pass, so the notification never announces an unchanged place.
            places[0]->Value = TMValue(value += 1);
            form.PerformMessage(PlaceChangedMessage, 1, QStringLiteral("G@P0"));
        }
        benchmark::DoNotOptimize(places[20]->Value.AsFloat());
    }
    DestroyUserFunctionList();
    DestroyBaseFunctionScopes();
}
BENCHMARK(BM_PlaceChangeThroughFormulaEdits)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
