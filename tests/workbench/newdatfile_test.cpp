/*
 * Tests making a new DAT file from an existing one with a chosen block size: CreateDatCopy asks
 * its questions and copies, and CreateNewDatFile also reports success under a given caption. A
 * typical test writes a source with MakeDat, queues the replies, runs the copy and reads the
 * target back with ReadBack. Refused or failed copies are judged by the old target's bytes, which
 * must not change. The last test needs superuser rights, because it swaps a folder for another
 * user's link while the copy is running.
 */
#include "WorkbenchTestSupport.h"
#include "../FolderSwap.h"

#include "workbench/NewDatFile.h"
#include "configbase/ConfigBase.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// What ReadBack collects from a file. The defaults stand for values that are not set, so a field
// that could not be read shows up as zero, empty or false.
struct THeader {
    std::uint8_t version = 0;
    QString typeCode;
    bool hasPriority = false;
    std::uint8_t priority = 0;
    int blockSize = 0;
    QString text;  // property 1 of Таблица\PROPERTY
};

THeader ReadBack(const QString& path)
{
    THeader h;
    TConfigBaseFile base;
    // EXPECT and not ASSERT, since the fatal form cannot be used in a function that returns a
    // value. After a failed open the reads still run and the caller compares whatever they leave.
    EXPECT_TRUE(base.Open(path, false, QString(), 0));
    base.GetVersion(h.version, h.typeCode);
    // The return value tells a missing priority from a stored priority of 0.
    h.hasPriority = base.GetPriority(h.priority);
    h.blockSize = base.GetBlockSize();
    const int part = base.OpenPart(-1, QStringLiteral("Таблица"), false);
    const int coll = base.OpenCollection(part, QStringLiteral("PROPERTY"), false);
    base.ReadString(coll, 1, h.text);
    base.Close();
    return h;
}

class NewDatFileTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QDir(dir.path()).mkdir("work");
        // The current folder is an empty subfolder, so scratch files created under a relative name
        // would land there and be noticed by ExpectOnlyFiles.
        QDir::setCurrent(Path("work"));
    }
    // Nothing but the target may be left: no dump, no scratch file.
    void ExpectOnlyFiles(const QStringList& names)
    {
        // The listing is sorted by name, so callers must pass the expected names in that order.
        // Folders are not listed, which is why work does not appear.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
        EXPECT_TRUE(QDir(Path("work")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
};

TEST_F(NewDatFileTest, CopiesContentsAndHeaderWithTheChosenBlockSize)
{
    const QString source = MakeDat("new.dat", "TB", 86, 40, 128);
    const QString target = Path("cur.dat");
    // No reply is queued, yet the copy goes ahead: the one box is the start question, since there
    // is no old target to delete.
    EXPECT_TRUE(CreateDatCopy(source, target, 256));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Сейчас будет запущена процедура создания файла\n" + target +
                                 "\nс размером блока - 256 байт.\nВ файл будет скопирована информация из файла\n" +
                                 source + "\n\nЗапустить процедуру создания файла?");
    const THeader h = ReadBack(target);
    EXPECT_EQ(h.blockSize, 256);
    EXPECT_EQ(h.typeCode, "TB");
    EXPECT_EQ(h.version, 86);
    EXPECT_TRUE(h.hasPriority);
    EXPECT_EQ(h.priority, 40);
    // MakeDat builds this text from the file's name, so finding new.dat inside cur.dat shows that
    // the content came from the source.
    EXPECT_EQ(h.text, "Описание new.dat");
    ExpectOnlyFiles({"cur.dat", "new.dat"});
}

// Type code and version travel as a pair. If either is unset in the source, the copy has neither:
// an empty type with version 86 gives an empty type and 0, and TB with version 0 gives the same.
TEST_F(NewDatFileTest, HeaderFieldsCarriedOnlyWhenSet)
{
    struct {
        const char* type;
        int version;
        const char* expectedType;
        int expectedVersion;
    } const cases[] = {{"", 86, "", 0}, {"TB", 0, "", 0}};
    for (const auto& c : cases) {
        const QString source = MakeDat("new.dat", QString::fromLatin1(c.type), std::uint8_t(c.version));
        const QString target = Path("cur.dat");
        // Clears the copy left by the previous row, so that the question about deleting an
        // existing file does not arise. On the first row there is nothing to remove, and the
        // result is ignored.
        QFile::remove(target);
        ASSERT_TRUE(CreateDatCopy(source, target, -1));
        const THeader h = ReadBack(target);
        EXPECT_EQ(h.typeCode, QLatin1String(c.expectedType));
        EXPECT_EQ(h.version, c.expectedVersion);
        EXPECT_FALSE(h.hasPriority);
        EXPECT_EQ(h.blockSize, 128) << "a negative size takes the source's";
    }
}

TEST_F(NewDatFileTest, AnExistingTargetIsReplacedOnlyAfterBothQuestions)
{
    const QString source = MakeDat("new.dat", "TF", 86, std::nullopt, 256);
    // The versions differ, 86 in the source and 80 here, so reading 86 back later proves the
    // replacement.
    const QString target = MakeDat("cur.dat", "TF", 80);
    const QByteArray before = [&] { QFile f(target); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    auto unchanged = [&] { QFile f(target); f.open(QIODevice::ReadOnly); return f.readAll() == before; };

    answers = {IDNO};
    EXPECT_FALSE(CreateDatCopy(source, target, 128));
    EXPECT_EQ(boxes[0].text, "Файл " + target + " есть на диске.\nДля запуска процедуры копирования файл должен быть "
                                                "удален.\n\nУдалить файл " + target + " ?");
    EXPECT_TRUE(unchanged());

    // Agreeing to the deletion alone must not remove anything: the old file has to survive a
    // refusal at the second question.
    answers = {IDYES, IDNO};
    EXPECT_FALSE(CreateDatCopy(source, target, 128));
    EXPECT_TRUE(unchanged());

    answers = {IDYES, IDYES};
    EXPECT_TRUE(CreateDatCopy(source, target, 128));
    EXPECT_EQ(ReadBack(target).version, 86);
    ExpectOnlyFiles({"cur.dat", "new.dat"});
}

// Through the user's own link the question names the file that would be
// replaced, which is the one replaced; the link stays.
TEST_F(NewDatFileTest, ThroughALinkTheQuestionNamesTheFileReplaced)
{
    const QString source = MakeDat("new.dat", "TF", 86, std::nullopt, 256);
    const QString target = MakeDat("cur.dat", "TF", 80);
    const QString link = Path("link.dat");
    ASSERT_TRUE(QFile::link(target, link));

    answers = {IDYES, IDYES};
    EXPECT_TRUE(CreateDatCopy(source, link, 128));
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Файл " + link + " - ссылка на файл " + target +
                                 ".\nДля запуска процедуры копирования файл должен быть удален.\n\nУдалить файл " +
                                 target + " ?");
    EXPECT_EQ(ReadBack(target).version, 86);
    // The new content went to the file behind the link, and the link still leads there.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_EQ(QDir(dir.path()).entryList({"*-journal", "*.tmp*"}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(NewDatFileTest, AFailedCopyLeavesTheOldTargetAsItWas)
{
    // A source whose collection chain points past the end of the file opens,
    // but cannot be walked.
    const QString source = MakeDat("new.dat", "TB", 86);
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // Every object's first block: link at 0, length at 4. Make each
        // object beyond the root claim a long chain through block 0xFFF0.
        for (int block = 2; block * 128 < bytes.size(); ++block) {
            // The low byte comes first, so F0 FF reads as link 0xFFF0. With 128-byte blocks that
            // is offset 65520 * 128 = 8386560, far beyond the end of this file. Setting the second
            // byte of the length to 0x40 makes it at least 0x4000, or 16384 bytes, so one block
            // cannot hold the object and the link must be followed. Blocks 0 and 1 are left alone
            // so that the file still opens.
            bytes[block * 128] = char(0xF0);
            bytes[block * 128 + 1] = char(0xFF);
            bytes[block * 128 + 5] = char(0x40);
        }
        f.seek(0);
        f.write(bytes);
    }
    const QString target = MakeDat("cur.dat", "TB", 80);
    const QByteArray before = [&] { QFile f(target); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    answers = {IDYES, IDYES};
    // Starts as true so that a copy that wrongly succeeds is caught. Returning false and throwing
    // are both accepted as failure; what counts is the state of the old target.
    bool ok = true;
    try {
        ok = CreateDatCopy(source, target, 128);
    } catch (const Exception&) {
        ok = false;
    }
    EXPECT_FALSE(ok);
    // It got as far as copying: both questions were asked and answered.
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.startsWith("Сейчас будет запущена процедура создания файла"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    ExpectOnlyFiles({"cur.dat", "new.dat"});
}

TEST_F(NewDatFileTest, UnopenableSourceAndUncreatableTarget)
{
    EXPECT_FALSE(CreateDatCopy(Path("absent.dat"), Path("cur.dat"), 128));
    EXPECT_EQ(Texts(), QStringList{"Не могу открыть файл " + Path("absent.dat")});

    boxes.clear();
    const QString source = MakeDat("new.dat", "TB", 86);
    EXPECT_FALSE(CreateDatCopy(source, Path("no/such/folder/cur.dat"), 128));
    // Refused with its cause before anything is asked.
    EXPECT_EQ(Texts(), QStringList{"Ошибка создания файла " + Path("no/such/folder/cur.dat") + ":\nПапка не найдена."});
    // A path through a file names that part, not a missing folder.
    boxes.clear();
    // The temporary QFile is closed at the end of the statement and leaves an empty ordinary file,
    // which then stands where the path needs a folder.
    ASSERT_TRUE(QFile(Path("plain")).open(QIODevice::WriteOnly));
    EXPECT_FALSE(CreateDatCopy(source, Path("plain/cur.dat"), 128));
    EXPECT_EQ(Texts(), QStringList{"Ошибка создания файла " + Path("plain/cur.dat") + ":\nЧасть пути не является папкой."});
    // Every error box carries the error icon.
    boxes.clear();
    EXPECT_FALSE(CreateDatCopy(Path("absent.dat"), Path("cur.dat"), 128));
    EXPECT_FALSE(CreateDatCopy(source, Path("no/such/folder/cur.dat"), 128));
    ASSERT_EQ(boxes.size(), 2u);
    // The mask keeps the icon bits of the flags, so the choice of buttons does not affect the
    // comparison.
    for (const TSeenBox& b : boxes)
        EXPECT_EQ(b.flags & 0xF0, MB_ICONHAND) << b.text.toStdString();
}

TEST_F(NewDatFileTest, SuccessIsReportedUnderTheDialogCaption)
{
    const QString source = MakeDat("new.dat", "TB", 86);
    CreateNewDatFile(source, Path("cur.dat"), 128, QStringLiteral("Мастер таблиц"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Файл " + Path("cur.dat") + " успешно создан.");
    EXPECT_EQ(boxes[1].caption, "Мастер таблиц");
}

} // namespace

// «Создать новый dat-файл» in the user's folder inside a shared one, that
// folder swapped for another user's link to the user's home before each of
// the store's changes to disk in turn: the copy is made in the folder the
// name was walked to, told done, and nothing in the home changes.
TEST(NewDatFileSwap, TheCopyIsMadeInTheFolderWalkedWhateverIsSwappedMeanwhile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's link is made by the superuser";
    // The three files carry different texts, so the text found at the end tells which file was
    // written and from where. Every run needs a fresh scene, because a swap changes it for good.
    const auto scene = [] {
        auto s = std::make_unique<TFolderSwapScene>();
        MakeUsersDat(s->Home + QStringLiteral("/CUR.DAT"), QStringLiteral("дома"));
        MakeUsersDat(s->Proj + QStringLiteral("/CUR.DAT"), QStringLiteral("в проекте"));
        MakeUsersDat(s->Shared + QStringLiteral("/NEW.DAT"), QStringLiteral("новая версия"));
        return s;
    };
    // The returned function refers to the scene without owning it, so the scene must outlive the
    // run.
    const auto copy = [](const TFolderSwapScene& s) {
        return [&s] {
            CreateNewDatFile(s.Shared + QStringLiteral("/NEW.DAT"), s.Proj + QStringLiteral("/CUR.DAT"), 256,
                             QStringLiteral("Версия"));
            return true;
        };
    };
    const auto told = [](const TFolderSwapScene& s) {
        return (QStringLiteral("Файл ") + s.Proj + QStringLiteral("/CUR.DAT успешно создан.")).toUtf8();
    };
    int steps = 0;
    {
        // A first run with step 0 makes the copy without a swap and learns from the first line of
        // the answer how many disk changes there are.
        const auto s = scene();
        const QByteArray answer = TFolderSwapScene::RunAsUser(*s, 0, copy(*s));
        ASSERT_TRUE(answer.endsWith(told(*s))) << answer.toStdString();
        steps = answer.left(answer.indexOf('\n')).toInt();
        // An unreadable count becomes 0 and stops the test here; otherwise the loop below would
        // run no steps and pass without checking anything.
        ASSERT_GT(steps, 3);
    }
    for (int n = 1; n <= steps; ++n) {
        SCOPED_TRACE(n);
        const auto s = scene();
        const auto home = TFolderSwapScene::Snapshot(s->Home);
        const QByteArray answer = TFolderSwapScene::RunAsUser(*s, n, copy(*s));
        // The swap must not alter the course of the copy: the same number of steps, and success.
        EXPECT_TRUE(answer.startsWith(QByteArray::number(steps) + "\nok\n")) << answer.toStdString();
        EXPECT_TRUE(answer.endsWith(told(*s))) << answer.toStdString();
        // Confirms that the swap took place, without which the checks below would prove nothing.
        ASSERT_TRUE(QFileInfo(s->Proj).isSymLink());
        EXPECT_EQ(TFolderSwapScene::Snapshot(s->Home), home);
        const QString own = s->UsersFolder();
        EXPECT_EQ(TextOf(own + QStringLiteral("/CUR.DAT")), QStringLiteral("новая версия"));
        // Hidden and system entries are included, so a leftover scratch file or broken link would
        // show up beside CUR.DAT.
        EXPECT_EQ(QDir(own).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("CUR.DAT")});
    }
}
