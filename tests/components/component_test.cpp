// The component framework: reference counts, the error-text protocol both
// ways, the holders, and loading a component library in every way it can
// fail, each time with the library freed again.
#include "common/Service.h"
#include "components/Component.h"
#include "components/FastReport.h"
#include "platform/DllFunc.h"
#include "platform/SystemError.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <dlfcn.h>

using namespace TalvekComponent;

namespace {

// A library's object that fails and answers no IErrorInfo, or one whose
// GetDescription itself fails.
struct TForeign {
    // Must stay the first member: the functions below get a pointer to it and cast it back to the
    // whole TForeign.
    TalvekObject Abi;
    // Starts at 1 for the reference held by whoever made the object, so a balanced use ends at 1
    // again.
    int Count = 1;
    // Decides whether a query for IErrorInfo is answered, and then with g_failingInfo.
    bool ErrorInfo = false;
};

// Declared ahead of its body to break a circle: the slot table needs its address, g_failingInfo
// needs the table, and the body needs g_failingInfo.
TalvekResult ForeignQueryInterface(TalvekObject* self, const TalvekGuid* iid, TalvekObject** out);
int32_t ForeignAddRef(TalvekObject* self)
{
    return ++reinterpret_cast<TForeign*>(self)->Count;
}
// Only counts and never deletes, since these objects are local or static; a test can still read
// Count afterwards.
int32_t ForeignRelease(TalvekObject* self)
{
    return --reinterpret_cast<TForeign*>(self)->Count;
}
TalvekResult FailingDescription(TalvekObject*, TalvekText*)
{
    return TALVEK_E_FAIL;
}
// Position is meaning here: callers reach a function by its slot number. The three basic
// operations take slots 0 to 2, and slot 3 is where GetDescription is called on an error
// information object.
const TalvekSlot kForeignSlots[] = {reinterpret_cast<TalvekSlot>(&ForeignQueryInterface),
                                    reinterpret_cast<TalvekSlot>(&ForeignAddRef),
                                    reinterpret_cast<TalvekSlot>(&ForeignRelease),
                                    reinterpret_cast<TalvekSlot>(&FailingDescription)};
// One static object serves every query, so a missing Release would show as a count above 1.
TForeign g_failingInfo{{kForeignSlots}};
TalvekResult ForeignQueryInterface(TalvekObject* self, const TalvekGuid* iid, TalvekObject** out)
{
    if (reinterpret_cast<TForeign*>(self)->ErrorInfo && SameGuid(*iid, IID_IErrorInfo)) {
        // The reference is taken for the caller before the pointer is handed out, and the caller
        // has to release it.
        ++g_failingInfo.Count;
        *out = &g_failingInfo.Abi;
        return TALVEK_S_OK;
    }
    *out = nullptr;
    return TALVEK_E_NOINTERFACE;
}

// Reads the collected error text the way a library would, through the interface and slot 3.
// Reading empties the text, so a second call in a row gives an empty string.
QString Description(TalvekObject* object)
{
    TInterfacePtr<IErrorInfo> info;
    EXPECT_EQ(QueryInterfaceOf(object, IID_IErrorInfo, info.ReleaseAndGetAddress()), TALVEK_S_OK);
    TalvekText text{};
    EXPECT_EQ(CallSlot<TalvekErrorInfoGetDescription>(info.Get(), 3, &text), TALVEK_S_OK);
    return TakeLibraryText(text);
}

// Stands in for the program's help: it keeps each request as one string "file command data" and
// answers with Opens, so a test can play both a missing and an opened file.
class TRecordingHelp : public IComponentHelp {
public:
    bool OpenHelp(const QString& file, int command, qint64 data) override
    {
        Calls << QStringLiteral("%1 %2 %3").arg(file).arg(command).arg(data);
        return Opens;
    }
    QStringList Calls;
    bool Opens = false;
};

bool LibraryLoaded(const QString& file)
{
    const QString path = PluginFolder() + u'/' + file;
    // RTLD_NOLOAD loads nothing and gives a handle only if the library is already in the process.
    // Such a handle adds a reference, so it must be closed again, or the check itself would keep
    // the library loaded.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

}  // namespace

TEST(ComponentFramework, QueryInterfaceAnswersInTheOrderOfItsRules)
{
    // The error text outlives a single object and test, so what earlier failures left behind is
    // cleared first.
    ClearComponentErrorText();
    // Begins with a count of 1 and destroys itself on its last release, so the test never deletes
    // it.
    auto* application = new TApplication;
    TalvekObject* self = application->Interface();

    // The null pointer is caught before anything else: no reference is taken and no error text is
    // left.
    EXPECT_EQ(QueryInterfaceOf(self, IID_IApplication, nullptr), TALVEK_E_POINTER);
    EXPECT_EQ(application->RefCount(), 1) << "a null out touches nothing";
    EXPECT_TRUE(GetComponentErrorText().isEmpty());

    TalvekObject* unknown = nullptr;
    EXPECT_EQ(QueryInterfaceOf(self, IID_IUnknown, &unknown), TALVEK_S_OK);
    EXPECT_EQ(unknown, self);
    EXPECT_EQ(application->RefCount(), 2);
    ReleaseOf(unknown);

    TalvekObject* none = self;
    const TalvekGuid other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // A refused interface leaves its message in the error text, which the two objects below then
    // compete for.
    EXPECT_EQ(QueryInterfaceOf(self, other, &none), TALVEK_E_NOINTERFACE);
    EXPECT_EQ(GetComponentErrorText(), "Запрошеный интерфейс не поддерживается.");

    // Each IErrorInfo is a fresh object; one read empties the text.
    TalvekObject* first = nullptr;
    TalvekObject* second = nullptr;
    ASSERT_EQ(QueryInterfaceOf(self, IID_IErrorInfo, &first), TALVEK_S_OK);
    ASSERT_EQ(QueryInterfaceOf(self, IID_IErrorInfo, &second), TALVEK_S_OK);
    EXPECT_NE(first, second);
    EXPECT_EQ(application->RefCount(), 1) << "the error information is an object of its own";
    TalvekText text{};
    CallSlot<TalvekErrorInfoGetDescription>(first, 3, &text);
    EXPECT_EQ(TakeLibraryText(text), "Запрошеный интерфейс не поддерживается.");
    // The second object was made before the text was read and still finds nothing: the text is
    // fetched at the call, not kept in the object.
    CallSlot<TalvekErrorInfoGetDescription>(second, 3, &text);
    EXPECT_EQ(TakeLibraryText(text), "");
    EXPECT_EQ(ReleaseOf(first), 0);
    EXPECT_EQ(ReleaseOf(second), 0);

    EXPECT_EQ(ReleaseOf(self), 0) << "the last release destroys";
}

TEST(ComponentFramework, FailedOfferedOperationsCollectTheirMessagesUntilRead)
{
    ClearComponentErrorText();
    // Guarded turns whatever is thrown into a result code and adds a message. A plain exception
    // becomes "unexpected", a component exception keeps its own code, a thrown int gets a general
    // message, and bad_alloc has a code for itself.
    EXPECT_EQ(Guarded([]() -> TalvekResult { throw Exception("Первая"); }), TALVEK_E_UNEXPECTED);
    EXPECT_EQ(Guarded([]() -> TalvekResult { throw EComponentException("Вторая", TALVEK_E_QUERY_EXISTS); }),
              TALVEK_E_QUERY_EXISTS);
    EXPECT_EQ(Guarded([]() -> TalvekResult { throw 42; }), TALVEK_E_UNEXPECTED);
    EXPECT_EQ(Guarded([]() -> TalvekResult { throw std::bad_alloc(); }), TALVEK_E_OUTOFMEMORY);
    auto* application = new TApplication;
    // The four messages come out in the order of the failures, one to a line.
    EXPECT_EQ(Description(application->Interface()),
              "Первая\nВторая\nНеизвестная ошибка.\nНедостаточно памяти.");
    EXPECT_EQ(Description(application->Interface()), "");
    application->Release();
}

TEST(ComponentFramework, AFailedLibraryCallRaisesWithTheLibrarysDescription)
{
    struct TCase {
        const char* Name;
        TalvekObject* Object;
        QString Text;
    };
    // Answers no query for error information, so the call can report nothing but a general
    // message.
    TForeign silent{{kForeignSlots}};
    TForeign failing{{kForeignSlots}};
    // Now the query succeeds and hands out g_failingInfo, whose GetDescription fails: the second
    // way to end up without a description.
    failing.ErrorInfo = true;
    auto* ours = new TApplication;
    // Only our own application object offers this text, so it has to appear in the third case and
    // in neither of the others.
    SetComponentErrorText("Файл занят");
    const TCase cases[] = {
        {"no IErrorInfo", &silent.Abi, "Не удалось получить информацию об ошибке (-2147467259)."},
        {"GetDescription fails", &failing.Abi, "Ошибка при получении информации об ошибке (-2147467259)."},
        {"the framework's own text", ours->Interface(), "Файл занят"},
    };
    for (const TCase& c : cases) {
        try {
            CheckComponentResult(c.Object, TALVEK_E_FAIL);
            ADD_FAILURE() << c.Name;
        } catch (const EComponentException& e) {
            EXPECT_EQ(e.Message(), c.Text) << c.Name;
            EXPECT_EQ(e.Code(), TALVEK_E_FAIL) << c.Name;
        }
    }
    // TALVEK_S_FALSE is a success code too; it comes back unchanged for the caller to tell apart.
    EXPECT_EQ(CheckComponentResult(&silent.Abi, TALVEK_S_FALSE), TALVEK_S_FALSE) << "a success passes";
    // The query raised the count to 2, and it has to be back at 1 although GetDescription failed.
    EXPECT_EQ(g_failingInfo.Count, 1) << "the error information was released";
    ours->Release();
}

TEST(ComponentFramework, HoldersCountOnceAndReleaseOnce)
{
    auto* application = new TApplication;
    {
        // A holder made from a raw pointer takes a reference of its own: the count goes from 1 to
        // 2.
        TInterfacePtr<IApplication> holder(application->Interface());
        EXPECT_EQ(application->RefCount(), 2);
        // Assigning the pointer already held must neither add a reference nor drop the one it has.
        holder.Assign(application->Interface());
        EXPECT_EQ(application->RefCount(), 2) << "its own pointer again";
        TInterfacePtr<IApplication> copy(holder);
        EXPECT_EQ(application->RefCount(), 3);
        // Release also clears the pointer, so the destructor of copy does not release a second
        // time and only holder's reference goes at the end of the block.
        copy.Release();
        EXPECT_EQ(copy.Get(), nullptr);
        EXPECT_EQ(application->RefCount(), 2);
    }
    EXPECT_EQ(application->RefCount(), 1);
    application->Release();
}

TEST(ComponentFramework, ShowHelpOpensTheProgramsHelpFile)
{
    TRecordingHelp help;
    // The service holds the address of a local object, so it is unregistered again before the test
    // returns.
    TService<IComponentHelp>::Register(&help);
    auto* application = new TApplication;
    // Neither 0 nor 1, so a call that leaves the answer unwritten is noticed.
    uint8_t shown = 7;
    // The null file name selects the program's own help file, as the recorded call shows. The
    // result is success even though nothing opened; that is told through shown alone.
    EXPECT_EQ(CallSlot<TalvekApplicationShowHelp>(application->Interface(), 4, nullptr, 15, 1001, &shown),
              TALVEK_S_OK);
    EXPECT_EQ(shown, 0) << "the file is missing: the lender told the user";
    EXPECT_EQ(help.Calls, QStringList{"..\\help\\Talvek2.chm 15 1001"});
    help.Opens = true;
    CallSlot<TalvekApplicationShowHelp>(application->Interface(), 4, nullptr, 1, 0, &shown);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(CallSlot<TalvekApplicationShowHelp>(application->Interface(), 4, nullptr, 1, 0,
                                                  static_cast<uint8_t*>(nullptr)),
              TALVEK_E_POINTER);
    void* app = nullptr;
    EXPECT_EQ(CallSlot<TalvekApplicationGetApplication>(application->Interface(), 3, &app), TALVEK_S_OK);
    EXPECT_NE(app, nullptr);
    application->Release();
    TService<IComponentHelp>::Unregister(&help);
}

TEST(ComponentFramework, TextsFromALibraryAreCheckedAsUtf8)
{
    // The byte 0xFF cannot occur in UTF-8, so these two bytes are refused whatever follows them.
    const char bad[] = "\xff\xfe";
    const TalvekText text{bad, 2, nullptr};
    EXPECT_THROW(FromLibraryText(&text), Exception);
    // The stated length is one above the limit while the buffer is tiny, so the length has to be
    // refused before the bytes are read.
    const TalvekText tooLong{bad, MaxLibraryText + 1, nullptr};
    EXPECT_THROW(FromLibraryText(&tooLong), Exception);
    // Kept in a named variable, since the text lent from it on the next line needs these bytes to
    // stay alive.
    const QByteArray good = QStringLiteral("Отчет").toUtf8();
    const TalvekText fine = LendText(good);
    EXPECT_EQ(FromLibraryText(&fine), "Отчет");
}

TEST(ComponentFramework, EveryFailedLoadSaysWhyAndFreesTheLibrary)
{
    auto* application = new TApplication;
    const QString missing = QStringLiteral("Не могу загрузить 'TalvekGone.dll'.\n") + SystemErrorText(ENOENT);
    const QString initFail = QStringLiteral("Ошибка при инициализации компонента: Нет лицензии на компонент");
    struct TCase {
        const char* Library;
        const char* File;
        QString Text;
    };
    // File is empty where no library gets loaded and there is nothing to look for afterwards. The
    // second case names an existing library through a path, which is refused all the same. Text
    // needs to be only the start of the message, as the system's own wording may follow.
    const TCase cases[] = {
        {"TalvekGone.dll", "", missing},
        {"../tc_ok.dll", "", "Не могу загрузить '../tc_ok.dll'.\n"},
        {"tc_noentry.dll", "libtc_noentry.so",
         "Не найдена точка входа в библиотеке 'tc_noentry.dll'.Возможно файл поврежден или не явлется компонентом "
         "ERP системы Талвек."},
        {"tc_refuse.dll", "libtc_refuse.so",
         "Не удалось загрузить компонент из библиотеки 'tc_refuse.dll'. Возможно компонент не совместим с данной "
         "версией модуля '" + ApplicationTitle() + "'."},
        {"tc_null.dll", "libtc_null.so",
         "Не удалось загрузить компонент из библиотеки 'tc_null.dll'. Возможно компонент не совместим с данной "
         "версией модуля '" + ApplicationTitle() + "'."},
        {"tc_initfail.dll", "libtc_initfail.so", initFail},
    };
    for (const TCase& c : cases) {
        try {
            // A constructor that throws never gets its destructor run, so it has to free the
            // library itself; the check after the catch proves that it did.
            TComponentWrapper wrapper(QString::fromUtf8(c.Library), application->Interface());
            ADD_FAILURE() << c.Library;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(c.Text)) << c.Library << ": " << e.Message().toStdString();
        }
        if (*c.File)
            EXPECT_FALSE(LibraryLoaded(QString::fromUtf8(c.File))) << c.Library;
    }
    {
        // The name in capitals still finds libtc_ok.so, so case does not matter in a library name.
        TComponentWrapper wrapper(QStringLiteral("TC_OK.DLL"), application->Interface());
        EXPECT_NE(wrapper.Component(), nullptr);
        EXPECT_TRUE(LibraryLoaded("libtc_ok.so"));
    }
    EXPECT_FALSE(LibraryLoaded("libtc_ok.so")) << "the component first, then the library";
    // Neither the failed loads nor the good one may keep a reference to the application.
    EXPECT_EQ(application->RefCount(), 1);
    application->Release();
}

TEST(ComponentFramework, TheEngineLoaderNamesEachFailure)
{
    // The common end of three of the messages. A library that cannot be loaded and one that
    // describes its own failure are reported without it.
    const QString impossible = QStringLiteral("'.\nПостроение отчетов FastReport невозможно.");
    struct TCase {
        const char* Library;
        QString Text;
    };
    const TCase cases[] = {
        {"TalvekGone.dll", QStringLiteral("Не могу загрузить 'TalvekGone.dll'.\n") + SystemErrorText(ENOENT)},
        {"tc_noentry.dll", "Не найдена функция 'GetClassObject' в библиотеке 'tc_noentry.dll" + impossible},
        {"tc_null.dll", "Не удалось инициализировать компонент 'FastReport' из библиотеки 'tc_null.dll" + impossible},
        {"tc_initfail.dll", "Нет лицензии на компонент"},
        {"tc_ok.dll", "Не удалось получить объект класса 'FastReport' из библиотеки 'tc_ok.dll" + impossible},
    };
    for (const TCase& c : cases) {
        TFastReport report(nullptr);
        try {
            report.Load(QString::fromUtf8(c.Library));
            ADD_FAILURE() << c.Library;
        } catch (const Exception& e) {
            // Compared whole, unlike the component loader's messages above.
            EXPECT_EQ(e.Message(), c.Text) << c.Library;
        }
        EXPECT_FALSE(report.IsLoaded()) << c.Library;
        report.Unload();  // twice is harmless
    }
    // This library loads well and lacks only the wanted class, so it is the case where a loader
    // could most easily leave it in memory.
    EXPECT_FALSE(LibraryLoaded("libtc_ok.so"));
}
