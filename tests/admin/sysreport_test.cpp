// The diagnostic report: the registry of section providers with its
// progress, indentation and failures, the save names, and the providers
// over DAT files, /proc and /sys fixtures and a real Firebird log.
#include "EventLogFixture.h"
#include "../ChildAnswer.h"

#include "admin/SysReport.h"
#include "configbase/ConfigBaseFile.h"
#include "database/RecordSql.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Records what a report tells its progress callback, percents and texts in step. The callback
// holds a pointer to this object, so the object must live as long as the report may still call it;
// setting a new callback ends that need.
struct TProgressSeen {
    std::vector<int> Percents;
    QStringList Texts;
    TReportProgressEvent Callback()
    {
        return [this](quint16 p, const QString& t) {
            Percents.push_back(p);
            Texts << t;
        };
    }
};

// Succeeds without adding a line, so a section registered with it contributes its header alone.
bool Nothing(QStringList&) { return true; }

}  // namespace

// ------------------------------------------------------------------ registry

TEST(SysReport, RegisteringReplacesAndUnregisteringAnAbsentSectionFails)
{
    TSysReport report;
    QString error;
    EXPECT_TRUE(report.RegisterFunction(TEntityLog::elRAMSize, Nothing, error));
    EXPECT_EQ(error, QString());
    // Registering again succeeds and still fills the error text: here the text is a notice, not a
    // sign of failure. The report below has only "second", so the new function took the place of
    // the old one.
    EXPECT_TRUE(report.RegisterFunction(TEntityLog::elRAMSize,
                                        [](QStringList& l) {
                                            l << QStringLiteral("second");
                                            return true;
                                        },
                                        error));
    EXPECT_EQ(error, QStringLiteral("Обработчик уже содержал функцию"));
    QStringList out;
    EXPECT_TRUE(report.GetOptionsReport(out));
    EXPECT_EQ(out, QStringList({QStringLiteral("Объём оперативной памяти"), QStringLiteral("        second")}));

    // The notice from the replacement is still in the string and would spoil the check for an
    // empty text after unregistering.
    error.clear();
    EXPECT_TRUE(report.UnregisterFunction(TEntityLog::elRAMSize, error));
    EXPECT_EQ(error, QString());
    EXPECT_FALSE(report.UnregisterFunction(TEntityLog::elRAMSize, error));
    EXPECT_EQ(error, QStringLiteral("Функции, которую хотели разрегистрировать не существовало."));
}

TEST(SysReport, EmptyRegistryCallsBackOnceAtTheEnd)
{
    TSysReport report;
    TProgressSeen seen;
    report.SetProgressCallback(seen.Callback());
    // Starts with a line already in it, to show that gathering adds to the caller's list and does
    // not clear it.
    QStringList out{QStringLiteral("kept")};
    EXPECT_TRUE(report.GetOptionsReport(out));
    EXPECT_EQ(out, QStringList{QStringLiteral("kept")});
    EXPECT_EQ(seen.Percents, std::vector<int>{100});
    EXPECT_EQ(seen.Texts, QStringList{QStringLiteral("Журналирование завершено успешно")});
}

// With the standard twelve sections each kind reports its own steps; the
// count runs over every registered section, chosen or not.
TEST(SysReport, ProgressOfBothKinds)
{
    TSysReport report;
    QString error;
    // Section values 2 to 13 make the twelve registered sections over which progress is counted.
    for (int s = 2; s <= 13; ++s)
        report.RegisterFunction(TEntityLog(s), Nothing, error);
    // Position n of 12 is reported as 50 * n / 12, cut to a whole number. Kind 0 takes only the
    // first section: 50 / 12 gives 4. Kind 1 takes the other eleven: position 2 gives 8, position
    // 3 gives 12, and so on to 50. The closing 100 comes from the end of gathering.
    const struct {
        int Kind;
        std::vector<int> Percents;
        int Headers;
    } cases[] = {
        {1, {8, 12, 16, 20, 25, 29, 33, 37, 41, 45, 50, 100}, 11},
        {0, {4, 100}, 1},
    };
    for (const auto& c : cases) {
        TProgressSeen seen;
        report.SetProgressCallback(seen.Callback());
        QStringList out;
        EXPECT_TRUE(report.GetReport(c.Kind, out));
        EXPECT_EQ(seen.Percents, c.Percents) << c.Kind;
        // Each section adds nothing but its header here, so the number of lines equals the number
        // of sections chosen.
        EXPECT_EQ(out.size(), c.Headers) << c.Kind;
        EXPECT_EQ(seen.Texts.first(),
                  QStringLiteral("Собираются сведения ") + EntityLog2Human(c.Kind == 1 ? 3 : 2));
    }
    EXPECT_EQ(ScaleProgress(0, 50, 12, 12), 50);
    // 50 * 5 / 12 is 20.83, and the fraction is dropped, not rounded up.
    EXPECT_EQ(ScaleProgress(0, 50, 12, 5), 20);
}

TEST(SysReport, SectionLinesAreIndentedAndJoined)
{
    TSysReport report;
    QString error;
    report.RegisterFunction(TEntityLog::elOSVersion,
                            [](QStringList& l) {
                                // The first line has a break inside and the second one at its end.
                                // Both breaks must vanish, giving "ab" and "Linux 6.1", so that
                                // one added line stays one line of the report.
                                l << QStringLiteral("a\r\nb") << QStringLiteral("Linux 6.1\n");
                                return false;  // the result is not used
                            },
                            error);
    report.RegisterFunction(TEntityLog::elErpSettings,
                            [](QStringList& l) {
                                l << QStringLiteral("x=1");
                                return true;
                            },
                            error);
    QStringList out;
    EXPECT_TRUE(report.GetOptionsReport(out));
    // The settings come first although they were registered second: the order of the sections does
    // not follow the order of registration.
    EXPECT_EQ(out, QStringList({QStringLiteral("Настройки ERP \"Талвек\""), QStringLiteral("        x=1"),
                                QStringLiteral("Версия операционной системы"), QStringLiteral("        ab"),
                                QStringLiteral("        Linux 6.1")}));
}

// An exception of the gathering itself ends it with its line; the lines of
// the failing section stay.
TEST(SysReport, ExceptionEndsTheGatheringWithALine)
{
    // One row throws the program's own Exception, whose text becomes the last line. The other
    // throws a plain int, which has no text to show, so a general message stands in.
    const struct {
        std::function<void()> Throw;
        QString Line;
    } cases[] = {
        {[] { throw Exception(QStringLiteral("сбой")); }, QStringLiteral("сбой")},
        {[] { throw 5; }, QStringLiteral("Неопознанная ошибка в TSysReport::GetAllReport")},
    };
    for (const auto& c : cases) {
        TSysReport report;
        QString error;
        report.RegisterFunction(TEntityLog::elRAMSize,
                                [&c](QStringList& l) {
                                    l << QStringLiteral("before");
                                    c.Throw();
                                    return true;
                                },
                                error);
        report.RegisterFunction(TEntityLog::elSwapSize, Nothing, error);
        TProgressSeen seen;
        report.SetProgressCallback(seen.Callback());
        QStringList out;
        EXPECT_FALSE(report.GetOptionsReport(out));
        // "before" has no indentation, unlike the lines of a section that ended normally: the
        // exception leaves before the indenting is done. The second section's header is missing
        // too, as gathering stops at once.
        EXPECT_EQ(out, QStringList({QStringLiteral("Объём оперативной памяти"), QStringLiteral("before"), c.Line}));
        // With two sections the first reports 50 * 1 / 2 = 25. Neither the 50 of the second nor
        // the final 100 follows.
        EXPECT_EQ(seen.Percents, std::vector<int>{25}) << "no end of gathering reported";
    }
}

TEST(SysReport, NamesAndSaveNames)
{
    // One past the last section value, 13. Such a value yields a message instead of an exception.
    EXPECT_EQ(EntityLog2Human(14), QStringLiteral("EntityLog2Human не содержит определения для переданного значения"));
    EXPECT_EQ(EntityLog2Human(7), QStringLiteral("Настройки ERP \"Талвек\""));
    // The time part reads as hour * 100 + minute without leading zeros: 9:05 gives 905 and 0:07
    // gives just 7. A kind other than 0 and 1, such as 5, gets the UnassignedData prefix.
    const struct {
        int Kind;
        QDateTime At;
        QString Name;
    } cases[] = {
        {1, QDateTime(QDate(2010, 3, 1), QTime(9, 5)), QStringLiteral("UserOptions_20100301_905")},
        {1, QDateTime(QDate(2009, 12, 15), QTime(14, 32)), QStringLiteral("UserOptions_20091215_1432")},
        {0, QDateTime(QDate(2009, 12, 15), QTime(0, 7)), QStringLiteral("Log_20091215_7")},
        {5, QDateTime(QDate(2009, 12, 15), QTime(14, 32)), QStringLiteral("UnassignedData_20091215_1432")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportSaveName(c.Kind, c.At), c.Name);
}

TEST(SysReport, TheProgramReportIsMadeOnceWithTwelveSections)
{
    // The report is shared by the whole process, so one left by an earlier test must go before the
    // check that none exists. With false the getter only looks; with true it creates the report on
    // the first call and returns the same one afterwards.
    FreeKsReport();
    EXPECT_EQ(GetKsReport(false), nullptr);
    TSysReport* report = GetKsReport(true);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->SectionCount(), 12);
    EXPECT_EQ(GetKsReport(true), report);
    EXPECT_THROW(RegisterReportProviders(nullptr), Exception);
    FreeKsReport();
    EXPECT_EQ(GetKsReport(false), nullptr);
}

// ----------------------------------------------------------------- providers

TEST(SysReportProviders, FailingProviderWritesOneLine)
{
    // The exception decides the wording: an Exception passes its text on, while a
    // std::runtime_error gets a general phrase and its own "x" is not shown. In both cases the
    // result turns false.
    const struct {
        std::function<void()> Throw;
        QString Line;
        bool Result;
    } cases[] = {
        {[] {}, QString(), true},
        {[] { throw Exception(QStringLiteral("нет файла")); }, QStringLiteral("LogFunc_Example: нет файла"), false},
        {[] { throw std::runtime_error("x"); },
         QStringLiteral("LogFunc_Example: Произошло необработанное исключение"), false},
    };
    for (const auto& c : cases) {
        QStringList lines;
        EXPECT_EQ(CallLogFunc(lines,
                              [&c](QStringList& l) {
                                  l << QStringLiteral("written");
                                  c.Throw();
                                  return true;
                              }),
                  c.Result);
        // The line written before the throw must survive, with the error line after it.
        QStringList expected{QStringLiteral("written")};
        if (!c.Line.isEmpty())
            expected << c.Line;
        EXPECT_EQ(lines, expected);
    }
}

TEST(SysReportProviders, DatFileProperties)
{
    QTemporaryDir dir;
    // The file is closed when the helper returns and its QFile is destroyed, so the bytes are on
    // hand for the reader that opens the path next.
    const auto write = [&dir](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const struct {
        const char* Name;
        QByteArray Bytes;
        QString Error;
    } cases[] = {
        {"short.dat", QByteArray("CB\x02", 3), QStringLiteral("TestDatFile(): Ошибка: Не могу прочитать заголовок dat-файла")},
        {"notcb.dat", QByteArray::fromHex("58590200000100000000"),
         QStringLiteral("TestDatFile(): Ошибка: Файл разрушен или это не dat-файл")},
        {"old.dat", QByteArray::fromHex("43420100000100000000"),
         QStringLiteral("TestDatFile(): Ошибка: Файл имеет старую версию")},
    };
    for (const auto& c : cases) {
        const QString path = write(c.Name, c.Bytes);
        QStringList lines;
        quint8 version = 0;
        QString sign;
        int block = 0;
        EXPECT_FALSE(GetDatFileProp(path, version, sign, block, lines));
        // Two lines are expected for each failure: the reason from the validity test, then the
        // path from GetDatFileProp itself.
        EXPECT_EQ(lines, QStringList({c.Error, QStringLiteral("GetDatFileProp: ") + path +
                                                   QStringLiteral(" не прошёл тест валидности.")}));
    }
    // Version 86, type "TB", block 256.
    const QString path = write("sound.dat", QByteArray::fromHex("43420200000100000000") + QByteArray("\x56TB", 3));
    QStringList lines;
    quint8 version = 0;
    QString sign;
    int block = 0;
    EXPECT_TRUE(GetDatFileProp(path, version, sign, block, lines));
    EXPECT_EQ(lines, QStringList());
    EXPECT_EQ(version, 86);
    EXPECT_EQ(sign, QStringLiteral("TB"));
    EXPECT_EQ(block, 256);

    // A header without the version byte, a missing file, no name.
    const QString headerOnly = write("header.dat", QByteArray::fromHex("43420200000100000000"));
    lines.clear();
    EXPECT_FALSE(GetDatFileProp(headerOnly, version, sign, block, lines));
    EXPECT_EQ(lines, QStringList{QStringLiteral("GetDatFileProp: ошибка при чтении версии dat-файла ") + headerOnly});
    lines.clear();
    EXPECT_FALSE(GetDatFileProp(dir.filePath(QStringLiteral("none.dat")), version, sign, block, lines));
    EXPECT_EQ(lines.first(), QStringLiteral("TestDatFile(): Ошибка при открытии файла"));
    lines.clear();
    // A name made only of spaces counts as no name, and no attempt to open it is reported.
    EXPECT_FALSE(GetDatFileProp(QStringLiteral("  "), version, sign, block, lines));
    EXPECT_EQ(lines, QStringList{QStringLiteral("GetDatFileProp: не указан путь.")});

    // A pipe under a DAT file's name is told at once, never waited on: in a
    // child that a wait cannot hold.
    const QString pipe = dir.filePath(QStringLiteral("pipe.dat"));
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // here does.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // If the call does block, the alarm ends the child by a signal after 60 seconds. WIFEXITED is
    // then false and the test fails with the signal number instead of hanging.
    const TChildAnswer child = AnswerOfAChild([&] {
        ::alarm(60);
        QStringList told;
        const bool read = GetDatFileProp(pipe, version, sign, block, told);
        // Folds the result and the lines into one string, since only bytes come back from the
        // child. A wrong success would show as a leading "read|".
        return ((read ? QStringLiteral("read|") : QString()) + told.join(QLatin1Char('|'))).toUtf8();
    });
    ASSERT_TRUE(WIFEXITED(child.Status)) << "ended by signal " << WTERMSIG(child.Status);
    EXPECT_EQ(QString::fromUtf8(child.Answer),
              QStringLiteral("GetDatFileProp: ") + pipe + QStringLiteral(": Это канал, а не файл."));
}

TEST(SysReportProviders, SmallTexts)
{
    // With no bytes given, the text is still a full address of six zero pairs.
    EXPECT_EQ(MacAddressText(nullptr, 0), QStringLiteral("00-00-00-00-00-00"));
    const quint8 mac[] = {0x00, 0x1a, 0x2B, 0xff, 0x09, 0xa0};
    EXPECT_EQ(MacAddressText(mac, 6), QStringLiteral("00-1A-2B-FF-09-A0"));
    // One byte short of a megabyte gives 0, so part megabytes are dropped.
    EXPECT_EQ(BytesToMegabytes(1048575), 0);
    // The product is 2 to the power 34, too large for a 32-bit int, hence the cast on the first
    // factor.
    EXPECT_EQ(BytesToMegabytes(quint64(16) * 1024 * 1048576 + 5), 16384);
    // The decimal sign follows the default locale, which is shared by the whole process. It is set
    // to C again below, both for the last check and so that later tests do not inherit the comma.
    QLocale::setDefault(QLocale(QLocale::Russian));
    EXPECT_EQ(CpuSpeedText(0), QStringLiteral("0,00"));
    // The values fit rounding to four significant digits before two decimals are printed:
    // 2893.4531 becomes 2893 and 799.876 becomes 799.9.
    EXPECT_EQ(CpuSpeedText(2893.4531), QStringLiteral("2893,00"));
    EXPECT_EQ(CpuSpeedText(799.876), QStringLiteral("799,90"));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(CpuSpeedText(2893.4531), QStringLiteral("2893.00"));
}

// The secrets of section 7 never reach the report.
TEST(SysReportProviders, SecretMarks)
{
    // Either the designation or the name is enough: kfg_MailPwd is caught by the first, kfg_mail
    // by "Пароль" in the second. Letter case does not matter, as "SECRET" and "Token" show.
    const struct {
        const char* Designation;
        const char* Name;
        bool Secret;
    } cases[] = {
        {"kfg_MailPwd", "Почта", true},    {"kfg_mail", "Пароль почты", true}, {"cfg_ApiKey", "Ключ API", true},
        {"kfg_tok", "Token сервиса", true}, {"kfg_sec", "SECRET", true},       {"kfg_Password", "x", true},
        {"kfg_perd", "Период", false},      {"kfg_ot_p", "Отчетный период", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSecretParameter(QString::fromUtf8(c.Designation), QString::fromUtf8(c.Name)), c.Secret)
            << c.Designation;
    // Here a telling word is followed by "=" or ":", with or without spaces between. In the next
    // list "password.txt" has the word but no such sign, so it is left alone.
    for (const char* value : {"DSN=base;UID=sa;PWD=x", "Server=h; Password = x", "пароль: x", "api_key=1"})
        EXPECT_TRUE(HoldsSecret(QString::fromUtf8(value))) << value;
    for (const char* value : {"2024", "Ключевые слова", "C:\\Talvek\\password.txt"})
        EXPECT_FALSE(HoldsSecret(QString::fromUtf8(value))) << value;
}

TEST(SysReportProviders, LoginAsMacroValue)
{
    EXPECT_EQ(LogQueryLogin(QStringLiteral("ivanov")), QStringLiteral("ivanov"));
    // Each sample has one piece that could end or alter quoted SQL text: a quote of either kind, a
    // semicolon, or the start of a comment. The login is refused, not escaped.
    for (const char* bad : {"iv'anov", "a;b", "a--", "a/*b", "a\"b"})
        EXPECT_THROW((void)LogQueryLogin(QString::fromUtf8(bad)), Exception) << bad;
}

// Lets a test point the process-wide source paths at files of its own. The constructor copies the
// current paths and the destructor puts them back, even when a test stops at a failed assertion.
class SysReportSourcesTest : public ::testing::Test {
protected:
    SysReportSourcesTest() : m_saved(SysReportSources()) {}
    ~SysReportSourcesTest() override { SysReportSources() = m_saved; }
    QString Write(const QString& name, const QByteArray& text)
    {
        const QString path = Dir.filePath(name);
        // Names such as net/eth0/address need their folders made first; opening a file for writing
        // does not create them.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    QTemporaryDir Dir;

private:
    TSysReportSources m_saved;
};

TEST_F(SysReportSourcesTest, MemoryProcessorAndInterfaces)
{
    // The kilobytes are divided by 1024 and cut: 16316412 gives 15933, 2097148 gives 2047 and
    // 1048576 gives exactly 1024.
    SysReportSources().MemInfo = Write(QStringLiteral("meminfo"),
                                       "MemTotal:       16316412 kB\nMemFree:  1 kB\nSwapTotal:       2097148 kB\n"
                                       "SwapFree:        1048576 kB\n");
    SysReportSources().CpuInfo =
        Write(QStringLiteral("cpuinfo"), "processor\t: 0\nmodel name\t: Test CPU @ 2.00GHz\ncpu MHz\t\t: 2000.000\n");
    Write(QStringLiteral("net/eth0/address"), "00:1a:2b:ff:09:a0\n");
    Write(QStringLiteral("net/eth0/mtu"), "1500\n");
    Write(QStringLiteral("net/eth0/speed"), "10000\n");
    Write(QStringLiteral("net/lo/address"), "00:00:00:00:00:00\n");
    Write(QStringLiteral("net/lo/mtu"), "65536\n");
    // An empty speed file must read as 0, as the last expected line for lo shows.
    Write(QStringLiteral("net/lo/speed"), "");
    SysReportSources().NetFolder = Dir.filePath(QStringLiteral("net"));

    QStringList lines;
    GetRAMSizeImpl(lines);
    GetSwapSizeImpl(lines);
    EXPECT_EQ(lines, QStringList({QStringLiteral("15933 Mb"),
                                  QStringLiteral("Всего файл подкачки: 2047 Mb, доступно: 1024 Mb")}));
    lines.clear();
    GetNetworkInterfacesImpl(lines);
    // One line for each fact, as the window shows them.
    EXPECT_EQ(lines, QStringList({QStringLiteral("0.eth0"), QStringLiteral("MAC 00-1A-2B-FF-09-A0"),
                                  QStringLiteral("Максимальная длина сегмента: 1500"),
                                  QStringLiteral("Номинальная скорость интерфейса: 10000 Mбит/с"),
                                  QStringLiteral("1.lo"), QStringLiteral("MAC 00-00-00-00-00-00"),
                                  QStringLiteral("Максимальная длина сегмента: 65536"),
                                  QStringLiteral("Номинальная скорость интерфейса: 0 Mбит/с")}));
    lines.clear();
    GetCPUSpeedImpl(lines);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Test CPU @ 2.00GHz"));
    // Only the start and the end of this line are fixed; the number between them may differ from
    // run to run.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Real CPU Speed (test): "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" Mhz")));

    // Missing sources give zeros, never an exception.
    SysReportSources().MemInfo = Dir.filePath(QStringLiteral("none"));
    lines.clear();
    GetRAMSizeImpl(lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("0 Mb")});
    SysReportSources().NetFolder = Dir.filePath(QStringLiteral("none"));
    lines.clear();
    GetNetworkInterfacesImpl(lines);
    // With no folder to list, the result is one empty line and not an empty list.
    EXPECT_EQ(lines, QStringList{QString()});
}

// ------------------------------------------------------- on a real database

namespace {

// The login can be changed in the middle of a test through Value; the next call of Login returns
// the new one.
class TFixedLogin : public ICurrentLogin {
public:
    QString Login() override { return Value; }
    QString Value = QStringLiteral("IVANOV");
};

}  // namespace

class SysReportDbTest : public EventLogDbTest {
protected:
    // Builds a query file holding GET_SYS_LOG, bound to the alias of the test database, and closes
    // it before the providers are pointed at its folder. EXPECT is used because the ASSERT macros
    // return from the function, which a constructor does not allow.
    SysReportDbTest()
    {
        TConfigBaseFile base;
        EXPECT_TRUE(base.Create(m_dir.filePath(QStringLiteral("QUERCOMM.DAT")), 256));
        TQueryInfo query;
        query.Alias = QStringLiteral("GET_SYS_LOG");
        query.DbAlias = Db.Alias;
        query.SQL = QStringLiteral("SELECT CAPTION, MESSAGE FROM CFG_SYSLOG WHERE USER_NAME = '%s' ORDER BY CAPTION");
        // One macro parameter for the single %s in the text, which takes the login.
        query.MacroParams.Add();
        query.SaveToBase(base);
        base.SetVersion(86, QStringLiteral("QR"));
        base.Close();
        m_folder.QueryDatFolder = m_dir.path() + u'/';
    }
    TFixedLogin Login;

private:
    QTemporaryDir m_dir;
    TQueryDatFolder m_folder;
    // The scopes come after the objects they point to, so they are destroyed before them.
    TServiceScope<TQueryDatFolder> m_folderScope{&m_folder};
    TServiceScope<ICurrentLogin> m_loginScope{&Login};
};

TEST_F(SysReportDbTest, OperationsLogBetweenItsDashLines)
{
    Db.Exec("INSERT INTO CFG_SYSLOG (CAPTION, USER_NAME, MESSAGE) VALUES ('Вход', 'IVANOV', 'ok')");
    // A NULL message must still give its "MESSAGE: " label with nothing after it. The row of
    // PETROV below must not appear at all.
    Db.Exec("INSERT INTO CFG_SYSLOG (CAPTION, USER_NAME, MESSAGE) VALUES ('Выход', 'IVANOV', NULL)");
    Db.Exec("INSERT INTO CFG_SYSLOG (CAPTION, USER_NAME, MESSAGE) VALUES ('Чужое', 'PETROV', 'x')");
    QStringList lines;
    EXPECT_TRUE(CallLogFunc(lines, GetOperationsLogImpl));
    EXPECT_EQ(lines, QStringList({QStringLiteral("-------------- Журнал операций  -------------"),
                                  QStringLiteral("CAPTION: Вход"), QStringLiteral("MESSAGE: ok"), QString(),
                                  QStringLiteral("CAPTION: Выход"), QStringLiteral("MESSAGE: "), QString(),
                                  QStringLiteral("-------------- Конец журнала операций -------------")}));

    // A login that would end the quoted text never reaches the query.
    Login.Value = QStringLiteral("x' OR '1'='1");
    lines.clear();
    EXPECT_FALSE(CallLogFunc(lines, GetOperationsLogImpl));
    // One line precedes the error: gathering stopped before any record or the closing dash line
    // was written.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("LogFunc_Example: Имя пользователя"))) << lines[1].toStdString();
}

TEST_F(SysReportDbTest, SettingsListHidesSecrets)
{
    OpenOrFail();
    // Each parameter tests a different road: this one is shown, the next is hidden by its name,
    // cfg_token by its designation, and kfg_link by its value, which contains "PWD=".
    TDescript period(QStringLiteral("kfg_perd"), QStringLiteral("Период"), cfgText, false, QString());
    TDescript password(QStringLiteral("kfg_smtp"), QStringLiteral("Пароль SMTP"), cfgText, false, QString());
    TDescript token(QStringLiteral("cfg_token"), QStringLiteral("Доступ"), cfgText, false, QString());
    TDescript link(QStringLiteral("kfg_link"), QStringLiteral("Строка подключения"), cfgText, false, QString());
    // Kept in a variable so that the result of the registration lives to the end of the test; the
    // four descriptions are declared earlier and so outlive it.
    const auto registered = RegisterLocal({&period, &password, &token, &link});
    SetParam(QStringLiteral("kfg_perd"), QStringLiteral("2024"));
    SetParam(QStringLiteral("kfg_smtp"), QStringLiteral("s3cr3t"));
    SetParam(QStringLiteral("cfg_token"), QStringLiteral("abc123"));
    SetParam(QStringLiteral("kfg_link"), QStringLiteral("DSN=erp;UID=sa;PWD=s3cr3t"));
    QStringList lines;
    GetErpSettingsImpl(lines);
    EXPECT_EQ(lines, QStringList({QStringLiteral("Период=2024"), QStringLiteral("Пароль SMTP=<скрыто>"),
                                  QStringLiteral("Доступ=<скрыто>"), QStringLiteral("Строка подключения=<скрыто>")}));
    // The same text sits in two of the values, as a whole and inside the connection string, so
    // this catches a leak from either, whatever the layout of the lines.
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("s3cr3t")));
}
