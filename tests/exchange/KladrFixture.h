/*
 * Prepares everything a classifier import needs and gives tests short ways to run one and look at
 * the result. The constructor creates the target tables with three indexes, then the catalogue and
 * the query file that describe them, and last the four DBF source files. NewImport connects an
 * import object to this data and to the fixture's stop flag and status list, ImportAll starts it
 * with the prepared files, and the small query methods read back what it left in the database. The
 * same table and index names appear in the SQL, the catalogue and the stored queries, and have to
 * agree.
 */
#pragma once
// A real embedded Firebird with the system's classifier tables and their
// catalogue, the four classifier files written with our DBF module and the
// stored queries of the group "Импорт КЛАДР" in a "quercomm.dat" of the test.
#include "../tables/StructureFixture.h"

#include "configbase/ConfigBase.h"
#include "database/DbfTable.h"
#include "exchange/ImportKladr.h"
#include "platform/CodePage.h"
#include "queries/QueryInfo.h"
#include "tables/TblMan.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct TDbfColumnDef {
    // At most ten characters, since a DBF field descriptor keeps the name in its first eleven
    // bytes, closed by a zero.
    const char* Name;
    // Stored in a single byte of the descriptor, so it cannot be above 255.
    int Width;
};

// The stored queries of the group, as a system would keep them: the work
// table's name is the first macro value.
inline const std::vector<std::pair<const char*, const char*>> kKladrQueries = {
    {"KLADR_REGIONS", "SELECT SUBSTRING(CODE FROM 1 FOR 2) AS CODE_REG, NAME AS NAME_REG, SOCR AS SOCR_REG FROM %s "
                      "WHERE SUBSTRING(CODE FROM 3 FOR 9) = '000000000' ORDER BY 1"},
    {"KLAD_DEL", "DELETE FROM KLAD_ %s"},
    {"KLADR2KLAD_", "INSERT INTO KLAD_ (CODE, NAME, SOCR) SELECT CODE, NAME, SOCR FROM %s KLADR "
                    "WHERE SUBSTRING(KLADR.CODE FROM 3 FOR 9) = '000000000' %s"},
    {"KLAD_R_DEL", "DELETE FROM KLAD_R %s"},
    {"KLADR2KLAD_R", "INSERT INTO KLAD_R (CODE, NAME, SOCR) SELECT CODE, NAME, SOCR FROM %s KLADR "
                     "WHERE SUBSTRING(KLADR.CODE FROM 3 FOR 3) <> '000' AND SUBSTRING(KLADR.CODE FROM 6 FOR 6) = "
                     "'000000' %s"},
    {"KLAD_G_DEL", "DELETE FROM KLAD_G %s"},
    {"KLADR2KLAD_G", "INSERT INTO KLAD_G (CODE, NAME, SOCR) SELECT CODE, NAME, SOCR FROM %s KLADR "
                     "WHERE SUBSTRING(KLADR.CODE FROM 6 FOR 3) <> '000' AND SUBSTRING(KLADR.CODE FROM 9 FOR 3) = "
                     "'000' %s"},
    {"KLAD_N_DEL", "DELETE FROM KLAD_N %s"},
    {"KLAD_N_TRUNC", "DELETE FROM KLAD_N"},
    {"KLADR2KLAD_N", "INSERT INTO KLAD_N (CODE, NAME, SOCR) SELECT CODE, NAME, SOCR FROM %s KLADR "
                     "WHERE SUBSTRING(KLADR.CODE FROM 9 FOR 3) <> '000' %s"},
    {"STREET_DEL", "DELETE FROM STREET %s"},
    {"STREET_TRUNC", "DELETE FROM STREET"},
    {"STREET2STREET", "INSERT INTO STREET (CODE, NAME, SOCR) SELECT CODE, NAME, SOCR FROM %s STREET %s"},
    {"DOMA_DEL", "DELETE FROM DOMA %s"},
    {"DOMA_TRUNC", "DELETE FROM DOMA"},
    {"DOMA2DOMA", "INSERT INTO DOMA (CODE, NAME) SELECT CODE, NAME FROM %s DOMA %s"},
    {"SOCR_DEL", "DELETE FROM SOCR"},
    {"SOCR2SOCR", "INSERT INTO SOCR (SCNAME, SOCRNAME) SELECT SCNAME, SOCRNAME FROM %s"},
};

// An import made by NewImport holds pointers and callbacks into this object, so it must not be
// used after the fixture is gone.
class TKladrFixture : public TStructureFixture {
protected:
    // The steps that use ASSERT_TRUE are methods of their own, because a fatal assertion returns
    // from a void function and cannot stand in a constructor. Such a failure ends that step alone;
    // the constructor goes on with the next one.
    TKladrFixture()
    {
        // One table for each level of the code, told apart by which groups of digits are zero.
        // 7800000000000 goes to KLAD_, 7800100000000 (digits 3 to 5 are 001) to KLAD_R,
        // 5000000100000 (digits 6 to 8) to KLAD_G and 5000100000100 (digits 9 to 11) to KLAD_N.
        for (const char* table : {"KLAD_", "KLAD_R", "KLAD_G", "KLAD_N"})
            Db.Exec(QStringLiteral("CREATE TABLE %1 (CODE VARCHAR(13), NAME VARCHAR(40), SOCR VARCHAR(10))")
                        .arg(QString::fromUtf8(table)));
        Db.Exec("CREATE TABLE STREET (CODE VARCHAR(17), NAME VARCHAR(40), SOCR VARCHAR(10))");
        Db.Exec("CREATE TABLE DOMA (CODE VARCHAR(19), NAME VARCHAR(40))");
        Db.Exec("CREATE TABLE SOCR (SCNAME VARCHAR(10), SOCRNAME VARCHAR(29))");
        // The names must match the index entries that MakeCatalogue writes for the same three
        // tables.
        for (const char* table : {"KLAD_N", "STREET", "DOMA"})
            Db.Exec(QStringLiteral("CREATE INDEX IX_%1 ON %1 (CODE)").arg(QString::fromUtf8(table)));
        MakeCatalogue();
        MakeQueries();
        // Three regions, 77, 78 and 50, so that a test can import some and leave others. By the
        // stored queries the eight rows split into three for KLAD_, two for KLAD_R, one for KLAD_G
        // and two for KLAD_N.
        Kladr = WriteDbf("kladr.dbf", {{"NAME", 40}, {"SOCR", 10}, {"CODE", 13}},
                         {{"Москва", "г", "7700000000000"},
                          {"Внуково", "п", "7700000000100"},
                          {"Санкт-Петербург", "г", "7800000000000"},
                          {"Колпинский", "р-н", "7800100000000"},
                          {"Московская", "обл", "5000000000000"},
                          {"Балашихинский", "р-н", "5000100000000"},
                          {"Балашиха", "г", "5000000100000"},
                          {"Пестово", "д", "5000100000100"}});
        // The first eleven digits repeat those of a place in kladr.dbf: 50000001000 is Балашиха.
        // Each of the three regions has one street.
        Street = WriteDbf("street.dbf", {{"NAME", 40}, {"SOCR", 10}, {"CODE", 17}},
                          {{"Тверская", "ул", "77000000000000100"},
                           {"Невский", "пр-кт", "78000000000000100"},
                           {"Ленина", "ул", "50000001000000100"}});
        // The first fifteen digits repeat those of a street above. Region 78 has no houses, so an
        // import of it alone finds none here.
        Doma = WriteDbf("doma.dbf", {{"NAME", 40}, {"CODE", 19}},
                        {{"1,2,3", "7700000000000010001"}, {"5", "5000000100000010001"}});
        // The LEVEL column is not read by the stored query SOCR2SOCR, which takes the other two.
        Socr = WriteDbf("socrbase.dbf", {{"LEVEL", 5}, {"SCNAME", 10}, {"SOCRNAME", 29}},
                        {{"1", "г", "Город"}, {"1", "обл", "Область"}});
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // Writes text columns only. Each row must hold at least as many values as there are columns
    // and in the same order, as the values are taken one by one without a check for the end.
    QString WriteDbf(const QString& name, std::initializer_list<TDbfColumnDef> columns,
                     std::initializer_list<std::initializer_list<const char*>> rows)
    {
        TDBFTable table;
        table.Folder = dir.path() + u'/';
        table.TableName = name;
        for (const TDbfColumnDef& c : columns) {
            // A DBF field descriptor is 32 bytes: the name from byte 0, the type at byte 11, the
            // length at byte 16. {"CODE", 13} gives "CODE", zeros, 'C' and 13; the bytes not set
            // stay zero.
            QByteArray d(32, '\0');
            d.replace(0, int(qstrlen(c.Name)), c.Name);
            d[11] = 'C';
            d[16] = char(c.Width);
            table.AddFieldDef(d.constData());
        }
        table.CreateTable();
        table.Append();
        for (const auto& row : rows) {
            auto value = row.begin();
            for (const TDbfColumnDef& c : columns) {
                TDBFField* field = table.FieldByName(QString::fromUtf8(c.Name));
                // Padding comes after the conversion, so the width counts characters of the file's
                // encoding. A longer value is cut to the width, and "г" in a column of 10 is
                // followed by nine blanks.
                field->Text = ToCp866(QString::fromUtf8(*value++)).leftJustified(c.Width, ' ', true);
            }
            table.Post();
        }
        table.CloseTable();
        return Path(name);
    }

    // Describes the three indexed tables alone. Length 40 is written for both fields, although the
    // CODE columns in the database are shorter.
    void MakeCatalogue()
    {
        const QString path = Path("TBLMAN.DAT");
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        for (const char* name : {"KLAD_N", "STREET", "DOMA"}) {
            TTblInfo info;
            info.Alias = info.TableName = QString::fromUtf8(name);
            info.DbAlias = Db.Alias;
            info.ServerType = 4;
            for (const char* f : {"CODE", "NAME"}) {
                TTblField* field = info.Fields.Add();
                field->Alias = field->FieldName = QString::fromUtf8(f);
                field->FieldType = 1;
                field->Length = 40;
            }
            TTblIndex* index = info.Indexes.Add();
            index->IndexName = QStringLiteral("IX_") + info.TableName;
            index->KeyFields = QStringLiteral("CODE");
            info.WriteParts(base, -1, false);
        }
        // The file is closed before the catalogue opens it by its path.
        base.Close();
        Catalogue.SetUsePriorities(false);
        Catalogue.SetDatFiles({{path, 0}});
        Catalogue.LoadCatalog();
    }

    // Stores each query of kKladrQueries under its name, in the group the import looks for.
    void MakeQueries()
    {
        QueryFile = Path("quercomm.dat");
        TConfigBase base;
        ASSERT_TRUE(base.Create(QueryFile, 512));
        base.SetVersion(86, QStringLiteral("QR"));
        for (const auto& [name, sql] : kKladrQueries) {
            TQueryInfo info;
            info.Alias = QString::fromUtf8(name);
            info.Group = QStringLiteral("Импорт КЛАДР");
            info.DbAlias = Db.Alias;
            info.SQL = QString::fromUtf8(sql);
            const int macros = int(info.SQL.count(QStringLiteral("%s")));
            // One macro for each "%s" in the text: the first holds "KLADR", later ones a blank, so
            // an unused condition leaves valid SQL. The four queries without a "%s" get no macro.
            for (int i = 0; i < macros; ++i)
                info.MacroParams.Add()->Value = i == 0 ? QStringLiteral("KLADR") : QStringLiteral(" ");
            info.SaveToBase(base);
        }
        base.Close();
    }

    // An import object as the dialog makes one, its status lines recorded.
    std::unique_ptr<TImportKladr> NewImport()
    {
        // BatchRows is set to 3, below the eight rows of kladr.dbf. ResetCancel clears Stop, so a
        // value set before that call is lost; a test that wants to stop a running import can set
        // it from OnStatus.
        auto import = std::make_unique<TImportKladr>(Db.Alias);
        import->QueryFile = QueryFile;
        import->Catalogue = &Catalogue;
        import->BatchRows = 3;
        import->ResetCancel = [this] { Stop = false; };
        import->IsCancelled = [this] { return Stop; };
        import->OnStatus = [this](const QString& line) {
            // The line is recorded first, so the test's hook already finds it at the end of
            // Statuses.
            Statuses << line;
            if (OnStatus)
                OnStatus(line);
        };
        return import;
    }

    bool ImportAll(TImportKladr& import, const QStringList& regions, const QStringList& full, bool all,
                   bool allFull, const QString& street = QString())
    {
        // Only a null "street" means the prepared file; an empty but non-null string is passed on
        // as given.
        return import.Import(Kladr, 0, street.isNull() ? Street : street, 0, Doma, 0, Socr, 0, regions, full, all,
                             allFull);
    }

    QStringList Codes(const char* table) const
    {
        // Sorted, so that comparisons do not depend on the order of insertion.
        return Column(QStringLiteral("SELECT CODE FROM %1 ORDER BY CODE").arg(QString::fromUtf8(table)));
    }
    int Indexes(const char* table) const
    {
        // The name must be in upper case, as Firebird stores names written without quotes.
        return Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = '%1'")
                             .arg(QString::fromUtf8(table)))
            .toInt();
    }
    int WorkTablesLeft() const
    {
        // Zero once no table with a name starting with ZZX is left after an import.
        return Db.Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'ZZX'").toInt();
    }
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const TMessageBoxRequest& box : Boxes)
            texts << box.text;
        return texts;
    }

    // Declared before the catalogue and so destroyed after it, which keeps the folder in place
    // while the catalogue exists.
    QTemporaryDir dir;
    TTblMan Catalogue;
    QString QueryFile, Kladr, Street, Doma, Socr;
    bool Stop = false;
    QStringList Statuses;
    // May stay empty; NewImport's callback checks for that before calling it.
    std::function<void(const QString&)> OnStatus;
};

