// A save of a DAT file is all or nothing: stopped or failed at any change to
// disk, the file reads afterwards (read on its own, not by the store) as it
// was before the save or as it is after it. Also the writer's lock, the
// whole-base check before the first write and the refusal of shared blocks.
#include "DatTestUtil.h"
#include "../ChildAnswer.h"
#include "../HugeClaim.h"
#include "configbase/DatJournal.h"
#include "platform/FolderSteps.h"
#include "platform/NameWalk.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include <cstdio>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TDiskStep {
    TDatDiskOp Op;
    QString Path;
};

// Counts every change to disk; fails the n-th with EIO, or ends the process
// there (the change not made), as a kill would.
class TDiskFaults {
public:
    enum TMode { Count, Fail, Stop };

    TDiskFaults(TMode mode, int at)
        : m_mode(mode), m_at(at), m_hook([this](TDatDiskOp op, const QString& path) {
              Steps.push_back({op, path});
              if (int(Steps.size()) != m_at)
                  return 0;
              if (m_mode == Stop)
                  ::_exit(0);
              return m_mode == Fail ? EIO : 0;
          })
    {
    }
    TDiskFaults(const TDiskFaults&) = delete;
    TDiskFaults& operator=(const TDiskFaults&) = delete;

    std::vector<TDiskStep> Steps;

private:
    TMode m_mode;
    int m_at;
    TDatDiskFaults m_hook;
};

// In a child: becomes the user, with the groups and the file mask given.
bool BecomeUser(uid_t uid, gid_t gid, std::vector<gid_t> groups = {}, mode_t mask = 022)
{
    ::umask(mask);
    if (groups.empty())
        groups.push_back(gid);
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}

void PutU32(QByteArray& b, qsizetype at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A journal as anyone who may read the file can write it: the header (the
// file's block size, the sizes given, `count` records claimed) and a record
// per block given, which holds the bytes given as the block's old ones and,
// for its new ones, the checksum of what the file holds there now. It passes
// for the journal of a save of this very file.
QByteArray ForgedJournal(const QByteArray& file, qint64 oldSize, qint64 newSize, uint32_t count,
                         const std::map<int, QByteArray>& oldBlocks = {})
{
    const int b = U16(file, 4);
    const uint32_t salt = 0x5EEDu;
    QByteArray j("TVDATJ02");
    j.resize(40, '\0');
    PutU32(j, 8, salt);
    PutU32(j, 12, uint32_t(b));
    PutU32(j, 16, uint32_t(oldSize));
    PutU32(j, 24, uint32_t(newSize));
    PutU32(j, 32, count);
    const auto crc = [](uint32_t from, const QByteArray& bytes) {
        return Dat::Crc32(from, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    };
    PutU32(j, 36, crc(0, j.left(36)));
    for (const auto& [block, bytes] : oldBlocks) {
        QByteArray record(16, '\0');
        PutU32(record, 0, uint32_t(block));
        PutU32(record, 4, 1);
        PutU32(record, 8, crc(salt, file.mid(qsizetype(block) * b, b)));
        const QByteArray old = bytes.leftJustified(b, '\0', true);
        QByteArray head(4, '\0');
        PutU32(head, 0, salt);
        PutU32(record, 12, crc(crc(0, head + record.left(12)), old));
        j += record + old;
    }
    return j;
}

class DatSaveTest : public DatFixture {
protected:
    QString path = Path(QStringLiteral("TBLMAN.DAT"));
    QString journal = path + QStringLiteral("-journal");

    bool JournalIsHot() const { return Dat::HotJournal(QFile::encodeName(journal)); }

    // Something put under the journal's name by hand, as another user or an
    // unpacked archive might leave it.
    struct TPlanted {
        const char* Name;
        std::function<void()> Plant;
    };
    void LinkJournal(const QString& to) const
    {
        ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(journal).constData()), 0);
    }

    // The store's words for a journal beside the file that another than the
    // file's writers can have made.
    QString UntrustedJournalText() const
    {
        return QStringLiteral("Журнал незавершенного сохранения\n") + journal +
               QStringLiteral("\nне применен: его мог создать пользователь без права записи в файл\n") + path +
               QStringLiteral("\nФайл не изменен.");
    }

public:
    // Save, for a child process of a test's helper.
    void SaveForOthers() { Save(); }

    static void WriteTable(TConfigBaseFile& base, const QString& alias, int fields, int size)
    {
        const int t = base.OpenPart(-1, alias, true);
        const int prop = base.OpenCollection(t, "PROPERTY", true);
        base.WriteString(prop, 1, alias);
        base.WriteInt(prop, 2, fields);
        base.CloseCollection(prop);
        const int f = base.OpenPart(t, "FIELDS", true);
        for (int i = 0; i < fields; ++i) {
            const int c = base.OpenCollection(f, QStringLiteral("F%1").arg(i), true);
            base.WriteString(c, 1, QString(size, QChar(u'a' + i % 26)));
            base.WriteInt(c, 2, i * 1000);
            base.CloseCollection(c);
        }
        base.ClosePart(f);
        base.ClosePart(t);
    }

    // Six tables, then as many more of 12 fields: a catalogue large enough
    // that a load reads it in many pieces.
    void MakeBefore(int more)
    {
        MakeBefore();
        if (more == 0)
            return;
        TConfigBaseFile base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        for (int i = 10; i < 10 + more; ++i)
            WriteTable(base, QStringLiteral("T%1").arg(i), 12, 150);
        base.Close();
        ASSERT_GT(QFileInfo(path).size(), 4 * DatReadAhead);
    }

    // Six tables; the sixth deleted again, so that a free list exists.
    void MakeBefore()
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Create(path, 128));
        base.SetVersion(86, "TB");
        for (int i = 1; i <= 6; ++i)
            WriteTable(base, QStringLiteral("T%1").arg(i), 3 + i, 40 + 20 * i);
        base.Close();
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        base.DeletePart(-1, "T6");
        base.Close();
    }

    // One save that touches many objects: a table deleted, one rewritten
    // larger (blocks from the free list and past the end), one added, a
    // property changed, the version and the priority set.
    void Save()
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        base.DeletePart(-1, "T1");
        const int t2 = base.OpenPart(-1, "T2", false);
        base.DeletePart(t2, "FIELDS");
        base.ClosePart(t2);
        WriteTable(base, "T2", 7, 150);
        WriteTable(base, "T9", 2, 30);
        const int p = base.OpenPath(-1, "T3\\PROPERTY", true, false);
        base.WriteString(p, 1, "Третья таблица");
        base.CloseCollection(p);
        base.SetVersion(87, "TB");
        base.SetPriority(45);
        base.Close();
    }

    // A save killed right after its first write into the file itself, by
    // another process (that becomes the user `become` makes it first): its
    // journal stays.
    void KillSaveAfterFirstFileWrite(const std::function<bool()>& become = {})
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (become && !become())
                ::_exit(2);
            bool written = false;
            TDatDiskFaults stop([&](TDatDiskOp op, const QString& p) {
                if (written)
                    ::_exit(0);
                written = op == TDatDiskOp::Write && p == path;
                return 0;
            });
            Save();
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-journal")));
    }

    void CreateOver()
    {
        TConfigBaseFile base;
        if (!base.Create(path, 256))
            throw EAbort();  // a failed creation reports nothing more
        WriteTable(base, "NEW", 3, 300);
        base.SetVersion(90, "TB");
        base.Close();
    }

    std::map<QString, QByteArray> Contents()
    {
        TDatLayout layout;
        EXPECT_TRUE(layout.Check(ReadAll(path))) << layout.Error.toStdString();
        return layout.Contents;
    }

    // Opens and closes the file with the store: a save that did not finish
    // is rolled back.
    void Reopen()
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        base.Close();
    }

    // Files beside the base but the base: a journal among them is a save
    // that did not finish.
    QStringList LeftOver() const
    {
        QStringList names = QDir(dir.path()).entryList(QDir::Files);
        names.removeAll(QStringLiteral("TBLMAN.DAT"));
        names.removeAll(QStringLiteral("before.dat"));
        return names;
    }

    // A journal an older save cleared but did not delete: a header of
    // zeros and the records of `blocks` blocks after it.
    // A child process saves a table as an unprivileged user (permissions
    // bind everyone but the superuser); its wait status.
    int SaveAsNobody()
    {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(2);
            TConfigBaseFile base;
            if (!base.Open(path, false, QString(), 0))
                ::_exit(3);
            try {
                WriteTable(base, "T7", 2, 10);
                base.Close();
            } catch (...) {
                ::_exit(4);
            }
            ::_exit(messages.isEmpty() ? 0 : 5);
        }
        int status = -1;
        if (child > 0)
            ::waitpid(child, &status, 0);
        return status;
    }
    void WriteClearedJournal(int blocks)
    {
        WriteAll(journal, QByteArray(40 + blocks * (16 + 128), '\0'));
        ASSERT_FALSE(JournalIsHot());
    }

    struct TStates {
        QByteArray BeforeFile;
        std::optional<QByteArray> BeforeJournal;  // none: the first save makes it
        std::map<QString, QByteArray> Before, After;
        std::vector<TDiskStep> Steps;
    };

    // The base and its journal as they were before the save.
    void Restore(const TStates& s)
    {
        WriteAll(path, s.BeforeFile);
        if (s.BeforeJournal)
            WriteAll(journal, *s.BeforeJournal);
        else
            QFile::remove(journal);
    }

    TStates Prepare(const std::function<void()>& make, const std::function<void()>& save, bool keepJournal)
    {
        TStates s;
        make();
        if (!keepJournal)
            QFile::remove(journal);
        s.BeforeFile = ReadAll(path);
        if (QFileInfo::exists(journal))
            s.BeforeJournal = ReadAll(journal);
        s.Before = Contents();
        {
            TDiskFaults count(TDiskFaults::Count, 0);
            save();
            s.Steps = count.Steps;
        }
        s.After = Contents();
        EXPECT_NE(s.Before, s.After);
        EXPECT_TRUE(messages.isEmpty());
        return s;
    }

    // For every n: the save failed at its n-th change, or the process ended
    // there; then the file is the state before or after it. A failure up to
    // failCommit is reported and leaves the state before; a stop up to
    // stopCommit leaves the state before; later, the state after. The
    // journal is the one the last save left, or none with keepJournal off.
    void RunEveryStep(const std::function<void()>& make, const std::function<void()>& save, int failCommit,
                      int stopCommit, bool keepJournal = true)
    {
        const TStates s = Prepare(make, save, keepJournal);
        ASSERT_GT(failCommit, 0);
        ASSERT_GT(stopCommit, 0);
        for (int n = 1; n <= int(s.Steps.size()); ++n) {
            SCOPED_TRACE(n);
            Restore(s);
            messages.clear();
            bool failed = false;
            {
                TDiskFaults fail(TDiskFaults::Fail, n);
                try {
                    save();
                } catch (const EAbort&) {
                    failed = true;
                }
            }
            if (n <= failCommit)
                EXPECT_TRUE(failed);
            if (!failed)
                EXPECT_EQ(messages, QStringList());
            Reopen();
            EXPECT_EQ(Contents(), n > failCommit ? s.After : s.Before);
            EXPECT_EQ(LeftOver(), QStringList());

            // Stopped: a child process ends at the n-th change.
            Restore(s);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                TDiskFaults stop(TDiskFaults::Stop, n);
                try {
                    save();
                } catch (...) {
                }
                ::_exit(1);  // the step was never reached
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
            Reopen();
            EXPECT_EQ(Contents(), n > stopCommit ? s.After : s.Before);
            // A created file that was never renamed is left behind.
            for (const QString& name : LeftOver())
                QFile::remove(Path(name));
        }
    }
};

int StepOf(const std::vector<TDiskStep>& steps, TDatDiskOp op, const QString& suffix)
{
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].Op == op && steps[i].Path.endsWith(suffix))
            return int(i) + 1;
    return 0;
}

// The changes to disk that one save makes, from the state before it.
std::vector<TDiskStep> CountSteps(const std::function<void()>& make, const std::function<void()>& save)
{
    make();
    TDiskFaults count(TDiskFaults::Count, 0);
    save();
    return count.Steps;
}

// With no journal beside the file (a save deletes its own), and with a
// cleared one an older save left, shorter or longer than this save's
// (records past this one's), which the save removes before it makes its own.
TEST_F(DatSaveTest, SaveOfSeveralObjectsIsAllOrNothingAtEveryStep)
{
    enum TJournal { Kept, KeptLonger, None };
    for (const TJournal j : {None, Kept, KeptLonger}) {
        SCOPED_TRACE(j == Kept ? "cleared journal kept" : j == KeptLonger ? "longer journal kept" : "no journal");
        const auto make = [&] {
            MakeBefore();
            EXPECT_FALSE(QFileInfo::exists(journal)) << "a finished save leaves no journal";
            if (j != None)
                WriteClearedJournal(j == KeptLonger ? 40 : 1);
        };
        const auto steps = CountSteps(
            [&] {
                make();
                if (j == None)
                    QFile::remove(journal);
            },
            [this] { Save(); });
        // The save is done once the file is flushed; stopped after its last
        // write, the file holds the whole save already.
        const int flush = StepOf(steps, TDatDiskOp::Flush, QStringLiteral("TBLMAN.DAT"));
        RunEveryStep(make, [this] { Save(); }, flush, flush - 1, j != None);
    }
}

TEST_F(DatSaveTest, CreatedFileReplacesTheOldOneAllOrNothing)
{
    const auto steps = CountSteps([this] { MakeBefore(); }, [this] { CreateOver(); });
    const int rename = StepOf(steps, TDatDiskOp::Rename, QStringLiteral("TBLMAN.DAT"));
    RunEveryStep([this] { MakeBefore(); }, [this] { CreateOver(); }, rename, rename);
}

// A save stopped at any of its changes is ended by the next opening by any
// name that reaches the file: the file's own after a save through a link
// the user made, the link after a save by the file's own name. The journal
// stands beside the file, never beside the link.
TEST_F(DatSaveTest, AStoppedSaveIsEndedByEveryNameOfTheFile)
{
    const QString real = path;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("via")));
    const QString link = Path(QStringLiteral("via/TBLMAN.DAT"));
    ASSERT_TRUE(QFile::link(QStringLiteral("../TBLMAN.DAT"), link));
    struct TRoad {
        const char* Name;
        QString SavedBy, OpenedBy;
    };
    for (const TRoad& road : {TRoad{"saved through the link, opened by the file's name", link, real},
                              TRoad{"saved by the file's name, opened through the link", real, link}}) {
        SCOPED_TRACE(road.Name);
        path = real;
        MakeBefore();
        const QByteArray beforeFile = ReadAll(real);
        const auto before = Contents();
        path = road.SavedBy;
        std::vector<TDiskStep> steps;
        {
            TDiskFaults count(TDiskFaults::Count, 0);
            Save();
            steps = count.Steps;
        }
        path = real;
        const auto after = Contents();
        ASSERT_NE(before, after);
        for (const TDiskStep& step : steps)
            EXPECT_FALSE(step.Path.contains(QStringLiteral("via"))) << step.Path.toStdString();
        for (int n = 1; n <= int(steps.size()); ++n) {
            SCOPED_TRACE(n);
            WriteAll(real, beforeFile);
            QFile::remove(journal);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                path = road.SavedBy;
                TDiskFaults stop(TDiskFaults::Stop, n);
                try {
                    Save();
                } catch (...) {
                }
                ::_exit(1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            messages.clear();
            path = road.OpenedBy;
            Reopen();
            path = real;
            EXPECT_EQ(messages, QStringList());
            const auto now = Contents();
            EXPECT_TRUE(now == before || now == after);
            EXPECT_FALSE(QFileInfo::exists(journal)) << "the save was not ended";
            EXPECT_EQ(QDir(Path(QStringLiteral("via"))).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                                      QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("TBLMAN.DAT")});
            for (const QString& name : LeftOver())
                QFile::remove(Path(name));
        }
    }
}

// What reaches the disk, in order: the journal made new (a cleared one of
// an older save removed first), named only once it is written and flushed,
// and flushed with its folder before the file is touched, the file flushed
// before the journal is deleted. No journal stays: one on disk means a save
// that did not finish.
TEST_F(DatSaveTest, JournalIsOnDiskBeforeTheFileChanges)
{
    const QString folder = QFileInfo(path).absolutePath();
    for (const bool keepJournal : {true, false}) {
        SCOPED_TRACE(keepJournal ? "cleared journal of an older save" : "no journal");
        MakeBefore();
        ASSERT_FALSE(QFileInfo::exists(journal));
        if (keepJournal)
            WriteClearedJournal(2);
        std::vector<TDiskStep> steps;
        {
            TDiskFaults count(TDiskFaults::Count, 0);
            Save();
            steps = count.Steps;
        }
        auto is = [&](size_t i, TDatDiskOp op, const QString& p) {
            return i < steps.size() && steps[i].Op == op && steps[i].Path == p;
        };
        size_t i = 0;
        if (keepJournal)
            EXPECT_TRUE(is(i++, TDatDiskOp::Remove, journal));  // the older one goes
        EXPECT_TRUE(is(i++, TDatDiskOp::Write, journal));       // created, unseen
        EXPECT_TRUE(is(i++, TDatDiskOp::Write, journal));       // filled
        EXPECT_TRUE(is(i++, TDatDiskOp::Flush, journal));
        EXPECT_TRUE(is(i++, TDatDiskOp::Rename, journal));      // named once whole
        EXPECT_TRUE(is(i++, TDatDiskOp::FlushFolder, folder));
        const size_t firstFileWrite = i;
        while (is(i, TDatDiskOp::Write, path))
            ++i;
        EXPECT_GE(i - firstFileWrite, 2u);
        EXPECT_TRUE(is(i++, TDatDiskOp::Flush, path));
        EXPECT_TRUE(is(i++, TDatDiskOp::Remove, journal));
        EXPECT_EQ(i, steps.size());
        EXPECT_FALSE(QFileInfo::exists(journal));
        EXPECT_EQ(LeftOver(), QStringList());
    }

    // A save that changes nothing writes nothing.
    const QByteArray file = ReadAll(path);
    TDiskFaults count(TDiskFaults::Count, 0);
    TConfigBaseFile base;
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    base.CloseCollection(base.OpenPath(-1, "T2\\PROPERTY", true, false));
    base.Close();
    EXPECT_TRUE(count.Steps.empty());
    EXPECT_EQ(ReadAll(path), file);
}

// The cleared journal of another user's older save, which this user may
// not write, gives way to one of this user's, deleted in its turn.
TEST_F(DatSaveTest, JournalThisUserMayNotWriteIsReplaced)
{
    MakeBefore();
    WriteClearedJournal(1);
    const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                   QFile::ReadOther | QFile::WriteOther;
    QFile::setPermissions(dir.path(), all | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    QFile::setPermissions(path, all);
    QFile::setPermissions(journal, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const int status = SaveAsNobody();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Contents().count(QStringLiteral("/T7/PROPERTY")));
    EXPECT_FALSE(QFileInfo::exists(journal));
}

// A journal that cannot be deleted (no right to change the folder) is
// cleared instead: it guards nothing, and the next save goes on over it.
TEST_F(DatSaveTest, JournalThatCannotBeDeletedIsCleared)
{
    MakeBefore();
    WriteClearedJournal(1);
    QFile::setPermissions(journal, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                       QFile::ReadOther | QFile::WriteOther);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                    QFile::ReadOther | QFile::WriteOther);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::ExeOther);
    const int status = SaveAsNobody();
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Contents().count(QStringLiteral("/T7/PROPERTY")));
    EXPECT_TRUE(QFileInfo::exists(journal));
    EXPECT_FALSE(JournalIsHot());
}

// The journal's name is the store's own: whatever a save finds there (a
// link, relative, absolute or dangling, or an empty folder) goes, a link
// itself and never the file it names, and the journal is made new. The
// save goes through and nothing outside the folder changes.
TEST_F(DatSaveTest, WhateverStandsUnderTheJournalsNameGivesWayToASave)
{
    QTemporaryDir outside;
    const QString letter = QDir(outside.path()).filePath(QStringLiteral("letter.txt"));
    const QString missing = QDir(outside.path()).filePath(QStringLiteral("missing.txt"));
    const QByteArray kept("a letter of the user's own");
    const TPlanted cases[] = {
        {"relative link", [&] { LinkJournal(QDir(dir.path()).relativeFilePath(letter)); }},
        {"absolute link", [&] { LinkJournal(letter); }},
        {"dangling link", [&] { LinkJournal(missing); }},
        {"empty folder", [&] { ASSERT_TRUE(QDir().mkdir(journal)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeBefore();
        WriteAll(letter, kept);
        messages.clear();
        try {
            TConfigBaseFile base;
            ASSERT_TRUE(base.Open(path, false, QString(), 0));
            WriteTable(base, "T7", 2, 10);
            c.Plant();
            base.Close();
        } catch (const EAbort&) {
        }
        EXPECT_EQ(messages, QStringList());
        EXPECT_TRUE(Contents().count(QStringLiteral("/T7/PROPERTY")));
        EXPECT_EQ(ReadAll(letter), kept);
        EXPECT_FALSE(QFileInfo::exists(missing));
        EXPECT_FALSE(QFileInfo(journal).exists() || QFileInfo(journal).isSymLink());
        EXPECT_EQ(LeftOver(), QStringList());
        QFile::remove(journal);
        QDir().rmdir(journal);
    }
}

// Under the journal's name in a shared sticky folder, what this user may not
// remove: another user's link, or another user's file that this user may
// write but that another than the file's writers can have made, which the
// save's journal would share with them. The save is refused, and neither
// the file nor what stands under the name (nor what a link names) changes.
TEST_F(DatSaveTest, AnotherUsersEntryUnderTheJournalsNameRefusesTheSave)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user is needed";
    QTemporaryDir outside;
    const QString letter = QDir(outside.path()).filePath(QStringLiteral("letter.txt"));
    const QByteArray kept("a letter anyone may write");
    const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                   QFile::ReadOther | QFile::WriteOther;
    const QFile::Permissions through = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    const struct {
        const char* Name;
        uid_t FileOwner;
        QFile::Permissions FileRights;
        std::function<void()> Plant;
    } cases[] = {
        {"another user's link", 0, all, [&] { LinkJournal(letter); }},
        {"another user's file", 65534, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther,
         [&] {
             WriteClearedJournal(1);
             QFile::setPermissions(journal, all);
             ASSERT_EQ(::chown(QFile::encodeName(journal).constData(), 1, 1), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
        QFile::remove(journal);
        MakeBefore();
        const QByteArray before = ReadAll(path);
        WriteAll(letter, kept);
        QFile::setPermissions(outside.path(), QFile::ReadOwner | QFile::WriteOwner | through);
        QFile::setPermissions(letter, all);
        QFile::setPermissions(path, c.FileRights);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), c.FileOwner, c.FileOwner), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
        c.Plant();
        const QByteArray planted = QFileInfo(journal).isSymLink() ? QByteArray() : ReadAll(journal);
        const int status = SaveAsNobody();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 4) << "the save is refused";
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_EQ(ReadAll(letter), kept);
        if (planted.isEmpty())
            EXPECT_TRUE(QFileInfo(journal).isSymLink());
        else
            EXPECT_EQ(ReadAll(journal), planted);
    }
}

// Under the journal's name in a folder anyone may change (not sticky),
// another user's entry that is no journal of the file's writers: a link, a
// file, a folder, a pipe. It is never removed: the save sets it aside under
// a name nothing holds, tells the user whose it was and where it went, and
// saves; what a link names stays as it was.
TEST_F(DatSaveTest, AnotherUsersEntryUnderTheJournalsNameIsSetAsideNeverRemoved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user is needed";
    constexpr uid_t kOther = 1;
    QTemporaryDir outside;
    const QString letter = QDir(outside.path()).filePath(QStringLiteral("letter.txt"));
    const QByteArray kept("a letter of the other user's");
    const QString aside = journal + QStringLiteral("-1");
    const QByteArray native = QFile::encodeName(journal);
    const struct {
        const char* Name;
        std::function<void()> Plant;
    } cases[] = {
        {"a link", [&] { ASSERT_EQ(::symlink(QFile::encodeName(letter).constData(), native.constData()), 0); }},
        {"a file", [&] { WriteAll(journal, "not a journal"); }},
        {"a folder", [&] { ASSERT_EQ(::mkdir(native.constData(), 0755), 0); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(native.constData(), 0644), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
        QFile::remove(aside);
        QDir().rmdir(aside);
        MakeBefore();
        WriteAll(letter, kept);
        // Only the saving user may write the file: the other's entry can be
        // no journal of a save of it.
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        c.Plant();
        ASSERT_EQ(::lchown(native.constData(), kOther, kOther), 0);
        struct stat planted {};
        ASSERT_EQ(::lstat(native.constData(), &planted), 0);
        const TChildAnswer answer = AnswerOfAChild([&] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                return QByteArray("no user");
            messages.clear();
            TConfigBaseFile base;
            if (!base.Open(path, false, QString(), 0))
                return QByteArray("not opened");
            WriteTable(base, "T7", 2, 10);
            base.Close();
            return messages.join(u'|').toUtf8();
        });
        ASSERT_TRUE(answer.ExitedNormally()) << "status " << answer.Status;
        const QString told = QString::fromUtf8(answer.Answer);
        EXPECT_TRUE(told.contains(QStringLiteral("Под именем журнала\n") + journal +
                                  QStringLiteral("\nнаходился чужой объект (")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("пользователя %1). Он не удален, а отложен под именем\n%2\nФайл сохранен.")
                                      .arg(UserNameOf(kOther), aside)))
            << told.toStdString();
        EXPECT_TRUE(Contents().count(QStringLiteral("/T7/PROPERTY"))) << "the file is saved";
        struct stat there {};
        ASSERT_EQ(::lstat(QFile::encodeName(aside).constData(), &there), 0) << "the entry is set aside";
        EXPECT_TRUE(SameFile(there, planted));
        EXPECT_EQ(there.st_uid, kOther);
        EXPECT_FALSE(QFileInfo(journal).exists() || QFileInfo(journal).isSymLink()) << "the save left no journal";
        EXPECT_EQ(ReadAll(letter), kept);
        if (S_ISREG(planted.st_mode))
            EXPECT_EQ(ReadAll(aside), "not a journal");
    }
}

// A caller that fails half-way through its save (an exception leaves the
// scope of the open base) leaves the file as it was.
TEST_F(DatSaveTest, ExceptionOutOfASaveDiscardsIt)
{
    MakeBefore();
    const QByteArray before = ReadAll(path);
    try {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        base.DeletePart(-1, "T1");
        WriteTable(base, "T7", 3, 10);
        throw Exception(QStringLiteral("stopped"));
    } catch (const Exception&) {
    }
    EXPECT_EQ(ReadAll(path), before);

    // A file error discards the whole save, also what came before it.
    TConfigBaseFile base;
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    base.DeletePart(-1, "T1");
    const int c = base.OpenCollection(-1, "C", true);
    EXPECT_THROW(base.WriteInt(c, 5000, 1), EAbort);
    base.Close();
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(DatSaveTest, SecondWriterIsRefused)
{
    MakeBefore();
    const QByteArray before = ReadAll(path);
    const QString busy = QStringLiteral("Файл '%1' уже используется").arg(path);

    TConfigBaseFile first;
    ASSERT_TRUE(first.Open(path, false, QString(), 0));
    {
        // A writer of another process: reading is allowed; the first write
        // is refused, and so is a replacement of the file. (A second store
        // of the same process shares the file instead: see the test of
        // stores taking turns.)
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int faults = 0;
            TConfigBaseFile second;
            if (!second.Open(path, false, QString(), 0) || second.IsReadOnly() || second.OpenPart(-1, "T2", false) < 0)
                faults |= 1;
            try {
                second.SetVersion(1, "TB");
                faults |= 2;
            } catch (const EAbort&) {
            }
            if (messages != QStringList{busy})
                faults |= 4;
            second.Close();
            messages.clear();
            TConfigBaseFile third;
            if (third.Create(path, 128) || messages != QStringList{busy})
                faults |= 8;
            ::_exit(faults);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1 open, 2 write allowed, 4 message, 8 create";
    }
    first.DeletePart(-1, "T2");
    first.Close();
    EXPECT_NE(ReadAll(path), before);

    // Once the first writer has closed, the file is free again.
    messages.clear();
    TConfigBaseFile next;
    ASSERT_TRUE(next.Open(path, false, QString(), 0));
    next.DeletePart(-1, "T3");
    next.Close();
    EXPECT_TRUE(messages.isEmpty());
}

// Two stores of one process on one file take turns: what one wrote the
// other reads, a handle on an object the other deleted is gone, and a copy
// changed here is written over the chain as the other left it (the copy
// closed last wins). The file stays sound and no store is told the file is
// in use.
TEST_F(DatSaveTest, StoresOfOneProcessTakeTurns)
{
    const QString badHandle = FileErrorText(path, QStringLiteral("Неверный дескриптор."));
    auto text = [](TConfigBaseFile& base, const char* collection, int number) {
        QString value;
        const int c = base.OpenPath(-1, QString::fromLatin1(collection), true, false);
        if (c < 0)
            return QStringLiteral("<none>");
        base.ReadString(c, number, value);
        base.CloseCollection(c);
        return value;
    };
    struct TCase {
        const char* Name;
        std::function<void(TConfigBaseFile& a, TConfigBaseFile& b)> Steps;
        QStringList Messages;
        std::map<QString, QString> Expected;  // collection and property 1
    };
    const QString longText(900, QChar(u'x'));
    const TCase cases[] = {
        {"each reads what the other wrote, both saves unfinished",
         [&](TConfigBaseFile& a, TConfigBaseFile& b) {
             WriteTable(a, "T7", 2, 30);
             EXPECT_EQ(text(b, "T7\\PROPERTY", 1), "T7");
             WriteTable(b, "T8", 2, 30);
             EXPECT_EQ(text(a, "T8\\PROPERTY", 1), "T8");
             a.DeletePart(-1, "T1");
             EXPECT_EQ(text(b, "T1\\PROPERTY", 1), "<none>");
         },
         {},
         {{"T7\\PROPERTY", "T7"}, {"T8\\PROPERTY", "T8"}, {"T1\\PROPERTY", "<none>"}}},
        {"a handle on an object the other deleted",
         [&](TConfigBaseFile& a, TConfigBaseFile& b) {
             const int c = a.OpenPath(-1, "T2\\FIELDS\\F0", true, false);
             ASSERT_GE(c, 0);
             b.DeletePart(-1, "T2");
             b.Close();
             QString value;
             EXPECT_THROW(a.ReadString(c, 1, value), EAbort);
         },
         {badHandle},
         {{"T2\\PROPERTY", "<none>"}, {"T3\\PROPERTY", "T3"}}},
        {"changed here, grown by the other",
         [&](TConfigBaseFile& a, TConfigBaseFile& b) {
             const int c = a.OpenPath(-1, "T3\\PROPERTY", true, false);
             a.WriteString(c, 1, "mine");
             const int d = b.OpenPath(-1, "T3\\PROPERTY", true, false);
             b.WriteString(d, 1, longText);
             b.CloseCollection(d);
             WriteTable(b, "T9", 3, 200);  // takes the blocks after it
             b.Close();
             a.CloseCollection(c);
         },
         {},
         {{"T3\\PROPERTY", "mine"}, {"T9\\PROPERTY", "T9"}}},
        {"changed here, shrunk by the other",
         [&](TConfigBaseFile& a, TConfigBaseFile& b) {
             const int c = a.OpenPath(-1, "T5\\FIELDS\\F1", true, false);
             a.WriteString(c, 1, longText);
             const int d = b.OpenPath(-1, "T5\\FIELDS\\F1", true, false);
             b.WriteString(d, 1, "short");
             b.CloseCollection(d);
             WriteTable(b, "T9", 3, 20);  // takes the blocks freed
             a.CloseCollection(c);
         },
         {},
         {{"T5\\FIELDS\\F1", longText}, {"T9\\PROPERTY", "T9"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeBefore();
        messages.clear();
        {
            TConfigBaseFile a, b;
            ASSERT_TRUE(a.Open(path, false, QString(), 0));
            ASSERT_TRUE(b.Open(path, false, QString(), 0));
            c.Steps(a, b);
            a.Close();
            b.Close();
        }
        EXPECT_EQ(messages, c.Messages);
        Contents();  // an independent reader finds the file sound
        TConfigBaseFile base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        EXPECT_EQ(base.CheckStructure(), QString());
        for (const auto& [collection, value] : c.Expected)
            EXPECT_EQ(text(base, collection.toLatin1().constData(), 1), value) << collection.toStdString();
        base.Close();
    }
}

// A file that two objects share blocks in, or whose free list holds a block
// in use, is refused before the first write and stays read-only; the file
// is not written.
TEST_F(DatSaveTest, DamagedBaseIsRefusedBeforeTheFirstWrite)
{
    // Root: parts A (block 2) and B (block 4); A holds collection X (block
    // 3), B holds collection Y (block 5), an empty one.
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Create(path, 128));
        const int a = base.OpenPart(-1, "A", true);
        const int x = base.OpenCollection(a, "X", true);
        base.WriteString(x, 1, "x");
        base.CloseCollection(x);
        base.ClosePart(a);
        const int b = base.OpenPart(-1, "B", true);
        base.CloseCollection(base.OpenCollection(b, "Y", true));
        base.ClosePart(b);
        base.Close();
    }
    const QByteArray sound = ReadAll(path);
    ASSERT_EQ(sound.size(), 6 * 128);
    ASSERT_EQ(U16(sound, 4 * 128 + 8 + 2), 5);  // B's entry names Y in block 5
    const QString damaged = QStringLiteral("Файл разрушен или имеет старую версию.");
    struct {
        const char* Name;
        std::function<void(QByteArray&)> Damage;
        const char* Text;
    } cases[] = {
        // B's collection is A's X: saving B's collection would change A's.
        {"two entries share an object", [](QByteArray& f) { SetU16(f, 4 * 128 + 8 + 2, 3); }, nullptr},
        // B names the root as its sub-part: a loop.
        {"directory names an ancestor", [](QByteArray& f) { SetU16(f, 4 * 128 + 8, 1); }, nullptr},
        // Y's block is also the head of the free list; its bytes 4 to 7 are 0.
        {"free list head in use", [](QByteArray& f) { SetU16(f, 8, 5); }, "Не удалось выделить свободный блок."},
        {"free list past the end", [](QByteArray& f) { SetU16(f, 8, 6); SetU16(f, 6, 6); },
         "Не удалось выделить свободный блок."},
        {"directory does not parse", [](QByteArray& f) { SetU16(f, 2 * 128 + 8 + 4, 9); },
         "Нарушена целостность раздела."},
        {"chain shorter than its length", [](QByteArray& f) { SetI32(f, 5 * 128 + 4, 500); },
         "Объект загружен неполностью."},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.Name);
        QByteArray bytes = sound;
        t.Damage(bytes);
        WriteAll(path, bytes);
        messages.clear();
        TConfigBaseFile base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        EXPECT_EQ(base.CheckStructure(), t.Text ? QString::fromUtf8(t.Text) : damaged);
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_THROW(base.SetVersion(1, "TB"), EAbort);
        EXPECT_TRUE(base.IsReadOnly());
        EXPECT_EQ(messages, QStringList{FileErrorText(path, t.Text ? QString::fromUtf8(t.Text) : damaged)});
        base.Close();
        EXPECT_EQ(ReadAll(path), bytes);
    }

    // Blocks that nothing uses (left by an old writer) are only lost space.
    QByteArray leaked = sound;
    leaked.append(QByteArray(2 * 128, '\x55'));
    SetU16(leaked, 6, 7);
    WriteAll(path, leaked);
    messages.clear();
    TConfigBaseFile base;
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    EXPECT_EQ(base.CheckStructure(), QString());
    base.SetVersion(5, "TB");
    base.Close();
    EXPECT_EQ(messages, QStringList());
}

// A save remembers the sound file it left, so that the next save of it
// needs no second walk; a file changed behind it right after (same size,
// same header) is walked again all the same.
TEST_F(DatSaveTest, FileChangedRightAfterASaveIsCheckedAgain)
{
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Create(path, 128));
        WriteTable(base, "A", 2, 10);
        WriteTable(base, "B", 2, 10);
        base.Close();
    }
    const QByteArray sound = ReadAll(path);
    // The root's second entry is made to name the first one's part: two
    // entries, one object.
    const qsizetype second = 128 + 8 + 7;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        WriteAll(path, sound);
        {
            TConfigBaseFile base;
            ASSERT_TRUE(base.Open(path, false, QString(), 0));
            base.SetVersion(uint8_t(round), "TB");
            base.Close();
        }
        QByteArray bytes = ReadAll(path);
        SetU16(bytes, second, U16(bytes, 128 + 8));
        WriteAll(path, bytes);
        messages.clear();
        TConfigBaseFile base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        EXPECT_THROW(base.SetVersion(99, "TB"), EAbort);
        EXPECT_EQ(messages.size(), 1);
        base.Close();
        EXPECT_EQ(ReadAll(path), bytes);
    }
}

// Reading alone meets shared blocks too: a chain that runs into a block of
// an object loaded before is refused, whichever comes first.
TEST_F(DatSaveTest, LoadRefusesABlockOfAnotherObject)
{
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Create(path, 128));
        const int a = base.OpenCollection(-1, "A", true);
        base.WriteBinary(a, 1, QByteArray(300, 'a').constData(), 300);  // blocks 2, 3, 4
        base.CloseCollection(a);
        base.CloseCollection(base.OpenCollection(-1, "B", true));     // block 5
        base.Close();
    }
    QByteArray bytes = ReadAll(path);
    ASSERT_EQ(U16(bytes, 2 * 128), 3);
    // B's entry names block 4, the end of A's chain, which then reads as an
    // empty collection of its own.
    const qsizetype bEntry = 128 + 8 + 7;
    ASSERT_EQ(U16(bytes, bEntry + 2), 5);
    SetU16(bytes, bEntry + 2, 4);
    SetI32(bytes, 4 * 128 + 4, 0);
    WriteAll(path, bytes);
    for (const char* first : {"A", "B"}) {
        SCOPED_TRACE(first);
        messages.clear();
        TConfigBaseFile base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        base.CloseCollection(base.OpenCollection(-1, first, false));
        EXPECT_THROW(base.OpenCollection(-1, first[0] == 'A' ? "B" : "A", false), EAbort);
        EXPECT_EQ(messages, QStringList{FileErrorText(path, QStringLiteral("Нарушена целостность раздела."))});
        base.Close();
    }
    EXPECT_EQ(ReadAll(path), bytes);
}

// A journal left by a save that was stopped after the file was partly
// written is rolled back by the next opening, a read-only one included;
// while its writer still holds the file, the journal is left alone. One
// larger than memory allows is refused, never read.
TEST_F(DatSaveTest, HotJournalIsRolledBackOnOpen)
{
    MakeBefore();
    const QByteArray before = ReadAll(path);
    ASSERT_NO_FATAL_FAILURE(KillSaveAfterFirstFileWrite());
    ASSERT_NE(ReadAll(path), before);

    TConfigBaseFile base;
    ASSERT_TRUE(base.OpenReadOnly(true, path, false, QString(), 0));
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(QFileInfo::exists(journal)) << "the ended save's journal goes";
    base.Close();
    EXPECT_TRUE(messages.isEmpty());

#if !defined(__SANITIZE_ADDRESS__)
    // A stopped save's journal larger than memory allows (its bytes followed
    // by a hole of 1.5 GB) is refused in Russian, naming it and the file,
    // and both stay as they lie. In a child bound to 512 MB more than it
    // holds.
    ASSERT_NO_FATAL_FAILURE(KillSaveAfterFirstFileWrite());
    const QByteArray torn = ReadAll(path);
    constexpr qint64 Large = qint64(3) << 29;
    ASSERT_EQ(::truncate(QFile::encodeName(journal).constData(), off_t(Large)), 0);
    const TChildAnswer child = AnswerOfAChild([&] {
        const TMemoryBound bound(rlim_t(512) << 20);
        messages.clear();
        TConfigBaseFile large;
        const bool opened = large.Open(path, false, QString(), 0);
        large.Close();
        return (opened ? QByteArrayLiteral("opened\n") : QByteArrayLiteral("refused\n")) +
               messages.join(u'|').toUtf8();
    });
    EXPECT_TRUE(child.ExitedNormally()) << "the child ended with status " << child.Status;
    EXPECT_EQ(QString::fromUtf8(child.Answer),
              QStringLiteral("refused\nНе могу прочитать журнал незавершенного сохранения\n") + journal +
                  QStringLiteral("\nфайла ") + path + QStringLiteral(":\nНедостаточно памяти.\nФайл не изменен."));
    EXPECT_EQ(ReadAll(path), torn);
    EXPECT_EQ(QFileInfo(journal).size(), Large);
#endif
}

// What a reader of the store sees: every table's name and text, the
// version, the type code and the priority.
QString StoreView(TConfigBaseFile& base)
{
    QStringList view;
    uint8_t version = 0, priority = 0;
    QString code, name, text;
    base.GetVersion(version, code);
    view << QStringLiteral("%1 %2 %3").arg(version).arg(code).arg(base.GetPriority(priority) ? priority : -1);
    TCfgSearchRec rec;
    for (bool f = base.FindFirst(-1, name, rec); f; f = base.FindNext(-1, name, rec)) {
        const int p = base.OpenPath(-1, name + QStringLiteral("\\PROPERTY"), true, false);
        text.clear();
        if (p >= 0) {
            base.ReadString(p, 1, text);
            base.CloseCollection(p);
        }
        view << name + QLatin1Char('=') + text;
    }
    return view.join(QLatin1Char(';'));
}

// What a reader of the store sees in the file as it opens read-only now.
QString ViewOfFile(const QString& path)
{
    TConfigBaseFile base;
    return base.OpenReadOnly(true, path, false, QString(), 0) ? StoreView(base) : QStringLiteral("refused");
}

// What a user sees who opens the file (for writing, or read-only), in a
// child process that `become` makes theirs: the view, then the messages
// shown, one a line.
std::string SeenAs(const std::function<bool()>& become, const QString& path, bool forWriting, QStringList& messages)
{
    const TChildAnswer child = AnswerOfAChild([&] {
        if (become && !become())
            return QByteArrayLiteral("no user");
        messages.clear();
        TConfigBaseFile base;
        const bool opened =
            forWriting ? base.Open(path, false, QString(), 0) : base.OpenReadOnly(true, path, false, QString(), 0);
        const QString view = opened ? StoreView(base) : QStringLiteral("refused");
        base.Close();
        return (QStringList(view) + messages).join(QLatin1Char('\n')).toUtf8();
    });
    return child.ExitedNormally() ? child.Answer.toStdString() : "ended with status " + std::to_string(child.Status);
}

std::string SeenBy(uid_t user, const QString& path, bool forWriting, QStringList& messages)
{
    return SeenAs(user == ::geteuid() ? std::function<bool()>() : [user] { return BecomeUser(user, user); }, path,
                  forWriting, messages);
}

// The store's words to a user who reads the state before a stopped save.
QString UnfinishedSaveText(const QString& path)
{
    return QStringLiteral("Сохранение файла\n") + path +
           QStringLiteral("\nне завершено: файл прочитан в состоянии до сохранения. Завершить "
                          "сохранение может пользователь с правом записи в файл и папку.");
}

// A user who may not end a stopped save (no right to write the file, or
// the folder that holds its journal) reads the state the journal protects,
// is told that the save waits for someone who may, and writes nothing.
TEST_F(DatSaveTest, StoppedSaveIsReadAsBeforeByAUserWhoMayNotEndIt)
{
    MakeBefore();
    const QByteArray before = ReadAll(path);
    const QString beforeView = ViewOfFile(path);
    const QString unfinished = UnfinishedSaveText(path);
    const struct {
        const char* Name;
        QFile::Permissions File, Folder;
    } cases[] = {
        {"file read-only", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther,
         QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther},
        {"folder read-only", QFile::ReadOwner | QFile::ReadOther | QFile::WriteOther,
         QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        WriteAll(path, before);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        ASSERT_NO_FATAL_FAILURE(KillSaveAfterFirstFileWrite());
        const QByteArray torn = ReadAll(path), journalBytes = ReadAll(journal);
        ASSERT_NE(torn, before);
        QFile::setPermissions(path, c.File);
        QFile::setPermissions(dir.path(), c.Folder);

        // Another user: opened for reading and for writing, two stores at
        // once, a write tried.
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(channel[0]);
            QStringList out;
            // Permissions bind everyone but the superuser.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(2);
            messages.clear();
            TConfigBaseFile reader, writer;
            out << (reader.OpenReadOnly(true, path, false, QString(), 0) ? StoreView(reader) : QStringLiteral("refused"));
            out << messages.join(QLatin1Char('|')).replace(QLatin1Char('\n'), QLatin1Char('^'));
            messages.clear();
            out << (writer.Open(path, false, QString(), 0) && writer.IsReadOnly() ? StoreView(writer)
                                                                                  : QStringLiteral("writable"));
            out << reader.CheckStructure();
            try {
                WriteTable(writer, "T7", 2, 10);
                out << QStringLiteral("written");
            } catch (const EAbort&) {
                out << QStringLiteral("refused");
            }
            writer.Close();
            reader.Close();
            const QByteArray text = out.join(QLatin1Char('\n')).toUtf8();
            const bool sent = ::write(channel[1], text.constData(), size_t(text.size())) == ssize_t(text.size());
            ::_exit(sent ? 0 : 1);
        }
        ::close(channel[1]);
        QByteArray reply;
        char chunk[4096];
        for (ssize_t n; (n = ::read(channel[0], chunk, sizeof chunk)) > 0;)
            reply.append(chunk, n);
        ::close(channel[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        const QStringList got = QString::fromUtf8(reply).split(QLatin1Char('\n'));
        ASSERT_EQ(got.size(), 5) << reply.toStdString();
        EXPECT_EQ(got[0], beforeView);
        EXPECT_EQ(got[1], QString(unfinished).replace(QLatin1Char('\n'), QLatin1Char('^')));
        EXPECT_EQ(got[2], beforeView);
        EXPECT_EQ(got[3], QString());
        EXPECT_EQ(got[4], QStringLiteral("refused"));
        EXPECT_EQ(ReadAll(path), torn);
        EXPECT_EQ(ReadAll(journal), journalBytes);
        EXPECT_EQ(LeftOver(), QStringList{QStringLiteral("TBLMAN.DAT-journal")});

        // Whoever may ends the save.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        Reopen();
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_EQ(LeftOver(), QStringList());
    }
}

// A journal that another file's save left (the file was replaced after a
// kill) never touches the file: it is set aside under another name and the
// user is told. Also one from a file of the same size.
TEST_F(DatSaveTest, JournalOfAnotherFileIsSetAside)
{
    MakeBefore();
    const QByteArray before = ReadAll(path);
    // The same catalogue but for its version byte: a file of the same size.
    QByteArray sameSize = before;
    sameSize[10] = char(uint8_t(sameSize[10]) ^ 0x5A);
    // A good catalogue of another size, as an administrator would copy in.
    {
        TConfigBaseFile other;
        ASSERT_TRUE(other.Create(Path("other.dat"), 128));
        WriteTable(other, "OTHER", 2, 20);
        other.Close();
    }
    const QByteArray otherFile = ReadAll(Path("other.dat"));
    QFile::remove(Path("other.dat"));

    struct TCase {
        const char* Name;
        QByteArray Replacement;
        bool ByRename;  // a new file renamed over the old, else written in place
    };
    const TCase cases[] = {
        {"copied in place", otherFile, false},
        {"renamed over", otherFile, true},
        {"same size", sameSize, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteAll(path, before);
        ASSERT_NO_FATAL_FAILURE(KillSaveAfterFirstFileWrite());
        if (c.ByRename) {
            WriteAll(Path("new.dat"), c.Replacement);
            ASSERT_EQ(::rename(QFile::encodeName(Path("new.dat")).constData(), QFile::encodeName(path).constData()), 0);
        } else {
            WriteAll(path, c.Replacement);
        }
        messages.clear();
        {
            TConfigBaseFile base;
            ASSERT_TRUE(base.Open(path, false, QString(), 0));
            base.Close();
        }
        EXPECT_EQ(ReadAll(path), c.Replacement);
        EXPECT_FALSE(QFileInfo::exists(journal));
        const QString aside = journal + QStringLiteral("-1");
        EXPECT_TRUE(QFileInfo::exists(aside));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(path) && messages[0].contains(aside)) << messages[0].toStdString();
        // Set aside once: the next opening says nothing.
        messages.clear();
        TConfigBaseFile again;
        ASSERT_TRUE(again.Open(path, false, QString(), 0));
        again.Close();
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(ReadAll(path), c.Replacement);
        QFile::remove(aside);
    }
}

// Journals set aside pile up, one a stopped save of a file replaced since;
// once the file is saved whole after them they guard nothing, and that
// save removes those of the user's own. Another user's stays for him, and
// so does one set aside since that save began.
TEST_F(DatSaveTest, SetAsideJournalsGoOnceTheFileIsSavedWholeAfterThem)
{
    MakeBefore();
    const QByteArray before = ReadAll(path);
    for (int n = 1; n <= 3; ++n) {
        WriteAll(path, before);
        ASSERT_NO_FATAL_FAILURE(KillSaveAfterFirstFileWrite());
        // Another catalogue copied in its place: the journal is another file's.
        {
            TConfigBaseFile other;
            ASSERT_TRUE(other.Create(Path("other.dat"), 128));
            WriteTable(other, "OTHER", n + 1, 20 * n);
            other.Close();
        }
        WriteAll(path, ReadAll(Path("other.dat")));
        QFile::remove(Path("other.dat"));
        Reopen();
        ASSERT_TRUE(QFileInfo::exists(journal + QStringLiteral("-%1").arg(n)));
    }
    // Another user's journal set aside under the next name.
    const QString others = journal + QStringLiteral("-4");
    WriteAll(others, "another user's journal");
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(QFile::encodeName(others).constData(), 4243, 4243), 0);
    // The set-aside journals' names fill while the save runs: what appears
    // under a name since it began stays.
    const QString later = journal + QStringLiteral("-5");
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        WriteTable(base, "SAVED", 2, 30);
        WriteAll(later, "set aside meanwhile");
        base.Close();
    }
    QStringList left = LeftOver().filter(QStringLiteral("-journal"));
    QStringList expected{QFileInfo(later).fileName()};
    if (::geteuid() == 0)
        expected.prepend(QFileInfo(others).fileName());
    else
        QFile::remove(others), left.removeAll(QFileInfo(others).fileName());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(ReadAll(later), "set aside meanwhile");
    if (::geteuid() == 0)
        EXPECT_EQ(ReadAll(others), "another user's journal");
}

// A save removes its journal only while the name holds that very journal:
// a file another hand put under the name after the save began (here just
// before the journal's removal) is left as it is, whatever it holds.
TEST_F(DatSaveTest, AJournalAnotherHandPutUnderTheNameMeanwhileStays)
{
    static QString planted, journalPath;
    static bool swapped = false;
    MakeBefore();
    planted = Path(QStringLiteral("planted"));
    journalPath = journal;
    swapped = false;
    WriteAll(planted, "another hand's journal");
    FolderStepHook = [](TFolderStep step, const QByteArray& entry) {
        if (swapped || step != TFolderStep::Remove || !entry.endsWith("-journal"))
            return;
        swapped = ::rename(QFile::encodeName(planted).constData(), QFile::encodeName(journalPath).constData()) == 0;
    };
    Save();
    FolderStepHook = nullptr;
    ASSERT_TRUE(swapped) << "the save removed no journal";
    EXPECT_EQ(ReadAll(journal), "another hand's journal");
    QFile::remove(journal);
    // The file is saved all the same.
    TConfigBaseFile base;
    ASSERT_TRUE(base.OpenReadOnly(true, path, false, QString(), 0));
    EXPECT_GE(base.OpenPath(-1, QStringLiteral("T9\\PROPERTY"), true, false), 0);
    base.Close();
}

// Only a plain file under the journal's name is a journal: a link is never
// read through, even to a stopped save's journal of this very file kept
// elsewhere, and a pipe is not waited on. Neither is applied: the file
// opens as it lies and what stands there stays for the next save to remove.
TEST_F(DatSaveTest, JournalNameHoldingNoPlainFileIsNeverReadOnOpen)
{
    QTemporaryDir outside;
    const QString kept = QDir(outside.path()).filePath(QStringLiteral("TBLMAN.DAT-journal"));
    const TPlanted cases[] = {
        {"relative link to the file's journal", [&] { LinkJournal(QDir(dir.path()).relativeFilePath(kept)); }},
        {"absolute link to the file's journal", [&] { LinkJournal(kept); }},
        {"pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeBefore();
        ASSERT_NO_FATAL_FAILURE(KillSaveAfterFirstFileWrite());
        const QByteArray torn = ReadAll(path), journalBytes = ReadAll(journal);
        QFile::remove(kept);
        ASSERT_TRUE(QFile::rename(journal, kept));
        c.Plant();
        // Opened, for reading and for writing, by a child process that a
        // wait on the pipe cannot hold.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(60);
            messages.clear();
            TConfigBaseFile reader, writer;
            const bool read = reader.OpenReadOnly(true, path, false, QString(), 0);
            reader.Close();
            const bool opened = writer.Open(path, false, QString(), 0);
            writer.Close();
            ::_exit((read ? 0 : 1) | (opened ? 0 : 2) | (messages.isEmpty() ? 0 : 4));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1 not read, 2 not opened, 4 a message";
        EXPECT_EQ(ReadAll(path), torn);
        EXPECT_EQ(ReadAll(kept), journalBytes);
        EXPECT_TRUE(QFileInfo(journal).isSymLink() || QFileInfo(journal).exists());
        EXPECT_EQ(LeftOver().filter(QStringLiteral("-journal-")), QStringList());
        QFile::remove(journal);
    }
}

// Whoever may create files in the file's folder (a shared one) may put a
// journal beside the file that no save of its writers made, one that would
// cut the file short, write chosen bytes into it, or show an older catalogue
// as the state before a save. Another than the file's writers can have made
// it: it is never applied nor read, neither by the file's owner opening it
// for writing nor by a user who may only read the file, who are told so
// and read the file as it lies. File and journal stay byte for byte. Where
// the test cannot be another user, a journal that anyone may write stands
// for one of another's.
TEST_F(DatSaveTest, JournalAnotherUserCanHaveMadeIsNeverApplied)
{
    const uid_t self = ::geteuid();
    MakeBefore();
    const QByteArray older = ReadAll(path);
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        WriteTable(base, "T7", 2, 10);
        base.Close();
    }
    const QByteArray real = ReadAll(path);
    ASSERT_LE(older.size(), real.size());
    const QString realView = ViewOfFile(path);
    ASSERT_TRUE(realView.contains(QStringLiteral("T7=")));
    const int b = 128;
    ASSERT_EQ(U16(real, 4), b);
    // The blocks the older catalogue had otherwise.
    std::map<int, QByteArray> olderBlocks;
    for (int block = 0; qsizetype(block) * b < older.size(); ++block)
        if (older.mid(qsizetype(block) * b, b) != real.mid(qsizetype(block) * b, b))
            olderBlocks[block] = older.mid(qsizetype(block) * b, b);
    ASSERT_FALSE(olderBlocks.empty());
    const QByteArray headerOnly = ForgedJournal(real, 10, real.size(), 1);
    const QByteArray chosenBlock = ForgedJournal(real, real.size(), real.size() + b, 1, {{2, QByteArray(b, 'X')}});
    const QByteArray olderCatalogue =
        ForgedJournal(real, older.size(), real.size() + b, uint32_t(olderBlocks.size()), olderBlocks);

    const struct {
        const char* Name;
        QByteArray Journal;
        mode_t Folder, JournalRights;
    } cases[] = {
        {"header only, shared folder", headerOnly, 01777, 0644},
        {"header only, shared folder, read-only journal", headerOnly, 01777, 0444},
        {"header only, folder open to all", headerOnly, 0777, 0644},
        {"chosen bytes for block 2", chosenBlock, 01777, 0644},
        {"an older catalogue", olderCatalogue, 01777, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), c.Folder), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        WriteAll(path, real);
        QFile::remove(journal);
        // Planted by another user, while no save runs.
        const TChildAnswer planted = AnswerOfAChild([&] {
            if (self == 0 && !BecomeUser(65534, 65534))
                return QByteArrayLiteral("no user");
            const int fd = ::open(QFile::encodeName(journal).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            const bool written =
                fd != -1 && ::write(fd, c.Journal.constData(), size_t(c.Journal.size())) == ssize_t(c.Journal.size());
            const bool rights = fd != -1 && ::fchmod(fd, self == 0 ? c.JournalRights : 0666) == 0;
            ::close(fd);
            return written && rights ? QByteArrayLiteral("planted") : QByteArrayLiteral("not planted");
        });
        ASSERT_EQ(planted.Answer, QByteArrayLiteral("planted"));

        // A user who may read the file but not write it (this user, when
        // the file is read-only and rights bind this user), then the file's
        // owner, who may write it.
        const struct {
            const char* Name;
            uid_t User;
            mode_t FileRights;
            bool ForWriting;
        } openers[] = {{"a reader", self == 0 ? uid_t(2) : self, self == 0 ? 0644u : 0444u, false},
                       {"the file's owner", self, 0644, true}};
        for (const auto& o : openers) {
            SCOPED_TRACE(o.Name);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), o.FileRights), 0);
            EXPECT_EQ(SeenBy(o.User, path, o.ForWriting, messages),
                      (realView + QLatin1Char('\n') + UntrustedJournalText()).toStdString());
            EXPECT_EQ(ReadAll(path), real);
            EXPECT_EQ(ReadAll(journal), c.Journal);
        }
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
}

// A journal the file's own writers left when a kill stopped their save is
// still applied: one of the file's owner in a shared folder, one of a member
// of the file's group (its journal shared with that group, also when the
// writer's own group is another). A user who may only read the file reads
// the state before the save; the next who may write it ends the save.
TEST_F(DatSaveTest, JournalTheFilesWritersLeftIsApplied)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "other users are needed";
    const struct {
        const char* Name;
        uid_t Owner;
        mode_t Rights;
        std::function<bool()> Writer;
    } cases[] = {
        {"the file's owner", 65534, 0644, [] { return BecomeUser(65534, 65534); }},
        {"a member of the file's group", 0, 0664, [] { return BecomeUser(65534, 65534, {}, 002); }},
        {"a member whose own group is another", 0, 0664, [] { return BecomeUser(65534, 1, {1, 65534}, 002); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
        QFile::remove(path);
        MakeBefore();
        const QByteArray before = ReadAll(path);
        const QString beforeView = ViewOfFile(path);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), c.Owner, 65534), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.Rights), 0);
        ASSERT_NO_FATAL_FAILURE(KillSaveAfterFirstFileWrite(c.Writer));
        ASSERT_NE(ReadAll(path), before);

        EXPECT_EQ(SeenBy(2, path, false, messages),
                  (beforeView + QLatin1Char('\n') + UnfinishedSaveText(path)).toStdString());

        messages.clear();
        Reopen();
        EXPECT_EQ(messages, QStringList());
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_EQ(LeftOver(), QStringList());
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
}

namespace {

// A save, in a child process that `become` makes another user's, stopped at
// its n-th change to disk as a kill would stop it.
void KillSaveAtStep(const std::function<bool()>& become, int n, DatSaveTest& test)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!become())
            ::_exit(2);
        TDiskFaults stop(TDiskFaults::Stop, n);
        try {
            test.SaveForOthers();
        } catch (...) {
        }
        ::_exit(1);  // the step was never reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "2: no such user, 1: the step was never reached";
}

// A table written by the user `become` makes, in a child: "saved", or the
// messages shown.
std::string SavedBy(const std::function<bool()>& become, const QString& path, QStringList& messages)
{
    const TChildAnswer child = AnswerOfAChild([&] {
        if (!become())
            return QByteArrayLiteral("no user");
        messages.clear();
        TConfigBaseFile base;
        if (!base.Open(path, false, QString(), 0))
            return ("not opened\n" + messages.join(QLatin1Char('\n'))).toUtf8();
        try {
            DatSaveTest::WriteTable(base, "T7", 2, 10);
            base.Close();
        } catch (const EAbort&) {
        }
        return messages.isEmpty() ? QByteArrayLiteral("saved") : messages.join(QLatin1Char('\n')).toUtf8();
    });
    return child.ExitedNormally() ? child.Answer.toStdString() : "ended with status " + std::to_string(child.Status);
}

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

}  // namespace

// Two writers of one group share a DAT file in a sticky folder, the group
// given to their processes alone (the system lists neither as a member),
// each with a mask that takes the group's write: the file's owner and
// another member. A save of either that a kill stopped is ended by the
// other, quietly, and the file is whole again for both; a user who may only
// read it reads the state before the save. A journal the other may not
// clear (one an older save left 0644 or 0604) is no reason to call the file
// damaged: the file is rolled back and opens whole, the user is told the
// journal stays for its owner, saves are refused saying so, and the owner's
// next opening ends it. A kill right after the journal was made, or an
// empty journal shared with the group, stops no one's save. A journal of a
// user outside the group, given the group by a folder and marked as a
// member's, is not taken for one: never applied.
TEST_F(DatSaveTest, KilledSaveInASharedStickyFolderIsEndedByTheOtherWriterOfItsGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "other users are needed";
    constexpr gid_t Group = 4300;
    constexpr uid_t Owner = 4242, Member = 4243, Reader = 4244, Stranger = 4245;
    ASSERT_EQ(::getgrgid(Group), nullptr) << "the group must be one the system does not list";
    for (const uid_t user : {Owner, Member, Reader, Stranger})
        ASSERT_EQ(::getpwuid(user), nullptr) << "the users must be ones the system does not list";
    const std::function<bool()> owner = [] { return BecomeUser(Owner, Owner, {Owner, Group}, 022); };
    const std::function<bool()> member = [] { return BecomeUser(Member, Member, {Member, Group}, 022); };
    const std::function<bool()> reader = [] { return BecomeUser(Reader, Reader, {Reader}, 022); };
    const std::function<bool()> stranger = [] { return BecomeUser(Stranger, Stranger, {Stranger}, 022); };
    const QByteArray journalName = QFile::encodeName(journal);
    const QString keptTail = QStringLiteral("Журнал незавершенного сохранения\n") + journal +
                             QStringLiteral("\nостается: удалить его может только его владелец (4242) или "
                                            "администратор, и до тех пор файл нельзя сохранить.");
    const QString rolledBackKept = QStringLiteral("Сохранение файла\n") + path +
                                   QStringLiteral("\nне было завершено и отменено: файл открыт в состоянии до "
                                                  "сохранения.\n") +
                                   keptTail;
    const int journalMade = StepOf(CountSteps([this] { MakeBefore(); }, [this] { Save(); }), TDatDiskOp::Write,
                                   QStringLiteral("-journal"));
    ASSERT_GT(journalMade, 0);

    enum TLeft { Whole, Rights0644, Rights0604, KilledAtItsMaking, EmptyShared, StrangersMarked };
    const struct {
        const char* Name;
        TLeft Left;
        std::function<bool()> Killed, Other;
        bool OthersWait = false;  // for the killed writer to save again
    } cases[] = {
        {"the owner's save, ended by the member", Whole, owner, member},
        {"the member's save, ended by the owner", Whole, member, owner, true},
        {"the owner's journal left 0644", Rights0644, owner, member},
        {"the owner's journal left 0604", Rights0604, owner, member},
        {"the owner's save killed right after its journal was made", KilledAtItsMaking, owner, member},
        {"an empty journal of the owner's, shared with the group", EmptyShared, owner, member},
        {"a stranger's journal given the group by a folder, marked", StrangersMarked, stranger, owner},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
        for (const QString& name : QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            QFile::remove(Path(name)) || QDir(Path(name)).removeRecursively();
        MakeBefore();
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), Owner, Group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
        const QByteArray before = ReadAll(path);
        const QString beforeView = ViewOfFile(path);
        messages.clear();

        switch (c.Left) {
        case Whole:
        case Rights0644:
        case Rights0604: {
            ASSERT_NO_FATAL_FAILURE(KillSaveAfterFirstFileWrite(c.Killed));
            ASSERT_NE(ReadAll(path), before);
            struct stat st {};
            ASSERT_EQ(::lstat(journalName.constData(), &st), 0);
            EXPECT_EQ(st.st_gid, Group) << "the file's group, whatever the writer's own";
            EXPECT_EQ(st.st_mode & 0666, 0664u) << "the file's rights, whatever the mask";
            // As an older save left it: the mask took the group's write, or
            // the group could not be given and its rights were dropped.
            if (c.Left == Rights0644)
                ASSERT_EQ(::chmod(journalName.constData(), 0644), 0);
            if (c.Left == Rights0604)
                ASSERT_EQ(::chown(journalName.constData(), Owner, Owner) || ::chmod(journalName.constData(), 0604), 0);
            break;
        }
        case KilledAtItsMaking:
            ASSERT_NO_FATAL_FAILURE(KillSaveAtStep(c.Killed, journalMade + 1, *this));
            EXPECT_EQ(ReadAll(path), before);
            break;
        case EmptyShared: {
            const TChildAnswer made = AnswerOfAChild([&] {
                if (!c.Killed())
                    return QByteArrayLiteral("no user");
                const int fd = ::open(journalName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0664);
                const bool shared = fd != -1 && ::fchown(fd, uid_t(-1), Group) == 0 && ::fchmod(fd, 0664) == 0;
                ::close(fd);
                return shared ? QByteArrayLiteral("made") : QByteArrayLiteral("not made");
            });
            ASSERT_EQ(made.Answer, QByteArrayLiteral("made"));
            break;
        }
        case StrangersMarked: {
            // A folder that gives its files the group: the stranger's journal
            // takes it there, asks for the mark, and is moved beside the file.
            const QString giving = Path(QStringLiteral("giving"));
            ASSERT_TRUE(QDir().mkdir(giving));
            ASSERT_EQ(::chown(QFile::encodeName(giving).constData(), 0, Group), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(giving).constData(), 02777), 0);
            const QByteArray forged = ForgedJournal(before, before.size(), before.size() + 128, 1,
                                                    {{2, QByteArray(128, 'X')}});
            const QByteArray made = QFile::encodeName(giving + QStringLiteral("/j"));
            const TChildAnswer planted = AnswerOfAChild([&] {
                if (!c.Killed())
                    return QByteArrayLiteral("no user");
                const int fd = ::open(made.constData(), O_WRONLY | O_CREAT | O_EXCL, 02674);
                const bool written =
                    fd != -1 && ::write(fd, forged.constData(), size_t(forged.size())) == ssize_t(forged.size());
                ::fchmod(fd, 02674);
                ::close(fd);
                return written && ::rename(made.constData(), journalName.constData()) == 0
                           ? QByteArrayLiteral("planted")
                           : QByteArrayLiteral("not planted");
            });
            ASSERT_EQ(planted.Answer, QByteArrayLiteral("planted"));
            struct stat st {};
            ASSERT_EQ(::lstat(journalName.constData(), &st), 0);
            EXPECT_EQ(st.st_gid, Group);
            EXPECT_EQ(st.st_mode & S_ISGID, 0u) << "the system keeps the mark for members alone";
            const QString shown = (beforeView + QLatin1Char('\n') + UntrustedJournalText());
            EXPECT_EQ(SeenAs(c.Other, path, true, messages), shown.toStdString());
            EXPECT_EQ(ReadAll(path), before);
            EXPECT_EQ(ReadAll(journal), forged);
            continue;
        }
        }

        // A user who may only read the file reads the state before the save.
        if (c.Left == Whole)
            EXPECT_EQ(SeenAs(reader, path, false, messages),
                      (beforeView + QLatin1Char('\n') + UnfinishedSaveText(path)).toStdString());

        // The other writer opens the file whole.
        const bool kept = c.Left == Rights0644 || c.Left == Rights0604;
        EXPECT_EQ(SeenAs(c.Other, path, true, messages),
                  (kept ? beforeView + QLatin1Char('\n') + rolledBackKept : beforeView).toStdString());
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_EQ(JournalIsHot(), kept);
        if (kept) {
            // Saves wait for the journal's owner, who ends it at the next opening.
            EXPECT_EQ(SavedBy(c.Other, path, messages),
                      (rolledBackKept + QLatin1Char('\n') +
                       FileErrorText(path, keptTail + QStringLiteral("\nФайл не сохранен.")))
                          .toStdString());
            EXPECT_EQ(ReadAll(path), before);
            EXPECT_EQ(SeenAs(c.Killed, path, true, messages), beforeView.toStdString());
            EXPECT_FALSE(JournalIsHot());
        }
        // Then each saves, and a save of the other's killed in its turn is
        // ended too. A member's journal that another cleared has lost its
        // mark (the clearing wrote it): the system cannot tell its owner a
        // member any more, so it is not written into, and the others' saves
        // wait for its owner, who deletes it at the next save.
        if (c.OthersWait)
            EXPECT_EQ(SavedBy(c.Other, path, messages),
                      FileErrorText(path, QStringLiteral("Под именем журнала \"%1\" лежит завершенный журнал "
                                                         "пользователя 4243, удалить его нет права.\nСохранить файл "
                                                         "можно будет, когда пользователь 4243 сохранит его снова или "
                                                         "журнал удалит администратор.\nФайл не сохранен.")
                                              .arg(journal))
                          .toStdString());
        EXPECT_EQ(SavedBy(c.Killed, path, messages), "saved");
        EXPECT_TRUE(Contents().count(QStringLiteral("/T7/PROPERTY")));
        EXPECT_EQ(SavedBy(c.Other, path, messages), "saved");
        const QByteArray saved = ReadAll(path);
        const QString savedView = ViewOfFile(path);
        ASSERT_NO_FATAL_FAILURE(KillSaveAfterFirstFileWrite(c.Other));
        EXPECT_EQ(SeenAs(c.Killed, path, true, messages), savedView.toStdString());
        EXPECT_EQ(ReadAll(path), saved);
        EXPECT_FALSE(JournalIsHot());
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
}

// A Create that a kill stopped left its temporary file; the next Create of
// the same file removes it, and only names of its own pattern.
TEST_F(DatSaveTest, CreateRemovesTemporaryFilesAStoppedCreateLeft)
{
    MakeBefore();
    const struct {
        const char* Name;
        bool Removed;
    } cases[] = {
        {"TBLMAN.DAT.tmp1x9z", true},  {"TBLMAN.DAT.tmp0", true},       {"TBLMAN.DAT.tmp", false},
        {"TBLMAN.DAT.tmpABC", false},  {"TBLMAN.DAT.tmp12345678", false}, {"OTHER.DAT.tmp1x9z", false},
        {"TBLMAN.DAT.tmp1.bak", false},
    };
    for (const auto& c : cases)
        WriteAll(Path(QString::fromLatin1(c.Name)), "left");
    CreateOver();
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(Path(QString::fromLatin1(c.Name))), !c.Removed) << c.Name;
    EXPECT_TRUE(Contents().count(QStringLiteral("/NEW/PROPERTY")));
}

// A header whose last block lies past the end of the file (a save would
// make blocks nothing holds) fails the whole check and is never written.
TEST_F(DatSaveTest, HeaderPastTheEndIsRefusedBeforeTheFirstWrite)
{
    MakeBefore();
    QByteArray bytes = ReadAll(path);
    SetU16(bytes, 6, uint16_t(bytes.size() / 128 + 7));
    WriteAll(path, bytes);
    TConfigBaseFile base;
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    const QString damaged = QStringLiteral("Файл разрушен или имеет старую версию.");
    EXPECT_EQ(base.CheckStructure(), damaged);
    EXPECT_THROW(WriteTable(base, "T8", 2, 10), EAbort);
    EXPECT_EQ(messages, QStringList{FileErrorText(path, damaged)});
    base.Close();
    EXPECT_EQ(ReadAll(path), bytes);
}

// A block size changed in the header puts every block somewhere else: the
// file is refused, at opening or at the first object it cannot read, by the
// writer and the reader alike, and never read as another (often empty) base
// without a word, nor written.
TEST_F(DatSaveTest, ChangedBlockSizeIsRefusedAtOpening)
{
    const struct {
        int Real, Claimed;
    } cases[] = {{128, 256}, {128, 384}, {128, 129}, {128, 200}, {128, 32767},
                 {256, 128}, {512, 128}, {512, 256}, {256, 384}, {384, 256}};
    const QString damaged = QStringLiteral("Не могу открыть файл \n") + path +
                            QStringLiteral("\n\nФайл разрушен или имеет старую версию.");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Real << " read as " << c.Claimed);
        {
            TConfigBaseFile base;
            ASSERT_TRUE(base.Create(path, c.Real));
            base.SetVersion(86, "TB");
            for (int i = 1; i <= 8; ++i)
                WriteTable(base, QStringLiteral("T%1").arg(i), 3 + i, 40 + 20 * i);
            base.Close();
        }
        QByteArray bytes = ReadAll(path);
        SetU16(bytes, 4, uint16_t(c.Claimed));
        WriteAll(path, bytes);
        for (const bool readOnly : {false, true}) {
            messages.clear();
            TConfigBaseFile base;
            bool opened = false;
            try {
                opened = base.OpenReadOnly(readOnly, path, false, QString(), 0);
                if (opened) {
                    StoreView(base);
                    WriteTable(base, "T9", 2, 10);
                    ADD_FAILURE() << "read and written without a word";
                }
            } catch (const EAbort&) {
            }
            ASSERT_EQ(messages.size(), 1);
            if (!opened)
                EXPECT_EQ(messages[0], damaged);
            else
                EXPECT_TRUE(messages[0].startsWith(FileErrorText(path, QString()))) << messages[0].toStdString();
        }
        EXPECT_EQ(ReadAll(path), bytes);
    }
}

// A store that holds what it reads in memory (a small file read in one run,
// a large one read whole) and stays open never keeps another process's save
// waiting: the save is done at once, and the store goes on reading the
// version it opened, whole.
TEST_F(DatSaveTest, StoreKeptOpenLetsAnotherProcessSave)
{
    const struct {
        const char* Name;
        int Tables;
        bool ReadWhole;
    } cases[] = {{"small", 0, false}, {"large, read whole", 80, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(MakeBefore(c.Tables));
        messages.clear();
        TConfigBaseFile reader;
        ASSERT_TRUE(reader.OpenReadOnly(true, path, false, QString(), 0));
        if (c.ReadWhole)
            ASSERT_TRUE(reader.ShareWholeFile());
        const QString view = StoreView(reader);

        // Kept out, the save would be refused once its wait ran out.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int faults = 0;
            try {
                Save();
            } catch (...) {
                faults |= 1;
            }
            if (!messages.isEmpty())
                faults |= 2;
            ::_exit(faults);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1 save failed, 2 message";

        EXPECT_EQ(StoreView(reader), view);
        reader.Close();
        TConfigBaseFile next;
        ASSERT_TRUE(next.OpenReadOnly(true, path, false, QString(), 0));
        EXPECT_NE(StoreView(next), view);
        next.Close();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }
}

// One process saves in a loop while another loads in a loop: a load never
// sees a save half-done, and a load never keeps a save out.
struct TSideBySide {
    int Saves = 0, RefusedSaves = 0, Loads = 0, RefusedLoads = 0;
    int Mixed = 0;  // loads that saw tables of two saves, or a table half of one
};

// The child saves (tables deleted and written again, larger or smaller, so
// that blocks move) for the given rounds or until the time is up; this
// process loads every table whole, as a catalogue load reads it, meanwhile,
// pausing after each table as a catalogue does to build its item.
TSideBySide LoadBesideSaves(const QString& path, const QStringList& tables, int rounds, int seconds,
                            std::chrono::microseconds perTable)
{
    TSideBySide r;
    int channel[2];
    if (::pipe(channel) != 0)
        return {0, 1, 0, 0};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (; r.Saves < rounds && std::chrono::steady_clock::now() < end; ++r.Saves) {
            try {
                TConfigBaseFile base;
                if (!base.Open(path, false, QString(), 0)) {
                    ++r.RefusedSaves;
                    continue;
                }
                for (const QString& table : tables) {
                    base.DeletePart(-1, table);
                    DatSaveTest::WriteTable(base, table, 3 + r.Saves % 5, 20 + (r.Saves * 37) % 200);
                }
                base.Close();
            } catch (...) {
                ++r.RefusedSaves;
            }
        }
        const int counts[2] = {r.Saves, r.RefusedSaves};
        const bool sent = ::write(channel[1], counts, sizeof counts) == ssize_t(sizeof counts);
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 || r.Loads < 50) {
        ++r.Loads;
        try {
            TConfigBaseFile base;
            if (!base.OpenReadOnly(true, path, false, QString(), 0)) {
                ++r.RefusedLoads;
                continue;
            }
            QString name, text;
            TCfgSearchRec rec;
            // Every save writes its tables with one count of fields.
            std::set<int> counts;
            for (bool f = base.FindFirst(-1, name, rec); f; f = base.FindNext(-1, name, rec)) {
                int count = -1;
                if (tables.contains(name)) {
                    const int prop = base.OpenPath(-1, name + QStringLiteral("\\PROPERTY"), true, false);
                    if (prop < 0 || !base.ReadInt(prop, 2, count))
                        ++r.RefusedLoads;
                    if (prop >= 0)
                        base.CloseCollection(prop);
                    counts.insert(count);
                }
                const int fields = base.OpenPath(-1, name + QStringLiteral("\\FIELDS"), false, false);
                if (fields < 0) {
                    ++r.RefusedLoads;
                    continue;
                }
                QString field;
                TCfgSearchRec fieldRec;
                int seen = 0;
                for (bool g = base.FindFirst(fields, field, fieldRec); g; g = base.FindNext(fields, field, fieldRec)) {
                    const int c = base.OpenCollection(fields, field, false);
                    if (c < 0 || !base.ReadString(c, 1, text))
                        ++r.RefusedLoads;
                    if (c >= 0)
                        base.CloseCollection(c);
                    ++seen;
                }
                base.ClosePart(fields);
                if (count >= 0 && seen != count)
                    ++r.Mixed;
                // What a catalogue does with each table before the next.
                std::this_thread::sleep_for(perTable);
            }
            base.Close();
            if (counts.size() > 1)
                ++r.Mixed;
        } catch (...) {
            ++r.RefusedLoads;
        }
        if (done == child)
            break;
    }
    if (done == 0)
        ::waitpid(child, &status, 0);
    int counts[2] = {0, 1};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || ::read(channel[0], counts, sizeof counts) != ssize_t(sizeof counts))
        counts[1] = 1;
    ::close(channel[0]);
    r.Saves = counts[0];
    r.RefusedSaves = counts[1];
    return r;
}

TEST_F(DatSaveTest, LoadsAndSavesOfTwoProcessesNeverRefuseEachOther)
{
    // A small catalogue, read in one piece, and one large enough that a
    // load reads it in many pieces, between which a save could fall.
    const struct {
        const char* Name;
        int Tables;
        QStringList Saved;  // the tables each save writes again
        int Rounds;
        int PerTableUs;
    } cases[] = {{"small", 0, {"T2"}, 300, 0}, {"large", 80, {"T2", "T40", "T85"}, 150, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(MakeBefore(c.Tables));
        {
            // The saved tables start as one save wrote them.
            TConfigBaseFile base;
            ASSERT_TRUE(base.Open(path, false, QString(), 0));
            for (const QString& table : c.Saved) {
                base.DeletePart(-1, table);
                WriteTable(base, table, 3, 20);
            }
            base.Close();
        }
        messages.clear();
        const TSideBySide r = LoadBesideSaves(path, c.Saved, c.Rounds, 20, std::chrono::microseconds(c.PerTableUs));
        std::printf("[ figures  ] %s: %d saves, %d loads side by side\n", c.Name, r.Saves, r.Loads);
        EXPECT_GT(r.Saves, 0);
        EXPECT_EQ(r.RefusedSaves, 0);
        EXPECT_EQ(r.RefusedLoads, 0);
        EXPECT_EQ(r.Mixed, 0);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }
}

} // namespace

// A file anyone may write, in a shared folder, with a journal another user
// made by hand that claims a save of it: one that would cut the file below
// what its header counts (a header-only journal of 10 bytes before the
// save) is another file's, whoever may write the file could have made it.
// The file is never cut: it opens whole with one message about the journal
// and nothing about damage, read-only and for writing alike, the journal
// left where it lies; one the user may write is written over by the next
// save, which then works.
TEST_F(DatSaveTest, AJournalThatWouldCutTheFileBelowItsHeaderIsAnotherFiles)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "other users are needed";
    MakeBefore();
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        WriteTable(base, "T7", 2, 10);
        base.Close();
    }
    const QByteArray real = ReadAll(path);
    const QString realView = ViewOfFile(path);
    const QByteArray headerOnly = ForgedJournal(real, 10, real.size(), 1);
    const QString foreign = QStringLiteral("Журнал незавершенного сохранения\n") + journal +
                            QStringLiteral("\nне относится к файлу\n") + path +
                            QStringLiteral("\nи оставлен на месте: отложить его может только его владелец (nobody) "
                                           "или администратор.\nФайл не изменен.");
    const std::function<bool()> user = [] { return BecomeUser(4242, 4242); };
    const struct {
        const char* Name;
        mode_t JournalRights;
        bool SavesAfter;
    } cases[] = {
        {"a journal only its maker may write", 0644, false},
        {"a journal anyone may write", 0666, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
        WriteAll(path, real);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        QFile::remove(journal);
        const TChildAnswer planted = AnswerOfAChild([&] {
            if (!BecomeUser(65534, 65534))
                return QByteArrayLiteral("no user");
            const int fd = ::open(QFile::encodeName(journal).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            const bool written =
                fd != -1 && ::write(fd, headerOnly.constData(), size_t(headerOnly.size())) == ssize_t(headerOnly.size());
            const bool rights = fd != -1 && ::fchmod(fd, c.JournalRights) == 0;
            ::close(fd);
            return written && rights ? QByteArrayLiteral("planted") : QByteArrayLiteral("not planted");
        });
        ASSERT_EQ(planted.Answer, QByteArrayLiteral("planted"));
        for (const bool forWriting : {false, true}) {
            SCOPED_TRACE(forWriting ? "for writing" : "read-only");
            const std::string seen = SeenAs(user, path, forWriting, messages);
            EXPECT_EQ(seen, (realView + QLatin1Char('\n') + foreign).toStdString());
            EXPECT_EQ(QString::fromStdString(seen).contains(QStringLiteral("разрушен")), false);
            EXPECT_EQ(ReadAll(path), real);
            EXPECT_EQ(ReadAll(journal), headerOnly);
        }
        if (c.SavesAfter) {
            // Told once more as the save opens the file, then saved.
            EXPECT_EQ(SavedBy(user, path, messages), foreign.toStdString());
            EXPECT_NE(ReadAll(journal), headerOnly);
            EXPECT_FALSE(JournalIsHot());
            EXPECT_TRUE(ViewOfFile(path).contains(QStringLiteral("T7=")));
        }
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
}
