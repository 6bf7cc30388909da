// Suggestions from a reference book on Firebird: one request 300 ms after a
// burst of keys, a newer text dropping an older request's rows, the list's
// keys and placement, a failed or late worker delivering nothing, and
// record values reaching the statement only bound.
#include "SuggestFixture.h"
#include "ControlsTestUtils.h"
#include "Screenshots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>

namespace {

using namespace suggestfx;

// A suggestion source whose lookup fails. FillSuggestions throws before it touches the row list,
// so a request that takes its source from here ends in an error, with nothing to show.
class TFailingSource : public IXAutoComplete {
public:
    QString CompleteText(const QString&) override { return {}; }
    void FillSuggestions(const QString&, QStringList&) override
    {
        // FailedOrLateWorkersDeliverNothing looks for the word NOWHERE in LastError, so this
        // message has to keep it. Finding it there shows that the text of the worker's exception
        // reached the list.
        throw EDatabaseError(QStringLiteral("Cannot connect to database 'NOWHERE'"));
    }
};

}  // namespace

TEST_F(Suggest_, WhichFieldsGetTheSuggestingList)
{
    struct TCase {
        const char* what;
        std::function<void(TTblField&)> change;
        bool result;
    };
    const TCase cases[] = {
        {"a text field linked to the form", [](TTblField&) {}, true},
        {"a date field", [](TTblField& f) { f.FieldType = 2; }, false},
        {"a query form as the reference book", [](TTblField& f) { f.LookupSource = 2; }, false},
    };
    for (const TCase& c : cases) {
        // Each case starts from a new copy of the fixture's linked text field, so a change made by
        // one case cannot reach the next, and a refusal is due to the one property changed. Only
        // these five properties are copied; a new case that depends on another one must set it in
        // its change function.
        TTblField f;
        f.FieldType = field.FieldType;
        f.Length = field.Length;
        f.LookupLink = field.LookupLink;
        f.LookupForm = field.LookupForm;
        f.LookupField = field.LookupField;
        c.change(f);
        TLookupListBox list(&anchor);
        EXPECT_EQ(list.SetLookup(&table, &f), c.result) << c.what;
        EXPECT_EQ(list.TableName(), c.result ? QStringLiteral("SPR_CITY") : QString()) << c.what;
    }
}

TEST_F(Suggest_, FiveQuickKeysMakeOneRequest300msAfterTheLast)
{
    TLookupListBox list(&anchor);
    Watch(list);
    ASSERT_TRUE(list.SetLookup(&table, &field));
    QElapsedTimer sinceLast;
    // Keys quicker than the wait, however slow the machine: between them
    // the posted events are handled but no timer runs.
    for (const char* text : {"M", "Mo", "Mos", "Most", "Mosta"}) {
        list.SetText(QString::fromLatin1(text));
        // Restarted with each key, so the time measured below runs from the last text, "Mosta",
        // and not from the first.
        sinceLast.start();
        QCoreApplication::sendPostedEvents();
    }
    ASSERT_TRUE(WaitUntil([&] { return list.Requests().RequestsStarted() > 0; }));
    // The bound lies 5 ms under the 300 ms wait, which leaves room for rounding by the timer and
    // the clock.
    EXPECT_GE(sinceLast.elapsed(), 295) << "never before the wait after the last key";
    Settle();
    // Waits longer than the 300 ms delay once more. A timer left over from one of the earlier keys
    // would fire in this time and raise the request count above 1 before it is checked.
    Wait(400);
    EXPECT_EQ(list.Requests().RequestsStarted(), 1);
    EXPECT_EQ(Shown, QStringList{QStringLiteral("Mostar")});
    EXPECT_TRUE(list.Dropped());
    SaveScreenshot(&list, QStringLiteral("suggest-list"));
}

TEST_F(Suggest_, ANewerTextAbandonsTheRunningRequest)
{
    TLookupListBox list(&anchor);
    Watch(list);
    ASSERT_TRUE(list.SetLookup(&table, &field));
    list.SetText(QStringLiteral("Mos"));
    // StartSuggest is called directly, so the test need not sit out the delay. The "Om" request
    // follows before any results are let in by Settle, so both are under way together; "Mos" on
    // its own would bring Moscow and Mostar.
    list.Requests().StartSuggest(QStringLiteral("Mos"));
    list.SetText(QStringLiteral("Om"));
    list.Requests().StartSuggest(QStringLiteral("Om"));
    Settle();
    EXPECT_EQ(Shown, QStringList{QStringLiteral("Omega|Omsk")}) << "the older rows never show";
    EXPECT_EQ(list.count(), 2);

    // No rows still drops the list, one row high.
    list.SetText(QStringLiteral("zzz"));
    list.Requests().StartSuggest(QStringLiteral("zzz"));
    Settle();
    EXPECT_TRUE(list.Dropped());
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.height(), TLookupListBox::ItemHeight + 4);

    // An empty text closes the list without choosing.
    int chosen = 0;
    list.OnChoose = [&](TLookupListBox*) { ++chosen; };
    // Dropped is checked straight after this call, with no Settle between them, so an empty text
    // has to close the list within the call itself and not through a worker.
    list.Requests().StartSuggest(QString());
    EXPECT_FALSE(list.Dropped());
    EXPECT_EQ(chosen, 0);
}

TEST_F(Suggest_, EnterAndEscapeConsumedAltEnterNot)
{
    struct TCase {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        bool consumed;
        int chosen;
    };
    const TCase cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, true, 1},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, true, 0},
        {"Alt+Enter", Qt::Key_Return, Qt::AltModifier, false, 0},
        {"a letter", Qt::Key_A, Qt::NoModifier, false, 0},
    };
    for (const TCase& c : cases) {
        TLookupListBox list(&anchor);
        ASSERT_TRUE(list.SetLookup(&table, &field));
        list.SetText(QStringLiteral("Mos"));
        list.Requests().StartSuggest(QStringLiteral("Mos"));
        Settle();
        ASSERT_TRUE(list.Dropped()) << c.what;
        // Enter needs a current row to choose. "Mos" brings Moscow first, and the handler below
        // checks that this is the row it is told of.
        list.setCurrentRow(0);
        int chosen = 0;
        list.OnChoose = [&](TLookupListBox* l) {
            ++chosen;
            EXPECT_EQ(l->currentItem()->text(), QStringLiteral("Moscow"));
        };
        // HandleKey clears the key it consumes, so it gets a copy to write to: Enter comes back as
        // 0, while Alt+Enter comes back as Key_Return and is left for others to handle.
        int key = c.key;
        list.HandleKey(key, c.mods);
        EXPECT_EQ(key == 0, c.consumed) << c.what;
        EXPECT_EQ(chosen, c.chosen) << c.what;
        // Consuming goes together with closing, whether or not a row was chosen: Enter closes with
        // one choice, Escape with none, and the two keys left alone keep the list open.
        EXPECT_EQ(list.Dropped(), !c.consumed) << c.what;
    }
}

TEST_F(Suggest_, FailedOrLateWorkersDeliverNothing)
{
    {
        TLookupListBox list(&anchor);
        Watch(list);
        ASSERT_TRUE(list.SetLookup(&table, &field));
        // Replaced before StartSuggest, because the request takes its source from this factory.
        list.Requests().MakeSource = [] { return std::make_unique<TFailingSource>(); };
        list.SetText(QStringLiteral("Mos"));
        list.Requests().StartSuggest(QStringLiteral("Mos"));
        Settle();
        EXPECT_TRUE(Shown.isEmpty());
        EXPECT_FALSE(list.Dropped());
        EXPECT_TRUE(list.LastError().contains(QStringLiteral("NOWHERE")));
        // A failure has to end the request as well: the error is kept in LastError, the list stays
        // closed and nothing remains pending.
        EXPECT_FALSE(list.Requests().Requesting());
    }
    // A list destroyed while its worker still reads.
    for (int i = 0; i < 3; ++i) {
        // Allocated by hand so that the delete can come straight after StartSuggest, with no
        // events handled in between. Three rounds let the timing of the workers vary.
        auto* list = new TLookupListBox(&anchor);
        ASSERT_TRUE(list->SetLookup(&table, &field));
        list->SetText(QStringLiteral("Mo"));
        list->Requests().StartSuggest(QStringLiteral("Mo"));
        delete list;
    }
    // Lets whatever the three workers still post arrive while the test is running, so a delivery
    // to a deleted list would have its chance to do harm here and not in a later test.
    Settle();

    // Here the source is used without a list around it. It must throw when asked for rows before
    // Init, and again on a second Init even though the arguments are the same: one object is set
    // up once.
    TThreadLookupAutoComplete source;
    QStringList rows;
    EXPECT_THROW(source.FillSuggestions(QStringLiteral("x"), rows), Exception);
    source.Init(&city, QStringLiteral("SuggestThread1"), fb.Alias, QStringLiteral("SPR_CITY"),
                QStringLiteral("NAME"), QString());
    EXPECT_THROW(source.Init(&city, QStringLiteral("SuggestThread1"), fb.Alias, QStringLiteral("SPR_CITY"),
                             QStringLiteral("NAME"), QString()),
                 Exception);
}

TEST_F(Suggest_, RecordValuesReachTheStatementOnlyBound)
{
    struct TCase {
        const char* what;
        QVariant filter;
        const char* text;
        bool suggests;
        const char* shown;
    };
    // The first two filters are accepted and narrow the rows: "KOD > 3" leaves O'Neil town and
    // Omega of the names in O and drops Omsk. The last two must be refused by SetLookup. Set
    // between parentheses, the third would read (1) OR (1=1), which holds for any row; in the
    // fourth the text ends after O and the rest no longer parses.
    const TCase cases[] = {
        {"a quote in a bound constant", QStringLiteral("NAME = 'O''Neil town'"), "O", true, "O'Neil town"},
        {"a filter on the number", QStringLiteral("KOD > 3"), "O", true, "O'Neil town|Omega"},
        {"a value that breaks out of its group", QStringLiteral("1) OR (1=1"), "O", false, ""},
        {"a quote that ends the text", QStringLiteral("NAME = 'O'Neil'"), "O", false, ""},
    };
    for (const TCase& c : cases) {
        Shown.clear();
        formulas.Values[QStringLiteral("F")] = c.filter;
        field.LookupServerFilter = QStringLiteral("F");
        field.LookupServerFilterCheck = true;
        TLookupListBox list(&anchor);
        Watch(list);
        // The refused cases go on to set a text and start a request too, so their empty Shown
        // proves that a list without a lookup delivers nothing.
        EXPECT_EQ(list.SetLookup(&table, &field), c.suggests) << c.what;
        list.SetText(QString::fromLatin1(c.text));
        list.Requests().StartSuggest(QString::fromLatin1(c.text));
        Settle();
        // Rows of one delivery are joined by a bar and deliveries by a slash, so "O'Neil
        // town|Omega" means one delivery of two rows, and an unexpected second one would fail the
        // comparison.
        EXPECT_EQ(Shown.join(u'/'), QString::fromUtf8(c.shown)) << c.what;
    }
    EXPECT_EQ(fb.Scalar(QStringLiteral("SELECT COUNT(*) FROM SPR_CITY")).toInt(), 5);
}

TEST_F(Suggest_, TheGridsLookupCellSuggestsAndOtherCellsEditPlainly)
{
    DATABASE_CONNECT_SAVE::CreateLogonMap();
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    fb.Exec("CREATE TABLE E (ID INTEGER NOT NULL, CITY VARCHAR(20), D DATE, CONSTRAINT PK_E PRIMARY KEY (ID))");
    fb.Exec("INSERT INTO E VALUES (1, NULL, NULL)");
    TTblInfo info;
    info.Alias = info.TableName = QStringLiteral("E");
    info.DbAlias = fb.Alias;
    info.ServerType = stInterbase;
    for (const char* n : {"ID", "CITY", "D"}) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = QString::fromLatin1(n);
        // The type numbers match the first test, where 2 is a date. CITY gets type 1 and the
        // length 20 of its VARCHAR(20) column.
        f->FieldType = QByteArray(n) == "ID" ? 0 : QByteArray(n) == "D" ? 2 : 1;
        f->Length = QByteArray(n) == "CITY" ? 20 : 0;
    }
    TTblField* cityField = info.FindField(QStringLiteral("CITY"));
    cityField->LookupLink = 1;
    cityField->LookupForm = QStringLiteral("SPR_CITY_F");
    cityField->LookupField = QStringLiteral("NAME");
    TTblIndex* key = info.Indexes.Add();
    key->IndexName = QStringLiteral("PK_E");
    key->KeyFields = QStringLiteral("ID");
    key->Primary = true;
    TXTable e;
    e.SetTblInfo(&info);
    e.Open();
    // The setting outlives this test, so the old value is kept and put back once the grid is gone.
    const bool wasOn = SuggestSettings().On;
    SuggestSettings().On = true;

    {
        // The inner block destroys the grid with its editor and list before the table is closed
        // and the setting restored.
        TPreXDBGrid g;
        g.UseSuggestions = true;
        g.resize(400, 150);
        g.SetDataSet(&e);
        ShowActive(&g);
        g.setFocus();
        struct TCase {
            int column;
            bool suggests;
        };
        for (const TCase c : {TCase{1, true}, TCase{2, false}, TCase{0, false}}) {
            g.setCurrentIndex(g.Model()->index(0, c.column));
            SendKey(&g, Qt::Key_F2);
            QApplication::processEvents();
            ASSERT_NE(g.InplaceEditor(), nullptr) << c.column;
            EXPECT_EQ(dynamic_cast<TXDBGridLookupInplaceEditor*>(g.InplaceEditor()) != nullptr, c.suggests) << c.column;
            if (c.column != 1)
                g.SetEditorMode(false);
            else
                break;
        }
        // The QPointer turns null if the grid destroys the editor, so the checks below can tell a
        // closed editor from an open one without touching a dead object.
        QPointer<TXDBGridLookupInplaceEditor> editor = dynamic_cast<TXDBGridLookupInplaceEditor*>(g.InplaceEditor());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        TypeText(editor, QStringLiteral("Most"));
        ASSERT_TRUE(WaitUntil([&] { return editor && editor->List()->Requests().RequestsStarted() > 0; }));
        Settle();
        ASSERT_TRUE(editor) << "the showing list leaves the editor open";
        ASSERT_TRUE(editor->List()->Dropped());
        EXPECT_EQ(editor->List()->count(), 1);
        editor->List()->setCurrentRow(0);
        SaveScreenshot(&g, QStringLiteral("suggest-in-grid"));
        // Enter goes to the editor twice. The first is taken by the open list, which closes and
        // puts Mostar into the editor; the second finds the list closed and writes the text to the
        // field. Post then sends it to the server, where the last SELECT reads it.
        SendKey(editor, Qt::Key_Return);
        EXPECT_FALSE(editor->List()->Dropped());
        EXPECT_EQ(editor->text(), QStringLiteral("Mostar"));
        SendKey(editor, Qt::Key_Return);  // the editor writes to the field
        QApplication::processEvents();
        EXPECT_EQ(e.FieldByName(QStringLiteral("CITY"))->AsString(), QStringLiteral("Mostar"));
        e.Post();
    }
    SuggestSettings().On = wasOn;
    EXPECT_EQ(fb.Scalar(QStringLiteral("SELECT CITY FROM E")).toString(), QStringLiteral("Mostar"));
    e.Close();
    DATABASE_CONNECT_SAVE::FreeLogonMap();
}
