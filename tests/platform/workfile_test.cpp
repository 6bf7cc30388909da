// Work files of a folder of one's own: written and checked, not synced,
// made new whatever stood under their names, with the rights asked for from
// their first moment. A refused write names the file and its cause and
// leaves no partial file. The program's work folders go with their owner,
// changing nothing through a link, their end raising nothing, and a folder
// that cannot be made is told in Russian.
#include "platform/WholeFile.h"
#include "platform/WorkFolder.h"

#include "../ChildAnswer.h"
#include "../HugeClaim.h"
#include "../QtPrinters.h"
#include "../ReadOnlyLetter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Written(const QString& path, const QByteArray& bytes, unsigned rights = 0666)
{
    try {
        WriteWorkFile(path, bytes, rights);
    } catch (const EFileWrite& e) {
        return e.Message();
    }
    return QString();
}

TEST(WorkFile, WritesOrNamesTheFault)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("part.xml"));
    // An older, longer file keeps nothing of itself.
    ASSERT_EQ(Written(file, QByteArray(100, 'x')), QString());
    ASSERT_EQ(Written(file, "<new/>"), QString());
    QFile back(file);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("<new/>"));
    back.close();

    const struct {
        QString Path;
        const char* Cause;
    } refused[] = {
        {dir.path(), "папка"},
        {dir.filePath(QStringLiteral("no/such/part.xml")), "Папка не найдена."},
    };
    for (const auto& c : refused) {
        const QString message = Written(c.Path, "<x/>");
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.Cause), Qt::CaseInsensitive)) << message.toStdString();
    }

    // Whatever stands under the work name goes, a link itself: the file is
    // made new, and the file a link names (in another folder) keeps its
    // bytes or is never made.
    QTemporaryDir outside;
    const QString letter = outside.filePath(QStringLiteral("letter.txt"));
    const QString missing = outside.filePath(QStringLiteral("missing.txt"));
    const QString relative = QStringLiteral("../") + QDir(outside.path()).dirName() + QStringLiteral("/letter.txt");
    const struct {
        const char* Name;
        std::function<bool(const QString& at)> Plant;
    } standing[] = {
        {"relative link",
         [&](const QString& at) { return ::symlink(QFile::encodeName(relative), QFile::encodeName(at)) == 0; }},
        {"absolute link", [&](const QString& at) { return QFile::link(letter, at); }},
        {"link to a missing file", [&](const QString& at) { return QFile::link(missing, at); }},
        {"link to a folder", [&](const QString& at) { return QFile::link(outside.path(), at); }},
        {"empty folder", [&](const QString& at) { return QDir().mkdir(at); }},
        {"fifo", [&](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; }},
    };
    for (const auto& c : standing) {
        SCOPED_TRACE(c.Name);
        QFile::remove(file);
        QDir().rmdir(file);
        {
            QFile keep(letter);
            ASSERT_TRUE(keep.open(QIODevice::WriteOnly | QIODevice::Truncate));
            keep.write("the user's letter");
        }
        ASSERT_TRUE(c.Plant(file));
        EXPECT_EQ(Written(file, "<work/>"), QString());
        const QFileInfo written(file);
        EXPECT_TRUE(written.isFile() && !written.isSymLink());
        QFile work(file);
        ASSERT_TRUE(work.open(QIODevice::ReadOnly));
        EXPECT_EQ(work.readAll(), QByteArray("<work/>"));
        QFile kept(letter);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("the user's letter"));
        EXPECT_FALSE(QFile::exists(missing));
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"letter.txt"});
    }

    // The rights asked for, from the file's first moment and whatever the
    // user's mask: a private work file is never open to others.
    const mode_t mask = ::umask(0);
    QFile::remove(file);
    const QString privately = Written(file, "<private/>", 0600);
    ::umask(mask);
    EXPECT_EQ(privately, QString());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));

    // A write cut short by the file-size limit: the message says so and
    // the partial file is gone.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{64, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString big = dir.filePath(QStringLiteral("big.xml"));
    const QString message = Written(big, QByteArray(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(message.contains(QStringLiteral("Файл слишком велик."))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("big.xml"))) << message.toStdString();
    EXPECT_FALSE(QFile::exists(big));
}

// A work folder holding a read-only subfolder with a link to the user's
// read-only file: removed whole with its owner, the file as it was.
TEST(WorkFolder, GoesWithItsOwnerChangingNothingThroughALink)
{
    const QTemporaryDir temp, user;
    const TReadOnlyLetter letter(user.filePath(QStringLiteral("letter.txt")));
    ASSERT_TRUE(letter.Made);
    // As any user: the superuser would meet no read-only folder.
    const TChildAnswer child = AnswerOfAChild([&] {
        if (!BoundByFilePermissions())
            return QByteArray("rights kept");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const TWorkFolder work;
        if (!work.isValid() || !letter.LinkIn(work.filePath(QStringLiteral("profile"))))
            return QByteArray("not made");
        return QFile::encodeName(work.path());
    });
    EXPECT_TRUE(child.Answer.startsWith(QFile::encodeName(temp.path() + u'/' + QLatin1String(WorkFolderPrefix))))
        << child.Answer.toStdString();
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_TRUE(letter.Unchanged());

    // Its owner ending while no memory is left: the end raises nothing and
    // the program goes on; what stays goes at a later start-up.
    const TChildAnswer noMemory = AnswerOfAChild([&] {
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const TWorkFolder work;
        if (!work.isValid() || !letter.LinkIn(work.filePath(QStringLiteral("profile"))))
            return QByteArrayLiteral("not made");
        return TakeAllMemory() ? QByteArray() : QByteArrayLiteral("no bound on memory here");
    });
    if (noMemory.Answer.isEmpty()) {
        EXPECT_TRUE(noMemory.ExitedNormally()) << "the child ended with status " << noMemory.Status;
        RemoveEndedWorkFolders(temp.path());
        EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        EXPECT_TRUE(letter.Unchanged());
    }
}

TEST(WorkFolder, OneThatCannotBeMadeIsToldInRussian)
{
    const QTemporaryDir temp;
    const QString blocker = temp.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(blocker));
    {
        const TWorkFolder work;
        EXPECT_FALSE(work.isValid());
        EXPECT_EQ(work.errorString(), QStringLiteral("Часть пути не является папкой"));
    }
    hadTemp ? qputenv("TMPDIR", saved) : qunsetenv("TMPDIR");
}

}  // namespace
