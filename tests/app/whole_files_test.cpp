// Every writer of a user's file against every fault it may meet: a write
// refused half-way by a file-size limit, a full disk, a folder the user may
// not write, the process killed mid-write. The file written before stays
// byte for byte, nothing is left beside it, and the message names the file
// and the cause; with no fault the file reads back. Each case runs in a
// child process: the limits, the user and the small disk are its own.
#include "common/XMLWriter.h"
#include "commonwin/CashBookProtocolDlg.h"
#include "commonwin/TextPrint.h"
#include "database/DbfTable.h"
#include "database/ParadoxTable.h"
#include "exchange/SheetModel.h"
#include "exchange/XlsxRead.h"
#include "exchange/XlsxWrite.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/WholeFile.h"
#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <functional>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray OldBytes = "the file as it was before the save\n";

// The rows of the DBF table, as a data set hands them over.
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

private:
    int m_count;
};

QString RowText(int i)
{
    return QStringLiteral("Строка номер %1 протокола").arg(i);
}

struct TWriter {
    const char* Name;
    QString File;
    // Writes rows into the file; raises on a fault.
    std::function<void(const QString& path, int rows)> Write;
    // Empty when the file holds the rows, else what is wrong.
    std::function<QString(const QString& path, int rows)> ReadBack;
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
         [](const QString& path, int rows) {
             TDBFFile file;
             file.ReadOnly = true;
             try {
                 file.Open(path);
             } catch (const Exception& e) {
                 return e.Message();
             }
             TDBFFieldMap fields;
             file.CreateFields(fields);
             if (int(file.RecordCount()) != rows || !file.SeekRecord(rows - 1))
                 return QStringLiteral("records lost");
             file.ReadRecord(fields);
             return fields.at(QStringLiteral("NAME"))->GetText().trimmed() == QStringLiteral("Строка %1").arg(rows - 1)
                        ? QString()
                        : QStringLiteral("the last record is wrong");
         }},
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
         }},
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
    };
}

enum class TFault { None, SizeLimit, FullDisk, ReadOnlyFolder, Killed };

const char* FaultName(TFault fault)
{
    switch (fault) {
    case TFault::None: return "no fault";
    case TFault::SizeLimit: return "file-size limit";
    case TFault::FullDisk: return "full disk";
    case TFault::ReadOnlyFolder: return "read-only folder";
    case TFault::Killed: return "killed mid-write";
    }
    return "";
}

// The room a fault leaves: less than every writer's file of Rows rows.
constexpr int Rows = 3000;
constexpr rlim_t Room = 24 * 1024;

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// What a case found, checked where the folder is seen (the small disk is the
// child's alone).
QString Findings(const QString& folder, const TWriter& writer, const QString& message, bool faulted)
{
    const QString path = QDir(folder).filePath(writer.File);
    QStringList found;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QStringList left = entries;
    left.removeAll(writer.File);
    left.removeAll(QStringLiteral("filler"));
    if (!left.isEmpty())
        found << QStringLiteral("left: ") + left.join(u',');
    if (faulted) {
        if (Bytes(path) != OldBytes)
            found << QStringLiteral("the old file changed");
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

// Makes the folder a small disk of the child's own, the old file on it and
// the rest filled but for Room bytes.
bool MakeFullDisk(const QString& folder, const QString& path)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=2m") != 0)
        return false;
    QFile old(path);
    if (!old.open(QIODevice::WriteOnly) || old.write(OldBytes) != OldBytes.size())
        return false;
    old.close();
    struct statvfs disk {};
    ::statvfs(QFile::encodeName(folder).constData(), &disk);
    const qint64 fill = qint64(disk.f_bavail) * qint64(disk.f_frsize) - qint64(Room);
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    return filler.open(QIODevice::WriteOnly) && filler.write(QByteArray(int(fill), 'x')) == fill;
}

TOutcome RunCase(const TWriter& writer, TFault fault)
{
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString path = QDir(dir.path()).filePath(writer.File);
    QFile old(path);
    old.open(QIODevice::WriteOnly);
    old.write(OldBytes);
    old.close();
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
        switch (fault) {
        case TFault::None: break;
        case TFault::SizeLimit:
        case TFault::Killed: {
            // Ignored, the signal turns the limit into a refused write;
            // caught by default, it ends the process at that write.
            std::signal(SIGXFSZ, fault == TFault::SizeLimit ? SIG_IGN : SIG_DFL);
            const rlimit limit{Room, Room};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            break;
        }
        case TFault::FullDisk:
            if (!MakeFullDisk(dir.path(), path))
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
        if (fault == TFault::ReadOnlyFolder || fault == TFault::SizeLimit) {
            // Reading back needs neither the limit nor the rights.
            const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &unlimited);
        }
        report(message + QStringLiteral("\x02") + Findings(dir.path(), writer, message, fault != TFault::None));
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString text = QString::fromUtf8(answer);
    if (text.startsWith(u'\x01'))
        return {true, {}, {}};
    if (fault == TFault::Killed) {
        if (!WIFSIGNALED(status))
            return {false, text, QStringLiteral("the writer was not killed")};
        return {false, {}, Findings(dir.path(), writer, {}, true)};
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {false, {}, QStringLiteral("the child ended with status %1").arg(status)};
    return {false, text.section(u'\x02', 0, 0), text.section(u'\x02', 1)};
}

}  // namespace

TEST(WholeFiles, EveryWriterUnderEveryFault)
{
    const struct {
        TFault Fault;
        const char* Cause;  // in the message; none where nothing is said
    } faults[] = {
        {TFault::None, nullptr},
        {TFault::SizeLimit, "Файл слишком велик."},
        {TFault::FullDisk, "Нет места на диске."},
        {TFault::ReadOnlyFolder, "Нет права на запись"},
        {TFault::Killed, nullptr},
    };
    for (const TWriter& writer : Writers())
        for (const auto& f : faults) {
            SCOPED_TRACE(testing::Message() << writer.Name << ", " << FaultName(f.Fault));
            const TOutcome outcome = RunCase(writer, f.Fault);
            if (outcome.Skipped) {
                std::cout << "[ SKIPPED  ] " << writer.Name << ", " << FaultName(f.Fault)
                          << ": cannot be made here\n";
                continue;
            }
            EXPECT_EQ(outcome.Findings, QString()) << outcome.Findings.toStdString();
            if (f.Cause) {
                EXPECT_TRUE(outcome.Message.contains(QString::fromUtf8(f.Cause))) << outcome.Message.toStdString();
                EXPECT_TRUE(outcome.Message.contains(writer.File)) << outcome.Message.toStdString();
            } else if (f.Fault == TFault::None) {
                EXPECT_EQ(outcome.Message, QString());
            }
        }
}

TEST(WholeFiles, AFolderOrADeviceIsRefusedBeforeAnyWrite)
{
    QTemporaryDir dir;
    // The device through a link of the test's own: a writer that renamed
    // over it would replace the link, never the machine's device.
    const QString device = QDir(dir.path()).filePath(QStringLiteral("null"));
    QFile::link(QStringLiteral("/dev/null"), device);
    const struct {
        QString Path;
        const char* Cause;
    } cases[] = {
        {dir.path(), "папка"},  // the protocol's own check says "это папка, а не текстовый файл"
        {device, "Это устройство, а не файл."},
        {QDir(dir.path()).filePath(QStringLiteral("no/such/file.txt")), "Папка не найдена."},
    };
    for (const TWriter& writer : Writers())
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << writer.Name << " into " << c.Path.toStdString());
            QString message;
            try {
                writer.Write(c.Path, 10);
            } catch (const Exception& e) {
                message = e.Message();
            }
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.Cause), Qt::CaseInsensitive)) << message.toStdString();
        }
    EXPECT_EQ(QFileInfo(device).symLinkTarget(), QStringLiteral("/dev/null"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
              QStringList{"null"});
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
