// "UsedObject" and the marked-row functions over the data set of an
// embedded table-form control: the control's marks, its screen-form handler
// and the message of an inactive control, through the windows' lender.
#include "../tableforms/TfOpenFixture.h"

#include "procedures/BPError.h"
#include "procedures/BPPrg.h"
#include "procedures/BPUsedObject.h"
#include "tableforms/InsList.h"
#include "tableforms/MarkedRowFunctions.h"
#include "tableformswin/TfCtl.h"
#include "tableformswin/UsedObjectForms.h"

namespace {

using namespace tfopen;

// Runs script members of the used object against a live table-form control, and the marked-row
// functions against that control's data set. The constructor registers the forms and the maker
// before building a control on form F1 over table GOODS, and each test then activates the control
// itself. Call passes the control's data set to the registered maker and reads a member's value
// from the object it gets back. Message boxes collect in the list that the tests clear and
// compare.
class UsedObjectControl : public TfOpenFixture {
protected:
    UsedObjectControl()
    {
        RegisterUsedObjectForms();
        RegisterUsedObjectMaker();
        Form("F1", "GOODS");
        ctl = std::make_unique<TTfCtl>();
        ctl->Catalogue = &Man;
        ctl->SetTfAlias("F1");
    }
    ~UsedObjectControl() override
    {
        // The control must go first: as a member it would otherwise outlive this body and be
        // destroyed after the maker and the forms were released.
        ctl.reset();
        ReleaseUsedObjectMaker();
        ReleaseUsedObjectForms();
    }
    xVar Call(const char* member, std::initializer_list<xVar> args = {})
    {
        PBPObject used = TService<IUsedObjectMaker>::Get().Call(program, static_cast<TDataSet*>(ctl->DataSet()));
        TValueList list;
        for (const xVar& a : args)
            list.AddConst(a);
        xVar result;
        used->FindMethod(QString::fromLatin1(member))->CallGetValue(list, used.Get(), result);
        return result;
    }

    std::unique_ptr<TTfCtl> ctl;
    BPPrg program;
};

TEST_F(UsedObjectControl, MarkedRowsAreTheControls)
{
    ctl->SetActive(true);
    TXTable* data = ctl->DataSet();
    EXPECT_EQ(GetMarkedRowList(data), nullptr) << "a control without a list";
    EXPECT_EQ(GetMarkedRowCount(data), 0);
    auto* list = new TInsList;
    list->Attach(data->FieldByName("ID"));
    ctl->SetMarkedRows(list);
    EXPECT_EQ(GetMarkedRowList(data), list);
    data->First();
    ToggleCurrentRowMark(data);
    data->Next();
    ToggleCurrentRowMark(data);
    // The first and second rows are marked, and the cursor still stands on the second, so the next
    // toggle takes its mark off and leaves one.
    EXPECT_EQ(GetMarkedRowCount(data), 2);
    EXPECT_TRUE(IsCurrentRowMarked(data));
    ToggleCurrentRowMark(data);
    EXPECT_FALSE(IsCurrentRowMarked(data));
    MarkAllRows(data);
    // One row was still marked before this call, so 3 shows that it is not counted twice.
    EXPECT_EQ(GetMarkedRowCount(data), 3);
    ClearMarkedRows(data);
    EXPECT_EQ(GetMarkedRowCount(data), 0);
    // A data set of no form: nothing at all.
    TXTable other;
    EXPECT_EQ(GetMarkedRowCount(&other), 0);
    ClearMarkedRows(&other);
    EXPECT_EQ(GetMarkedRowList(nullptr), nullptr);
}

TEST_F(UsedObjectControl, ScreenFormOfTheControl)
{
    // Switched off: the user is told, nothing is shown.
    ctl->SetActive(true);
    ctl->SetActive(false);
    // Drops whatever the switching on and off may have shown, so that the single box counted below
    // comes from ShowSF.
    boxes.clear();
    EXPECT_FALSE(Call("ShowSF").AsBool());
    ASSERT_EQ(boxes.size(), 1) << boxes.join("\n").toStdString();
    EXPECT_EQ(boxes[0], "Форма F1|Таблица не активирована, экранная форма не вызывается");

    ctl->SetActive(true);
    int handled = 0;
    ctl->SetOnCallScrForm([&](QObject* sender) {
        ++handled;
        EXPECT_EQ(sender, ctl.get());
    });
    EXPECT_TRUE(Call("ShowSF").AsBool());
    EXPECT_EQ(handled, 1);
    try {
        Call("ShowSFP", {xVar("R")});
        ADD_FAILURE() << "no error";
    } catch (const FuncError& e) {
        EXPECT_EQ(e.Message(), "Метод ShowSFP с параметрами нельзя использовать в этом контексте");
    }
    // Still 1: the call with parameters threw without reaching the handler.
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(ctl->Info()->ScreenFormOptions.On);
    // The grid exists: the column stays as it is.
    Call("ColumnVisibility", {xVar("NAME")});
    // Call only reads a value, while setting the visibility goes through CallExecute with the
    // column name followed by the new value, so the object is fetched here directly.
    PBPObject used = TService<IUsedObjectMaker>::Get().Call(program, static_cast<TDataSet*>(ctl->DataSet()));
    TValueList args;
    args.AddConst(xVar("NAME"));
    args.AddConst(xVar(false));
    used->FindMethod("ColumnVisibility")->CallExecute(args, used.Get());
    EXPECT_FALSE(ctl->Info()->FindColumn("NAME")->HiddenInEdit);
}

}  // namespace
