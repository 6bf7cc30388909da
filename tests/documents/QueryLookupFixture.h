/*
 * Prepares a database and three catalogues so that a test can open an order row and check its
 * goods code against a reference book. The constructor fills the tables, writes the table, form
 * and query catalogues into a temporary folder and loads the global managers from them, the table
 * catalogue first because the forms refer to its tables. A test then calls OpenOrders to link the
 * order's columns with a form or query. Dialogs, message boxes, branches and access rights are
 * answered by member objects, whose fields a test sets beforehand and whose records it compares
 * afterwards.
 */
#pragma once
// The reference-book checks of a table data set on a real embedded
// Firebird: an order table whose goods code is linked with the goods
// reference book (a table form, a stored query), the goods spread over two
// branches; the table, form and query catalogues made in a temporary
// folder; the field error dialog, message boxes and rights answered in code.
#include "../database/CheckedLogonUsers.h"
#include "../platform/FbTestDatabase.h"
#include "../queries/CatalogueFiles.h"

#include "common/ConfigAccess.h"
#include "common/DatabaseConnectSave.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "database/AliasMan.h"
#include "database/XTableRecord.h"
#include "documents/QueryLookup.h"
#include "evaluator/DataSetFormulas.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "tableforms/BranchFilter.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"
#include "tables/XTableChecks.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace qlookup {

struct TCol {
    const char* Name;
    uint8_t Type;  // 0 number, 1 text, 2 date
    int Length = 0;
    uint8_t SubType = 0;
};

// Fills a table description whose alias and table name are the same. The first column becomes the
// primary key, so the key must be listed first and the list must not be empty: GOODS gets the
// index PK_GOODS on CODE.
inline void Describe(TTblInfo& info, const QString& alias, const QString& db, std::initializer_list<TCol> cols)
{
    info.Alias = info.TableName = alias;
    info.DbAlias = db;
    info.ServerType = 4;
    for (const TCol& c : cols) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = QString::fromUtf8(c.Name);
        f->FieldType = c.Type;
        f->Length = c.Length;
        f->SubType = c.SubType;
    }
    TTblIndex* key = info.Indexes.Add();
    key->IndexName = QStringLiteral("PK_") + alias;
    key->KeyFields = info.Fields.GetItem(0)->FieldName;
    key->Primary = key->Unique = true;
}

// The windows of a check: each dialog recorded as "message|ignore|add", the
// answers given in turn (5, ignore, once they run out); the calculator and
// the calendar answer with the values set.
class TWindows : public IFieldChoiceWindows {
public:
    int FieldErrorDialog(TXTable&, const QString& message, bool ignoreEnabled, bool addEnabled) override
    {
        // Recorded before the answer is picked, so a dialog beyond the prepared answers still
        // shows up in the test.
        Dialogs << QStringLiteral("%1|%2|%3").arg(message).arg(ignoreEnabled).arg(addEnabled);
        if (Answers.empty())
            return 5;
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    // With no value set it acts as a cancelled window: the call is still recorded, with the value
    // it was opened on, and the caller's value stays as it was.
    bool Calculator(QObject*, double& value) override
    {
        Calls << QStringLiteral("calculator %1").arg(value);
        if (!CalculatorValue)
            return false;
        value = *CalculatorValue;
        return true;
    }
    // Works like the calculator, but records whether it was opened read-only; the date is handed
    // back even then if one is set.
    bool Calendar(TXTable*, QObject*, bool readOnly, TNullDate& date) override
    {
        Calls << QStringLiteral("calendar %1").arg(readOnly);
        if (!CalendarDate)
            return false;
        date = *CalendarDate;
        return true;
    }
    QStringList Dialogs, Calls;
    std::deque<int> Answers;
    std::optional<double> CalculatorValue;
    std::optional<TNullDate> CalendarDate;
};

// One object behind three services, so a test switches branches or rights by setting a field. The
// fields are read at each call, and changes work at once.
class TServices : public ITblFieldKinds, public ITableFormBranches, public ITableFormAccess {
public:
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
    bool Enabled() override { return BranchesOn; }
    QString CurrentBranchCode() override { return Branch; }
    bool IsCommonTable(const QString&) override { return false; }
    void HideBranchColumns(TXTable&) override {}
    int GetTableFormAccess(const QString&) override { return Access; }
    // Access 6 and above passes as accepted here and lower values do not; no window is shown
    // either way.
    bool ShowTableFormRefused(int access, const QString&) override { return access >= 6; }
    bool BranchesOn = false;
    QString Branch = QStringLiteral("*");
    int Access = 2;
};

class QueryLookupDb : public testing::Test {
protected:
    QueryLookupDb()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), Dir.path() + '/');
        const QString db = Db.Alias;
        Db.Exec("CREATE TABLE GOODS (CODE VARCHAR(10) NOT NULL PRIMARY KEY, NAME VARCHAR(40), "
                "PRICE DOUBLE PRECISION, KIND VARCHAR(4), X_BRANCH_OFFICE INTEGER)");
        Db.Exec("CREATE TABLE ORD (ID INTEGER NOT NULL PRIMARY KEY, GOOD VARCHAR(10), GOOD_NAME VARCHAR(40), "
                "COST DOUBLE PRECISION, KIND VARCHAR(4), DAY_D DATE, NOTE VARCHAR(20))");
        // Kind M has one article in each branch, so a branch filter and a kind filter give
        // different results.
        Db.Exec("INSERT INTO GOODS VALUES ('A1', 'Гайка', 1.5, 'M', 1)");
        Db.Exec("INSERT INTO GOODS VALUES ('B2', 'Болт', 2.5, 'M', 2)");
        // The doubled quote stores the code O'NEIL, which breaks any lookup that pastes the value
        // into its SQL unescaped.
        Db.Exec("INSERT INTO GOODS VALUES ('O''NEIL', 'Кавычка', 3, 'X', 1)");
        Db.Exec("INSERT INTO GOODS VALUES ('C3', 'Шайба', 0.5, 'P', 1)");
        // The order starts without a goods code, and its kind P matches only the article C3.
        Db.Exec("INSERT INTO ORD (ID, KIND) VALUES (1, 'P')");

        TTblInfo goods;
        Describe(goods, "GOODS", db,
                 {{"CODE", 1, 10}, {"NAME", 1, 40}, {"PRICE", 0, 0, 2}, {"KIND", 1, 4}, {"X_BRANCH_OFFICE", 0}});
        Describe(Orders, "ORD", db,
                 {{"ID", 0}, {"GOOD", 1, 10}, {"GOOD_NAME", 1, 40}, {"COST", 0, 0, 14}, {"KIND", 1, 4},
                  {"DAY_D", 2}, {"NOTE", 1, 20}});
        const QString tbl = Dir.filePath(QStringLiteral("TBLMAN.DAT"));
        LoadTableCatalogue(tbl, {&goods, &Orders});

        const QString tf = Dir.filePath(QStringLiteral("TFMAN.DAT"));
        {
            // The block closes and destroys the catalogue writer before the form manager opens the
            // same file.
            TConfigBase base;
            EXPECT_TRUE(base.Create(tf, 512));
            base.SetVersion(86, QStringLiteral("TF"));
            base.SetPriority(50);
            // Two forms over the same goods table: GOODS_TF shows all of it, GOODS_K is restricted
            // by the key field KIND.
            for (const char* alias : {"GOODS_TF", "GOODS_K"}) {
                TTfInfo info;
                info.Alias = QString::fromLatin1(alias);
                info.TblAlias = QStringLiteral("GOODS");
                info.Caption = QStringLiteral("Товары");
                info.CanLookup = true;
                if (info.Alias == QLatin1String("GOODS_K")) {
                    info.Restrict.KeyFields[0] = QStringLiteral("KIND");
                    info.Restrict.NumKeyFields = 1;
                }
                info.WriteParts(base, -1, false);
            }
            base.Close();
        }
        // Drops whatever manager an earlier test left, so that only this file's forms are known.
        FreeGlobalTfMan();
        GlobalTfMan().AddDatFile(tf, 50);
        // The forms name their table by alias, and the form manager resolves it through this table
        // manager.
        GlobalTfMan().Tables = &GlobalTblMan();

        {
            TConfigBase base;
            EXPECT_TRUE(base.Create(Dir.filePath(QStringLiteral("queries.dat")), 512));
            base.SetVersion(86, QStringLiteral("QR"));
            base.SetPriority(50);
            TQueryInfo query;
            query.Alias = QStringLiteral("GOODS_Q");
            query.DbAlias = db;
            query.SQL = QStringLiteral("SELECT CODE, NAME, PRICE FROM GOODS");
            query.SaveToBase(base);
            // The same goods of one kind, the kind a parameter.
            TQueryInfo ofKind;
            ofKind.Alias = QStringLiteral("GOODS_QK");
            ofKind.DbAlias = db;
            ofKind.SQL = QStringLiteral("SELECT CODE, NAME, PRICE FROM GOODS WHERE KIND = :KIND");
            TQueryParam* kind = ofKind.Params.Add();
            kind->Name = QStringLiteral("KIND");
            kind->Type = 1;
            // The value is written as a quoted literal, quotes included, not as the bare letter.
            kind->Value = QStringLiteral("'M'");
            ofKind.SaveToBase(base);
            base.Close();
        }
        // The folder has to be set before Reload, which looks for the query catalogues there.
        QueryFolder.QueryDatFolder = Dir.path();
        GlobalQueryMan().Reload();
        RegisterDataSetFormulas();
    }
    // Takes down the formulas, the forms and then the tables the forms refer to, while the
    // database and the folder still exist.
    ~QueryLookupDb() override
    {
        ReleaseDataSetFormulas();
        FreeGlobalTfMan();
        FreeGlobalTblMan();
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), QString());
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }

    // The order table open on its one record, the goods code linked with the
    // reference book of the form (group 1: name and price filled from it).
    void OpenOrders(TXTable& t, uint8_t link = 3, const char* form = "GOODS_TF", uint8_t source = 0)
    {
        // The links are written into Orders before the table receives it, so they are in force
        // when the table opens. The link kind, the form and the source apply to the goods code;
        // the two filled columns keep link kind 1 whatever the caller passes.
        TTblField* good = Orders.FindField(QStringLiteral("GOOD"));
        good->LookupSource = source;
        good->LookupLink = link;
        good->LookupForm = QString::fromLatin1(form);
        good->LookupField = QStringLiteral("CODE");
        good->LookupGroup = 1;
        good->LookupAutoFill = true;
        // Each pair is an order column and the goods column it is filled from. Sharing group 1
        // with the goods code ties them to the same chosen row.
        for (const auto& [name, ref] : {std::pair{"GOOD_NAME", "NAME"}, std::pair{"COST", "PRICE"}}) {
            TTblField* f = Orders.FindField(QString::fromLatin1(name));
            f->LookupSource = source;
            f->LookupLink = 1;
            f->LookupForm = QString::fromLatin1(form);
            f->LookupField = QString::fromLatin1(ref);
            f->LookupGroup = 1;
        }
        t.SetTblInfo(&Orders);
        t.Open();
    }
    // Gives write access to a column description of an already open table, for tests that change a
    // link afterwards. The alias must exist, as the result is dereferenced without a check.
    TTblField& Column(TXTable& t, const char* alias)
    {
        return *const_cast<TTblField*>(t.GetTblInfo()->FindField(QString::fromLatin1(alias)));
    }

    TFbTestDatabase Db{QStringLiteral("QLOOKDB")};
    QTemporaryDir Dir;
    TTblInfo Orders;
    TQueryDatFolder QueryFolder;
    // The scopes follow the objects they lend, so on destruction each service is withdrawn before
    // its object goes.
    TServiceScope<TQueryDatFolder> QueryFolderScope{&QueryFolder};
    TServices Services;
    TServiceScope<ITblFieldKinds> KindsScope{&Services};
    TServiceScope<ITableFormBranches> BranchesScope{&Services};
    TServiceScope<ITableFormAccess> AccessScope{&Services};
    TCheckedUsers Users;
    TServiceScope<ILogonUsers> UsersScope{&Users};
    TWindows Windows;
    TServiceScope<IFieldChoiceWindows> WindowsScope{&Windows};
    // Every box as "flags|text"; the answers given in turn, then OK.
    QStringList Boxes;
    QList<int> BoxAnswers;
    // Records the box first and then takes the next prepared answer, so the number of boxes stays
    // exact even when the answers have run out.
    TMessageBoxPresenterScope Presenter{[this](const TMessageBoxRequest& r) {
        Boxes << QStringLiteral("%1|%2").arg(r.flags & ~MB_TASKMODAL).arg(r.text);
        return BoxAnswers.isEmpty() ? IDOK : BoxAnswers.takeFirst();
    }};
};

}  // namespace qlookup
