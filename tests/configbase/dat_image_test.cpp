// One image of a DAT file shared by the bases of a process: every base
// reads one version whole, a file changed on disk by another program is
// refused instead of read half old and half new, and a save is never
// followed by reads of the image it replaced.
#include "DatTestUtil.h"
#include "platform/Exception.h"

#include <QFileInfo>


#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Parts = 300;  // about 300 KB: far more than one run read ahead

QString Value(char tag, int n)
{
    return QString(QLatin1Char(tag)) + QString::number(n) + QString(900, QLatin1Char(tag));
}

// Parts P0..P299, each with a collection C whose property 1 is Value(tag, n).
void Build(const QString& path, char tag)
{
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(path, 512));
    for (int n = 0; n < Parts; ++n) {
        const int part = base.OpenPart(0, QStringLiteral("P%1").arg(n), true);
        const int coll = base.OpenCollection(part, QStringLiteral("C"), true);
        base.WriteString(coll, 1, Value(tag, n));
        base.CloseCollection(coll);
        base.ClosePart(part);
    }
    base.Close();
}

QString Read(TConfigBaseFile& base, int n)
{
    const int part = base.OpenPart(0, QStringLiteral("P%1").arg(n), false);
    const int coll = base.OpenCollection(part, QStringLiteral("C"), false);
    QString value;
    base.ReadString(coll, 1, value);
    base.CloseCollection(coll);
    base.ClosePart(part);
    return value;
}

// Another program writes `bytes` over the file in place, a second later
// than it was last written (as any later write would be).
void Overwrite(const QString& path, const QByteArray& bytes)
{
    struct stat before;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    const timespec times[2] = {{0, UTIME_OMIT}, {before.st_mtim.tv_sec + 1, before.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// The store's own message for a base that does not hang together.
const QString Changed = QStringLiteral("Нарушена целостность раздела.");

} // namespace

class DatImageTest : public DatFixture {
protected:
    QString path, other;
    void SetUp() override
    {
        path = Path(QStringLiteral("a.dat"));
        other = Path(QStringLiteral("b.dat"));
        Build(other, 'B');
        Build(path, 'A');
        ASSERT_EQ(ReadAll(path).size(), ReadAll(other).size());
    }
};

// A base that reads from the disk run by run meets the change at its next
// read; one that holds the image goes on reading the version it opened.
TEST_F(DatImageTest, AFileChangedWhileReadIsRefusedNeverMixed)
{
    for (bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "image" : "runs read ahead");
        Build(path, 'A');
        messages.clear();
        TConfigBaseFile base;
        ASSERT_TRUE(base.OpenReadOnly(true, path, false, QString(), 0));
        EXPECT_EQ(Read(base, 0), Value('A', 0));
        if (whole)
            ASSERT_TRUE(base.ShareWholeFile());
        Overwrite(path, ReadAll(other));
        if (whole) {
            for (int n : {Parts - 1, 1, Parts / 2})
                EXPECT_EQ(Read(base, n), Value('A', n));
            EXPECT_TRUE(messages.isEmpty());
        } else {
            EXPECT_THROW(Read(base, Parts - 1), EAbort);
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0], FileErrorText(path, Changed));
        }
        base.Close();
        // Opened again, the file is the new version throughout.
        TConfigBaseFile again;
        ASSERT_TRUE(again.OpenReadOnly(true, path, false, QString(), 0));
        ASSERT_TRUE(again.ShareWholeFile());
        for (int n : {0, Parts - 1})
            EXPECT_EQ(Read(again, n), Value('B', n));
    }
}

// Bases opened for one run read one version: one opened after the file
// changed (in place or replaced by another file) is refused.
TEST_F(DatImageTest, BasesOfOneRunReadOneVersion)
{
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "written in place");
        Build(path, 'A');
        messages.clear();
        TConfigBaseFile first;
        ASSERT_TRUE(first.OpenReadOnly(true, path, false, QString(), 0));
        ASSERT_TRUE(first.ShareWholeFile());
        {
            TConfigBaseFile beside;
            ASSERT_TRUE(beside.OpenReadOnly(true, path, false, QString(), 0));
            beside.RequireVersionOf(first);
            EXPECT_EQ(Read(beside, Parts - 1), Value('A', Parts - 1));
        }
        if (replace) {
            const QString copy = Path(QStringLiteral("copy.dat"));
            WriteAll(copy, ReadAll(other));
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QFile::rename(copy, path));
        } else {
            Overwrite(path, ReadAll(other));
        }
        TConfigBaseFile late;
        ASSERT_TRUE(late.OpenReadOnly(true, path, false, QString(), 0));
        EXPECT_THROW(late.RequireVersionOf(first), EAbort);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], FileErrorText(path, Changed));
        EXPECT_EQ(Read(first, Parts / 2), Value('A', Parts / 2));
    }
}

// A save by this process replaces the file's version: later bases read what
// it wrote, never the image read before it.
TEST_F(DatImageTest, ASaveIsReadBackNotTheImageBeforeIt)
{
    {
        TConfigBaseFile reader;
        ASSERT_TRUE(reader.OpenReadOnly(true, path, false, QString(), 0));
        ASSERT_TRUE(reader.ShareWholeFile());
        EXPECT_EQ(Read(reader, 7), Value('A', 7));
    }
    {
        TConfigBaseFile writer;
        ASSERT_TRUE(writer.Open(path, false, QString(), 0));
        ASSERT_TRUE(writer.ShareWholeFile());
        const int part = writer.OpenPart(0, QStringLiteral("P7"), false);
        const int coll = writer.OpenCollection(part, QStringLiteral("C"), false);
        writer.WriteString(coll, 1, QStringLiteral("saved"));
        writer.CloseCollection(coll);
        writer.ClosePart(part);
        EXPECT_EQ(Read(writer, 7), QStringLiteral("saved"));
        writer.Close();
    }
    TConfigBaseFile reader;
    ASSERT_TRUE(reader.OpenReadOnly(true, path, false, QString(), 0));
    ASSERT_TRUE(reader.ShareWholeFile());
    EXPECT_EQ(Read(reader, 7), QStringLiteral("saved"));
    EXPECT_EQ(Read(reader, Parts - 1), Value('A', Parts - 1));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(reader.CheckStructure().isEmpty());
}

namespace {

// Bytes this process has read from files so far.
long long BytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

// A run opens a large file to look at its version, closes it and then loads
// it: the file is read whole once, for the load. Its root directory lies in
// blocks spread over the whole file, each in a run of its own.
TEST_F(DatImageTest, ALargeFileIsReadWholeOnceARun)
{
    constexpr int Tables = 2000;
    const QString large = Path(QStringLiteral("large.dat"));
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Create(large, 512));
        const QString text(10000, QLatin1Char('x'));
        for (int n = 0; n < Tables; ++n) {
            const int part = base.OpenPart(0, QStringLiteral("P%1").arg(n), true);
            const int coll = base.OpenCollection(part, QStringLiteral("C"), true);
            base.WriteString(coll, 1, QString::number(n) + text);
            base.CloseCollection(coll);
            base.ClosePart(part);
        }
        base.Close();
    }
    const long long size = QFileInfo(large).size();
    ASSERT_GT(size, 64 * DatReadAhead * 4);
    if (BytesRead() < 0)
        GTEST_SKIP() << "no /proc/self/io";

    const long long start = BytesRead();
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.OpenReadOnly(true, large, false, QString(), 0));
        uint8_t version = 0;
        QString code;
        base.GetVersion(version, code);
        base.Close();
    }
    const long long opened = BytesRead();
    EXPECT_LT(opened - start, size / 4);

    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.OpenReadOnly(true, large, false, QString(), 0));
        ASSERT_TRUE(base.ShareWholeFile());
        // Every table, whichever slice of the file it was read in.
        int wrong = 0;
        for (int n = 0; n < Tables; ++n)
            wrong += Read(base, n) != QString::number(n) + QString(10000, QLatin1Char('x'));
        EXPECT_EQ(wrong, 0);
        base.Close();
    }
    const long long loaded = BytesRead();
    EXPECT_GE(loaded - opened, size);
    EXPECT_LT(loaded - opened, size + size / 4);
    EXPECT_TRUE(messages.isEmpty());
}

// Readers over a fixed image open a group's directory again for every item
// in it and take it as it stands; a base opened again over a later version
// of the file reads the directory anew.
TEST_F(DatImageTest, ADirectoryKeptUnderAFixedImageGoesWithIt)
{
    const QString groups = Path(QStringLiteral("groups.dat"));
    const auto add = [&](const QString& item) {
        TConfigBaseFile base;
        ASSERT_TRUE(QFileInfo::exists(groups) ? base.Open(groups, false, QString(), 0) : base.Create(groups, 512));
        const int group = base.OpenPart(0, QStringLiteral("G"), true);
        base.ClosePart(base.OpenPart(group, item, true));
        base.ClosePart(group);
        base.Close();
    };
    const auto opens = [](TConfigBaseFile& base, const QString& item) {
        const int group = base.OpenPart(0, QStringLiteral("G"), false);
        const int part = base.OpenPart(group, item, false);
        if (part >= 0)
            base.ClosePart(part);
        base.ClosePart(group);
        return part >= 0;
    };
    for (int n = 0; n < 40; ++n)
        add(QStringLiteral("A%1").arg(n));
    TConfigBaseFile reader;
    {
        TConfigBaseFile first;
        ASSERT_TRUE(first.OpenReadOnly(true, groups, false, QString(), 0));
        ASSERT_TRUE(first.ShareWholeFile());
        ASSERT_TRUE(reader.OpenImageOf(first));
        for (int n = 0; n < 40; ++n)
            EXPECT_TRUE(opens(reader, QStringLiteral("A%1").arg(n)));
        EXPECT_FALSE(opens(reader, QStringLiteral("B")));
        EXPECT_TRUE(opens(reader, QStringLiteral("A0")));
        reader.Close();
    }
    add(QStringLiteral("B"));
    TConfigBaseFile first;
    ASSERT_TRUE(first.OpenReadOnly(true, groups, false, QString(), 0));
    ASSERT_TRUE(first.ShareWholeFile());
    ASSERT_TRUE(reader.OpenImageOf(first));
    EXPECT_TRUE(opens(reader, QStringLiteral("B")));
    EXPECT_TRUE(opens(reader, QStringLiteral("A39")));
}
