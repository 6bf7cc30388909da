/*
 * Prepares a small table with the values that are awkward in CSV and leaves it open for the tests.
 * The constructor creates and fills T_CSV, describes it in Info, writes an empty configuration
 * file and opens Table last, since opening needs both the rows and the description.
 */
#pragma once
// A described table T_CSV of three rows on a real embedded Firebird, opened
// as a table data set, and an empty CONFIG.DAT of the test.
#include "../tables/StructureFixture.h"

#include "configbase/ConfigBase.h"
#include "tables/XTable.h"

#include <QTemporaryDir>

class TCsvTableFixture : public TStructureFixture {
protected:
    TCsvTableFixture()
    {
        Db.Exec("CREATE TABLE T_CSV (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), PRICE DOUBLE PRECISION, "
                "D DATE, HIDDEN VARCHAR(5))");
        Db.Exec("INSERT INTO T_CSV VALUES (1, 'Один', 2.5, '2024-03-05', 'h')");
        // The semicolon, the NULLs and, in the next row, the quote are cases where plain joining
        // of values would give an unreadable line.
        Db.Exec("INSERT INTO T_CSV VALUES (2, 'Два;три', NULL, NULL, 'h')");
        Db.Exec("INSERT INTO T_CSV VALUES (3, 'Кавычка \"', 10, '2024-12-31', 'h')");
        Info.Alias = Info.TableName = QStringLiteral("T_CSV");
        Info.DbAlias = Db.Alias;
        Info.ServerType = 4;
        // Fields are shown unless told otherwise; HIDDEN is the one that is not.
        auto field = [this](const char* name, uint8_t type, uint8_t subType, int length, bool show = true) {
            TTblField* f = Info.Fields.Add();
            f->Alias = f->FieldName = QString::fromUtf8(name);
            f->FieldType = type;
            f->SubType = subType;
            f->Length = length;
            f->Show = show;
        };
        field("ID", 0, 15, 0);
        field("NAME", 1, 33, 20);
        field("PRICE", 0, 0, 0);
        field("D", 2, 0, 0);
        field("HIDDEN", 1, 33, 5, false);
        TTblIndex* key = Info.Indexes.Add();
        key->IndexName = QStringLiteral("PK_T_CSV");
        key->KeyFields = QStringLiteral("ID");
        key->Primary = key->Unique = true;

        ConfigPath = dir.filePath("CONFIG.DAT");
        TConfigBase base;
        EXPECT_TRUE(base.Create(ConfigPath, 512));
        base.SetVersion(86, QStringLiteral("CO"));
        base.Close();

        Table.SetTblInfo(&Info);
        Table.Open();
    }

    // Info stands before Table, which points to it, and so outlives it.
    QTemporaryDir dir;
    QString ConfigPath;
    TTblInfo Info;
    TXTable Table;
};
