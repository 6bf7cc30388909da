/*
 * Drives the single-line and word-wrapping input field through a small dialog with two fields, A
 * and B, and an Ok button, sending it the keys, focus changes and calls a user or a program would
 * cause. A field is either in view mode or in edit mode: opening, typing and committing turn text
 * into a typed value, with the field's handlers able to refuse, correct or discard it on the way.
 * Most checks look at three things together, the shown text, the stored value and the mode, since
 * a refused commit must change the first without touching the second. SetEditMode reports the mode
 * the field ends in, so a false answer to SetEditMode(false) means the commit went through.
 */
#include "ControlsTestUtils.h"
#include "Screenshots.h"
#include "commonwin/Clipboard.h"
#include "controls/GetEdit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

namespace {

// Flattens a menu into strings that can be compared in one go: a separator becomes "-", a disabled
// item gets "(off)" after its text, and invisible actions are skipped. The order of the actions is
// kept, so the comparison covers the layout as well.
QStringList VisibleItems(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        if (a->isVisible())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "" : "(off)"));
    return out;
}

}  // namespace

// Switching type resets the shown text, to "0" for the two numeric types and to nothing for
// characters and dates. The three unsupported types are refused with a message and leave the
// current type in place.
TEST(GetEdit, TypesAndTheUnsupportedOnes)
{
    TBoxRecorder boxes;
    TGetEdit e;
    EXPECT_EQ(e.Type(), gtChar);
    struct Case {
        int type;
        QString shown;
    };
    for (const Case& c : {Case{gtNum, "0"}, Case{gtInt, "0"}, Case{gtChar, ""}, Case{gtDate, ""}}) {
        e.SetType(c.type);
        EXPECT_EQ(e.Type(), c.type);
        EXPECT_EQ(e.text(), c.shown) << c.type;
    }
    // The loop above ended on gtDate, so this first call is a real change. The second one, after
    // the value 5 is set, is the repeat that must not reset it to 0.
    e.SetType(gtInt);
    e.SetValue(TMValue(5));
    e.SetType(gtInt);
    EXPECT_EQ(e.Value().AsInteger(), 5) << "the same type changes nothing";
    for (int bad : {gtX, gtXX, gtXXX}) {
        e.SetType(bad);
        EXPECT_EQ(e.Type(), gtInt);
    }
    // One box for each of the three refused types, which also shows that the supported types and
    // the repeated one raised none. It is an ASSERT because the next line reads the first box.
    ASSERT_EQ(boxes.Boxes.size(), 3u);
    EXPECT_EQ(boxes.Boxes[0].text, QStringLiteral("Неверный тип значения!"));
}

// Follows one whole edit by keyboard: Enter opens the field, the typed characters are filtered, a
// second Enter commits the number and hands the focus to B. In view mode Up then walks back to A.
TEST(GetEdit, TypingEndsWithEnterAndMovesOn)
{
    TTestDialog d;
    d.A->SetType(gtInt);
    d.Show();
    // The keys below rely on A getting the focus when the dialog is shown.
    ASSERT_TRUE(d.A->hasFocus());
    SendKey(d.A, Qt::Key_Return);
    EXPECT_TRUE(d.A->InEditMode());
    // Of the six typed characters the letter, the dot and the comma are dropped one by one, so
    // "-1a2.," leaves "-12".
    TypeText(d.A, QStringLiteral("-1a2.,"));
    EXPECT_EQ(d.A->text(), QStringLiteral("-12")) << "an integer takes signs and digits only";
    SendKey(d.A, Qt::Key_Return);
    EXPECT_FALSE(d.A->InEditMode());
    EXPECT_EQ(d.A->Value().AsInteger(), -12);
    // The commit keeps the value it replaced: 0 is what the integer field held before -12.
    EXPECT_EQ(d.A->OldValue().AsInteger(), 0);
    EXPECT_TRUE(d.B->hasFocus()) << "Enter moves to the next input";
    SendKey(d.B, Qt::Key_Up);
    EXPECT_TRUE(d.A->hasFocus()) << "Up in view mode moves back";
}

// The filter looks at single characters and not at the number as a whole. For gtNum a comma and a
// dot both turn into the decimal separator of the format settings, so "1,5.2E-3x" keeps two
// separators, and just the x is lost.
TEST(GetEdit, CharactersByType)
{
    TTestDialog d;
    d.Show();
    struct Case {
        int type;
        QString typed, shown;
    };
    // Taken from the same settings the field uses, so the expected text holds whichever separator
    // is set up.
    const QString sep = QString(FormatSettings().DecimalSeparator);
    const Case cases[] = {
        {gtInt, "+-12ab.,E", "+-12"},
        {gtNum, "1,5.2E-3x", "1" + sep + "5" + sep + "2E-3"},
        {gtChar, "x,.Яz", "x,.Яz"},
    };
    // The text is emptied after the field opens because a numeric type starts out showing "0",
    // which would mix with the typed characters. The edit is cancelled and not committed, since a
    // text such as the gtNum one is no valid number.
    for (const Case& c : cases) {
        d.A->SetType(c.type);
        d.A->SetEditMode(true);
        d.A->SetTextQuiet(QString());
        TypeText(d.A, c.typed);
        EXPECT_EQ(d.A->text(), c.shown) << c.type;
        d.A->CancelEdit();
    }
}

// The first character typed in view mode opens the field and replaces the old text: the result is
// "x", not the old word with an x added. Escape then brings the old value back, as nothing was
// committed.
TEST(GetEdit, TypingInViewModeBeginsEditingWithTheCharacter)
{
    TTestDialog d;
    d.A->SetValue(TMValue(QStringLiteral("старое")));
    d.Show();
    TypeText(d.A, QStringLiteral("x"));
    EXPECT_TRUE(d.A->InEditMode());
    EXPECT_EQ(d.A->text(), QStringLiteral("x"));
    // Escape is sent together with its control character. The check after it also shows that this
    // character does not count as typing that would open the field again.
    SendKey(d.A, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_FALSE(d.A->InEditMode());
    EXPECT_EQ(d.A->Value().AsString(), QStringLiteral("старое"));
}

// An empty text in a numeric field with the mask "#" is committed as the number 0 and not as an
// empty value. Starting from 7 makes sure the zero comes from the commit.
TEST(GetEdit, EmptiedNumberWithMaskHashEndsAsZero)
{
    TTestDialog d;
    d.Show();
    d.A->SetType(gtNum);
    d.A->SetEditMask(QStringLiteral("#"));
    d.A->SetValue(TMValue(7.0));
    ASSERT_TRUE(d.A->SetEditMode(true));
    // Empties the field directly, without going through the key handling.
    d.A->SetTextQuiet(QString());
    EXPECT_FALSE(d.A->SetEditMode(false));
    EXPECT_EQ(d.A->Value().GetType(), vtNumber);
    EXPECT_EQ(d.A->Value().AsFloat(), 0.0);
}

// Covers the two ways a commit can fail, a text that does not parse and a handler that refuses. In
// both the field stays open with the typed text, while Value still returns 3.
TEST(GetEdit, BadTextOrRefusalKeepsTheTypingAndTheOldValue)
{
    TBoxRecorder boxes;
    TTestDialog d;
    d.Show();
    d.A->SetType(gtNum);
    d.A->SetValue(TMValue(3.0));
    ASSERT_TRUE(d.A->SetEditMode(true));
    // Built from digits and minus signs, characters a numeric field accepts, yet no number as a
    // whole. The error can therefore come up no earlier than the commit.
    d.A->SetTextQuiet(QStringLiteral("1-2-3"));
    EXPECT_TRUE(d.A->SetEditMode(false)) << "a text that does not parse";
    EXPECT_EQ(d.A->text(), QStringLiteral("1-2-3"));
    EXPECT_EQ(d.A->Value().AsFloat(), 3.0);
    EXPECT_FALSE(boxes.Boxes.empty()) << "the parse error is shown";

    // The handler receives the parsed number. 500 parses but fails the test for less than 100, so
    // this time the refusal comes from the handler and not from the parser.
    d.A->OnValid = [](QObject*, TValidInfo& info) { info.Apply = info.Value.AsFloat() < 100; };
    d.A->SetTextQuiet(QStringLiteral("500"));
    EXPECT_TRUE(d.A->SetEditMode(false));
    EXPECT_EQ(d.A->text(), QStringLiteral("500"));
    EXPECT_EQ(d.A->Value().AsFloat(), 3.0);
    // Leaving the field does not let the refused value through.
    d.B->setFocus();
    // Lets whatever the focus change has queued run first, so that the checks see where the focus
    // finally settles. The handler still refuses 500, which is why A has to get it back.
    QApplication::processEvents();
    EXPECT_TRUE(d.A->hasFocus());
    EXPECT_TRUE(d.A->InEditMode());
}

// A handler works on the commit through the record it is given: what it writes to Value is what
// gets stored and shown, and EditOpen decides what a refusal does to the open field.
TEST(GetEdit, ValidMayCorrectOrDiscard)
{
    TTestDialog d;
    d.Show();
    // Changes the value and leaves Apply alone, so the commit goes through with "ABC" in place of
    // the typed "abc".
    d.A->OnValid = [](QObject*, TValidInfo& info) { info.Value = TMValue(info.Value.AsString().toUpper()); };
    d.A->SetEditMode(true);
    d.A->SetTextQuiet(QStringLiteral("abc"));
    EXPECT_FALSE(d.A->SetEditMode(false));
    EXPECT_EQ(d.A->text(), QStringLiteral("ABC")) << "the corrected value is shown";
    EXPECT_TRUE(d.A->Validated);

    // Apply false by itself would keep the field open with the typed text. With EditOpen 2 the
    // field closes instead, and "xyz" gives way to the last committed "ABC".
    d.A->OnValid = [](QObject*, TValidInfo& info) {
        info.Apply = false;
        info.EditOpen = 2;
    };
    d.A->SetEditMode(true);
    d.A->SetTextQuiet(QStringLiteral("xyz"));
    EXPECT_FALSE(d.A->SetEditMode(false)) << "EditOpen 2 discards the typing";
    EXPECT_EQ(d.A->text(), QStringLiteral("ABC"));
    EXPECT_EQ(d.A->Value().AsString(), QStringLiteral("ABC"));
}

// The second-level check is asked for by a message and works on the text as it stands, with no
// edit opened and no value committed. The answer is 0 when the handler agrees and 1 when it
// refuses.
TEST(GetEdit, SecondLevelValidationReadsTheText)
{
    TGetEdit e;
    e.SetType(gtInt);
    QString seen;
    // Keeps the value it was given, to prove that it was built from the field's text: 42 passes
    // the test for more than zero, -1 fails it.
    e.OnValidL2 = [&](QObject*, TValidInfo& info) {
        seen = info.Value.AsString();
        info.Apply = info.Value.AsInteger() > 0;
    };
    e.SetTextQuiet(QStringLiteral("42"));
    EXPECT_EQ(e.GetMessage(kgmValidL2, 0, 0), 0);
    EXPECT_EQ(seen, QStringLiteral("42"));
    e.SetTextQuiet(QStringLiteral("-1"));
    EXPECT_EQ(e.GetMessage(kgmValidL2, 0, 0), 1);
}

// The handler gets a number for the key combination: 0 for plain F7, 1 with Shift, 2 with Alt and
// 3 with Ctrl. A combination counts once its own binding has been enabled.
TEST(GetEdit, F7KindsFromTheModifiers)
{
    TTestDialog d;
    d.Show();
    // Collects the codes in the order of the key presses, so one comparison checks the codes and
    // the number of calls.
    std::vector<int> kinds;
    d.A->SetOnF7Keys([&](QObject*, TF7Info& info) { kinds.push_back(info.Keys); });
    for (TF7EventDesc* k : {&d.A->F7Keys().Only, &d.A->F7Keys().Alt, &d.A->F7Keys().Ctrl, &d.A->F7Keys().Shift})
        k->SetEnabled(true);
    SendKey(d.A, Qt::Key_F7);
    SendKey(d.A, Qt::Key_F7, Qt::ShiftModifier);
    SendKey(d.A, Qt::Key_F7, Qt::AltModifier);
    SendKey(d.A, Qt::Key_F7, Qt::ControlModifier);
    // Two modifiers at once match none of the four bindings, so the fifth press adds no entry to
    // the list.
    SendKey(d.A, Qt::Key_F7, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2, 3}));
    // A disabled binding does nothing.
    d.A->F7Keys().Alt.SetEnabled(false);
    SendKey(d.A, Qt::Key_F7, Qt::AltModifier);
    EXPECT_EQ(kinds.size(), 4u);
}

// A value picked with F7 passes through OnValid even though the field was not being edited.
// Refused, it opens the field with the picked text so the user can go on from there; accepted, it
// is stored and the focus moves to B.
TEST(GetEdit, F7ValueIsValidatedInViewMode)
{
    TTestDialog d;
    d.Show();
    bool refuse = true;
    // Captures the flag by reference, so flipping it further down changes the answer of the
    // handler already installed.
    d.A->OnValid = [&](QObject*, TValidInfo& info) { info.Apply = !refuse; };
    // The refusing handler is in place by now, yet the value is taken: SetValue does not ask
    // OnValid.
    d.A->SetValue(TMValue(QStringLiteral("было")));
    d.A->SetOnF7([](QObject*, TF7Info& info) {
        info.Value = TMValue(QStringLiteral("выбрано"));
        info.Apply = true;
    });
    d.A->DoF7(0);
    EXPECT_TRUE(d.A->InEditMode()) << "a refused choice opens the field with it";
    EXPECT_EQ(d.A->text(), QStringLiteral("выбрано"));
    // The picked text is in the open field, but the value to return to is still the one from
    // before F7, which is what the cancel below restores.
    EXPECT_EQ(d.A->OldValue().AsString(), QStringLiteral("было"));
    d.A->CancelEdit();
    EXPECT_EQ(d.A->Value().AsString(), QStringLiteral("было"));

    refuse = false;
    d.A->DoF7(0);
    EXPECT_FALSE(d.A->InEditMode());
    EXPECT_EQ(d.A->Value().AsString(), QStringLiteral("выбрано"));
    EXPECT_TRUE(d.B->hasFocus()) << "an accepted choice moves on";
}

// ModalResult steers what happens to a picked value: 5 opens the field with it, 2 stores it and
// ends the edit, 6 stores it without asking OnValid. The value carries its code, as in "v5", so
// each check shows which call produced it.
TEST(GetEdit, F7ActionCodes)
{
    TTestDialog d;
    d.Show();
    qint16 code = 5;
    d.A->SetOnF7([&](QObject*, TF7Info& info) {
        info.Value = TMValue(QStringLiteral("v%1").arg(code));
        info.ModalResult = code;
        info.Apply = true;
    });
    d.A->DoF7(0);
    EXPECT_TRUE(d.A->InEditMode());
    EXPECT_EQ(d.A->text(), QStringLiteral("v5"));
    // The field is still open from code 5, so this call also shows that code 2 closes a running
    // edit and puts "v2" in place of "v5".
    code = 2;
    d.A->DoF7(0);
    EXPECT_FALSE(d.A->InEditMode());
    EXPECT_EQ(d.A->Value().AsString(), QStringLiteral("v2"));
    code = 6;
    // Installed just before code 6: with a handler that refuses everything, a stored "v6" can come
    // from nothing but the skipped validation.
    d.A->OnValid = [](QObject*, TValidInfo& info) { info.Apply = false; };
    d.A->DoF7(0);
    EXPECT_FALSE(d.A->InEditMode()) << "code 6 is taken without validation";
    EXPECT_EQ(d.A->Value().AsString(), QStringLiteral("v6"));
    // A raising handler releases the button and passes the error on.
    d.A->SetOnF7([](QObject*, TF7Info&) { throw Exception(QStringLiteral("нет")); });
    EXPECT_THROW(d.A->DoF7(0), Exception);
    // Checked before use, as the next line reads the button's state through this pointer.
    ASSERT_NE(d.A->Strip()->F7Button(), nullptr);
    EXPECT_FALSE(d.A->Strip()->F7Button()->isDown());
}

// The hint has one line for each usable combination. Those with a modifier are numbered in turn,
// Alt 1 and Ctrl 2 here, while plain F7 has its own line at the top without a number and does not
// shift the others.
TEST(GetEdit, CompositeF7Hint)
{
    TGetEdit e;
    EXPECT_EQ(e.HintF7(), QStringLiteral("Справочник F7"));
    e.SetOnF7Keys([](QObject*, TF7Info&) {});
    e.F7Keys().Alt.SetEnabled(true);
    e.F7Keys().Ctrl.SetEnabled(true);
    EXPECT_EQ(e.HintF7(), QStringLiteral("Справочник1 Alt+F7\nСправочник2 Ctrl+F7"));
    e.SetOnF7([](QObject*, TF7Info&) {});
    // An empty hint falls back to the default word, which StoredHintF7 returns without the key
    // name. HintF7 puts the key names in when it builds the lines.
    e.SetHintF7(QString());
    EXPECT_EQ(e.StoredHintF7(), QStringLiteral("Справочник"));
    EXPECT_EQ(e.HintF7(), QStringLiteral("Справочник F7\nСправочник1 Alt+F7\nСправочник2 Ctrl+F7"));
}

// WantedButtons says how many buttons the field should have and the strip's Count how many it has.
// The steps go through what drives both: the edit mode, the two F7 handlers, the bindings and the
// 3D look.
TEST(GetEdit, StripButtonCount)
{
    TTestDialog d;
    d.Show();
    TGetEdit* e = d.A;
    EXPECT_EQ(e->WantedButtons(), 0);
    e->SetOCButtons(true);
    EXPECT_EQ(e->WantedButtons(), 0) << "OK and Cancel only while editing";
    e->SetEditMode(true);
    EXPECT_EQ(e->Strip()->Count(), 2);
    // Setting the handler during an edit adds its button at once: OK, Cancel and F7 make 3, and
    // the strip's width grows to three button widths.
    e->SetOnF7([](QObject*, TF7Info&) {});
    EXPECT_EQ(e->Strip()->Count(), 3);
    EXPECT_EQ(e->Strip()->width(), 3 * e->Strip()->ButtonWidth());
    // Ending the edit takes OK and Cancel away again and leaves the F7 button, which does not
    // depend on the mode.
    e->CancelEdit();
    EXPECT_EQ(e->Strip()->Count(), 1);
    e->SetOnF7(nullptr);
    e->SetOnF7Keys([](QObject*, TF7Info&) {});
    EXPECT_EQ(e->WantedButtons(), 0) << "keys without an enabled binding";
    e->F7Keys().Shift.SetEnabled(true);
    EXPECT_EQ(e->WantedButtons(), 1);
    // The handler and the enabled Shift binding are still there, so the drop from 1 to 0 is due to
    // the look alone.
    e->Ctl3D = false;
    EXPECT_EQ(e->WantedButtons(), 0) << "no reference-book button without the 3D look";
}

// PrepareContextMenu fills the field's one menu for the current state and returns it, without
// opening it. The test compares the items in view, edit and read-only mode, then opens the same
// menu with F10 and finally checks the Insert shortcuts against its greyed items.
TEST(GetEdit, ContextMenuItems)
{
    TTestDialog d;
    d.Show();
    d.A->SetValue(TMValue(QStringLiteral("текст")));
    d.A->SetOnF7([](QObject*, TF7Info&) {});
    d.A->SetHintF7(QStringLiteral("Выбор"));
    // The first item is the F7 hint. Whether Paste is greyed depends on what the clipboard holds
    // at this moment, so the expected text asks the clipboard too.
    EXPECT_EQ(VisibleItems(d.A->PrepareContextMenu()),
              (QStringList{"Выбор", "-", "Копировать", "Вставить" + QString(QApplication::clipboard()->text().isEmpty() ? "(off)" : ""),
                           "Открыть поле"}));
    d.A->SetEditMode(true);
    d.A->selectAll();
    // Paste is taken out under both of its spellings, because the clipboard's content is not fixed
    // at this point. Select All is greyed as the whole text is already selected, and Undo as
    // nothing has been typed.
    QStringList edit = VisibleItems(d.A->PrepareContextMenu());
    edit.removeAll(QStringLiteral("Вставить"));
    edit.removeAll(QStringLiteral("Вставить(off)"));
    EXPECT_EQ(edit, (QStringList{"Выбор", "-", "Отменить действие(off)", "-", "Вырезать", "Копировать", "Удалить",
                                 "-", "Выбрать все(off)", "-", "OK", "Отмена"}));
    d.A->CancelEdit();
    d.A->SetReadOnly(true);
    // In a read-only field Paste and the item that opens the field are gone, not just greyed. Copy
    // and the F7 item remain.
    EXPECT_EQ(VisibleItems(d.A->PrepareContextMenu()), (QStringList{"Выбор", "-", "Копировать"}));

    // F10, the system key, opens the menu at the field's corner, with or
    // without Shift, before any key of the window; elsewhere in the window
    // F10 stays the window's.
    int windowF10 = 0;
    // A window command on the same key, owned by the form. Its counter tells whether F10 got past
    // the field.
    auto* command = new QAction(d.Form);
    command->setShortcut(QKeySequence(Qt::Key_F10));
    d.Form->addAction(command);
    QObject::connect(command, &QAction::triggered, [&] { ++windowF10; });
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        d.A->setFocus();
        QTest::keyClick(d.A, Qt::Key_F10, mods);
        // Returns the menu that F10 has just opened, the same object as before, so its visibility
        // and position can be read here.
        QMenu* menu = d.A->PrepareContextMenu();
        EXPECT_TRUE(menu->isVisible()) << int(mods);
        EXPECT_EQ(menu->pos(), d.A->mapToGlobal(QPoint(0, d.A->height())));
        if (mods == Qt::NoModifier)
            SaveScreenshot(menu, QStringLiteral("getedit-f10-menu"));
        // A menu left open would make the visibility check of the second round pass without its
        // key having done anything.
        menu->close();
    }
    EXPECT_EQ(windowF10, 0);
    // With the focus on the button the same key reaches the window's command, so the zero above is
    // not due to a shortcut that does not work.
    d.Ok->setFocus();
    QTest::keyClick(d.Ok, Qt::Key_F10);
    EXPECT_EQ(windowF10, 1);

    // What the menu showed greyed stays the menu's: Shift+Ins and Ctrl+Ins
    // look at the clipboard and the selection when pressed.
    d.A->SetReadOnly(false);
    d.A->setFocus();
    d.A->SetEditMode(true);
    d.A->deselect();
    // An empty clipboard and no selection make sure that Paste and Copy are both greyed when the
    // menu opens.
    QApplication::clipboard()->clear();
    QTest::keyClick(d.A, Qt::Key_F10);
    QStringList shown = VisibleItems(d.A->PrepareContextMenu());
    EXPECT_TRUE(shown.contains("Вставить(off)") && shown.contains("Копировать(off)")) << shown.join(',').toStdString();
    d.A->PrepareContextMenu()->close();
    QApplication::clipboard()->setText(QStringLiteral("вставка"));
    d.A->selectAll();
    QTest::keyClick(d.A, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(d.A->text(), QStringLiteral("вставка"));
    d.A->selectAll();
    // Cleared once more, so that the word found at the end must have been put there by Ctrl+Ins
    // and is not left over from the paste.
    QApplication::clipboard()->clear();
    QTest::keyClick(d.A, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("вставка"));
}

// In view mode Ctrl+C copies the whole value with nothing selected. With a password character set,
// the key, the copy command and the cut command must all leave the clipboard as it was.
TEST(GetEdit, ViewModeCopiesTheValueButNeverAPassword)
{
    TTestDialog d;
    d.Show();
    d.A->SetValue(TMValue(QStringLiteral("открыто")));
    CopyTextToClipboard(QStringLiteral("до"));
    SendKey(d.A, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(PasteTextFromClipboard(), QStringLiteral("открыто"));

    d.B->SetValue(TMValue(QStringLiteral("секрет")));
    d.B->SetPasswordChar(u'*');
    // A known text to look for at the end: if one of the three attempts below got through, it
    // would be replaced.
    CopyTextToClipboard(QStringLiteral("до"));
    d.B->setFocus();
    SendKey(d.B, Qt::Key_C, Qt::ControlModifier);
    d.B->CopyCommand();
    d.B->SetEditMode(true);
    // Cut gets its best chance here, an open field with everything selected. The text must survive
    // as well, since a cut that spares the clipboard but deletes the selection would lose the
    // password.
    d.B->selectAll();
    d.B->CutCommand();
    EXPECT_EQ(PasteTextFromClipboard(), QStringLiteral("до"));
    EXPECT_EQ(d.B->text(), QStringLiteral("секрет"));
    QStringList items = VisibleItems(d.B->PrepareContextMenu());
    EXPECT_TRUE(items.contains(QStringLiteral("Копировать(off)")));
    EXPECT_TRUE(items.contains(QStringLiteral("Вырезать(off)")));
}

// Pasting in view mode first has to open the field, and OnWhen may forbid that. In that case
// neither the mode nor the text changes; once the handler is gone the same key opens the field and
// replaces the old text with the pasted one.
TEST(GetEdit, PasteWhenEditingIsRefusedDoesNothing)
{
    TTestDialog d;
    d.Show();
    d.A->SetValue(TMValue(QStringLiteral("было")));
    d.A->OnWhen = [](QObject*, TValidInfo& info) { info.Apply = false; };
    CopyTextToClipboard(QStringLiteral("новое"));
    SendKey(d.A, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(d.A->InEditMode());
    EXPECT_EQ(d.A->text(), QStringLiteral("было"));
    d.A->OnWhen = nullptr;
    SendKey(d.A, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(d.A->InEditMode());
    EXPECT_EQ(d.A->text(), QStringLiteral("новое"));
}

// The answers differ by message. Cancelling one field returns 1 if there was an edit to cancel and
// 0 if not, cancelling all returns 0 even though it closed an edit, and ending an edit returns 1
// when the field stays open.
TEST(GetEdit, MessagesOfTheProtocol)
{
    TGetEdit e;
    // The starting value comes from this handler when the init message arrives, and it is shown
    // without an edit.
    e.OnInit = [](QObject*, TMValue& v) { v = TMValue(QStringLiteral("нач")); };
    e.GetMessage(kgmInit, 0, 0);
    EXPECT_EQ(e.text(), QStringLiteral("нач"));
    EXPECT_EQ(e.GetMessage(kgmFirst, 0, 0), 0);
    EXPECT_EQ(e.GetMessage(kgmCancelOne, 0, 0), 0) << "nothing to cancel";
    e.SetEditMode(true);
    EXPECT_EQ(e.GetMessage(kgmCancelOne, 0, 0), 1);
    EXPECT_FALSE(e.InEditMode());
    e.SetEditMode(true);
    EXPECT_EQ(e.GetMessage(kgmCancelAll, 0, 0), 0);
    EXPECT_FALSE(e.InEditMode());
    e.OnValid = [](QObject*, TValidInfo& info) { info.Apply = false; };
    e.SetEditMode(true);
    EXPECT_EQ(e.GetMessage(kgmEndEdit, 0, 0), 1) << "still editing";
}

// The mask exists just while the date is being edited. It supplies the dots, so the eight digits
// 15032024 read 15.03.2024, and it is removed when the edit ends.
TEST(GetEdit, DatesEditUnderTheDateMask)
{
    TTestDialog d;
    d.Show();
    d.A->SetType(gtDate);
    SendKey(d.A, Qt::Key_Return);
    ASSERT_TRUE(d.A->InEditMode());
    EXPECT_EQ(d.A->inputMask(), QStringLiteral("##.##.####;_"));
    TypeText(d.A, QStringLiteral("15032024"));
    EXPECT_EQ(d.A->text(), QStringLiteral("15.03.2024"));
    EXPECT_FALSE(d.A->SetEditMode(false));
    EXPECT_EQ(d.A->Value().GetType(), vtDate);
    EXPECT_EQ(d.A->text(), QStringLiteral("15.03.2024"));
    EXPECT_TRUE(d.A->inputMask().isEmpty());
    // An emptied date ends as the empty date.
    d.A->SetEditMode(true);
    // Unlike the number with the mask "#", which ends as 0, an emptied date is committed as an
    // empty value.
    d.A->SetTextQuiet(QString());
    EXPECT_FALSE(d.A->SetEditMode(false));
    EXPECT_TRUE(d.A->Value().IsEmpty());
}

// A multi-line field wraps its text and takes Enter as a line break.
TEST(GetEdit, WordWrapFieldWrapsAndBreaksLines)
{
    TTestDialog d;
    d.A->SetWordWrap(true);
    d.A->resize(120, 70);
    d.A->SetValue(TMValue(QStringLiteral("один два три четыре пять шесть семь восемь")));
    EXPECT_GT(d.A->WrappedLineCount(), 2) << "a long text wraps at the field's width";
    // The same text in a field without word wrap, to show that the extra lines come from the
    // wrapping and not from the text.
    d.B->SetValue(TMValue(QStringLiteral("один два три четыре пять шесть семь восемь")));
    EXPECT_EQ(d.B->WrappedLineCount(), 1) << "a one-line field does not";
    d.Show();
    ASSERT_TRUE(d.A->hasFocus());
    SendKey(d.A, Qt::Key_Return);
    ASSERT_TRUE(d.A->InEditMode());
    // Moves to the end without selecting, so the line break and the new word are added to the text
    // and do not replace it.
    d.A->end(false);
    SendKey(d.A, Qt::Key_Return);
    TypeText(d.A, QStringLiteral("девять"));
    EXPECT_TRUE(d.A->InEditMode()) << "Enter breaks the line and keeps editing";
    EXPECT_TRUE(d.A->text().endsWith(QStringLiteral("\nдевять")));
    const int lines = d.A->WrappedLineCount();
    // Six letters and one line break make seven steps. The break goes with a single Backspace,
    // even where it is stored as two characters.
    for (int i = 0; i < 7; ++i)
        d.A->backspace();
    EXPECT_EQ(d.A->WrappedLineCount(), lines - 1) << "the broken line went with its break";
    SendKey(d.A, Qt::Key_Return);
    TypeText(d.A, QStringLiteral("девять"));
    EXPECT_EQ(d.A->WrappedLineCount(), lines);
    d.A->raise();
    SaveScreenshot(d.A->window(), "getedit_wordwrap");
    // Enter now belongs to the text, so F9 is the key that commits. The break must be part of the
    // stored value too.
    SendKey(d.A, Qt::Key_F9);
    EXPECT_FALSE(d.A->InEditMode());
    EXPECT_TRUE(d.A->Value().AsString().endsWith(QStringLiteral("\nдевять")));
}

// Only a word-wrapping field without buttons and with the 3D look scrolls.
TEST(GetEdit, WordWrapFieldHasAScrollBarWithoutButtons)
{
    struct Case {
        bool wrap, ctl3d, f7, scrolls;
    };
    // The first row meets all the conditions, and each row after it breaks one of them: no
    // wrapping, no 3D look, or an F7 button.
    const Case cases[] = {
        {true, true, false, true},
        {false, true, false, false},
        {true, false, false, false},
        {true, true, true, false},
    };
    for (const Case& c : cases) {
        TTestDialog d;
        d.A->Ctl3D = c.ctl3d;
        if (c.f7)
            d.A->SetOnF7([](QObject*, TF7Info&) {});
        d.A->SetWordWrap(c.wrap);
        d.Show();
        const QString name = QStringLiteral("wrap %1, 3D %2, F7 %3").arg(c.wrap).arg(c.ctl3d).arg(c.f7);
        // The first check reads the field's own rule, the next one the real widget. The second
        // needs the dialog to be shown, as a child of a hidden window does not count as visible.
        EXPECT_EQ(d.A->HasVerticalScrollBar(), c.scrolls) << name.toStdString();
        EXPECT_EQ(d.A->VerticalScrollBar()->isVisible(), c.scrolls) << name.toStdString();
        if (c.scrolls)
            EXPECT_LE(d.A->VerticalScrollBar()->geometry().right(), d.A->width())
                << "the bar stands inside the field";
    }
}

// Up and Down walk the wrapped lines while editing; the lines scroll so that
// the cursor stays in view, and the bar scrolls them without moving it.
TEST(GetEdit, WordWrapFieldWalksItsLinesWithUpAndDown)
{
    TTestDialog d;
    d.A->SetWordWrap(true);
    d.A->resize(120, 40);
    d.A->SetValue(TMValue(QStringLiteral("один два три четыре пять шесть семь восемь девять десять")));
    d.Show();
    const int lines = d.A->WrappedLineCount();
    // The steps below need enough lines to scroll and to move up from the last one, so a wider
    // field or a shorter text would make them meaningless.
    ASSERT_GT(lines, 3);
    QScrollBar* bar = d.A->VerticalScrollBar();
    EXPECT_GT(bar->maximum(), 0) << "more lines than the field shows";
    EXPECT_EQ(bar->value(), 0);

    SendKey(d.A, Qt::Key_Return);
    ASSERT_TRUE(d.A->InEditMode());
    ASSERT_EQ(d.A->cursorPosition(), 0);
    for (int i = 1; i < lines; ++i) {
        SendKey(d.A, Qt::Key_Down);
        EXPECT_EQ(d.A->CursorLine(), i);
    }
    EXPECT_TRUE(d.A->hasFocus()) << "Down in edit mode does not leave the field";
    EXPECT_EQ(bar->value(), bar->maximum()) << "the last line scrolled into view";
    const int atLast = d.A->cursorPosition();
    SendKey(d.A, Qt::Key_Down);
    EXPECT_EQ(d.A->cursorPosition(), atLast) << "nothing below the last line";
    EXPECT_TRUE(d.A->InEditMode());
    d.A->raise();
    SaveScreenshot(d.A->window(), "getedit_wordwrap_scrolled");

    // Scrolls back to the top while the cursor is on the last line, out of view. Its position must
    // not follow the bar.
    bar->setValue(0);
    EXPECT_EQ(d.A->cursorPosition(), atLast) << "the bar scrolls, the cursor stays";
    SendKey(d.A, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(d.A->CursorLine(), lines - 2);
    EXPECT_TRUE(d.A->hasSelectedText()) << "Shift+Up selects";
    EXPECT_EQ(d.A->selectionEnd(), atLast);
    for (int i = 0; i < lines; ++i)
        SendKey(d.A, Qt::Key_Up);
    EXPECT_EQ(d.A->CursorLine(), 0);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(d.A->hasFocus()) << "Up on the first line stays in the field";
    EXPECT_TRUE(d.A->InEditMode());
}

// Down from the end of a long line stops before the break of a shorter one,
// never after it.
TEST(GetEdit, WordWrapFieldKeepsTheCursorBeforeALineBreak)
{
    TTestDialog d;
    d.A->SetWordWrap(true);
    d.A->resize(150, 80);
    d.A->SetValue(TMValue(QStringLiteral("abcdefgh\nab\nabcdefgh")));
    d.Show();
    SendKey(d.A, Qt::Key_F9);
    ASSERT_TRUE(d.A->InEditMode());
    const QString text = d.A->text();
    // The value was set with bare LF, but the open field holds CR LF, so each break takes two
    // positions. Line one is 0 to 7 with its CR at 8, and the second "ab" starts at 10.
    ASSERT_EQ(text, QStringLiteral("abcdefgh\r\nab\r\nabcdefgh"));
    d.A->setCursorPosition(8);
    SendKey(d.A, Qt::Key_Down);
    EXPECT_EQ(d.A->CursorLine(), 1);
    // Column 8 does not exist on the short line, so the cursor stops at its end: 10 + 2 = 12, in
    // front of the CR. Searching for "ab" with the CR skips the "ab" that opens the first line.
    EXPECT_EQ(d.A->cursorPosition(), text.indexOf(QStringLiteral("ab\r")) + 2) << "after \"ab\", before CR LF";
    SendKey(d.A, Qt::Key_Down);
    EXPECT_EQ(d.A->CursorLine(), 2);
    SendKey(d.A, Qt::Key_Up);
    SendKey(d.A, Qt::Key_Up);
    EXPECT_EQ(d.A->CursorLine(), 0);
    // Position 9 would lie between CR and LF, so 8 is the furthest the cursor may stand on the
    // first line.
    EXPECT_LE(d.A->cursorPosition(), 8);
}
