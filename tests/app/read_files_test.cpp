// Every reader of a file the user or a setting names, against everything
// another user may put under that name: a pipe, a device, links to them, a
// socket, a folder, a sparse file of 2 GB. Each case runs in a child under
// an alarm and a memory bound: the reader refuses at once, naming the file
// and the cause in Russian, or goes on without the file as it would without
// any, and the child ends normally. Nothing waits, nothing reads a device
// until memory runs out, no exception gets out.
#include "HostileEntries.h"
#include "common/RequestTestUtils.h"

#include "common/ChmFile.h"
#include "database/ParadoxTable.h"
#include "databasewin/TalvekImage.h"
#include "exchange/ImportKladr.h"
#include "exchange/OleSheet.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/PlainFile.h"
#include "platform/Registry.h"
#include "platform/db/DataSet.h"
#include "printforms/OdfParts.h"
#include "printforms/OfficeUnits.h"
#include "printforms/PrintInterpr.h"
#include "printforms/WordServer.h"
#include "printforms/ZipArchive.h"
#include "procedures/BPDataSet.h"
#include "procedures/BPStringList.h"
#include "screenformswin/MasImage.h"
#include "tables/FileFields.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>

#include <functional>
#include <map>

extern "C" {
#include <paradox.h>
}

namespace {

// A data set of one row with a binary field, for the procedures' "LoadBlob".
class TBlobRow : public TDataSet {
public:
    TBlobRow() { Open(); }

protected:
    void InternalOpen() override
    {
        DefineFields({{QStringLiteral("DATA"), ftBlob, 0, 0}});
        AppendRow({QByteArray("old")});
    }
};

struct TReader {
    const char* Name;
    // The name the file has where this reader meets it.
    QString File;
    // The reader's answer: what it refused, in the user's words, or what it
    // read.
    std::function<QString(const QString& path)> Read;
    // The answers of a reader that goes on without a file it cannot read.
    QStringList Quiet;
    // The file is met only under its own name (no device of the system's).
    bool OwnName = false;
};

// The message of what the reader raised; its answer otherwise.
QString Refusal(const std::function<QString()>& read)
{
    try {
        return read();
    } catch (const Exception& e) {
        return e.Message();
    }
}

std::vector<TReader> Readers()
{
    return {
        {"the KLADR import's code-page look", QStringLiteral("KLADR.DBF"),
         [](const QString& path) { return QString::number(ReadDbfCodePage(path)); }, {QStringLiteral("0")}},
        {"a print form's picture size", QStringLiteral("logo.bmp"),
         [](const QString& path) {
             return Refusal([&] {
                 int32_t width = 0, height = 0;
                 ReadBmpSize(path, width, height);
                 return QStringLiteral("%1x%2").arg(width).arg(height);
             });
         },
         {QStringLiteral("0x0")}},
        {"a screen form's picture", QStringLiteral("photo.bmp"),
         [](const QString& path) {
             TBoxRecorder boxes;
             TMasImage image(nullptr, nullptr);
             const bool loaded = image.LoadFile(path);
             return loaded || boxes.Boxes.empty() ? QStringLiteral("loaded") : boxes.Boxes.front().text;
         },
         {}},
        {"a print form's picture", QStringLiteral("frame.bmp"),
         [](const QString& path) {
             TPFICtlShape shape(QStringLiteral("SHAPE"), nullptr);
             shape.Pass.PictureFile = path;
             shape.Print(false);
             return QStringLiteral("printed without it");
         },
         {QStringLiteral("printed without it")}},
        {"an OpenOffice template's part", QStringLiteral("meta.xml"),
         [](const QString& path) {
             return Refusal([&] {
                 std::map<QString, QString> fields;
                 TODFMeta(fields).Load(path);
                 return QStringLiteral("read");
             });
         },
         {}},
        {"a print form's archive", QStringLiteral("form.odt"),
         [](const QString& path) { return Refusal([&] { return ArchiveEntryNames(path).join(u','); }); }, {}},
        {"a template the Word and OpenOffice generators copy", QStringLiteral("form.docx"),
         [](const QString& path) { return Refusal([&] { return QString::number(ReadDocumentFile(path).size()); }); },
         {}},
        {"a picture put in a Word document", QStringLiteral("logo.png"),
         [](const QString& path) {
             return Refusal([&] {
                 WordCtl::TWordServer word;
                 return QString::fromUtf8(word.PictureRun(path));
             });
         },
         {}},
        {"a file loaded into a file field", QStringLiteral("scan.pdf"),
         [](const QString& path) { return Refusal([&] { return QString::number(FileContent(path).size()); }); }, {}},
        {"a BLOB loaded by a procedure", QStringLiteral("blob.dat"),
         [](const QString& path) {
             return Refusal([&] {
                 TBlobRow row;
                 row.Edit();
                 LoadBlob(row, QStringLiteral("DATA"), path);
                 return QStringLiteral("loaded");
             });
         },
         {}},
        {"a list a procedure loads", QStringLiteral("list.txt"),
         [](const QString& path) { return Refusal([&] { return LoadListFile(path).join(u'\n'); }); }, {}},
        {"an ini file, read and then written", QStringLiteral("talvek.ini"),
         [](const QString& path) {
             return Refusal([&] {
                 // What is no plain file holds no settings, and takes none.
                 TIniFile ini(path);
                 const QString read = ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("none"));
                 if (read != QLatin1String("none"))
                     return QStringLiteral("read ") + read;
                 ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("1"));
                 return QStringLiteral("written");
             });
         },
         {}},
        {"the settings store, for a write", QStringLiteral("Talvek.conf"),
         [](const QString& path) {
             QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QFileInfo(path).absolutePath());
             // A reader gets no settings from it; a writer is refused.
             const QString read =
                 RegReadString(QStringLiteral("Software\\Talvek"), QStringLiteral("K"), QStringLiteral("none"));
             if (read != QLatin1String("none"))
                 return QStringLiteral("read ") + read;
             return Refusal([&] {
                 RegWriteString(QStringLiteral("Software\\Talvek"), QStringLiteral("K"), QStringLiteral("1"));
                 return QStringLiteral("written");
             });
         },
         {},
         true},
        {"a help file", QStringLiteral("help.chm"),
         [](const QString& path) { return TChmFile::Open(path) ? QStringLiteral("opened") : QStringLiteral("none"); },
         {QStringLiteral("none")}},
        {"an Excel workbook a report goes into", QStringLiteral("book.xlsx"),
         [](const QString& path) { return Refusal([&] { return WritableWorkbookSheets(path).join(u','); }); }, {}},
        {"a Paradox table's memo file", QStringLiteral("T.MB"),
         [](const QString& path) {
             return Refusal([&] {
                 // The table is written apart and put beside the entry: its
                 // writer would replace what stands under the memo file's name.
                 QTemporaryDir apart;
                 const QString written = apart.filePath(QStringLiteral("T.DB"));
                 WriteParadoxTable(written, {{QStringLiteral("ID"), pxfLong, 4}, {QStringLiteral("NOTE"), pxfMemoBLOb, 15}},
                                   {{1, QString(100, u'x')}}, 866);
                 const QString table = QFileInfo(path).dir().filePath(QStringLiteral("T.DB"));
                 if (!QFile::copy(written, table))
                     return QStringLiteral("no table");
                 return QStringLiteral("%1 rows").arg(TParadoxTable(table).Rows.size());
             });
         },
         {},
         true},
        {"the logon's splash picture", QStringLiteral("splash.bmp"),
         [](const QString& path) {
             return TTalvekImage().SetPicture(path) ? QStringLiteral("shown") : QStringLiteral("none");
         },
         {QStringLiteral("none")}},
    };
}

}  // namespace

TEST(ReadFiles, EveryReaderRefusesOrGoesOnPastWhatIsNoFileOfItsOwn)
{
    for (const TReader& reader : Readers()) {
        SCOPED_TRACE(reader.Name);
        EXPECT_EQ(HostileFindingsOfEach(reader.File, reader.Read, reader.Quiet, reader.OwnName), QStringList());
    }
}
