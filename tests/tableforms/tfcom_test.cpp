// The table-form component: copies, multi-form, captions, what the data set
// gets from it, opening by alias and the order of its end.
#include "common/MessageBox.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfMan.h"
#include "tables/XTable.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>

namespace {

// A bound window that records what its component asks of it.
class TRecordingWindow : public QObject, public ITfComWindow {
public:
    // Set before the window is used; it makes the component treat this window as a lookup window.
    bool Lookup = false;
    QStringList Calls;
    bool IsLookupWindow() const override { return Lookup; }
    void UpdateSortState() override { Calls << "sort"; }
    void EnableScreenFormCommand(bool on) override { Calls << (on ? "scr on" : "scr off"); }
};

TEST(TfCom, CopiesNeverRegisterAndTakeNoMultiForm)
{
    // The catalogue is global to the process, so registrations left by other tests are dropped
    // first.
    FreeGlobalTfMan();
    QObject owner;
    // Owned by its parent object, which deletes it at the end of the test.
    auto* primary = new TTfCom(&owner);
    primary->TfAlias = "DOC_IN";
    primary->TblType = "SPR";
    primary->SetCaption("Документы");
    primary->RestrictInfo.KeyFields[0] = "NUM_D";
    primary->RestrictInfo.NumKeyFields = 1;
    primary->WindowOptions = "L";
    primary->ShowTreeChoice = false;
    primary->NoCloseTable = true;
    primary->AbortOpen = true;
    int inits = 0, slaves = 0;
    primary->OnInit = [&inits](TTfCom*) { ++inits; };
    primary->SlaveDestroy = [&slaves](TTfCom*) { ++slaves; };
    // Loaded is the step that registers a primary component, so the alias has to be set before it.
    primary->Loaded();
    EXPECT_TRUE(primary->IsRegistered());
    primary->SetMultiForm(true);
    EXPECT_TRUE(primary->MultiForm);

    // The copy has the same parent and is also held by the unique_ptr. It must be deleted before
    // the owner, which the reset below ensures, or it would be deleted twice.
    std::unique_ptr<TTfCom> copy(TTfCom::CreateCopy(*primary));
    EXPECT_EQ(copy->parent(), &owner);
    EXPECT_FALSE(copy->IsPrimary());
    copy->Loaded();
    EXPECT_FALSE(copy->IsRegistered());
    copy->SetMultiForm(true);
    EXPECT_FALSE(copy->MultiForm);
    // NoCloseTable and AbortOpen were set on the source but start as false in the copy, unlike the
    // alias, type, caption and options checked below.
    EXPECT_FALSE(copy->NoCloseTable);
    EXPECT_FALSE(copy->AbortOpen);
    EXPECT_EQ(copy->TfAlias, "DOC_IN");
    EXPECT_EQ(copy->TblType, "SPR");
    EXPECT_EQ(copy->Caption(), "Документы");
    EXPECT_EQ(copy->WindowOptions, "L");
    EXPECT_FALSE(copy->ShowTreeChoice);
    EXPECT_EQ(copy->RestrictInfo.KeyFields[0], "NUM_D");
    // Its own restriction, not the source's.
    copy->RestrictInfo.KeyFields[0] = "X";
    EXPECT_EQ(primary->RestrictInfo.KeyFields[0], "NUM_D");
    ASSERT_TRUE(copy->OnInit);
    // The handler itself was copied, so calling it through the copy raises the counter of the
    // source's handler.
    copy->OnInit(copy.get());
    EXPECT_EQ(inits, 1);
    EXPECT_FALSE(copy->SlaveDestroy);
    copy.reset();
    // SlaveDestroy is not taken over, so the end of a copy is not reported as the end of the
    // primary.
    EXPECT_EQ(slaves, 0);
    // The copy shares the alias, but neither its life nor its end has disturbed the primary's
    // registration.
    EXPECT_EQ(GlobalTfMan().FindTfCom("DOC_IN", "", false), primary);

    // A primary bound to a window keeps its multi-form setting.
    TRecordingWindow window;
    // While a window is bound, SetMultiForm has no effect: true stays true until the window is
    // taken off again.
    primary->Window = &window;
    primary->SetMultiForm(false);
    EXPECT_TRUE(primary->MultiForm);
    primary->Window = nullptr;
    primary->SetMultiForm(false);
    EXPECT_FALSE(primary->MultiForm);
    FreeGlobalTfMan();
}

TEST(TfCom, CaptionOfTheWindowWhileBoundThenTheLastWritten)
{
    TTfCom com;
    com.SetCaption("первый");
    {
        TRecordingWindow window;
        // The title is an ordinary Qt property here, so a plain QObject can serve as the window.
        window.setProperty("windowTitle", "окна");
        com.Window = &window;
        EXPECT_EQ(com.Caption(), "окна");
        com.SetCaption("второй");
        EXPECT_EQ(window.property("windowTitle").toString(), "второй");
        // Changed on the window alone, past the component; Caption must read the window and not a
        // stored copy.
        window.setProperty("windowTitle", "другой");
        EXPECT_EQ(com.Caption(), "другой");
    }
    EXPECT_FALSE(com.IsBound());
    // The window was destroyed while still bound. What remains is "второй", the last text written
    // through SetCaption, and not the window's later "другой".
    EXPECT_EQ(com.Caption(), "второй");
}

TEST(TfCom, DestructionUnregistersThenSlaveDestroyThenOnDestroy)
{
    auto man = std::make_unique<TTfMan>();
    QStringList order;
    TTfMan* catalogue = man.get();
    auto com = std::make_unique<TTfCom>();
    com->TfAlias = "A";
    catalogue->RegisterTfCom(com.get());
    com->SlaveDestroy = [&](TTfCom* c) {
        // Records the state at the moment of the call: the component must already be out of the
        // catalogue, so that a handler cannot find a component that is being destroyed.
        order << QStringLiteral("slave registered=%1 found=%2")
                     .arg(c->IsRegistered())
                     .arg(catalogue->FindTfCom("A", "", false) != nullptr);
    };
    com->OnDestroy = [&](TTfCom*) { order << "destroy"; };
    com.reset();
    EXPECT_EQ(order, QStringList({"slave registered=0 found=0", "destroy"}));

    // A component outliving its catalogue ends without it.
    auto late = std::make_unique<TTfCom>();
    man->RegisterTfCom(late.get());
    // The catalogue goes first and has to clear the registration, since the component's own end
    // would otherwise turn to a catalogue that no longer exists.
    man.reset();
    EXPECT_FALSE(late->IsRegistered());
    late.reset();
}

TEST(TfCom, OpenWithoutAKnownAliasDoesNothingSilently)
{
    FreeGlobalTfMan();
    QStringList boxes;
    TMessageBoxPresenterScope presenter([&boxes](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    });
    // The component has no alias and the catalogue is empty, so both ways of opening must return
    // without a window, an exception or a message.
    TTfCom com;
    EXPECT_NO_THROW(com.Open());
    EXPECT_NO_THROW(com.OpenModal());
    EXPECT_TRUE(boxes.isEmpty());
    FreeGlobalTfMan();
}

TEST(TfCom, DataSetTakesEventsAndRestriction)
{
    TXTable table;
    // Two handlers are put on the data set beforehand and have no counterpart in the component, to
    // show that binding overwrites them.
    table.BeforePost = [](TDataSet*) {};
    table.OnCallLookup = [](TXTable*) {};
    TTfCom com;
    int calc = 0;
    com.OnCalcFields = [&calc](TDataSet*) { ++calc; };
    com.AfterPost = [](TDataSet*) {};
    com.EmptyFieldValid = true;
    com.RestrictInfo.KeyFields[0] = "KOD";
    com.RestrictInfo.NumKeyFields = 1;
    com.RestrictInfo.KeyVals[0] = "15";
    com.RestrictInfo.NumKeyVals = 1;
    // Copies the events, the EmptyFieldValid flag and the restriction in one call, so they must be
    // set on the component before it.
    com.BindDataSetEvents(table);
    ASSERT_TRUE(table.OnCalcFields);
    table.OnCalcFields(&table);
    EXPECT_EQ(calc, 1);
    EXPECT_TRUE(table.AfterPost);
    EXPECT_TRUE(table.EmptyFieldValid);
    // Empty events go as empty.
    EXPECT_FALSE(table.BeforePost);
    EXPECT_FALSE(table.OnCallLookup);
    EXPECT_EQ(table.Restriction.NumKeyFields, 1);
    EXPECT_EQ(table.Restriction.KeyFields[0], "KOD");
    EXPECT_EQ(table.Restriction.KeyVals[0], "15");
}

TEST(TfCom, EveryDataSetEventGoesToTheDataSet)
{
    using TNotify = std::function<void(TDataSet*)>;
    using TError = std::function<void(TDataSet*, const EDatabaseError&, TDataAction&)>;
    // Pairs of member pointers, component on the left and data set on the right, so one loop can
    // check all the events. A new event needs a new pair here.
    const struct {
        TNotify TTfCom::*component;
        TNotify TDataSet::*dataSet;
    } notifies[] = {
        {&TTfCom::BeforeEdit, &TDataSet::BeforeEdit},     {&TTfCom::BeforePost, &TDataSet::BeforePost},
        {&TTfCom::AfterPost, &TDataSet::AfterPost},       {&TTfCom::BeforeDelete, &TDataSet::BeforeDelete},
        {&TTfCom::AfterDelete, &TDataSet::AfterDelete},   {&TTfCom::OnCalcFields, &TDataSet::OnCalcFields},
        {&TTfCom::OnNewRecord, &TDataSet::OnNewRecord},
    };
    const struct {
        TError TTfCom::*component;
        TError TDataSet::*dataSet;
    } errors[] = {
        {&TTfCom::OnEditError, &TDataSet::OnEditError},
        {&TTfCom::OnPostError, &TDataSet::OnPostError},
        {&TTfCom::OnDeleteError, &TDataSet::OnDeleteError},
    };
    TXTable table;
    TTfCom com;
    int calls = 0;
    for (const auto& e : notifies)
        com.*e.component = [&calls](TDataSet*) { ++calls; };
    for (const auto& e : errors)
        com.*e.component = [&calls](TDataSet*, const EDatabaseError&, TDataAction& action) {
            ++calls;
            // Differs from the Fail set before each call, so the changed action shows that the
            // handler ran and that its answer came back by reference.
            action = TDataAction::Retry;
        };
    com.BindDataSetEvents(table);
    const EDatabaseError error(QStringLiteral("x"));
    for (const auto& e : notifies) {
        const int before = calls;
        ASSERT_TRUE(table.*e.dataSet);
        (table.*e.dataSet)(&table);
        EXPECT_EQ(calls, before + 1);
    }
    for (const auto& e : errors) {
        TDataAction action = TDataAction::Fail;
        ASSERT_TRUE(table.*e.dataSet);
        (table.*e.dataSet)(&table, error, action);
        EXPECT_EQ(action, TDataAction::Retry);
    }
    // A component without them leaves them empty.
    TTfCom bare;
    // Bound to the same data set, which still has the handlers from above; they must be cleared
    // and not merely left unset.
    bare.BindDataSetEvents(table);
    for (const auto& e : notifies)
        EXPECT_FALSE(table.*e.dataSet);
    for (const auto& e : errors)
        EXPECT_FALSE(table.*e.dataSet);
}

TEST(TfCom, ScreenFormCommandFollowsTheEventOnTableFormWindowsOnly)
{
    struct Case {
        bool lookup;
        bool assigned;
        QStringList calls;
    } cases[] = {
        {false, true, {"scr on"}},
        {false, false, {"scr off"}},
        {true, true, {}},
    };
    for (const Case& c : cases) {
        TRecordingWindow window;
        window.Lookup = c.lookup;
        TTfCom com;
        // The window is bound before the event is assigned, because the setter is what reports the
        // new state to it.
        com.Window = &window;
        com.SetOnCallScrForm(c.assigned ? std::function<void(QObject*)>([](QObject*) {}) : nullptr);
        // A table-form window is told "on" or "off" once per assignment; a lookup window is told
        // nothing, even with a handler assigned.
        EXPECT_EQ(window.Calls, c.calls) << c.lookup << c.assigned;
        // The handler is stored in each case, whether or not the window was told.
        EXPECT_EQ(bool(com.OnCallScrForm()), c.assigned);
    }
}

TEST(TfCom, RestrictionNeedsABoundDataSet)
{
    TRecordingWindow window;
    TTfCom com;
    com.Window = &window;
    com.ApplyRestriction();
    com.ClearRestriction();
    // A window alone is not enough: without a data set both calls return before the sort state is
    // refreshed, so no "sort" is recorded.
    EXPECT_TRUE(window.Calls.isEmpty());
}

}  // namespace
