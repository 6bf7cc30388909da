// The wizard library's host over the project's test library, and the
// interfaces it offers, called slot by slot as a library calls them: users,
// audit log, tables, table types, common places, the query and procedure
// catalogues on their DAT files and a real Firebird.
#include "platform/FbTestDatabase.h"
#include "queries/CatalogueFiles.h"
#include "procedures/CatalogueTestUtil.h"
#include "screenforms/MasObTestUtil.h"

#include "admin/AdmUser.h"
#include "admin/EventLog.h"
#include "common/Service.h"
#include "components/WizCatalogues.h"
#include "components/WizHost.h"
#include "components/WizOffered.h"
#include "components/WizServices.h"
#include "configbase/ConfigBase.h"
#include "platform/DllFunc.h"
#include "procedures/BPMan.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"
#include "screenforms/MBases.h"
#include "screenforms/MasOb.h"
#include "tableforms/TTypeEdit.h"
#include "tableforms/TTypeMan.h"
#include "tableforms/TfMan.h"
#include "tables/TblMan.h"
#include "tables/WizardPlaces.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

#include <optional>

using namespace TalvekComponent;
using namespace Qt::StringLiterals;

namespace {

// The table of handle functions that a library works with. The tests call it to act as the
// library, and go around it through H() where they want to look at an object directly.
const TalvekWizObjects& Objects()
{
    return WizObjectsTable();
}

// A text handed out by the host ends in one of two ways in these tests: TakeLibraryText turns it
// into a QString, or FreeLibraryText drops it where its content is of no interest. The record
// starts zeroed, so a failed GetText records a test failure and the helper carries on with an
// empty record.
QString Text(TalvekHandle handle, int property)
{
    TalvekText text{};
    EXPECT_EQ(Objects().GetText(handle, property, &text), TALVEK_S_OK);
    return TakeLibraryText(text);
}

// The record is lent from the array, so callers keep the bytes in a named variable until the last
// call that uses the text.
TalvekText In(const QByteArray& utf8)
{
    return LendText(utf8);
}

// A text the library passes: kept alive with its bytes.
struct TArg {
    // Members are initialised in the order they are declared, so Bytes has to stay declared before
    // Text: Text is lent from it here.
    explicit TArg(const QString& s) : Bytes(s.toUtf8()), Text(LendText(Bytes)) {}
    QByteArray Bytes;
    TalvekText Text;
    // Writing &arg gives the pointer to the text record that the slots take, not the address of
    // the TArg. Code that needs the TArg's own address would have to use std::addressof.
    const TalvekText* operator&() const { return &Text; }
};

// A list the library made.
struct TList {
    // The destructor frees the handle, so one TList stands for one list. Build it in place and do
    // not copy it: a copy would free the same handle a second time.
    TalvekHandle Handle = nullptr;
    // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor. If Create fails, the test is marked failed and goes on with whatever handle it
    // has.
    TList() { EXPECT_EQ(Objects().Create(TALVEK_H_LIST, &Handle), TALVEK_S_OK); }
    ~TList() { Objects().Free(Handle); }
    QStringList Texts() const { return H().Get<TWizList>(Handle, TALVEK_H_LIST).Texts(); }
};

bool LibraryLoaded()
{
    const QString path = PluginFolder() + QStringLiteral("/libTalvekWIZ.so");
    // With RTLD_NOLOAD dlopen loads nothing: it gives a handle if the library is already in the
    // process and null otherwise. A handle it gives counts as one more reference, so it is closed
    // at once; without that the check itself would keep the library loaded and later checks would
    // answer true.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

struct TEnv {
    // The variable belongs to the whole process, so it affects the calls made from here to the end
    // of the scope. The destructor removes it and does not bring back an earlier value, so two of
    // these must not be nested.
    TEnv(const char* value) { qputenv("TALVEK_TEST_WIZARD", value); }
    ~TEnv() { qunsetenv("TALVEK_TEST_WIZARD"); }
};

class TRecordingLog : public TEventLog {
public:
    // The event is copied, since the pointer is the caller's and the tests read the recorded
    // events after the call has returned.
    void WriteEvent(const TEvent* event) override { Events.push_back(*event); }
    std::vector<TEvent> Events;
};

class TFakeWindows : public IWizardWindows {
public:
    TTblField* SelectTableField(const TTblInfo&) override
    {
        // Counts the table field windows alone, so a test can tell a call refused before any
        // window from one that was shown and cancelled. The null returned next stands for the
        // cancelled choice.
        ++Shown;
        return nullptr;
    }
    void ShowView(const QString& caption, const QString& text, const QStringList& list) override
    {
        ViewCaption = caption;
        ViewText = text;
        ViewList = list;
    }
    bool SelectReport(const QString&, const QString&, const QString&, QString&) override { return false; }
    // One method for both directions: with save the font goes into Stored under its key, otherwise
    // it is replaced by the stored value. A key that was not saved before gives an empty font.
    void SyncFontSetting(QString& font, const QString& key, const QString&, bool save) override
    {
        if (save)
            Stored[key] = font;
        else
            font = Stored.value(key);
    }
    int Shown = 0;
    QString ViewCaption, ViewText;
    QStringList ViewList;
    QMap<QString, QString> Stored;
};

class TCancelledChooser : public ITableFormChooser {
public:
    TTfItemPtr Choose(QObject*, const TTfChooserRows&) override
    {
        // Counting the calls lets a test show that a null result came from a cancelled choice and
        // not from a chooser that was not reached.
        ++Asked;
        return nullptr;
    }
    int Asked = 0;
};

class TRecordingTypes : public ITableTypeList {
public:
    int Count() override { return 2; }
    // There is no range check here: any index other than 0 gives the second name, 2 included. So
    // when the registry of bases answers an empty text for index 2, that answer is its own and not
    // this list's.
    QString Name(int index) override { return index == 0 ? QStringLiteral("ДОК") : QStringLiteral("СКЛАД"); }
    QString Description(int) override { return QString(); }
};

}  // namespace

// ---- the host

class WizardHost : public CatalogueFixture {
protected:
    WizardHost()
    {
        // The error text and the handles outlive a single test, so both are cleared first.
        // Otherwise the check that no handles are left could count those of an earlier test.
        ClearComponentErrorText();
        THandles::Instance().EndCall();
    }
    // The library name is a setting shared by the tests of this process. It is put back here, so a
    // test that names another library does not change the next one.
    ~WizardHost() override { SetWizardLibraryFile(WizardLibraryName); }
};

// Libraries ask by the identities as written in their interface texts.
TEST(WizardIdentities, EachIdentityIsTheOneItsInterfaceNames)
{
    const auto text = [](const TalvekGuid& g) {
        QString out = QString::asprintf("{%08X-%04X-%04X-", g.Data1, g.Data2, g.Data3);
        // The first two bytes of Data4 form the fourth group and the other six the last one, so
        // the dash goes before byte 2. For IID_IMBases the bytes 88 9B 98 16 D2 FF C9 F8 become
        // 889B-9816D2FFC9F8. The formats pad with zeros and use capitals, since the comparison is
        // of exact text.
        for (int i = 0; i < 8; ++i)
            out += QString::asprintf(i == 2 ? "-%02X" : "%02X", g.Data4[i]);
        return out + u'}';
    };
    const std::pair<const TalvekGuid*, const char*> cases[] = {
        {&IID_IMBases, "{A55D6E98-1F91-44DD-889B-9816D2FFC9F8}"},
        {&IID_IEventLog, "{16AD0DDE-7C3E-4284-AD59-0903C18E4A7B}"},
        {&IID_IBPManager, "{D3379238-2579-4925-A62F-F346BBA2B018}"},
        {&IID_IMasOb, "{F2E115B0-5D09-46DD-9F22-EF99FC3DAEC1}"},
        {&IID_ITTypeMan, "{8EC303EB-B555-4ABA-9C72-495E467670BB}"},
        {&IID_ITblMan, "{5B8AFEFC-6058-47AF-B1A2-08F6F33EB6D9}"},
        {&IID_ITfManager, "{7D85CAD3-8E7C-4983-97ED-8AA3325CB880}"},
        {&IID_IAdmUser, "{028D13A8-5EBC-4DCD-BE03-FE9F01BA98DE}"},
        {&IID_IQueryManager, "{3F962858-9527-45EA-9E31-7159691CE2CF}"},
        {&CLSID_MasGUI, "{BDB2728F-2B01-49CE-8E15-CDEFA36CE6BD}"},
        {&IID_IMasGUI, "{1CC6D5E2-D84A-4C55-84C2-6946E8A2B856}"},
        {&CLSID_QueryManGUI, "{59B4FFBB-7EA7-439E-9DA3-CC4F405238FF}"},
        {&IID_IQueryManGUI, "{4F8B52F0-046B-45CF-942E-222953E3F186}"},
        {&CLSID_BPManGUI, "{D0AFFB4F-3271-41AA-B98E-BB5929E19602}"},
        {&IID_IBPManGUI, "{7BFC37A3-21D5-4897-A746-0C2B3653AFE3}"},
    };
    for (const auto& [guid, expected] : cases)
        EXPECT_EQ(text(*guid), QString::fromLatin1(expected));
}

TEST_F(WizardHost, AMissingLibraryShowsTheLoadErrorAndTheCallFails)
{
    SetWizardLibraryFile(QStringLiteral("NoSuchWIZ.dll"));
    TBPMan catalogue;
    EXPECT_FALSE(OpenBPWizard(catalogue));
    EXPECT_EQ(EditBPInWizard(catalogue, QStringLiteral("X")), nullptr);
    // One message for each of the two calls: a failed load is not remembered, the second call
    // tries again and reports again.
    ASSERT_EQ(boxes.size(), 2);
    // The first line alone is fixed here; what follows the line break is left open and shown if
    // the check fails.
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Не могу загрузить 'NoSuchWIZ.dll'.\n"))) << boxes[0].toStdString();
    // A name with a folder never leaves the plugin folder.
    SetWizardLibraryFile(QStringLiteral("../components/plugins/TalvekWIZ.dll"));
    // The place starts filled so that the check after the failed call can show the text is left as
    // the user had it, not emptied.
    QString place = QStringLiteral("A");
    EXPECT_FALSE(PickPlaceIntoEdit(place));
    EXPECT_EQ(place, QStringLiteral("A"));
    EXPECT_FALSE(LibraryLoaded());
}

TEST_F(WizardHost, AFailingInitialisationShowsTheLibrarysDescription)
{
    TEnv env("initfail");
    TBPMan catalogue;
    EXPECT_FALSE(OpenBPWizard(catalogue));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Ошибка при инициализации компонента: Нет лицензии на мастера")))
        << boxes[0].toStdString();
    // A library whose initialisation fails has been loaded by then, so this checks that the
    // failure path lets it go as well.
    EXPECT_FALSE(LibraryLoaded());
}

TEST_F(WizardHost, EachCallLoadsTheLibraryAndLetsItGoWithItsHandles)
{
    QString place = QStringLiteral("ГРУППА");
    EXPECT_TRUE(PickPlaceIntoEdit(place));
    EXPECT_EQ(place, QStringLiteral("ГРУППА@ВЫБРАНО"));
    EXPECT_FALSE(LibraryLoaded());
    EXPECT_EQ(THandles::Instance().Count(), 0u) << "the call's handles went with it";

    // Once the wrapper is built, only the library holds the application
    // object: its AddRef during the call answers 2.
    TEnv env("apprefs");
    QString refs;
    EXPECT_TRUE(PickPlaceIntoEdit(refs));
    // The two references are the library's own and the one its AddRef has just taken. A wrapper
    // that kept a reference of its own during the call would make the answer 3.
    EXPECT_EQ(refs, QStringLiteral("2"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(WizardHost, TheApplicationObjectHandsOutFreshObjects)
{
    // The test holds this object by its first reference and gives it up with the Release at the
    // end. That Release answering 0 shows that the queries in between left no reference behind.
    auto* application = new TTalvekWIZApplication;
    TalvekObject* self = application->Interface();
    TalvekObject* first = nullptr;
    TalvekObject* second = nullptr;
    ASSERT_EQ(QueryInterfaceOf(self, IID_IMasOb, &first), TALVEK_S_OK);
    ASSERT_EQ(QueryInterfaceOf(self, IID_IMasOb, &second), TALVEK_S_OK);
    ASSERT_NE(first, second);
    // Places() is not part of the interface, so the test goes from the interface pointer to its
    // header and from there to the object that owns it. The cast holds because the object was
    // asked for as IID_IMasOb.
    auto* a = static_cast<TTalvekWIZ_IMasOb*>(static_cast<TObjectHeader*>(first)->Owner);
    auto* b = static_cast<TTalvekWIZ_IMasOb*>(static_cast<TObjectHeader*>(second)->Owner);
    // A full name reads group@name. The first argument here is the name X and the second the group
    // ОДНА, so the place is found as ОДНА@X.
    a->Places().AddMesto(MakeRef<TMesto>(TMName(QStringLiteral("X"), QStringLiteral("ОДНА"), {}, {}, {}, {}, {}), 0));
    EXPECT_NE(a->Places().FindMesto(QStringLiteral("ОДНА@X")), nullptr);
    EXPECT_EQ(b->Places().FindMesto(QStringLiteral("ОДНА@X")), nullptr) << "two arrays, never shared places";
    ReleaseOf(first);
    ReleaseOf(second);

    // Every offered identity answers; others fall to the base.
    for (const TalvekGuid* iid : {&IID_IMBases, &IID_IEventLog, &IID_IBPManager, &IID_ITTypeMan, &IID_ITblMan,
                                  &IID_ITfManager, &IID_IAdmUser, &IID_IApplication, &IID_IWizObjects}) {
        TalvekObject* object = nullptr;
        EXPECT_EQ(QueryInterfaceOf(self, *iid, &object), TALVEK_S_OK);
        ASSERT_NE(object, nullptr);
        // An object made for the query has just the caller's reference, so Release answers 0 and
        // it is gone. IID_IApplication gives the application object itself, which the test still
        // holds, so 1 is left. No pointer from this loop may be used after this line.
        EXPECT_EQ(ReleaseOf(object), SameGuid(*iid, IID_IApplication) ? 1 : 0);
    }
    TalvekObject* none = nullptr;
    // The query catalogue is not among the objects offered here, although its identity is known;
    // the procedure catalogue in the loop above is.
    EXPECT_EQ(QueryInterfaceOf(self, IID_IQueryManager, &none), TALVEK_E_NOINTERFACE);
    EXPECT_EQ(QueryInterfaceOf(self, IID_IMasOb, nullptr), TALVEK_E_POINTER);
    EXPECT_EQ(application->Release(), 0);
}

TEST_F(WizardHost, QueryCallsGoThroughTheLentQueryWizard)
{
    const QString file = MakeDat(QStringLiteral("queries.dat"), QStringLiteral("QR"), 50, [](TConfigBase& base) {
        // The order matters: the choice made in the wizard below is expected to be ПЕРВЫЙ, the
        // entry written first.
        for (const char* alias : {"ПЕРВЫЙ", "ВТОРОЙ"}) {
            TQueryInfo info;
            info.Alias = QString::fromUtf8(alias);
            info.Caption = QStringLiteral("Запрос");
            info.SaveToBase(base);
        }
    });
    RegisterWizardHost();
    TQueryMan& global = GlobalQueryMan();
    // Set before Reload, so the catalogue is read from the test's file alone and not from files
    // that the databases name.
    global.UseDatabasePaths = false;
    global.MainFile = file;
    global.Reload();

    // The program's own catalogue serves an empty path... 
    QString alias;
    const TQueryMan* before = &GlobalQueryMan();
    // The main file becomes a bare name and the next line maps that name to the test's file. The
    // catalogue can then be found again by name when the call below passes an empty path.
    global.MainFile = QStringLiteral("queries.dat");
    RegisterDatFilePath(QStringLiteral("queries.dat"), file);
    EXPECT_TRUE(ChooseQueryInWizard(alias, QString()));
    EXPECT_EQ(alias, QStringLiteral("ПЕРВЫЙ"));
    // The address is compared to show that the program's catalogue was lent to the call and is
    // still the same object afterwards, not one freed and made anew.
    EXPECT_EQ(&GlobalQueryMan(), before) << "never freed";
    EXPECT_TRUE(GlobalQueryMan().IsLoaded());

    // ... and the description edited comes back with the groups list.
    std::shared_ptr<TQueryInfo> info = GlobalQueryMan().FindQueryInfo(QStringLiteral("ВТОРОЙ"), 0);
    ASSERT_NE(info, nullptr);
    QStringList groups{QStringLiteral("Основная")};
    // The edit changes the caller's own description and group list. The caption is replaced, while
    // НОВАЯ is added after the group that was already in the list.
    EXPECT_TRUE(EditQueryInWizard(GlobalQueryMan(), *info, &groups, 0));
    EXPECT_EQ(info->Caption, QStringLiteral("Изменено мастером"));
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Основная"), QStringLiteral("НОВАЯ")}));
    OpenQueryWizard(GlobalQueryMan());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    // The host is released before the library is looked for: in this test it was registered by
    // hand and spans several calls.
    ReleaseWizardHost();
    EXPECT_FALSE(LibraryLoaded());
}

// ---- users, audit log, tables, table types

class WizardOffered : public MasObFixture {
protected:
    WizardOffered() { ClearComponentErrorText(); }
    // These tests call the slots directly, with no host call around them whose end would drop the
    // handles. So the fixture ends the call itself, and handles a test did not free go here.
    ~WizardOffered() override { THandles::Instance().EndCall(); }
    TFakeWindows windows;
    // Declared after windows so that it is destroyed first: the service stops pointing at the fake
    // before the fake is gone.
    TServiceScope<IWizardWindows> windowsScope{&windows};
};

TEST_F(WizardOffered, UsersCrossWithoutTheirPasswords)
{
    TTalvekWIZ_IAdmUser users;
    // CallSlot takes the function type in angle brackets and the slot's position in the interface
    // as a number, and the two have to belong together. TalvekFillGroupList, for example, is slot
    // 18 of the query catalogue but slot 7 of the procedure catalogue.
    EXPECT_EQ(CallSlot<TalvekAdmUserGetUsers>(users.Interface(), 3, nullptr), TALVEK_E_POINTER);
    auto user = std::make_unique<TDescUser>();
    user->Login = QStringLiteral("ivanov");
    user->FullName = QStringLiteral("Иванов И. И.");
    user->Password = QStringLiteral("секрет");
    AdmUser().Users.push_back(std::move(user));
    TalvekHandle list = nullptr;
    ASSERT_EQ(CallSlot<TalvekAdmUserGetUsers>(users.Interface(), 3, &list), TALVEK_S_OK);
    int32_t count = 0;
    ASSERT_EQ(Objects().Count(list, &count), TALVEK_S_OK);
    // Other users may already be in the list, so the count is only required to be at least one.
    // The new user was added last and is therefore read at count - 1.
    ASSERT_GE(count, 1);
    TalvekText login{};
    TalvekHandle one = nullptr;
    ASSERT_EQ(Objects().Item(list, count - 1, &login, &one), TALVEK_S_OK);
    EXPECT_EQ(TakeLibraryText(login), QStringLiteral("ivanov"));
    EXPECT_EQ(Text(one, TALVEK_P_CAPTION), QStringLiteral("Иванов И. И."));
    // Every property number up to TALVEK_P_PLACE is tried, not just those a user is known to have.
    // Numbers that do not answer as text give a negative code and are passed over, so a password
    // under any of these numbers would be noticed.
    for (int property = 1; property <= TALVEK_P_PLACE; ++property) {
        TalvekText text{};
        if (Objects().GetText(one, property, &text) >= 0)
            EXPECT_NE(TakeLibraryText(text), QStringLiteral("секрет")) << property;
    }
    AdmUser().Users.pop_back();
}

TEST_F(WizardOffered, AMetadataEventNamesTheLibraryAndKeepsItsMessageToOneBoundedLine)
{
    auto owned = std::make_unique<TRecordingLog>();
    // The plain pointer is taken before ownership moves to the global log. It and the events
    // reached through it are not used after SetGlobalEventLog(nullptr) below.
    TRecordingLog* log = owned.get();
    SetGlobalEventLog(std::move(owned));
    TTalvekWIZ_IEventLog events;
    // 17 characters with a line break and a control character, then 5000 letters: 5017 in all.
    // Both special characters are expected as spaces, which is why the text checked below ends in
    // a space, and the rest is cut to exactly MaxAuditMessage.
    const TArg message(QStringLiteral("Таблица\nизменена\x01") + QString(5000, u'я'));
    EXPECT_EQ(CallSlot<TalvekEventLogWrite>(events.Interface(), 3, &message), TALVEK_S_OK);
    ASSERT_EQ(log->Events.size(), 1u);
    const TEvent& e = log->Events[0];
    EXPECT_EQ(e.Caption, QStringLiteral("Изменение метаданных"));
    EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Таблица изменена "))) << e.Message.toStdString();
    EXPECT_EQ(e.Message.size(), MaxAuditMessage);
    EXPECT_EQ(e.Message1, QStringLiteral("TalvekWIZ.dll"));
    EXPECT_TRUE(e.UserName.isEmpty()) << "the logged-on user, never one the library names";

    // A text that is not UTF-8 is refused, and nothing is written.
    const QByteArray bad("\xff\xfe");
    const TalvekText badText = In(bad);
    EXPECT_EQ(CallSlot<TalvekEventLogWrite>(events.Interface(), 3, &badText), TALVEK_E_UNEXPECTED);
    EXPECT_EQ(log->Events.size(), 1u);
    SetGlobalEventLog(nullptr);

    // While audit logging is off the program's log writes nothing.
    ClearComponentErrorText();
    // With no log set the call still succeeds: a library need not know whether auditing is on. The
    // error text was cleared just before, so an empty one now speaks for this call alone.
    EXPECT_EQ(CallSlot<TalvekEventLogWrite>(events.Interface(), 3, &message), TALVEK_S_OK);
    EXPECT_TRUE(GetComponentErrorText().isEmpty());
}

TEST_F(WizardOffered, TablesAndTableTypes)
{
    TTblInfo table;
    table.Alias = QStringLiteral("SKLAD");
    table.Caption = QStringLiteral("Склад");
    table.Fields.Add()->Alias = QStringLiteral("KOD");
    LoadTableCatalogue(dir.filePath(QStringLiteral("tblman.dat")), {&table});

    TTalvekWIZ_ITblMan tables;
    TalvekObject* self = tables.Interface();
    struct TCase {
        const char* Alias;
        bool Found;
    };
    for (const TCase& c : {TCase{"sklad", true}, TCase{"SkLaD", true}, TCase{"NONE", false}}) {
        const TArg alias(QString::fromUtf8(c.Alias));
        // The out value starts as something other than null, so a null found later was written by
        // the slot and not left over. The other calls that start from 1 or -1 do so for the same
        // reason.
        TalvekHandle found = reinterpret_cast<TalvekHandle>(1);
        EXPECT_EQ(CallSlot<TalvekTextToHandle>(self, 4, &alias, &found), TALVEK_S_OK) << c.Alias;
        EXPECT_EQ(found != nullptr, c.Found) << c.Alias;
        if (found)
            EXPECT_EQ(Text(found, TALVEK_P_CAPTION), QStringLiteral("Склад"));
    }
    const TArg alias(QStringLiteral("SKLAD"));
    EXPECT_EQ(CallSlot<TalvekTextToHandle>(self, 4, &alias, nullptr), TALVEK_E_POINTER);

    // SelectField: a handle that is not a table, a forged one and none are
    // refused without a window.
    TalvekHandle list = nullptr;
    ASSERT_EQ(Objects().Create(TALVEK_H_LIST, &list), TALVEK_S_OK);
    TalvekHandle field = nullptr;
    // Three ways to be wrong: a live handle of another class, a value that was never handed out,
    // and null. All three give the same code.
    for (TalvekHandle bad : {list, reinterpret_cast<TalvekHandle>(0xdead), static_cast<TalvekHandle>(nullptr)})
        EXPECT_EQ(CallSlot<TalvekTblManSelectField>(self, 3, bad, &field), TALVEK_E_INVALIDARG);
    EXPECT_EQ(windows.Shown, 0);
    TalvekHandle sklad = nullptr;
    ASSERT_EQ(CallSlot<TalvekTextToHandle>(self, 4, &alias, &sklad), TALVEK_S_OK);
    // A valid table but no place for the answer. The window count is still 1 after the next call,
    // which shows that this one was refused before a window opened.
    EXPECT_EQ(CallSlot<TalvekTblManSelectField>(self, 3, sklad, nullptr), TALVEK_E_POINTER);
    field = reinterpret_cast<TalvekHandle>(1);
    // Cancelling is not an error: the slot answers S_OK and the null field carries the meaning.
    EXPECT_EQ(CallSlot<TalvekTblManSelectField>(self, 3, sklad, &field), TALVEK_S_OK);
    EXPECT_EQ(field, nullptr) << "cancelled";
    EXPECT_EQ(windows.Shown, 1);
    Objects().Free(list);
    // A freed handle is stale.
    int32_t count = 0;
    EXPECT_EQ(Objects().Count(list, &count), TALVEK_E_INVALIDARG);

    // Table types: the index equal to the count fails with the list's error.
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(dir.filePath(QStringLiteral("TBLTYPES.DAT")), 512));
        base.SetVersion(86, QStringLiteral("TT"));
        const int part = base.OpenPart(-1, QStringLiteral("TblTypes"), true);
        TTTypeInfo info;
        info.Name = QStringLiteral("СКЛАД");
        info.Description = QStringLiteral("Склады");
        info.Write(base, part);
        // The part is closed before the base and the base before the global list is given the file
        // below, so the list reads a finished file.
        base.ClosePart(part);
        base.Close();
    }
    // Drops a list that an earlier test may have left, so the count below is that of this file's
    // single type.
    FreeGlobalTTypeMan();
    GlobalTTypeMan().AddDatFile(dir.filePath(QStringLiteral("TBLTYPES.DAT")), 50);
    TTalvekWIZ_ITTypeMan types;
    int32_t typeCount = -1;
    ASSERT_EQ(CallSlot<TalvekGetInt>(types.Interface(), 3, &typeCount), TALVEK_S_OK)
        << GetComponentErrorText().toStdString();
    TalvekHandle type = nullptr;
    // typeCount is 1 here and the valid indexes end at 0, so this is the first index past the end.
    // The same number stands in brackets in the message checked next.
    EXPECT_EQ(CallSlot<TalvekIndexToHandle>(types.Interface(), 4, typeCount, &type), TALVEK_E_UNEXPECTED);
    // The list's own index error, last of the messages gathered so far.
    EXPECT_TRUE(GetComponentErrorText().endsWith(QStringLiteral("\nList index out of bounds (1)")))
        << GetComponentErrorText().toStdString();
    EXPECT_EQ(CallSlot<TalvekIndexToHandle>(types.Interface(), 4, 0, nullptr), TALVEK_E_POINTER);
    EXPECT_EQ(CallSlot<TalvekGetInt>(types.Interface(), 3, nullptr), TALVEK_E_POINTER);
    EXPECT_EQ(typeCount, 1);
    ASSERT_EQ(CallSlot<TalvekIndexToHandle>(types.Interface(), 4, 0, &type), TALVEK_S_OK);
    EXPECT_EQ(Text(type, TALVEK_P_CAPTION), QStringLiteral("Склады"));
    // Both lists are global and were filled from files of this test's folder, so they are dropped
    // with it.
    FreeGlobalTTypeMan();
    FreeGlobalTblMan();
}

TEST_F(WizardOffered, ACancelledTableFormChoiceGivesNone)
{
    TCancelledChooser chooser;
    TServiceScope<ITableFormChooser> scope(&chooser);
    LoadTableFormCatalogue(dir.filePath(QStringLiteral("TFMAN.DAT")), {});
    TTalvekWIZ_ITfManager forms(&GlobalTfMan());
    const TArg filter(QStringLiteral("TblType=SKLAD"));
    // The braces are needed: with QString() in their place the line would declare a function named
    // current and not an object.
    const TArg current(QString{});
    TalvekHandle chosen = reinterpret_cast<TalvekHandle>(1);
    EXPECT_EQ(CallSlot<TalvekTfSelect>(forms.Interface(), 3, nullptr, &filter, int32_t(1), &current, &chosen),
              TALVEK_S_OK);
    EXPECT_EQ(chosen, nullptr);
    // Asked once, so the null above is the user's cancelled choice. The message boxes are printed
    // if this fails, since an error on the way to the chooser would show there.
    EXPECT_EQ(chooser.Asked, 1) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(CallSlot<TalvekTfSelect>(forms.Interface(), 3, nullptr, &filter, int32_t(1), &current, nullptr),
              TALVEK_E_POINTER);
    FreeGlobalTfMan();
}

// ---- the common places

TEST_F(WizardOffered, CommonPlacesAsTheLibraryReachesThem)
{
    MakeMasOb();
    Write(QStringLiteral("Groups\\ДОК"), {{1, QStringLiteral("ДОК")}, {3, QStringLiteral("Документ")}});
    TTalvekWIZ_IMasOb places;
    TalvekObject* self = places.Interface();
    // The whole file is kept as bytes and compared as bytes, so a rewrite that changes anything at
    // all in it is noticed, not just a changed group.
    const QByteArray stored = [&] {
        QFile f(MasObPath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    auto unchanged = [&] {
        QFile f(MasObPath());
        f.open(QIODevice::ReadOnly);
        return f.readAll() == stored;
    };

    // A group name already stored: the file stays as it was.
    TalvekHandle group = nullptr;
    const TArg name(QStringLiteral("ДОК")), caption(QStringLiteral("Другой"));
    ASSERT_EQ(CallSlot<TalvekMasObCreateGroup>(self, 19, &name, &caption, &group), TALVEK_S_OK);
    // The group is also put into the array in memory, so that the saving slot called next meets a
    // name known both there and in the file.
    places.Places().AddGroup(MakeRef<TMGroup>(QStringLiteral("ДОК"), QStringLiteral("Документ")));
    // The handle carries the caption Другой while the file has Документ. The stored name wins: the
    // call succeeds and the caption in the file is not replaced.
    EXPECT_EQ(CallSlot<TalvekInHandle>(self, 10, group), TALVEK_S_OK);
    EXPECT_TRUE(unchanged());

    // Unknown names: nothing removed, nothing read, S_OK.
    const TArg unknown(QStringLiteral("НЕТ@ТАКОГО"));
    EXPECT_EQ(CallSlot<TalvekInText>(self, 12, &unknown), TALVEK_S_OK);
    EXPECT_TRUE(unchanged());
    // A missing place is reported by a null handle with S_OK, so a library has to test the handle
    // and not just the code.
    TalvekHandle read = reinterpret_cast<TalvekHandle>(1);
    EXPECT_EQ(CallSlot<TalvekTextToHandle>(self, 18, &unknown, &read), TALVEK_S_OK);
    EXPECT_EQ(read, nullptr);

    // Wrong class and null outs.
    EXPECT_EQ(CallSlot<TalvekInHandle>(self, 4, group), TALVEK_E_INVALIDARG) << "a group is not a place";
    EXPECT_EQ(CallSlot<TalvekInHandle>(self, 4, static_cast<TalvekHandle>(nullptr)), TALVEK_E_INVALIDARG);
    EXPECT_EQ(CallSlot<TalvekOutHandle>(self, 6, nullptr), TALVEK_E_POINTER);
    EXPECT_EQ(CallSlot<TalvekTextToHandle>(self, 8, &name, nullptr), TALVEK_E_POINTER);

    // A place made by the library, saved and found again, written and read back.
    TalvekHandle placeName = nullptr;
    // The steps a library takes: a name record is made and filled with group and name, and a place
    // is then created from it. Nothing is in the file until slot 9 is called with the place.
    ASSERT_EQ(Objects().Create(TALVEK_H_PLACENAME, &placeName), TALVEK_S_OK);
    const QByteArray group8 = QStringLiteral("ДОК").toUtf8(), name8 = QByteArray("NUM");
    const TalvekText g = In(group8), n = In(name8);
    ASSERT_EQ(Objects().SetText(placeName, TALVEK_P_GROUP, &g), TALVEK_S_OK);
    ASSERT_EQ(Objects().SetText(placeName, TALVEK_P_NAME, &n), TALVEK_S_OK);
    TalvekHandle place = nullptr;
    // The 7 is the value that comes back as TALVEK_P_NUMBER once the place has been read from the
    // file, which shows that it was stored and not just kept in the handle.
    ASSERT_EQ(CallSlot<TalvekMasObCreateMesto>(self, 16, placeName, int32_t(0), int32_t(7), &place), TALVEK_S_OK);
    EXPECT_EQ(CallSlot<TalvekInHandle>(self, 9, place), TALVEK_S_OK);
    EXPECT_FALSE(unchanged());
    const TArg full(QStringLiteral("ДОК@NUM"));
    TalvekHandle found = nullptr;
    // found comes from this lookup and read from slot 18. Both are taken before the removal, so
    // that found can be checked again after the entry has left the file.
    ASSERT_EQ(CallSlot<TalvekMasObFindMesto>(self, 11, &full, int32_t(1), &found), TALVEK_S_OK);
    EXPECT_EQ(Text(found, TALVEK_P_FULL_NAME), QStringLiteral("ДОК@NUM"));
    ASSERT_EQ(CallSlot<TalvekTextToHandle>(self, 18, &full, &read), TALVEK_S_OK);
    ASSERT_NE(read, nullptr);
    int32_t number = 0;
    EXPECT_EQ(Objects().GetInt(read, TALVEK_P_NUMBER, &number), TALVEK_S_OK);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(CallSlot<TalvekInText>(self, 12, &full), TALVEK_S_OK);
    TalvekHandle gone = reinterpret_cast<TalvekHandle>(1);
    ASSERT_EQ(CallSlot<TalvekTextToHandle>(self, 18, &full, &gone), TALVEK_S_OK);
    EXPECT_EQ(gone, nullptr) << "removed from the file";
    EXPECT_EQ(Text(found, TALVEK_P_FULL_NAME), QStringLiteral("ДОК@NUM")) << "the handle kept its place alive";
    for (TalvekHandle h : {placeName, place, read, group})
        EXPECT_EQ(Objects().Free(h), TALVEK_S_OK);

    // The registry of bases: an index equal to the count gives an empty text.
    TTalvekWIZ_IMBases bases;
    int32_t count = -1;
    TRecordingTypes types;
    TServiceScope<ITableTypeList> typeScope(&types);
    ASSERT_EQ(CallSlot<TalvekGetInt>(bases.Interface(), 4, &count), TALVEK_S_OK);
    EXPECT_EQ(count, 2);
    TalvekText typeName{};
    // The count is 2, so index 2 is one past the last name. The registry answers S_OK with an
    // empty text, unlike the table type list above, which fails for such an index.
    ASSERT_EQ(CallSlot<TalvekIndexOutText>(bases.Interface(), 5, count, &typeName), TALVEK_S_OK);
    EXPECT_TRUE(TakeLibraryText(typeName).isEmpty());
    ASSERT_EQ(CallSlot<TalvekIndexOutText>(bases.Interface(), 5, int32_t(1), &typeName), TALVEK_S_OK);
    EXPECT_EQ(TakeLibraryText(typeName), QStringLiteral("СКЛАД"));
}

// ---- the query and procedure catalogues

class WizardCatalogues : public CatalogueFixture {
protected:
    WizardCatalogues() { ClearComponentErrorText(); }
    ~WizardCatalogues() override { THandles::Instance().EndCall(); }

    QString MakeQueries()
    {
        return MakeDat(QStringLiteral("queries.dat"), QStringLiteral("QR"), 50, [](TConfigBase& base) {
            // ОСТАТКИ stands in two groups on purpose: an alias is unique only within its group.
            // The tests need this pair for the refused moves and for the list of all groups, where
            // the alias appears twice.
            for (const auto& [group, alias, caption] :
                 {std::tuple{"Склад", "ОСТАТКИ", "Остатки"}, std::tuple{"Склад", "ПРИХОД", "Приход"},
                  std::tuple{"Касса", "ОСТАТКИ", "Остатки кассы"}}) {
                TQueryInfo info;
                info.Group = QString::fromUtf8(group);
                info.Alias = QString::fromUtf8(alias);
                info.Caption = QString::fromUtf8(caption);
                info.SQL = QStringLiteral("select 1 from rdb$database");
                info.SaveToBase(base);
            }
        });
    }
    QString MakeProcedures()
    {
        return MakeDat(QStringLiteral("bp.dat"), QStringLiteral("BP"), 50, [](TConfigBase& base) {
            // ПЕРЕСЧЕТ is in both groups so that a move between them is refused, while ЗАКРЫТИЕ is
            // in one and can be moved. The order counts too: tests take entries of Касса by index,
            // ПЕРЕСЧЕТ at 0 and ЗАКРЫТИЕ at 1.
            for (const auto& [group, alias] : {std::pair{"Склад", "ПЕРЕСЧЕТ"}, std::pair{"Касса", "ПЕРЕСЧЕТ"},
                                               std::pair{"Касса", "ЗАКРЫТИЕ"}}) {
                TBPInfo info;
                info.Group = QString::fromUtf8(group);
                info.Alias = QString::fromUtf8(alias);
                info.Caption = QStringLiteral("Процедура");
                info.SaveToBase(base);
            }
        });
    }
    TFakeWindows windows;
    TServiceScope<IWizardWindows> windowsScope{&windows};
};

TEST_F(WizardCatalogues, QueryCatalogueGroupsListsAndMoves)
{
    TQueryMan catalogue(MakeQueries());
    catalogue.UseDatabasePaths = false;
    catalogue.Reload();
    TTalvekWIZ_IQueryManager manager(&catalogue);
    TalvekObject* self = manager.Interface();

    // FillGroupList appends, by group or all, in three modes.
    struct TCase {
        QString Group;
        int Mode;
        QStringList Expected;
    };
    // Mode 0 gives the alias, 1 the caption and 2 the alias with the caption in brackets. The
    // lower case склад shows that letter case does not matter for the group. An empty group gives
    // the entries of all groups, in the order of the file.
    const TCase cases[] = {
        {QStringLiteral("склад"), 0, {QStringLiteral("ОСТАТКИ"), QStringLiteral("ПРИХОД")}},
        {QStringLiteral("Склад"), 1, {QStringLiteral("Остатки"), QStringLiteral("Приход")}},
        {QStringLiteral("Касса"), 2, {QStringLiteral("ОСТАТКИ (Остатки кассы)")}},
        {QString(), 0, {QStringLiteral("ОСТАТКИ"), QStringLiteral("ПРИХОД"), QStringLiteral("ОСТАТКИ")}},
    };
    for (const TCase& c : cases) {
        TList list;
        // The list starts with one line, which has to come back first: the slot adds to the list
        // and does not clear it.
        const QByteArray earlier = QByteArray("прежняя");
        const TalvekText e = In(earlier);
        Objects().Add(list.Handle, &e, nullptr);
        const TArg group(c.Group);
        ASSERT_EQ(CallSlot<TalvekFillGroupList>(self, 18, list.Handle, &group, int32_t(c.Mode)), TALVEK_S_OK);
        EXPECT_EQ(list.Texts(), QStringList{QStringLiteral("прежняя")} + c.Expected) << c.Group.toStdString();
    }

    // A move into the group that already holds the alias: own code and
    // text, nothing written.
    TList all;
    const TArg sklad(QStringLiteral("Склад"));
    ASSERT_EQ(CallSlot<TalvekFillGroupList>(self, 18, all.Handle, &sklad, int32_t(0)), TALVEK_S_OK);
    TalvekText first{};
    TalvekHandle ostatki = nullptr;
    // The entry carries the handle of its query beside its text. The handle is what the moves
    // need, so the text is freed unread.
    ASSERT_EQ(Objects().Item(all.Handle, 0, &first, &ostatki), TALVEK_S_OK);
    FreeLibraryText(first);
    const QStringList before = Tree(catalogue.MainFile);
    // Склад is the group the query is already in, so moving it there is refused because of the
    // query itself; Касса has another query with that alias. Both give the same code and message,
    // and the tree compared afterwards shows the file was not touched.
    for (const QString& target : {QStringLiteral("Склад"), QStringLiteral("Касса")}) {
        ClearComponentErrorText();
        const TArg group(target);
        EXPECT_EQ(CallSlot<TalvekHandleText>(self, 17, ostatki, &group), TALVEK_E_QUERY_EXISTS);
        EXPECT_EQ(GetComponentErrorText(), QStringLiteral("В группе \"") + target +
                                               QStringLiteral("\" уже есть запрос ОСТАТКИ"));
    }
    EXPECT_EQ(Tree(catalogue.MainFile), before);
    // Into a new group: moved in the file, stamped.
    const TArg fresh(QStringLiteral("Архив"));
    ASSERT_EQ(CallSlot<TalvekHandleText>(self, 17, ostatki, &fresh), TALVEK_S_OK) << GetComponentErrorText().toStdString();
    EXPECT_TRUE(Tree(catalogue.MainFile).contains(QStringLiteral("Архив/ОСТАТКИ")));
    // The handle is the one taken before the move and shows the new group without being fetched
    // again.
    EXPECT_EQ(Text(ostatki, TALVEK_P_GROUP), QStringLiteral("Архив"));
    EXPECT_FALSE(Text(ostatki, TALVEK_P_CHANGED_AT).isEmpty());

    // A query handle refused where a procedure is asked, and the reverse.
    TBPMan procedures;
    TTalvekWIZ_IBPManager bp(&procedures);
    uint8_t flag = 0;
    // The handle is alive and holds a query, so what is refused is its class. The last call in
    // this test passes the same handle to the query catalogue and succeeds.
    EXPECT_EQ(CallSlot<TalvekHandleOutFlag>(bp.Interface(), 15, ostatki, &flag), TALVEK_E_INVALIDARG);
    EXPECT_EQ(CallSlot<TalvekHandleOutFlag>(self, 16, ostatki, nullptr), TALVEK_E_POINTER);
    EXPECT_EQ(CallSlot<TalvekHandleOutFlag>(self, 16, ostatki, &flag), TALVEK_S_OK);
}

TEST_F(WizardCatalogues, QueryTextsOrderingAndCaptions)
{
    TQueryMan catalogue(MakeQueries());
    catalogue.UseDatabasePaths = false;
    TTalvekWIZ_IQueryManager manager(&catalogue);
    TalvekObject* self = manager.Interface();

    struct TFrom {
        QString Sql;
        QStringList Tables;
    };
    // The first text has a table alias and a quoted name: the alias a is dropped and the quotes
    // are removed, leaving SKLAD and KASSA. A text with no FROM gives an empty list and S_OK.
    for (const TFrom& c : {TFrom{QStringLiteral("select a.x from SKLAD a, \"KASSA\" where a.x = 1"),
                                 {QStringLiteral("SKLAD"), QStringLiteral("KASSA")}},
                           TFrom{QStringLiteral("select 1"), {}}}) {
        TList list;
        const TArg sql(c.Sql);
        ASSERT_EQ(CallSlot<TalvekGetFromTables>(self, 29, &sql, list.Handle), TALVEK_S_OK);
        EXPECT_EQ(list.Texts(), c.Tables) << c.Sql.toStdString();
    }

    TList lines;
    H().Get<TWizList>(lines.Handle, TALVEK_H_LIST).SetTexts({QStringLiteral("select *"), QStringLiteral("from T")});
    const TArg order(QStringLiteral("NAME"));
    // The order is added as a line of its own after the existing ones, and the space before ORDER
    // BY is part of the expected line.
    ASSERT_EQ(CallSlot<TalvekSetOrderBy>(self, 30, lines.Handle, &order), TALVEK_S_OK);
    EXPECT_EQ(lines.Texts(),
              (QStringList{QStringLiteral("select *"), QStringLiteral("from T"), QStringLiteral(" ORDER BY NAME")}));

    // An unknown table form leaves the text as it was.
    TalvekText caption{};
    // The text goes in filled, so that one left alone can be told from one that was emptied.
    ToLibraryText(&caption, QStringLiteral("прежний"));
    const TArg unknown(QStringLiteral("НЕТ_ТАКОЙ"));
    EXPECT_EQ(CallSlot<TalvekTextOutText>(self, 39, &unknown, &caption), TALVEK_S_OK);
    EXPECT_EQ(TakeLibraryText(caption), QStringLiteral("прежний"));

    // A font record: null refused, saved and read back through the setting.
    const TArg key(QStringLiteral("WizFont")), description(QStringLiteral("Шрифт"));
    EXPECT_EQ(CallSlot<TalvekSyncFont>(self, 38, static_cast<TalvekHandle>(nullptr), &key, &description, int32_t(1)),
              TALVEK_E_INVALIDARG);
    TalvekHandle font = nullptr;
    ASSERT_EQ(Objects().Create(TALVEK_H_FONT, &font), TALVEK_S_OK);
    const QByteArray arial("Arial,10");
    const TalvekText a = In(arial);
    Objects().SetText(font, TALVEK_P_TEXT, &a);
    // The last argument, 1, asks for saving. The font's text passes through the window service, so
    // it is found in the fake's Stored under the key given here.
    EXPECT_EQ(CallSlot<TalvekSyncFont>(self, 38, font, &key, &description, int32_t(1)), TALVEK_S_OK);
    EXPECT_EQ(windows.Stored.value(QStringLiteral("WizFont")), QStringLiteral("Arial,10"));
    Objects().Free(font);

    uint8_t serverObjects = 1;
    ASSERT_EQ(CallSlot<TalvekOutFlag>(self, 41, &serverObjects), TALVEK_S_OK);
    EXPECT_EQ(serverObjects, 0);
    TalvekText dflt{};
    ASSERT_EQ(CallSlot<TalvekOutText>(self, 11, &dflt), TALVEK_S_OK);
    EXPECT_EQ(TakeLibraryText(dflt), QStringLiteral("queries.dat"));

    // The viewer lists every query with its database.
    catalogue.Reload();
    ASSERT_EQ(CallSlot<TalvekNoArgs>(self, 32), TALVEK_S_OK);
    EXPECT_EQ(windows.ViewList.size(), 3);
    EXPECT_TRUE(windows.ViewText.contains(QStringLiteral("[Остатки] БД: "))) << windows.ViewText.toStdString();

    // The catalogue object of a call outlives a library's surplus Release.
    manager.PinForCall();
    EXPECT_EQ(ReleaseOf(self), 0);
    EXPECT_EQ(ReleaseOf(self), 0);
    ASSERT_EQ(CallSlot<TalvekOutText>(self, 11, &dflt), TALVEK_S_OK);
    EXPECT_EQ(TakeLibraryText(dflt), QStringLiteral("queries.dat"));
}

TEST_F(WizardCatalogues, ServerObjectsOnlyForAnAdministratorOnAServerAlias)
{
    TQueryMan catalogue(MakeQueries());
    TTalvekWIZ_IQueryManager manager(&catalogue);
    TalvekObject* self = manager.Interface();
    TFbTestDatabase db(QStringLiteral("WIZDB"));
    // The procedure exists before the slot is asked to create it, so the last part of the test
    // reaches the question about replacing it.
    db.Exec(QStringLiteral("create procedure P1 as begin end"));
    const TArg text(QStringLiteral("create procedure P1 as begin end")), name(QStringLiteral("P1"));
    uint8_t created = 1;

    // The current user is shared by the whole program, so the type is kept here and put back on
    // the last line.
    const uint8_t savedType = AdmUser().Current.UserType;
    AdmUser().Current.UserType = utWithdrawn;
    const TArg alias(QStringLiteral("WIZDB"));
    // The alias, text and name are the same ones that are accepted further down, so the user's
    // type alone causes this refusal. created started at 1, so the 0 was written by the slot even
    // though it failed.
    EXPECT_EQ(CallSlot<TalvekCreateServerObject>(self, 23, &alias, &text, &name, &created), TALVEK_E_UNEXPECTED);
    EXPECT_EQ(created, 0);
    EXPECT_TRUE(GetComponentErrorText().contains(QStringLiteral("администратор")));

    AdmUser().Current.UserType = utAdministrator;
    // An unknown alias and an empty one end in the same message: without a known kind of server
    // nothing is created, even for an administrator.
    for (const QString& bad : {QStringLiteral("NOSUCHALIAS"), QString()}) {
        ClearComponentErrorText();
        const TArg unknown(bad);
        EXPECT_EQ(CallSlot<TalvekCreateServerObject>(self, 23, &unknown, &text, &name, &created), TALVEK_E_UNEXPECTED);
        EXPECT_EQ(GetComponentErrorText(), QStringLiteral("Неизвестный тип СУБД"));
    }

    // The existing procedure: asked first; refused, nothing made.
    ClearComponentErrorText();
    boxes.clear();
    // From here to the end of the test this presenter answers the questions. It records the text
    // and says no, so the procedure in the database is not replaced.
    TMessageBoxPresenterScope answerNo{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDNO;
    }};
    // The user's no is not a failure: the code is S_OK, and created at 0 tells the library that
    // nothing was made.
    EXPECT_EQ(CallSlot<TalvekCreateServerObject>(self, 23, &alias, &text, &name, &created), TALVEK_S_OK)
        << GetComponentErrorText().toStdString();
    EXPECT_EQ(created, 0);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Заменить?"))) << boxes[0].toStdString();
    AdmUser().Current.UserType = savedType;
}

TEST_F(WizardCatalogues, ProcedureCatalogueStoresMovesAndRuns)
{
    TBPMan catalogue;
    catalogue.UsePriorities = false;
    catalogue.AddDatFile(MakeProcedures(), 50);
    catalogue.Refresh();
    TTalvekWIZ_IBPManager manager(&catalogue);
    TalvekObject* self = manager.Interface();

    TList list;
    const TArg kassa(QStringLiteral("касса"));
    ASSERT_EQ(CallSlot<TalvekFillGroupList>(self, 7, list.Handle, &kassa, int32_t(2)), TALVEK_S_OK);
    EXPECT_EQ(list.Texts(),
              (QStringList{QStringLiteral("ПЕРЕСЧЕТ (Процедура)"), QStringLiteral("ЗАКРЫТИЕ (Процедура)")}));

    TalvekText first{};
    TalvekHandle procedure = nullptr;
    // Index 1 of Касса is ЗАКРЫТИЕ. Склад holds only ПЕРЕСЧЕТ, so this move succeeds. It leaves
    // ПЕРЕСЧЕТ alone in Касса, which is then taken at index 0 and refused, because Склад has that
    // alias already.
    ASSERT_EQ(Objects().Item(list.Handle, 1, &first, &procedure), TALVEK_S_OK);
    FreeLibraryText(first);
    const TArg sklad(QStringLiteral("Склад"));
    ASSERT_EQ(CallSlot<TalvekHandleText>(self, 20, procedure, &sklad), TALVEK_S_OK);
    const TArg again(QStringLiteral("Касса"));
    TList kassaList;
    ASSERT_EQ(CallSlot<TalvekFillGroupList>(self, 7, kassaList.Handle, &kassa, int32_t(0)), TALVEK_S_OK);
    TalvekHandle recount = nullptr;
    ASSERT_EQ(Objects().Item(kassaList.Handle, 0, &first, &recount), TALVEK_S_OK);
    FreeLibraryText(first);
    ClearComponentErrorText();
    EXPECT_EQ(CallSlot<TalvekHandleText>(self, 20, recount, &sklad), TALVEK_E_EXISTS_OR_EXEC);
    EXPECT_EQ(GetComponentErrorText(), QStringLiteral("В группе \"Склад\" уже есть бизнес-процедура ПЕРЕСЧЕТ"));

    // StoreProcedure without the flag: out is null, the description itself written.
    TalvekHandle copy = nullptr;
    // The caption is changed on this copy and the copy is stored, so recount itself is not edited.
    ASSERT_EQ(CallSlot<TalvekHandleOutHandle>(self, 17, recount, &copy), TALVEK_S_OK);
    const QByteArray changed = QStringLiteral("Изменена").toUtf8();
    const TalvekText c = In(changed);
    ASSERT_EQ(Objects().SetText(copy, TALVEK_P_CAPTION, &c), TALVEK_S_OK);
    TalvekHandle stored = reinterpret_cast<TalvekHandle>(1);
    ASSERT_EQ(CallSlot<TalvekStore>(self, 28, int32_t(0), copy, &stored), TALVEK_S_OK)
        << GetComponentErrorText().toStdString();
    EXPECT_EQ(stored, nullptr);
    // A second catalogue reads the same file from the start. The new caption found there must have
    // been written to the file and not just kept in the first catalogue's memory.
    TBPMan reread;
    reread.UsePriorities = false;
    reread.AddDatFile(Path(QStringLiteral("bp.dat")), 50);
    reread.Refresh();
    ASSERT_NE(reread.FindInfo(QStringLiteral("Касса.ПЕРЕСЧЕТ")), nullptr);
    EXPECT_EQ(reread.FindInfo(QStringLiteral("Касса.ПЕРЕСЧЕТ"))->Caption, QStringLiteral("Изменена"));
    Objects().Free(copy);

    // An empty text: the run's own message, S_OK.
    boxes.clear();
    const TArg empty(QString{});
    int32_t result = -1;
    // A procedure without statements is reported to the user in a message box, while the library
    // gets S_OK. Only a failure of the call itself would come back as a code.
    EXPECT_EQ(CallSlot<TalvekExecuteText>(self, 10, static_cast<TalvekHandle>(nullptr), &empty, &result), TALVEK_S_OK);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("В процедуре отсутствуют операторы")});

    // The chooser is later work: the slot fails naming it.
    TalvekHandle chosen = nullptr;
    uint8_t flag = 1;
    // This part holds only while no chooser is registered. Once the program has one, the slot no
    // longer fails this way and the checks are passed over.
    if (!TService<IBPChooser>::Find()) {
        EXPECT_LT(CallSlot<TalvekSelectProcedure>(self, 5, &chosen, &flag), 0);
        EXPECT_TRUE(GetComponentErrorText().contains(QStringLiteral("Выбор бизнес-процедуры")));
    }
    EXPECT_EQ(CallSlot<TalvekSelectProcedure>(self, 5, nullptr, &flag), TALVEK_E_POINTER);

    // Cancelled: the pointer stays as it was, the flag false; chosen: the
    // description and, through SelectAlias, its full alias.
    bool choose = false;
    // choose is captured by reference, so setting it later changes the answer without registering
    // the hook again. The alias is filled in even when the answer is false, so the slot has to go
    // by the answer and not by the alias.
    TFunctionHook<IBPChooser> chooser([&](QObject*, QString& alias) {
        alias = QStringLiteral("касса.пересчет");
        return choose;
    });
    TServiceScope<IBPChooser> chooserScope(&chooser);
    chosen = reinterpret_cast<TalvekHandle>(1);
    ASSERT_EQ(CallSlot<TalvekSelectProcedure>(self, 5, &chosen, &flag), TALVEK_S_OK);
    EXPECT_EQ(flag, 0);
    // Here a cancelled choice leaves the out pointer untouched and the flag tells the result. The
    // table form slot differs: it writes null.
    EXPECT_EQ(chosen, reinterpret_cast<TalvekHandle>(1));
    choose = true;
    TalvekText alias{};
    ASSERT_EQ(CallSlot<TalvekSelectAlias>(self, 4, &alias, &flag), TALVEK_S_OK);
    EXPECT_EQ(flag, 1);
    // The chooser gave the alias in small letters. The answer has the catalogue's own spelling, so
    // the alias was looked up and not passed through.
    EXPECT_EQ(TakeLibraryText(alias), QStringLiteral("Касса.ПЕРЕСЧЕТ"));
}

TEST_F(WizardCatalogues, TheProcedureWizardCallHandsBackTheDescription)
{
    TBPMan catalogue;
    catalogue.UsePriorities = false;
    catalogue.AddDatFile(MakeProcedures(), 50);
    catalogue.Refresh();
    std::shared_ptr<TBPInfo> edited = EditBPInWizard(catalogue, QStringLiteral("Касса.ЗАКРЫТИЕ"));
    ASSERT_NE(edited, nullptr) << boxes.join(u'\n').toStdString();
    // The description is read after the wizard call has returned, through a shared pointer of the
    // caller's own, so it does not depend on the library or on the call's handles.
    EXPECT_EQ(edited->GetFullAlias(), QStringLiteral("Касса.ЗАКРЫТИЕ"));
    EXPECT_TRUE(OpenBPWizard(catalogue));
    EXPECT_FALSE(LibraryLoaded());
}

namespace {

// The handle of the group's entry, lent for this call.
TalvekHandle FirstOfGroup(TalvekObject* self, int fillSlot, const QString& group, int index = 0)
{
    TList list;
    const TArg name(group);
    EXPECT_EQ(CallSlot<TalvekFillGroupList>(self, fillSlot, list.Handle, &name, int32_t(0)), TALVEK_S_OK);
    TalvekText text{};
    TalvekHandle entry = nullptr;
    EXPECT_EQ(Objects().Item(list.Handle, index, &text, &entry), TALVEK_S_OK);
    FreeLibraryText(text);
    return entry;
}

void SetTexts(TalvekHandle info, const QString& group, const QString& alias, const QString& caption)
{
    for (const auto& [property, value] :
         {std::pair{int(TALVEK_P_GROUP), group}, {int(TALVEK_P_NAME), alias}, {int(TALVEK_P_CAPTION), caption}}) {
        // The bytes live for one turn of the loop, which is enough: the texts are read back later
        // from the description and not from here.
        const QByteArray bytes = value.toUtf8();
        const TalvekText text = In(bytes);
        EXPECT_EQ(Objects().SetText(info, property, &text), TALVEK_S_OK);
    }
}

}  // namespace

// The writing slots of the query catalogue change its DAT file at once: a new
// item goes to the main file at the working priority; a replacement in place
// drops the old entry from the file; removal and a group's deletion (any
// letter case) take the entries out of file and catalogue.
TEST_F(WizardCatalogues, QueryCatalogueWritesItsFileAtOnce)
{
    TQueryMan catalogue(MakeQueries());
    catalogue.UseDatabasePaths = false;
    catalogue.Reload();
    TTalvekWIZ_IQueryManager manager(&catalogue);
    TalvekObject* self = manager.Interface();
    const QString file = catalogue.MainFile;
    // The file is read again at each call, so these checks see what has been written and not what
    // the catalogue holds in memory.
    auto has = [&](const char* entry) { return Tree(file).contains(QString::fromUtf8(entry)); };

    // AddQuery (13): a copy written; the library keeps its own description.
    TalvekHandle fresh = nullptr;
    ASSERT_EQ(CallSlot<TalvekOutHandle>(self, 34, &fresh), TALVEK_S_OK);
    SetTexts(fresh, u"Архив"_s, u"ВЫБЫТИЕ"_s, u"Выбытие"_s);
    ASSERT_EQ(CallSlot<TalvekInHandle>(self, 13, fresh), TALVEK_S_OK) << GetComponentErrorText().toStdString();
    EXPECT_TRUE(has("Архив/ВЫБЫТИЕ"));

    // StoreQuery (15) with the flag: out is the catalogue's new description,
    // at the working priority in the main file.
    SetTexts(fresh, u"Архив"_s, u"СПИСАНИЕ"_s, u"Списание"_s);
    TalvekHandle stored = nullptr;
    ASSERT_EQ(CallSlot<TalvekStore>(self, 15, int32_t(1), fresh, &stored), TALVEK_S_OK)
        << GetComponentErrorText().toStdString();
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, fresh);
    EXPECT_EQ(Text(stored, TALVEK_P_NAME), u"СПИСАНИЕ"_s);
    int32_t priority = -1;
    ASSERT_EQ(CallSlot<TalvekHandleOutInt>(self, 37, stored, &priority), TALVEK_S_OK);
    EXPECT_EQ(priority, GetTblPriorities().Working);
    TalvekText where{};
    ASSERT_EQ(CallSlot<TalvekHandleOutText>(self, 36, stored, &where), TALVEK_S_OK)
        << GetComponentErrorText().toStdString();
    EXPECT_EQ(QFileInfo(TakeLibraryText(where)).fileName(), u"queries.dat"_s);
    EXPECT_TRUE(has("Архив/СПИСАНИЕ"));
    Objects().Free(fresh);

    // ReplaceQuery (14) in place: an entry of the working priority leaves
    // the file; one of another priority stays where it is (its own file is
    // not the one written); with the flag the old one stays beside the new.
    struct TReplace {
        const char* name;
        TalvekHandle old;
        int32_t newItem;
        const char* written;
        const char* former;
        bool formerStays;
    } replacements[] = {
        {"working priority, in place", stored, 0, "Архив/УЦЕНКА", "Архив/СПИСАНИЕ", false},
        {"another priority, in place", FirstOfGroup(self, 18, u"Склад"_s, 1), 0, "Склад/ПОСТУПЛЕНИЕ", "Склад/ПРИХОД",
         true},
        {"a new item", FirstOfGroup(self, 18, u"Касса"_s), 1, "Касса/ОБОРОТ", "Касса/ОСТАТКИ", true},
    };
    for (const TReplace& c : replacements) {
        SCOPED_TRACE(c.name);
        const QString written = QString::fromUtf8(c.written);
        TalvekHandle changed = nullptr;
        // The new description starts as a copy of the old one and only then gets its new names.
        // The old handle must still describe the former entry, because the slot takes both.
        ASSERT_EQ(CallSlot<TalvekHandleOutHandle>(self, 35, c.old, &changed), TALVEK_S_OK);
        SetTexts(changed, written.section(u'/', 0, 0), written.section(u'/', 1), u"Новый"_s);
        ASSERT_EQ(CallSlot<TalvekReplace>(self, 14, c.newItem, c.old, changed), TALVEK_S_OK)
            << GetComponentErrorText().toStdString();
        EXPECT_TRUE(has(c.written));
        EXPECT_EQ(has(c.former), c.formerStays);
        Objects().Free(changed);
    }

    // RemoveQuery (20): out of the file and the catalogue.
    ASSERT_EQ(CallSlot<TalvekInHandle>(self, 20, FirstOfGroup(self, 18, u"Склад"_s)), TALVEK_S_OK);
    EXPECT_FALSE(has("Склад/ОСТАТКИ"));
    EXPECT_TRUE(has("Склад/ПОСТУПЛЕНИЕ"));
    EXPECT_EQ(catalogue.FindQueryInfo(u"Склад.ОСТАТКИ"_s, 0), nullptr);

    // DeleteGroup (19) in another letter case: every entry of the group goes.
    const TArg kassa(u"КАССА"_s);
    ASSERT_EQ(CallSlot<TalvekInText>(self, 19, &kassa), TALVEK_S_OK);
    EXPECT_FALSE(has("Касса/ОСТАТКИ"));
    EXPECT_FALSE(has("Касса/ОБОРОТ"));
    EXPECT_TRUE(has("Склад/ПОСТУПЛЕНИЕ"));
    EXPECT_FALSE(catalogue.Groups().contains(u"Касса"_s));
    TQueryMan reread(file);
    reread.UseDatabasePaths = false;
    reread.Reload();
    // The count traced: three at the start, two added, then three replacements of which two leave
    // the old entry, giving seven. RemoveQuery takes one and the deleted group two. Left are
    // ВЫБЫТИЕ, УЦЕНКА, ПРИХОД and ПОСТУПЛЕНИЕ.
    EXPECT_EQ(reread.QueryList().size(), 4u) << Tree(file).join(u", "_s).toStdString();
}

// The same for the procedure catalogue; and a run whose library passes
// lines runs those lines in place of the text.
TEST_F(WizardCatalogues, ProcedureCatalogueWritesItsFileAtOnce)
{
    TBPMan catalogue;
    catalogue.UsePriorities = false;
    catalogue.AddDatFile(MakeProcedures(), 50);
    // Named explicitly because this test adds new items, and the main file is where they are
    // written.
    catalogue.MainFile = Path(u"bp.dat"_s);
    catalogue.Refresh();
    TTalvekWIZ_IBPManager manager(&catalogue);
    TalvekObject* self = manager.Interface();
    const QString file = Path(u"bp.dat"_s);
    auto has = [&](const char* entry) { return Tree(file).contains(QString::fromUtf8(entry)); };

    // AddProcedure (21).
    TalvekHandle fresh = nullptr;
    ASSERT_EQ(CallSlot<TalvekOutHandle>(self, 16, &fresh), TALVEK_S_OK);
    SetTexts(fresh, u"Архив"_s, u"ОЧИСТКА"_s, u"Очистка"_s);
    ASSERT_EQ(CallSlot<TalvekInHandle>(self, 21, fresh), TALVEK_S_OK) << GetComponentErrorText().toStdString();
    EXPECT_TRUE(has("Архив/ОЧИСТКА"));

    // StoreProcedure (28) with the flag: the catalogue's new description out,
    // the library's own one bound to that item.
    SetTexts(fresh, u"Архив"_s, u"СВЕРТКА"_s, u"Свертка"_s);
    TalvekHandle stored = nullptr;
    ASSERT_EQ(CallSlot<TalvekStore>(self, 28, int32_t(1), fresh, &stored), TALVEK_S_OK)
        << GetComponentErrorText().toStdString();
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, fresh);
    EXPECT_EQ(Text(stored, TALVEK_P_NAME), u"СВЕРТКА"_s);
    int32_t priority = -1;
    // The priority is asked of fresh and not of stored, which shows that storing tied the
    // library's own description to the new item.
    ASSERT_EQ(CallSlot<TalvekHandleOutInt>(self, 27, fresh, &priority), TALVEK_S_OK)
        << GetComponentErrorText().toStdString();
    EXPECT_EQ(priority, GetTblPriorities().Working);
    EXPECT_TRUE(has("Архив/СВЕРТКА"));
    Objects().Free(fresh);

    // RemoveProcedure (9) and DeleteGroup (8) in another letter case.
    ASSERT_EQ(CallSlot<TalvekInHandle>(self, 9, FirstOfGroup(self, 7, u"Склад"_s)), TALVEK_S_OK);
    EXPECT_FALSE(has("Склад/ПЕРЕСЧЕТ"));
    EXPECT_TRUE(has("Касса/ПЕРЕСЧЕТ"));
    const TArg kassa(u"касса"_s);
    ASSERT_EQ(CallSlot<TalvekInText>(self, 8, &kassa), TALVEK_S_OK);
    EXPECT_FALSE(has("Касса/ПЕРЕСЧЕТ"));
    EXPECT_FALSE(has("Касса/ЗАКРЫТИЕ"));
    EXPECT_TRUE(has("Архив/ОЧИСТКА"));
    EXPECT_EQ(catalogue.FindItem(u"Касса.ЗАКРЫТИЕ"_s), nullptr);

    // ExecuteText (10): lines passed replace the text; no list, the text runs.
    struct TCase {
        const char* name;
        // Optional, because an empty list and no list are different cases: an empty list still
        // replaces the text, so the run has no statements, while without a list the text is run.
        std::optional<QStringList> lines;
        QString text;
        QStringList boxes;
    } cases[] = {
        {"lines with a statement, empty text", QStringList{u"x = 1"_s}, QString(), {}},
        {"an empty list, a text with a statement", QStringList{}, u"x = 1"_s,
         {u"В процедуре отсутствуют операторы"_s}},
        {"no list", std::nullopt, u"x = 1"_s, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // Built only when the case has lines, and in place. Otherwise a null handle is passed,
        // which is how a library says it has no list.
        std::optional<TList> list;
        if (c.lines) {
            list.emplace();
            H().Get<TWizList>(list->Handle, TALVEK_H_LIST).SetTexts(*c.lines);
        }
        const TArg text(c.text);
        int32_t result = -1;
        EXPECT_EQ(CallSlot<TalvekExecuteText>(self, 10, list ? list->Handle : static_cast<TalvekHandle>(nullptr),
                                              &text, &result),
                  TALVEK_S_OK);
        // The result is 0 in all three cases, the one without statements included, so the message
        // box is what tells that case from the others.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(boxes, c.boxes);
    }
}
