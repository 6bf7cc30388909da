// The field choice over 2,000 table fields: shown with its status text
// (aim: under 100 ms offscreen), and one repaint after a header section is
// dragged (aim: under 16 ms).
#include "BenchOffscreenMain.h"
#include "configbase/TblInfoBase.h"
#include "controls/SelFieldForm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListView>

namespace {

// Fills a field list with long names and captions and puts it through the real field-choice form,
// without a database. The field types cycle through 0 to 4. One benchmark builds, fills and paints
// a new form in each iteration; the other keeps one form shown and times only a header resize with
// the repaint after it.
void FillFields(TTblFields& fields)
{
    for (int i = 0; i < 2000; ++i) {
        TTblField* f = fields.Add();
        f->FieldName = f->Alias = QStringLiteral("FIELD_%1_WITH_A_LONGER_NAME").arg(i);
        f->FieldType = uint8_t(i % 5);
        f->Caption = QStringLiteral("Описание поля номер %1, достаточно длинное, чтобы не поместиться").arg(i);
    }
}

std::vector<TSelFieldObject> Lines(const TTblFields& fields)
{
    std::vector<TSelFieldObject> lines;
    lines.reserve(size_t(fields.Count()));
    for (int i = 0; i < fields.Count(); ++i)
        lines.emplace_back(static_cast<const TTblField*>(fields.GetItem(i)));
    return lines;
}

void BM_SelFieldShow2000(benchmark::State& state)
{
    TTblFields fields;
    FillFields(fields);
    // The lines are prepared once, so the timing covers the form's own work on them and not their
    // making.
    const std::vector<TSelFieldObject> lines = Lines(fields);
    for (auto _ : state) {
        TSelFieldForm form;
        form.AddLines(lines);
        form.show();
        // repaint() paints at once, where update() would only queue the work; the events left over
        // from show() are then handled within the same measurement.
        form.ListBox->viewport()->repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.StatusLabel->text());
    }
}
BENCHMARK(BM_SelFieldShow2000)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

void BM_SelFieldSectionDrag(benchmark::State& state)
{
    TTblFields fields;
    FillFields(fields);
    TSelFieldForm form;
    form.AddLines(Lines(fields));
    form.show();
    QApplication::processEvents();
    int width = 110;
    for (auto _ : state) {
        // The width alternates between 160 and 110, so each pass really changes the section;
        // setting the same width again would give the header nothing to do.
        width = width == 110 ? 160 : 110;
        form.HeaderControl->resizeSection(0, width);
        form.ListBox->viewport()->repaint();
    }
}
BENCHMARK(BM_SelFieldSectionDrag)->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
