// The DBF export of a table data set on a real embedded Firebird: the
// proposed and typed names, the field sets under "_DBF_EXPORT", shortened
// names, a new file and an existing one read back through the DBF module,
// the mapping by hand, and the audit event after the file.
#include "CsvFixture.h"
#include "database/DbfTestUtil.h"
#include "database/OperatorDouble.h"

#include "common/Service.h"
#include "configbase/ConfigBase.h"
#include "database/ConfigDB.h"
#include "database/DbfTable.h"
#include "exchange/DbfExport.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

#include <QFile>

namespace {

class DbfExportTest : public TCsvTableFixture {
protected:
    TTestOperator Log;
    TServiceScope<IConfigOperator> logScope{&Log};

    void Prepare(TDbfExport& exp)
    {
        exp.Fields.SettingsFile = ConfigPath;
        exp.Prepare(&Table);
    }
    TCsvExportRow& Row(TDbfExport& exp, const char* name)
    {
        for (TCsvExportRow& row : exp.Fields.Rows)
            if (row.PhysicalName == QString::fromUtf8(name))
                return row;
        throw Exception(QStringLiteral("no row"));
    }
    // Every record of the file as "A|B|..." over its fields, trimmed.
    QStringList Records(const QString& file, const QStringList& fields)
    {
        TDBFTable t;
        t.Folder = dir.path() + u'/';
        t.TableName = file;
        t.OpenTable(true);
        QStringList rows;
        for (bool more = t.First(); more; more = t.Next()) {
            QStringList cells;
            for (const QString& f : fields)
                cells << t.FieldByName(f)->GetText().trimmed();
            rows << cells.join(u'|');
        }
        t.CloseTable();
        return rows;
    }
};

TEST(DbfNames, TypedNamesAreCheckedAndCompleted)
{
    struct Case {
        const char* Text;
        const char* Name;
        bool Accepted;
        const char* Refusal;
    };
    const Case cases[] = {
        {"a", "a.dbf", true, ""},
        {"A.DBF", "A.DBF", true, ""},
        {"dir/a.dbf", "dir/a.dbf", true, ""},
        {"a.txt", "a.txt", false, "Расширение файла должно быть .DBF"},
        {"a?b.dbf", "a?b.dbf", false, "Неправильное имя файла"},
        {"", "", false, "Неправильное имя файла"},
    };
    for (const Case& c : cases) {
        const TDbfNameCheck check = CheckNewDbfName(QString::fromUtf8(c.Text));
        EXPECT_EQ(check.Name, QString::fromUtf8(c.Name)) << c.Text;
        EXPECT_EQ(check.Accepted(), c.Accepted) << c.Text;
        if (!c.Accepted)
            EXPECT_EQ(check.Refusal(), QString::fromUtf8(c.Refusal)) << c.Text;
    }
}

TEST(DbfMapping, ByNamesAndByHand)
{
    TDbfMapping m;
    m.Compute({"ID", "X", "NAME"}, {"ID", "NAME", "PRICE"});
    EXPECT_EQ(m.Map(), (std::vector<int>{0, -1, 1}));
    EXPECT_EQ(m.Mapped(), 2);
    EXPECT_EQ(m.SourcesUsed(), 2);
    m.Select(2, 1);  // the same source again switches the mapping off
    EXPECT_EQ(m.SourceOf(2), -1);
    EXPECT_EQ(m.CountOf(1), 0);
    m.Select(1, 0);  // two file fields on one source
    EXPECT_EQ(m.CountOf(0), 2);
    m.Unmap(0);
    EXPECT_EQ(m.CountOf(0), 1);  // still taken by the other
    m.Unmap(1);
    EXPECT_EQ(m.CountOf(0), 0);
    EXPECT_EQ(m.Mapped(), 0);
    m.Unmap(1);  // nothing left to undo
    EXPECT_EQ(m.Mapped(), 0);
}

TEST_F(DbfExportTest, NewFileOfTheCheckedFieldsUnderTheirNames)
{
    TDbfExport exp;
    Prepare(exp);
    EXPECT_EQ(exp.ProposedName, "T_CSV.dbf");
    Row(exp, "PRICE").Checked = false;
    Row(exp, "NAME").Caption = QStringLiteral("LONGFIELDNAME12");
    QStringList notes;
    EXPECT_EQ(exp.NewFileNames(&notes), (QStringList{"ID", "LONGFIELDN", "D"}));
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes[2], "LONGFIELDN\tвместо\tLONGFIELDNAME12");

    Table.First();
    Table.Next();
    const QString path = dir.filePath("OUT.DBF");
    EXPECT_EQ(exp.ExportNew(path), "");
    EXPECT_EQ(Records("OUT.DBF", {"ID", "LONGFIELDN"}),
              (QStringList{"1|Один", "2|Два;три", "3|Кавычка \""}));
    EXPECT_EQ(Table.FieldByName("ID")->AsInteger(), 2);  // the position is kept
    EXPECT_EQ(Log.Events, QStringList{"Выгрузка в DBF|Табличная форма неизвестна"});

    // A new file replaces the old one whole.
    Row(exp, "D").Checked = false;
    exp.FormName = QStringLiteral("GOODS");
    EXPECT_EQ(exp.ExportNew(path), "");
    EXPECT_EQ(Records("OUT.DBF", {"ID"}), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Log.Events.last(), "Выгрузка в DBF|Табличная форма GOODS");
}

TEST_F(DbfExportTest, FieldSetsLieUnderTheirOwnPart)
{
    TDbfExport exp;
    Prepare(exp);
    Row(exp, "PRICE").Checked = false;
    Row(exp, "D").Checked = false;
    Row(exp, "NAME").Caption = QStringLiteral("NAZV");
    exp.Fields.SaveSetting(QStringLiteral("S"));
    exp.Fields.WriteDefaultSettingName(QStringLiteral("S"));

    TDbfExport again;
    Prepare(again);
    EXPECT_EQ(again.Fields.SettingNames(), QStringList{"S"});
    EXPECT_EQ(again.Fields.DefaultSettingName(), "S");
    again.Fields.ApplySetting(QStringLiteral("S"));
    EXPECT_FALSE(Row(again, "PRICE").Checked);
    EXPECT_TRUE(Row(again, "ID").Checked);
    EXPECT_EQ(Row(again, "NAME").Caption, "NAZV");

    // The CSV export does not see them.
    TCsvExport csv;
    csv.SettingsFile = ConfigPath;
    csv.Prepare(&Table);
    EXPECT_EQ(csv.SettingNames(), QStringList());

    again.Fields.DeleteSetting(QStringLiteral("S"));
    EXPECT_EQ(again.Fields.SettingNames(), QStringList());
    EXPECT_EQ(again.Fields.DefaultSettingName(), "");
}

TEST_F(DbfExportTest, ExistingFileMappedAndFilled)
{
    {
        TDBFTable t;
        t.Folder = dir.path() + u'/';
        t.TableName = QStringLiteral("OLD.DBF");
        t.AddFieldDef(DbfColumn("ID", 'N', 10).constData());
        t.AddFieldDef(DbfColumn("NAME", 'C', 20).constData());
        t.AddFieldDef(DbfColumn("OTHER", 'C', 5).constData());
        t.CreateTable();
        t.Append();
        t.FieldByName("ID")->Text = QByteArray("99").rightJustified(10, ' ');
        t.FieldByName("NAME")->Text = QByteArray("old").leftJustified(20, ' ');
        t.FieldByName("OTHER")->Text = QByteArray("x").leftJustified(5, ' ');
        t.Post();
        t.CloseTable();
    }
    TDbfExport exp;
    Prepare(exp);
    const QString path = dir.filePath("OLD.DBF");
    try {
        exp.LoadFileFields(dir.filePath("NONE.DBF"));
        ADD_FAILURE() << "a missing file was read";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Файл '" + dir.filePath("NONE.DBF") + "'  не существует.");
    }
    // A folder is named as one, not as a missing file.
    QDir(dir.path()).mkdir("FOLDER.DBF");
    try {
        exp.LoadFileFields(dir.filePath("FOLDER.DBF"));
        ADD_FAILURE() << "a folder was read";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(dir.filePath("FOLDER.DBF"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().endsWith("Это папка, а не файл.")) << e.Message().toStdString();
    }
    exp.LoadFileFields(path);
    EXPECT_EQ(exp.FileFields, (QStringList{"ID", "NAME", "OTHER"}));
    EXPECT_EQ(exp.Mapping.Mapped(), 2);

    // Appended to what the file holds.
    EXPECT_EQ(exp.ExportExisting(path, false), "");
    EXPECT_EQ(Records("OLD.DBF", {"ID", "NAME", "OTHER"}),
              (QStringList{"99|old|x", "1|Один|", "2|Два;три|", "3|Кавычка \"|"}));
    EXPECT_EQ(Log.Events.size(), 1);

    // Emptied first, NAME left out by hand.
    exp.Mapping.Unmap(1);
    EXPECT_EQ(exp.ExportExisting(path, true), "");
    EXPECT_EQ(Records("OLD.DBF", {"ID", "NAME"}), (QStringList{"1|", "2|", "3|"}));
    EXPECT_FALSE(QDir(dir.path()).entryList({"~dbf*"}).size());  // no work copy left

    // Nothing mapped: refused, the file as it was, no event.
    exp.Mapping.Unmap(0);
    const QByteArray before = FileBytes(path);
    EXPECT_THROW(exp.ExportExisting(path, true), Exception);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(Log.Events.size(), 2);
}

// A date-time column is offered the DBF types that hold all its values, the
// fitting one first: a date column only while no row has a time of day, and
// the file then holds what the column holds. A date column forced on a time
// of day still stops the export, saying so in Russian with the row's number
// and key, the file as it was.
TEST_F(DbfExportTest, ADateTimeIsOfferedOnlyTheTypesThatHoldItsValues)
{
    Table.Close();
    Db.Exec("ALTER TABLE T_CSV ADD D_POST TIMESTAMP");
    Db.Exec("UPDATE T_CSV SET ID = 17 WHERE ID = 3");
    TTblField* post = Info.Fields.Add();
    post->Alias = post->FieldName = QStringLiteral("D_POST");
    post->FieldType = 2;
    post->Show = true;
    Table.SetTblInfo(&Info);
    struct Case {
        const char* What;
        const char* Values[3];  // of the rows 1, 2 and 17; none: NULL
        QList<char> Offered;
        QStringList Written;
    };
    const Case cases[] = {
        {"days alone", {"2024-03-05 00:00:00", nullptr, "1899-12-30 00:00:00"}, {'D', 'C'},
         {"20240305", "", "18991230"}},  // the file's own day texts
        {"no value at all", {nullptr, nullptr, nullptr}, {'D', 'C'}, {"", "", ""}},
        {"one time of day", {"2024-03-05 00:00:00", nullptr, "2024-03-05 10:30:00"}, {'C'},
         {"05.03.2024 00:00:00", "", "05.03.2024 10:30:00"}},  // one format, midnight too
        {"a time before 1900", {"1899-12-30 06:45:00", nullptr, nullptr}, {'C'}, {"30.12.1899 06:45:00", "", ""}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Table.Close();
        const int ids[] = {1, 2, 17};
        for (int i = 0; i < 3; ++i)
            Db.Exec(QStringLiteral("UPDATE T_CSV SET D_POST = %1 WHERE ID = %2")
                        .arg(c.Values[i] ? QStringLiteral("'%1'").arg(QString::fromUtf8(c.Values[i]))
                                         : QStringLiteral("NULL"))
                        .arg(ids[i]));
        Table.Open();
        TDbfExport exp;
        Prepare(exp);
        EXPECT_EQ(exp.OfferedTypes(Row(exp, "D_POST")), c.Offered);
        EXPECT_EQ(exp.ChosenType(Row(exp, "D_POST")), c.Offered.first());
        const QString file = QStringLiteral("POST%1.DBF").arg(++n);
        EXPECT_EQ(exp.ExportNew(dir.filePath(file)), "");
        QStringList written;
        for (const QString& record : Records(file, {"D_POST"}))
            written << record;
        EXPECT_EQ(written, c.Written);
    }

    // The rows of the last case, a date column forced on them.
    const QString path = dir.filePath("POST.DBF");
    TDbfExport exp;
    Prepare(exp);
    Row(exp, "D_POST").Checked = false;
    EXPECT_EQ(exp.ExportNew(path), "");
    const QByteArray before = FileBytes(path);
    ASSERT_FALSE(before.isEmpty());
    try {
        WriteDbfRows(path, Table, {{QStringLiteral("D_POST"), Table.FieldByName(QStringLiteral("D_POST"))}}, false,
                     false, {'D'});
        ADD_FAILURE() << "a time of day was written as a date";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "Ошибка заполнения поля 'D_POST' ('30.12.1899 06:45:00' не является датой; запись 1, ID = 1)");
    }
    EXPECT_EQ(FileBytes(path), before);
}

// DBF texts are in code page 866: printed quotes and dashes, which it
// lacks, go as their nearest characters, as the Windows conversion writes
// them; a character with no nearest one stops the export with the field and
// the row, the file as it was, instead of a control byte in its place.
TEST_F(DbfExportTest, TextsTakeTheNearestOemCharacterOrAreRefused)
{
    Table.Close();
    Db.Exec("UPDATE T_CSV SET NAME = 'Болт «оцинкованный»' WHERE ID = 1");
    Db.Exec("UPDATE T_CSV SET NAME = 'Шайба – 10 ‘М’' WHERE ID = 2");
    Table.Open();
    TDbfExport exp;
    Prepare(exp);
    const QString path = dir.filePath("OEM.DBF");
    EXPECT_EQ(exp.ExportNew(path), "");
    const QByteArray written = FileBytes(path);
    EXPECT_TRUE(written.contains(ToCp866(u"Болт \"оцинкованный\""))) << written.toHex().toStdString();
    EXPECT_TRUE(written.contains(ToCp866(u"Шайба - 10 'М'"))) << written.toHex().toStdString();
    EXPECT_FALSE(DbfRecordBytes(written).contains('\x1A')) << "no control byte for a letter";
    EXPECT_EQ(Records("OEM.DBF", {"NAME"}), (QStringList{"Болт \"оцинкованный\"", "Шайба - 10 'М'", "Кавычка \""}));
    EXPECT_EQ(Log.Events.size(), 1);

    Table.Close();
    Db.Exec("UPDATE T_CSV SET NAME = 'ГОСТ § 7798' WHERE ID = 2");
    Table.Open();
    try {
        exp.ExportNew(path);
        ADD_FAILURE() << "a character without its place in the code page was written";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Ошибка заполнения поля 'NAME' ('ГОСТ § 7798' содержит знак '§', которого нет в "
                               "кодировке CP866; запись 2, ID = 2)");
    }
    EXPECT_EQ(FileBytes(path), written);
    EXPECT_EQ(Log.Events.size(), 1) << "no event for the refused export";
}

// What code page 866 lacks and nothing is near stops the export, each with
// its field and row: the Windows texts' euro, per mille, section, plus-minus
// and ellipsis signs. Letters with a mark go as their letter, and the
// invisible soft hyphen is dropped, never shown as "-".
TEST_F(DbfExportTest, OemTextsDropTheSoftHyphenAndRefuseWhatNothingIsNear)
{
    Table.Close();
    Db.Exec(QStringLiteral("UPDATE T_CSV SET NAME = 'пере\u00ADнос' WHERE ID = 1"));
    Db.Exec("UPDATE T_CSV SET NAME = 'Ѓ и Ќ' WHERE ID = 3");
    Table.Open();
    TDbfExport exp;
    Prepare(exp);
    const QString path = dir.filePath("OEM.DBF");
    EXPECT_EQ(exp.ExportNew(path), "");
    const QByteArray written = FileBytes(path);
    EXPECT_EQ(Records("OEM.DBF", {"NAME"}), (QStringList{"перенос", "Два;три", "Г и К"}));
    EXPECT_FALSE(DbfRecordBytes(written).contains('\x1A'));

    for (const char* sign : {"€", "‰", "§", "±", "…"}) {
        SCOPED_TRACE(sign);
        const QString text = QStringLiteral("10 %1 20").arg(QString::fromUtf8(sign));
        Table.Close();
        Db.Exec(QStringLiteral("UPDATE T_CSV SET NAME = '%1' WHERE ID = 2").arg(text));
        Table.Open();
        try {
            exp.ExportNew(path);
            ADD_FAILURE() << "written";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Ошибка заполнения поля 'NAME' ('%1' содержит знак '%2', которого нет в "
                                                  "кодировке CP866; запись 2, ID = 2)")
                                       .arg(text, QString::fromUtf8(sign)));
        }
        EXPECT_EQ(FileBytes(path), written);
    }
    EXPECT_EQ(Log.Events.size(), 1) << "no event for a refused export";
}

// The header's field names are in code page 866 too: a name takes the
// nearest characters as texts do, and a name with a character that has no
// place there is refused before a file is made, where it was written as a
// control byte in the header.
TEST_F(DbfExportTest, FieldNamesTakeTheNearestOemCharacterOrAreRefused)
{
    TDbfExport exp;
    Prepare(exp);
    Row(exp, "PRICE").Checked = false;
    Row(exp, "D").Checked = false;
    Row(exp, "NAME").Caption = QStringLiteral("Café");
    const QString path = dir.filePath("NAMES.DBF");
    EXPECT_EQ(exp.ExportNew(path), "");
    const QByteArray written = FileBytes(path);
    EXPECT_EQ(written.mid(64, 11), QByteArray("Cafe\0\0\0\0\0\0\0", 11)) << written.left(96).toHex().toStdString();
    EXPECT_EQ(Records("NAMES.DBF", {"ID", "Cafe"}), (QStringList{"1|Один", "2|Два;три", "3|Кавычка \""}));

    struct Case {
        const char* Caption;
        const char* Refusal;
    } cases[] = {
        {"Цена€", "Таблица NAMES.DBF: имя поля 'Цена€' содержит знак '€', которого нет в кодировке CP866"},
        {"Вес, ‰", "Таблица NAMES.DBF: имя поля 'Вес, ‰' содержит знак '‰', которого нет в кодировке CP866"},
        {"名", "Таблица NAMES.DBF: имя поля '名' содержит знак '名', которого нет в кодировке CP866"},
        {"Cafe", "Таблица NAMES.DBF: столбец с именем Cafeуже существует"},
    };
    Row(exp, "ID").Caption = QStringLiteral("Café");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption);
        Row(exp, "NAME").Caption = QString::fromUtf8(c.Caption);
        try {
            exp.ExportNew(path);
            ADD_FAILURE() << "written";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Refusal));
        }
        EXPECT_EQ(FileBytes(path), written);
    }
}

// A table with memos: the memo file is filled beside the table and replaced
// with it, so the rows kept and the rows added all read their memos back.
TEST_F(DbfExportTest, ExistingFileWithMemosKeepsThem)
{
    const QByteArray note(3000, 'x');
    {
        TDBFTable t;
        t.Folder = dir.path() + u'/';
        t.TableName = QStringLiteral("MEMO.DBF");
        t.AddFieldDef(DbfColumn("ID", 'N', 10).constData());
        t.AddFieldDef(DbfColumn("NOTE", 'M', 10).constData());
        t.File()->MemoFlag = true;
        t.CreateTable();
        t.Append();
        t.FieldByName("ID")->Text = QByteArray("99").rightJustified(10, ' ');
        TOneRowSet row({{"NOTE", ftBlob, 0, note}});
        t.SetFieldValue("NOTE", row.Field(0));
        t.Post();
        t.CloseTable();
    }
    TDbfExport exp;
    Prepare(exp);
    const QString path = dir.filePath("MEMO.DBF");
    exp.LoadFileFields(path);
    ASSERT_EQ(exp.Mapping.Mapped(), 1);
    EXPECT_EQ(exp.ExportExisting(path, false), "");
    EXPECT_EQ(Records("MEMO.DBF", {"ID"}), (QStringList{"99", "1", "2", "3"}));
    EXPECT_EQ(Records("MEMO.DBF", {"NOTE"}).value(0), "1") << "the kept row points at block 1";
    const QByteArray memo = FileBytes(dir.filePath("MEMO.dbt"));
    EXPECT_EQ(memo.mid(1024 + 8, note.size()), note) << "and block 1 still holds its memo";
    EXPECT_TRUE(QDir(dir.path()).entryList({"~dbf*"}).isEmpty()) << "no work copy left, memo file included";
}

}  // namespace
