// The export target: opening refused with its messages, saving by the
// extension, a failed save that leaves the old file whole, and showing.
#include "ForeignWorkbook.h"
#include "SheetFixture.h"

#include "../ChildAnswer.h"
#include "../FileHashes.h"
#include "../HugeClaim.h"
#include "../ZipBombs.h"

#include "exchange/FrmSheet.h"
#include "exchange/OfficeConvert.h"
#include "exchange/XlsxEdits.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// The parts, in their order, as an archive that stores them whole.
QByteArray StoredArchive(const std::vector<std::pair<QByteArray, QByteArray>>& parts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("stored.zip");
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : parts) {
        const zip_int64_t index = zip_file_add(
            zip, name.constData(), zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0), 0);
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    zip_close(zip);
    return FileContents(path);
}

// A workbook of one sheet "Sheet1" stored whole, its workbook part last and
// without document properties, as some programs write it: renaming the
// sheet changes that last part only.
QByteArray StoredWorkbook()
{
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray type = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    const std::pair<QByteArray, QByteArray> parts[] = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
         "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" ContentType=\"" + type +
             "sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + type +
             "worksheet+xml\"/></Types>"},
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                        "</Relationships>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
         "Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + main + "\"><sheetData><row r=\"1\"><c r=\"A1\" "
                                     "t=\"inlineStr\"><is><t>Старое</t></is></c></row></sheetData></worksheet>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\"><sheets><sheet name=\"Sheet1\" "
                            "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
    };
    return StoredArchive({std::begin(parts), std::end(parts)});
}

// A workbook whose workbook part lies in a folder of a name that long, its
// sheet outside it and no styles: a sheet added beside the workbook part
// would take a name of 22 bytes more than the folder's.
QByteArray WorkbookInAFolderOf(int length)
{
    const QByteArray folder(length, 'x');
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray type = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    return StoredArchive({
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
         "ContentType=\"application/xml\"/><Override PartName=\"/" + folder + "/w.xml\" ContentType=\"" + type +
             "sheet.main+xml\"/><Override PartName=\"/s1.xml\" ContentType=\"" + type + "worksheet+xml\"/></Types>"},
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"" + folder +
                            "/w.xml\"/></Relationships>"},
        {folder + "/_rels/w.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
         "Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"/s1.xml\"/></Relationships>"},
        {"s1.xml", "<worksheet xmlns=\"" + main + "\"><sheetData/></worksheet>"},
        {folder + "/w.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\"><sheets><sheet name=\"Sheet1\" "
                            "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
    });
}

// The report's own sheet added at that place with one cell written, as the
// report printer does.
void WriteReportSheet(TfrmSheet& report, int position)
{
    report.AddSheets(position, 1);
    report.RenameSheet(position, QStringLiteral("Отчет"));
    report.ActivateSheet(position);
    report.SelectRange(1, 1, 1, 1);
    report.PutValue(QStringLiteral("новый"), QStringLiteral("@"));
    report.Finish();
}

}  // namespace


TEST_F(TSheetTest, OpenMessages)
{
    const QString existing = Dir.filePath(QStringLiteral("old.xlsx"));
    PutFileContents(existing, "workbook");
    const QString missing = Dir.filePath(QStringLiteral("none.xlsx"));
    const struct {
        QString name;
        QString message;
    } cases[] = {
        {QString(), QStringLiteral("Не задано имя файла")},
        {QStringLiteral("  "), QStringLiteral("Не задано имя файла")},
        {missing, QStringLiteral("Не найден файл:\n") + missing},
        {existing, QStringLiteral("Не удалось открыть файл:\n") + existing +
                       QStringLiteral("\n\nФайл \"%1\" не является книгой Excel (xlsx)").arg(existing)},
    };
    for (const auto& c : cases) {
        TfrmSheet target;
        target.FileName = c.name;
        try {
            target.Open();
            ADD_FAILURE() << "opened " << c.name.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(target.Sheet->GetSheetCount(), 1) << "the fresh workbook stays";
    }
    EXPECT_EQ(FileContents(existing), "workbook");
    // A file gone between the question and the open: the system's reason in
    // Russian.
    TfrmSheet target;
    try {
        target.OpenFile(missing);
        ADD_FAILURE() << "opened " << missing.toStdString();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не удалось открыть файл:\n") + missing +
                                   QStringLiteral("\n\nФайл \"%1\" не читается: Файл или папка не найдены.")
                                       .arg(QDir::toNativeSeparators(missing)));
    }
}

TEST_F(TSheetTest, SaveByExtension)
{
    const struct {
        const char* name;
        bool newFile;
        bool saved;
        const char* message;
    } cases[] = {
        {"report.txt", true, false, "Выбранное расширение (.TXT) не поддерживается"},
        {"report", true, false, "Выбранное расширение () не поддерживается"},
        // The old format through LibreOffice, where it is installed.
        {"report.xls", true, !SpreadsheetOffice().isEmpty(),
         SpreadsheetOffice().isEmpty() ? "Для сохранения книги Excel в формате xls нужна программа LibreOffice, а она "
                                         "на этом компьютере не установлена.\nСохраните книгу в формате xlsx."
                                       : nullptr},
        {"report.XLSX", true, true, nullptr},
        {"", true, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Boxes.clear();
        TfrmSheet target;
        target.Sheet->SelectRange(1, 1, 1, 1);
        target.Sheet->PutText(QStringLiteral("x"));
        target.Sheet->Finish();
        target.FileName = *c.name ? Dir.filePath(QString::fromLatin1(c.name)) : QString();
        target.NewFile = c.newFile;
        EXPECT_EQ(target.Save(), c.saved);
        EXPECT_EQ(Boxes, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        if (*c.name)
            EXPECT_EQ(QFile::exists(target.FileName), c.saved);
        if (c.saved && target.FileName.endsWith(QLatin1String(".XLSX")))
            EXPECT_EQ(xlsxread::TBook::Read(target.FileName).Sheets.at(0).Cells.value("A1").Value, "x");
    }
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden),
              SpreadsheetOffice().isEmpty() ? QStringList{"report.XLSX"} : (QStringList{"report.xls", "report.XLSX"}));
}

TEST_F(TSheetTest, AnExistingWorkbookIsNotReplacedUnasked)
{
    const QString path = Dir.filePath(QStringLiteral("old.xlsx"));
    PutFileContents(path, "another workbook");
    TfrmSheet target;
    target.FileName = path;
    target.NewFile = false;
    EXPECT_FALSE(target.Save());
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("Файл уже существует:\n%1\n\nКнига Excel не заменяется: выберите имя "
                                                "нового файла.")
                                     .arg(path)});
    EXPECT_EQ(FileContents(path), "another workbook");
    // A file the export dialog made new (its old one deleted) is written.
    target.NewFile = true;
    EXPECT_TRUE(target.Save());
    EXPECT_EQ(xlsxread::TBook::Read(path).Sheets.size(), 1);

    // Opened as the report's workbook, it gets the report's sheet and keeps
    // its own.
    const QByteArray first = FileContents(path);
    TfrmSheet report;
    report.SetOutputFileName(path);
    EXPECT_FALSE(report.NewFile);
    report.OpenOutputFile(false);
    EXPECT_FALSE(report.IsNewWorkbook());
    ASSERT_EQ(report.SheetCount(), 1);
    WriteReportSheet(report, 2);
    EXPECT_TRUE(report.Save());
    const auto book = xlsxread::TBook::Read(path);
    ASSERT_EQ(book.Sheets.size(), 2);
    EXPECT_EQ(book.Sheets[1].Name, "Отчет");
    EXPECT_EQ(book.Sheets[1].Cells.value("A1").Value, "новый");
    // It opens on the report's sheet; its own is as it was but unselected.
    EXPECT_EQ(book.ActiveSheet, 1);
    EXPECT_EQ(QString::fromUtf8(xlsxread::TBook::Part(path, "xl/worksheets/sheet1.xml")), [&] {
        const QString copy = Dir.filePath(QStringLiteral("first.xlsx"));
        PutFileContents(copy, first);
        return QString::fromUtf8(xlsxread::TBook::Part(copy, "xl/worksheets/sheet1.xml"))
            .remove(QStringLiteral(" tabSelected=\"1\""));
    }());
    // The sheets it had are not deleted; one renamed keeps its contents.
    EXPECT_THROW(report.DeleteSheets(1, 1), Exception);
    const QByteArray own = xlsxread::TBook::Part(path, "xl/worksheets/sheet1.xml");
    report.RenameSheet(1, QStringLiteral("Другое"));
    EXPECT_TRUE(report.Save());
    const auto renamed = xlsxread::TBook::Read(path);
    ASSERT_EQ(renamed.Sheets.size(), 2);
    EXPECT_EQ(renamed.Sheets[0].Name, "Другое");
    EXPECT_EQ(xlsxread::TBook::Part(path, "xl/worksheets/sheet1.xml"), own);
    EXPECT_EQ(renamed.Sheets[1].Cells.value("A1").Value, "новый");
    // Replaced: a new workbook over it.
    TfrmSheet fresh;
    fresh.SetOutputFileName(path);
    fresh.OpenOutputFile(true);
    EXPECT_TRUE(fresh.IsNewWorkbook());
    EXPECT_TRUE(fresh.Save());
    EXPECT_EQ(xlsxread::TBook::Read(path).Sheets.size(), 1);
}

TEST_F(TSheetTest, AFailedSaveLeavesTheOldFileWhole)
{
    const QString path = Dir.filePath(QStringLiteral("report.xlsx"));
    PutFileContents(path, "the previous report");
    TfrmSheet target;
    target.FileName = path;
    target.NewFile = true;
    // A sheet name the file cannot hold fails the write half-way.
    target.Sheet->Workbook->Sheets[0]->Name = QStringLiteral("a/b");
    EXPECT_FALSE(target.Save());
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("Не удалось сохранить книгу Excel в файл \"%1\":\n").arg(path)))
        << Boxes[0].toStdString();
    EXPECT_EQ(FileContents(path), "the previous report");
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.xlsx"})
        << "no temporary file is left";
    // A folder that does not exist.
    Boxes.clear();
    target.FileName = Dir.filePath(QStringLiteral("no/such/report.xlsx"));
    target.Sheet->Workbook->Sheets[0]->Name = QStringLiteral("Sheet1");
    EXPECT_FALSE(target.Save());
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].endsWith(QStringLiteral("Папка не найдена."))) << Boxes[0].toStdString();
    // A sheet put into an existing workbook fails the same way; the message
    // names the workbook, not the work file the sheet was written into.
    Boxes.clear();
    const QString book = Dir.filePath(QStringLiteral("book.xlsx"));
    target.FileName = book;
    EXPECT_TRUE(target.Save());
    const QByteArray saved = FileContents(book);
    TfrmSheet into;
    into.SetOutputFileName(book);
    into.OpenOutputFile(false);
    into.AddSheets(2, 1);
    into.Sheet->Workbook->Sheets[1]->Name = QStringLiteral("a/b");
    EXPECT_FALSE(into.Save());
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("Не удалось сохранить книгу Excel в файл \"%1\":\n").arg(book)))
        << Boxes[0].toStdString();
    EXPECT_EQ(FileContents(book), saved);
    // A sheet whose part would take a name longer than an archive holds
    // (65535 bytes): refused in Russian, naming the workbook, which stays
    // byte for byte; never a name cut short, nor the library's English.
    for (const int length : {65514, 65515}) {
        SCOPED_TRACE(length);
        Boxes.clear();
        const QString deep = Dir.filePath(QStringLiteral("deep.xlsx"));
        PutFileContents(deep, WorkbookInAFolderOf(length));
        const QByteArray before = FileContents(deep);
        TfrmSheet report;
        report.SetOutputFileName(deep);
        report.OpenOutputFile(false);
        WriteReportSheet(report, 2);
        EXPECT_FALSE(report.Save());
        EXPECT_EQ(Boxes, QStringList{QStringLiteral("Книга Excel \"%1\" не записана: имя части в ней длиннее 65535 "
                                                    "байт, которые допускает архив.")
                                         .arg(QDir::toNativeSeparators(deep))});
        EXPECT_EQ(FileContents(deep), before);
    }
    // Once quit, the workbook is gone unsaved.
    Boxes.clear();
    target.FileName = path;
    target.Sheet->QuitExcel();
    EXPECT_FALSE(target.Save());
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("Книга Excel уже закрыта")});
    EXPECT_EQ(FileContents(path), "the previous report");
}

TEST_F(TSheetTest, ShowingOpensAWrittenCopy)
{
    QStringList opened;
    bool answer = true;
    bool starved = false;  // memory runs out as the copy is handed on
    THookScope<IWorkbookOpener> opener([&](const QString& path) {
        opened << path;
        if (starved)
            throw std::bad_alloc();
        return answer;
    });
    {
        TfrmSheet target;
        target.Sheet->SelectRange(2, 2, 2, 2);
        target.Sheet->PutText(QStringLiteral("показано"));
        target.Sheet->Finish();
        target.Show();
        EXPECT_TRUE(target.Sheet->Shown);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE(opened[0].endsWith(QLatin1String(".xlsx")));
        EXPECT_EQ(xlsxread::TBook::Read(opened[0]).Sheets.at(0).Cells.value("B2").Value, "показано");
        QFile::remove(opened[0]);
    }
    answer = false;
    TfrmSheet target;
    try {
        target.Show();
        FAIL() << "shown";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Не удалось открыть книгу Excel программой электронных таблиц:\n")));
    }
    EXPECT_FALSE(target.Sheet->Shown);
    // Nobody reads the copy: none is left behind.
    EXPECT_FALSE(QFile::exists(opened.last()));

    // A saved workbook is shown from its file; without a program for it the
    // user is told once where it lies, and no copy is made.
    opened.clear();
    target.FileName = Dir.filePath(QStringLiteral("saved.xlsx"));
    target.NewFile = true;
    ASSERT_TRUE(target.Save());
    for (const bool found : {true, false}) {
        answer = found;
        Boxes.clear();
        opened.clear();
        target.ShowAndRelease();
        EXPECT_EQ(opened, QStringList{target.FileName});
        EXPECT_EQ(Boxes, found ? QStringList()
                               : QStringList{QStringLiteral("Книга Excel сохранена в файл:\n%1\n\nПрограмма электронных "
                                                            "таблиц, которая открыла бы её, не найдена.")
                                                 .arg(target.FileName)});
    }

    // An existing workbook with the report's sheet, shown from a copy: a
    // fault of the standard library meanwhile (memory running out) is
    // refused as any other, naming the workbook, and the copy goes.
    answer = true;
    const QString book = Dir.filePath(QStringLiteral("book.xlsx"));
    PutFileContents(book, ForeignWorkbook(QStringLiteral("Sheet1")));
    const QByteArray before = FileContents(book);
    auto intoBook = [&] {
        auto report = std::make_unique<TfrmSheet>();
        report->SetOutputFileName(book);
        report->OpenOutputFile(false);
        WriteReportSheet(*report, 3);
        return report;
    };
    opened.clear();
    starved = true;
    try {
        intoBook()->ShowAndRelease();
        ADD_FAILURE() << "shown";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не удалось показать книгу Excel \"%1\":\nНедостаточно памяти.").arg(book));
    }
    starved = false;
    ASSERT_EQ(opened.size(), 1);
    EXPECT_FALSE(QFile::exists(opened[0]));
    // A save refused (the workbook became one that inflates to a gigabyte
    // after it was opened): nothing is built again to be shown, no second
    // refusal, nothing opened; the workbook stays byte for byte.
    opened.clear();
    Boxes.clear();
    const std::unique_ptr<TfrmSheet> report = intoBook();
    const std::vector<TRawPart> bomb =
        Replaced(RawParts(before), DeflatedZeros("xl/worksheets/sheet1.xml", quint64(1) << 30));
    ASSERT_TRUE(WriteRawZip(book, bomb));
    const QByteArray bombBytes = FileContents(book);
    EXPECT_FALSE(report->Save());
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].contains(book)) << Boxes[0].toStdString();
    EXPECT_NO_THROW(report->ShowAndRelease());
    EXPECT_EQ(Boxes.size(), 1);
    EXPECT_EQ(opened, QStringList());
    EXPECT_FALSE(report->Sheet->ExcelApp);
    EXPECT_EQ(FileContents(book), bombBytes);
}

// A sheet of an existing workbook renamed: the formulas, the document
// properties and the workbook's list follow it; its cells stay.
TEST_F(TSheetTest, ARenamedSheetTakesItsReferencesAlong)
{
    const QString path = Dir.filePath(QStringLiteral("book.xlsx"));
    PutFileContents(path, ForeignWorkbook(QStringLiteral("Sheet1")));
    TfrmSheet target;
    target.OpenFile(path);
    target.FileName = path;
    target.RenameSheet(1, QStringLiteral("Страница 1"));
    EXPECT_TRUE(target.Save());
    const auto book = xlsxread::TBook::Read(path);
    ASSERT_EQ(book.Sheets.size(), 2);
    EXPECT_EQ(book.Sheets[0].Name, "Страница 1");
    EXPECT_EQ(book.Sheets[0].Cells.value("A1").Value, "Старое");
    const QString totals = QString::fromUtf8(xlsxread::TBook::Part(path, "xl/worksheets/sheet2.xml"));
    EXPECT_TRUE(totals.contains("<f>'Страница 1'!B1</f>")) << totals.toStdString();
    const QString app = QString::fromUtf8(xlsxread::TBook::Part(path, "docProps/app.xml"));
    EXPECT_TRUE(app.contains("<vt:lpstr>Страница 1</vt:lpstr><vt:lpstr>Итоги</vt:lpstr>")) << app.toStdString();
    // Stored whole, its renamed part last: the new archive is written apart
    // from the bytes read, which stay the reader's own (a child process:
    // memory freed twice would end it).
    const QString stored = Dir.filePath(QStringLiteral("stored.xlsx"));
    PutFileContents(stored, StoredWorkbook());
    const TChildAnswer child = AnswerOfAChild([&] {
        TfrmSheet into;
        into.OpenFile(stored);
        into.FileName = stored;
        into.RenameSheet(1, QStringLiteral("Страница 1"));
        return into.Save() ? QByteArray("saved") : Boxes.join('\n').toUtf8();
    });
    EXPECT_TRUE(child.ExitedNormally()) << child.Status;
    EXPECT_EQ(child.Answer, "saved");
    const auto renamed = xlsxread::TBook::Read(stored);
    ASSERT_EQ(renamed.Sheets.size(), 1);
    EXPECT_EQ(renamed.Sheets[0].Name, "Страница 1");
    EXPECT_EQ(renamed.Sheets[0].Cells.value("A1").Value, "Старое");

    struct Case {
        const char* Formula;
        const char* Renamed;
    };
    const QList<QPair<QString, QString>> renames{{QStringLiteral("Sheet1"), QStringLiteral("Страница 1")},
                                                 {QStringLiteral("It's"), QStringLiteral("Plain")},
                                                 {QStringLiteral("B"), QStringLiteral("A1")}};
    for (const Case& c : {Case{"Sheet1!B1", "'Страница 1'!B1"},
                          Case{"SUM(sheet1!A1:A3)+'Sheet1'!$C$1", "SUM('Страница 1'!A1:A3)+'Страница 1'!$C$1"},
                          Case{"\"Sheet1!A1\"&Sheet1!A1", "\"Sheet1!A1\"&'Страница 1'!A1"},
                          Case{"[1]Sheet1!A1+Sheet10!A1", "[1]Sheet1!A1+Sheet10!A1"},
                          Case{"Table1[[#This Row],[Sheet1]]", "Table1[[#This Row],[Sheet1]]"},
                          Case{"'It''s'!A1*B!A2", "Plain!A1*'A1'!A2"}})
        EXPECT_EQ(RenameSheetsInFormula(QString::fromUtf8(c.Formula), renames), QString::fromUtf8(c.Renamed)) << c.Formula;
}

// An existing workbook the report's sheet would go into that needs more
// memory than the process may take (a part that inflates to a gigabyte from
// a megabyte, a stored gigabyte or two), or that holds a part twice, is
// refused in Russian naming the file, and stays byte for byte. Each in a
// child process bound to 3 GB of address space more than it holds.
TEST_F(TSheetTest, AWorkbookBeyondMemoryOrWithAPartTwiceIsRefused)
{
    const QString path = Dir.filePath(QStringLiteral("book.xlsx"));
    const QString shown = QRegularExpression::escape(QDir::toNativeSeparators(path));
    const std::vector<TRawPart> foreign = RawParts(ForeignWorkbook(QStringLiteral("Sheet1")));
    constexpr quint64 Gigabyte = quint64(1) << 30;
    const auto partTooLarge = [&](const char* part) {
        return QStringLiteral("Книга Excel \"%1\" слишком велика: часть \"%2\" больше \\d+ МБ, которые программа может "
                              "отвести на одну часть\\.")
            .arg(shown, QString::fromUtf8(part));
    };
    const QString fileTooLarge = QStringLiteral("Книга Excel \"%1\" слишком велика: она больше \\d+ МБ, которые программа "
                                                "может сейчас отвести на книгу\\.")
                                     .arg(shown);
    std::vector<TRawPart> twice = foreign;
    for (const TRawPart& part : foreign)
        if (part.Name == "xl/worksheets/sheet1.xml")
            twice.push_back(part);
    struct Case {
        const char* What;
        std::vector<TRawPart> Parts;
        QString Refusal;  // a pattern
        bool Bounded;     // refused by the bound on the process alone
    };
    const Case cases[] = {
        {"a sheet that inflates to 1 GB", Replaced(foreign, DeflatedZeros("xl/worksheets/sheet1.xml", Gigabyte)),
         partTooLarge("xl/worksheets/sheet1.xml"), false},
        {"styles that inflate to 1 GB", Replaced(foreign, DeflatedZeros("xl/styles.xml", Gigabyte)),
         partTooLarge("xl/styles.xml"), false},
        {"another sheet that inflates to 1 GB", Replaced(foreign, DeflatedZeros("xl/worksheets/sheet2.xml", Gigabyte)),
         partTooLarge("xl/worksheets/sheet2.xml"), false},
        {"a stored sheet of 1 GB", Replaced(foreign, StoredZeros("xl/worksheets/sheet1.xml", Gigabyte)), fileTooLarge,
         true},
        {"stored shared strings of 1 GB", Replaced(foreign, StoredZeros("xl/sharedStrings.xml", Gigabyte)),
         fileTooLarge, true},
        {"a stored workbook of 2 GB", Replaced(foreign, StoredZeros("xl/media/image1.png", 2 * Gigabyte - 4096)),
         fileTooLarge, true},
        {"a sheet part twice", twice,
         QStringLiteral("Книга Excel \"%1\" повреждена: часть \"xl/worksheets/sheet1\\.xml\" в ней повторяется\\.")
             .arg(shown),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer's shadow memory suits no address-space bound.
        if (c.Bounded)
            continue;
#endif
        ASSERT_TRUE(WriteRawZip(path, c.Parts));
        const QMap<QString, QByteArray> before = FileHashes(Dir.path());
        // As the report printer goes: the workbook opened in its target, its
        // "Sheet1" renamed, a sheet of its own added, written and saved.
        const TChildAnswer child = AnswerOfAChild([&] {
            const TMemoryBound bound(rlim_t(3) << 30);
            TfrmSheet report;
            report.SetOutputFileName(path);
            try {
                report.OpenOutputFile(false);
            } catch (const Exception& e) {
                return e.Message().toUtf8();
            }
            report.RenameSheet(1, QStringLiteral("Страница 1"));
            WriteReportSheet(report, 3);
            return report.Save() ? QByteArray("saved") : Boxes.join('\n').toUtf8();
        });
        EXPECT_TRUE(child.ExitedNormally()) << child.Status;
        const QString message = QString::fromUtf8(child.Answer);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Не удалось открыть файл:\n%1\n\n%2$")
                                           .arg(QRegularExpression::escape(path), c.Refusal))
                        .match(message)
                        .hasMatch())
            << message.toStdString();
        EXPECT_EQ(FileHashes(Dir.path()), before);
    }
}
