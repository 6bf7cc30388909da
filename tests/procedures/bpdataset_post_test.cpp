// "Post" of an "SQL" object: the record a screen form shows through the
// procedure's own places is saved by that form; any other is posted.
#include "tables/XTableWriteFixture.h"

#include "procedures/BPDataSet.h"
#include "procedures/BPPrg.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceControls.h"

namespace {

class TSavingForm : public IPlaceForm {
public:
    void PerformMessage(quint32, qintptr, const QString&) override {}
    bool IsScreenForm() const override { return Screen; }
    void SaveData() override { ++Saves; }
    bool Screen = true;
    int Saves = 0;
};

class BPDataSetPost : public xwrite::TWriteFixture {};

TEST_F(BPDataSetPost, TheScreenFormOfTheProceduresPlacesSavesItsRecord)
{
    struct TCase {
        bool boundToTable;
        bool screenForm;
        int saves;
        TDataSetState after;
    } cases[] = {
        {true, true, 1, dsEdit},     // the form saves, places and all
        {false, true, 0, dsBrowse},  // the places show another data set
        {true, false, 0, dsBrowse},  // an input form posts as any other
    };
    for (const TCase& c : cases) {
        TXTable table;
        OpenW(table);
        TXTable other;
        TSavingForm form;
        form.Screen = c.screenForm;
        TMasOb places;
        places.DataSet = c.boundToTable ? &table : &other;
        places.OwnerForm = &form;
        BPPrg program(QString(), nullptr, false, &places);
        BP_DataSet object;
        object.SetDataSet(&table);
        object.SetOwnerProgram(&program);
        table.Edit();
        table.FieldByName(QStringLiteral("QTY"))->SetAsInteger(11);
        TValueList args;
        object.FindMethod(QStringLiteral("Post"))->Execute(args, &object);
        EXPECT_EQ(form.Saves, c.saves);
        EXPECT_EQ(table.State(), c.after);
        places.OwnerForm = nullptr;
        if (table.State() == dsEdit)
            table.Cancel();
    }
}

}  // namespace
