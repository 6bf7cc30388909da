/*
 * Fills a TTfInfo so that a test can carry it through some operation and compare the parts.
 * FillForm sets the plain fields and then adds the lists, using FillColumn for the columns and
 * AddCond for both the conditions and the row colourings. It appends and then picks items by
 * position, so it has to be given an empty description.
 */
#pragma once
// A table-form description with every part filled: columns of each kind with
// imported lookups, conditions, totals, orders, tool buttons, trees, row
// colourings, a key restriction and events.
#include "platform/ShortCut.h"
#include "tableforms/TfInfo.h"

// The number k makes the columns tell apart: k = 3 gives the caption "Колонка 3", the width 30 and
// the lookup group 3. The other values are the same in each column.
inline void FillColumn(TTfColumn& c, uint8_t kind, const QString& field, int k)
{
    c.ColumnKind = kind;
    c.FieldName = field;
    c.Caption = QStringLiteral("Колонка %1").arg(k);
    c.Formula = "A+B";
    c.Width = 10 * k;
    c.LookupForm = "LF";
    c.RangeCheck = true;
    c.RangeFrom = "1";
    c.DisplayFormat = "0.00";
    c.ProcChangeEvent = true;
    TImportedLookup* imp = c.ImportedLookups.Add();
    imp->GroupNo = uint16_t(k);
    imp->Form = "SPR";
    imp->Field = "KOD";
    imp->OnAbsent = 1;
}

// Returns the new item so that the caller can set more on it; the caption is made from the fields,
// as "Условие KOD".
inline TCondItem* AddCond(TCondGroup& g, int id, const QString& fields)
{
    TCondItem* item = g.Add();
    item->Id = id;
    item->Caption = "Условие " + fields;
    item->FieldNames = fields;
    return item;
}

inline void FillForm(TTfInfo& f)
{
    f.Alias = "ZAKAZ_TF";
    f.Caption = "Заказы";
    f.TblAlias = "ZAKAZ";
    f.CanLookup = 1;
    f.FixedColumns = 2;
    f.ScreenForms = "SF";
    f.PrintForms = "PF1;PF2";
    f.HelpId = "H";
    f.TotalsByLoop = true;
    f.ReportTemplates = "RT";
    f.ChangedBy = "ivanov";
    f.ChangedAt = "01.02.2026 10:00:00";
    f.LoadAllFields = false;
    f.FilterAllColumns = true;
    f.Calendar.DateField = "DATE_D";
    f.LookupCompat = false;
    f.DetailForm = "LINES_TF";
    f.DetailMasterFields = "ID";
    f.DetailKeyFields = "ZID";
    f.DetailCaption = "extra";
    f.MemoField = "NOTE";
    f.MemoCaption = "Примечание";
    f.ExcelAccess = 1;
    f.DbfAccess = 1;
    f.ExcelAccessList = "ivanov;petrov";
    f.DbfAccessList = "sidorov";
    f.CsvAccess = 1;
    f.CsvAccessList = "x";
    f.FilterFlags = 3;

    // The kinds come in the order 0, 1, 3, 2, so a kind is not the same as the column's position.
    // Those of kind 1 and 2 have no field name.
    FillColumn(*f.Columns.Add(), 0, "ID", 1);
    FillColumn(*f.Columns.Add(), 1, "", 2);
    FillColumn(*f.Columns.Add(), 3, "NAME", 3);
    FillColumn(*f.Columns.Add(), 2, "", 4);
    // Positions count from zero, so this is the fourth column, the one of kind 2.
    f.Columns.GetItem(3)->CalcName = "MYCALC";

    TCondItem* c1 = AddCond(f.Conds, 1, "KOD");
    c1->LookupLink = true;
    c1->LookupForm = "SPR_TF";
    AddCond(f.Conds, 2, "NAME;NOTE")->Flag12 = true;

    for (int i = 0; i < 2; ++i) {
        TXTotal* t = f.Totals.Add();
        t->Number = i;
        t->Name = QStringLiteral("Итог %1").arg(i);
        t->Expression = "SUMMA";
    }
    TOrder* o = f.Orders.Add();
    o->Name = "IX_KOD";
    o->Caption = "По коду";
    // Two fields, the second descending, against the single ascending field of the other order.
    o->SetOrderText("KOD;NAME DESC");
    o->Default = true;
    o = f.Orders.Add();
    o->Name = "IX_NAME";
    o->Caption = "По имени";
    o->SetOrderText("NAME");

    TTfToolItem* own = f.ToolBar.Add();
    own->ButtonId = "OWN";
    own->Hint = "Своя";
    own->Action = "BP_OWN";
    own->LocalMenu = true;
    // Ctrl+N, as a modifier flag joined with the key code.
    own->HotKey = scCtrl | 'N';
    TTfToolItem* changed = f.ToolBar.Add();
    changed->ButtonId = "CHANGED";
    changed->Origin = 1;
    changed->Hint = "Изменённая";

    for (const char* name : {"Основное", "Второе", "Третье"})
        f.Trees.Add()->TreeName = QString::fromUtf8(name);
    // Only the second tree gets a mode, so the others keep the default.
    f.Trees.GetItem(1)->Mode = 2;

    for (int k = 0; k < 2; ++k) {
        // The colours are 255 and 256, and the conditions compare SUMMA with "0" and "1", so the
        // two colourings differ in name, colour and value.
        f.RowColors[k] = std::make_unique<TCondGroup>(QStringLiteral("Раскраска %1").arg(k), 0x0000FF + k);
        TCondItem* item = AddCond(*f.RowColors[k], 0, "SUMMA");
        item->Operator = coGreater;
        TValueItem::SetText(item->Values.Add()->Value, QString::number(k));
    }

    // The two arrays go side by side: ORG is held to 12 and YEAR to 2026, and the last two of the
    // four places stay empty.
    f.Restrict.KeyFields = {"ORG", "YEAR", "", ""};
    f.Restrict.KeyVals = {"12", "2026", "", ""};
    f.Restrict.HideKeyColumns = false;
    f.Restrict.CheckPrefix = true;
    // Names and flags alternate by index: BP_EVENT_0 with 0, BP_EVENT_1 with 1, BP_EVENT_2 with 0.
    for (int i = 0; i < TfEventCount; ++i)
        f.Events[i] = {QStringLiteral("BP_EVENT_%1").arg(i), i % 2};
}
