// Whose link is followed: in a folder anyone may write, sticky or not, the
// user's and the folder owner's; in a folder only its owner and a group
// write, a group member's too; anywhere else every link, for a read. A
// write or a create follows the user's and the superuser's, and only in a
// folder the user may write himself the folder owner's and a fellow
// member's of the folder's group; a sticky shared folder keeps the
// kernel's rule. Each link of a
// chain, and a link to a folder on the way, is judged by the folder it
// stands in, a link to nothing the same as any. Readers, writers and
// creators meet the same rule, and a refusal changes and makes nothing.
// The user is another uid than the test's, in a child.
#include "platform/PlainFile.h"
#include "platform/SystemError.h"
#include "platform/WholeFile.h"

#include "../ChildAnswer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t User = 4242;      // the user the program runs as
constexpr uid_t Nobody = 65534;   // another user, whom the system lists in group 65534
constexpr uid_t Stranger = 4343;  // another user the system does not list
constexpr gid_t NobodysGroup = 65534;
constexpr uid_t Daemon = 1;       // listed in group 1, which the user is not in
constexpr gid_t DaemonsGroup = 1;

const QByteArray Mine = "the user's own file\n";

struct TFolder {
    const char* Name;
    mode_t Mode;
    uid_t Owner;
    gid_t Group;
};

const TFolder Sticky{"sticky", 01777, 0, 0};
const TFolder Open{"open", 0777, Nobody, 0};
const TFolder Grouped{"grouped", 0770, 0, NobodysGroup};
const TFolder Private{"private", 0755, Nobody, 0};
const TFolder OthersGroup{"othersgroup", 0775, 0, DaemonsGroup};

enum class TUse { Read, Write, Create };

const char* UseName(TUse use)
{
    return use == TUse::Read ? "read" : use == TUse::Write ? "written whole" : "made new";
}

// In a child: the user, a member of the grouped folder's group (as the
// process is given it, not as the system lists him).
bool BecomeTheUser()
{
    const gid_t groups[] = {User, NobodysGroup};
    return ::setgroups(2, groups) == 0 && ::setgid(User) == 0 && ::setuid(User) == 0;
}

class NameWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "links of other users are made by the superuser";
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        home = Made("home", {"home", 0755, User, User});
        mine = QDir(home).filePath("mine.txt");
        QFile file(mine);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Mine);
        file.close();
        ::chown(QFile::encodeName(mine).constData(), User, User);
        for (const TFolder* f : {&Sticky, &Open, &Grouped, &Private, &OthersGroup})
            Made(f->Name, *f);
    }

    QString Made(const char* name, const TFolder& f)
    {
        const QString path = QDir(dir.path()).filePath(QString::fromLatin1(name));
        QDir().mkdir(path);
        const QByteArray native = QFile::encodeName(path);
        EXPECT_EQ(::chown(native.constData(), f.Owner, f.Group), 0);
        EXPECT_EQ(::chmod(native.constData(), f.Mode), 0);
        return path;
    }

    // A link of `owner` in the folder, named `name`, to `target`.
    QString Link(const TFolder& f, const QString& name, const QString& target, uid_t owner)
    {
        const QString link = QDir(QDir(dir.path()).filePath(QString::fromLatin1(f.Name))).filePath(name);
        EXPECT_TRUE(QFile::link(target, link));
        EXPECT_EQ(::lchown(QFile::encodeName(link).constData(), owner, owner), 0);
        return link;
    }

    // The use of the name as the user, in a child: "followed" when it
    // reached the file the link names, else the message.
    static QString UseAsTheUser(TUse use, const QString& name)
    {
        const TChildAnswer child = AnswerOfAChild([&] {
            if (!BecomeTheUser())
                return QByteArrayLiteral("no user");
            try {
                switch (use) {
                case TUse::Read:
                    return ReadPlainFileBytes(name) == Mine ? QByteArrayLiteral("followed") : QByteArrayLiteral("other");
                case TUse::Write: WriteFileWhole(name, "new"); return QByteArrayLiteral("followed");
                case TUse::Create: {
                    const int fd = OpenPlainFile(QFile::encodeName(name), O_WRONLY | O_CREAT | O_TRUNC, nullptr, 0644);
                    if (fd < 0)
                        return (errno == ELinkRefused ? RefusedLinkText() : QStringLiteral("errno %1").arg(errno))
                            .toUtf8();
                    ::close(fd);
                    return QByteArrayLiteral("followed");
                }
                }
            } catch (const Exception& e) {
                return e.Message().toUtf8();
            }
            return QByteArray();
        });
        return child.ExitedNormally() ? QString::fromUtf8(child.Answer)
                                      : QStringLiteral("the child ended with status %1").arg(child.Status);
    }

    QTemporaryDir dir;
    QString home, mine;
};

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST_F(NameWalkTest, ALinkIsFollowedOnlyWhereItsOwnerMayBeTrusted)
{
    const struct {
        const TFolder& Folder;
        uid_t Owner;
        bool Read;     // followed for a read
        bool Written;  // followed for a write or a create
    } cases[] = {
        {Sticky, User, true, true},          {Sticky, 0, true, true},          {Sticky, Nobody, false, false},
        {Open, User, true, true},            {Open, Nobody, true, true},       {Open, Stranger, false, false},
        {Open, 0, false, true},              {Grouped, User, true, true},      {Grouped, 0, true, true},
        {Grouped, Nobody, true, true},       {Grouped, Stranger, false, false},
        // Folders the user may not write himself: only his links and the superuser's are written through.
        {Private, Stranger, true, false},    {Private, Nobody, true, false},   {Private, 0, true, true},
        {Private, User, true, true},         {OthersGroup, Daemon, true, false}, {OthersGroup, 0, true, true},
        {OthersGroup, User, true, true},
    };
    for (const auto& c : cases)
        for (const TUse use : {TUse::Read, TUse::Write, TUse::Create})
            for (const bool dangling : {false, true}) {
                const bool followed = use == TUse::Read ? c.Read : c.Written;
                SCOPED_TRACE(testing::Message() << c.Folder.Name << " folder, link of " << c.Owner << ", "
                                                << UseName(use) << (dangling ? ", to no file" : ""));
                if (dangling && use == TUse::Read)
                    continue;
                const QString target = dangling ? QDir(home).filePath("authorized_keys") : mine;
                const QString link = Link(c.Folder, "link.txt", target, c.Owner);
                const QString answer = UseAsTheUser(use, link);
                if (followed) {
                    EXPECT_EQ(answer, "followed");
                    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays";
                } else {
                    EXPECT_TRUE(answer.contains(link) && answer.contains(target) &&
                                answer.contains(UserNameOf(c.Owner)) && answer.contains("По ней программа не идёт"))
                        << answer.toStdString();
                    EXPECT_EQ(Bytes(mine), Mine);
                    EXPECT_FALSE(QFileInfo::exists(QDir(home).filePath("authorized_keys")));
                    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
                }
                QFile::remove(QDir(home).filePath("authorized_keys"));
                QFile::remove(link);
                QFile file(mine);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(Mine);
            }
}

// A chain: the user's own link leads to another's in a shared folder; a
// folder on the way is another's link. Each step is judged where it stands.
TEST_F(NameWalkTest, EveryStepOfANameIsJudgedByItsOwnFolder)
{
    const QString planted = Link(Sticky, "planted.txt", mine, Nobody);
    const QString own = Link(Private, "own.txt", planted, User);
    const QString folderLink = Link(Sticky, "home", home, Nobody);
    const QString ownFolderLink = Link(Sticky, "myhome", home, User);
    const struct {
        const char* Name;
        QString Path;
        QString Refused;  // the link named in the refusal; none when followed
    } cases[] = {
        {"the user's link to another's", own, planted},
        {"another's link to a folder on the way", QDir(folderLink).filePath("mine.txt"), folderLink},
        {"the user's link to a folder on the way", QDir(ownFolderLink).filePath("mine.txt"), QString()},
        {"a name that comes back through '..'",
         QDir(ownFolderLink).filePath("../sticky/myhome/mine.txt"), QString()},
    };
    for (const auto& c : cases)
        for (const TUse use : {TUse::Read, TUse::Write}) {
            SCOPED_TRACE(testing::Message() << c.Name << ", " << UseName(use));
            const QString answer = UseAsTheUser(use, c.Path);
            if (c.Refused.isEmpty()) {
                EXPECT_EQ(answer, "followed");
            } else {
                EXPECT_TRUE(answer.contains('"' + c.Refused + '"')) << answer.toStdString();
                EXPECT_EQ(Bytes(mine), Mine);
            }
            QFile file(mine);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(Mine);
        }
    // The file a name means, with no link on the way; none for a refused link.
    const TChildAnswer resolved = AnswerOfAChild([&] {
        if (!BecomeTheUser())
            return QByteArrayLiteral("no user");
        const QByteArray real = ResolvedName(QFile::encodeName(QDir(ownFolderLink).filePath("mine.txt")));
        errno = 0;
        const bool refused = ResolvedName(QFile::encodeName(own)).isEmpty() && errno == ELinkRefused;
        // The system's words for the code the refusal borrows are never told: the refusal's are.
        return real + (refused ? "|refused|" : "|followed|") + SystemErrorText(errno).toUtf8();
    });
    EXPECT_TRUE(resolved.Answer.startsWith(QFile::encodeName(mine) + "|refused|\"" + QFile::encodeName(planted) +
                                           "\" — ссылка пользователя " + UserNameOf(Nobody).toUtf8()))
        << resolved.Answer.toStdString();
}

// While a file is written whole another hand swaps the name for a link to
// the user's file, or the folder for a link to the user's folder: the new
// file goes into the folder that was checked, under the name, and nothing of
// the user's changes.
TEST_F(NameWalkTest, WhatIsSwappedInDuringAWriteIsNeverWrittenThrough)
{
    const QString sticky = QDir(dir.path()).filePath(QString::fromLatin1(Sticky.Name));
    const QString work = QDir(sticky).filePath("work");
    const struct {
        const char* Name;
        std::function<void()> Swap;
        QString Written;  // where the new file is found
    } cases[] = {
        {"the name swapped for another's link",
         [&] {
             QFile::remove(QDir(work).filePath("report.txt"));
             Link(Sticky, "work/report.txt", mine, Nobody);
         },
         QDir(work).filePath("report.txt")},
        {"the folder swapped for another's link to the user's folder",
         [&] {
             QDir(sticky).rename("work", "moved");
             Link(Sticky, "work", home, Nobody);
         },
         QDir(sticky).filePath("moved/report.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(QDir(sticky).filePath("moved")).removeRecursively();
        QFile::remove(work);
        QDir(work).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(work));
        QFile old(QDir(work).filePath("report.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old report\n");
        old.close();
        WriteFileWholeBy(QDir(work).filePath("report.txt"), [&](TWholeFile& file) {
            file.Write("new report\n");
            c.Swap();
        });
        EXPECT_EQ(Bytes(mine), Mine);
        EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"mine.txt"});
        EXPECT_FALSE(QFileInfo(c.Written).isSymLink());
        EXPECT_EQ(Bytes(c.Written), "new report\n");
    }
}

}  // namespace

namespace {

// Another user's file open to all under the name the user writes: in a
// shared folder the user's new file takes its place with the rights the
// user's mask gives, never the other's; in a sticky folder, where only its
// owner may replace it, the user is told whose file holds the name.
TEST_F(NameWalkTest, AnotherUsersFileUnderTheNameLendsNoRightsAndIsNamedWhereItStays)
{
    for (const TFolder* f : {&Open, &Sticky}) {
        SCOPED_TRACE(f->Name);
        const QString name = QDir(QDir(dir.path()).filePath(QString::fromLatin1(f->Name))).filePath("shared.txt");
        QFile others(name);
        ASSERT_TRUE(others.open(QIODevice::WriteOnly));
        others.write("theirs\n");
        others.close();
        ASSERT_EQ(::chown(QFile::encodeName(name).constData(), Nobody, Nobody), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0666), 0);
        const TChildAnswer child = AnswerOfAChild([&] {
            if (!BecomeTheUser())
                return QByteArrayLiteral("no user");
            ::umask(022);
            try {
                WriteFileWhole(name, "mine\n");
            } catch (const Exception& e) {
                return e.Message().toUtf8();
            }
            return QByteArrayLiteral("written");
        });
        const QString answer = QString::fromUtf8(child.Answer);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
        if (f == &Open) {
            EXPECT_EQ(answer, "written");
            EXPECT_EQ(st.st_uid, User);
            EXPECT_EQ(st.st_mode & 0777, 0644u);
        } else {
            EXPECT_TRUE(answer.contains(name) && answer.contains(UserNameOf(Nobody)) && answer.contains("sticky"))
                << answer.toStdString();
            EXPECT_EQ(Bytes(name), "theirs\n");
        }
        QFile::remove(name);
    }
}

}  // namespace
