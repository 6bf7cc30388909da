// Every writer of a user's file against every fault it may meet: a write
// refused half-way by a file-size limit, a full disk, a folder the user may
// not write, the process killed mid-write, an error of the rows' source,
// a target that is a link to a device or to a folder, or a folder. The file
// written before stays byte for byte (a device or folder gets nothing),
// nothing is left beside it, and the message names the file and the cause;
// with no fault the file reads back. A writer of a pair of files (a table
// and its blob file, memo file or primary index) killed between putting
// them in place leaves the old pair or the new one, whole at its next use. Each case runs in a child
// process: the limits, the user and the small disk are its own.
#include "TableFileReadBack.h"
#include "../ChildAnswer.h"
#include "../DatText.h"

#include "common/XMLWriter.h"
#include "commonwin/CashBookProtocolDlg.h"
#include "commonwin/TextPrint.h"
#include "common/MessageBox.h"
#include "common/NumUtils.h"
#include "common/Service.h"
#include "configbase/ConfigBaseFile.h"
#include "configbase/ConfigBaseText.h"
#include "exchange/DbfExport.h"
#include "database/DbfTable.h"
#include "database/ParadoxTable.h"
#include "database/TableFiles.h"
#include "exchange/SheetModel.h"
#include "exchange/XlsxRead.h"
#include "exchange/XlsxWrite.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/WholeFile.h"
#include "platform/db/DataSet.h"
#include "printforms/PrintPages.h"
#include "printforms/WizPrinter.h"
#include "screenformswin/MasImage.h"
#include "workbench/NewDatFile.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QSettings>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <functional>

extern "C" {
#include <paradox.h>
}

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray OldBytes = "the file as it was before the save\n";

// The room a fault leaves: less than every writer's file of Rows rows.
constexpr int Rows = 3000;
constexpr rlim_t Room = 24 * 1024;

// The row at which the rows' source fails; none when negative.
int SourceFailsAt = -1;

QString RowText(int i)
{
    if (i == SourceFailsAt)
        throw Exception(QStringLiteral("Ошибка чтения строки %1 из источника данных").arg(i));
    return QStringLiteral("Строка номер %1 протокола").arg(i);
}

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The rows of the DBF table, as a data set hands them over; the source
// fails where RowText does.
class TRows : public TDataSet {
public:
    explicit TRows(int count) : m_count(count) { Open(); }

protected:
    void InternalOpen() override
    {
        DefineFields({{QStringLiteral("NUM"), ftInteger, 0, 0}, {QStringLiteral("NAME"), ftString, 40, 0}});
        for (int i = 0; i < m_count; ++i)
            AppendRow({i, QStringLiteral("Строка %1").arg(i)});
    }
    void DoAfterScroll() override
    {
        if (!Eof() && RecNo() > 0)
            RowText(RecNo() - 1);
    }

private:
    int m_count;
};

// Reads the table's last record into the fields; empty when the table
// holds the rows, else what is wrong.
QString ReadLastDbfRecord(const QString& path, int rows, TDBFFieldMap& fields)
{
    TDBFFile file;
    file.ReadOnly = true;
    try {
        file.Open(path);
    } catch (const Exception& e) {
        return e.Message();
    }
    file.CreateFields(fields);
    if (int(file.RecordCount()) != rows || !file.SeekRecord(rows - 1))
        return QStringLiteral("records lost");
    file.ReadRecord(fields);
    return QString();
}

QString DbfLastRowWrong(const QString& path, int rows)
{
    TDBFFieldMap fields;
    if (const QString wrong = ReadLastDbfRecord(path, rows, fields); !wrong.isEmpty())
        return wrong;
    return fields.at(QStringLiteral("NAME"))->GetText().trimmed() == QStringLiteral("Строка %1").arg(rows - 1)
               ? QString()
               : QStringLiteral("the last record is wrong");
}

// The export's columns over the rows.
void ExportDbf(const QString& path, int rows, bool existing)
{
    TRows source(rows);
    WriteDbfRows(path, source,
                 {{QStringLiteral("NUM"), source.Fields(0)}, {QStringLiteral("NAME"), source.Fields(1)}}, existing,
                 true);
}

// The rows of a DBF table with a memo column, failing where RowText does.
class TMemoRows : public TDataSet {
public:
    TMemoRows(int count, QString word) : m_count(count), m_word(std::move(word)) { Open(); }

protected:
    void InternalOpen() override
    {
        DefineFields({{QStringLiteral("NUM"), ftInteger, 0, 0}, {QStringLiteral("NOTE"), ftMemo, 0, 0}});
        for (int i = 0; i < m_count; ++i)
            AppendRow({i, QStringLiteral("%1 заметка %2").arg(m_word).arg(i)});
    }
    void DoAfterScroll() override
    {
        if (!Eof() && RecNo() > 0)
            RowText(RecNo() - 1);
    }

private:
    int m_count;
    QString m_word;
};

void ExportMemoDbf(const QString& path, int rows, bool existing, const QString& word = QStringLiteral("Новая"))
{
    TMemoRows source(rows, word);
    WriteDbfRows(path, source,
                 {{QStringLiteral("NUM"), source.Fields(0)}, {QStringLiteral("NOTE"), source.Fields(1)}}, existing,
                 true);
}

// Empty when the table holds the rows and the memo file their texts (the
// last one read by the block its record names), else what is wrong.
QString DbfMemoWrong(const QString& path, int rows)
{
    TDBFFieldMap fields;
    if (const QString wrong = ReadLastDbfRecord(path, rows, fields); !wrong.isEmpty())
        return wrong;
    const QByteArray memo = DbfMemoAt(path, fields.at(QStringLiteral("NOTE"))->GetTrimmedText().toLongLong());
    if (memo.isNull())
        return QStringLiteral("the memo is outside its file");
    return FromCp866(memo) == QStringLiteral("Новая заметка %1").arg(rows - 1) ? QString()
                                                                              : QStringLiteral("the last memo is wrong");
}

// The memo table the user had, and its memo file.
const std::pair<QByteArray, QByteArray>& OldMemoDbf()
{
    static const std::pair<QByteArray, QByteArray> pair = [] {
        QTemporaryDir dir;
        ExportMemoDbf(QDir(dir.path()).filePath(QStringLiteral("OLD.DBF")), 2, false, QStringLiteral("Старая"));
        return std::make_pair(Bytes(QDir(dir.path()).filePath(QStringLiteral("OLD.DBF"))),
                              Bytes(QDir(dir.path()).filePath(QStringLiteral("OLD.dbt"))));
    }();
    return pair;
}

// A DBF table of the export's columns, for an export into an existing file.
QByteArray DbfOfTwoRows()
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("OLD.DBF"));
    ExportDbf(path, 2, false);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The message boxes of a run: the questions answered yes, the last kept.
struct TBoxes {
    QString Last;
    TMessageBoxPresenterScope Scope{[this](const TMessageBoxRequest& r) {
        Last = r.text;
        return IDYES;
    }};
};

// A DAT file of Rows strings, read by the dumps and the copies: in a folder
// of its own that every user of a case may read.
const QString& SourceDat()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = QDir(dir.path()).filePath(QStringLiteral("SOURCE.DAT"));
        ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
        TConfigBaseFile base;
        base.Create(file, 1024);
        const int part = base.OpenPart(-1, QStringLiteral("Таблица"), true);
        const int coll = base.OpenCollection(part, QStringLiteral("PROPERTY"), true);
        for (int i = 1; i <= 3000; ++i)
            base.WriteString(coll, i, QStringLiteral("Строка номер %1 протокола").arg(i));
        base.CloseCollection(coll);
        base.ClosePart(part);
        base.Close();
        ::chmod(QFile::encodeName(file).constData(), 0666);
        return file;
    }();
    return path;
}

// The dump of the source DAT, as its text file holds it.
QByteArray SourceDump()
{
    TConfigBaseFile base;
    base.OpenReadOnly(true, SourceDat(), false, QString(), 0);
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    DumpPart(base, SourceDat(), text, -1);
    base.Close();
    return text.data();
}

// Pages of a print form, 60 rows each, built as they are asked for.
void RowPages(int rows, int& page, QPicture* picture)
{
    if (page < 1)
        return;
    const int pages = (rows + 59) / 60;
    page = std::min(page, pages);
    if (!picture)
        return;
    QPainter p(picture);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    p.setFont(font);
    for (int i = (page - 1) * 60; i < std::min(rows, page * 60); ++i)
        p.drawText(0, 50 * (i % 60 + 1), RowText(i));
}

QString PdfText(const QString& path)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    text.waitForFinished();
    return QString::fromUtf8(text.readAllStandardOutput());
}

QImage RowsPicture(int rows)
{
    QImage image(std::max(rows / 10, 8), std::max(rows / 10, 8), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x & 255, y & 255, (x * y) & 255));
    return image;
}

// A Paradox table of a number and a memo: `count` records, every `every`th
// memo long enough for the ".MB" file, the others held by the record alone.
const std::vector<TParadoxFieldDef> MemoFields{{QStringLiteral("NUM"), pxfLong, 4},
                                               {QStringLiteral("NOTE"), pxfMemoBLOb, 20}};

QString MemoText(const QString& word, int i, int every)
{
    return i % every == 0 ? QStringLiteral("%1 заметка %2. ").arg(word).arg(i).repeated(100)
                          : QStringLiteral("%1").arg(i);
}

void WriteMemoTable(const QString& path, int count, int every, const QString& word)
{
    std::vector<QList<QVariant>> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({i, MemoText(word, i, every)});
    WriteParadoxTable(path, MemoFields, rows, 866);
}

QString MemoTableWrong(const QString& path, int count, int every)
{
    try {
        const TParadoxTable table(path);
        if (int(table.Rows.size()) != count)
            return QStringLiteral("records lost");
        for (int i = 0; i < count; ++i)
            if (table.Value(table.Rows[size_t(i)], QStringLiteral("NOTE")) != MemoText(QStringLiteral("Новая"), i, every))
                return QStringLiteral("memo %1 lost").arg(i);
        return QString();
    } catch (const Exception& e) {
        return e.Message();
    }
}

// Empty when the table holds the rows in the order of a key of two fields
// and its index is of those fields, else what is wrong.
QString KeyedTableWrong(const QString& path, int rows)
{
    try {
        const TParadoxTable table(path);  // its use, before the files are looked at
        if (int(table.Rows.size()) != rows)
            return QStringLiteral("records lost");
        const QString index = QFileInfo(path).path() + QStringLiteral("/TABLE.PX");
        const int indexKeys = QFileInfo::exists(index) ? int(ReadParadoxFields(index).size()) : 0;
        if (ParadoxKeyCount(path) != 2 || indexKeys != 2)
            return QStringLiteral("a table of %1 keys, an index of %2").arg(ParadoxKeyCount(path)).arg(indexKeys);
        return table.Rows.front().value(2) == QStringLiteral("Name %1").arg(rows - 1) ? QString()
                                                                                       : QStringLiteral("not in key order");
    } catch (const Exception& e) {
        return e.Message();
    }
}

// The table the user had, of Rows records keyed by its first field, and
// its index.
const std::pair<QByteArray, QByteArray>& OldKeyedTable()
{
    static const std::pair<QByteArray, QByteArray> pair = [] {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("OLD.DB"));
        std::vector<QList<QVariant>> rows;
        for (int i = 0; i < Rows; ++i)
            rows.push_back({Rows - 1 - i, i, QStringLiteral("Name %1").arg(i)});
        WriteParadoxTable(path,
                          {{QStringLiteral("A"), pxfLong, 4}, {QStringLiteral("B"), pxfLong, 4},
                           {QStringLiteral("NAME"), pxfAlpha, 20}},
                          rows, 866);
        WriteParadoxPrimaryIndex(path, 1);
        return std::make_pair(Bytes(path), Bytes(QDir(dir.path()).filePath(QStringLiteral("OLD.PX"))));
    }();
    return pair;
}

// The memo table the user had, and its blob file.
const std::pair<QByteArray, QByteArray>& OldMemoPair()
{
    static const std::pair<QByteArray, QByteArray> pair = [] {
        QTemporaryDir dir;
        WriteMemoTable(QDir(dir.path()).filePath(QStringLiteral("OLD.DB")), 5, 1, QStringLiteral("Старая"));
        return std::make_pair(Bytes(QDir(dir.path()).filePath(QStringLiteral("OLD.DB"))),
                              Bytes(QDir(dir.path()).filePath(QStringLiteral("OLD.MB"))));
    }();
    return pair;
}

struct TWriter {
    const char* Name;
    QString File;
    // Writes rows into the file; raises on a fault.
    std::function<void(const QString& path, int rows)> Write;
    // Empty when the file holds the rows, else what is wrong.
    std::function<QString(const QString& path, int rows)> ReadBack;
    // The writer takes rows from a source that may fail.
    bool Source = true;
    // The file the user had, when the writer needs one of its own kind.
    std::function<QByteArray()> Old = nullptr;
    // The file written with the target as a pair (a table's blob file), and
    // the one the user had.
    QString Companion = QString();
    std::function<QByteArray()> OldCompanion = nullptr;
};

std::vector<TWriter> Writers()
{
    return {
        {"ini", QStringLiteral("TALVEK.INI"),
         [](const QString& path, int rows) {
             TMemIniFile ini(path);
             ini.Clear();
             for (int i = 0; i < rows; ++i)
                 ini.WriteString(QStringLiteral("Computer"), QStringLiteral("Key%1").arg(i), RowText(i));
             ini.UpdateFile();
         },
         [](const QString& path, int rows) {
             const TMemIniFile ini(path);
             return ini.ReadString(QStringLiteral("Computer"), QStringLiteral("Key%1").arg(rows - 1), QString()) ==
                            RowText(rows - 1)
                        ? QString()
                        : QStringLiteral("the last key is missing");
         }},
        {"protocol", QStringLiteral("protocol.txt"),
         [](const QString& path, int rows) {
             QStringList lines;
             for (int i = 0; i < rows; ++i)
                 lines << RowText(i);
             SaveProtocolLines(lines, path, TTextForm::Windows);
         },
         [](const QString& path, int rows) {
             QFile f(path);
             f.open(QIODevice::ReadOnly);
             return f.readAll().split('\n').size() == rows + 1 ? QString() : QStringLiteral("lines lost");
         }},
        {"xml", QStringLiteral("export.xml"),
         [](const QString& path, int rows) {
             TXMLWriter xml;
             xml.BeginFile(path, QString(), QString());
             xml.OpenElement(QStringLiteral("root"));
             for (int i = 0; i < rows; ++i)
                 xml.TextElementList(QStringLiteral("row"), RowText(i), {});
             xml.CloseElement();
             xml.Close();
         },
         [](const QString& path, int rows) {
             QFile f(path);
             f.open(QIODevice::ReadOnly);
             QXmlStreamReader reader(&f);
             int count = 0;
             while (!reader.atEnd())
                 if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("row"))
                     ++count;
             return reader.hasError() || count != rows ? QStringLiteral("rows lost") : QString();
         }},
        {"xlsx", QStringLiteral("book.xlsx"),
         [](const QString& path, int rows) {
             TWorkbookModel book;
             book.Sheets.push_back(std::make_shared<TWorksheetModel>(book, QStringLiteral("Лист1")));
             for (int i = 1; i <= rows; ++i) {
                 book.Sheets[0]->SetValue({i, 1, i, 1}, TSheetValue::OfNumber(double(i)));
                 book.Sheets[0]->SetValue({i, 2, i, 2}, TSheetValue::OfText(RowText(i)));
             }
             WriteXlsxFile(book, path);
         },
         [](const QString& path, int rows) {
             const xlsxread::TSheet sheet = xlsxread::TBook::Read(path).Sheets.value(0);
             return sheet.Cells.value(QStringLiteral("A%1").arg(rows)).Value == QString::number(rows) &&
                            sheet.Cells.value(QStringLiteral("B%1").arg(rows)).Value == RowText(rows)
                        ? QString()
                        : QStringLiteral("cells lost");
         }},
        {"dbf", QStringLiteral("TABLE.DBF"),
         [](const QString& path, int rows) {
             TRows source(rows);
             TDBFTable table;
             table.WrittenWhole = true;
             table.Folder = QFileInfo(path).absolutePath() + u'/';
             table.TableName = QFileInfo(path).fileName();
             for (int i = 0; i < source.FieldCount(); ++i)
                 table.AddField(*source.Fields(i));
             table.CreateTable();
             for (source.First(); !source.Eof(); source.Next()) {
                 table.Append();
                 table.SetFieldValue(QStringLiteral("NUM"), *source.Fields(0));
                 table.SetFieldValue(QStringLiteral("NAME"), *source.Fields(1));
                 table.Post();
             }
             table.CloseTable();
         },
         DbfLastRowWrong},
        {"paradox", QStringLiteral("TABLE.DB"),
         [](const QString& path, int rows) {
             std::vector<QStringList> records;
             for (int i = 0; i < rows; ++i)
                 records.push_back({QString::number(i), QStringLiteral("Name %1").arg(i)});
             CreateParadoxTable(path, {QStringLiteral("NUM"), QStringLiteral("NAME")}, {10, 40}, records);
         },
         [](const QString& path, int rows) {
             int count = 0;
             ReadParadoxFields(path, nullptr, &count);
             return count == rows ? QString() : QStringLiteral("records lost");
         },
         false},
        {"paradox memo, blob file over the limit", QStringLiteral("TABLE.DB"),
         [](const QString& path, int rows) { WriteMemoTable(path, std::max(rows / 100, 1), 1, QStringLiteral("Новая")); },
         [](const QString& path, int rows) { return MemoTableWrong(path, std::max(rows / 100, 1), 1); }, false,
         [] { return OldMemoPair().first; }, QStringLiteral("TABLE.MB"), [] { return OldMemoPair().second; }},
        {"paradox memo, table over the limit", QStringLiteral("TABLE.DB"),
         [](const QString& path, int rows) { WriteMemoTable(path, rows, 100, QStringLiteral("Новая")); },
         [](const QString& path, int rows) { return MemoTableWrong(path, rows, 100); }, false,
         [] { return OldMemoPair().first; }, QStringLiteral("TABLE.MB"), [] { return OldMemoPair().second; }},
        {"pdf", QStringLiteral("printout.pdf"),
         [](const QString& path, int rows) {
             TEditPrn job;
             job.Printer->setOutputFormat(QPrinter::PdfFormat);
             job.Printer->setOutputFileName(path);
             for (int i = 0; i < rows; ++i)
                 job.Lines << RowText(i);
             job.PrintLines(false, 1, 0);
         },
         [](const QString& path, int rows) {
             QProcess text;
             text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
             text.waitForFinished();
             return QString::fromUtf8(text.readAllStandardOutput()).contains(RowText(rows - 1))
                        ? QString()
                        : QStringLiteral("text lost");
         }},
        {"dbf export", QStringLiteral("OUT.DBF"), [](const QString& path, int rows) { ExportDbf(path, rows, false); },
         DbfLastRowWrong},
        {"dbf export into a file", QStringLiteral("OUT.DBF"),
         [](const QString& path, int rows) { ExportDbf(path, rows, true); }, DbfLastRowWrong, true, DbfOfTwoRows},
        {"print form pdf", QStringLiteral("form.pdf"),
         [](const QString& path, int rows) {
             struct TNoRounding : IRoundingSwitch {
                 bool UseRoundN() override { return false; }
             } rounding;
             TServiceScope<IRoundingSwitch> roundingScope(&rounding);
             TWizPrinter setup(QStringLiteral("Форма"));
             setup.LoadPapers(true);
             WritePagesToPdf([rows](TPrintInterpr*, TWizPrinter&, int& page,
                                    QPicture* picture) { RowPages(rows, page, picture); },
                             nullptr, setup, path);
         },
         [](const QString& path, int rows) {
             return PdfText(path).contains(RowText(rows - 1)) ? QString() : QStringLiteral("text lost");
         }},
        {"picture", QStringLiteral("picture.bmp"),
         [](const QString& path, int rows) {
             const QString refused = SaveImageFile(RowsPicture(rows), path);
             if (!refused.isEmpty())
                 throw Exception(refused);
         },
         [](const QString& path, int rows) {
             return QImage(path) == RowsPicture(rows) ? QString() : QStringLiteral("the picture differs");
         },
         false},
        {"settings", QStringLiteral("Talvek.conf"),
         [](const QString& path, int rows) {
             QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QFileInfo(path).absolutePath());
             QStringList lines;
             for (int i = 0; i < rows; ++i)
                 lines << RowText(i);
             RegWriteString(QStringLiteral("Software\\Talvek\\SQL\\Settings"), QStringLiteral("Rows"),
                            lines.join(u','));
         },
         [](const QString& path, int rows) {
             QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QFileInfo(path).absolutePath());
             return RegReadString(QStringLiteral("Software\\Talvek\\SQL\\Settings"), QStringLiteral("Rows"), {})
                            .endsWith(u',' + RowText(rows - 1))
                        ? QString()
                        : QStringLiteral("the value is cut");
         },
         false},
        {"dat dump", QStringLiteral("DUMP.TXT"),
         [](const QString& path, int) {
             TBoxes boxes;
             TConfigBaseFile base;
             base.OpenReadOnly(true, SourceDat(), false, QString(), 0);
             try {
                 DumpToText(base, SourceDat(), path);
             } catch (const EAbort&) {
                 throw Exception(boxes.Last);
             }
         },
         [](const QString& path, int) { return Bytes(path) == SourceDump() ? QString() : QStringLiteral("text lost"); },
         false},
        {"dbf export with memos", QStringLiteral("OUT.DBF"),
         [](const QString& path, int rows) { ExportMemoDbf(path, rows, false); }, DbfMemoWrong, true,
         [] { return OldMemoDbf().first; }, QStringLiteral("OUT.dbt"), [] { return OldMemoDbf().second; }},
        {"dbf export with memos into a file", QStringLiteral("OUT.DBF"),
         [](const QString& path, int rows) { ExportMemoDbf(path, rows, true); }, DbfMemoWrong, true,
         [] { return OldMemoDbf().first; }, QStringLiteral("OUT.dbt"), [] { return OldMemoDbf().second; }},
        {"paradox primary index", QStringLiteral("TABLE.DB"),
         [](const QString& path, int) { WriteParadoxPrimaryIndex(path, 2); }, KeyedTableWrong, false,
         [] { return OldKeyedTable().first; }, QStringLiteral("TABLE.PX"), [] { return OldKeyedTable().second; }},
        {"new dat file", QStringLiteral("NEW.DAT"),
         [](const QString& path, int) {
             TBoxes boxes;
             bool made = false;
             try {
                 made = CreateDatCopy(SourceDat(), path, 1024);
             } catch (const EAbort&) {
             }
             if (!made)
                 throw Exception(boxes.Last);
         },
         [](const QString& path, int) {
             TConfigBaseFile base;
             if (!base.OpenReadOnly(true, path, false, QString(), 0))
                 return QStringLiteral("not a DAT file");
             QBuffer text;
             text.open(QIODevice::WriteOnly);
             DumpPart(base, path, text, -1);
             base.Close();
             return text.data() == SourceDump() ? QString() : QStringLiteral("contents lost");
         },
         false},
    };
}

enum class TFault {
    None,
    SizeLimit,
    FullDisk,
    ReadOnlyFolder,
    Killed,
    KilledBetweenFiles,
    SourceError,
    DeviceLink,
    FolderLink,
    Folder
};

const char* FaultName(TFault fault)
{
    switch (fault) {
    case TFault::None: return "no fault";
    case TFault::SizeLimit: return "file-size limit";
    case TFault::FullDisk: return "full disk";
    case TFault::ReadOnlyFolder: return "read-only folder";
    case TFault::Killed: return "killed mid-write";
    case TFault::KilledBetweenFiles: return "killed between putting its two files in place";
    case TFault::SourceError: return "error of the source";
    case TFault::DeviceLink: return "link to a device";
    case TFault::FolderLink: return "link to a folder";
    case TFault::Folder: return "a folder";
    }
    return "";
}

bool IsTargetFault(TFault fault)
{
    return fault == TFault::DeviceLink || fault == TFault::FolderLink || fault == TFault::Folder;
}


// Beside the target of the device and folder cases: the device stands in
// for the machine's, a fifo of the test's own that a writer could fill
// without harm; the folder is the one a link names.
const QString DeviceName = QStringLiteral("device");
const QString FolderName = QStringLiteral("folder");

// What a case found, checked where the folder is seen (the small disk is the
// child's alone).
QString Findings(const QString& folder, const TWriter& writer, const QByteArray& old, const QString& message,
                 TFault fault)
{
    const QString path = QDir(folder).filePath(writer.File);
    const QString companion = writer.Companion.isEmpty() ? QString() : QDir(folder).filePath(writer.Companion);
    // The next use of a pair finishes what the kill cut short.
    const QString reread = fault == TFault::KilledBetweenFiles ? writer.ReadBack(path, Rows) : QString();
    QStringList found;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QStringList left = entries;
    left.removeAll(writer.File);
    left.removeAll(QStringLiteral("filler"));
    left.removeAll(DeviceName);
    if (!writer.Companion.isEmpty())
        left.removeAll(writer.Companion);
    if (!left.isEmpty())
        found << QStringLiteral("left: ") + left.join(u',');
    const QFileInfo target(path);
    if (fault == TFault::DeviceLink) {
        struct stat st {};
        if (target.symLinkTarget() != QDir(folder).filePath(DeviceName) ||
            ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISFIFO(st.st_mode))
            found << QStringLiteral("the link to the device was replaced");
    } else if (fault == TFault::FolderLink || fault == TFault::Folder) {
        const QString inside = fault == TFault::Folder ? path : QDir(folder).filePath(FolderName);
        if ((fault == TFault::FolderLink && target.symLinkTarget() != inside) || !QFileInfo(inside).isDir())
            found << QStringLiteral("the folder or its link was replaced");
        else if (!QDir(inside).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            found << QStringLiteral("written into the folder");
    } else if (fault == TFault::KilledBetweenFiles) {
        if (!reread.isEmpty() && (Bytes(path) != old || Bytes(companion) != writer.OldCompanion()))
            found << QStringLiteral("neither the old pair nor the new: ") + reread;
    } else if (fault != TFault::None) {
        if (Bytes(path) != old)
            found << QStringLiteral("the old file changed");
        if (!companion.isEmpty() && Bytes(companion) != writer.OldCompanion())
            found << QStringLiteral("the old companion file changed");
    } else {
        const QString wrong = message.isEmpty() ? writer.ReadBack(path, Rows) : message;
        if (!wrong.isEmpty())
            found << wrong;
    }
    return found.join(u'\n');
}

struct TOutcome {
    bool Skipped = false;
    QString Message;
    QString Findings;
};

// The old files of a case: the target's, and its companion's when it has one.
bool WriteOldFiles(const QString& folder, const TWriter& writer, const QByteArray& bytes)
{
    QFile old(QDir(folder).filePath(writer.File));
    if (!old.open(QIODevice::WriteOnly) || old.write(bytes) != bytes.size())
        return false;
    old.close();
    if (writer.Companion.isEmpty())
        return true;
    QFile companion(QDir(folder).filePath(writer.Companion));
    const QByteArray companionBytes = writer.OldCompanion();
    return companion.open(QIODevice::WriteOnly) && companion.write(companionBytes) == companionBytes.size();
}

// Makes the folder a small disk of the child's own, the old files on it and
// the rest filled but for Room bytes.
bool MakeFullDisk(const QString& folder, const TWriter& writer, const QByteArray& bytes)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=2m") != 0)
        return false;
    if (!WriteOldFiles(folder, writer, bytes))
        return false;
    struct statvfs disk {};
    ::statvfs(QFile::encodeName(folder).constData(), &disk);
    const qint64 fill = qint64(disk.f_bavail) * qint64(disk.f_frsize) - qint64(Room);
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    return filler.open(QIODevice::WriteOnly) && filler.write(QByteArray(int(fill), 'x')) == fill;
}

TOutcome RunCase(const TWriter& writer, TFault fault, rlim_t limit)
{
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString path = QDir(dir.path()).filePath(writer.File);
    const QByteArray oldBytes = writer.Old ? writer.Old() : OldBytes;
    // The device's reading end stays open: a writer that opened the device
    // would not wait, and what it wrote is seen.
    int device = -1;
    if (fault == TFault::DeviceLink) {
        const QString fifo = QDir(dir.path()).filePath(DeviceName);
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0666) != 0)
            return {true, {}, {}};
        device = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QFile::link(fifo, path);
    } else if (fault == TFault::FolderLink) {
        QDir(dir.path()).mkdir(FolderName);
        QFile::link(QDir(dir.path()).filePath(FolderName), path);
    } else if (fault == TFault::Folder) {
        QDir(dir.path()).mkdir(writer.File);
    } else {
        WriteOldFiles(dir.path(), writer, oldBytes);
    }
    int channel[2];
    if (::pipe(channel) != 0)
        return {true, {}, {}};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        auto report = [&](const QString& text) {
            const QByteArray bytes = text.toUtf8();
            (void)!::write(channel[1], bytes.constData(), size_t(bytes.size()));
            ::_exit(0);
        };
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        // A writer that waits for ever fails its case; a target is refused
        // before any work.
        ::alarm(IsTargetFault(fault) ? 30 : 120);
        switch (fault) {
        case TFault::KilledBetweenFiles:
            TableFileSetStepHook = [](TTableFileSetStep step) {
                if (step == TTableFileSetStep::TableRenamed)
                    ::raise(SIGKILL);
            };
            break;
        case TFault::None:
        case TFault::DeviceLink:
        case TFault::FolderLink:
        case TFault::Folder: break;
        case TFault::SourceError: SourceFailsAt = Rows / 2; break;
        case TFault::SizeLimit:
        case TFault::Killed: {
            // Ignored, the signal turns the limit into a refused write;
            // caught by default, it ends the process at that write.
            std::signal(SIGXFSZ, fault == TFault::SizeLimit ? SIG_IGN : SIG_DFL);
            const rlimit size{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
            break;
        }
        case TFault::FullDisk:
            if (!MakeFullDisk(dir.path(), writer, oldBytes))
                report(QStringLiteral("\x01skip"));
            break;
        case TFault::ReadOnlyFolder:
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
            // Permissions bind everyone but the superuser.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                report(QStringLiteral("\x01skip"));
            break;
        }
        QString message;
        try {
            writer.Write(path, Rows);
        } catch (const Exception& e) {
            message = e.Message();
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
        SourceFailsAt = -1;
        if (fault == TFault::ReadOnlyFolder || fault == TFault::SizeLimit) {
            // Reading back needs neither the limit nor the rights.
            const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &unlimited);
        }
        report(message + QStringLiteral("\x02") +
               (IsTargetFault(fault) ? QString() : Findings(dir.path(), writer, oldBytes, message, fault)));
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    QString written;
    if (device >= 0) {
        if (::read(device, buffer, sizeof buffer) > 0)
            written = QStringLiteral("written into the device");
        ::close(device);
    }
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString text = QString::fromUtf8(answer);
    if (text.startsWith(u'\x01'))
        return {true, {}, {}};
    if (fault == TFault::Killed) {
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGXFSZ)
            return {false, text, QStringLiteral("the writer was not killed by the limit")};
        return {false, {}, Findings(dir.path(), writer, oldBytes, {}, fault)};
    }
    if (fault == TFault::KilledBetweenFiles) {
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
            return {false, text, QStringLiteral("the writer was not killed between its files")};
        return {false, {}, Findings(dir.path(), writer, oldBytes, {}, fault)};
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {false, {}, QStringLiteral("the child ended with status %1").arg(status)};
    if (IsTargetFault(fault)) {
        QStringList found{Findings(dir.path(), writer, oldBytes, {}, fault), written};
        found.removeAll(QString());
        return {false, text.section(u'\x02', 0, 0), found.join(u'\n')};
    }
    return {false, text.section(u'\x02', 0, 0), text.section(u'\x02', 1)};
}

struct TFaultCase {
    TFault Fault;
    const char* Cause;  // in the message; none where nothing is said
    rlim_t Limit = Room;  // of the file-size limit faults
};

void RunCases(const TFaultCase* begin, const TFaultCase* end)
{
    SourceDat();  // made once, before the children
    for (const TWriter& writer : Writers())
        for (const TFaultCase* f = begin; f != end; ++f) {
            if ((f->Fault == TFault::SourceError && !writer.Source) ||
                (f->Fault == TFault::KilledBetweenFiles && writer.Companion.isEmpty()))
                continue;
            SCOPED_TRACE(testing::Message() << writer.Name << ", " << FaultName(f->Fault) << ", limit " << f->Limit);
            const TOutcome outcome = RunCase(writer, f->Fault, f->Limit);
            if (outcome.Skipped) {
                std::cout << "[ SKIPPED  ] " << writer.Name << ", " << FaultName(f->Fault)
                          << ": cannot be made here\n";
                continue;
            }
            EXPECT_EQ(outcome.Findings, QString()) << outcome.Findings.toStdString();
            if (f->Cause) {
                EXPECT_TRUE(outcome.Message.contains(QString::fromUtf8(f->Cause), Qt::CaseInsensitive))
                    << outcome.Message.toStdString();
                // The source's error is its own message; a writer of a pair
                // names the file of the two that failed.
                if (f->Fault != TFault::SourceError)
                    EXPECT_TRUE(outcome.Message.contains(writer.File) ||
                                (!writer.Companion.isEmpty() && outcome.Message.contains(writer.Companion)))
                        << outcome.Message.toStdString();
            } else if (f->Fault == TFault::None) {
                EXPECT_EQ(outcome.Message, QString());
            }
        }
}

}  // namespace

TEST(WholeFiles, EveryWriterUnderEveryFault)
{
    const TFaultCase faults[] = {
        {TFault::None, nullptr},
        {TFault::SizeLimit, "Файл слишком велик."},
        // Limits a file's first part (a table's header, a workbook's archive) cannot fit under.
        {TFault::SizeLimit, "Файл слишком велик.", 100},
        {TFault::SizeLimit, "Файл слишком велик.", 1000},
        {TFault::FullDisk, "Нет места на диске."},
        {TFault::ReadOnlyFolder, "Нет права на запись"},
        {TFault::Killed, nullptr},
        {TFault::KilledBetweenFiles, nullptr},
        {TFault::SourceError, "источник"},
    };
    RunCases(std::begin(faults), std::end(faults));
}

// The device is a fifo of the test's own behind a link (told as the pipe it
// is): a writer that followed the link would fill the fifo, never a device
// of the machine.
TEST(WholeFiles, AFolderOrADeviceIsRefusedBeforeAnyWrite)
{
    const TFaultCase targets[] = {
        {TFault::DeviceLink, "Это канал, а не файл."},
        {TFault::FolderLink, "папка"},  // the protocol's own check says "это папка, а не текстовый файл"
        {TFault::Folder, "папка"},
    };
    RunCases(std::begin(targets), std::end(targets));

    // A target in a folder that is not there; the settings store makes its
    // own folder.
    QTemporaryDir dir;
    for (const TWriter& writer : Writers()) {
        if (writer.File == QLatin1String("Talvek.conf"))
            continue;
        SCOPED_TRACE(writer.Name);
        QString message;
        try {
            writer.Write(QDir(dir.path()).filePath(QStringLiteral("no/such/") + writer.File), 10);
        } catch (const Exception& e) {
            message = e.Message();
        }
        EXPECT_TRUE(message.contains(QStringLiteral("Папка не найдена."))) << message.toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

// An export into a file that is no table: refused before anything is
// written, the file as it was, nothing beside it.
TEST(WholeFiles, ADamagedTableIsRefusedBeforeAnyWrite)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("OUT.DBF"));
    QByteArray damaged = DbfOfTwoRows();
    damaged[8] = '\xff';  // the header's length beyond the file
    damaged[9] = '\x7f';
    for (const QByteArray& old : {OldBytes, damaged}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();
        QString message;
        try {
            ExportDbf(path, 10, true);
        } catch (const Exception& e) {
            message = e.Message();
        }
        EXPECT_TRUE(message.contains(QStringLiteral("OUT.DBF"))) << message.toStdString();
        EXPECT_EQ(Bytes(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"OUT.DBF"});
    }
}

// The review's case: a workbook of 3,000 rows saved over an existing one
// under a limit of half its size.
TEST(WholeFiles, AWorkbookOverTheLimitLeavesTheOldOne)
{
    const TWriter xlsx = Writers()[3];
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("full.xlsx"));
    xlsx.Write(path, 3000);
    const QByteArray before = Bytes(path);
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(before.size() / 2), rlim_t(before.size() / 2)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            xlsx.Write(path, 3000);
        } catch (const Exception& e) {
            ::_exit(e.Message().contains(QStringLiteral("Файл слишком велик.")) ? 0 : 3);
        }
        ::_exit(2);  // reported as a success
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Bytes(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"full.xlsx"});
    EXPECT_EQ(xlsx.ReadBack(path, 3000), QString());
}

namespace {

// Who planted the link a writer meets in a shared folder, and where it points.
enum class TPlanted { OthersLink, OthersDanglingLink, UsersOwnLink };

constexpr uid_t User = 4242, Planter = 65534;

struct TLinkCase {
    const char* Name;
    mode_t SharedMode;
    TPlanted Planted;
};

// The writer writes, as the user, under its file's name in a shared folder,
// where a link stands. Empty when all went as it must, else what did not.
QString RunLinkCase(const TWriter& writer, const TLinkCase& c)
{
    QTemporaryDir base;
    ::chmod(QFile::encodeName(base.path()).constData(), 0755);
    const QString home = QDir(base.path()).filePath(QStringLiteral("home"));
    const QString shared = QDir(base.path()).filePath(QStringLiteral("shared"));
    QDir(base.path()).mkdir(QStringLiteral("home"));
    QDir(base.path()).mkdir(QStringLiteral("shared"));
    ::chmod(QFile::encodeName(shared).constData(), c.SharedMode);
    ::chown(QFile::encodeName(home).constData(), User, User);
    const QByteArray oldBytes = writer.Old ? writer.Old() : OldBytes;
    // The user's file, under the name the writer writes, with its companion.
    if (!WriteOldFiles(home, writer, oldBytes))
        return QStringLiteral("no old files");
    for (const QString& name : QDir(home).entryList(QDir::Files))
        ::chown(QFile::encodeName(QDir(home).filePath(name)).constData(), User, User);
    const QString mine = QDir(home).filePath(writer.File);
    const QString absent = QDir(home).filePath(QStringLiteral("authorized_keys"));
    const QString pointed = c.Planted == TPlanted::OthersDanglingLink ? absent : mine;
    const QString link = QDir(shared).filePath(writer.File);
    if (!QFile::link(pointed, link) ||
        ::lchown(QFile::encodeName(link).constData(), c.Planted == TPlanted::UsersOwnLink ? User : Planter,
                 c.Planted == TPlanted::UsersOwnLink ? User : Planter) != 0)
        return QStringLiteral("no link");
    // The user links a table's companion file too, as the table needs it.
    if (const QString companion = QDir(shared).filePath(writer.Companion);
        c.Planted == TPlanted::UsersOwnLink && !writer.Companion.isEmpty() &&
        (!QFile::link(QDir(home).filePath(writer.Companion), companion) ||
         ::lchown(QFile::encodeName(companion).constData(), User, User) != 0))
        return QStringLiteral("no link of the companion");
    const TChildAnswer child = AnswerOfAChild([&] {
        ::alarm(120);
        if (::setgroups(0, nullptr) != 0 || ::setgid(User) != 0 || ::setuid(User) != 0)
            return QByteArrayLiteral("no user");
        QString message;
        try {
            writer.Write(link, Rows);
        } catch (const Exception& e) {
            message = e.Message();
        }
        // The user's own link reads back through the link, as he wrote it.
        const QString wrong = c.Planted == TPlanted::UsersOwnLink && message.isEmpty() ? writer.ReadBack(link, Rows)
                                                                                        : QString();
        return (message + u'\x02' + wrong).toUtf8();
    });
    if (!child.ExitedNormally())
        return QStringLiteral("the child ended with status %1").arg(child.Status);
    const QString message = QString::fromUtf8(child.Answer).section(u'\x02', 0, 0);
    const QString wrong = QString::fromUtf8(child.Answer).section(u'\x02', 1);
    QStringList found;
    // A table's set of files goes in place under the names themselves: the
    // user's own link gives way to the new table, the file it named stays.
    const bool tableSet = writer.File.endsWith(QLatin1String(".DBF")) || writer.File.endsWith(QLatin1String(".DB"));
    if (c.Planted == TPlanted::UsersOwnLink) {
        if (!message.isEmpty())
            found << QStringLiteral("refused: ") + message;
        if (!wrong.isEmpty())
            found << QStringLiteral("read back: ") + wrong;
        if (tableSet ? QFileInfo(link).isSymLink() || Bytes(mine) != oldBytes
                     : QFileInfo(link).symLinkTarget() != pointed || Bytes(mine) == oldBytes)
            found << QStringLiteral("not written as the user's own link is");
        return found.join(u'\n');
    }
    if (QFileInfo(link).symLinkTarget() != pointed)
        found << QStringLiteral("the link was replaced");
    // Refused before anything is written: the user's files as they were,
    // nothing made in his folder, and the message names the link, its
    // owner and the file it names.
    for (const QString& part : {QDir::toNativeSeparators(link), QStringLiteral("nobody"), pointed})
        if (!message.contains(part))
            found << QStringLiteral("the message does not name ") + part + QStringLiteral(": ") + message;
    if (Bytes(mine) != oldBytes)
        found << QStringLiteral("the user's file changed");
    if (!writer.Companion.isEmpty() && Bytes(QDir(home).filePath(writer.Companion)) != writer.OldCompanion())
        found << QStringLiteral("the user's companion file changed");
    QStringList expected{writer.File};
    if (!writer.Companion.isEmpty())
        expected << writer.Companion;
    expected.sort();
    if (QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name) !=
        expected)
        found << QStringLiteral("made in the user's folder: ") +
                     QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u',');
    return found.join(u'\n');
}

}  // namespace

// Another user puts a link under the name a writer writes, in a folder
// anyone may write, sticky or not: to a file of the user's, or to one that
// is not there yet. Every writer refuses it before writing, naming the
// link, whose it is and what it names, and nothing of the user's changes
// or appears. A link the user made himself is written through as ever.
// Each case runs as the user in a child.
TEST(WholeFiles, AnotherUsersLinkIsNeverWrittenThroughTheUsersOwnIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of other users are made by the superuser";
    SourceDat();
    const TLinkCase cases[] = {
        {"another user's link to the user's file in a sticky shared folder", 01777, TPlanted::OthersLink},
        {"another user's link to the user's file in a shared folder", 0777, TPlanted::OthersLink},
        {"another user's link to no file yet in a sticky shared folder", 01777, TPlanted::OthersDanglingLink},
        {"another user's link to no file yet in a shared folder", 0777, TPlanted::OthersDanglingLink},
        {"the user's own link in a sticky shared folder", 01777, TPlanted::UsersOwnLink},
        {"the user's own link in a shared folder", 0777, TPlanted::UsersOwnLink},
    };
    std::vector<TWriter> writers = Writers();
    // A DAT file of the user's, opened, changed and saved.
    writers.push_back({"dat save", QStringLiteral("CUR.DAT"),
                       [](const QString& path, int) {
                           TBoxes boxes;
                           TConfigBaseFile base;
                           if (!base.Open(path, false, QString(), 0))
                               throw Exception(boxes.Last);
                           WriteText(base, QStringLiteral("изменено"));
                       },
                       [](const QString& path, int) {
                           const QString text = TextOf(path);
                           return text == QStringLiteral("изменено")         ? QString()
                                  : text == QStringLiteral("not a DAT file") ? text
                                                                             : QStringLiteral("not saved");
                       },
                       false, [] { return Bytes(SourceDat()); }});
    for (const TWriter& writer : writers)
        for (const TLinkCase& c : cases) {
            SCOPED_TRACE(testing::Message() << writer.Name << ", " << c.Name);
            const QString found = RunLinkCase(writer, c);
            EXPECT_EQ(found, QString()) << found.toStdString();
        }
}
