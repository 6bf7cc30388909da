// The private folder per registration, and the Paradox path-store table.
#include "DatPathTestUtil.h"

#include "database/ParadoxTable.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Probes whether some open descriptor already holds the folder's lock. An flock lock belongs to
// the open file description, so the fresh open here conflicts even with a lock taken by this same
// process, which is how the tests can see their own lock. A folder that cannot be opened counts as
// not locked, so callers check its existence separately.
bool LockedByOther(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    // LOCK_NB makes the probe return at once. Without it the call would wait for a lock that the
    // test's own process holds, and never end.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked;
}

} // namespace

class PrivateDirTest : public DatPathFixture {};

// The DAT folder and the private folder are the lent objects': a scope
// lends them and gives back what was there; with none lent the DAT folder
// is the working folder, it cannot be changed, and no private folder is made.
TEST(SessionFolders, LentForAScopeAndGivenBack)
{
    const QString working = QDir::currentPath() + QLatin1Char('/');
    // Precondition for the checks below: were a folder object still lent, they would test that
    // object and not the fallback to the working folder.
    ASSERT_EQ(TService<TDatFolder>::Find(), nullptr);
    EXPECT_EQ(DatFolder(), working);
    EXPECT_THROW(SetDatFolder(QStringLiteral("/x/")), EServiceMissing);
    EXPECT_EQ(DatFolder(), working);
    SetupPrivateDir();
    EXPECT_TRUE(PrivateDir().isEmpty());
    EXPECT_EQ(PrivateDirLock(), -1);
    // Releasing with nothing set up must be harmless.
    ReleasePrivateDir();
    {
        TDatFolder outer(QStringLiteral("/outer/"));
        TServiceScope<TDatFolder> outerScope(&outer);
        EXPECT_EQ(DatFolder(), "/outer/");
        // The change is written into the lent object itself, so it outlasts the inner scope below
        // and disappears only when the outer scope ends.
        SetDatFolder(QStringLiteral("/changed/"));
        EXPECT_EQ(outer.DatFolder, "/changed/");
        {
            // The object is declared before its scope. Destruction runs in reverse, so the scope
            // gives back the previous folder while the object still exists.
            TDatFolder inner(QStringLiteral("/inner/"));
            TServiceScope<TDatFolder> innerScope(&inner);
            EXPECT_EQ(DatFolder(), "/inner/");
        }
        EXPECT_EQ(DatFolder(), "/changed/");
    }
    EXPECT_EQ(DatFolder(), working);

    // The root outlives the block below, so the private folder's absence afterwards is not due to
    // the temporary root being removed.
    QTemporaryDir root;
    QString made;
    {
        TPrivateDir dir(root.path());
        TServiceScope<TPrivateDir> scope(&dir);
        SetupPrivateDir();
        made = PrivateDir();
        EXPECT_TRUE(made.startsWith(root.path())) << made.toStdString();
        EXPECT_TRUE(QFileInfo(made).isDir());
    }
    // The object gone, its folder went with it.
    EXPECT_FALSE(QFileInfo::exists(made));
    EXPECT_TRUE(PrivateDir().isEmpty());
}

TEST_F(PrivateDirTest, MadePerRegistrationLockedAndEmptiedOnExit)
{
    SetDatFolder(Path("c/"));
    SetupPrivateDir();
    const QString first = PrivateDir();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.startsWith(Path("tmp") + "/"));
    EXPECT_TRUE(first.endsWith("/"));
    EXPECT_TRUE(QFileInfo(first).isDir());
    EXPECT_TRUE(LockedByOther(first));
    // WriteText takes a path relative to the fixture's directory, while the private folder's path
    // is absolute, hence the conversion. The file makes the folder non-empty, so removing it has
    // to delete the contents as well.
    WriteText(QDir(dir.path()).relativeFilePath(first + "field.txt"), "x");

    SetupPrivateDir();  // the next registration: a new folder, the old one gone
    const QString second = PrivateDir();
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(LockedByOther(second));
    WriteText(QDir(dir.path()).relativeFilePath(second + "a.tmp"), "x");

    ReleasePrivateDir();
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_TRUE(PrivateDir().isEmpty());
    EXPECT_EQ(PrivateDirLock(), -1);
    ReleasePrivateDir();  // nothing left to do
}

TEST_F(PrivateDirTest, WorkstationSwitchLeavesTheFolderUnlocked)
{
    SetDatFolder(Path("c/"));
    // The switch is read from the ini in the DAT folder, so the file has to be there before
    // SetupPrivateDir runs.
    WriteText("c/talvek.ini", "[Computer]\r\nNoLockPrivateDir=1\r\n");
    SetupPrivateDir();
    const QString folder = PrivateDir();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_FALSE(LockedByOther(folder));
    EXPECT_EQ(PrivateDirLock(), -1);
    WriteText(QDir(dir.path()).relativeFilePath(folder + "a.tmp"), "x");
    ReleasePrivateDir();
    // Unlike a locked folder, which is deleted on release, the unlocked one is only emptied and
    // stays in place.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_F(PrivateDirTest, UnwritableRootGivesNoFolder)
{
    // The root's parent does not exist. The failure has to stay quiet: an empty path, no lock and
    // no message, and a release that copes with all that.
    folders.Private.Root = Path("missing/deeper");
    SetupPrivateDir();
    EXPECT_TRUE(PrivateDir().isEmpty());
    EXPECT_EQ(PrivateDirLock(), -1);
    ReleasePrivateDir();
    EXPECT_TRUE(messages.isEmpty());
}

class ParadoxStoreTest : public DatPathFixture {
protected:
    // Writes a path-store table encrypted with PathTablePassword. Without the description column
    // it is in the state that makes ReadPathStore rewrite it; with the column it already has all
    // four fields.
    void MakeStore(const QString& rel, bool withDescription)
    {
        QDir().mkpath(QFileInfo(Path(rel)).path());
        QStringList names{"MASTER_NAME", "MASTER_FILE", "MASTER_ID"};
        QList<int> widths{60, 120, 20};
        // The rows cover both forms of MASTER_FILE: a folder ending in a backslash, where
        // MASTER_ID supplies the file name, and a full path whose own file name differs from the
        // ID.
        std::vector<QStringList> rows{{"Мастер таблиц", "..\\SYSDAT\\", "TBLMAN.DAT"},
                                      {"Мастер форм", "C:\\DATA\\Tf.dat", "tfman.dat"}};
        if (withDescription) {
            names << "DESCRIPTION";
            widths << 255;
            for (QStringList& r : rows)
                r << "";
        }
        CreateParadoxTable(Path(rel), names, widths, rows, PathTablePassword);
    }
};

TEST_F(ParadoxStoreTest, ReadsRowsAddsTheDescriptionColumnOnceAndForgetsThePassword)
{
    MakeStore("c/Paths.db", false);
    SetDatFolder(Path("c/"));
    TDatFileStorageDb store;
    TDatFileDescList list;
    // The table was created as Paths.db, so this also checks that the name is found whatever its
    // case.
    store.ReadPathStore(Path("c/PATHS.DB"), list);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.At(0)->Ident, QStringLiteral("TBLMAN.DAT"));
    EXPECT_EQ(list.At(0)->MasterName, QStringLiteral("Мастер таблиц"));
    // The stored "..\SYSDAT\" is resolved from the DAT folder c/, one level up, and the ID is
    // appended: SYSDAT/TBLMAN.DAT.
    EXPECT_EQ(list.At(0)->GetPath(), Path("SYSDAT/TBLMAN.DAT"));
    EXPECT_EQ(list.At(1)->Ident, QStringLiteral("TFMAN.DAT"));
    // The drive letter is dropped, backslashes become slashes and the name is upper-cased:
    // C:\DATA\Tf.dat gives /DATA/TF.DAT. The ID tfman.dat does not enter the path.
    EXPECT_EQ(list.At(1)->GetPath(), QStringLiteral("/DATA/TF.DAT"));
    EXPECT_TRUE(ParadoxSessionPasswords().isEmpty());

    TParadoxTable table(Path("c/Paths.db"));
    EXPECT_TRUE(table.Encrypted);
    EXPECT_EQ(table.FieldNames, QStringList({"MASTER_NAME", "MASTER_FILE", "MASTER_ID", "DESCRIPTION"}));
    ASSERT_EQ(table.Rows.size(), 2u);
    EXPECT_EQ(table.Value(table.Rows[1], "DESCRIPTION"), QString());
    // Only the list holds the converted path; the rewritten table keeps the text as it was stored.
    EXPECT_EQ(table.Value(table.Rows[1], "MASTER_FILE"), QStringLiteral("C:\\DATA\\Tf.dat"));

    // The second read finds the column present, so the table must still have four fields and not
    // five.
    TDatFileDescList again;
    store.ReadPathStore(Path("c/Paths.db"), again);
    EXPECT_EQ(again.GetCount(), 2);
    EXPECT_EQ(TParadoxTable(Path("c/Paths.db")).FieldNames.size(), 4);

    TDatFileDescList none;
    store.ReadPathStore(Path("c/absent.db"), none);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_TRUE(messages.isEmpty());
}

// A damaged table is refused with a message of its own, at once: no read
// past a record, no open that never ends.
TEST_F(ParadoxStoreTest, DamagedTablesAreRefusedAtOnce)
{
    const QString good = Path("d/Good.db");
    QDir().mkpath(Path("d"));
    std::vector<QStringList> rows;
    for (int i = 0; i < 200; ++i)  // a few data blocks
        rows.push_back({QString::number(i), QStringLiteral("строка %1").arg(i)});
    CreateParadoxTable(good, {"ID", "NAME"}, {10, 40}, rows);
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray sound = in.readAll();
    in.close();
    ASSERT_EQ(TParadoxTable(good).Rows.size(), rows.size());
    // The header's length is stored low byte first: bytes 00 08 would mean 2048. The quint8 casts
    // keep bytes from 0x80 up from being sign-extended where char is signed.
    const int header = quint8(sound[2]) | (quint8(sound[3]) << 8);
    auto put16 = [](QByteArray& b, int at, int v) {
        b[at] = char(v & 0xFF);
        b[at + 1] = char((v >> 8) & 0xFF);
    };
    struct TDamage {
        const char* Name;
        std::function<void(QByteArray&)> Apply;
    };
    // Each entry breaks one thing in a sound file. The record is 10 + 40 = 50 bytes, so a field
    // length of 255 or a record length of 200 contradicts it. Writing 1 at the first block's start
    // makes block 1 name itself as its successor.
    const std::vector<TDamage> damages = {
        {"cut to 58 bytes", [](QByteArray& b) { b.truncate(58); }},
        {"cut inside the header", [&](QByteArray& b) { b.truncate(header - 1); }},
        {"a field longer than the record", [](QByteArray& b) { b[0x78 + 1] = char(0xFF); }},
        {"a record longer than the fields", [&](QByteArray& b) { put16(b, 0, 200); }},
        {"a header larger than the file", [&](QByteArray& b) { put16(b, 2, 0xFFF0); }},
        {"more fields than the header holds", [&](QByteArray& b) { put16(b, 0x21, 0x7000); }},
        {"more records than the blocks hold", [&](QByteArray& b) { put16(b, 6, 0x7FFF); }},
        {"more blocks than the file holds", [&](QByteArray& b) { put16(b, 0x0C, 0x7FFF); }},
        {"a first block past the last", [&](QByteArray& b) { put16(b, 0x0E, 0x7FFF); }},
        {"a chain of blocks in a circle", [&](QByteArray& b) { put16(b, header, 1); }},
        {"an unknown block size", [](QByteArray& b) { b[5] = char(0); }},
    };
    const QString bad = Path("d/Bad.db");
    // True only if every byte was accepted. The file is closed when the lambda returns, before a
    // reader opens it.
    auto writeBad = [&bad](const QByteArray& bytes) {
        QFile out(bad);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
    };
    for (const TDamage& d : damages) {
        SCOPED_TRACE(d.Name);
        // A fresh copy each time, so that damages do not add up and each refusal has a single
        // cause.
        QByteArray bytes = sound;
        d.Apply(bytes);
        ASSERT_TRUE(writeBad(bytes));
        QElapsedTimer clock;
        clock.start();
        try {
            TParadoxTable table(bad);
            ADD_FAILURE() << table.Rows.size() << " rows";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Файл ") + bad + QStringLiteral(" поврежден"));
        }
        // Reading only the fields is a separate way in and has to refuse the same damage.
        EXPECT_THROW(ReadParadoxFields(bad), Exception);
        // Ending at all is the proof (a chain in a circle would never end);
        // the bound is far past any machine's time for a table of a few rows.
        EXPECT_LT(clock.elapsed(), 30000);
    }

    // An encrypted table as the path store writes it, one byte of its first
    // block's head and records changed at a time: its blocks are decrypted
    // with their numbers, so one changed byte can send the chain of blocks
    // anywhere, into a circle too. Each read ends at once, whole or refused,
    // and a refused table is not rewritten.
    const QString sealed = Path("d/Sealed.db");
    CreateParadoxTable(sealed, {"ID", "NAME"}, {10, 40}, rows, PathTablePassword);
    QFile sealedIn(sealed);
    ASSERT_TRUE(sealedIn.open(QIODevice::ReadOnly));
    const QByteArray sealedBytes = sealedIn.readAll();
    sealedIn.close();
    ASSERT_TRUE(TParadoxTable(sealed).Encrypted);
    const int sealedHeader = quint8(sealedBytes[2]) | (quint8(sealedBytes[3]) << 8);
    int refused = 0;
    for (int at = sealedHeader; at < sealedHeader + 256; ++at) {
        for (const char value : {char(0x00), char(0xFF)}) {
            // Writing the value already there would leave the file sound and test nothing.
            if (sealedBytes[at] == value)
                continue;
            SCOPED_TRACE(QStringLiteral("byte %1 made %2").arg(at).arg(quint8(value)).toStdString());
            QByteArray bytes = sealedBytes;
            bytes[at] = value;
            ASSERT_TRUE(writeBad(bytes));
            QElapsedTimer clock;
            clock.start();
            try {
                const TParadoxTable table(bad);
                // A changed byte may do no harm to the structure. The read may then succeed, but
                // only with all 200 rows; their contents are not compared, since the change may
                // have altered a value.
                EXPECT_EQ(table.Rows.size(), rows.size());
            } catch (const Exception& e) {
                ++refused;
                EXPECT_EQ(e.Message(), QStringLiteral("Файл ") + bad + QStringLiteral(" поврежден"));
                // With the right password in force, the refusal to add the field comes from the
                // damage and not from a missing password.
                TParadoxPasswordScope password(PathTablePassword);
                EXPECT_THROW(AddParadoxAlphaField(bad, QStringLiteral("DESCRIPTION"), 255), Exception);
                QFile back(bad);
                ASSERT_TRUE(back.open(QIODevice::ReadOnly));
                EXPECT_EQ(back.readAll(), bytes) << "refused before anything is written";
            }
            EXPECT_LT(clock.elapsed(), 30000);
        }
    }
    // Without a single refusal the checks in the catch branch would never have run, and the loop
    // would pass without proving them.
    EXPECT_GT(refused, 0);
}

// The table is rewritten under a work name of its own and renamed over the
// old one: a link already lying at that name is removed, never written
// through, and nothing else stays behind.
TEST_F(ParadoxStoreTest, TableRewriteUsesAFreshNameOfItsOwn)
{
    // The description column has to be absent: adding it is what makes ReadPathStore rewrite the
    // table.
    MakeStore("c/Paths.db", false);
    WriteText("c/target.txt", "keep");
    // On Unix this is a symbolic link, so a rewrite that simply opened the work name would
    // overwrite target.txt.
    ASSERT_TRUE(QFile::link(Path("c/target.txt"), Path("c/Paths.db.new")));
    SetDatFolder(Path("c/"));
    TDatFileStorageDb store;
    TDatFileDescList list;
    store.ReadPathStore(Path("c/Paths.db"), list);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(TParadoxTable(Path("c/Paths.db")).FieldNames.size(), 4);
    EXPECT_EQ(ReadText("c/target.txt"), QStringLiteral("keep"));
    // QDir::System also lists broken links, so a leftover link would show up even if its target
    // were gone.
    EXPECT_EQ(QDir(Path("c")).entryList(QDir::Files | QDir::System, QDir::Name),
              QStringList({"Paths.db", "target.txt"}));
}

TEST_F(ParadoxStoreTest, ConfigurationOfTableStoresRegistersItsFiles)
{
    MakeStore("Inst/cfg/upgrade.db", true);
    MakeDat("Inst/SysDat/TBLMAN.DAT", "TB", 40);
    MakePriorityFile("prog/PRIORITY.DAT", -1, -1, -1);
    // The configuration names the table in capitals while the file on disk is upgrade.db, so the
    // lookup has to ignore case here too.
    WriteText("Inst/cfg/main.cfg", "[DATPATH]\r\nDB1=UPGRADE.DB\r\n");
    SetDatFolder(Path("Inst/cfg/"));
    DatPathLogon().CfgFile = "main.cfg";
    QStringList tbl;
    TCatchFiles<TTblMan> tblCatch(tbl);
    TDatFilePath* paths = GetDatFilePaths();
    ASSERT_TRUE(paths->IsReadOnly());
    ASSERT_TRUE(paths->RegisterDatFiles());
    // Of the store's two rows only TBLMAN.DAT exists on disk; it is caught with the 40 given to
    // MakeDat.
    EXPECT_EQ(tbl, QStringList({Path("Inst/SysDat/TBLMAN.DAT") + "=40"}));
    ASSERT_EQ(missingProtocol.size(), 3);
    // The other row's file does not exist, so it ends up in the protocol of missing files. Its
    // path is 12 characters long, and the rest of the line is left unchecked.
    EXPECT_EQ(missingProtocol[2].left(12), QStringLiteral("/DATA/TF.DAT"));
}
