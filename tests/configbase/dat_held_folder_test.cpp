// The DAT store's steps after it walked a name go through the folder it
// found: another user who swaps a folder on the path for his link to the
// user's home, before any of the store's changes to disk, changes nothing
// there: the write completes in the folder walked, the user's home files
// and another file's stopped save stay as they were. A file of several
// names is never saved by one of them.
#include "../FolderSwap.h"
#include "DatTestUtil.h"
#include "common/WaitBox.h"
#include "configbase/DatJournal.h"
#include "configbase/DatLock.h"
#include "platform/NameWalk.h"

#include <QFileInfo>

#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString Saved = QStringLiteral("сохранено");

// Leaves a stopped save beside the user's home file: a child as the user
// ends at the first write of the file itself, its journal on disk.
void LeaveStoppedSave(const QString& path)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const gid_t group = TFolderSwapScene::User;
        if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(TFolderSwapScene::User) != 0)
            ::_exit(2);
        TMessageBoxPresenterScope quiet{[](const TMessageBoxRequest&) { return IDOK; }};
        TDatDiskFaults stop([&](TDatDiskOp op, const QString& at) {
            if (op == TDatDiskOp::Write && at == path)
                ::_exit(0);
            return 0;
        });
        try {
            TConfigBaseFile base;
            if (base.Open(path, false, QString(), 0))
                WriteText(base, QStringLiteral("не сохранено"));
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(Dat::HotJournal(QFile::encodeName(path + QStringLiteral("-journal"))));
}

struct TSwapCase {
    const char* Name;
    bool HotJournalAtHome;
    // The write, as the user, of the file in his folder.
    std::function<bool(const QString& path)> Write;
};

const TSwapCase SwapCases[] = {
    {"a DAT made new", false,
     [](const QString& path) {
         TConfigBaseFile base;
         return base.Create(path, 256) && WriteText(base, Saved);
     }},
    {"a DAT made new over another DAT's stopped save", true,
     [](const QString& path) {
         TConfigBaseFile base;
         return base.Create(path, 256) && WriteText(base, Saved);
     }},
    {"a DAT saved with another DAT's stopped save in the folder swapped to", true,
     [](const QString& path) {
         TConfigBaseFile base;
         return base.Open(path, false, QString(), 0) && WriteText(base, Saved);
     }},
};

} // namespace

TEST(DatHeldFolder, AFolderSwappedBeforeAnyStepChangesNothingOutsideTheFolderWalked)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's link is made by the superuser";
    for (const TSwapCase& c : SwapCases) {
        SCOPED_TRACE(c.Name);
        const auto scene = [&c] {
            auto s = std::make_unique<TFolderSwapScene>();
            MakeUsersDat(s->Home + QStringLiteral("/CUR.DAT"), QStringLiteral("дома"));
            MakeUsersDat(s->Proj + QStringLiteral("/CUR.DAT"), QStringLiteral("в проекте"));
            if (c.HotJournalAtHome)
                LeaveStoppedSave(s->Home + QStringLiteral("/CUR.DAT"));
            return s;
        };
        int steps = 0;
        {
            const auto s = scene();
            const QList<QByteArray> answer =
                TFolderSwapScene::RunAsUser(*s, 0, [&] { return c.Write(s->Proj + QStringLiteral("/CUR.DAT")); })
                    .split('\n');
            ASSERT_GE(answer.size(), 2);
            ASSERT_EQ(answer[1], "ok") << answer.join('\n').toStdString();
            steps = answer[0].toInt();
            ASSERT_GT(steps, 3);
        }
        for (int n = 1; n <= steps; ++n) {
            SCOPED_TRACE(n);
            const auto s = scene();
            const auto home = TFolderSwapScene::Snapshot(s->Home);
            const QByteArray answer =
                TFolderSwapScene::RunAsUser(*s, n, [&] { return c.Write(s->Proj + QStringLiteral("/CUR.DAT")); });
            EXPECT_EQ(answer, QByteArray::number(steps) + "\nok\n");
            // Swapped: the user's home as it was, his stopped save there too.
            ASSERT_TRUE(QFileInfo(s->Proj).isSymLink());
            EXPECT_EQ(TFolderSwapScene::Snapshot(s->Home), home);
            if (c.HotJournalAtHome)
                EXPECT_TRUE(Dat::HotJournal(QFile::encodeName(s->Home + QStringLiteral("/CUR.DAT-journal"))));
            // The write completed in the folder it walked, and left nothing else there.
            const QString own = s->UsersFolder();
            EXPECT_EQ(TextOf(own + QStringLiteral("/CUR.DAT")), Saved);
            EXPECT_EQ(QDir(own).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("CUR.DAT")});
        }
    }
}

namespace {

// Writes the value into a file of the system's settings; false when it
// may not be changed here.
bool SetSystemValue(const char* path, const QByteArray& value)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd == -1)
        return false;
    const bool ok = ::write(fd, value.constData(), size_t(value.size())) == ssize_t(value.size());
    ::close(fd);
    return ok;
}

QByteArray SystemValue(const char* path)
{
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

} // namespace

// Another user's hard link to the user's DAT file, which the system lets
// him make when its protection of hard links is off: a save by either name
// would leave its journal beside that name alone, so that a stopped save
// would tear the file by the other. Both are refused before anything is
// written, saying the file has other names and whose it is.
TEST(DatHeldFolder, AFileOfSeveralNamesIsSavedByNone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's hard link is made by the superuser";
    const char* const protection = "/proc/sys/fs/protected_hardlinks";
    const QByteArray was = SystemValue(protection);
    if (was.isEmpty() || !SetSystemValue(protection, "0"))
        GTEST_SKIP() << "the protection of hard links cannot be changed here";
    struct TRestore {
        const char* Path;
        QByteArray Value;
        ~TRestore() { SetSystemValue(Path, Value); }
    } restore{protection, was};

    TFolderSwapScene s;
    const QString own = s.Home + QStringLiteral("/CUR.DAT");
    const QString other = s.Shared + QStringLiteral("/CUR.DAT");
    MakeUsersDat(own, QStringLiteral("дома"));
    // Made by the other user, as he may with the protection off.
    const TChildAnswer linked = AnswerOfAChild([&]() -> QByteArray {
        const gid_t group = TFolderSwapScene::Other;
        if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(TFolderSwapScene::Other) != 0)
            return "no user";
        return ::link(QFile::encodeName(own).constData(), QFile::encodeName(other).constData()) == 0
                   ? QByteArray("linked")
                   : QByteArray(std::strerror(errno));
    });
    ASSERT_EQ(linked.Answer, "linked");
    SetSystemValue(protection, was);

    const auto home = TFolderSwapScene::Snapshot(s.Home);
    const auto shared = TFolderSwapScene::Snapshot(s.Shared);
    for (const QString& name : {other, own}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray answer = TFolderSwapScene::RunAsUser(s, 0, [&] {
            TConfigBaseFile base;
            return base.Open(name, false, QString(), 0) && WriteText(base, Saved);
        });
        const QString told = QString::fromUtf8(answer.mid(answer.indexOf('\n') + 1));
        EXPECT_EQ(told, QStringLiteral("failed\nОшибка при открытии или обработке DAT-файла\n") + name + QStringLiteral(":\n") +
                            QStringLiteral("У файла есть другие имена (жёсткие ссылки, всего имён: 2), файл "
                                           "принадлежит пользователю 4242. Сохранение, прерванное на середине, по "
                                           "другому имени не было бы отменено, поэтому файл не сохраняется. "
                                           "Сохраните копию файла под новым именем."));
        EXPECT_EQ(TFolderSwapScene::Snapshot(s.Home), home);
        EXPECT_EQ(TFolderSwapScene::Snapshot(s.Shared), shared);
    }
}

namespace {

// The wait window as a user who presses its stop at the first chance.
struct TStoppedAtOnce : IWaitWindow {
    QStringList Texts;
    int Levels = 0;
    TNotifyEvent Stop;
    void PushLevel(const QString& text, bool, QObject*, const TNotifyEvent& onCancel) override
    {
        Texts << text;
        Stop = onCancel;
        ++Levels;
    }
    void PopLevel(bool all) override { Levels = all ? 0 : std::max(0, Levels - 1); }
    void SetStatus(const QString&) override {}
    void ShowWindow(bool) override {}
    bool Exists() const override { return Levels > 0; }
    bool Shown() const override { return Levels > 0; }
    void ProcessPending() override
    {
        if (const TNotifyEvent stop = Stop)
            stop(nullptr);
    }
    void ApplyCursor(Qt::CursorShape) override {}
};

class DatSaveReaders : public DatFixture {};

} // namespace

// A save held up by another user's process that reads the file: the wait
// box says whose reading it waits for, and stopped there, the save ends
// with the file as it was, the message naming the reader.
TEST_F(DatSaveReaders, AReadersLockIsWaitedForUnderTheWaitBoxThatStopsTheSave)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's process is made by the superuser";
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString path = Path(QStringLiteral("CUR.DAT"));
    MakeUsersDat(path, QStringLiteral("до"));
    ::chmod(QFile::encodeName(path).constData(), 0644);
    const QByteArray before = ReadAll(path);

    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        const gid_t group = TFolderSwapScene::Other;
        QFile file(path);
        const bool reading = ::setgroups(1, &group) == 0 && ::setgid(group) == 0 &&
                             ::setuid(TFolderSwapScene::Other) == 0 && file.open(QIODevice::ReadOnly) &&
                             Dat::LockContents(file.handle(), Dat::TLockKind::Shared, 0);
        const char answer = reading ? 'r' : 'x';
        if (::write(ready[1], &answer, 1) != 1)
            ::_exit(2);
        char done;
        while (::read(release[0], &done, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'r');

    TStoppedAtOnce window;
    {
        TServiceScope<IWaitWindow> windowScope(&window);
        TConfigBaseFile base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        EXPECT_THROW(WriteText(base, QStringLiteral("после")), EAbort);
    }
    ::close(release[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    ::close(ready[0]);

    const QString whose = QStringLiteral("Его читает пользователь ") + UserNameOf(TFolderSwapScene::Other) +
                          QLatin1Char('.');
    EXPECT_EQ(window.Texts, QStringList{QStringLiteral("Сохранение файла '") + path +
                                        QStringLiteral("' ждёт окончания чтения.\n") + whose});
    EXPECT_EQ(messages, QStringList{QStringLiteral("Файл '") + path + QStringLiteral("' уже используется\n") + whose +
                                    QStringLiteral("\nСохранение остановлено, файл не изменен.")});
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
}

// A file made new in a folder anyone may write: its rights are those of the
// user's own file it replaces, else what the user's mask gives, never
// another user's file's; of the work files a stopped making left, only the
// user's own go.
TEST(DatHeldFolder, ANewFileTakesTheUsersRightsAndLeavesOthersWorkFilesAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's files are made by the superuser";
    struct TCase {
        const char* Name;
        uid_t Owner;
        mode_t Rights;
        mode_t Made;
    } const cases[] = {
        {"another user's file open to all under the name", TFolderSwapScene::Other, 0666, 0644},
        {"another user's file under the name", TFolderSwapScene::Other, 0604, 0644},
        {"the user's own file under the name", TFolderSwapScene::User, 0640, 0640},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFolderSwapScene s;
        const QString path = s.Shared + QStringLiteral("/CUR.DAT");
        MakeUsersDat(path, QStringLiteral("прежний"));
        TFolderSwapScene::Own(path, c.Owner);
        ::chmod(QFile::encodeName(path).constData(), c.Rights);
        const QString others = path + QStringLiteral(".tmp1a2b"), own = path + QStringLiteral(".tmp3c4d");
        for (const auto& [work, owner] : {std::pair{others, TFolderSwapScene::Other}, std::pair{own, TFolderSwapScene::User}}) {
            QFile f(work);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("work");
            f.close();
            TFolderSwapScene::Own(work, owner);
            ::chmod(QFile::encodeName(work).constData(), 0666);
        }
        const QByteArray answer = TFolderSwapScene::RunAsUser(s, 0, [&] {
            TConfigBaseFile base;
            return base.Create(path, 256) && WriteText(base, Saved);
        });
        EXPECT_TRUE(answer.endsWith("\nok\n")) << answer.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, TFolderSwapScene::User);
        EXPECT_EQ(st.st_mode & 07777, c.Made);
        EXPECT_EQ(TextOf(path), Saved);
        EXPECT_TRUE(QFileInfo::exists(others));
        EXPECT_FALSE(QFileInfo::exists(own));
    }
}
