// The CSV export of a table data set on a real embedded Firebird: the rows
// offered, the ticks and header names, the settings kept in a CONFIG.DAT of
// the test, the file written whole, the locale's separators, and the data
// set's position and load-all flag.
#include "CsvFixture.h"

#include "common/SysUtils.h"
#include "configbase/ConfigBase.h"
#include "exchange/CsvExport.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "tables/XTable.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

class CsvExportTest : public TCsvTableFixture {
protected:
    void Prepare(TCsvExport& exp)
    {
        exp.SettingsFile = ConfigPath;
        exp.Prepare(&Table);
        exp.FileName = dir.filePath("out.csv");
    }
    QByteArray Written() const
    {
        QFile f(dir.filePath("out.csv"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    static TCsvLocale Russian() { return CsvLocaleOf(QLocale(QLocale::Russian, QLocale::Russia)); }
    TCsvExportRow& Row(TCsvExport& exp, const char* name)
    {
        for (TCsvExportRow& row : exp.Rows)
            if (row.PhysicalName == QString::fromUtf8(name))
                return row;
        throw Exception(QStringLiteral("no row"));
    }
    // The three texts of a stored setting.
    QStringList Stored(const TCsvExport& exp, const QString& name) const
    {
        TConfigBase base;
        const int c = exp.OpenSettings(base, name, false);
        QStringList texts;
        for (int i = 0; i < 3; ++i) {
            QString t = QStringLiteral("<absent>");
            if (c >= 0)
                base.ReadString(c, i, t);
            texts << t;
        }
        return texts;
    }

};

}  // namespace

TEST(CsvLocale, BothPairsOfSeparators)
{
    const TCsvLocale ru = CsvLocaleOf(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(ru.Separator, u';');
    EXPECT_EQ(ru.DecimalSeparator, u',');
    EXPECT_EQ(ru.DateFormat, QStringLiteral("dd.mm.yyyy"));
    const TCsvLocale en = CsvLocaleOf(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(en.Separator, u',');
    EXPECT_EQ(en.DecimalSeparator, u'.');
    EXPECT_EQ(en.DateFormat, QStringLiteral("m\"/\"d\"/\"yy"));
    // The C locale names the month: the program's short date instead.
    const TCsvLocale c = CsvLocaleOf(QLocale::c());
    EXPECT_EQ(c.DecimalSeparator, u'.');
    EXPECT_EQ(c.DateFormat, FormatSettings().ShortDateFormat);
    EXPECT_FALSE(c.DateFormat.contains(QLatin1String("mmm"), Qt::CaseInsensitive));
}

TEST(CsvLocale, SettingsKeyOfPhysicalNames)
{
    EXPECT_EQ(CsvSettingsKey("dbo.GOODS", "X"), "GOODS");
    EXPECT_EQ(CsvSettingsKey("goods.dbf", "X"), "goods");
    EXPECT_EQ(CsvSettingsKey("  ", "X"), "X");
    EXPECT_EQ(CsvSettingsKey("T_CSV", "X"), "T_CSV");
}

TEST_F(CsvExportTest, RowsHeaderAndBothLocales)
{
    TCsvExport exp;
    Prepare(exp);
    ASSERT_EQ(exp.Rows.size(), 4u) << "the hidden field is not offered";
    EXPECT_EQ(exp.SettingsKey, "T_CSV");
    EXPECT_EQ(Row(exp, "NAME").TypeText, CsvFieldTypeText(1, 33));
    EXPECT_FALSE(Row(exp, "NAME").TypeText.isEmpty());
    exp.IncludeCaptions = true;
    Row(exp, "NAME").Caption = QStringLiteral("Имя;полное");
    ASSERT_TRUE(exp.Export(Russian()));
    EXPECT_EQ(Written(), ToCp1251(QStringLiteral("ID;\"Имя;полное\";PRICE;D\r\n"
                                                 "1;Один;2,5;05.03.2024\r\n"
                                                 "2;\"Два;три\";;\r\n"
                                                 "3;\"Кавычка \"\"\";10;31.12.2024\r\n")));

    const TCsvLocale en = CsvLocaleOf(QLocale(QLocale::English, QLocale::UnitedStates));
    exp.IncludeCaptions = false;
    exp.ConfirmReplace = [](const QString&) { return true; };
    ASSERT_TRUE(exp.Export(en));
    EXPECT_EQ(Written(), ToCp1251(QStringLiteral("1,Один,2.5,3/5/24\r\n"
                                                 "2,Два;три,,\r\n"
                                                 "3,\"Кавычка \"\"\",10,12/31/24\r\n")));
}

// The colouring masks a table form adds are the program's own: neither the
// CSV nor the DBF dialog (which takes these rows) offers them.
TEST_F(CsvExportTest, TheColourMasksAreNotOffered)
{
    AddColourMaskFields(Table.WorkingTblInfo());
    ASSERT_NE(Table.GetTblInfo()->FindField("X_CalcCondDraw"), nullptr);
    TCsvExport exp;
    Prepare(exp);
    QStringList names;
    for (const TCsvExportRow& row : exp.Rows)
        names << row.PhysicalName;
    EXPECT_EQ(names, (QStringList{"ID", "NAME", "PRICE", "D"}));
}

TEST_F(CsvExportTest, NoRowTickedGivesEmptyLines)
{
    TCsvExport exp;
    Prepare(exp);
    exp.SetAllChecked(false);
    exp.IncludeCaptions = true;
    ASSERT_TRUE(exp.Export(Russian()));
    EXPECT_EQ(Written(), QByteArray("\r\n\r\n\r\n\r\n"));
}

TEST_F(CsvExportTest, SettingsSavedAppliedAndDeleted)
{
    TCsvExport exp;
    Prepare(exp);
    EXPECT_TRUE(exp.SettingNames().isEmpty());
    Row(exp, "PRICE").Checked = false;
    Row(exp, "NAME").Caption = QStringLiteral("Наименование");
    Row(exp, "ID").Caption = QStringLiteral("id");  // back to its name in another case: not a change
    exp.SaveSetting("Первая");
    EXPECT_EQ(Stored(exp, "Первая"), (QStringList{"PRICE", "NAME", "Наименование"}));

    TCsvExport again;
    Prepare(again);
    again.ApplySetting("Первая");
    EXPECT_FALSE(Row(again, "PRICE").Checked);
    EXPECT_TRUE(Row(again, "NAME").Checked);
    EXPECT_EQ(Row(again, "NAME").Caption, "Наименование");
    EXPECT_EQ(Row(again, "ID").Caption, "ID");

    // The default: saving another setting leaves it; deleting it empties it.
    again.WriteDefaultSettingName("Первая");
    again.SaveSetting("Вторая");
    EXPECT_EQ(again.SettingNames(), (QStringList{"Первая", "Вторая"}));
    EXPECT_EQ(again.DefaultSettingName(), "Первая");
    again.DeleteSetting("Вторая");
    EXPECT_EQ(again.DefaultSettingName(), "Первая");
    again.DeleteSetting("Первая");
    EXPECT_EQ(again.DefaultSettingName(), "");
    EXPECT_TRUE(again.SettingNames().isEmpty());

    // A setting deleted elsewhere: every row ticked, every name its own.
    exp.ApplySetting("Первая");
    for (const TCsvExportRow& row : exp.Rows) {
        EXPECT_TRUE(row.Checked);
        EXPECT_EQ(row.Caption, row.PhysicalName);
    }
}

TEST_F(CsvExportTest, AHeaderNameWithACommaIsRefused)
{
    TCsvExport exp;
    Prepare(exp);
    Row(exp, "NAME").Caption = QStringLiteral("Имя, полное");
    try {
        exp.SaveSetting("С запятой");
        ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains("запятую")) << e.Message().toStdString();
    }
    EXPECT_EQ(Stored(exp, "С запятой").at(0), "<absent>");
}

TEST_F(CsvExportTest, AnUnboundFieldFailsAndLeavesNoFile)
{
    TCsvExport exp;
    Prepare(exp);
    Row(exp, "PRICE").Field->DataField = nullptr;
    Row(exp, "PRICE").Caption = QStringLiteral("Цена");
    try {
        exp.Export(Russian());
        ADD_FAILURE() << "exported";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Не удалось выполнить экспорт в CSV\nОшибка при обработке поля Цена");
    }
    EXPECT_EQ(Written(), QByteArray("<none>"));

    // Without records the field is never asked for: the header alone.
    Db.Exec("DELETE FROM T_CSV");
    Table.Close();
    Table.Open();
    Row(exp, "PRICE").Field->DataField = nullptr;
    exp.IncludeCaptions = true;
    ASSERT_TRUE(exp.Export(Russian()));
    EXPECT_EQ(Written(), ToCp1251(QStringLiteral("ID;NAME;Цена;D\r\n")));
}

// The file is in code page 1251: a header name with a character it has no
// place for is refused, naming the column, and no file is left; written,
// the character would stand as a control byte.
TEST_F(CsvExportTest, AHeaderNameTheCodePageLacksIsRefused)
{
    TCsvExport exp;
    Prepare(exp);
    exp.IncludeCaptions = true;
    Row(exp, "PRICE").Caption = QStringLiteral("Площадь, м²");
    try {
        exp.Export(Russian());
        ADD_FAILURE() << "exported: " << Written().toHex().toStdString();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Не удалось выполнить экспорт в CSV\nОшибка при обработке поля Площадь, м² ('Площадь, "
                               "м²' содержит знак '²', которого нет в кодировке CP1251)");
    }
    EXPECT_EQ(Written(), QByteArray("<none>"));
}

TEST_F(CsvExportTest, AnExistingFileAnsweredNoStaysAsItWas)
{
    {
        QFile f(dir.filePath("out.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    TCsvExport exp;
    Prepare(exp);
    QStringList asked;
    exp.ConfirmReplace = [&asked](const QString& path) {
        asked << path;
        return false;
    };
    EXPECT_FALSE(exp.Export(Russian()));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(Written(), QByteArray("old"));
}

TEST_F(CsvExportTest, PositionAndLoadAllFlagComeBack)
{
    Table.LoadAllFields = false;
    Table.Requery();
    Table.First();
    Table.Next();
    ASSERT_EQ(Table.FieldByName("ID")->AsInteger(), 2);
    TCsvExport exp;
    Prepare(exp);
    ASSERT_TRUE(exp.Export(Russian()));
    EXPECT_EQ(Table.FieldByName("ID")->AsInteger(), 2);
    EXPECT_TRUE(Table.LoadAllFields) << "on while the dialog is open";
    exp.RestoreLoadAllFields();
    EXPECT_FALSE(Table.LoadAllFields);
}
