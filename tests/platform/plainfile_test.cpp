// The one door by which the program reads a file it is given by name: only a
// plain file, opened without waiting on a pipe or a device, read no further
// than the size the opening found, within a bound and the memory left. A
// refusal names the file and says why in Russian, with one text for what
// is no plain file wherever it is told.
#include "platform/PlainFile.h"
#include "platform/SystemError.h"
#include "platform/WholeFile.h"

#include "../HostileEntries.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/wait.h>

namespace {

QByteArray Put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return bytes;
}

// The refusal's message, or "read N" with the bytes' count.
QString Answer(const std::function<QByteArray()>& read)
{
    try {
        return QStringLiteral("read %1").arg(read().size());
    } catch (const EFileRead& e) {
        return e.Message();
    }
}

}  // namespace

TEST(PlainFile, EachReadingRefusesWhatIsNoPlainFileAtOnceNamingIt)
{
    const struct {
        const char* Name;
        std::function<QByteArray(const QString&)> Read;
        QStringList Quiet;  // a head read of a sparse file: its zeros, within the count
    } readings[] = {
        {"whole", [](const QString& path) { return ReadPlainFileBytes(path); }, {}},
        {"whole within a bound", [](const QString& path) { return ReadPlainFileBytes(path, 1 << 20); }, {}},
        {"a head", [](const QString& path) { return ReadPlainFileHead(path, 64); }, {QStringLiteral("read 64")}},
    };
    for (const auto& reading : readings) {
        SCOPED_TRACE(reading.Name);
        const QStringList found = HostileFindingsOfEach(QStringLiteral("файл.txt"), [&](const QString& path) {
            const QString answer = Answer([&] { return reading.Read(path); });
            // Every refusal opens with the file it names.
            const QString head =
                QStringLiteral("Не удалось прочитать файл \"%1\":\n").arg(QDir::toNativeSeparators(path));
            if (reading.Quiet.contains(answer) || answer.startsWith(head))
                return answer;
            return QStringLiteral("told otherwise: ") + answer;
        }, reading.Quiet);
        EXPECT_EQ(found, QStringList());
    }
}

TEST(PlainFile, AFileIsReadWholeWithinItsBoundAndTheMemoryLeft)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    const QByteArray bytes = Put(path, QByteArray(100000, 'x') + QByteArray("end"));
    EXPECT_EQ(ReadPlainFileBytes(path), bytes);
    EXPECT_EQ(ReadPlainFileBytes(path, bytes.size()), bytes);
    EXPECT_EQ(ReadPlainFileHead(path, 5), QByteArray("xxxxx"));
    EXPECT_EQ(ReadPlainFileHead(path, 1 << 20), bytes) << "a head no longer than the file";
    const QString empty = dir.filePath(QStringLiteral("empty"));
    Put(empty, QByteArray());
    EXPECT_EQ(ReadPlainFileBytes(empty), QByteArray());
    // A file the system makes as it is read: its size says nothing.
    EXPECT_TRUE(ReadPlainFileHead(QStringLiteral("/proc/self/status"), 1 << 16).startsWith("Name:"));

    const struct {
        const char* Name;
        QString Path;
        qint64 Bound;
        int Error;
        QString Cause;
    } refused[] = {
        {"past the bound", path, bytes.size() - 1, EFBIG,
         QStringLiteral("Файл слишком велик: 98 КБ, а читается не больше 98 КБ.")},
        {"a small bound", path, 1000, EFBIG, QStringLiteral("Файл слишком велик: 98 КБ, а читается не больше 1 КБ.")},
        {"not there", dir.filePath(QStringLiteral("нет.txt")), NoReadBound, ENOENT,
         SystemErrorText(ENOENT) + QStringLiteral(".")},
        {"in no folder", dir.filePath(QStringLiteral("data.bin/x")), NoReadBound, ENOTDIR,
         SystemErrorText(ENOTDIR) + QStringLiteral(".")},
        {"no name", QString(), NoReadBound, ENOENT, QStringLiteral("Не указано имя файла.")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Name);
        try {
            ReadPlainFileBytes(c.Path, c.Bound);
            ADD_FAILURE() << "read";
        } catch (const EFileRead& e) {
            EXPECT_EQ(e.Error(), c.Error);
            EXPECT_EQ(e.Cause(), c.Cause);
            EXPECT_EQ(e.Path(), c.Path);
            EXPECT_EQ(e.Message(), FileReadFailedText(c.Path, c.Cause));
        }
    }

    // More than half of what the process may still be given: refused before
    // anything is read.
    const QString large = dir.filePath(QStringLiteral("large.bin"));
    QFile grown(large);
    ASSERT_TRUE(grown.open(QIODevice::WriteOnly) && grown.resize(qint64(700) << 20));
    grown.close();
    const TChildAnswer child = ReadInAChild([&] {
        return Answer([&] { return ReadPlainFileBytes(large); });
    });
    ASSERT_TRUE(child.ExitedNormally()) << child.Status;
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(QString::fromUtf8(child.Answer)
                    .contains(QStringLiteral("Файл слишком велик: 700 МБ, а памяти программе сейчас не отвести больше")))
        << child.Answer.toStdString();
#endif
}

// A file another process keeps writing: read as far as it was when opened,
// never waited on to its end.
TEST(PlainFile, AGrowingFileIsReadAsFarAsItWasWhenOpened)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    Put(path, QByteArray(1 << 20, 'a'));
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const QByteArray more(1 << 16, 'b');
        // Sixteen megabytes at most, then it waits to be ended.
        for (int i = 0; i < 256; ++i)
            if (::write(fd, more.constData(), size_t(more.size())) < 0)
                ::_exit(1);
        for (;;)
            ::pause();
    }
    const TChildAnswer child = ReadInAChild([&] {
        const QByteArray bytes = ReadPlainFileBytes(path);
        const bool prefix = bytes.startsWith(QByteArray(1 << 20, 'a')) && bytes.count('b') == bytes.size() - (1 << 20);
        return QStringLiteral("%1 %2").arg(prefix ? "prefix" : "mixed").arg(bytes.size());
    });
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    ASSERT_TRUE(child.ExitedNormally()) << child.Status;
    const QString answer = QString::fromUtf8(child.Answer);
    EXPECT_TRUE(answer.startsWith(QStringLiteral("prefix "))) << answer.toStdString();
    EXPECT_LE(answer.section(u' ', 1).toLongLong(), QFileInfo(path).size());
}

// What is no plain file is told in one text by the opening, the readers,
// the writers and the system errors alike; a link or anything else that
// is no plain file is seen without following it.
TEST(PlainFile, OneTextForWhatIsNoPlainFile)
{
    const QString folder = QStringLiteral("Это папка, а не файл.");
    const QString device = QStringLiteral("Это устройство, а не файл.");
    EXPECT_EQ(NoPlainFileText(EISDIR), folder);
    EXPECT_EQ(NoPlainFileText(ESPIPE), QStringLiteral("Это канал, а не файл."));
    EXPECT_EQ(NoPlainFileText(ENODEV), device);
    EXPECT_EQ(NoPlainFileText(ENOENT), QString());
    for (const int error : {EISDIR, ESPIPE, ENODEV}) {
        EXPECT_EQ(FileReadFaultText(error), NoPlainFileText(error)) << error;
        EXPECT_EQ(FileWriteFaultText(error), NoPlainFileText(error)) << error;
    }
    EXPECT_EQ(SystemErrorText(EISDIR) + QStringLiteral("."), folder);
    EXPECT_EQ(NotPlainFileText(S_IFDIR | 0755), folder);
    EXPECT_EQ(NotPlainFileText(S_IFIFO | 0600), QStringLiteral("Это канал, а не файл."));
    EXPECT_EQ(NotPlainFileText(S_IFSOCK | 0600), device);
    EXPECT_EQ(NotPlainFileText(S_IFCHR | 0600), device);
    // A folder that is not there and a path through a file are told apart.
    EXPECT_EQ(FileWriteFaultText(ENOENT), QStringLiteral("Папка не найдена."));
    EXPECT_EQ(FileWriteFaultText(ENOTDIR), QStringLiteral("Часть пути не является папкой."));
    EXPECT_EQ(NotPlainFileText(S_IFREG | 0600), QString());

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("file"));
    Put(file, "x");
    ASSERT_TRUE(QFile::link(file, dir.filePath(QStringLiteral("link"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
    const struct {
        const char* Name;
        bool NoPlainFile;
    } entries[] = {{"file", false}, {"link", true}, {"folder", true}, {"pipe", true}, {"none", false}};
    for (const auto& e : entries)
        EXPECT_EQ(NoPlainFileAt(QFile::encodeName(dir.filePath(QString::fromLatin1(e.Name)))), e.NoPlainFile) << e.Name;
}

// A work file is made new: never over what stands under its name, never
// through a link.
TEST(PlainFile, ANewFileIsMadeOnlyWhereNothingStands)
{
    QTemporaryDir dir;
    const QByteArray fresh = QFile::encodeName(dir.filePath(QStringLiteral("fresh")));
    const int fd = CreateNewFile(fresh, O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(QFileInfo(QFile::decodeName(fresh)).permissions() & 0x0077, 0) << "only the rights asked";
    const QString target = dir.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("dangling"))));
    for (const char* name : {"fresh", "dangling"}) {
        errno = 0;
        const QByteArray taken = QFile::encodeName(dir.filePath(QString::fromLatin1(name)));
        EXPECT_EQ(CreateNewFile(taken, O_WRONLY, 0600), -1) << name;
        EXPECT_EQ(errno, EEXIST) << name;
    }
    EXPECT_FALSE(QFileInfo::exists(target)) << "nothing made through the link";
}
