// Parts of zip documents taken out and put back: entries kept in order and
// compression, masks and folders, and failures that name the document and
// leave it as it was.
#include "../ChildAnswer.h"
#include "OdtTestUtil.h"

#include "../HugeClaim.h"
#include "../ZipBombs.h"

#include "platform/Exception.h"
#include "printforms/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ziparchive_test {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ZipArchive, UnpackAndPackBack)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("Документ 1.odt"));
    WriteOdt(doc, QStringLiteral("<text:p>x</text:p>"));
    const QString parts = dir.filePath(QStringLiteral("parts"));
    const QStringList taken =
        UnpackArchive(doc, {QStringLiteral("content.xml"), QStringLiteral("meta.xml"), QStringLiteral("styles.xml")}, parts);
    EXPECT_EQ(taken, (QStringList{QStringLiteral("content.xml"), QStringLiteral("meta.xml")}));
    EXPECT_EQ(ReadFile(parts + QStringLiteral("/content.xml")), OdtContent(QStringLiteral("<text:p>x</text:p>")));

    WriteFile(parts + QStringLiteral("/content.xml"), QByteArrayLiteral("<new/>"));
    WriteFile(parts + QStringLiteral("/Pictures/TVSQL_BMP.BMP"), QByteArrayLiteral("BM1"));
    WriteFile(parts + QStringLiteral("/Pictures/TVSQL_BMP1.BMP"), QByteArrayLiteral("BM2"));
    PackArchive(parts, {QStringLiteral("content.xml"), QStringLiteral("Pictures\\*.*")}, doc);
    EXPECT_EQ(ArchiveEntryNames(doc),
              (QStringList{QStringLiteral("mimetype"), QStringLiteral("content.xml"), QStringLiteral("meta.xml"),
                           QStringLiteral("META-INF/manifest.xml"), QStringLiteral("Pictures/TVSQL_BMP.BMP"),
                           QStringLiteral("Pictures/TVSQL_BMP1.BMP")}));
    EXPECT_EQ(ReadArchiveEntry(doc, QStringLiteral("content.xml")), QByteArrayLiteral("<new/>"));
    EXPECT_EQ(ReadArchiveEntry(doc, QStringLiteral("Pictures/TVSQL_BMP1.BMP")), QByteArrayLiteral("BM2"));
    // the first entry still stored, so that the type can be read at offset 30
    EXPECT_EQ(ReadFile(doc).mid(30, 8 + 39), QByteArrayLiteral("mimetypeapplication/vnd.oasis.opendocument.text"));
    // a folder is taken whole
    PackArchive(parts, {QStringLiteral("Pictures")}, doc);
    EXPECT_EQ(ArchiveEntryNames(doc).size(), 6);
    // no twin left beside the document
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Документ 1.odt")});
}

// The template's content.xml is deflated already; its rewritten copy goes
// back deflated at the fastest level, not at the library's default one.
TEST(ZipArchive, ARewrittenPartIsDeflatedAtTheFastestLevel)
{
    QTemporaryDir dir;
    QByteArray content;
    for (int i = 0; i < 10000; ++i)
        content += "<table:table-cell><text:p>" + QByteArray::number(i * 37 % 1000) + ".00</text:p></table:table-cell>";
    const auto deflated = [](const QString& doc) {
        int error = 0;
        zip_t* archive = zip_open(doc.toLocal8Bit().constData(), ZIP_RDONLY, &error);
        zip_stat_t stat;
        zip_stat_init(&stat);
        EXPECT_EQ(zip_stat(archive, "content.xml", 0, &stat), 0);
        zip_discard(archive);
        EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
        return stat.comp_size;
    };
    // What the default level makes of it, and the template as it comes.
    const QString reference = dir.filePath(QStringLiteral("reference.zip"));
    WriteZip(reference, {{QStringLiteral("content.xml"), content}});
    const QString doc = dir.filePath(QStringLiteral("t.odt"));
    WriteZip(doc, {{QStringLiteral("mimetype"), QByteArrayLiteral("application/vnd.oasis.opendocument.text")},
                   {QStringLiteral("content.xml"), content.left(5000)}});
    ASSERT_LT(deflated(doc), 5000u);

    const QString parts = dir.filePath(QStringLiteral("parts"));
    UnpackArchive(doc, {QStringLiteral("content.xml")}, parts);
    WriteFile(parts + QStringLiteral("/content.xml"), content);
    PackArchive(parts, {QStringLiteral("content.xml")}, doc);
    EXPECT_EQ(ReadArchiveEntry(doc, QStringLiteral("content.xml")), content);
    // The fastest level leaves more bytes than the default one.
    EXPECT_GT(deflated(doc), deflated(reference));
}

TEST(ZipArchive, FailuresNameTheDocument)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.odt"));
    WriteFile(broken, QByteArrayLiteral("not a zip at all"));
    const QString parts = dir.filePath(QStringLiteral("parts"));
    WriteFile(parts + QStringLiteral("/content.xml"), QByteArrayLiteral("<x/>"));
    const auto expectFailure = [](const std::function<void()>& run, const QString& start) {
        try {
            run();
            FAIL() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(start)) << e.Message().toStdString();
        }
    };
    const QString name = QDir::toNativeSeparators(broken);
    expectFailure([&] { UnpackArchive(broken, {QStringLiteral("content.xml")}, parts); },
                  QStringLiteral("Не удалось распаковать документ '") + name + QStringLiteral("':\n"));
    expectFailure([&] { PackArchive(parts, {QStringLiteral("content.xml")}, broken); },
                  QStringLiteral("Не удалось упаковать документ '") + name + QStringLiteral("':\n"));
    EXPECT_EQ(ReadFile(broken), QByteArrayLiteral("not a zip at all"));
    expectFailure([&] { PackArchive(parts, {QStringLiteral("content.xml")}, dir.filePath(QStringLiteral("none.odt"))); },
                  QStringLiteral("Не удалось упаковать документ '"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.zip"))));

    // an entry whose directory claims more than the document could hold is
    // refused without taking that memory, and the document stays
    const QString claiming = dir.filePath(QStringLiteral("claiming.odt"));
    WriteOdt(claiming, QStringLiteral("<text:p>x</text:p>"));
    const QByteArray claimed = WithClaimedSize(ReadFile(claiming), "content.xml", 400u << 20);
    WriteFile(claiming, claimed);
    {
        const TMemoryBound bound(256 << 20);
        expectFailure([&] { UnpackArchive(claiming, {QStringLiteral("content.xml")}, parts); },
                      QStringLiteral("Не удалось распаковать документ '") + QDir::toNativeSeparators(claiming) +
                          QStringLiteral("':\nчасть 'content.xml' слишком велика"));
    }
    EXPECT_EQ(ReadFile(claiming), claimed);

    // an entry that honestly inflates to a gigabyte (about a megabyte
    // packed) passes what the program may take for one part: refused unread;
    // and a document holding one name twice is refused both ways, the office
    // program might read the copy not written into
    const QString bomb = dir.filePath(QStringLiteral("bomb.odt"));
    const QString twice = dir.filePath(QStringLiteral("twice.odt"));
    WriteOdt(bomb, QStringLiteral("<text:p>x</text:p>"));
    std::vector<TRawPart> entries = RawParts(ReadFile(bomb));
    ASSERT_TRUE(WriteRawZip(bomb, Replaced(entries, DeflatedZeros("content.xml", quint64(1) << 30))));
    entries.push_back(entries[1]);
    ASSERT_EQ(entries[1].Name, "content.xml");
    ASSERT_TRUE(WriteRawZip(twice, entries));
    const QByteArray bombBytes = ReadFile(bomb), twiceBytes = ReadFile(twice);
    expectFailure([&] { UnpackArchive(bomb, {QStringLiteral("content.xml")}, parts); },
                  QStringLiteral("Не удалось распаковать документ '") + QDir::toNativeSeparators(bomb) +
                      QStringLiteral("':\nчасть 'content.xml' больше "));
    expectFailure([&] { ReadArchiveEntry(bomb, QStringLiteral("content.xml")); },
                  QStringLiteral("Не удалось распаковать документ '") + QDir::toNativeSeparators(bomb) +
                      QStringLiteral("':\nчасть 'content.xml' больше "));
    const QString repeated = QStringLiteral("':\nчасть 'content.xml' в архиве повторяется");
    expectFailure([&] { UnpackArchive(twice, {QStringLiteral("content.xml")}, parts); },
                  QStringLiteral("Не удалось распаковать документ '") + QDir::toNativeSeparators(twice) + repeated);
    expectFailure([&] { PackArchive(parts, {QStringLiteral("content.xml")}, twice); },
                  QStringLiteral("Не удалось упаковать документ '") + QDir::toNativeSeparators(twice) + repeated);
    EXPECT_EQ(ReadFile(bomb), bombBytes);
    EXPECT_EQ(ReadFile(twice), twiceBytes);
    EXPECT_EQ(ReadFile(parts + QStringLiteral("/content.xml")), QByteArrayLiteral("<x/>"));

    // an entry name that would leave the folder is refused
    const QString doc = dir.filePath(QStringLiteral("a.odt"));
    WriteZip(doc, {{QStringLiteral("../evil.txt"), QByteArrayLiteral("x")}});
    expectFailure([&] { UnpackArchive(doc, {QStringLiteral("../evil.txt")}, parts); },
                  QStringLiteral("Не удалось распаковать документ '"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("evil.txt"))));
}

// Under a file-size limit the packing fails in the user's words, naming the
// document and the cause, and the document stays as it was.
TEST(ZipArchive, AFailedPackSaysWhyInRussian)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("big.odt"));
    WriteOdt(doc, QStringLiteral("<text:p>x</text:p>"));
    const QByteArray before = ReadFile(doc);
    const QString parts = dir.filePath(QStringLiteral("parts"));
    UnpackArchive(doc, {QStringLiteral("content.xml")}, parts);
    QByteArray content;
    for (int i = 0; i < 40000; ++i)
        content += QByteArray::number(i * 7919 % 100003) + ' ';
    WriteFile(parts + QStringLiteral("/content.xml"), content);
    const TChildAnswer child = AnswerOfAChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(before.size() + 4096), rlim_t(before.size() + 4096)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QByteArray message;
        try {
            PackArchive(parts, {QStringLiteral("content.xml")}, doc);
        } catch (const Exception& e) {
            message = e.Message().toUtf8();
        }
        return message;
    });
    const QString message = QString::fromUtf8(child.Answer);
    EXPECT_EQ(message, QStringLiteral("Не удалось упаковать документ '") + QDir::toNativeSeparators(doc) +
                           QStringLiteral("':\nФайл слишком велик."));
    EXPECT_EQ(ReadFile(doc), before);
}

}  // namespace ziparchive_test
