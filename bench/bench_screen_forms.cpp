// Screen-form descriptions as the screen-form master loads and saves a
// version: 2,000 forms of 100 controls each, read from their form streams
// and written back. Each pass should stay under half a second.
#include "masters/ScrInfo.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Builds form descriptions in memory, turns each into its byte stream, and times decoding and
// encoding separately. Both benchmarks start from the same MakeStreams output, made before timing
// begins. The bytes pass through GetItem().BinData: WriteForm leaves them there and ReadForm takes
// them from there. The read pass decodes into a new object each time, while the write pass encodes
// the same decoded objects again and again.
constexpr int Forms = 2000;

// 100 controls: a group holding a page control with two tab sheets, and
// edits, labels, buttons, check boxes and a grid spread over the form, the
// group and the tabs.
std::unique_ptr<TScrInfo> MakeForm(int number)
{
    auto info = std::make_unique<TScrInfo>();
    info->SetCaption(QStringLiteral("Форма %1").arg(number));
    info->Bounds = {0, 0, 640, 480};
    TScrGroup& group = *info->Groups.Add();
    group.Name = QStringLiteral("Group1");
    group.ContainerText = ScrTopLevel;
    TScrPage& page = *info->Pages.Add();
    page.Name = QStringLiteral("Pages1");
    page.ContainerText = QStringLiteral("Group1 (группа)");
    // Nesting is recorded twice, in the child's ContainerText and in Containers under the parent's
    // name, and the two have to agree. The last value is the tab caption, empty for a parent
    // without tabs.
    info->Containers.Add(group.Name, TContains{page.Name, ScrClass::Pages, QString()});
    const QString tabs[] = {QStringLiteral("Общие"), QStringLiteral("Прочее")};
    for (const QString& tab : tabs)
        page.TabSheets.Add()->Caption = tab;
    // The group and the page control already count as two, so 98 more make 100.
    for (int i = 0; i < 98; ++i) {
        TScrControl* control = nullptr;
        QString cls;
        // Gives 20 edits, 20 labels, 20 buttons, 19 check boxes and 19 grids. The parent goes by i
        // % 3, and since 3 and 5 share no factor, each kind turns up in each sort of parent.
        switch (i % 5) {
        case 0: control = info->Edits.Add(); cls = ScrClass::Edit; break;
        case 1: control = info->Labels.Add(); cls = ScrClass::Label; break;
        case 2: control = info->Buttons.Add(); cls = ScrClass::Button; break;
        case 3: control = info->CheckBoxes.Add(); cls = ScrClass::CheckBox; break;
        default: control = info->Grids.Add(); cls = ScrClass::Grid; break;
        }
        control->Name = QStringLiteral("Ctl%1").arg(i);
        control->Text = QStringLiteral("Элемент %1").arg(i);
        control->Bounds = {i, i, i + 80, i + 21};
        switch (i % 3) {
        case 0: control->ContainerText = ScrTopLevel; break;
        case 1:
            control->ContainerText = QStringLiteral("Group1 (группа)");
            info->Containers.Add(group.Name, TContains{control->Name, cls, QString()});
            break;
        default: {
            // Control 2 goes to the first tab and control 5 to the second. The same caption is
            // used in the text and in the record, which keeps them matched.
            const QString& tab = tabs[i % 2];
            control->ContainerText = QStringLiteral("Pages1 (страницы) / ") + tab;
            info->Containers.Add(page.Name, TContains{control->Name, cls, tab});
        }
        }
    }
    return info;
}

std::vector<QByteArray> MakeStreams()
{
    std::vector<QByteArray> streams;
    for (int i = 0; i < Forms; ++i) {
        auto info = MakeForm(i);
        if (!info->WriteForm())
            std::abort();
        // The bytes are kept apart because info is destroyed at the end of this step.
        streams.push_back(info->GetItem().BinData.Bytes());
    }
    return streams;
}

void BM_ReadForms(benchmark::State& state)
{
    const std::vector<QByteArray> streams = MakeStreams();
    for (auto _ : state) {
        for (const QByteArray& bytes : streams) {
            TScrInfo info;
            info.GetItem().BinData.SetBytes(bytes);
            // The group and the page control are not in this sum, so a complete form gives exactly
            // 98; one lost control marks the run as failed.
            if (!info.ReadForm(false) || info.Edits.Count() + info.Labels.Count() + info.Buttons.Count() +
                                                 info.CheckBoxes.Count() + info.Grids.Count() !=
                                             98)
                state.SkipWithError("form not read");
        }
    }
    // One iteration covers all the forms, so 500 ms would mean 0.25 ms a form.
    state.counters["forms"] = Forms;
}
BENCHMARK(BM_ReadForms)->Unit(benchmark::kMillisecond);

void BM_WriteForms(benchmark::State& state)
{
    const std::vector<QByteArray> streams = MakeStreams();
    std::vector<std::unique_ptr<TScrInfo>> forms;
    for (const QByteArray& bytes : streams) {
        forms.push_back(std::make_unique<TScrInfo>());
        forms.back()->GetItem().BinData.SetBytes(bytes);
        forms.back()->ReadForm(false);
    }
    for (auto _ : state)
        for (auto& info : forms)
            if (!info->WriteForm())
                state.SkipWithError("form not written");
    state.counters["forms"] = Forms;
}
BENCHMARK(BM_WriteForms)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
