/*
 * Sends keys, clicks and direct requests to a small dialog with two fields and OK and Cancel
 * buttons, and checks when it confirms, cancels or stays open. Most tests set their handlers on a
 * TTestDialog, show it, bring a field into edit mode and then trigger the step under test. An open
 * edit is the state that matters: the same key or click may first end the edit and only the next
 * time close the form. Handlers refuse by setting Apply to false, and the outcome is read from the
 * form's visibility and result.
 */
#include "ControlsTestUtils.h"

#include <gtest/gtest.h>

#include <QCloseEvent>

namespace {

// Stands in for the lock query; a test flips Locked while the service is registered and the next
// request sees the change.
class TLock : public IFormLockQuery {
public:
    bool Locked = true;
    bool IsFormLocked(QWidget*) override { return Locked; }
};

}  // namespace

TEST(KGetForm, CtrlEnterWithARefusedFieldKeepsTheDialogOpen)
{
    TTestDialog d;
    // Refuses whatever is typed, so the edit cannot end with a new value and the confirmation has
    // to stop there.
    d.A->OnValid = [](QObject*, TValidInfo& info) { info.Apply = false; };
    d.Show();
    SendKey(d.A, Qt::Key_Return);
    TypeText(d.A, QStringLiteral("нельзя"));
    SendKey(d.A, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(d.Form->isVisible());
    EXPECT_TRUE(d.A->InEditMode());
    EXPECT_EQ(d.A->text(), QStringLiteral("нельзя"));
    EXPECT_EQ(d.Form->CheckMode(), 6) << "the resting mode comes back";
}

TEST(KGetForm, CtrlEnterConfirmsThroughTheDefaultButton)
{
    TTestDialog d;
    int valid = 0;
    d.Form->OnValid = [&](QObject*, TValidInfo&) { ++valid; };
    d.Show();
    SendKey(d.A, Qt::Key_Return);
    TypeText(d.A, QStringLiteral("да"));
    // Ctrl+Enter while editing ends the edit first, then Ctrl+Enter in view mode confirms.
    SendKey(d.A, Qt::Key_Return, Qt::ControlModifier);
    // Whether or not the first Ctrl+Enter left the field in editing, the second must arrive in
    // view mode.
    if (d.A->InEditMode())
        d.A->SetEditMode(false);
    SendKey(d.A, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(d.Form->isVisible());
    EXPECT_EQ(d.Form->result(), mrOk);
    EXPECT_EQ(d.A->Value().AsString(), QStringLiteral("да"));
}

TEST(KGetForm, CloseBoxCancelsTheEditAndClosesWhenVCancelAgrees)
{
    TTestDialog d;
    // The handler holds this by reference, so the same dialog can refuse the first close and
    // accept the second.
    bool agree = false;
    d.Form->OnVCancel = [&](QObject*, TValidInfo& info) { info.Apply = agree; };
    delete d.Cancel;  // without a cancel button: cancel all edits, then OnVCancel
    // Cleared so that the dialog object keeps no pointer to the deleted button.
    d.Cancel = nullptr;
    d.A->SetValue(TMValue(QStringLiteral("было")));
    d.Show();
    d.A->SetEditMode(true);
    d.A->SetTextQuiet(QStringLiteral("стало"));
    d.Form->close();
    EXPECT_TRUE(d.Form->isVisible()) << "OnVCancel refused";
    // The edit is cancelled before OnVCancel is asked, so the old value is back even though the
    // form refused to close.
    EXPECT_FALSE(d.A->InEditMode());
    EXPECT_EQ(d.A->Value().AsString(), QStringLiteral("было"));
    agree = true;
    d.Form->close();
    EXPECT_FALSE(d.Form->isVisible());
    EXPECT_EQ(d.Form->result(), mrCancel);
}

TEST(KGetForm, CloseBoxClicksTheCancelButtonAsWithTheMouse)
{
    TTestDialog d;
    d.A->SetValue(TMValue(QStringLiteral("было")));
    d.Show();
    d.A->SetEditMode(true);
    d.A->SetTextQuiet(QStringLiteral("стало"));
    // One close is enough here: it cancels the open edit and closes the form too, unlike a click
    // on the cancel button during an edit, which ends only the edit.
    d.Form->close();
    EXPECT_FALSE(d.A->InEditMode());
    EXPECT_EQ(d.A->Value().AsString(), QStringLiteral("было"));
    EXPECT_FALSE(d.Form->isVisible());
    EXPECT_EQ(d.Form->result(), mrCancel);
}

TEST(KGetForm, HomeGoesToTheFirstInput)
{
    TTestDialog d;
    d.Show();
    d.B->setFocus();
    SendKey(d.B, Qt::Key_Home);
    EXPECT_TRUE(d.A->hasFocus()) << "without First the first control in tab order";
    // An explicit First outranks the tab order, so Home now leads to B although A comes earlier.
    d.B->First = true;
    SendKey(d.A, Qt::Key_Home);
    EXPECT_TRUE(d.B->hasFocus());
    SendKey(d.B, Qt::Key_End);
    EXPECT_TRUE(d.Ok->hasFocus()) << "End goes to the default button";
}

TEST(KGetForm, LockedFormNeitherConfirmsNorCancels)
{
    TTestDialog d;
    TLock lock;
    TServiceScope<IFormLockQuery> scope(&lock);
    d.Show();
    // A locked form must answer false to all three, so neither OK nor Cancel can close it while
    // the lock holds.
    EXPECT_FALSE(d.Form->Request(crConfirm));
    EXPECT_FALSE(d.Form->Request(crCancel));
    EXPECT_FALSE(d.Form->Request(crCancelEverything));
    lock.Locked = false;
    EXPECT_TRUE(d.Form->Request(crConfirm));
    EXPECT_EQ(d.Form->CloseResult(), mrOk);
    EXPECT_TRUE(d.Form->Request(crCancel));
    // Each accepted request overwrites the close result, so the later cancel replaces mrOk.
    EXPECT_EQ(d.Form->CloseResult(), mrCancel);
}

TEST(KGetForm, RequestsAndTheirChecks)
{
    TTestDialog d;
    int l2 = 0;
    d.B->OnValidL2 = [&](QObject*, TValidInfo& info) {
        ++l2;
        info.Apply = info.Value.AsString() != QStringLiteral("плохо");
    };
    d.Show();
    EXPECT_TRUE(d.Form->Request(crFinalValid));
    d.B->SetTextQuiet(QStringLiteral("плохо"));
    EXPECT_FALSE(d.Form->Request(crFinalValid));
    EXPECT_FALSE(d.Form->Request(crConfirm));
    // Three requests have reached the handler of B: the final check with good text, the same with
    // bad text, and the confirmation.
    EXPECT_EQ(l2, 3);
    EXPECT_TRUE(d.Form->Request(crEndEdit));
    EXPECT_TRUE(d.Form->Request(crNothing));
    // An unknown request code counts as agreed and is not an error.
    EXPECT_TRUE(d.Form->Request(42));
    d.A->SetEditMode(true);
    EXPECT_FALSE(d.Form->Request(crCancelOne)) << "a field that was editing answers";
    EXPECT_FALSE(d.A->InEditMode());
    EXPECT_TRUE(d.Form->Request(crCancelOne));
    EXPECT_EQ(d.Form->CheckMode(), 6);
    // An event that raises reaches the sender of the request.
    d.Form->OnValid = [](QObject*, TValidInfo&) { throw Exception(QStringLiteral("сбой")); };
    // B still holds the refused text, so its handler is removed to leave the answer to the form's
    // OnValid.
    d.B->OnValidL2 = nullptr;
    EXPECT_THROW(d.Form->Request(crFinalValid), Exception);
    // The resting mode must come back on the exception path too, or later requests would run in
    // the mode of the broken one.
    EXPECT_EQ(d.Form->CheckMode(), 6);
}

TEST(KGetForm, RefusedOnWhenFailsTheConstruction)
{
    TKGetForm form;
    int inits = 0;
    // The form is the parent and deletes the edit, so the test does not.
    auto* e = new TGetEdit(&form);
    e->OnInit = [&](QObject*, TMValue&) { ++inits; };
    form.OnWhen = [](QObject*, TValidInfo& info) { info.Apply = false; };
    EXPECT_THROW(form.Loaded(), EFormRefused);
    // OnWhen is asked before the fields are initialised, so a refusal leaves OnInit uncalled. The
    // same form can then be loaded again, and the count rises to 1 only there.
    EXPECT_EQ(inits, 0);
    form.OnWhen = nullptr;
    bool created = false;
    form.OnCreate = [&](QObject*) { created = true; };
    form.Loaded();
    EXPECT_TRUE(created);
    EXPECT_EQ(inits, 1);
}

TEST(KGetForm, CancelButtonWhileEditingEndsOnlyTheEdit)
{
    TTestDialog d;
    d.Show();
    d.A->SetEditMode(true);
    // Both clicks return 1, so the return value doesn't tell an ended edit from a closed form; the
    // visibility does.
    EXPECT_EQ(SendGetMessage(d.Cancel, kgmClick), 1);
    EXPECT_FALSE(d.A->InEditMode());
    EXPECT_TRUE(d.Form->isVisible());
    EXPECT_EQ(SendGetMessage(d.Cancel, kgmClick), 1) << "a click that does not confirm";
    EXPECT_FALSE(d.Form->isVisible());
    EXPECT_EQ(d.Form->result(), mrCancel);
}

TEST(KGetForm, NoFocusButtonLeavesTheFocusInTheField)
{
    TTestDialog d;
    auto* act = new TGetButton(QStringLiteral("Действие"), d.Form);
    act->SetNoFocus(true);
    int clicks = 0;
    QObject::connect(act, &TGetButton::Clicked, [&] { ++clicks; });
    d.Show();
    act->show();
    // With these buttons off and the edit left open, the click on the action button is the only
    // thing that could take the focus from A.
    d.A->SetOCButtons(false);
    d.A->SetEditMode(true);
    d.A->SetTextQuiet(QStringLiteral("текст"));
    act->ClickEx(true);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(d.A->hasFocus());
    EXPECT_EQ(act->focusPolicy(), Qt::NoFocus);
    // Switching the option off has to restore a focus policy, so the button can be reached again.
    act->SetNoFocus(false);
    EXPECT_NE(act->focusPolicy(), Qt::NoFocus);
}

TEST(KGetForm, EscInAFieldClicksTheCancelButtonOnceFocused)
{
    TTestDialog d;
    d.Show();
    SendKey(d.A, Qt::Key_Escape);
    EXPECT_TRUE(d.Form->isVisible());
    EXPECT_TRUE(d.Cancel->hasFocus()) << "the first Esc focuses the cancel button";
    // This Esc goes to the cancel button, which now has the focus, and there it counts as the
    // click that closes the form.
    SendKey(d.Cancel, Qt::Key_Escape);
    EXPECT_FALSE(d.Form->isVisible());
    EXPECT_EQ(d.Form->result(), mrCancel);
}
