// The export target: opening refused with its messages, saving by the
// extension, a failed save that leaves the old file whole, and showing.
#include "SheetFixture.h"

#include "exchange/FrmSheet.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFile>

namespace {

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST_F(TSheetTest, OpenMessages)
{
    const QString existing = Dir.filePath(QStringLiteral("old.xlsx"));
    WriteFileBytes(existing, "workbook");
    const QString missing = Dir.filePath(QStringLiteral("none.xlsx"));
    const struct {
        QString name;
        QString message;
    } cases[] = {
        {QString(), QStringLiteral("Не задано имя файла")},
        {QStringLiteral("  "), QStringLiteral("Не задано имя файла")},
        {missing, QStringLiteral("Не найден файл:\n") + missing},
        {existing, QStringLiteral("Не удалось открыть файл:\n") + existing +
                       QStringLiteral("\n\nСуществующая книга Excel не открывается: отчёт выгружается только в новую "
                                      "книгу. Выберите имя нового файла.")},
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
    EXPECT_EQ(Bytes(existing), "workbook");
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
        {"report.xls", true, false,
         "Сохранение в формате xls не поддерживается: книга сохраняется только в формате xlsx."},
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
        if (c.saved)
            EXPECT_EQ(xlsxread::TBook::Read(target.FileName).Sheets.at(0).Cells.value("A1").Value, "x");
    }
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.XLSX"});
}

TEST_F(TSheetTest, AnExistingWorkbookIsNotReplacedUnasked)
{
    const QString path = Dir.filePath(QStringLiteral("old.xlsx"));
    WriteFileBytes(path, "another workbook");
    TfrmSheet target;
    target.FileName = path;
    target.NewFile = false;
    EXPECT_FALSE(target.Save());
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("Файл уже существует:\n%1\n\nКнига Excel не заменяется: выберите имя "
                                                "нового файла.")
                                     .arg(path)});
    EXPECT_EQ(Bytes(path), "another workbook");
    // A file the export dialog made new (its old one deleted) is written.
    target.NewFile = true;
    EXPECT_TRUE(target.Save());
    EXPECT_EQ(xlsxread::TBook::Read(path).Sheets.size(), 1);
}

TEST_F(TSheetTest, AFailedSaveLeavesTheOldFileWhole)
{
    const QString path = Dir.filePath(QStringLiteral("report.xlsx"));
    WriteFileBytes(path, "the previous report");
    TfrmSheet target;
    target.FileName = path;
    target.NewFile = true;
    // A sheet name the file cannot hold fails the write half-way.
    target.Sheet->Workbook->Sheets[0]->Name = QStringLiteral("a/b");
    EXPECT_FALSE(target.Save());
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("Не удалось сохранить книгу Excel в файл \"%1\":\n").arg(path)))
        << Boxes[0].toStdString();
    EXPECT_EQ(Bytes(path), "the previous report");
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.xlsx"})
        << "no temporary file is left";
    // A folder that does not exist.
    Boxes.clear();
    target.FileName = Dir.filePath(QStringLiteral("no/such/report.xlsx"));
    target.Sheet->Workbook->Sheets[0]->Name = QStringLiteral("Sheet1");
    EXPECT_FALSE(target.Save());
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].endsWith(QStringLiteral("Папка не найдена."))) << Boxes[0].toStdString();
    // Once quit, the workbook is gone unsaved.
    Boxes.clear();
    target.FileName = path;
    target.Sheet->QuitExcel();
    EXPECT_FALSE(target.Save());
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("Книга Excel уже закрыта")});
    EXPECT_EQ(Bytes(path), "the previous report");
}

TEST_F(TSheetTest, ShowingOpensAWrittenCopy)
{
    QStringList opened;
    bool answer = true;
    THookScope<IWorkbookOpener> opener([&](const QString& path) {
        opened << path;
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
    QFile::remove(opened.last());
}
