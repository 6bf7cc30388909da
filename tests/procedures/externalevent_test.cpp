// External events run the procedure bound to them with the event's texts as
// constants: a one-line text is an alias, a text with a carriage return a
// procedure; a second event while one runs is dropped; errors are shown.
#include "BPRunTestUtil.h"

#include "configbase/ConfigBase.h"
#include "procedures/BPInfo.h"
#include "procedures/BPMan.h"
#include "procedures/BPPrg.h"
#include "procedures/ExternalEvent.h"

#include <QTemporaryDir>

namespace {

bool* g_busy = nullptr;
TExternalEvent* g_nested = nullptr;
QString g_nestedResult;

// Sends the same window a second event while the first one's procedure runs.
class TNestedEventFunction : public TFunction {
public:
    TNestedEventFunction() : TFunction(QStringLiteral("Nested"), 0) {}
    void Execute(TValueList&, TClsObject*) override
    {
        g_nestedResult = RunExternalEventProcedure(*g_busy, g_nested, QStringLiteral("Out 99\r\n"), nullptr, nullptr);
    }
};

class ExternalEvents : public BPRunFixture {
protected:
    ExternalEvents()
    {
        DoneBPMan();
        InitBPMan();
        if (!BPGlobalTables().Functions.Get(QStringLiteral("Out")))
            AddMethod(nullptr, QStringLiteral("Out"), new TOutFunction);
        if (!BPGlobalTables().Functions.Get(QStringLiteral("Nested")))
            AddMethod(nullptr, QStringLiteral("Nested"), new TNestedEventFunction);
        if (!BPGlobalTables().Functions.Get(QStringLiteral("SetResult")))
            AddMethod(nullptr, QStringLiteral("SetResult"), new TResultTextFunction);
        const QString dat = dir.filePath("bp.dat");
        TConfigBase base;
        EXPECT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, QStringLiteral("BP"));
        TBPInfo info;
        info.Group = QStringLiteral("Склад");
        info.Alias = QStringLiteral("Событие");
        info.Text = QStringLiteral("Out EVENTDATA\nSetResult \"Ok\"");
        info.SaveToBase(base);
        base.Close();
        GlobalBPMan().AddDatFile(dat, 50);
        GlobalBPMan().Refresh();
    }
    ~ExternalEvents() override { DoneBPMan(); }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(ExternalEvents, TextsAsConstantsInBothLanguages)
{
    bool busy = false;
    TExternalEvent event("сканер", "штрихкод", "4601234567890");
    event.ignore();
    const QString result = RunExternalEventProcedure(
        busy, &event, "Out EVENTSOURCE, ВНЕШСООБЩЕНИЕ, ВНЕШДАННЫЕ\r\nSetResult EVENTMESSAGE", nullptr, nullptr);
    EXPECT_TRUE(event.isAccepted());
    EXPECT_EQ(OutLines(), (QStringList{"s:сканер", "s:штрихкод", "s:4601234567890"}));
    EXPECT_EQ(result, "штрихкод");
    EXPECT_FALSE(busy);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

TEST_F(ExternalEvents, OneLineIsAnAliasAndWithCarriageReturnAText)
{
    bool busy = false;
    TExternalEvent event("s", "m", "d");
    EXPECT_EQ(RunExternalEventProcedure(busy, &event, "Склад.Событие", nullptr, nullptr), "Ok");
    EXPECT_EQ(OutLines(), QStringList{"s:d"});
    // The same words with CR LF are a procedure text, which fails to run.
    OutLines().clear();
    EXPECT_EQ(RunExternalEventProcedure(busy, &event, "Склад.Событие\r\n", nullptr, nullptr), "ошибка");
    EXPECT_EQ(boxes.size(), 1);
    // An unknown alias: shown, empty result, nothing passed on.
    boxes.clear();
    EXPECT_EQ(RunExternalEventProcedure(busy, &event, "Склад.Нет", nullptr, nullptr), "");
    EXPECT_EQ(boxes, QStringList{"Нет бизнес-процедуры с псевдонимом Склад.Нет."});
    EXPECT_FALSE(busy);
}

TEST_F(ExternalEvents, NothingRunsWhileBusyWithoutProcedureOrEvent)
{
    bool busy = false;
    TExternalEvent first("s", "m", "d");
    TExternalEvent second("s2", "m2", "d2");
    g_busy = &busy;
    g_nested = &second;
    second.ignore();
    EXPECT_EQ(RunExternalEventProcedure(busy, &first, "Out 1\r\nNested\r\nOut 2", nullptr, nullptr), "0");
    EXPECT_EQ(OutLines(), (QStringList{"i:1", "i:2"})) << "the nested event ran nothing";
    EXPECT_EQ(g_nestedResult, "");
    EXPECT_TRUE(second.isAccepted()) << "the dropped event is still answered";
    EXPECT_FALSE(busy);
    OutLines().clear();
    EXPECT_EQ(RunExternalEventProcedure(busy, &first, "", nullptr, nullptr), "");
    EXPECT_EQ(RunExternalEventProcedure(busy, nullptr, "Out 1\r\n", nullptr, nullptr), "");
    EXPECT_TRUE(OutLines().isEmpty());
}
