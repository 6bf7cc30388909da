// Paradox and dBase server objects on real table files in a temporary
// folder, and the field names for loads and dBase export.
#include "../ChildAnswer.h"
#include "../HugeClaim.h"
#include "DbfTestUtil.h"
#include "TableFileReadBack.h"
#include "ServerTestInfo.h"
#include "TestXTable.h"

#include "common/DatabaseConnectSave.h"
#include "common/MessageBox.h"
#include "database/DbfTable.h"
#include "database/FieldNames.h"
#include "database/FileStoredObject.h"
#include "database/ParadoxTable.h"
#include "database/ServerError.h"
#include "database/TableFiles.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/WholeFile.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <iostream>
#include <map>

#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <paradox.h>
}

namespace {

// A description every field of which both formats can hold and read back
// as it was.
std::unique_ptr<TTblInfoBase> MakeFileInfo(uint8_t serverType, const QString& table)
{
    auto info = std::make_unique<TTblInfoBase>();
    info->Alias = info->TableName = table;
    info->DbAlias = QStringLiteral("FILES");
    info->ServerType = serverType;
    if (serverType == skParadox) {
        AddField(*info, {"ID", 0, 15});
        AddField(*info, {"NAME", 1, 34, 20});
        AddField(*info, {"QTY", 0, 11});
        AddField(*info, {"SHORTN", 0, 12});
        AddField(*info, {"PRICE", 0, 10});
        AddField(*info, {"SUMMA", 0, 14});
        AddField(*info, {"D", 2, 65});
        AddField(*info, {"OK", 3, 0});
        AddField(*info, {"STAMP", 4, 130});
    } else {
        AddField(*info, {"NAME", 1, 34, 20});
        AddField(*info, {"PRICE", 0, 10, 12, 2});
        AddField(*info, {"D", 2, 65});
        AddField(*info, {"OK", 3, 0});
    }
    return info;
}

class FileTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        TSession::Default().AddAlias({"FILES", "STANDARD", {"PATH=" + dir.path()}});
    }
    void TearDown() override
    {
        DATABASE_CONNECT_SAVE::FreeSessionDatabases();
        TSession::Default().DeleteAlias("FILES");
    }
    QString Path(const QString& name) const { return dir.path() + u'/' + name; }

    std::unique_ptr<TServerStoredObject> Make(const TTblInfoBase& info)
    {
        std::unique_ptr<TServerStoredObject> object = CreateStoredObject(&info, false);
        object->SetInitModes(0x02 | 0x400);
        return object;
    }

    QTemporaryDir dir;
    TTestRecordServices services;
};

}  // namespace

TEST_F(FileTables, NamesAndCatalogueNamesOfBothFormats)
{
    TParadoxStoredObject px(nullptr, true);
    TDBaseStoredObject db(nullptr, true);
    EXPECT_EQ(px.GetObjectSqlName("ORDERS", okTable), "ORDERS.DB");
    EXPECT_EQ(db.GetObjectSqlName("ORDERS", okTable), "ORDERS.DBF");
    EXPECT_EQ(px.GetObjectSqlName("ORDERS.X", okTable), "ORDERS.X");
    EXPECT_EQ(px.GetObjectSqlName("ORDERS", okTempTable), "ORDERS__.DB");
    EXPECT_EQ(db.GetObjectSqlName("ORDERS", okTempTable), "ORDERS__.DBF");
    EXPECT_EQ(px.GetObjectSqlName("ORDERS", okIndex), "ORDERS");
    EXPECT_EQ(px.GetObjectCatalogName("ORDERS.DB", okTable), "ORDERS");
    EXPECT_EQ(px.GetObjectCatalogName("orders.db", okTable), "orders");
    EXPECT_EQ(db.GetObjectCatalogName("ORDERS.DBF", okTable), "ORDERS");
    EXPECT_EQ(px.GetObjectCatalogName("ORDERS.DB", okTempTable), "ORDERS__");
    EXPECT_EQ(px.GetColumnReference("A", "T", false, QString()), "\"T.DB\".\"A\"");
    EXPECT_EQ(px.GetColumnReference("A", "T", false, "M"), "M.\"A\"");
}

TEST_F(FileTables, TemplateTextsOfTheFormats)
{
    TParadoxStoredObject px(nullptr, true);
    TDBaseStoredObject db(nullptr, true);
    EXPECT_EQ(px.GetSqlTemplate(11), " DROP INDEX %TABLE_NAME.PRIMARY ");
    EXPECT_EQ(db.GetSqlTemplate(11), " DROP INDEX %TABLE_NAME.%CONSTRAINT_NAME ");
    EXPECT_EQ(px.GetSqlTemplate(40), "SELECT MAX(%FIELD_NAME) FROM %TABLE_NAME");
    EXPECT_EQ(px.GetSqlTemplate(43), "select max(%FIELD_NAME) from %TABLE_NAME ");
    EXPECT_EQ(db.GetSqlTemplate(38),
              "select cast(cast(max(%FIELD_NAME)as CHAR(10))||\"\" as INT) from %TABLE_NAME ");
    EXPECT_EQ(db.GetSqlTemplate(43),
              "select cast(cast(max(%FIELD_NAME)as CHAR(10))||\"\" as INT)+1 from %TABLE_NAME ");
    EXPECT_EQ(px.GetSqlTemplate(63), " INSERT INTO %TABLE_NAME ( %FIED_NAMES ) VALUES ( %VALUES ) %SELECT");
    EXPECT_TRUE(px.GetSqlTemplate(7).isEmpty()) << "no generators on files";

    auto info = MakeFileInfo(skDBase, "T");
    TDBaseStoredObject typed(info.get(), false);
    EXPECT_EQ(typed.BuildCreateTableSql(),
              "CREATE TABLE \"T.DBF\" ( \n \"T.DBF\".\"NAME\" CHARACTER(20)  ,\n \"T.DBF\".\"PRICE\" FLOAT  ,"
              "\n \"T.DBF\".\"D\" DATE  ,\n \"T.DBF\".\"OK\" BOOLEAN  \n\n)");
    EXPECT_EQ(typed.BuildMaxAutoIncSql("ID"), "SELECT MAX(\"T.DBF\".\"ID\") FROM \"T.DBF\"");
}

TEST_F(FileTables, FactoriesChooseTheFormatByTypeAndDriver)
{
    for (const auto& [type, kind] : std::vector<std::pair<int, uint8_t>>{{0, skParadox}, {1, skDBase}, {2, skDBase}})
        EXPECT_EQ(CreateStoredObjectByType(type, true, QString())->ServerKind, kind) << type;
    auto dbase2 = MakeFileInfo(skDBase, "T");
    dbase2->ServerType = skDBase2;
    auto owned = CreateStoredObject(dbase2.get(), true);
    EXPECT_NE(dynamic_cast<TDBaseStoredObject*>(owned.get()), nullptr);
    EXPECT_EQ(owned->TblInfo()->ServerType, skDBase);
    auto forAlias = CreateStoredObjectForAlias("FILES", true, false);
    ASSERT_NE(forAlias, nullptr);
    EXPECT_EQ(forAlias->ServerKind, skParadox);
    EXPECT_EQ(forAlias->DatabaseAlias, "FILES");
}

TEST_F(FileTables, ExistenceComesFromTheFileAlone)
{
    WriteBytes(Path("ORDERS.DB"), "not a Paradox table");
    WriteBytes(Path("lower.dbf"), "x");
    auto px = CreateStoredObjectForAlias("FILES", true, false);
    px->SetInitModes(0x400);
    EXPECT_TRUE(px->TableExists("ORDERS"));
    EXPECT_FALSE(px->TableExists("MISSING"));
    EXPECT_TRUE(px->ObjectExists("ORDERS", okTable));
    for (int kind : {okTrigger, okView, okIndex, okSequence, okProcedure})
        EXPECT_FALSE(px->ObjectExists("ORDERS", kind)) << kind;
    EXPECT_FALSE(px->ObjectExists(" ", okTable));
    TDBaseStoredObject db(nullptr, true);
    db.SetDatabaseName("FILES");
    db.SetInitModes(0x400);
    EXPECT_TRUE(db.TableExists("LOWER")) << "the extension in any case";
    EXPECT_THROW(db.TableExists("../LOWER"), Exception);

    QStringList list;
    EXPECT_TRUE(px->GetTableList(&list));
    EXPECT_EQ(list, QStringList{"ORDERS.DB"});
    list.clear();
    EXPECT_TRUE(db.GetTableList(&list));
    EXPECT_EQ(list, QStringList{"lower.dbf"});
    px->WorkTableName = "ORDERS";
    EXPECT_FALSE(px->GetColumnList(list)) << "a file the library cannot open has no columns";
}

TEST_F(FileTables, CreatedTablesReadBackAsTheirDescriptions)
{
    for (uint8_t type : {skParadox, skDBase}) {
        auto info = MakeFileInfo(type, "GOODS");
        auto object = Make(*info);
        ASSERT_TRUE(object->CreateTable(false, false, false, 0)) << int(type);
        EXPECT_TRUE(object->TableExists());
        TTblInfoBase read;
        object->ReadTableInfo(read, "GOODS", false);
        EXPECT_EQ(read.TableName, "GOODS");
        EXPECT_EQ(read.ServerType, type);
        EXPECT_EQ(read.DbAlias, "FILES");
        ASSERT_EQ(read.Fields.Count(), info->Fields.Count()) << int(type);
        for (int i = 0; i < info->Fields.Count(); ++i) {
            const TTblField* want = info->Fields.GetItem(i);
            const TTblField* got = read.Fields.GetItem(i);
            EXPECT_EQ(got->FieldName, want->FieldName);
            EXPECT_EQ(got->FieldType, want->FieldType) << want->FieldName.toStdString();
            EXPECT_EQ(got->SubType, want->SubType) << want->FieldName.toStdString();
            EXPECT_EQ(got->Length, want->Length) << want->FieldName.toStdString();
            EXPECT_EQ(got->Decimals, want->Decimals) << want->FieldName.toStdString();
        }
        QStringList columns;
        EXPECT_TRUE(object->GetColumnList(columns));
        EXPECT_EQ(columns.size(), info->Fields.Count());
        EXPECT_TRUE(object->GetColumnListText().isEmpty());
        EXPECT_THROW(object->CreateTable(false, false, false, 0), EServerError) << "the table is there";
    }
}

TEST_F(FileTables, AParadoxTableWithAMemoHasItsBlobFile)
{
    auto info = MakeFileInfo(skParadox, "MEMO");
    AddField(*info, {"NOTE", 4, 133});
    auto object = Make(*info);
    ASSERT_TRUE(object->CreateTable(false, false, false, 0));
    EXPECT_TRUE(QFileInfo(Path("MEMO.MB")).size() > 0);
    EXPECT_EQ(ReadParadoxFields(Path("MEMO.DB")).back().Type, 0x0C);
    EXPECT_TRUE(object->DropTable(false));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "the blob file goes with the table";
}

// Memo contents are written by the program itself: the leading bytes into
// the record, the whole into a blob of the ".MB" file (its place, length and
// modification number in the record's last ten bytes). The library reads the
// records and the contents a record holds whole; it cannot open a blob file
// here (its reader of ".MB" heads overruns its stack on any such file, one it
// made itself too), so blobs are checked byte by byte and by the table
// reader.
TEST_F(FileTables, MemoContentsAreWrittenIntoTheBlobFile)
{
    const QString longText = QStringLiteral("Длинная заметка. ").repeated(400);  // two units and more
    struct Case {
        const char* Name;
        QVariant Note;     // a memo field of 10 + 15 bytes: 15 of them in the record
        QVariant Picture;  // a binary field without leading bytes
        QByteArray Stored; // the memo's bytes as read back (code page 866)
    } cases[] = {
        {"null", QVariant(), QVariant(), QByteArray()},
        {"short, in the record alone", QStringLiteral("Коротко"), QByteArray("\x01\x02", 2),
         ToCp866(QStringLiteral("Коротко"))},
        {"exactly the leading bytes", QStringLiteral("123456789012345"), QVariant(), "123456789012345"},
        {"one byte more", QStringLiteral("1234567890123456"), QByteArray(4090, 'x'), "1234567890123456"},
        {"longer than a unit", longText, QByteArray(9000, '\xAB'), ToCp866(longText)},
    };
    std::vector<TParadoxFieldDef> fields{{"ID", pxfLong, 4}, {"NOTE", pxfMemoBLOb, 25}, {"PIC", pxfBLOb, 10}};
    std::vector<QList<QVariant>> rows;
    for (const Case& c : cases)
        rows.push_back({qint64(&c - cases + 1), c.Note, c.Picture});
    const QString table = Path("NOTES.DB");
    WriteParadoxTable(table, fields, rows, 866);
    auto bytesOf = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray mb = bytesOf(Path("NOTES.MB"));
    ASSERT_GE(mb.size(), 4096);
    EXPECT_EQ(mb.size() % 4096, 0);
    auto le = [](const QByteArray& b, qsizetype at, int bytes) {
        quint32 v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | quint8(b[at + i]);
        return v;
    };
    // One value of a memo or binary field: in the record, or a single blob.
    auto stored = [&](const QByteArray& record, int at, int length) {
        const int leader = length - 10;
        const quint32 size = le(record, at + leader + 4, 4);
        if (size <= quint32(leader))
            return record.mid(at, qsizetype(size));
        const quint32 place = le(record, at + leader, 4);
        EXPECT_EQ(place & 0xFF, 0xFFu) << "a single blob";
        const qsizetype block = place & 0xFFFFFF00u;
        EXPECT_EQ(block % 4096, 0);
        EXPECT_EQ(quint8(mb[block]), 2);
        EXPECT_EQ(le(mb, block + 1, 2) * 4096, quint32((9 + size + 4095) / 4096 * 4096)) << "its units";
        EXPECT_EQ(le(mb, block + 3, 4), size);
        EXPECT_EQ(le(mb, block + 7, 2), le(record, at + leader + 8, 2)) << "the modification number";
        return mb.mid(block + 9, qsizetype(size));
    };

    pxdoc_t* doc = PX_new();
    ASSERT_GE(PX_open_file(doc, QFile::encodeName(table).constData()), 0);
    ASSERT_EQ(PX_get_num_records(doc), int(std::size(cases)));
    QByteArray record(PX_get_recordsize(doc), '\0');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const int r = int(&c - cases);
        ASSERT_TRUE(PX_get_record(doc, r, record.data()));
        long id = 0;
        EXPECT_GT(PX_get_data_long(doc, record.data(), 4, &id), 0);
        EXPECT_EQ(id, r + 1);
        EXPECT_EQ(stored(record, 4, 25), c.Stored);
        EXPECT_EQ(record.mid(4, 15), c.Stored.left(15).leftJustified(15, '\0')) << "the leading bytes";
        EXPECT_EQ(stored(record, 29, 10), c.Picture.toByteArray());
        if (!c.Stored.isEmpty() && c.Stored.size() <= 15) {
            int mod = 0, size = 0;
            char* value = nullptr;
            ASSERT_GT(PX_get_data_blob(doc, record.data() + 4, 25, &mod, &size, &value), 0);
            EXPECT_EQ(QByteArray(value, size), c.Stored) << "read by the library";
            doc->free(doc, value);
        }
    }
    PX_close(doc);
    PX_delete(doc);

    const TParadoxTable read(table);
    ASSERT_EQ(read.Rows.size(), std::size(cases));
    for (const Case& c : cases)
        EXPECT_EQ(read.Value(read.Rows[size_t(&c - cases)], "NOTE"), c.Note.toString()) << c.Name;

    // A memo longer than one blob of the file can hold is refused before
    // anything is written: the table and its blob file stay as they were.
    const QByteArray tableBefore = bytesOf(table), blobsBefore = bytesOf(Path("NOTES.MB"));
    // Untouched pages of a mapping: the refusal reads none of them.
    const size_t hugeSize = size_t(MaxParadoxBlobBytes + 1);
    void* huge = mmap(nullptr, hugeSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(huge, MAP_FAILED);
    const auto unmap = qScopeGuard([&] { munmap(huge, hugeSize); });
    rows.push_back({qint64(9), QVariant(QByteArray::fromRawData(static_cast<const char*>(huge), qsizetype(hugeSize))),
                    QVariant()});
    try {
        WriteParadoxTable(table, fields, rows, 866);
        ADD_FAILURE() << "written";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Таблица %1, поле NOTE: содержимое длиной %2 байт не помещается в файл "
                                              "MEMO (.MB): не более %3 байт")
                                   .arg(table)
                                   .arg(MaxParadoxBlobBytes + 1)
                                   .arg(MaxParadoxBlobBytes));
    }
    rows.pop_back();
    EXPECT_EQ(bytesOf(table), tableBefore);
    EXPECT_EQ(bytesOf(Path("NOTES.MB")), blobsBefore);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no work file left";

    // A reference past the end of the blob file is damage, refused by name.
    QFile cut(Path("NOTES.MB"));
    ASSERT_TRUE(cut.resize(8192));
    try {
        TParadoxTable damaged(table);
        ADD_FAILURE() << "read";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Файл ") + Path("NOTES.MB") + QStringLiteral(" поврежден"));
    }
}

namespace {

TTableFileSetStep KillAt = TTableFileSetStep::WorkFilesWritten;

// Runs the write in a child that is killed at the step.
bool WriteKilledAt(TTableFileSetStep step, const std::function<void()>& write)
{
    KillAt = step;
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60);
        TableFileSetStepHook = [](TTableFileSetStep at) {
            if (at == KillAt)
                ::raise(SIGKILL);
        };
        try {
            write();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The stopped writer's pipes: it says it has stopped, then waits for the
// other end of its go to close.
int WriterStopped = -1;
int WriterGo = -1;

void LetTheWriterGo()
{
    if (WriterGo >= 0)
        ::close(WriterGo);
    WriterGo = -1;
}

// Runs the write in a child stopped once the work files of its set are
// named, and `whileStopped` here meanwhile; the writer goes on when a finish
// here is about to wait for it, or else when `whileStopped` is done. True
// when the write succeeded.
bool WriteWhileStopped(const std::function<void()>& write, const std::function<void()>& whileStopped)
{
    int stopped[2];
    int go[2];
    if (::pipe(stopped) != 0 || ::pipe(go) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60);
        ::close(stopped[0]);
        ::close(go[1]);
        WriterStopped = stopped[1];
        WriterGo = go[0];
        TableFileSetStepHook = [](TTableFileSetStep at) {
            char byte = 's';
            if (at == TTableFileSetStep::WorkFilesWritten && ::write(WriterStopped, &byte, 1) == 1)
                (void)!::read(WriterGo, &byte, 1);
        };
        try {
            write();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(stopped[1]);
    ::close(go[0]);
    WriterGo = go[1];
    char byte = 0;
    const bool wasStopped = ::read(stopped[0], &byte, 1) == 1;
    ::close(stopped[0]);
    if (wasStopped) {
        TableFileSetStepHook = [](TTableFileSetStep at) {
            if (at == TTableFileSetStep::FinishWaits)
                LetTheWriterGo();
        };
        const auto noHook = qScopeGuard([] { TableFileSetStepHook = nullptr; });
        whileStopped();
    }
    LetTheWriterGo();
    int status = 0;
    ::waitpid(child, &status, 0);
    return wasStopped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const QStringList Words{QStringLiteral("Старая"), QStringLiteral("Новая"), QStringLiteral("Третья")};

// Notes of each word take a length of their own: a table of one word over
// the memo file of another reads wrong.
QString NoteText(const QString& word, int i)
{
    return QStringLiteral("%1 заметка %2. ").arg(word).arg(i).repeated(50 + 40 * int(Words.indexOf(word)));
}

// Which word the notes of the table are made of, "none" when it has no
// records, or why it cannot be read.
QString WordOfNotes(const QStringList& notes)
{
    for (const QString& word : Words) {
        bool same = notes.size() == 40;
        for (int i = 0; same && i < notes.size(); ++i)
            same = notes.at(i) == NoteText(word, i);
        if (same)
            return word;
    }
    return notes.isEmpty() ? QStringLiteral("none") : QStringLiteral("other rows");
}

// The memo texts of a dBase table, each read from its memo file by the
// block its record names.
QString DbfNotesWord(const QString& path)
{
    try {
        QStringList notes;
        for (const QByteArray& memo : DbfMemos(path)) {
            if (memo.isNull())
                return QStringLiteral("a memo outside its file");
            notes << FromCp866(memo);
        }
        return WordOfNotes(notes);
    } catch (const Exception& e) {
        return e.Message();
    }
}

// A table written whole with the files that go with it, by one of its
// writers.
struct TTableSetCase {
    const char* Name;
    uint8_t ServerType;
    QString Table;
    QStringList Files;  // the table's set on disk, in name order
    // The table before the write; a table new to the folder when there is
    // none.
    std::function<void(const QString& path)> Make;
    // Writes the table's set anew from the word.
    std::function<void(const QString& path, const QString& word)> Write;
    // The word of the set the table is, or what is wrong.
    std::function<QString(const QString& path)> Holds;
    bool Empties = true;      // the empty of the table is one of its uses
    bool NewToFolder = true;  // the write may make the table
};

// The notes of the word posted into an open dBase table, which is then closed.
void PostNotes(TDBFTable& table, const QString& word)
{
    for (int i = 0; i < 40; ++i) {
        TOneRowSet row({{"ID", ftInteger, 0, i}, {"NOTE", ftMemo, 0, NoteText(word, i)}});
        table.Append();
        table.SetFieldValue("ID", row.Field(0));
        table.SetFieldValue("NOTE", row.Field(1));
        table.Post();
    }
    table.CloseTable();
}

// A dBase table of notes made by its writer: written whole, or live (each
// record in the file as it is posted).
void WriteDbfNotes(const QString& path, const QString& word, bool whole)
{
    TDBFTable table;
    table.WrittenWhole = whole;
    table.Folder = QFileInfo(path).path() + u'/';
    table.TableName = QFileInfo(path).fileName();
    table.AddFieldDef(Descriptor("ID", 'N', 4).constData());
    table.AddFieldDef(Descriptor("NOTE", 'M', 10).constData());
    table.File()->MemoFlag = true;
    table.CreateTable();
    PostNotes(table, word);
}

// The notes of an existing dBase table written anew where it stands, record
// by record.
void WriteDbfNotesInPlace(const QString& path, const QString& word)
{
    TDBFTable table;
    table.Folder = QFileInfo(path).path() + u'/';
    table.TableName = QFileInfo(path).fileName();
    table.OpenTable(false);
    PostNotes(table, word);
}

// A Paradox table without memos: a line of the word in each record.
void WriteParadoxLines(const QString& path, const QString& word)
{
    std::vector<QList<QVariant>> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({i, QStringLiteral("%1 %2").arg(word).arg(i)});
    WriteParadoxTable(path, {{"ID", pxfLong, 4}, {"LINE", pxfAlpha, 30}}, rows, 866);
}

QString ParadoxLinesWord(const QString& path)
{
    try {
        const TParadoxTable read(path);
        for (const QString& word : Words) {
            bool same = read.Rows.size() == 40;
            for (size_t i = 0; same && i < read.Rows.size(); ++i)
                same = read.Rows[i].value(1) == QStringLiteral("%1 %2").arg(word).arg(i);
            if (same)
                return word;
        }
        return read.Rows.empty() ? QStringLiteral("none") : QStringLiteral("other rows");
    } catch (const Exception& e) {
        return e.Message();
    }
}

// The writers of a table's set, each with the files it writes.
std::vector<TTableSetCase> TableSetCases()
{
    const std::vector<TParadoxFieldDef> memoFields{{"ID", pxfLong, 4}, {"NOTE", pxfMemoBLOb, 15}};
    auto paradoxNotes = [memoFields](const QString& path, const QString& word) {
        std::vector<QList<QVariant>> rows;
        for (int i = 0; i < 40; ++i)
            rows.push_back({i, NoteText(word, i)});
        WriteParadoxTable(path, memoFields, rows, 866);
    };
    auto dbfNotes = [](const QString& path, const QString& word) { WriteDbfNotes(path, word, true); };
    // The index's key has one field more with every word.
    auto keysOf = [](const QString& word) { return int(Words.indexOf(word)) + 1; };
    return {
        {"paradox table and blob file", skParadox, "NOTES.DB", {"NOTES.DB", "NOTES.MB"},
         [paradoxNotes](const QString& path) { paradoxNotes(path, Words[0]); }, paradoxNotes,
         [](const QString& path) {
             try {
                 const TParadoxTable read(path);
                 QStringList notes;
                 for (const QStringList& row : read.Rows)
                     notes << row.value(1);
                 return WordOfNotes(notes);
             } catch (const Exception& e) {
                 return e.Message();
             }
         }},
        {"dbase table and memo file", skDBase, "NOTES.DBF", {"NOTES.DBF", "NOTES.dbt"},
         [dbfNotes](const QString& path) { dbfNotes(path, Words[0]); }, dbfNotes, DbfNotesWord},
        {"paradox table and primary index", skParadox, "NOTES.DB", {"NOTES.DB", "NOTES.PX"},
         [keysOf](const QString& path) {
             std::vector<QList<QVariant>> rows;
             for (int i = 0; i < 40; ++i)
                 rows.push_back({40 - i, i, QStringLiteral("запись %1").arg(i)});
             WriteParadoxTable(path, {{"A", pxfLong, 4}, {"B", pxfLong, 4}, {"C", pxfAlpha, 20}}, rows, 866);
             WriteParadoxPrimaryIndex(path, keysOf(Words[0]));
         },
         [keysOf](const QString& path, const QString& word) { WriteParadoxPrimaryIndex(path, keysOf(word)); },
         [](const QString& path) {
             try {
                 const TParadoxTable read(path);  // the table's use, before its files are looked at
                 const QFileInfo info(path);
                 const QString index = FindFileAnyCase(info.path() + u'/' + info.completeBaseName() + ".PX");
                 const int tableKeys = ParadoxKeyCount(path);
                 const int indexKeys = QFileInfo::exists(index) ? int(ReadParadoxFields(index).size()) : 0;
                 if (tableKeys != indexKeys || tableKeys < 1)
                     return QStringLiteral("a table of %1 keys, an index of %2").arg(tableKeys).arg(indexKeys);
                 return read.Rows.size() == 40 ? Words.value(tableKeys - 1) : QStringLiteral("rows lost");
             } catch (const Exception& e) {
                 return e.Message();
             }
         },
         false, false},
        {"paradox table without memos", skParadox, "NOTES.DB", {"NOTES.DB"},
         [](const QString& path) { WriteParadoxLines(path, Words[0]); }, WriteParadoxLines, ParadoxLinesWord},
    };
}

}  // namespace

// A table and the files written with it (a Paradox table's blob file, a
// dBase table's memo file, a Paradox table's primary index; a Paradox table
// alone) written by a process killed at each step of putting them in place:
// the next use of the table (a read, a write, a rename, an empty or a drop
// of its file set, by its name in any letter case) sees the old set or the
// new one, memo texts whole, and no work file is left; a table new to its
// folder is there whole or not at all.
TEST_F(FileTables, ATableAndItsBlobFileKilledWhileReplacedAreOneWholePairAtTheNextUse)
{
    const std::vector<TTableSetCase> cases = TableSetCases();
    auto files = [this] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); };
    const QStringList uses = {"read",
                              "write",
                              "rename",
                              "empty",
                              "drop",
                              "read a table new to the folder",
                              "read a table new to the folder by its name in small letters"};
    for (const TTableSetCase& c : cases) {
        const QString table = Path(c.Table);
        const QString base = QFileInfo(c.Table).completeBaseName();
        QStringList moved = c.Files;
        moved.replaceInStrings(base, QStringLiteral("MOVED"));
        const auto info = MakeFileInfo(c.ServerType, base);
        for (TTableFileSetStep step : {TTableFileSetStep::WorkFilesWritten, TTableFileSetStep::RecordWritten,
                                       TTableFileSetStep::TableRenamed, TTableFileSetStep::AllRenamed})
            for (const QString& use : uses) {
                const bool fresh = use.startsWith(QLatin1String("read a table new"));
                if ((use == u"empty" && !c.Empties) || (fresh && !c.NewToFolder))
                    continue;
                SCOPED_TRACE(testing::Message() << c.Name << ", step " << int(step) << ", " << use.toStdString());
                for (const QString& f : files())
                    QFile::remove(Path(f));
                if (!fresh)
                    c.Make(table);
                ASSERT_TRUE(WriteKilledAt(step, [&] { c.Write(table, Words[1]); })) << "not killed";
                const QString expected = step == TTableFileSetStep::WorkFilesWritten ? Words[0] : Words[1];
                auto object = Make(*info);
                if (use == u"read") {
                    EXPECT_EQ(c.Holds(table), expected);
                    EXPECT_EQ(files(), c.Files);
                } else if (use == u"write") {
                    c.Write(table, Words[2]);
                    EXPECT_EQ(c.Holds(table), Words[2]);
                    EXPECT_EQ(files(), c.Files);
                } else if (use == u"rename") {
                    EXPECT_TRUE(object->RenameTable("MOVED"));
                    EXPECT_EQ(files(), moved);
                    EXPECT_EQ(c.Holds(Path(moved.first())), expected);
                } else if (use == u"empty") {
                    EXPECT_TRUE(object->ClearTable());
                    EXPECT_EQ(files(), c.Files);
                    EXPECT_EQ(c.Holds(table), "none");
                } else if (use == u"drop") {
                    EXPECT_TRUE(object->DropTable(false));
                    EXPECT_EQ(files(), QStringList());
                } else {
                    const QString path = use == u"read a table new to the folder"
                                             ? table
                                             : FindLocalTableFile("FILES", base.toLower());
                    if (step == TTableFileSetStep::WorkFilesWritten) {
                        EXPECT_FALSE(Words.contains(c.Holds(path)));
                        EXPECT_EQ(files(), QStringList());
                    } else {
                        EXPECT_EQ(c.Holds(path), Words[1]);
                        EXPECT_EQ(files(), c.Files);
                    }
                }
            }
    }

    // A read here while a writer in another process is putting its set in
    // place (its work files named, its record not yet written): the read
    // leaves the writer's work files alone and sees the old set or the new
    // one, and the writer puts the new one in place.
    for (const TTableSetCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Name << ", read while the writer is stopped");
        const QString table = Path(c.Table);
        for (const QString& f : files())
            QFile::remove(Path(f));
        c.Make(table);
        QString read;
        EXPECT_TRUE(WriteWhileStopped([&] { c.Write(table, Words[1]); }, [&] { read = c.Holds(table); }))
            << "the write failed";
        EXPECT_TRUE(read == Words[0] || read == Words[1]) << read.toStdString();
        EXPECT_EQ(c.Holds(table), Words[1]);
        EXPECT_EQ(files(), c.Files);
    }

    // Where the folder makes no nameless files a writer's work file takes a
    // fresh name (".~NOTES.DB.new.0123abcd"), held by its writer while it
    // lives. What a killed writer of the user's left under such a name of
    // the set (a file nobody holds, or a link of his put there, which goes
    // itself) goes at the next use; a living writer's stays, another user's
    // too, and so does every name of another form.
    const TTableSetCase& c = cases.front();
    const QString table = Path(c.Table);
    for (const QString& f : files())
        QFile::remove(Path(f));
    c.Make(table);
    QTemporaryDir outside;
    const QString letter = QDir(outside.path()).filePath("letter.txt");
    WriteBytes(letter, "the user's letter");
    const struct {
        const char* Name;
        bool Gone;
    } left[] = {
        {".~NOTES.DB.new.0123abcd", true},  {".~NOTES.MB.new.89abcdef", true},   {".~notes.db.new.00000000", true},
        {".~NOTES.DB.new.0123abc", false},  {".~NOTES.DB.new.0123abcde", false}, {".~NOTES.DB.new.0123ABCD", false},
        {".~NOTES.DB.new.0123abcg", false}, {".~OTHER.DB.new.0123abcd", false},  {".~NOTES.DB.0123abcd", false},
        {"NOTES.DB.new.0123abcd", false},   {".~NOTES.DB.new2.0123abcd", true},
    };
    for (const auto& l : left)
        WriteBytes(Path(l.Name), "left");
    // Another user's file under such a name is his.
    const QString others = Path(".~NOTES.MB.new.00112233");
    WriteBytes(others, "another user's");
    ASSERT_EQ(::chown(QFile::encodeName(others).constData(), 4243, 4243), 0);
    const QString linked = Path(".~NOTES.MB.new.fedcba98");
    ASSERT_TRUE(QFile::link(letter, linked));
    const QString living = Path(".~NOTES.DB.new.11111111");
    WriteBytes(living, "a living writer's");
    QFile held(living);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(c.Holds(table), Words[0]);
    for (const auto& l : left)
        EXPECT_EQ(QFileInfo::exists(Path(l.Name)), !l.Gone) << l.Name;
    EXPECT_FALSE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(FileBytes(letter), "the user's letter");
    EXPECT_EQ(FileBytes(living), "a living writer's");
    EXPECT_EQ(FileBytes(others), "another user's");
    QFile::remove(others);

    // A write given up when no memory is left: its set ends while nothing
    // can be allocated, raising nothing, and the program goes on; the next
    // use removes the work file it left.
    for (const QString& f : files())
        QFile::remove(Path(f));
    c.Make(table);
    const TChildAnswer gaveUp = AnswerOfAChild([&] {
        TTableFileSet set(table, {QStringLiteral("MB"), QStringLiteral("PX")});
        const std::unique_ptr<TWholeFile> file = set.Open(table);
        file->Write("a table cut short");
        set.CommitFile(*file);
        return TakeAllMemory() ? QByteArray() : QByteArrayLiteral("no bound on memory here");
    });
    if (gaveUp.Answer.isEmpty()) {
        EXPECT_TRUE(gaveUp.ExitedNormally()) << "the child ended with status " << gaveUp.Status;
        EXPECT_EQ(c.Holds(table), Words[0]);
        EXPECT_EQ(files(), c.Files);
    }
}

namespace {

// How a test's link names its file: by a name relative to the link's
// folder, by its absolute name, or a file not there (a writer through the
// link would make it).
enum class TLinkKind { Relative, Absolute, ToNothing };

const char* LinkKindName(TLinkKind kind)
{
    switch (kind) {
    case TLinkKind::Relative: return "relative link";
    case TLinkKind::Absolute: return "absolute link";
    case TLinkKind::ToNothing: return "link to a missing file";
    }
    return "";
}

// A link at `at` to the file, which lies in another folder beside the link's.
bool PlantLink(const QString& file, const QString& at, TLinkKind kind)
{
    const QFileInfo target(file);
    const QString text = kind == TLinkKind::Relative
                             ? QStringLiteral("../") + target.dir().dirName() + u'/' + target.fileName()
                             : target.absoluteFilePath();
    return ::symlink(QFile::encodeName(text).constData(), QFile::encodeName(at).constData()) == 0;
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString WriteMessage(const std::function<void()>& write)
{
    try {
        write();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

// The rights of a file (the permission bits alone).
mode_t RightsOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

}  // namespace

// Links in a table's folder, each naming a file of a folder of the test's
// own: under a work name of the table's set, or standing as a file of the
// set. No writer of table files writes through one: a link under a work
// name goes, a table file or companion that is a link is replaced by the
// new file (with the rights of the file the link named), and the file a
// link names keeps its bytes and rights (or is never made). Files of the
// set written anew keep their rights, whatever the user's mask.
TEST_F(FileTables, ALinkInATablesFolderIsReplacedNeverWrittenThrough)
{
    std::vector<TTableSetCase> cases = TableSetCases();
    // The live dBase writers: a table made anew, and an existing one written
    // where it stands, record by record.
    cases.push_back({"dbase table made live", skDBase, "NOTES.DBF", {"NOTES.DBF", "NOTES.dbt"},
                     [](const QString& path) { WriteDbfNotes(path, Words[0], true); },
                     [](const QString& path, const QString& word) { WriteDbfNotes(path, word, false); },
                     DbfNotesWord});
    cases.push_back({"dbase table written in place", skDBase, "NOTES.DBF", {"NOTES.DBF", "NOTES.dbt"},
                     [](const QString& path) { WriteDbfNotes(path, Words[0], true); }, WriteDbfNotesInPlace,
                     DbfNotesWord});
    QTemporaryDir outside;
    const QByteArray letterBytes = QStringLiteral("Письмо, которое остаётся как было.\n").repeated(300).toUtf8();
    const QString letter = QDir(outside.path()).filePath("letter.txt");
    const QString missing = QDir(outside.path()).filePath("missing.txt");
    auto clear = [this, &outside] {
        for (const QString& folder : {dir.path(), outside.path()})
            for (const QString& entry : Entries(folder))
                QFile::remove(QDir(folder).filePath(entry));
    };

    for (const TTableSetCase& c : cases) {
        const QString table = Path(c.Table);
        for (const mode_t rights : {mode_t(0640), mode_t(0604), mode_t(0600)}) {
            SCOPED_TRACE(testing::Message() << c.Name << ", files of rights " << std::oct << rights);
            clear();
            c.Make(table);
            for (const QString& file : c.Files)
                ASSERT_EQ(::chmod(QFile::encodeName(Path(file)).constData(), rights), 0);
            EXPECT_EQ(WriteMessage([&] { c.Write(table, Words[1]); }), QString());
            EXPECT_EQ(c.Holds(table), Words[1]);
            for (const QString& file : c.Files)
                EXPECT_EQ(RightsOf(Path(file)), rights) << file.toStdString();
        }
        for (const QString& file : c.Files)
            for (const TLinkKind kind : {TLinkKind::Relative, TLinkKind::Absolute, TLinkKind::ToNothing}) {
                const QString work = file + QStringLiteral(".new");
                SCOPED_TRACE(testing::Message()
                             << c.Name << ", " << LinkKindName(kind) << " as " << work.toStdString());
                clear();
                c.Make(table);
                WriteBytes(letter, letterBytes);
                ASSERT_TRUE(PlantLink(kind == TLinkKind::ToNothing ? missing : letter, Path(work), kind));
                EXPECT_EQ(WriteMessage([&] { c.Write(table, Words[1]); }), QString());
                EXPECT_EQ(FileBytes(letter), letterBytes);
                EXPECT_FALSE(QFileInfo::exists(missing));
                EXPECT_EQ(Entries(dir.path()), c.Files);
                EXPECT_EQ(c.Holds(table), Words[1]);
            }
        for (const QString& file : c.Files)
            for (const TLinkKind kind : {TLinkKind::Relative, TLinkKind::Absolute}) {
                SCOPED_TRACE(testing::Message() << c.Name << ", " << file.toStdString() << " a " << LinkKindName(kind));
                clear();
                c.Make(table);
                const QString moved = QDir(outside.path()).filePath(file);
                ASSERT_TRUE(QFile::rename(Path(file), moved));
                ASSERT_EQ(::chmod(QFile::encodeName(moved).constData(), 0640), 0);
                const QByteArray before = FileBytes(moved);
                ASSERT_TRUE(PlantLink(moved, Path(file), kind));
                EXPECT_EQ(WriteMessage([&] { c.Write(table, Words[1]); }), QString());
                EXPECT_EQ(FileBytes(moved), before);
                EXPECT_EQ(RightsOf(moved), mode_t(0640));
                EXPECT_FALSE(QFileInfo(Path(file)).isSymLink());
                EXPECT_EQ(RightsOf(Path(file)), mode_t(0640));
                EXPECT_EQ(Entries(dir.path()), c.Files);
                EXPECT_EQ(c.Holds(table), Words[1]);
            }
    }

    // Under the name of the record of a set's renames: only a plain file is
    // a record. Anything else (a link, whatever it names, a pipe, a link to
    // one, an empty folder) is never read nor waited on: it goes, the entry
    // itself, and the table is used as it stands. A plain record that does
    // not read as one is refused, naming the table.
    const QString fifo = QDir(outside.path()).filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString recordLetter = QDir(outside.path()).filePath("record.txt");
    for (const TTableSetCase& c : TableSetCases()) {
        const QString table = Path(c.Table);
        const QString record = table + QStringLiteral(".set");
        const struct {
            const char* Name;
            std::function<bool()> Plant;
        } planted[] = {
            {"a link to a record", [&] { return QFile::link(recordLetter, record); }},
            {"a link to a missing file", [&] { return QFile::link(missing, record); }},
            {"a pipe", [&] { return ::mkfifo(QFile::encodeName(record).constData(), 0600) == 0; }},
            {"a link to a pipe", [&] { return QFile::link(fifo, record); }},
            {"an empty folder", [&] { return QDir().mkdir(record); }},
        };
        for (const auto& p : planted) {
            SCOPED_TRACE(testing::Message() << c.Name << ", " << p.Name << " as the record");
            for (const QString& entry : Entries(dir.path()))
                QFile::remove(Path(entry)) || QDir().rmdir(Path(entry));
            c.Make(table);
            // The record a write of the table's set would leave.
            QByteArray lines;
            for (const QString& file : c.Files)
                lines += (file + QStringLiteral(".new/") + file + u'\n').toUtf8();
            WriteBytes(recordLetter, lines);
            ASSERT_TRUE(p.Plant());
            EXPECT_EQ(c.Holds(table), Words[0]);
            EXPECT_EQ(Entries(dir.path()), c.Files);
            EXPECT_EQ(FileBytes(recordLetter), lines);
            EXPECT_EQ(WriteMessage([&] { c.Write(table, Words[1]); }), QString());
            EXPECT_EQ(c.Holds(table), Words[1]);
        }
        SCOPED_TRACE(testing::Message() << c.Name << ", a record that does not read as one");
        WriteBytes(record, "no record\n");
        const QString message = c.Holds(table);
        EXPECT_EQ(message, QStringLiteral("Файл %1 таблицы %2 поврежден").arg(record, table));
        ASSERT_TRUE(QFile::remove(record));
    }

    // A link another user planted in a folder shared by all, sticky or not,
    // under a work name of the set: it is never removed; the user is told
    // whose it is, and the set is written under the next work name.
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's link needs the superuser to plant it";
    QTemporaryDir place;
    QFile::setPermissions(place.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString shared = QDir(place.path()).filePath("shared");
    const QString theirs = QDir(place.path()).filePath("theirs");
    const QString theirLetter = QDir(theirs).filePath("letter.txt");
    constexpr uid_t Nobody = 65534;
    for (const TTableSetCase& c : TableSetCases())
        for (const QString& file : c.Files)
            for (const mode_t mode : {mode_t(0777), mode_t(01777)}) {
                const QString work = file + QStringLiteral(".new");
                const bool sticky = (mode & S_ISVTX) != 0;
                SCOPED_TRACE(testing::Message() << c.Name << ", " << work.toStdString() << " in a "
                                                << (sticky ? "sticky " : "") << "shared folder");
                QDir(shared).removeRecursively();
                QDir(theirs).removeRecursively();
                ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(theirs));
                ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), mode), 0);
                ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0777), 0);
                const QString table = QDir(shared).filePath(c.Table);
                c.Make(table);
                std::map<QString, QByteArray> before;
                for (const QString& entry : Entries(shared)) {
                    before[entry] = FileBytes(QDir(shared).filePath(entry));
                    ASSERT_EQ(::lchown(QFile::encodeName(QDir(shared).filePath(entry)).constData(), Nobody, Nobody), 0);
                }
                WriteBytes(theirLetter, letterBytes);
                ASSERT_EQ(::chmod(QFile::encodeName(theirLetter).constData(), 0666), 0);
                ASSERT_TRUE(PlantLink(theirLetter, QDir(shared).filePath(work), TLinkKind::Absolute));
                const TChildAnswer child = AnswerOfAChild([&] {
                    ::alarm(60);
                    if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                        return QByteArray("\x01no other user");
                    QStringList shown;
                    TMessageBoxPresenterScope presenter{[&](const TMessageBoxRequest& r) {
                        shown << r.text;
                        return IDOK;
                    }};
                    const QString failed = WriteMessage([&] { c.Write(table, Words[1]); });
                    return (failed + u'|' + shown.join(u'\n')).toUtf8();
                });
                ASSERT_TRUE(child.ExitedNormally()) << "the child ended with status " << child.Status;
                const QString message = QString::fromUtf8(child.Answer);
                EXPECT_EQ(FileBytes(theirLetter), letterBytes);
                EXPECT_TRUE(message.startsWith(u'|')) << message.toStdString();
                EXPECT_TRUE(message.contains(QDir(shared).filePath(work)) &&
                            message.contains(QStringLiteral("ссылка пользователя root")) &&
                            message.contains(QDir(shared).filePath(work) + u'2'))
                    << message.toStdString();
                QStringList left = c.Files;
                left << work;
                left.sort();
                EXPECT_EQ(Entries(shared), left);
                EXPECT_TRUE(QFileInfo(QDir(shared).filePath(work)).isSymLink());
                EXPECT_EQ(c.Holds(table), Words[1]);
            }
}

namespace {

// Another hand in a folder all may write: at a step of a set's write it
// moves the file found under a name of the set aside and puts an entry of
// its own there.
struct TPlanter {
    QString Folder;
    QString Aside;          // where the file found goes
    QString File;           // the file of the set whose name it takes
    int Order = 0;          // that file's place among the renames, the table's first
    TTableFileSetStep At = TTableFileSetStep::RecordWritten;
    int Checked = 0;        // work names seen checked so far
    bool Planted = false;
};
TPlanter Planter;
const QByteArray PlantedBytes = "another hand's entry";

void PlantUnder(const QString& name)
{
    const QString path = Planter.Folder + u'/' + name;
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(Planter.Aside).constData()) != 0)
        return;
    WriteBytes(path, PlantedBytes);
    Planter.Planted = true;
}

void PlantAtTheStep(TTableFileSetStep step)
{
    if (Planter.Planted || step != Planter.At)
        return;
    const QString work = Planter.File + QStringLiteral(".new");
    if (step == TTableFileSetStep::FileWritten) {
        // The fresh name a work file takes where files are made with names.
        for (const QString& entry : Entries(Planter.Folder))
            if (IsWorkTempOf(entry, work))
                PlantUnder(entry);
    } else if (step == TTableFileSetStep::RecordWritten) {
        PlantUnder(work);
    } else if (Planter.Checked++ == Planter.Order) {
        PlantUnder(work);
    }
}

}  // namespace

// An entry put by another hand under a name of a table's set while the set
// is written: under the fresh name a work file takes where files are made
// with names, under a work name before the set is put in place, or under
// it once it is seen to hold the set's file and before it is renamed. The
// set puts in place only the files it wrote: the entry is never taken for
// a file of the set, and the write is told failed, naming the file and the
// table, unless the set's own file could still go in place; then the files
// of the set already in place go back, and the old set stands. Nothing of
// the write stays behind after the next use.
TEST_F(FileTables, AnEntryPutUnderANameOfTheSetIsNeverTakenForAFileOfIt)
{
    QTemporaryDir outside;
    Planter.Folder = dir.path();
    Planter.Aside = QDir(outside.path()).filePath("aside");
    TableFileSetStepHook = PlantAtTheStep;
    const auto noHook = qScopeGuard([] {
        TableFileSetStepHook = nullptr;
        NamelessWorkFiles = true;
    });
    for (const TTableSetCase& c : TableSetCases())
        for (const bool nameless : {true, false})
            for (const QString& file : c.Files)
                for (const TTableFileSetStep at : {TTableFileSetStep::FileWritten, TTableFileSetStep::RecordWritten,
                                                   TTableFileSetStep::WorkNameChecked}) {
                    if (at == TTableFileSetStep::FileWritten && nameless)
                        continue;  // a nameless work file has no name to take
                    SCOPED_TRACE(testing::Message() << c.Name << ", " << file.toStdString() << ", step " << int(at)
                                                    << (nameless ? "" : ", work files with names"));
                    const QString table = Path(c.Table);
                    for (const QString& entry : Entries(dir.path()))
                        QFile::remove(Path(entry));
                    QFile::remove(Planter.Aside);
                    c.Make(table);
                    NamelessWorkFiles = nameless;
                    Planter.File = file;
                    Planter.Order = file == c.Table ? 0 : 1;
                    Planter.At = at;
                    Planter.Checked = 0;
                    Planter.Planted = false;
                    const QString message = WriteMessage([&] { c.Write(table, Words[1]); });
                    NamelessWorkFiles = true;
                    ASSERT_TRUE(Planter.Planted) << "nothing planted";
                    if (at == TTableFileSetStep::FileWritten) {
                        // Linked by its descriptor, the set's own file took the work name.
                        EXPECT_EQ(message, QString());
                        EXPECT_EQ(c.Holds(table), Words[1]);
                    } else {
                        EXPECT_EQ(message, SetFailedText(table, Path(file), SwappedFileText()));
                        EXPECT_EQ(c.Holds(table), Words[0]) << "the old set stands";
                    }
                    EXPECT_EQ(Entries(dir.path()), c.Files);
                    for (const QString& f : c.Files)
                        EXPECT_NE(FileBytes(Path(f)), PlantedBytes) << f.toStdString();
                }
}

namespace {

// What another user does, in a folder all may write, once the table's new
// file is in place and its old file waits under the work name: the next
// file's work file goes aside with an entry of its own in its place (the
// set then fails and goes back), and the old file is left, or taken aside
// with nothing, a file or a folder of its own left under its work name.
enum class TOldFile { Left, Taken, FileInstead, FolderInstead };

struct TOldFileTaker {
    int Ask = -1, Done = -1;  // the taker's pipes: asked to act, and done
    bool Asked = false;
};
TOldFileTaker OldFileTaker;

void TakeAtTheTableRenamed(TTableFileSetStep step)
{
    if (OldFileTaker.Asked || step != TTableFileSetStep::TableRenamed)
        return;
    OldFileTaker.Asked = true;
    char byte = 1;
    if (::write(OldFileTaker.Ask, &byte, 1) == 1)
        (void)!::read(OldFileTaker.Done, &byte, 1);
}

// The taker's side, in a process of the other user: the names in the shared
// folder, a folder of its own to take files into.
void TakeTheOldFile(int ask, int done, const QString& table, const QString& next, const QString& aside, TOldFile how)
{
    char byte = 0;
    if (::read(ask, &byte, 1) != 1)
        ::_exit(3);
    const QByteArray work = QFile::encodeName(table + QStringLiteral(".new"));
    const QByteArray nextWork = QFile::encodeName(next + QStringLiteral(".new"));
    (void)!::rename(nextWork.constData(), QFile::encodeName(aside + QStringLiteral("/next")).constData());
    WriteBytes(QFile::decodeName(nextWork), PlantedBytes);
    if (how != TOldFile::Left) {
        (void)!::rename(work.constData(), QFile::encodeName(aside + QStringLiteral("/old")).constData());
        if (how == TOldFile::FileInstead)
            WriteBytes(QFile::decodeName(work), PlantedBytes);
        else if (how == TOldFile::FolderInstead)
            (void)!::mkdir(work.constData(), 0777);
    }
    (void)!::write(done, &byte, 1);
    ::_exit(0);
}

}  // namespace

// A set that fails once its table is in place goes back only to the very
// old files: another user in a folder all may write takes the old table
// from its work name (leaving nothing, a file or a folder there) while the
// next file's work file is swapped. The old table is never replaced by what
// stands under its work name: the new set, written whole, stays, the
// message saying another hand removed the old files, and the table reads as
// the new word at once. With the old file left, the old set stands.
TEST_F(FileTables, ASetThatFailsGoesBackOnlyToTheVeryOldFilesElseTheNewSetStaysWhole)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "other users are needed";
    constexpr uid_t Writer = 4242, Taker = 65534;
    QTemporaryDir place;
    ASSERT_EQ(::chmod(QFile::encodeName(place.path()).constData(), 0755), 0);
    const QString shared = QDir(place.path()).filePath("shared");
    const QString aside = QDir(place.path()).filePath("aside");
    const struct {
        const char* What;
        TOldFile How;
    } ways[] = {{"the old file left", TOldFile::Left},
                {"the old file taken", TOldFile::Taken},
                {"a file put instead of the old one", TOldFile::FileInstead},
                {"a folder put instead of the old one", TOldFile::FolderInstead}};
    for (const TTableSetCase& c : TableSetCases()) {
        if (c.Files.size() < 2)
            continue;
        for (const auto& way : ways) {
            SCOPED_TRACE(testing::Message() << c.Name << ", " << way.What);
            QDir(shared).removeRecursively();
            QDir(aside).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(aside));
            ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
            ASSERT_EQ(::chown(QFile::encodeName(aside).constData(), Taker, Taker), 0);
            const QString table = QDir(shared).filePath(c.Table);
            const QString next = QDir(shared).filePath(c.Files.at(1));
            const TChildAnswer made = AnswerOfAChild([&] {
                if (::setgid(Writer) != 0 || ::setuid(Writer) != 0)
                    return QByteArray("no user");
                c.Make(table);
                return QByteArray("made");
            });
            ASSERT_EQ(made.Answer, QByteArray("made"));
            int ask[2], done[2];
            ASSERT_EQ(::pipe(ask), 0);
            ASSERT_EQ(::pipe(done), 0);
            const pid_t taker = ::fork();
            ASSERT_GE(taker, 0);
            if (taker == 0) {
                ::alarm(60);
                if (::setgid(Taker) != 0 || ::setuid(Taker) != 0)
                    ::_exit(2);
                TakeTheOldFile(ask[0], done[1], table, next, aside, way.How);
            }
            const TChildAnswer writer = AnswerOfAChild([&] {
                ::alarm(60);
                if (::setgid(Writer) != 0 || ::setuid(Writer) != 0)
                    return QByteArray("no user");
                OldFileTaker = {ask[1], done[0], false};
                TableFileSetStepHook = TakeAtTheTableRenamed;
                const QString message = WriteMessage([&] { c.Write(table, Words[1]); });
                TableFileSetStepHook = nullptr;
                return (OldFileTaker.Asked ? message : QStringLiteral("never asked")).toUtf8() + '\0' +
                       c.Holds(table).toUtf8();
            });
            for (const int fd : {ask[0], ask[1], done[0], done[1]})
                ::close(fd);
            int status = 0;
            ::waitpid(taker, &status, 0);
            ASSERT_TRUE(writer.ExitedNormally()) << "the writer ended with status " << writer.Status;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the taker ended with status " << status;
            const QList<QByteArray> answer = writer.Answer.split('\0');
            ASSERT_EQ(answer.size(), 2) << writer.Answer.toStdString();
            const QString message = QString::fromUtf8(answer.at(0));
            const QString swapped = SetFailedText(table, next, SwappedFileText());
            if (way.How == TOldFile::Left) {
                EXPECT_EQ(message, swapped);
                EXPECT_EQ(QString::fromUtf8(answer.at(1)), Words[0]) << "the old set stands";
            } else {
                EXPECT_TRUE(message.startsWith(swapped + u'\n') &&
                            message.contains(QStringLiteral("удалены другим пользователем или программой")) &&
                            message.endsWith(QStringLiteral("таблица оставлена с новыми файлами, записанными целиком.")))
                    << message.toStdString();
                EXPECT_EQ(QString::fromUtf8(answer.at(1)), Words[1]) << "the new set stays whole";
            }
            // What the other user put under the work names is his, and stays.
            QStringList left = c.Files;
            left << QFileInfo(next).fileName() + QStringLiteral(".new");
            if (way.How == TOldFile::FileInstead || way.How == TOldFile::FolderInstead)
                left << c.Table + QStringLiteral(".new");
            left.sort();
            EXPECT_EQ(Entries(shared), left);
            EXPECT_EQ(FileBytes(next + QStringLiteral(".new")), PlantedBytes);
            for (const QString& f : c.Files)
                EXPECT_NE(FileBytes(QDir(shared).filePath(f)), PlantedBytes) << f.toStdString();
            EXPECT_EQ(c.Holds(table), way.How == TOldFile::Left ? Words[0] : Words[1]) << "read by another use";
        }
    }
}

namespace {

// Another hand in a folder all may write: once the files of a set are named,
// it removes the work file of one of them and puts a pipe of its own under
// the work name, first trying for the number the system gave the removed
// file (a number freed goes to the next file made).
struct TNumberTaker {
    QString Folder;
    QString Work;
    bool Done = false;
    bool SameNumber = false;  // the pipe got the removed file's number
};
TNumberTaker Taker;

void TakeTheNumber(TTableFileSetStep step)
{
    if (Taker.Done || step != TTableFileSetStep::WorkFilesWritten)
        return;
    Taker.Done = true;
    const QByteArray work = QFile::encodeName(Taker.Work);
    struct stat st {};
    if (::lstat(work.constData(), &st) != 0 || ::unlink(work.constData()) != 0)
        return;
    std::vector<QByteArray> probes;
    for (int i = 0; i < 2000 && !Taker.SameNumber; ++i) {
        probes.push_back(QFile::encodeName(Taker.Folder + QStringLiteral("/probe%1").arg(i)));
        struct stat made {};
        if (::mkfifo(probes.back().constData(), 0666) != 0 || ::lstat(probes.back().constData(), &made) != 0)
            break;
        Taker.SameNumber = made.st_ino == st.st_ino && made.st_dev == st.st_dev;
    }
    if (!probes.empty() && ::rename(probes.back().constData(), work.constData()) == 0)
        probes.pop_back();
    for (const QByteArray& probe : probes)
        ::unlink(probe.constData());
}

}  // namespace

// A file of a set is known by its device and number only while the set
// holds it open: another hand that removes a work file once it is named and
// puts a pipe of its own there, under the very number the system freed
// where it can, never has its pipe taken for the file written. The write is
// told failed, naming the file, and the next use finds no pipe in place of
// a file of the table.
TEST_F(FileTables, AWorkFileRemovedByAnotherHandIsNeverMistakenForTheFileThatTakesItsNumber)
{
    TableFileSetStepHook = TakeTheNumber;
    const auto noHook = qScopeGuard([] { TableFileSetStepHook = nullptr; });
    int sameNumbers = 0, runs = 0;
    for (const TTableSetCase& c : TableSetCases())
        for (const QString& file : c.Files) {
            SCOPED_TRACE(testing::Message() << c.Name << ", " << file.toStdString());
            const QString table = Path(c.Table);
            for (const QString& entry : Entries(dir.path()))
                QFile::remove(Path(entry));
            c.Make(table);
            Taker = {dir.path(), Path(file) + QStringLiteral(".new")};
            const QString message = WriteMessage([&] { c.Write(table, Words[1]); });
            ASSERT_TRUE(Taker.Done) << "nothing taken";
            ++runs;
            sameNumbers += Taker.SameNumber;
            EXPECT_EQ(message, SetFailedText(table, Path(file), SwappedFileText()));
            // Read in a child: a pipe taken for a file of the table would hold a reader.
            const TChildAnswer read = AnswerOfAChild([&] {
                ::alarm(20);
                return c.Holds(table).toUtf8();
            });
            EXPECT_EQ(read.Answer, Words[0].toUtf8()) << "the old set stands; the reader ended with status "
                                                      << read.Status;
            for (const QString& entry : Entries(dir.path())) {
                struct stat st {};
                ASSERT_EQ(::lstat(QFile::encodeName(Path(entry)).constData(), &st), 0);
                EXPECT_TRUE(S_ISREG(st.st_mode)) << entry.toStdString() << " is no plain file";
            }
            EXPECT_EQ(Entries(dir.path()), c.Files);
        }
    std::cout << "[ figures  ] " << sameNumbers << " of " << runs
              << " pipes got the number of a file of the set (none while the set holds its files)\n";
}

// The record of a set's renames tells the next use what to put in place of
// the table: it is obeyed only when those who may write the table alone can
// have made it. In a folder all may write, another user's record naming
// that user's own file as the table's new one is never obeyed (nor read),
// nor removed, nor is his file: the table is used as it stands. A record of the table's
// writers whose work name holds what its writer never wrote there (a pipe, a
// link, a folder, another user's file) is not finished: the use says which
// entry holds what, and never calls the table or its file damaged.
TEST_F(FileTables, ARecordIsObeyedOnlyWhenTheTablesWritersAloneCanHaveMadeIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user is needed";
    constexpr uid_t Nobody = 65534;
    QTemporaryDir place;
    ASSERT_EQ(::chmod(QFile::encodeName(place.path()).constData(), 0755), 0);
    const QString shared = QDir(place.path()).filePath("shared");
    const QString aside = QDir(place.path()).filePath("aside");
    for (const TTableSetCase& c : TableSetCases()) {
        const QString table = QDir(shared).filePath(c.Table);
        const QString record = table + QStringLiteral(".set");
        // The set's files as the other user would have them, written aside.
        QDir(aside).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(aside));
        c.Make(QDir(aside).filePath(c.Table));
        c.Write(QDir(aside).filePath(c.Table), Words[2]);
        QByteArray lines;
        for (const QString& file : c.Files)
            lines += (file + QStringLiteral(".new/") + file + u'\n').toUtf8();

        const struct {
            const char* Name;
            bool TheirRecord;  // else one of the table's writers'
            std::function<bool(const QString& work, const QString& file)> Plant;  // as the other user
            const char* Found;  // what the use names, for a writer's record
        } cases[] = {
            {"their record and their files", true,
             [&](const QString& work, const QString& file) {
                 return QFile::copy(QDir(aside).filePath(file), work);
             },
             nullptr},
            {"a pipe", false,
             [](const QString& work, const QString&) { return ::mkfifo(QFile::encodeName(work).constData(), 0666) == 0; },
             "канал"},
            {"a link to their file", false,
             [&](const QString& work, const QString& file) { return QFile::link(QDir(aside).filePath(file), work); },
             "ссылка"},
            {"a folder", false, [](const QString& work, const QString&) { return QDir().mkdir(work); }, "папка"},
            {"their file", false,
             [&](const QString& work, const QString& file) {
                 return QFile::copy(QDir(aside).filePath(file), work);
             },
             "файл другого пользователя"},
        };
        for (const auto& p : cases) {
            SCOPED_TRACE(testing::Message() << c.Name << ", " << p.Name);
            QDir(shared).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(shared));
            ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
            c.Make(table);
            std::map<QString, QByteArray> before;
            for (const QString& file : c.Files)
                before[file] = FileBytes(QDir(shared).filePath(file));
            if (!p.TheirRecord)
                WriteBytes(record, lines);
            const TChildAnswer planted = AnswerOfAChild([&] {
                if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                    return QByteArray("no other user");
                if (p.TheirRecord) {
                    QFile out(record);
                    if (!out.open(QIODevice::WriteOnly) || out.write(lines) != lines.size())
                        return QByteArray("no record");
                }
                for (const QString& file : c.Files)
                    if (!p.Plant(QDir(shared).filePath(file) + QStringLiteral(".new"), file))
                        return QByteArray("not planted");
                return QByteArray("planted");
            });
            ASSERT_EQ(planted.Answer, QByteArray("planted"));
            const QString holds = c.Holds(table);
            if (p.TheirRecord) {
                EXPECT_EQ(holds, Words[0]);
                QStringList theirs = c.Files;
                theirs << QFileInfo(record).fileName();
                for (const QString& file : c.Files)
                    theirs << file + QStringLiteral(".new");
                theirs.sort();
                EXPECT_EQ(Entries(shared), theirs) << "another user's entries stay";
            } else {
                EXPECT_EQ(holds, QStringLiteral("Не удалось завершить запись таблицы %1:\nпод рабочим именем \"%2\" "
                                                "лежит %3, а не файл, записанный для таблицы.")
                                     .arg(table, table + QStringLiteral(".new"), QString::fromUtf8(p.Found)));
                EXPECT_TRUE(QFileInfo::exists(record)) << "left for its writer";
            }
            for (const auto& [file, bytes] : before)
                EXPECT_EQ(FileBytes(QDir(shared).filePath(file)), bytes) << file.toStdString();
        }
    }
}

namespace {

// Another user in a folder all may write puts, over and over, links (to a
// pipe, to a device, to the table, to nothing), pipes and folders under the
// work names of a table's set, and under its record's name those or a plain
// record of its own naming the work names; on every fourth round it first
// removes what stands there. Runs until it is killed.
[[noreturn]] void PlantForever(const QString& folder, const QStringList& works, const QString& record,
                               const QString& table, const QString& pipe)
{
    const QByteArray recordLines = (QFileInfo(table).fileName() + QStringLiteral(".new/") +
                                    QFileInfo(table).fileName() + u'\n')
                                       .toUtf8();
    for (unsigned round = 0;; ++round) {
        QStringList names = works;
        names << record;
        for (const QString& name : names) {
            const QByteArray at = QFile::encodeName(QDir(folder).filePath(name));
            if (round % 4 == 0) {
                ::unlink(at.constData());
                ::rmdir(at.constData());
            }
            switch ((round + unsigned(names.indexOf(name))) % (name == record ? 7 : 6)) {
            case 0: (void)!::symlink(QFile::encodeName(pipe).constData(), at.constData()); break;
            case 1: (void)!::mkfifo(at.constData(), 0666); break;
            case 2: (void)!::mkdir(at.constData(), 0777); break;
            case 3: (void)!::symlink("/dev/zero", at.constData()); break;
            case 4: (void)!::symlink(QFile::encodeName(table).constData(), at.constData()); break;
            case 5: (void)!::symlink("nothing", at.constData()); break;
            case 6: {
                const int fd = ::open(at.constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                if (fd >= 0) {
                    (void)!::write(fd, recordLines.constData(), size_t(recordLines.size()));
                    ::close(fd);
                }
                break;
            }
            }
        }
        ::usleep(1000);
    }
}

}  // namespace

// A user writes a table's set over and over in a folder all may write (not
// sticky) while another user keeps putting entries under the set's work and
// record names (PlantForever), and reads the table right after each write.
// Every write told done is read back as written; no read calls the table or
// a file of it damaged, nor fails to read a header, for an entry put there;
// a write told failed leaves a table that reads as one of the words.
TEST_F(FileTables, WritesInAFolderAnotherUserKeepsPlantingIntoAreTrueToTheirWord)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "other users are needed";
    constexpr uid_t Writer = 4242, Planter = 65534;
    QTemporaryDir place;
    ASSERT_EQ(::chmod(QFile::encodeName(place.path()).constData(), 0755), 0);
    const QString shared = QDir(place.path()).filePath("shared");
    const QString pipe = QDir(place.path()).filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    int done = 0, failed = 0;
    for (const TTableSetCase& c : TableSetCases()) {
        SCOPED_TRACE(c.Name);
        QDir(shared).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
        const QString table = QDir(shared).filePath(c.Table);
        QStringList works;
        for (const QString& file : c.Files)
            works << file + QStringLiteral(".new");
        const TChildAnswer made = AnswerOfAChild([&] {
            if (::setgid(Writer) != 0 || ::setuid(Writer) != 0)
                return QByteArray("no user");
            c.Make(table);
            return QByteArray("made");
        });
        ASSERT_EQ(made.Answer, QByteArray("made"));
        const pid_t planter = ::fork();
        ASSERT_GE(planter, 0);
        if (planter == 0) {
            ::alarm(120);
            if (::setgid(Planter) != 0 || ::setuid(Planter) != 0)
                ::_exit(2);
            PlantForever(shared, works, c.Table + QStringLiteral(".set"), table, pipe);
        }
        const TChildAnswer writer = AnswerOfAChild([&] {
            ::alarm(60);
            if (::setgid(Writer) != 0 || ::setuid(Writer) != 0)
                return QByteArray("no user");
            QStringList out;
            for (int i = 0; i < 25; ++i) {
                const QString word = Words[1 + i % 2];
                const QString message = WriteMessage([&] { c.Write(table, word); });
                const QString holds = c.Holds(table);
                if (message.isEmpty() && holds != word)
                    out << QStringLiteral("written %1, read: %2").arg(word, holds);
                if (holds.contains(QStringLiteral("поврежд")) || holds.contains(QStringLiteral("заголовка")))
                    out << QStringLiteral("read: ") + holds;
                if (!message.isEmpty() && !Words.contains(holds) && !holds.contains(QStringLiteral("рабочим именем")))
                    out << QStringLiteral("failed: %1; read: %2").arg(message, holds);
                out << (message.isEmpty() ? QStringLiteral("done") : QStringLiteral("failed"));
            }
            return out.join(QLatin1Char('\n')).toUtf8();
        });
        ::kill(planter, SIGKILL);
        ::waitpid(planter, nullptr, 0);
        ASSERT_TRUE(writer.ExitedNormally()) << "the writer ended with status " << writer.Status;
        QStringList lines = QString::fromUtf8(writer.Answer).split(QLatin1Char('\n'));
        done += int(lines.removeAll(QStringLiteral("done")));
        failed += int(lines.removeAll(QStringLiteral("failed")));
        EXPECT_EQ(lines, QStringList());
    }
    std::cout << "[ figures  ] " << done << " writes done, " << failed << " told failed\n";
}

// A table that is a link to a fifo (the test's own) is refused before it is
// read or written: nothing waits for a writer of the fifo.
TEST_F(FileTables, AParadoxTableThatIsALinkToAFifoIsRefusedBeforeAnyRead)
{
    const QString fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString table = Path("T.DB");
    ASSERT_TRUE(QFile::link(fifo, table));
    const std::vector<TParadoxFieldDef> fields{{"ID", pxfLong, 4}, {"NOTE", pxfMemoBLOb, 15}};
    const std::vector<std::pair<const char*, std::function<void()>>> uses = {
        {"read", [&] { TParadoxTable t(table); }},
        {"fields", [&] { ReadParadoxFields(table); }},
        {"maximum", [&] {
             qint64 v = 0;
             MaxParadoxInteger(table, "ID", v);
         }},
        {"write with memos", [&] { WriteParadoxTable(table, fields, {{1, QString(100, u'x')}}, 866); }},
        {"create", [&] { CreateParadoxTable(table, {"A"}, {10}, {}); }},
        {"add a column", [&] { AddParadoxAlphaField(table, "B", 10); }},
        {"retype", [&] { RetypeParadoxFields(table, fields); }},
        {"empty", [&] { EmptyParadoxTable(table); }},
        {"primary index", [&] { WriteParadoxPrimaryIndex(table, 1); }},
        {"drop the primary index", [&] { DropParadoxPrimaryIndex(table); }},
    };
    for (const auto& [name, run] : uses) {
        SCOPED_TRACE(name);
        const TChildAnswer child = AnswerOfAChild([&] {
            ::alarm(20);  // a reader waiting on the fifo fails here
            QString message;
            try {
                run();
            } catch (const Exception& e) {
                message = e.Message();
            }
            return message.toUtf8();
        });
        EXPECT_TRUE(child.ExitedNormally()) << "the child ended with status " << child.Status;
        const QString message = QString::fromUtf8(child.Answer);
        EXPECT_TRUE(message.contains(QStringLiteral("Это канал, а не файл.")) && message.contains(table))
            << message.toStdString();
    }
    EXPECT_EQ(QFileInfo(table).symLinkTarget(), fifo);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name),
              QStringList({"T.DB", "fifo"}));

    // A table of memos whose blob file is the fifo, or a link to it: the
    // blob file is refused before it is opened.
    const QString memoTable = Path("M.DB");
    const QString blobs = Path("M.MB");
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "the blob file is a link to a fifo" : "the blob file is a fifo");
        WriteParadoxTable(memoTable, fields, {{1, QString(100, u'x')}}, 866);
        ASSERT_TRUE(QFile::remove(blobs));
        if (link)
            ASSERT_TRUE(QFile::link(fifo, blobs));
        else
            ASSERT_EQ(::mkfifo(QFile::encodeName(blobs).constData(), 0600), 0);
        const TChildAnswer child = AnswerOfAChild([&] {
            ::alarm(20);
            try {
                TParadoxTable t(memoTable);
            } catch (const Exception& e) {
                return e.Message().toUtf8();
            }
            return QByteArray("read");
        });
        EXPECT_TRUE(child.ExitedNormally()) << "the child ended with status " << child.Status;
        const QString message = QString::fromUtf8(child.Answer);
        EXPECT_EQ(message, blobs + QStringLiteral(": Это канал, а не файл.")) << message.toStdString();
        ASSERT_TRUE(QFile::remove(blobs));
    }
}

// What stands under the name of a table's file (a Paradox table, its blob
// file, its primary index, a dBase table, its memo file) is looked at once
// it is opened: a pipe, a link to one, a device or a folder is refused by
// every opening at once, naming the file, and nothing waits on a pipe.
TEST_F(FileTables, EveryOpeningOfATableFileRefusesWhatIsNoPlainFile)
{
    QTemporaryDir outside;
    const QString fifo = QDir(outside.path()).filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = QStringLiteral("Это устройство, а не файл.");
    const QString pipe = QStringLiteral("Это канал, а не файл.");
    const QString folder = QStringLiteral("Это папка, а не файл.");
    const struct {
        const char* Name;
        std::function<bool(const QString& at)> Plant;
        const QString& Cause;
    } kinds[] = {
        {"a pipe", [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; }, pipe},
        {"a link to a pipe", [&](const QString& at) { return QFile::link(fifo, at); }, pipe},
        {"a device", [](const QString& at) {
             return ::mknod(QFile::encodeName(at).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
         }, device},
        {"a folder", [](const QString& at) { return QDir().mkdir(at); }, folder},
    };
    const std::vector<TParadoxFieldDef> memoFields{{"ID", pxfLong, 4}, {"NOTE", pxfMemoBLOb, 15}};
    const struct {
        const char* Name;
        const char* File;                       // the name something else stands under
        std::function<void()> Make;             // the files beside it
        std::function<void()> Open;
    } openings[] = {
        {"a paradox table read", "T.DB", [] {}, [&] { TParadoxTable t(Path("T.DB")); }},
        {"a paradox table's fields", "T.DB", [] {}, [&] { ReadParadoxFields(Path("T.DB")); }},
        {"a primary index's fields", "T.PX", [] {}, [&] { ReadParadoxFields(Path("T.PX")); }},
        {"a paradox blob file", "M.MB",
         [&] { WriteParadoxTable(Path("M.DB"), memoFields, {{1, QString(100, u'x')}}, 866); },
         [&] { TParadoxTable t(Path("M.DB")); }},
        {"a dbase table's columns", "T.DBF", [] {}, [&] { ReadDbfColumns(Path("T.DBF")); }},
        {"a dbase table opened to be added to", "T.DBF", [] {},
         [&] {
             TDBFTable t;
             t.Folder = dir.path() + u'/';
             t.TableName = "T.DBF";
             t.OpenTable(true);
         }},
        {"a dbase table made", "T.DBF", [] {},
         [&] {
             TDBFTable t;
             t.Folder = dir.path() + u'/';
             t.TableName = "T.DBF";
             t.AddFieldDef(Descriptor("A", 'C', 5).constData());
             t.CreateTable();
         }},
        {"a dbase table's header changed", "T.DBF", [] {}, [&] {
             const int fd = OpenDbfToChange(Path("T.DBF"));
             if (fd >= 0)
                 ::close(fd);
         }},
        {"a dbase memo file", "N.dbt", [&] { WriteDbfNotes(Path("N.DBF"), Words[0], true); },
         [&] {
             TDBFTable t;
             t.Folder = dir.path() + u'/';
             t.TableName = "N.DBF";
             t.OpenTable(true);
         }},
    };
    for (const auto& o : openings)
        for (const auto& k : kinds) {
            SCOPED_TRACE(testing::Message() << o.Name << ", " << k.Name);
            for (const QString& entry : Entries(dir.path()))
                QFile::remove(Path(entry)) || QDir().rmdir(Path(entry));
            o.Make();
            const QString at = Path(QString::fromLatin1(o.File));
            QFile::remove(at);
            if (!k.Plant(at)) {
                std::cout << "[ SKIPPED  ] " << o.Name << ", " << k.Name << ": cannot be made here\n";
                continue;
            }
            const TChildAnswer child = AnswerOfAChild([&] {
                ::alarm(20);  // an opening waiting on the pipe fails here
                return WriteMessage(o.Open).toUtf8();
            });
            EXPECT_TRUE(child.ExitedNormally()) << "the child ended with status " << child.Status;
            const QString message = QString::fromUtf8(child.Answer);
            EXPECT_TRUE(message.contains(at) && message.contains(k.Cause)) << message.toStdString();
            const QFileInfo standing(at);
            EXPECT_TRUE(standing.exists() || standing.isSymLink()) << "what stood there stays";
        }
}

TEST_F(FileTables, DropClearAndRenameWorkOnTheFileSet)
{
    auto info = MakeFileInfo(skDBase, "T1");
    AddField(*info, {"NOTE", 4, 133});
    auto object = Make(*info);
    ASSERT_TRUE(object->CreateTable(false, false, false, 0));
    {
        TDBFTable t;
        t.Folder = dir.path() + u'/';
        t.TableName = "T1.DBF";
        t.OpenTable(true);
        TOneRowSet row({{"NOTE", ftMemo, 0, QStringLiteral("текст")}});
        t.SetFieldValue("NOTE", row.Field(0));
        t.Post();
        t.CloseTable();
    }
    WriteBytes(Path("T1.MDX"), "index");
    EXPECT_TRUE(object->ClearTable());
    EXPECT_EQ(U32At(FileBytes(Path("T1.DBF")), 4), 0u);
    EXPECT_EQ(FileBytes(Path("T1.dbt")).size(), 1024);

    EXPECT_TRUE(object->RenameTable("T2"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), QStringList({"T2.DBF", "T2.MDX", "T2.dbt"}));
    EXPECT_THROW(object->RenameTable("../T3"), Exception);

    object->WorkTableName = "T2";
    EXPECT_TRUE(object->DropTable(false));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_THROW(object->DropTable(false), EServerError) << "a missing table fails like an engine's drop";
}

TEST_F(FileTables, TheDBaseProductionIndexIsResetOnceAndParadoxReportsTheCode)
{
    auto info = MakeFileInfo(skDBase, "IX");
    auto object = Make(*info);
    ASSERT_TRUE(object->CreateTable(false, false, false, 0));
    QByteArray header = FileBytes(Path("IX.DBF"));
    header[28] = 1;
    WriteBytes(Path("IX.DBF"), header);
    WriteBytes(Path("IX.MDX"), "m");
    WriteBytes(Path("IX.cdx"), "c");
    auto* fs = static_cast<TFSStoredObject*>(object.get());
    std::vector<int> answers{9997, 0};
    int calls = 0;
    fs->AddIndexCall = [&](const QString& path, const TTblIndex&) {
        EXPECT_EQ(QFileInfo(path).fileName(), "IX.DBF");
        return answers.at(size_t(calls++));
    };
    TTblIndex index;
    index.IndexName = "BYNAME";
    EXPECT_TRUE(object->CreateIndex(&index, false));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(FileBytes(Path("IX.DBF"))[28], '\0');
    EXPECT_FALSE(QFile::exists(Path("IX.MDX")));
    EXPECT_FALSE(QFile::exists(Path("IX.cdx")));

    // A table that is a link is replaced by a copy of the file it names, and
    // the flag is reset in the copy: the file named keeps its bytes.
    for (const TLinkKind kind : {TLinkKind::Relative, TLinkKind::Absolute}) {
        SCOPED_TRACE(LinkKindName(kind));
        QTemporaryDir outside;
        const QString named = QDir(outside.path()).filePath("IX.DBF");
        ASSERT_TRUE(QFile::rename(Path("IX.DBF"), named));
        WriteBytes(named, header);
        ASSERT_TRUE(PlantLink(named, Path("IX.DBF"), kind));
        answers = {9997, 0};
        calls = 0;
        EXPECT_TRUE(object->CreateIndex(&index, false));
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(FileBytes(named), header);
        EXPECT_FALSE(QFileInfo(Path("IX.DBF")).isSymLink());
        const QByteArray reset = FileBytes(Path("IX.DBF"));
        EXPECT_EQ(reset.mid(0, 28) + reset.mid(29), header.mid(0, 28) + header.mid(29));
        EXPECT_EQ(reset[28], '\0');
    }

    answers = {9997, 9997};
    calls = 0;
    try {
        object->CreateIndex(&index, false);
        ADD_FAILURE() << "a second 9997 decides";
    } catch (const EServerError& e) {
        EXPECT_TRUE(e.Message().startsWith("Ошибка создания индекса 'BYNAME':\n")) << e.Message().toStdString();
    }
    EXPECT_EQ(calls, 2);

    auto pxInfo = MakeFileInfo(skParadox, "PX");
    auto px = Make(*pxInfo);
    ASSERT_TRUE(px->CreateTable(false, false, false, 0));
    calls = 0;
    static_cast<TFSStoredObject*>(px.get())->AddIndexCall = [&](const QString&, const TTblIndex&) {
        ++calls;
        return 9997;
    };
    px->SetModes(0x04 | 0x10);
    EXPECT_TRUE(px->CreateIndex(&index, false)) << "silent and skippable: the failure may be passed over";
    EXPECT_EQ(calls, 1) << "Paradox reports the code at once";

    // Without a replaced call nothing is built, and the protocol says so.
    TDBaseStoredObject plain(info.get(), false);
    plain.SetInitModes(0x400);
    EXPECT_TRUE(plain.CreateIndex(&index, false));
    ASSERT_EQ(plain.Protocol.size(), 1);
    EXPECT_TRUE(plain.Protocol.at(0).startsWith("Индекс 'BYNAME' таблицы IX.DBF не построен"));
    TDBaseStoredObject noAlias(nullptr, true);
    noAlias.SetInitModes(0x02 | 0x400);
    EXPECT_THROW(noAlias.CreateIndex(&index, false), EServerError);
}

TEST_F(FileTables, TheParadoxAutoIncrementIsSwitchedOffAndOn)
{
    auto info = MakeFileInfo(skParadox, "AI");
    auto object = Make(*info);
    ASSERT_TRUE(object->CreateTable(false, false, false, 0));
    auto typeOfId = [&] { return ReadParadoxFields(Path("AI.DB")).at(0).Type; };
    EXPECT_EQ(typeOfId(), 0x16);
    EXPECT_TRUE(object->DisableAutoInc());
    EXPECT_EQ(typeOfId(), 0x04);
    EXPECT_TRUE(object->EnableAutoInc());
    EXPECT_EQ(typeOfId(), 0x16);
    qint64 max = -1;
    EXPECT_FALSE(object->GetMaxAutoInc(max, "ID")) << "an empty table has no maximum";

    auto plain = MakeFileInfo(skDBase, "NOAI");
    plain->ServerType = skParadox;
    TParadoxStoredObject without(plain.get(), false);
    EXPECT_FALSE(without.EnableAutoInc()) << "no auto-increment field";
    TDBaseStoredObject dbase(nullptr, true);
    EXPECT_TRUE(dbase.DisableAutoInc());
    EXPECT_TRUE(dbase.EnableAutoInc());
}

TEST_F(FileTables, TheMaximumOfADBaseColumnIsReadFromTheFile)
{
    auto info = MakeFileInfo(skDBase, "MX");
    AddField(*info, {"ID", 0, 15, 10});
    auto object = Make(*info);
    ASSERT_TRUE(object->CreateTable(false, false, false, 0));
    {
        TDBFTable t;
        t.Folder = dir.path() + u'/';
        t.TableName = "MX.DBF";
        t.OpenTable(true);
        for (int v : {5, 41, 17}) {
            TOneRowSet row({{"ID", ftInteger, 0, v}});
            t.SetFieldValue("ID", row.Field(0));
            t.Post();
        }
        t.CloseTable();
    }
    qint64 value = 0;
    ASSERT_TRUE(object->GetMaxAutoInc(value, "ID"));
    EXPECT_EQ(value, 41);
    ASSERT_TRUE(object->GetNextAutoInc(value));
    EXPECT_EQ(value, 42);
}

TEST_F(FileTables, BuildInsertTakesTheFirstOptionalColumn)
{
    auto info = MakeFileInfo(skParadox, "INS");
    TParadoxStoredObject px(info.get(), false);
    EXPECT_EQ(px.BuildInsert("", "ignored"), " INSERT INTO INS ( NAME ) VALUES ( NULL ) ");
    auto strict = std::make_unique<TTblInfoBase>();
    strict->ServerType = skParadox;
    AddField(*strict, {"ID", 0, 15});
    AddField(*strict, {"NAME", 1, 34, 20, 0, true});
    TParadoxStoredObject none(strict.get(), false);
    EXPECT_EQ(none.BuildInsert("T", ""), "");
}

// ---------------------------------------------------------------- field names

TEST(FieldNames, MatchPairsWithTheLastEqualNameOfTheSecondList)
{
    std::vector<int> first{7, 7};
    std::vector<int> second;
    EXPECT_EQ(MatchFieldNames({"A", "B", "a"}, {"a", "C", "A"}, first, second), 2);
    EXPECT_EQ(first, (std::vector<int>{2, -1, 2}));
    EXPECT_EQ(second, (std::vector<int>{0, 0, 2}));
    EXPECT_EQ(MatchFieldNames({}, {}, first, second), 0);
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(second.empty());
}

TEST(FieldNames, ShortenForDBase)
{
    TTestRecordServices services;
    TTblInfoBase info;
    AddField(info, {"EXACTLYTEN", 1, 0, 300});
    AddField(info, {"ELEVENCHARS", 1, 0, 254});
    AddField(info, {"ELEVENCHARX", 1, 0, 10});
    AddField(info, {"N_DEFAULT", 0, 0});
    AddField(info, {"N_BYTE", 0, 1});
    AddField(info, {"N_REAL", 0, 2});
    AddField(info, {"N_LONG", 0, 11});
    AddField(info, {"N_SHORT", 0, 13});
    AddField(info, {"N_AUTOID", 0, 17});
    AddField(info, {"N_SET", 0, 2, 5, 1});
    QStringList report;
    ShortenDbfFieldNames(info, &report);
    const QStringList expected = {"Некоторые имена полей имеют длину более 10 символов.",
                                  "В dbf-файле имена будут укорочены следующим образом:",
                                  "ELEVENCHAR\tвместо\tELEVENCHARS", "ELEVENCHA1\tвместо\tELEVENCHARX"};
    EXPECT_EQ(report, expected);
    struct TWant {
        const char* Name;
        int Length;
        int Decimals;
    } wants[] = {{"EXACTLYTEN", 254, 0}, {"ELEVENCHAR", 254, 0}, {"ELEVENCHA1", 10, 0}, {"N_DEFAULT", 4, 0},
                 {"N_BYTE", 3, 0},       {"N_REAL", 17, 2},     {"N_LONG", 10, 0},     {"N_SHORT", 6, 0},
                 {"N_AUTOID", 0, 0},     {"N_SET", 5, 1}};
    for (int i = 0; i < info.Fields.Count(); ++i) {
        EXPECT_EQ(info.Fields.GetItem(i)->FieldName, wants[i].Name);
        EXPECT_EQ(info.Fields.GetItem(i)->Length, wants[i].Length) << wants[i].Name;
        EXPECT_EQ(info.Fields.GetItem(i)->Decimals, wants[i].Decimals) << wants[i].Name;
    }
    EXPECT_EQ(info.ServerType, skDBase);

    // Clashes numbered from 1, and from 10 on with 8 characters kept; a
    // report that has lines gets no heading.
    TTblInfoBase many;
    AddField(many, {"ABCDEFGHIJ", 1, 0, 1});
    for (int i = 1; i <= 9; ++i)
        AddField(many, {QStringLiteral("ABCDEFGHI%1").arg(i).toUtf8().constData(), 1, 0, 1});
    AddField(many, {"ABCDEFGHIJKL", 1, 0, 1});
    QStringList existing{"old line"};
    ShortenDbfFieldNames(many, &existing);
    EXPECT_EQ(many.Fields.GetItem(10)->FieldName, "ABCDEFGH10");
    EXPECT_EQ(existing, QStringList({"old line", "ABCDEFGH10\tвместо\tABCDEFGHIJKL"}));
    ShortenDbfFieldNames(many, nullptr);
}

TEST_F(FileTables, GetTableColumnNamesOfAParadoxAndADBaseTable)
{
    for (uint8_t type : {skParadox, skDBase}) {
        auto info = MakeFileInfo(type, type == skParadox ? "PNAMES" : "DNAMES");
        ASSERT_TRUE(Make(*info)->CreateTable(false, false, false, 0));
        QStringList names;
        GetTableColumnNames("FILES", info->TableName, names, true);
        QStringList want;
        for (int i = 0; i < info->Fields.Count(); ++i)
            want << info->Fields.GetItem(i)->FieldName;
        EXPECT_EQ(names, want) << int(type);
    }
    QStringList names{"stale"};
    EXPECT_THROW(GetTableColumnNames("FILES", "NOTHERE", names, true), Exception);
}

// Paradox texts and field names are in the table's code page: a character
// it lacks goes as its nearest one there, the soft hyphen leaves 866 texts,
// and a character with no nearest one refuses the write, naming the table,
// the field and the record, with the table as it was, where it was written
// as a control byte and success reported.
TEST_F(FileTables, ParadoxTextsTakeTheNearestCharacterOrAreRefused)
{
    const QString table = Path("CP.DB");
    const std::vector<TParadoxFieldDef> fields{{"ID", pxfLong, 4}, {"NAME", pxfAlpha, 20}, {"NOTE", pxfMemoBLOb, 15}};
    WriteParadoxTable(table, fields, {{1, QStringLiteral("Café → «x»"), QStringLiteral("пере\u00ADнос – €")}}, 1251);
    TParadoxTable read(table);
    ASSERT_EQ(read.Rows.size(), 1u);
    EXPECT_EQ(read.Rows[0].mid(1), (QStringList{"Cafe > «x»", "пере\u00ADнос – €"}));
    WriteParadoxTable(table, fields, {{1, QStringLiteral("Café → «x»"), QStringLiteral("пере\u00ADнос – ☺")}}, 866);
    read = TParadoxTable(table);
    ASSERT_EQ(read.Rows.size(), 1u);
    EXPECT_EQ(read.Rows[0].mid(1), (QStringList{"Cafe > \"x\"", "перенос - O"}));
    CreateParadoxTable(table, {"ИМЯ", "Café"}, {4, 2}, {{"Ёлка", "Ａ☺Ω"}, {"Ёж", "ok"}}, QString(), 1251);
    read = TParadoxTable(table);
    EXPECT_EQ(read.FieldNames, (QStringList{"ИМЯ", "Cafe"}));
    ASSERT_EQ(read.Rows.size(), 2u);
    EXPECT_EQ(read.Rows[0], (QStringList{"Ёлка", "AO"})) << "a character past the width is not looked at";

    const QByteArray before = FileBytes(table);
    struct Case {
        const char* What;
        std::function<void()> Write;
        QString Refusal;
    } cases[] = {
        {"a text", [&] { WriteParadoxTable(table, fields, {{1, QStringLiteral("a"), QVariant()}, {2, QStringLiteral("Ω-метр"), QVariant()}}, 1251); },
         table + ", поле NAME: 'Ω-метр' содержит знак 'Ω', которого нет в кодировке CP1251; запись 2"},
        {"a memo", [&] { WriteParadoxTable(table, fields, {{1, QStringLiteral("a"), QStringLiteral("10 €")}}, 866); },
         table + ", поле NOTE: '10 €' содержит знак '€', которого нет в кодировке CP866; запись 1"},
        {"a field name", [&] { WriteParadoxTable(table, {{"Цена €", pxfAlpha, 10}}, {}, 866); },
         table + ": имя поля 'Цена €' содержит знак '€', которого нет в кодировке CP866"},
        {"a text of a table of texts",
         [&] { CreateParadoxTable(table, {"A"}, {10}, {{"ok"}, {"ok"}, {"😀"}}, QString(), 1251); },
         table + ", поле A: '😀' содержит знак '😀', которого нет в кодировке CP1251; запись 3"},
        {"a column's name", [&] { CreateParadoxTable(table, {"名"}, {10}, {}, QString(), 1251); },
         table + ": имя поля '名' содержит знак '名', которого нет в кодировке CP1251"},
        {"an added column", [&] { AddParadoxAlphaField(table, QStringLiteral("Ω"), 5); },
         table + ": имя поля 'Ω' содержит знак 'Ω', которого нет в кодировке CP1251"},
        // A nearest character would give the table a password nobody typed;
        // the refusal shows none of it.
        {"a password", [&] { CreateParadoxTable(table, {"A"}, {10}, {{"ok"}}, QStringLiteral("passé"), 1251); },
         table + ": пароль содержит знак, которого нет в кодировке CP1251"},
        {"a password of a table in 866",
         [&] { CreateParadoxTable(table, {"A"}, {10}, {{"ok"}}, QStringLiteral("пароль€"), 866); },
         table + ": пароль содержит знак, которого нет в кодировке CP866"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        try {
            c.Write();
            ADD_FAILURE() << "written";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Таблица " + c.Refusal);
        }
        EXPECT_EQ(FileBytes(table), before);
    }
}

// A password is written in the table's code page: a Cyrillic one is the
// password typed, where every letter of it was written as '?'.
TEST_F(FileTables, AParadoxPasswordIsWrittenInTheTablesCodePage)
{
    const QString table = Path("PW.DB");
    // The header's password checksum (its field at 0x5C, the one pxlib sets):
    // the blocks' unused bytes are the library's and need not repeat.
    const auto written = [&](const QString& password, int codePage) {
        CreateParadoxTable(table, {"A"}, {10}, {{"ok"}}, password, codePage);
        return FileBytes(table).mid(0x5C, 4);
    };
    EXPECT_EQ(written(QString(), 1251), QByteArray(4, '\0')) << "no password, no checksum";
    for (const int codePage : {866, 1251}) {
        SCOPED_TRACE(codePage);
        const QByteArray cyrillic = written(QStringLiteral("пароль"), codePage);
        EXPECT_NE(cyrillic, QByteArray(4, '\0'));
        EXPECT_EQ(written(QStringLiteral("пароль"), codePage), cyrillic) << "the same password, the same table";
        EXPECT_NE(written(QStringLiteral("??????"), codePage), cyrillic);
        EXPECT_NE(written(QStringLiteral("ПАРОЛЬ"), codePage), cyrillic);
        const TParadoxTable read(table);
        EXPECT_TRUE(read.Encrypted);
        EXPECT_EQ(read.Rows, (std::vector<QStringList>{{"ok"}}));
    }
}

// dBase field names are written in the header's code page, 866: a letter
// it lacks as its nearest one, where every other letter was written as '?';
// a character with no nearest one refuses the table, naming it and the
// field, before its file is made.
TEST_F(FileTables, DBaseFieldNamesTakeTheNearestCharacterOrAreRefused)
{
    auto info = MakeFileInfo(skDBase, "NAMES");
    AddField(*info, {"ЦЕНА", 1, 34, 10});
    AddField(*info, {"Café", 1, 34, 10});
    ASSERT_TRUE(Make(*info)->CreateTable(false, false, false, 0));
    QStringList names;
    for (const TDbfColumn& c : ReadDbfColumns(Path("NAMES.DBF")))
        names << c.Name;
    EXPECT_EQ(names, (QStringList{"NAME", "PRICE", "D", "OK", "ЦЕНА", "Cafe"}));

    auto refused = MakeFileInfo(skDBase, "NOPE");
    AddField(*refused, {"Цена€", 1, 34, 10});
    try {
        Make(*refused)->CreateTable(false, false, false, 0);
        ADD_FAILURE() << "made";
    } catch (const EServerError& e) {
        QStringList told{e.Message()};
        for (const TDBError& error : e.Errors())
            told << error.Message;
        EXPECT_TRUE(told.contains(
            QStringLiteral("Таблица NOPE.DBF: имя поля 'Цена€' содержит знак '€', которого нет в кодировке CP866")))
            << told.join(u'\n').toStdString();
    }
    EXPECT_EQ(Entries(dir.path()), QStringList({"NAMES.DBF"}));
}

TEST_F(FileTables, TheParadoxPrimaryIndexIsBuiltThroughTheLibrary)
{
    CreateParadoxTable(Path("K.DB"), {"CODE", "NAME"}, {5, 10}, {{"b", "two"}, {"a", "one"}, {"c", "three"}},
                       QString(), 866);
    auto info = std::make_unique<TTblInfoBase>();
    info->TableName = info->Alias = "K";
    info->DbAlias = "FILES";
    info->ServerType = skParadox;
    AddField(*info, {"CODE", 1, 34, 5});
    AddField(*info, {"NAME", 1, 34, 10});
    const TTblIndex* primary = AddIndex(*info, "PK", "CODE", true, true);
    const TTblIndex* byName = AddIndex(*info, "BYNAME", "NAME", false, false);
    TParadoxStoredObject px(info.get(), false);
    px.SetInitModes(0x02 | 0x400);
    ASSERT_TRUE(px.CreateIndex(primary, false));
    const std::vector<TParadoxFieldDef> keys = ReadParadoxFields(Path("K.PX"));
    ASSERT_EQ(keys.size(), 1u) << "the index file opens as Paradox reads one";
    EXPECT_EQ(keys[0].Type, 0x01) << "the key field, an alpha of the table's width";
    EXPECT_EQ(keys[0].Length, 5);
    const TParadoxTable sorted(Path("K.DB"));
    ASSERT_EQ(sorted.Rows.size(), 3u);
    EXPECT_EQ(sorted.Rows[0], QStringList({"a", "one"}));
    EXPECT_EQ(sorted.Rows[2], QStringList({"c", "three"}));
    EXPECT_TRUE(px.CreateIndex(byName, false));
    EXPECT_EQ(px.Protocol.size(), 1) << "a secondary index is only noted";

    EXPECT_TRUE(px.DropAllIndexes(true));
    EXPECT_FALSE(QFile::exists(Path("K.PX")));
    EXPECT_EQ(TParadoxTable(Path("K.DB")).Rows.size(), 3u);

    // The key must be the first fields, and its values unique.
    TTblIndex wrong;
    wrong.IndexName = "PK2";
    wrong.KeyFields = "NAME";
    wrong.Primary = true;
    try {
        px.CreateIndex(&wrong, false);
        ADD_FAILURE() << "a key that is not the first field";
    } catch (const EServerError& e) {
        EXPECT_TRUE(e.Message().contains("из первых полей")) << e.Message().toStdString();
    }
    CreateParadoxTable(Path("K.DB"), {"CODE", "NAME"}, {5, 10}, {{"a", "1"}, {"a", "2"}}, QString(), 866);
    EXPECT_THROW(px.CreateIndex(primary, false), EServerError);
    EXPECT_FALSE(QFile::exists(Path("K.PX")));
}
