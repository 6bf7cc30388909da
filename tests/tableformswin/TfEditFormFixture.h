/*
 * Writes a table catalog and a form catalog to two data files, connects them to the inherited form
 * manager, and opens the edit window on the stored form. The form names its table by the alias
 * GOODS, so both descriptions must keep that name. Each file is written and closed before a
 * manager is given it. Open reads the form back through the catalog, so a test edits what was
 * stored, not the object SetUp filled.
 */
#pragma once
// "Табличная форма" over a TFMAN.DAT and a TBLMAN.DAT made in the test's
// folder: the table GOODS and the form GOODS_TF with two columns and a button.
#include "../tableforms/TfManFixture.h"

#include "tableformswin/TfEditForm.h"

#include <QApplication>

class TfEditFormTest : public TfManTest {
protected:
    void SetUp() override
    {
        tblDat = MakeDat("TBLMAN.DAT", "TB", 50);
        {
            TConfigBase base;
            ASSERT_TRUE(base.Open(tblDat, false, QString(), 0));
            TTblInfo goods;
            goods.Alias = goods.TableName = "GOODS";
            goods.Caption = "Товары";
            // Only the first entry spells std::pair: it fixes the element type the other braces
            // convert to.
            for (auto [name, type] : {std::pair{"KOD", 1}, {"NAME", 1}, {"PRICE", 0}, {"DAT", 2}}) {
                TTblField* f = goods.Fields.Add();
                f->FieldName = f->Alias = name;
                f->Caption = QString("Поле ") + name;
                f->FieldType = static_cast<uint8_t>(type);
                f->Length = 10;
            }
            goods.WriteParts(base, -1, false);
            base.Close();
        }
        tblMan.SetDatFiles({{tblDat, 50}});
        man.Tables = &tblMan;
        dat = MakeDat("TFMAN.DAT", "TF", 50);
        {
            TConfigBase base;
            ASSERT_TRUE(base.Open(dat, false, QString(), 0));
            TTfInfo info;
            info.Alias = "GOODS_TF";
            info.Caption = "Товары";
            info.TblAlias = "GOODS";
            info.ReportTemplates = "R1;@P";
            TTfColumn* c = info.Columns.Add();
            c->FieldName = "KOD";
            c->Caption = "Код";
            c->Title = "Код;товара";
            c->UniqueCheck = 1;
            c->UniqueMessage = "повтор";
            // KOD already holds index 0, so the column added here is item 1 on the next line.
            info.Columns.Add()->FieldName = "NAME";
            info.Columns.GetItem(1)->Caption = "Название";
            TTfToolItem* b = info.ToolBar.Add();
            b->ButtonId = "B1";
            b->Hint = "Кнопка";
            info.WriteParts(base, -1, false);
            base.Close();
        }
        man.AddDatFile(dat, 50);
        man.LoadCatalog();
    }

    // The window works on the caller's info, which must outlive it, as must the fixture, whose
    // tested list ShowTest appends to.
    std::unique_ptr<TTfEditForm> Open(TTfInfo& info, bool readOnly = false)
    {
        info.Item = man.FindItem("GOODS_TF");
        man.LoadTfInfoFromItem(man.FindItem("GOODS_TF"), info, false, true, false);
        info.SetNew(false);
        auto form = std::make_unique<TTfEditForm>(man, info, readOnly);
        form->ShowTest = [this](const TTfInfo& shown) { tested << shown.Alias; };
        form->show();
        QApplication::processEvents();
        return form;
    }

    QString dat;
    QString tblDat;
    QStringList tested;
};

