// A file written whole, its writer killed before each step of the write in
// turn, its work file nameless or named from its first moment: whatever
// copy the kill left beside the target (".~<name>.<8 hex digits>", the
// whole file linked under a fresh name a moment before its rename), the
// next write of that file removes it, and leaves only the target. What is
// not a killed writer's copy of the user's stays: a living writer's, held
// by its lock, another user's file under such a name, and names of any
// other form.
#include "platform/FolderSteps.h"
#include "platform/WholeFile.h"

#include "../ChildAnswer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace leftover_copies_test {

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

int KillAt = 0;
int Steps = 0;

// The write in a child killed before its n-th step: the steps it counted,
// or how it ended otherwise.
QByteArray WriteKilledAt(const QString& target, int at, bool nameless)
{
    const TChildAnswer child = AnswerOfAChild([&] {
        KillAt = at;
        Steps = 0;
        NamelessWorkFiles = nameless;
        FolderStepHook = [](TFolderStep, const QByteArray&) {
            if (++Steps == KillAt)
                ::kill(::getpid(), SIGKILL);
        };
        WriteFileWhole(target, "killed write\n");
        return QByteArray("steps ") + QByteArray::number(Steps);
    });
    if (child.Status >= 0 && WIFSIGNALED(child.Status) && WTERMSIG(child.Status) == SIGKILL)
        return "killed";
    return child.Answer;
}

TEST(LeftoverCopies, AWriteKilledAtAnyStepLeavesNothingAfterTheNextWrite)
{
    for (const bool nameless : {true, false}) {
        bool leftOne = false;
        for (int at = 1; at < 50; ++at) {
            SCOPED_TRACE(testing::Message() << (nameless ? "nameless" : "named") << " work file, killed before step "
                                            << at);
            QTemporaryDir dir;
            const QString target = dir.filePath(QStringLiteral("report.txt"));
            Put(target, "old report\n");
            const QByteArray ended = WriteKilledAt(target, at, nameless);
            if (ended.startsWith("steps "))
                break;
            ASSERT_EQ(ended, QByteArray("killed"));
            const QStringList left = Entries(dir.path());
            for (const QString& entry : left)
                EXPECT_TRUE(entry == QStringLiteral("report.txt") || IsWorkTempOf(entry, QStringLiteral("report.txt")))
                    << entry.toStdString();
            leftOne = leftOne || left.size() > 1;
            // The target is the old file or the new one, never cut.
            const QByteArray now = Bytes(target);
            EXPECT_TRUE(now == "old report\n" || now == "killed write\n") << now.toStdString();
            WriteFileWhole(target, "next report\n");
            EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("report.txt")});
            EXPECT_EQ(Bytes(target), "next report\n");
        }
        EXPECT_TRUE(leftOne) << "no step left a copy behind to remove";
    }
    NamelessWorkFiles = true;
}

TEST(LeftoverCopies, OnlyTheUsersOwnCopiesOfEndedWritersGo)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("report.txt"));
    Put(target, "old report\n");
    const struct {
        const char* Name;
        bool Gone;
    } entries[] = {
        {".~report.txt.0123abcd", true},   {".~report.txt.0123abc", false}, {".~report.txt.0123ABCD", false},
        {"report.txt.0123abcd", false},    {".~report.txt.0123abcde", false}, {".~other.txt.0123abcd", false},
        {".~report.txt.20240315", true},
    };
    for (const auto& e : entries)
        Put(dir.filePath(QString::fromLatin1(e.Name)), "left");
    // A living writer's copy, held by its lock.
    const QString living = dir.filePath(QStringLiteral(".~report.txt.11111111"));
    Put(living, "a living writer's");
    QFile held(living);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    // Another user's file under such a name.
    const QString others = dir.filePath(QStringLiteral(".~report.txt.22222222"));
    Put(others, "another user's");
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(QFile::encodeName(others).constData(), 4243, 4243), 0);
    WriteFileWhole(target, "next report\n");
    for (const auto& e : entries)
        EXPECT_EQ(QFile::exists(dir.filePath(QString::fromLatin1(e.Name))), !e.Gone) << e.Name;
    EXPECT_EQ(Bytes(living), "a living writer's");
    if (::geteuid() == 0)
        EXPECT_EQ(Bytes(others), "another user's");
    EXPECT_EQ(Bytes(target), "next report\n");
}

}  // namespace leftover_copies_test
