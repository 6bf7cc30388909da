// The external core module's bridge over the project's test module: version
// texts, loading and lookups, the asynchronous client, host callbacks, the
// file service and the property store.
#include "QuarnelFixture.h"
#include "../ConfigParamsDouble.h"

#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/Service.h"
#include "database/RecordSql.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QObject>

#include <thread>

namespace {

// Boxes are written down and answered with OK.
struct TBoxes {
    // Declared before Scope on purpose: members are built in this order and destroyed in reverse,
    // so the list exists for as long as the presenter can write to it.
    QStringList Texts;
    // The presenter keeps a pointer to this object, so a TBoxes has to stay where it was created
    // and must not be copied or moved while boxes may still appear.
    TMessageBoxPresenterScope Scope{[this](const TMessageBoxRequest& r) {
        Texts << r.text;
        return IDOK;
    }};
};

// Runs the work and hands back the message of the Exception it raised. The marker text returned
// otherwise differs from an empty message, so a test can tell "raised with no text" from "did not
// raise". Exceptions of unrelated types are not caught here and fail the test.
QString Raised(const std::function<void()>& work)
{
    try {
        work();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<nothing raised>");
}

// Parameters of the servers: a designation missing from the map raises as
// an undeclared parameter does.
class TStrictParams : public TConfigParamsDouble {
public:
    bool GetString(const QString& designation, QString& value) override
    {
        // Presence of the key decides, not its text: a designation mapped to "" passes on to the
        // base class, and so stands for a declared parameter that was left empty.
        if (!Values.count(designation))
            throw Exception(QStringLiteral("Неизвестный конфигурационный параметр: ") + designation);
        return TConfigParamsDouble::GetString(designation, value);
    }
};

}  // namespace

TEST(QuarnelTexts, PaddingAndRepeatedReplacement)
{
    // At most one zero goes in front, and length is what counts, not the numeric value: "5"
    // becomes "05", the empty text becomes "0" and not "00", and "-5" already has two characters
    // and stays.
    EXPECT_EQ(PadTwoDigits("5"), "05");
    EXPECT_EQ(PadTwoDigits(""), "0");
    EXPECT_EQ(PadTwoDigits("-5"), "-5");
    EXPECT_EQ(PadTwoDigits("12"), "12");
    // A shorter replacement is applied until the search text is gone: "aab" turns into "ab" and
    // that into "b". In the rows with a longer replacement the result may still hold the search
    // text, as "a;;b" holds ";" and "abbaa" holds "ab", and the call must end all the same.
    struct Case {
        const char *text, *search, *replacement, *expected;
    } cases[] = {
        {"a  b   c", "  ", " ", "a b c"},         // shrinking until none is left
        {"aab", "ab", "b", "b"},                 // an occurrence formed with the text before
        {"x", "", "y", "x"},                     // empty search: unchanged
        {"a;b", ";", ";;", "a;;b"},              // the replacement holds the search: it ends
        {"abab", "ab", "xaby", "xabyxaby"},
        {"aab", "ab", "bbaa", "abbaa"},          // a longer one rebuilding the search with the text before: it ends
        {"baa", "ba", "aabb", "aabba"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceTextRepeatedly(c.text, c.search, c.replacement), QString::fromUtf8(c.expected)) << c.text;
    // The sizes pin both tables, because messages are picked by index and an inserted or dropped
    // entry would shift the later ones. The space at the end of message 9 belongs to the text.
    EXPECT_EQ(ScannerMessages.size(), 28);
    EXPECT_EQ(ScannerMessages.at(9), "Сканер не поддерживает выбранный режим ");
    EXPECT_EQ(DbServerMessages.size(), 9);
}

TEST(QuarnelBridge, ModulePathIsTheProgramFoldersParent)
{
    // Both the program's name and its folder are dropped: "/opt/app/bin/talvek" leads to
    // "/opt/app", and the module's folder is appended to that.
    EXPECT_EQ(QuarnelModulePathFor("/opt/app/bin/talvek"), "/opt/app/quarnelcore/" + QuarnelModuleFile);
    // A program in the root folder: the root stays.
    EXPECT_EQ(QuarnelModulePathFor("/talvek"), "/quarnelcore/" + QuarnelModuleFile);
    // The parent of "/bin" is the root, which already ends in a slash; the expected path shows
    // that no second one is added.
    EXPECT_EQ(QuarnelModulePathFor("/bin/talvek"), "/quarnelcore/" + QuarnelModuleFile);
}

TEST(QuarnelBridge, VersionTexts)
{
    TQuarnelModule module;
    struct Case {
        // The first three numbers are the version, the next three the date, and the last is a set
        // of bits that become letters. Bits 0 to 5 give "a" to "f", bit 6 gives "m" and bit 7
        // gives "n": 65 is 64 + 1, hence "am"; 32 is bit 5, hence "f"; 255 gives all eight. Month
        // and day are padded as by PadTwoDigits, so -5 stays "-5" and 0 becomes "00".
        int n[7];
        const char* expected;
    } cases[] = {
        {{2, 1, 14, 2023, 5, 7, 65}, "2.1.14am (2023-05-07)"},
        {{3, 0, 1, 2024, 11, 30, 0}, "3.0.1 (2024-11-30)"},
        {{1, 2, 3, 2024, -5, 10, 255}, "1.2.3abcdefmn (2024--5-10)"},
        {{1, 2, 3, 2024, -1, 0, 32}, "1.2.3f (2024--1-00)"},
    };
    for (const Case& c : cases) {
        // The module double takes the numbers under the names "v1" to "v7", so index 0 goes to
        // "v1". The temporary string lives until the call to Set is over.
        for (int i = 0; i < 7; ++i)
            module.Set(("v" + std::to_string(i + 1)).c_str(), c.n[i]);
        EXPECT_EQ(TheQuarnel().GetVersionText(), QString::fromUtf8(c.expected));
    }
}

TEST(QuarnelBridge, ServersLineJoinsTheKnownServers)
{
    TQuarnelModule module;
    TStrictParams params;
    // Declared after params, so the registration is undone before the object it points to is
    // destroyed. The other tests with a TServiceScope rely on the same order.
    TServiceScope<IConfigParams> scope(&params);
    params.Values = {{"kfg_CfsAddress", "cfs:1"}, {"kfg_AcsAddress", "acs:2"}};
    EXPECT_EQ(TheQuarnel().GetServersVersionText(), "ФС 3.2.1 (2024-01-12), АС 1.0.5 (2023-11-03)");
    // An empty address means the server is not in use: its part is left out together with the
    // comma, whichever of the two servers it is.
    params.Values["kfg_CfsAddress"] = "";
    EXPECT_EQ(TheQuarnel().GetServersVersionText(), "АС 1.0.5 (2023-11-03)");
    params.Values = {{"kfg_CfsAddress", "cfs:1"}, {"kfg_AcsAddress", ""}};
    EXPECT_EQ(TheQuarnel().GetServersVersionText(), "ФС 3.2.1 (2024-01-12)");
    // An undeclared parameter raises (the About window shows nothing then).
    params.Values.erase("kfg_AcsAddress");
    // Erasing the key differs from emptying it: the strict double now raises, and the bridge lets
    // that exception through instead of skipping the server.
    EXPECT_NE(Raised([] { TheQuarnel().GetServersVersionText(); }), "<nothing raised>");
}

TEST(QuarnelBridge, MissingModuleDisablesOnlyItsServices)
{
    // With nullptr there is no module file at the path. The questions about versions then answer
    // with an empty text or false, and GetModule raises or returns null depending on its argument.
    TQuarnelModule module(nullptr);
    EXPECT_FALSE(TheQuarnel().IsModulePresent());
    EXPECT_EQ(TheQuarnel().GetVersionText(), "");
    EXPECT_EQ(TheQuarnel().GetServerVersionText("cfs:1"), "");
    EXPECT_FALSE(TheQuarnel().CheckIEVersion());
    EXPECT_EQ(TheQuarnel().GetModule(false), nullptr);
    const QString error = Raised([] { TheQuarnel().GetModule(true); });
    EXPECT_TRUE(error.startsWith("Не могу загрузить \"" + QuarnelModuleFile + "\".\n")) << error.toStdString();
    // The fixed wording alone is not enough: the message must be longer than its frame plus the
    // file name, which means that a reason follows the line break.
    EXPECT_GT(error.size(), QString("Не могу загрузить \"\".\n").size() + QuarnelModuleFile.size());
    // Something that is no library at the path is refused the same way.
    QFile junk(TheQuarnel().ModulePath());
    // The module's folder may not exist yet, and QFile does not create missing folders when it
    // opens a file for writing.
    QDir().mkpath(QFileInfo(junk).absolutePath());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    // Closing flushes the bytes to disk before the loader looks at the file.
    junk.close();
    // Presence is about the file, not about its being loadable: the junk counts as present while
    // GetModule still fails on it.
    EXPECT_TRUE(TheQuarnel().IsModulePresent());
    EXPECT_TRUE(Raised([] { TheQuarnel().GetModule(true); }).startsWith("Не могу загрузить"));
    EXPECT_EQ(TheQuarnel().GetModule(false), nullptr);
}

TEST(QuarnelBridge, RequireFunctionUnloadsAndTheNextUseLoadsAgain)
{
    TQuarnelModule module("bare");
    EXPECT_TRUE(TheQuarnel().IsModulePresent());
    EXPECT_FALSE(TheQuarnel().CheckIEVersion()) << "the bare module has no CheckIEVersion";
    void* held = TheQuarnel().GetModule(true);
    ASSERT_NE(held, nullptr);
    // The bare build lacks this function, so the lookup gives null. HasFunction is then asked at
    // once: it receives just that null pointer, yet its reason names the function, so the reason
    // belongs to the latest lookup.
    void* missing = TheQuarnel().Lookup("StartAsyncClient");
    QString why;
    EXPECT_FALSE(TheQuarnel().HasFunction(missing, why));
    EXPECT_TRUE(why.contains("StartAsyncClient")) << why.toStdString();
    // RequireFunction joins the given text, a full stop with a line break, and the same reason
    // HasFunction gave. Before raising it also unloads the module, so pointers obtained earlier,
    // such as held, must not be used after this.
    const QString error = Raised([&] { TheQuarnel().RequireFunction(missing, "Не могу запустить асинхронный клиент"); });
    EXPECT_EQ(error, "Не могу запустить асинхронный клиент.\n" + why);
    // Unloaded: the lookup finds nothing until the module is loaded anew.
    EXPECT_EQ(TheQuarnel().Lookup("GetVersion"), nullptr);
    // Lookup does not load by itself; GetModule has to be called again before functions are found.
    EXPECT_NE(TheQuarnel().GetModule(true), nullptr);
    EXPECT_NE(TheQuarnel().Lookup("GetVersion"), nullptr);
    // CheckFunction keeps the module.
    EXPECT_EQ(Raised([] { Quarnel::CheckFunction(nullptr, "Нет функции"); }), "Нет функции");
    EXPECT_NE(TheQuarnel().Lookup("GetVersion"), nullptr);
}

TEST(QuarnelBridge, DbErrorsRaiseOnlyForTwoToSix)
{
    // The range runs past both ends of the raising codes. Code 9 would lie outside the nine
    // messages, which is no trouble here because the table is read for 2 to 6 alone.
    for (int code = -1; code <= 9; ++code) {
        const QString raised = Raised([code] { Quarnel::RaiseDbError(code); });
        if (code >= 2 && code <= 6)
            EXPECT_EQ(raised, DbServerMessages.at(code)) << code;
        else
            EXPECT_EQ(raised, "<nothing raised>") << code;
    }
}

TEST(QuarnelClient, KindsInAnyCaseSetTheCaptionAndTellTheHost)
{
    // Static, so that the lambda below can reach it without a capture. It outlives a single run of
    // the test and is therefore emptied first.
    static std::vector<std::pair<int, QString>> notices;
    notices.clear();
    TheQuarnel().RegisterHostCallbacks([](int8_t kind, const QString& text) { notices.emplace_back(kind, text); },
                                       nullptr, nullptr, nullptr, nullptr);
    QObject status;
    TheQuarnel().SetStatusControl(&status);
    struct Case {
        const char *kind, *payload, *caption;
        // In the rows, 0 is the notice for tasks and documents and 1 the notice for a file, which
        // carries the payload. A null caption means that the status text must stay as it was.
        int notice;  // -1 none
    } cases[] = {
        {"connect", "", "Соединение...", -1},   {"CONNECTED", "", "Задачи и документы", 0},
        {"Interrupt", "", "Нет соединения", -1}, {"done", "", "Нет соединения", -1},
        {"tasks_changed", "", nullptr, 0},       {"Docs_Changed", "", nullptr, 0},
        {"file_changed", "f1", nullptr, 1},      {"something", "x", nullptr, -1},
    };
    for (const Case& c : cases) {
        notices.clear();
        // A known text is put in before each event, so that an event which leaves the caption
        // alone can be told from one that sets it.
        status.setProperty("text", "before");
        // Called on the main thread, where the event takes effect before the call returns; no
        // event loop has to run, unlike in the next test.
        AsyncClientCallback(c.kind, c.payload);
        EXPECT_EQ(status.property("text").toString(), c.caption ? QString::fromUtf8(c.caption) : "before") << c.kind;
        if (c.notice < 0) {
            EXPECT_TRUE(notices.empty()) << c.kind;
        } else {
            ASSERT_EQ(notices.size(), 1u) << c.kind;
            EXPECT_EQ(notices[0].first, c.notice);
            EXPECT_EQ(notices[0].second, c.notice == 1 ? QString::fromUtf8(c.payload) : QString());
        }
    }
    // TheQuarnel() is shared between tests, so the callbacks and the pointer to the local status
    // object are withdrawn before this test ends.
    TheQuarnel().RegisterHostCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    TheQuarnel().SetStatusControl(nullptr);
}

TEST(QuarnelClient, EventsFromTheModulesThreadWaitForTheMainThread)
{
    TQuarnelModule module;
    TConfigParamsDouble params;
    params.Values = {{"kfg_AcsAddress", "acs:2"}};
    TServiceScope<IConfigParams> scope(&params);
    struct TLogin : ICurrentLogin {
        QString Login() override { return QStringLiteral("иванов"); }
    } login;
    TServiceScope<ICurrentLogin> loginScope(&login);
    TheQuarnel().StartAsyncClient();
    // The client is started with the server's address first and the current login second; both
    // come from the services registered above.
    EXPECT_EQ(module.Log(), "start acs:2 иванов\n");
    QObject status;
    TheQuarnel().SetStatusControl(&status);
    auto fire = module.Fn<void (*)(const char*, const char*, int32_t)>("TestFireAsync");
    fire("connect", "", 1);
    // The event has been queued at this point, not handled: the property does not exist yet and
    // appears after processEvents has run on the main thread.
    EXPECT_FALSE(status.property("text").isValid()) << "nothing changes on the module's thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(status.property("text").toString(), "Соединение...");
    // A status control that went away is not touched.
    {
        // The block ends the object's life while it is still the bridge's status control. The
        // "done" event after it would set a caption, so the bridge must notice by itself that the
        // object is gone.
        QObject gone;
        TheQuarnel().SetStatusControl(&gone);
    }
    fire("done", "", 0);
    TheQuarnel().StopAsyncClient();
    EXPECT_TRUE(module.Log().endsWith("stop\n"));
}

TEST(QuarnelClient, AddressesAndTheFunctionCheckedFirst)
{
    TQuarnelModule module;
    TConfigParamsDouble params;
    TServiceScope<IConfigParams> scope(&params);
    TBoxes boxes;
    // One character counts as no address: nothing starts, nothing is said.
    params.Values = {{"kfg_AcsAddress", "x"}};
    // Both calls read the address through the same rule: "x" is too short and they return quietly,
    // while the two characters of "ab" below are enough for sending.
    TheQuarnel().StartAsyncClient();
    TheQuarnel().SendAsyncClientMessage("a", "b");
    EXPECT_EQ(module.Log(), "");
    EXPECT_TRUE(boxes.Texts.isEmpty());
    params.Values = {{"kfg_AcsAddress", "ab"}};
    TheQuarnel().SendAsyncClientMessage("первый", "второй");
    EXPECT_EQ(module.Log(), "send первый второй\n");

    // Without the function the sending raises even with no address.
    TQuarnelModule bare("bare");
    // The bare module is now the one in use. An empty address would normally end the call quietly,
    // so the exception proves that the function is checked before the address is read.
    params.Values = {{"kfg_AcsAddress", ""}};
    const QString error = Raised([] { TheQuarnel().SendAsyncClientMessage("a", "b"); });
    EXPECT_TRUE(error.startsWith("Не могу отправить асинхронное сообщение.\n")) << error.toStdString();
}

TEST(QuarnelClient, UnreadableAddressIsShownUnlessSilent)
{
    TStrictParams params;
    TServiceScope<IConfigParams> scope(&params);
    TBoxes boxes;
    // Values is empty, so reading the address raises inside the bridge. GetAcsAddress catches that
    // and returns "" both times; its argument decides only whether a box appears. No module is
    // needed for this.
    EXPECT_EQ(TheQuarnel().GetAcsAddress(true), "");
    EXPECT_TRUE(boxes.Texts.isEmpty());
    EXPECT_EQ(TheQuarnel().GetAcsAddress(false), "");
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts[0],
              "Ошибка в адресе асинхронного сервера Талвек.\nНеизвестный конфигурационный параметр: kfg_AcsAddress");
}

TEST(QuarnelHost, WithoutCallbacksNothingHappens)
{
    TheQuarnel().RegisterHostCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    // Each missing callback has its own neutral outcome: no file name, the value unchanged, the
    // list untouched, and no action for adding a file.
    EXPECT_EQ(TheQuarnel().HostGetFile("a", "b"), "");
    EXPECT_EQ(TheQuarnel().HostConvertValue(42), 42);
    QStringList list;
    TheQuarnel().HostGetFilesList(nullptr, list, "C");
    TheQuarnel().HostAddFile(nullptr, "a", "C", "b", 0);
    EXPECT_TRUE(list.isEmpty());
    // The callbacks go by position: the third converts values, the fourth fetches a file and
    // writes to its first argument, the fifth appends to the caller's list. The first two stay
    // null, so single callbacks may be left out.
    TheQuarnel().RegisterHostCallbacks(
        nullptr, nullptr, [](int64_t v) { return v * 2; },
        [](QString& out, const QString& a, const QString& b) { out = a + b; },
        [](TXTable*, QStringList& l, const QString& c) { l << c; });
    EXPECT_EQ(TheQuarnel().HostGetFile("a", "b"), "ab");
    EXPECT_EQ(TheQuarnel().HostConvertValue(21), 42);
    TheQuarnel().HostGetFilesList(nullptr, list, "C");
    EXPECT_EQ(list, QStringList{"C"});
    TheQuarnel().RegisterHostCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(QuarnelFiles, PostFileAcceptsUpToTheCapacity)
{
    TQuarnelModule module;
    TConfigParamsDouble params;
    params.Values = {{"kfg_CfsAddress", "cfs:1"}};
    TServiceScope<IConfigParams> scope(&params);
    TBoxes boxes;
    // 150 characters is the capacity PostFile passes to the module; it shows up as the number at
    // the end of the logged "post" line.
    const std::string long150(150, 'u');
    struct Case {
        std::string result;
        int length;
        // A null here means that the result must come back unchanged, which saves repeating the
        // long text.
        const char* expected;
        bool failed;
    } cases[] = {
        {long150, 150, nullptr, false},       // exactly the capacity
        {long150 + "u", 151, "", true},       // one more: nothing
        {"uid-1", 0, "uid-1", false},         // 0: the text up to its end
        {"u", 1, "u", true},                  // one character: shown as failure, yet returned
    };
    for (const Case& c : cases) {
        boxes.Texts.clear();
        module.ClearLog();
        // The text and the length the module reports are set apart from each other, so the table
        // can also have a reported length of 0 beside a text of five characters.
        module.Set("post_result", c.result.c_str());
        module.Set("post_len", c.length);
        const QString result = TheQuarnel().PostFile("файл.pdf", "док");
        EXPECT_EQ(result, c.expected ? QString::fromUtf8(c.expected) : QString::fromStdString(c.result)) << c.length;
        // The box depends on the length of the result: fewer than two characters count as failure.
        // So 151 gives "" and a box, "u" gives "u" and a box, and 150 gives the whole text and
        // none.
        EXPECT_EQ(boxes.Texts.size(), c.failed ? 1 : 0) << c.length;
        if (c.failed)
            EXPECT_EQ(boxes.Texts.value(0), "Не удалось отправить файл.\nКод ошибки: 0");
        // Texts go with their byte lengths; the buffer goes back to the module.
        EXPECT_EQ(module.Log(), "post cfs:1 файл.pdf док 150\nfree\n");
    }
}

TEST(QuarnelFiles, WithoutModuleTheFailureIsShown)
{
    TQuarnelModule module(nullptr);
    TConfigParamsDouble params;
    params.Values = {{"kfg_CfsAddress", "cfs:1"}};
    TServiceScope<IConfigParams> scope(&params);
    TBoxes boxes;
    // PostFile turns the missing module into a box and an empty result, RenameFile into false,
    // whereas ReadJsonInteger lets the loading error through. Callers have to expect all three
    // manners.
    EXPECT_EQ(TheQuarnel().PostFile("a", "b"), "");
    EXPECT_EQ(boxes.Texts, QStringList{"Не удалось отправить файл.\nКод ошибки: 0"});
    EXPECT_FALSE(TheQuarnel().RenameFile("a", "b"));
    EXPECT_TRUE(Raised([] { TheQuarnel().ReadJsonInteger("a", "b"); }).startsWith("Не могу загрузить"));
}

TEST(QuarnelFiles, SmallCallsOfTheModule)
{
    TQuarnelModule module;
    EXPECT_TRUE(TheQuarnel().RenameFile("a", "b"));
    // The module answers with a code, and the bridge turns a nonzero one such as 3 into false.
    module.Set("rename_code", 3);
    EXPECT_FALSE(TheQuarnel().RenameFile("a", "b"));
    // Seven numbers from the year down, in the order the bridge expects; the same array layout is
    // used for reading them back.
    const int32_t parts[7] = {2024, 3, 1, 12, 30, 15, 0};
    EXPECT_TRUE(TheQuarnel().SetFileDateTimeInts("/x", parts));
    int32_t back[7] = {};
    EXPECT_TRUE(TheQuarnel().GetFileDateTimeInts("/x", back));
    EXPECT_TRUE(std::equal(std::begin(parts), std::end(parts), std::begin(back)));
    EXPECT_EQ(TheQuarnel().ReadJsonInteger("{}", "a"), 42);
    // This module replaces the first one for the remaining calls. A function missing from a loaded
    // module gives -1 or false here, while a module that cannot be loaded at all makes
    // ReadJsonInteger raise.
    TQuarnelModule bare("bare");
    EXPECT_EQ(TheQuarnel().ReadJsonInteger("{}", "a"), -1);
    EXPECT_FALSE(TheQuarnel().GetFileDateTimeInts("/x", back));
}

TEST(QuarnelStore, WrappersJudgeTheirCodes)
{
    TQuarnelModule module;
    // The code field untouched stays -1: no error.
    EXPECT_EQ(TheQuarnel().DBServerOpen("a", "b"), 7);
    // Code 1 lies outside the raising range of 2 to 6, so the call returns its own result.
    module.Set("db_code", 1);
    EXPECT_EQ(TheQuarnel().DBServerOpenPath(7, "p"), 8) << "session not found raises nothing";
    // Code 3 lies inside the range, and each of the three calls raises the message stored at that
    // index.
    module.Set("db_code", 3);
    EXPECT_EQ(Raised([] { TheQuarnel().DBServerOpenPath(7, "p"); }), "Не удалось подключиться к серверу");
    EXPECT_EQ(Raised([] { TheQuarnel().DBServerSetPropInt(7, 1, 5); }), "Не удалось подключиться к серверу");
    EXPECT_EQ(Raised([] { TheQuarnel().DBServerClose(7); }), "Не удалось подключиться к серверу");
    module.Set("db_code", 8);
    // Setting a property returns the code itself when it does not raise, so the caller sees 8
    // here.
    EXPECT_EQ(TheQuarnel().DBServerSetPropInt(7, 1, 5), 8);
    EXPECT_EQ(TheQuarnel().DBFirstItemPart(7), "first");
    EXPECT_EQ(TheQuarnel().DBServerGetPropStr(7, 1), "value");
    // The module now hands out null instead of texts, and the bridge must turn that into an empty
    // string rather than read through the pointer.
    module.Set("null_item", 1);
    EXPECT_EQ(TheQuarnel().DBFirstItemPart(7), "");
    EXPECT_EQ(TheQuarnel().DBServerGetPropStr(7, 1), "");
}

TEST(QuarnelStore, MissingFunctionsRaiseTheirTextsAndKeepTheModule)
{
    TQuarnelModule module;
    // The expected messages hold a Latin "e" at this place. It looks just like the Cyrillic
    // letter, so it is kept as a separate character to stay visible; typing the word normally
    // would make the comparison fail.
    const QChar latinE = QLatin1Char('e');
    struct Case {
        std::function<void()> call;
        QString message;
    } cases[] = {
        {[] { TheQuarnel().DBServerOpenCollect(1, "c"); },
         QStringLiteral("Не могу найти коллекцию данных в баз") + latinE + QStringLiteral(" данных")},
        {[] { TheQuarnel().DBServerOpenPart(1, "c"); },
         QStringLiteral("Не могу найти раздел данных в баз") + latinE + QStringLiteral(" данных")},
        {[] { TheQuarnel().DBNextItemPart(1); },
         QStringLiteral("Не могу найти следующий элемент данных в баз") + latinE + QStringLiteral(" данных")},
        {[] { TheQuarnel().DBServerSetPropFloat(1, 1, 1.5f); },
         "Не могу установить значение с плавающей точкой в базу данных"},
        {[] { TheQuarnel().DBServerSetUrl("u"); }, "Не могу установить url-адрес в базу данных"},
        {[] { TheQuarnel().DBServerGetPropBool(1, 1); }, "Не могу получить логическое значение из базы данных"},
        {[] { TheQuarnel().DBServerClosePart(1); }, "Не могу закрыть раздел данных из базы данных"},
        {[] { TheQuarnel().DBServerCloseCollect(1); }, "Не могу закрыть коллекцию данных из базы данных"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Raised(c.call), c.message);
        // These wrappers behave like CheckFunction, not like RequireFunction: the text comes
        // without a reason and the module is not unloaded, so other functions can still be found.
        EXPECT_NE(TheQuarnel().Lookup("DBServerOpen"), nullptr) << "still loaded";
    }
    // With no module the loading error comes first, before any wrapper's own text.
    TQuarnelModule none(nullptr);
    EXPECT_TRUE(Raised([] { TheQuarnel().DBServerOpen("a", "b"); }).startsWith("Не могу загрузить"));
}
