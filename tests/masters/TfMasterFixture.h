/*
 * Builds table-form descriptions in memory, saves them as a new and an installed catalogue, and
 * prepares the workbench over the two. MakeForm fills a description, WriteFormCatalog turns a list
 * of them into a file, and ReadForm loads one back through a manager of its own. The test class
 * ties these together by the paths newPath and curPath: SetUp sets them, Open writes both files
 * and then calls Prepare, and Installed reads the file at curPath. A test therefore checks what
 * reached the disk, not what the workbench holds in memory.
 */
#pragma once
// Ground of the table-form master's tests: two table-form catalogues written
// in code into a scratch folder and the installed file read back afresh.
#include "workbench/TestKinds.h"
#include "MasterFixtureBase.h"

#include "configbase/ConfigBaseFile.h"
#include "masters/TfMaster.h"
#include "masters/TfMasterNodes.h"
#include "tables/TblMan.h"

#include <memory>
#include <vector>

using TFormPtr = std::shared_ptr<TTfInfo>;

// A colouring over the form's conditions, the first one switched on.
inline std::unique_ptr<TCondGroup> MakeColor(const TTfInfo& form, const QString& name, uint32_t color)
{
    // Name, colour and flags are set again after Assign, so the values given here stand whatever
    // Assign brings over from the form's conditions.
    auto group = std::make_unique<TCondGroup>(name, color, true, 0, true);
    group->Assign(form.Conds);
    group->Name = name;
    group->Color = color;
    group->Active = true;
    group->TextColor = true;
    // A form without conditions gives no first item, and the colouring then stays without an
    // operator or values.
    if (TCondItem* item = group->GetItem(0)) {
        item->Operator = coEqual;
        item->Values.SetFromText(QStringLiteral("1"), true);
    }
    return group;
}

// A form "alias" over table T_alias: field columns F1..Fn and a calculated
// column SUMMA; conditions numbered 3 and 7; totals 0, 1, 2; one sort
// order; an own button and an inherited one; one group tree; two
// colourings; print forms "A;B;C" and a report template.
inline TFormPtr MakeForm(const QString& alias, int columns = 3)
{
    // Totals and conditions don't follow the columns argument: the totals name F1 to F3 and
    // condition 7 names F2 even when fewer columns are asked for.
    auto f = std::make_shared<TTfInfo>();
    f->Alias = alias;
    f->Caption = QStringLiteral("Форма ") + alias;
    f->TblAlias = QStringLiteral("T_") + alias;
    f->ChangedBy = QStringLiteral("ivanov");
    f->ChangedAt = QStringLiteral("01.02.2003 10:00:00");
    f->PrintForms = QStringLiteral("A;B;C");
    f->ReportTemplates = QStringLiteral("R1;");
    f->ExcelAccess = 1;
    f->ExcelAccessList = QStringLiteral("excel_users");
    f->DbfAccess = 1;
    f->DbfAccessList = QStringLiteral("dbf_users");
    f->CsvAccess = 1;
    f->CsvAccessList = QStringLiteral("csv_users");
    f->Events[0].Text = QStringLiteral("SHOW_PROC");
    for (int i = 1; i <= columns; ++i) {
        TTfColumn* c = f->Columns.Add();
        c->FieldName = QStringLiteral("F%1").arg(i);
        c->Caption = QStringLiteral("Колонка %1").arg(i);
        c->Title = c->Caption;
        c->Width = 10;
    }
    // Added after the loop, so SUMMA comes last: with three field columns it has index 3.
    TTfColumn* calc = f->Columns.Add();
    calc->ColumnKind = 1;
    calc->CalcName = QStringLiteral("SUMMA");
    calc->Caption = QStringLiteral("Сумма");
    calc->Formula = QStringLiteral("F1*2");
    // The numbers have a gap on purpose of the checks: the condition at position 0 has Id 3, so a
    // mix-up of position and Id shows.
    for (int id : {3, 7}) {
        TCondItem* cond = f->Conds.Add();
        cond->Id = id;
        cond->Caption = QStringLiteral("Условие %1").arg(id);
        cond->FieldNames = id == 3 ? QStringLiteral("F1") : QStringLiteral("F2");
    }
    // Numbers start at 0 but fields at 1: total 0 is SUM(F1), total 2 is SUM(F3).
    for (int n = 0; n < 3; ++n) {
        TXTotal* t = f->Totals.Add();
        t->Number = n;
        t->Name = QStringLiteral("Итог %1").arg(n);
        t->Expression = QStringLiteral("SUM(F%1)").arg(n + 1);
    }
    TOrder* o = f->Orders.Add();
    o->Caption = QStringLiteral("По коду");
    o->Name = QStringLiteral("IX_CODE");
    TTfToolItem* own = f->ToolBar.Add();
    own->ButtonId = QStringLiteral("PRINT");
    own->Hint = QStringLiteral("Печать");
    own->Action = QStringLiteral("PRINT_PROC");
    own->Origin = 2;
    TTfToolItem* inherited = f->ToolBar.Add();
    inherited->ButtonId = QStringLiteral("TYPE_BTN");
    inherited->Origin = 0;
    TTreeInfoItem* tree = f->Trees.Add();
    tree->TreeName = QStringLiteral("Основное");
    tree->Mode = 1;
    tree->CodeField = QStringLiteral("F1");
    tree->StartGroup = -3;
    // Must come after the loop that fills Conds, since MakeColor takes the conditions as they
    // stand at the call.
    f->RowColors[0] = MakeColor(*f, QStringLiteral("Красные"), 0x0000FF);
    f->RowColors[1] = MakeColor(*f, QStringLiteral("Синие"), 0xFF0000);
    return f;
}

// ASSERT_TRUE needs a void function and returns from this one alone. The folder is made first,
// because the file is created inside it.
inline void WriteFormCatalog(const QString& path, const std::vector<TFormPtr>& forms, int blockSize = 256)
{
    QDir().mkpath(QFileInfo(path).path());
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(path, blockSize));
    for (const TFormPtr& f : forms)
        f->WriteParts(base, -1, false);
    base.SetVersion(10, QStringLiteral("TF"));
    base.Close();
}

// A description as its file now holds it (null when absent).
inline TFormPtr ReadForm(const QString& path, const QString& alias)
{
    TTfMan man;
    man.SetCurrentFile(path);
    man.AddDatFile(path, 0);
    man.SetUsePriorities(false);
    // Looked up before loading, so an absent alias gives null and not an empty description.
    if (!man.FindItem(alias))
        return nullptr;
    auto info = std::make_shared<TTfInfo>();
    man.LoadTfInfo(alias, *info, false, false, false);
    return info;
}

class TfMasterTest : public TMasterTestBase {
public:
    TfMasterTest() : TMasterTestBase(Tf) {}

    void SetUp() override
    {
        TMasterTestBase::SetUp();
        RegisterTestKinds(TableFormMasterKinds());
        newPath = dir.filePath(QStringLiteral("new/TFMAN.DAT"));
        curPath = dir.filePath(QStringLiteral("cur/TFMAN.DAT"));
    }

    // The kinds registered in SetUp are withdrawn again, after the base has been taken down, so
    // they don't stay for the next test.
    void TearDown() override
    {
        TMasterTestBase::TearDown();
        UnregisterTestKinds(TableFormMasterKinds());
    }

    void Open(const std::vector<TFormPtr>& newForms, const std::vector<TFormPtr>& curForms)
    {
        WriteFormCatalog(newPath, newForms);
        WriteFormCatalog(curPath, curForms);
        Prepare();
    }

    TFormPtr Installed(const QString& alias) { return ReadForm(curPath, alias); }

    // Texts of the direct children, not of deeper levels. A null node gives an empty list, so a
    // missing node fails the comparison instead of crashing the test.
    static QStringList ChildTexts(const TUpgradeNode* node)
    {
        QStringList texts;
        for (int i = 0; node && i < node->Count(); ++i)
            texts << node->Child(i)->Text();
        return texts;
    }
};
