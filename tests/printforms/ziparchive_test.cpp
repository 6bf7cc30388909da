// Parts of zip documents taken out and put back: entries kept in order and
// compression, masks and folders, and failures that name the document and
// leave it as it was.
#include "OdtTestUtil.h"

#include "platform/Exception.h"
#include "printforms/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

    // an entry name that would leave the folder is refused
    const QString doc = dir.filePath(QStringLiteral("a.odt"));
    WriteZip(doc, {{QStringLiteral("../evil.txt"), QByteArrayLiteral("x")}});
    expectFailure([&] { UnpackArchive(doc, {QStringLiteral("../evil.txt")}, parts); },
                  QStringLiteral("Не удалось распаковать документ '"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("evil.txt"))));
}

}  // namespace ziparchive_test
