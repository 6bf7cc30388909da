// A folder on the path of a write swapped, before each disk step in turn,
// for another user's link to the user's own folder: the path store written
// and emptied, a Paradox table put in place with its memo file, a dBase
// table with its memo file opened to be written whole and a record added, a
// work file written, a file written whole. Whatever the step, nothing of the user's in that folder
// changes or appears: the write completes in the folder its walk found, or
// fails naming the file; so is a work folder removed. The shared folder is one anyone may write, a
// group's folder (the user a member or not) and another user's private one;
// the user is another uid than the test's, in a child.
#include "DbfTestUtil.h"
#include "TableFileReadBack.h"

#include "database/DatFilePath.h"
#include "database/DbfTable.h"
#include "database/ParadoxTable.h"
#include "platform/CodePage.h"
#include "platform/FolderSteps.h"
#include "platform/WholeFile.h"
#include "platform/WorkFolder.h"

#include "../ChildAnswer.h"
#include "../OwnedEntries.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <map>

#include <grp.h>
#include <paradox.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t User = 4242;
constexpr uid_t Nobody = 65534;  // the other user, whom the system lists in group 65534
constexpr gid_t NobodysGroup = 65534;

struct TSharedFolder {
    const char* Name;
    mode_t Mode;
    uid_t Owner;
    gid_t Group;
    bool UserInGroup;  // the user is given the folder's group
};

const TSharedFolder SharedFolders[] = {
    {"a folder anyone may write", 0777, 0, 0, false},
    {"a group's folder, the user a member", 0775, 0, NobodysGroup, true},
    {"a group's folder the user is not in", 0775, 0, NobodysGroup, false},
    {"another user's private folder", 0755, Nobody, Nobody, false},
};

struct TWrite {
    const char* Name;
    // The file the write is asked for, in the user's folder on the shared path.
    const char* File;
    std::function<void(const QString& path)> Write;
    // What the written file reads, once the write is done, from the folder
    // the walk found (its old files kept under `kept`).
    std::function<bool(const QString& folder)> Done;
};

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void Put(const QString& path, const QByteArray& bytes, uid_t owner)
{
    PutOwnedFile(path, bytes, owner);
}

// Every entry of a folder and of its folders and its bytes, links by their targets.
std::map<QString, QByteArray> Contents(const QString& folder, const QString& prefix = QString())
{
    std::map<QString, QByteArray> contents;
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString name = prefix + entry.fileName();
        if (entry.isSymLink())
            contents[name] = "link to " + QFile::encodeName(entry.symLinkTarget());
        else if (entry.isDir()) {
            contents.merge(Contents(entry.filePath(), name + '/'));
            contents[name] = "folder";
        } else
            contents[name] = Bytes(entry.filePath());
    }
    return contents;
}

const QByteArray OldStore = "[NAME]\r\nOLD.DAT=старый\r\n[PATH]\r\nOLD.DAT=OLD.DAT\r\n";

// A dBase table of ids and notes, each note in its memo file.
void MakeNotes(const QString& path, const QString& note)
{
    TDBFTable table;
    table.WrittenWhole = true;
    table.Folder = QFileInfo(path).path() + u'/';
    table.TableName = QFileInfo(path).fileName();
    table.AddFieldDef(DbfColumn("ID", 'N', 4).constData());
    table.AddFieldDef(DbfColumn("NOTE", 'M', 10).constData());
    table.File()->MemoFlag = true;
    table.CreateTable();
    TOneRowSet row({{"ID", ftInteger, 0, 1}, {"NOTE", ftMemo, 0, note}});
    table.Append();
    table.SetFieldValue("ID", row.Field(0));
    table.SetFieldValue("NOTE", row.Field(1));
    table.Post();
    table.CloseTable();
}

// The notes of the table, in record order.
QStringList NotesOf(const QString& path)
{
    QStringList notes;
    for (const QByteArray& memo : DbfMemos(path))
        notes << FromCp866(memo);
    return notes;
}

std::vector<TWrite> Writes()
{
    const std::vector<TParadoxFieldDef> fields{{"ID", pxfLong, 4}, {"NOTE", pxfMemoBLOb, 15}};
    return {
        {"the path store written", "paths.ini",
         [](const QString& path) {
             TDatFileStorageIni store;
             TDatFileDescList list;
             list.AddCopy(TDatFileDesc())->Set(QStringLiteral("CUR.DAT"), QStringLiteral("CUR.DAT"),
                                               QStringLiteral("Текущий"), QFileInfo(path).path());
             store.WritePathStore(path, list);
         },
         [](const QString& folder) {
             return Bytes(folder + "/paths.ini").contains("CUR.DAT") && Bytes(folder + "/paths.ini.bak") == OldStore;
         }},
        {"the path store emptied", "paths.ini",
         [](const QString& path) {
             TDatFileStorageIni store;
             TDatFileDescList list;
             store.WritePathStore(path, list);
         },
         [](const QString& folder) {
             return !QFileInfo::exists(folder + "/paths.ini") && Bytes(folder + "/paths.ini.bak") == OldStore;
         }},
        {"a Paradox table with its memo file", "T.DB",
         [fields](const QString& path) {
             WriteParadoxTable(path, fields, {{7, QString(300, u'н')}}, 866);
         },
         [](const QString& folder) {
             TParadoxTable table(folder + "/T.DB");
             return table.Rows.size() == 1 && table.Value(table.Rows.at(0), QStringLiteral("NOTE")) == QString(300, u'н');
         }},
        {"a dBase table with its memo file written whole", "T.DBF",
         [](const QString& path) {
             TDBFTable table;
             table.WrittenWhole = true;
             table.Folder = QFileInfo(path).path() + u'/';
             table.TableName = QFileInfo(path).fileName();
             table.OpenTable(true);
             TOneRowSet row({{"ID", ftInteger, 0, 2}, {"NOTE", ftMemo, 0, QStringLiteral("новая заметка")}});
             table.SetFieldValue("ID", row.Field(0));
             table.SetFieldValue("NOTE", row.Field(1));
             table.Post();
             table.CloseTable();
         },
         [](const QString& folder) {
             // Its own memo's text, and the new one.
             return NotesOf(folder + "/T.DBF") ==
                    QStringList{QStringLiteral("заметка в проекте"), QStringLiteral("новая заметка")};
         }},
        {"a work folder removed", "work",
         [](const QString& path) {
             if (!RemoveFolderTree(path))
                 throw Exception(QStringLiteral("Папка %1 не удалена").arg(path));
         },
         [](const QString& folder) { return !QFileInfo::exists(folder + "/work"); }},
        {"a work file written", "report.txt", [](const QString& path) { WriteWorkFile(path, "рабочая часть\n"); },
         [](const QString& folder) { return Bytes(folder + "/report.txt") == "рабочая часть\n"; }},
        {"a file written whole", "report.txt", [](const QString& path) { WriteFileWhole(path, "новый отчёт\n"); },
         [](const QString& folder) { return Bytes(folder + "/report.txt") == "новый отчёт\n"; }},
    };
}

class HeldFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "other users' folders and links are made by the superuser";
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        home = dir.path() + "/home";
        cfg = home + "/cfg";
        shared = dir.path() + "/shared";
        proj = shared + "/proj";
        moved = shared + "/proj.moved";
    }

    void MakeFolder(const QString& path, mode_t mode, uid_t owner, gid_t group)
    {
        MakeOwnedFolder(path, mode, owner, group);
    }

    // The user's files at home and the same names in his folder on the shared path.
    void Fresh(const TSharedFolder& folder)
    {
        QDir(home).removeRecursively();
        QDir(shared).removeRecursively();
        MakeFolder(home, 0755, User, User);
        MakeFolder(cfg, 0755, User, User);
        MakeFolder(shared, folder.Mode, folder.Owner, folder.Group);
        MakeFolder(proj, 0755, User, User);
        for (const QString& place : {cfg, proj}) {
            Put(place + "/paths.ini", OldStore, User);
            Put(place + "/report.txt", "старый отчёт\n", User);
            MakeFolder(place + "/work", 0755, User, User);
            MakeFolder(place + "/work/inner", 0555, User, User);
            Put(place + "/work/part.xml", "часть\n", User);
        }
        const std::vector<TParadoxFieldDef> fields{{"ID", pxfLong, 4}, {"NOTE", pxfMemoBLOb, 15}};
        for (const QString& place : {cfg, proj}) {
            WriteParadoxTable(place + "/T.DB", fields, {{1, QString(200, u'с')}}, 866);
            MakeNotes(place + "/T.DBF", place == cfg ? QStringLiteral("заметка дома") : QStringLiteral("заметка в проекте"));
            for (const char* file : {"/T.DB", "/T.MB", "/T.DBF", "/T.dbt"})
                ASSERT_EQ(::chown(QFile::encodeName(place + file).constData(), User, User), 0);
        }
    }

    // The write as the user, the shared path's folder swapped for the other
    // user's link to the user's own folder just before step `at` (counted
    // from 1); "swapped" and the answer, or "steps N" when the write took
    // fewer steps.
    QString WriteSwappedAt(const TSharedFolder& folder, const TWrite& write, int at)
    {
        static int counted = 0;
        static int swapAt = 0;
        static const TSharedFolder* swapIn = nullptr;
        static QString from, to, target;
        counted = 0;
        swapAt = at;
        swapIn = &folder;
        from = proj;
        to = moved;
        target = cfg;
        const TChildAnswer child = AnswerOfAChild([&] {
            const gid_t groups[] = {User, NobodysGroup};
            // The superuser kept as the saved user: the swap is made as the
            // other user would make it, the write as the user.
            if (::setgroups(folder.UserInGroup ? 2 : 1, groups) != 0 || ::setgid(User) != 0 ||
                ::setresuid(User, User, 0) != 0)
                return QByteArrayLiteral("no user");
            FolderStepHook = [](TFolderStep, const QByteArray&) {
                if (++counted != swapAt)
                    return;
                if (::seteuid(0) != 0)
                    ::_exit(4);
                const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to),
                                 link = QFile::encodeName(target);
                if (::rename(a.constData(), b.constData()) != 0 || ::symlink(link.constData(), a.constData()) != 0 ||
                    ::lchown(a.constData(), Nobody, Nobody) != 0 || ::seteuid(User) != 0)
                    ::_exit(5);
            };
            QByteArray answer;
            try {
                write.Write(proj + '/' + QString::fromLatin1(write.File));
                answer = "done";
            } catch (const Exception& e) {
                answer = e.Message().toUtf8();
            }
            FolderStepHook = nullptr;
            if (counted < swapAt)
                return QByteArrayLiteral("steps ") + QByteArray::number(counted);
            return "swapped|" + answer;
        });
        return child.ExitedNormally() ? QString::fromUtf8(child.Answer)
                                      : QStringLiteral("the child ended with status %1").arg(child.Status);
    }

    QTemporaryDir dir;
    QString home, cfg, shared, proj, moved;
};

TEST_F(HeldFolderTest, AFolderSwappedBeforeAnyStepOfAWriteChangesNothingOutsideTheFolderWalked)
{
    for (const TSharedFolder& folder : SharedFolders)
        for (const TWrite& write : Writes()) {
            int swaps = 0;
            for (int at = 1; at < 100; ++at) {
                SCOPED_TRACE(testing::Message() << write.Name << ", in " << folder.Name << ", swapped before step "
                                                << at);
                Fresh(folder);
                const std::map<QString, QByteArray> before = Contents(cfg);
                const QString answer = WriteSwappedAt(folder, write, at);
                if (answer.startsWith("steps ")) {
                    EXPECT_EQ(Contents(cfg), before);
                    break;
                }
                ++swaps;
                ASSERT_TRUE(answer.startsWith("swapped|")) << answer.toStdString();
                EXPECT_EQ(Contents(cfg), before) << answer.toStdString();
                EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                          QStringList{"cfg"})
                    << "nothing appears beside the user's folder";
                const QString told = answer.mid(8);
                if (told == "done") {
                    try {
                        EXPECT_TRUE(write.Done(moved)) << "the write completes in the folder its walk found";
                    } catch (const Exception& e) {
                        ADD_FAILURE() << e.Message().toStdString();
                    }
                }
                else
                    EXPECT_TRUE(told.contains(QString::fromLatin1(write.File))) << told.toStdString();
            }
            EXPECT_GE(swaps, 2) << write.Name << ", in " << folder.Name;
        }
}

}  // namespace

namespace {

// The user's own link to his path store: the store it names is written and
// emptied, kept as ".bak" beside that store, and the link stays a link.
TEST(PathStoreThroughALink, TheStoreTheUsersOwnLinkNamesIsWrittenAndEmptied)
{
    QTemporaryDir dir;
    const QString cfg = dir.path() + "/cfg";
    ASSERT_TRUE(QDir().mkpath(cfg));
    const QString store = cfg + "/paths.ini";
    const QString link = dir.path() + "/my.ini";
    Put(store, OldStore, ::geteuid());
    ASSERT_TRUE(QFile::link(store, link));
    TDatFileStorageIni ini;
    TDatFileDescList list;
    list.AddCopy(TDatFileDesc())->Set(QStringLiteral("CUR.DAT"), QStringLiteral("CUR.DAT"), QStringLiteral("Текущий"),
                                      cfg);
    ini.WritePathStore(link, list);
    EXPECT_TRUE(Bytes(store).contains("CUR.DAT"));
    EXPECT_EQ(Bytes(store + ".bak"), OldStore);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), store);
    const QByteArray written = Bytes(store);
    TDatFileDescList empty;
    ini.WritePathStore(link, empty);
    EXPECT_FALSE(QFileInfo::exists(store));
    EXPECT_EQ(Bytes(store + ".bak"), written);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), store) << "the link itself is never moved to the backup";
    EXPECT_FALSE(QFileInfo::exists(link + ".bak"));
}

}  // namespace

namespace {

// A dBase table with another name elsewhere (a hard link, as another user
// could make to a table of the user's): a change in place through one name
// would change the file by the other too, where a stopped change is never
// finished. It is made on a copy that takes this name alone.
TEST(TableWithAnotherName, IsChangedAsideLeavingTheFileByItsOtherNameAsItWas)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/home", proj = dir.path() + "/proj";
    ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(proj));
    QByteArray table(32, '\0');
    table[0] = 0x03;
    table[1] = 124;
    table[2] = 1;
    table[3] = 1;
    table[8] = 65;  // the header: 32 bytes, one column, the end mark
    table[10] = 6;  // a record: the deletion mark and five letters
    QByteArray column(32, '\0');
    column[0] = 'A';
    column[11] = 'C';
    column[16] = 5;
    table += column + "\r\x1a";
    Put(home + "/T.DBF", table, ::geteuid());
    ASSERT_EQ(::link(QFile::encodeName(home + "/T.DBF").constData(), QFile::encodeName(proj + "/T.DBF").constData()), 0);
    const int fd = OpenDbfToChange(proj + "/T.DBF");
    ASSERT_GE(fd, 0);
    const char day = 9;
    EXPECT_EQ(::pwrite(fd, &day, 1, 3), 1);
    ::close(fd);
    EXPECT_EQ(Bytes(home + "/T.DBF"), table) << "the file by its other name is as it was";
    QByteArray changed = table;
    changed[3] = day;
    EXPECT_EQ(Bytes(proj + "/T.DBF"), changed);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(proj + "/T.DBF").constData(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
}

}  // namespace
