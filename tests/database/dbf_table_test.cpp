// DBF tables and memo files byte for byte, written and read on real files.
#include "DbfTestUtil.h"
#include "QtPrinters.h"

#include "database/DbfTable.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace {

// The tests write tables with TDBFTable into a temporary folder and then check the raw bytes, or
// plant raw bytes and check what the class reads or refuses. The order of calls matters: folder,
// name, fields and flags first, then CreateTable or OpenTable, then Append for a new table, and
// after that any number of Post calls. CloseTable finishes the file with its end mark. Offsets
// follow from the layout: a 32-byte header, 32 bytes per field, one terminator, then records that
// each begin with a one-byte deletion flag. Memos live in a second file, in blocks of 1024 bytes.
class DbfTable : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.path() + u'/' + name; }

    // A table of the given descriptors in the temporary folder, created.
    std::unique_ptr<TDBFTable> Make(const QString& name, std::initializer_list<QByteArray> descriptors, bool memo)
    {
        auto table = std::make_unique<TDBFTable>();
        table->Folder = dir.path() + u'/';
        table->TableName = name;
        for (const QByteArray& d : descriptors)
            table->AddFieldDef(d.constData());
        // Must precede CreateTable, which writes the table's first byte according to it and makes
        // the memo file.
        table->File()->MemoFlag = memo;
        table->CreateTable();
        // Puts the table into insert mode. Without it the first Post is refused; once done, it
        // serves all records that follow.
        table->Append();
        return table;
    }

    // With append set the records are kept and Post may follow directly, without a call to Append;
    // tests that only read pass true as well. Without it, opening empties the table.
    std::unique_ptr<TDBFTable> Open(const QString& name, bool append)
    {
        auto table = std::make_unique<TDBFTable>();
        table->Folder = dir.path() + u'/';
        table->TableName = name;
        table->OpenTable(append);
        return table;
    }

    // Posts records of a C column "A" (width 5) and an N column "B" (width 3).
    void PostRows(TDBFTable& table, std::initializer_list<std::pair<const char*, const char*>> rows)
    {
        for (const auto& [a, b] : rows) {
            // Text goes into the record as it stands, so it is padded and, if too long, cut to
            // exactly the column's width here.
            table.FieldByName("A")->Text = QByteArray(a).leftJustified(5, ' ', true);
            table.FieldByName("B")->Text = QByteArray(b).rightJustified(3, ' ', true);
            table.Post();
        }
    }

    // Posts records of a lone C column "A" (width 5).
    void PostRows1(TDBFTable& table, std::initializer_list<const char*> rows)
    {
        for (const char* a : rows) {
            table.FieldByName("A")->Text = QByteArray(a).leftJustified(5, ' ', true);
            table.Post();
        }
    }

    // Posts memos of the given lengths through a text field.
    void PostMemos(TDBFTable& table, std::initializer_list<int> lengths)
    {
        for (int length : lengths) {
            // The field is of type ftBlob, so the bytes go to the memo file unconverted and the
            // length on disk is the length asked for.
            TOneRowSet row({{"NOTE", ftBlob, 0, QByteArray(length, 'x')}});
            table.SetFieldValue("NOTE", row.Field(0));
            table.Post();
        }
    }

    // Each test has its own folder, removed with the fixture. Tables that are locals of the test
    // body are gone by then.
    QTemporaryDir dir;
};

}  // namespace

TEST_F(DbfTable, TwoDescriptorTableIsLaidOutAsDBaseReadsIt)
{
    auto table = Make("T.DBF", {Descriptor("A", 'C', 5), Descriptor("B", 'N', 3)}, false);
    QByteArray b = FileBytes(Path("T.DBF"));
    // 32 for the header, 2 * 32 for the descriptors and 1 for the terminator. There is no end mark
    // yet; it comes with CloseTable.
    ASSERT_EQ(b.size(), 97);
    EXPECT_EQ(quint8(b[0]), 0x03);
    EXPECT_EQ(quint8(b[1]), QDate::currentDate().year() % 100);
    EXPECT_EQ(U32At(b, 4), 0u);
    EXPECT_EQ(U16At(b, 8), 97);
    // One byte for the deletion flag, then 5 and 3 for the columns.
    EXPECT_EQ(U16At(b, 10), 9);
    EXPECT_EQ(quint8(b[29]), 0x26);
    EXPECT_EQ(b.mid(32, 32), Descriptor("A", 'C', 5));
    EXPECT_EQ(b.mid(64, 32), Descriptor("B", 'N', 3));
    EXPECT_EQ(quint8(b[96]), 0x0D);

    PostRows(*table, {{"abc", "7"}});
    b = FileBytes(Path("T.DBF"));
    EXPECT_EQ(U32At(b, 4), 1u) << "the count is right after every record";
    // The first record starts where the header ends: a blank flag, "abc" padded to five, and 7 at
    // the right of three.
    EXPECT_EQ(b.mid(97, 9), QByteArray(" abc    7"));
    table->CloseTable();
    b = FileBytes(Path("T.DBF"));
    // 97 of header, 9 of record and 1 for the end mark.
    ASSERT_EQ(b.size(), 107);
    EXPECT_EQ(quint8(b[106]), 0x1A);
}

TEST_F(DbfTable, DescriptorsStandInTheOrderTheFieldsWereAdded)
{
    auto table = Make("Z.DBF", {Descriptor("Z", 'C', 2), Descriptor("A", 'L', 1)}, false);
    table->CloseTable();
    const QByteArray b = FileBytes(Path("Z.DBF"));
    // The names begin the descriptors at 32 and 64. Z before A shows that the fields are not
    // sorted by name.
    EXPECT_EQ(b[32], 'Z');
    EXPECT_EQ(b[64], 'A');

    auto read = Open("Z.DBF", true);
    EXPECT_EQ(read->FieldByNumber(0)->Name, "Z");
    EXPECT_EQ(read->FieldByNumber(1)->Name, "A");
    // Numbers count from 0, so 2 is the first one past the end of a two-field table.
    EXPECT_EQ(DbfMessageOf([&] { read->FieldByNumber(2); }), "Не найдено поле с номером 2");
}

TEST_F(DbfTable, MemosTakeWholeBlocksFromBlockOne)
{
    struct TCase {
        std::initializer_list<int> Lengths;
        // The block number in the memo column of the last record, right-aligned in ten characters.
        const char* LastColumn;
        // The free block stored at the start of the memo file. Each memo has 8 bytes of its own
        // header, so 20 bytes take 28 and one block; after block 1 the next free one is 2.
        quint32 NextFree;
    } cases[] = {
        {{20}, "         1", 2},
        {{20, 5}, "         2", 3},
        {{1016, 1}, "         2", 3},  // 1016 + 8 fills block 1 exactly
        {{1017, 1}, "         3", 4},  // one byte more takes block 2 too
    };
    int n = 0;
    for (const TCase& c : cases) {
        const QString name = QStringLiteral("M%1.DBF").arg(n++);
        auto table = Make(name, {Descriptor("NOTE", 'M', 10)}, true);
        const QString memo = Path(name.left(name.size() - 4) + ".dbt");
        QByteArray m = FileBytes(memo);
        // A new memo file is the header block alone, so the first memo can only go into block 1.
        ASSERT_EQ(m.size(), 1024);
        EXPECT_EQ(U32At(m, 0), 1u);
        // The table's name without its extension, padded with zero bytes to eight.
        EXPECT_EQ(m.mid(8, 8), name.left(2).toLatin1() + QByteArray(6, '\0'));
        EXPECT_EQ(U16At(m, 20), 1024);
        EXPECT_EQ(quint8(FileBytes(Path(name))[0]), 0x8B);

        PostMemos(*table, c.Lengths);
        table->CloseTable();
        m = FileBytes(memo);
        const QByteArray t = FileBytes(Path(name));
        const int records = int(c.Lengths.size());
        // Records start at 65 (32 + 32 + 1) and take 11 bytes, and the last + 1 steps over the
        // deletion flag. For two records that is offset 77.
        EXPECT_EQ(t.mid(65 + 11 * (records - 1) + 1, 10), QByteArray(c.LastColumn)) << c.LastColumn;
        EXPECT_EQ(U32At(m, 0), c.NextFree);
        EXPECT_EQ(m.size(), qsizetype(c.NextFree) * 1024) << "memos end at a block boundary";
        // The memo in block 1 opens with this fixed mark; its length follows at offset 4 and
        // counts the 8 header bytes, so a memo of 20 is stored as 28.
        EXPECT_EQ(m.mid(1024, 4), QByteArray("\xFF\xFF\x08\x00", 4));
        EXPECT_EQ(U32At(m, 1028), quint32(*c.Lengths.begin() + 8));
    }
}

TEST_F(DbfTable, AppendingFollowsTheRecordsAndOpeningWithoutAppendEmpties)
{
    {
        auto table = Make("F.DBF", {Descriptor("A", 'C', 5), Descriptor("B", 'N', 3)}, false);
        PostRows(*table, {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}});
        table->CloseTable();
    }
    auto table = Open("F.DBF", true);
    PostRows(*table, {{"f", "6"}});
    QByteArray b = FileBytes(Path("F.DBF"));
    EXPECT_EQ(U32At(b, 4), 6u);
    // Five records end at 142, just where the end mark stood when the table was closed. The sixth
    // record must replace that mark, not follow it.
    EXPECT_EQ(b.mid(97 + 5 * 9, 9), QByteArray(" f      6"));
    table->CloseTable();

    // Without the flag the records and memos go.
    {
        auto memo = Make("G.DBF", {Descriptor("NOTE", 'M', 10)}, true);
        // 3000 bytes with their header need three blocks and 10 bytes one, so the memo file has
        // five blocks before it is emptied.
        PostMemos(*memo, {3000, 10});
        memo->CloseTable();
    }
    auto emptied = Open("G.DBF", false);
    emptied->CloseTable();
    b = FileBytes(Path("G.DBF"));
    EXPECT_EQ(U32At(b, 4), 0u);
    // Header, one descriptor, terminator and end mark: the fields stay, only the records are gone.
    EXPECT_EQ(b.size(), 32 + 32 + 1 + 1);
    const QByteArray m = FileBytes(Path("G.dbt"));
    // Cut back to the header block, with block 1 free again.
    EXPECT_EQ(m.size(), 1024);
    EXPECT_EQ(U32At(m, 0), 1u);
}

TEST_F(DbfTable, ReadingSkipsDeletedRecordsAndStopsAtANul)
{
    {
        auto table = Make("R.DBF", {Descriptor("A", 'C', 5), Descriptor("B", 'N', 3)}, false);
        PostRows(*table, {{"one", "1"}, {"two", "2"}, {"three", "3"}, {"four", "4"}});
        table->CloseTable();
    }
    QByteArray b = FileBytes(Path("R.DBF"));
    // The deletion flag of the second record, the first byte after the 9 bytes of "one".
    b[97 + 9] = '*';             // "two" deleted
    // The fourth record starts at 97 + 27; one byte of flag and two letters further on stands the
    // "u" that is overwritten.
    b[97 + 27 + 1 + 2] = '\0';   // "four" cut after "fo"
    WriteBytes(Path("R.DBF"), b);

    auto table = Open("R.DBF", true);
    QStringList seen;
    for (bool more = table->First(); more; more = table->Next())
        seen << table->FieldByName("A")->GetText() + u'|' + table->FieldByName("B")->GetText();
    // The deleted row is missing. In the cut row nothing after the zero byte is read, so B is
    // empty although its bytes are still in the file. GetText drops trailing blanks but keeps the
    // leading ones of a number.
    EXPECT_EQ(seen, QStringList({"one|  1", "three|  3", "fo|"}));
    EXPECT_FALSE(table->Next());
    ASSERT_TRUE(table->First()) << "First after the end reads the first record again";
    EXPECT_EQ(table->FieldByName("A")->GetText(), "one");
}

TEST_F(DbfTable, AFileOpenedForReadingOnlyClosesUntouched)
{
    {
        auto table = Make("RO.DBF", {Descriptor("A", 'C', 5)}, false);
        PostRows1(*table, {"one", "two"});
        table->CloseTable();
    }
    // Without its end mark: a reader must not add one.
    QByteArray b = FileBytes(Path("RO.DBF"));
    // Exactly the last byte, the end mark, is removed; the count in the header still says two
    // records.
    b.chop(1);
    WriteBytes(Path("RO.DBF"), b);

    TDBFTable table;
    table.Folder = dir.path() + u'/';
    table.TableName = QStringLiteral("RO.DBF");
    // Set before opening, because it decides how the file is opened.
    table.File()->ReadOnly = true;
    // The flag is true because opening without it would empty the table.
    table.OpenTable(true);
    QStringList seen;
    for (bool more = table.First(); more; more = table.Next())
        seen << table.FieldByName("A")->GetText().trimmed();
    EXPECT_EQ(seen, QStringList({"one", "two"}));
    // Closing normally completes the file. Here it must leave that out quietly, without trying to
    // write and failing.
    EXPECT_NO_THROW(table.CloseTable());
    EXPECT_EQ(FileBytes(Path("RO.DBF")), b);
}

// Eight digits without decimals is the widest integer column. Width 9 or any decimals makes it
// floating point, and the type letter then reads F although the descriptor said N.
TEST_F(DbfTable, NumericDescriptorsOfWidthNineOrDecimalsAreFloatingPoint)
{
    auto table = Make("N.DBF", {Descriptor("I8", 'N', 8), Descriptor("F9", 'N', 9), Descriptor("D2", 'N', 5, 2)},
                      false);
    table->CloseTable();
    auto read = Open("N.DBF", true);
    EXPECT_NE(dynamic_cast<TDBFFieldInt*>(read->FieldByName("I8")), nullptr);
    EXPECT_NE(dynamic_cast<TDBFFieldFloat*>(read->FieldByName("F9")), nullptr);
    EXPECT_NE(dynamic_cast<TDBFFieldFloat*>(read->FieldByName("D2")), nullptr);
    EXPECT_EQ(read->FieldByName("D2")->TypeLetter, 'F');
}

TEST_F(DbfTable, LongAndDuplicateNamesAreRefusedAndTheTableCanStillBeMade)
{
    auto table = std::make_unique<TDBFTable>();
    table->Folder = dir.path() + u'/';
    table->TableName = "L.DBF";
    table->AddFieldDef(Descriptor("A", 'C', 3).constData());
    // Eleven letters, one more than allowed: the name has 11 bytes in the descriptor, and the last
    // is kept for a closing zero.
    EXPECT_EQ(DbfMessageOf([&] { table->AddFieldDef(Descriptor("ELEVENCHARS", 'C', 3).constData()); }),
              "Таблица L.DBF: имя поля ELEVENCHARSпревысило 10 символов");
    TOneRowSet row({{"A", ftString, 3, "x"}});
    EXPECT_EQ(DbfMessageOf([&] { table->AddField(row.Field(0)); }), "Таблица L.DBF: столбец с именем Aуже существует");
    TOneRowSet time({{"T", ftTime, 0, QTime(1, 2)}});
    // The field's type has no DBF column letter, so the refusal comes before a column exists.
    EXPECT_EQ(DbfMessageOf([&] { table->AddField(time.Field(0)); }), "Поле T нельзя сконвертировать в dbf");
    // Each refusal must leave the field list as it was. The header length of 65 below, with room
    // for one descriptor, shows the same on disk.
    EXPECT_EQ(table->FieldCount(), 1);
    table->CreateTable();
    table->CloseTable();
    EXPECT_EQ(U16At(FileBytes(Path("L.DBF")), 8), 65);
}

// Field names and the memo file's name of the table are written in code
// page 866: a character it lacks goes as its nearest one, and a name with
// one that has none is refused before any file is made, where it stood in
// the header as a control byte.
TEST_F(DbfTable, NamesTakeTheNearestOemCharacterOrAreRefused)
{
    // One source row serves for all the tables here; AddField takes the column's name separately,
    // so the names A and B never reach the file.
    TOneRowSet row({{"A", ftString, 3, "x"}, {"B", ftMemo, 0, "заметка"}});
    auto make = [&](const QString& file, const QString& name) {
        auto table = std::make_unique<TDBFTable>();
        table->Folder = dir.path() + u'/';
        table->TableName = file;
        table->AddField(row.Field(0), name);
        // Nothing sets MemoFlag here: adding a memo field is enough for the table to get its memo
        // file.
        table->AddField(row.Field(1), QStringLiteral("NOTE"));
        return table;
    };
    // In the file the soft hyphen disappears and é becomes a plain e, which leaves "Ценаe".
    auto table = make(QStringLiteral("Café.DBF"), QStringLiteral("Цена\u00ADé"));
    EXPECT_EQ(DbfMessageOf([&] { table->AddField(row.Field(0), QStringLiteral("Ценаe")); }),
              "Таблица Café.DBF: столбец с именем Ценаeуже существует")
        << "not the same name in the program, the same in the file";
    EXPECT_EQ(DbfMessageOf([&] { table->AddField(row.Field(0), QStringLiteral("Цена€")); }),
              "Таблица Café.DBF: имя поля 'Цена€' содержит знак '€', которого нет в кодировке CP866");
    table->CreateTable();
    table->Append();
    // While the table is being written, the field is still found by the name it was added with;
    // only a table read back knows it by the name in the file.
    table->SetFieldValue(QStringLiteral("Цена\u00ADé"), row.Field(0));
    table->SetFieldValue(QStringLiteral("NOTE"), row.Field(1));
    table->Post();
    table->CloseTable();
    const QByteArray written = FileBytes(Path("Café.DBF"));
    EXPECT_EQ(written.mid(32, 11), ToCp866(u"Ценаe").leftJustified(11, '\0'));
    // The header has the converted name, while the file on disk keeps its é.
    EXPECT_EQ(FileBytes(Path("Café.dbt")).mid(8, 8), QByteArray("Cafe\0\0\0\0", 8));
    auto read = Open("Café.DBF", true);
    ASSERT_TRUE(read->First());
    ASSERT_NE(read->FieldByName(QStringLiteral("Ценаe")), nullptr);
    EXPECT_EQ(read->FieldByName(QStringLiteral("Ценаe"))->GetText().trimmed(), "x");
    read->CloseTable();

    // The column names are fine in this table. It is the table's own name that cannot be stored in
    // the memo header, so it is CreateTable that refuses.
    auto refused = make(QStringLiteral("Склад名.DBF"), QStringLiteral("A"));
    EXPECT_EQ(DbfMessageOf([&] { refused->CreateTable(); }),
              "Ошибка создания файла " + Path("Склад名.DBF") +
                  ":\n'Склад名' содержит знак '名', которого нет в кодировке CP866");
    EXPECT_FALSE(QFile::exists(Path("Склад名.DBF")));
    EXPECT_FALSE(QFile::exists(Path("Склад名.dbt")));
}

TEST_F(DbfTable, ACp866FileWrittenElsewhereReadsBackInCyrillic)
{
    // Built by hand, so the reader is tested without relying on the writer. Numbers are stored low
    // byte first, so setting the low byte alone is enough for 1 record, a header of 65 and records
    // of 11 (flag and 10 characters).
    QByteArray b(32, '\0');
    b[0] = 0x03;
    b[4] = 1;
    b[8] = 65;
    b[10] = 11;
    b[29] = 0x26;
    b += Descriptor("NAME", 'C', 10);
    b += '\x0D';
    b += ' ' + ToCp866(QStringLiteral("Москва")).leftJustified(10, ' ');
    b += '\x1A';
    WriteBytes(Path("kladr.dbf"), b);

    auto table = Open("kladr.dbf", true);
    ASSERT_TRUE(table->First());
    EXPECT_EQ(table->FieldByName("NAME")->GetText(), "Москва");
}

TEST_F(DbfTable, OperationsOutOfStateAreRefused)
{
    TDBFTable table;
    table.TableName = "S.DBF";
    // Before the table is created or opened, Post and Append are both refused with the same
    // message.
    EXPECT_EQ(DbfMessageOf([&] { table.Post(); }), "Таблица S.DBF недоступна");
    EXPECT_EQ(DbfMessageOf([&] { table.Append(); }), "Таблица S.DBF недоступна");
    table.Folder = dir.path() + u'/';
    table.AddFieldDef(Descriptor("A", 'C', 1).constData());
    table.CreateTable();
    // Created but without Append: the file exists, yet the table is not in insert mode, which has
    // a message of its own.
    EXPECT_EQ(DbfMessageOf([&] { table.Post(); }),
              "Таблица S.DBF должна находиться в режиме вставки или редактирования");
    TDBFTable bare;
    bare.Folder = table.Folder;
    bare.TableName = "E.DBF";
    // A table with no fields can be created; the refusal comes only when a record is to be added.
    bare.CreateTable();
    EXPECT_EQ(DbfMessageOf([&] { bare.Append(); }), "В таблице E.DBF нет полей");
}

// ---------------------------------------------------------------- bad input

TEST_F(DbfTable, ATextFieldOf255CharactersGetsTheWidestColumnAndPosts)
{
    // The value has 300 characters, more than the declared 255, so the posting has to cut it.
    TOneRowSet row({{"LONGTEXT", ftString, 255, QString(300, u'ж')}});
    TDBFTable table;
    table.Folder = dir.path() + u'/';
    table.TableName = "W.DBF";
    table.AddField(row.Field(0));
    // One more than the field's size would be 256, too much for the width byte in the descriptor,
    // so the width stops at 255.
    EXPECT_EQ(table.FieldByName("LONGTEXT")->Width, 255);
    table.CreateTable();
    table.Append();
    table.SetFieldValue("LONGTEXT", row.Field(0));
    table.Post();
    table.CloseTable();
    const QByteArray b = FileBytes(Path("W.DBF"));
    EXPECT_EQ(quint8(b[32 + 16]), 255);
    // The flag and 255 characters. This no longer fits one byte, so both bytes of the record
    // length count.
    EXPECT_EQ(U16At(b, 10), 256);
    EXPECT_EQ(b.mid(66, 255), ToCp866(QString(255, u'ж')));
}

TEST_F(DbfTable, DamagedOrMissingFilesAreRefusedBeforeAnythingIsWritten)
{
    {
        auto table = Make("OK.DBF", {Descriptor("A", 'C', 5), Descriptor("B", 'N', 3)}, false);
        PostRows(*table, {{"a", "1"}, {"b", "2"}});
        table->CloseTable();
        auto memo = Make("MO.DBF", {Descriptor("NOTE", 'M', 10)}, true);
        PostMemos(*memo, {10});
        memo->CloseTable();
    }
    // 97 of header, two records of 9 and the end mark make the 116 bytes quoted in the messages
    // below.
    const QByteArray good = FileBytes(Path("OK.DBF"));
    const QByteArray goodMemo = FileBytes(Path("MO.dbt"));
    struct TCase {
        const char* What;
        const char* File;
        // Changes a copy of the good bytes, one fault per case, so that the message can be tied to
        // that fault.
        std::function<void(QByteArray&)> Damage;
        // A part of the message, since the full text also names the file. With a record length of
        // 40 the two records would not fit in the file either; expecting the message about the
        // widths also fixes which check comes first.
        const char* Message;
    } cases[] = {
        {"header past the file", "OK.DBF", [](QByteArray& b) { b[8] = char(0xFF); b[9] = 0x7F; },
         "длина заголовка 32767 байт не согласуется с длиной файла 116 байт"},
        {"header shorter than one", "OK.DBF", [](QByteArray& b) { b[8] = 20; b[9] = 0; },
         "длина заголовка 20 байт не согласуется"},
        {"records past the file", "OK.DBF", [](QByteArray& b) { b[4] = 100; },
         "100 записей по 9 байт не умещаются в файле длиной 116 байт"},
        {"record length not the widths", "OK.DBF", [](QByteArray& b) { b[10] = 40; },
         "длина записи 40 байт не равна сумме ширин полей и флага удаления (9)"},
        {"short file", "OK.DBF", [](QByteArray& b) { b.truncate(20); }, "Ошибка чтения заголовка файла "},
        {"memo block length 0", "MO.dbt", [](QByteArray& b) { b[20] = 0; b[21] = 0; },
         "длина блока memo-файла равна 0"},
        {"memo next block past the file", "MO.dbt", [](QByteArray& b) { b[0] = 50; },
         "первый свободный блок 50 лежит за концом файла"},
    };
    for (const TCase& c : cases) {
        const bool memo = QByteArray(c.File) == "MO.dbt";
        QByteArray bytes = memo ? goodMemo : good;
        c.Damage(bytes);
        WriteBytes(Path(c.File), bytes);
        // For a damaged memo file this is the sound table beside it, which must not be touched
        // either.
        const QByteArray tableBefore = FileBytes(Path(memo ? "MO.DBF" : "OK.DBF"));
        // Opening without append would empty the files, so this pass shows that the checks run
        // before the emptying.
        for (bool append : {true, false}) {
            TDBFTable table;
            table.Folder = dir.path() + u'/';
            table.TableName = memo ? "MO.DBF" : "OK.DBF";
            EXPECT_TRUE(DbfMessageOf([&] { table.OpenTable(append); }).contains(QString::fromUtf8(c.Message)))
                << c.What << ": " << DbfMessageOf([&] { table.OpenTable(append); }).toStdString();
            EXPECT_EQ(FileBytes(Path(c.File)), bytes) << c.What;
            EXPECT_EQ(FileBytes(Path(memo ? "MO.DBF" : "OK.DBF")), tableBefore) << c.What;
        }
        // Both good files are back before the next case, so faults do not add up.
        WriteBytes(Path(c.File), memo ? goodMemo : good);
    }

    TDBFTable missing;
    missing.Folder = dir.path() + u'/';
    missing.TableName = "NONE.DBF";
    EXPECT_EQ(DbfMessageOf([&] { missing.OpenTable(true); }),
              "Ошибка открытия файла " + Path("NONE.DBF") + ": файл не найден");
    // Opening must not create the file as a side effect, even with append set.
    EXPECT_FALSE(QFile::exists(Path("NONE.DBF")));
}

TEST_F(DbfTable, TablesStayInTheirFolderAndExtensionsMatchInAnyCase)
{
    // A separator of either kind or a parent folder in the name could lead out of Folder, so such
    // names are refused before a file is made.
    for (const char* name : {"../T.DBF", "sub/T.DBF", "..", "a\\b.dbf"}) {
        TDBFTable table;
        table.Folder = dir.path() + u'/';
        table.TableName = name;
        table.AddFieldDef(Descriptor("A", 'C', 1).constData());
        EXPECT_TRUE(DbfMessageOf([&] { table.CreateTable(); }).startsWith("Недопустимое имя таблицы")) << name;
    }
    {
        auto table = Make("UP.DBF", {Descriptor("NOTE", 'M', 10)}, true);
        PostMemos(*table, {4});
        table->CloseTable();
    }
    // Table and memo file get different spellings, and the name opened below matches neither. On a
    // case-sensitive file system both have to be found regardless of case.
    QFile::rename(Path("UP.DBF"), Path("UP.Dbf"));
    QFile::rename(Path("UP.dbt"), Path("UP.DBT"));
    auto table = Open("UP.dbf", true);
    PostMemos(*table, {4});
    table->CloseTable();
    // The two short memos lie in blocks 1 and 2, so the second went into the existing memo file
    // and not into a new one beside it.
    EXPECT_EQ(U32At(FileBytes(Path("UP.DBT")), 0), 3u);
    EXPECT_EQ(U32At(FileBytes(Path("UP.Dbf")), 4), 2u);
}

TEST_F(DbfTable, ATableWrittenWholeAppearsWithItsMemoOnlyWhenClosed)
{
    const QByteArray oldTable = "the table before\n";
    const QByteArray oldMemo = "the memo before\n";
    // Puts recognisable old contents under both names, so that any early write shows up. They need
    // not be valid tables, as they are only compared and replaced.
    auto writeOld = [&] {
        for (const auto& [name, bytes] : {std::pair{QStringLiteral("W.DBF"), oldTable}, {QStringLiteral("W.dbt"), oldMemo}}) {
            QFile f(Path(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
    };
    auto make = [&] {
        auto table = std::make_unique<TDBFTable>();
        // Make cannot be used here, because this flag has to be set before CreateTable.
        table->WrittenWhole = true;
        table->Folder = dir.path() + u'/';
        table->TableName = QStringLiteral("W.DBF");
        table->AddFieldDef(Descriptor("NOTE", 'M', 10).constData());
        table->File()->MemoFlag = true;
        table->CreateTable();
        table->Append();
        // 20 bytes take block 1; 2000 and their 8 header bytes take blocks 2 and 3, which leaves 4
        // as the next free block.
        PostMemos(*table, {20, 2000});
        return table;
    };
    const QStringList alone{QStringLiteral("W.DBF"), QStringLiteral("W.dbt")};

    // Given up before the close (a fault, a cancelled export): both old
    // files stay byte for byte and nothing is left beside them.
    writeOld();
    // Destroys the table without CloseTable, which is how a write is given up.
    make().reset();
    EXPECT_EQ(FileBytes(Path("W.DBF")), oldTable);
    EXPECT_EQ(FileBytes(Path("W.dbt")), oldMemo);
    // Hidden files are listed too, so a leftover working file would be seen under any name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), alone);

    // Closed, both are new and read back.
    auto table = make();
    EXPECT_EQ(FileBytes(Path("W.DBF")), oldTable) << "nothing shows before the close";
    table->CloseTable();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), alone);
    const QByteArray t = FileBytes(Path("W.DBF"));
    EXPECT_EQ(quint8(t[0]), 0x8B);
    EXPECT_EQ(U32At(t, 4), 2u);
    // The first record's memo column is at 66, behind the 65 bytes of header and the flag; the
    // second is 11 bytes on.
    EXPECT_EQ(t.mid(66 + 11, 10), QByteArray("         2")) << "the second memo from block 2";
    const QByteArray m = FileBytes(Path("W.dbt"));
    EXPECT_EQ(U32At(m, 0), 4u);
    // The header block and three memo blocks.
    EXPECT_EQ(m.size(), 4 * 1024);
    EXPECT_EQ(U32At(m, 2048 + 4), 2008u);
}
