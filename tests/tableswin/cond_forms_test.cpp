// The condition dialogs as the data set opens them from a table window
// (EditFilter, Find, EditColorGroups) over a real embedded Firebird: the
// user's clicks and typing reach the conditions, a bad value keeps the
// dialog on its edit, and the colouring window stores its settings.
#include "../Screenshots.h"
#include "../filters/AnsweredCondDialogs.h"
#include "../tables/XTableWriteFixture.h"

#include "common/ConfigAccess.h"
#include "common/FileDialogs.h"
#include "configbase/ConfigBase.h"
#include "configbase/TfInfoBase.h"
#include "controls/InputPickers.h"
#include "tableswin/CondForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Drives the condition dialogs that a data set opens over table W, with the user's part played
// from code. A test queues its clicks with InDialog and then calls the method of t that opens the
// dialog. That call blocks in the dialog's own event loop, where the queued action runs, and
// returns once the dialog has closed. Results are then read from t: its return value, its records
// and its condition groups.
class CondForms_ : public xwrite::TWriteFixture {
protected:
    CondForms_()
    {
        // CONFIG.DAT resolves into this test's temporary directory, so schemes and colour settings
        // saved here start from nothing and go away with the directory.
        RegisterDatFilePath("CONFIG.DAT", dir.path() + "/");
        RegisterCondDialogWindows();
        // Row 4 serves two tests. Its code 'a' makes it one of the three rows the a-or-b filter
        // expects, and its quantity 40 is also above 25, so the search has to stop at row 3 before
        // reaching it.
        Db.Exec("INSERT INTO W VALUES (4, 'a', 'четыре', 40, NULL)");
        OpenW(t);
        // The schemes that tests save by hand lie under TFORMS\W\TABLE_FILTER\, which begins with
        // this text. Change one and the other has to follow, or the dialog will not find them.
        t.SettingsSection = "TFORMS\\W\\";
        // The order here is the order of the lines in the dialog's list, and the tests select by
        // number: 0 is CODE, 1 is NAME, 2 is QTY.
        for (const char* field : {"CODE", "NAME", "QTY"}) {
            TCondItem* item = t.InitialGroup.Add();
            item->FieldNames = field;
            item->Caption = QString::fromUtf8(field) == "CODE" ? "Код" : QString::fromUtf8(field) == "NAME" ? "Наименование" : "Количество";
        }
        // Has to come after the loop, since the search and filter dialogs take their lines from
        // these two groups and not from the initial one.
        t.SearchGroup.Assign(t.InitialGroup);
        t.FilterGroup.Assign(t.InitialGroup);
        owner.setWindowTitle("Таблица W");
        owner.resize(400, 300);
        owner.show();
        owner.activateWindow();
    }
    // Takes back the registrations of the constructor, so that the next test does not resolve
    // CONFIG.DAT into a directory that is gone.
    ~CondForms_() override
    {
        ReleaseCondDialogWindows();
        ClearDatFilePaths();
    }
    // Runs the action in the dialog once it is up; Cancel unless it closed.
    template <class Form>
    void InDialog(std::function<void(Form&)> action)
    {
        // A zero timer fires when an event loop next runs, which here is the loop of the modal
        // dialog. InDialog must therefore be called before the call that opens the dialog. The
        // action is captured by value because this function has returned by then.
        QTimer::singleShot(0, [this, action] {
            auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            // Counted before the action, so an action that stops at a failed ASSERT still counts
            // as a dialog that came up.
            ++seen;
            action(*form);
            // An action may end without closing the dialog, for instance after a refused OK or a
            // failed ASSERT. Cancel then ends the modal loop, without which the opening call would
            // not return.
            if (form->isVisible())
                form->CancelBtn->click();
        });
    }
    // The value edits of the row on display.
    static QList<QLineEdit*> ValueEdits(TCondForm& f)
    {
        // Direct children only, which leaves out line edits that sit inside other controls, such
        // as the edit of a combo box.
        QList<QLineEdit*> edits = f.ScrollBox1->widget()->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
        // Edits of rows not on display are hidden rather than absent. isVisible() also needs the
        // dialog itself to be shown, so this list is empty before it opens.
        edits.erase(std::remove_if(edits.begin(), edits.end(), [](QLineEdit* e) { return !e->isVisible(); }),
                    edits.end());
        // findChildren answers in the order of the child list, not of the screen. Sorted by
        // height, value(0) is the top edit. Two edits at the same height come in no fixed order.
        std::sort(edits.begin(), edits.end(), [](QLineEdit* a, QLineEdit* b) { return a->y() < b->y(); });
        return edits;
    }
    static void Type(QLineEdit* edit, const QString& text)
    {
        // ValueEdits(f).value(0) gives null when no edit is on display. The ASSERT reports that
        // here and leaves just this function, so the caller goes on.
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // setText emits textChanged but not textEdited, so code listening for the user's own
        // typing does not hear it. Tests that need it send key events or emit the signal.
        edit->setText(text);
    }

    QTemporaryDir dir;
    TFilterCallbackParams params;
    // Declared after params because it holds its address: members are destroyed in reverse order,
    // so the scope ends while params still exists.
    TServiceScope<IConfigParams> paramsScope{&params};
    TXTable t;
    QWidget owner;
    // How many dialogs an action ran in. Expectations inside an action prove nothing if it did not
    // run, so the tests compare this with 1.
    int seen = 0;
};

// Searches for a quantity above 25 after first offering "abc", which must be refused without
// closing the dialog.
TEST_F(CondForms_, FindOpensTheSearchDialog)
{
    InDialog<TCondForm>([&](TCondForm& f) {
        EXPECT_EQ(f.windowTitle(), "Поиск");
        EXPECT_EQ(f.CondList->count(), 3);
        f.CondList->setCurrentRow(2);
        EXPECT_FALSE(f.Radios[coLiteralEqual]->isEnabled()) << "no text rows for a number";
        // Sends the label a lone release at its middle. The buttons argument is NoButton because
        // the left button is no longer held at a release. sendEvent returns after the event is
        // handled, so the focus can be checked at once.
        auto clickIcon = [](QLabel* icon) {
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(8, 8), icon->mapToGlobal(QPointF(8, 8)),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(icon, &release);
        };
        clickIcon(f.Icons[coLiteralEqual]);
        EXPECT_NE(f.focusWidget(), f.Radios[coLiteralEqual]) << "a disabled row's picture does nothing";
        clickIcon(f.Icons[coLess]);
        EXPECT_EQ(f.focusWidget(), f.Radios[coLess]) << "a picture takes the focus to its row's button";
        EXPECT_FALSE(f.Radios[coLess]->isChecked()) << "focused, not chosen";
        f.Radios[coGreater]->click();
        Type(ValueEdits(f).value(0), "abc");
        // Emptied so that the exact comparison below sees just the box raised by the refused OK.
        boxes.clear();
        f.OkBtn->click();
        EXPECT_EQ(boxes, QStringList{"Недопустимое значение"});
        ASSERT_TRUE(f.isVisible()) << "a value that does not convert keeps the dialog";
        Type(ValueEdits(f).value(0), "25");
        SaveScreenshot(&f, "cond_form_search");
        f.OkBtn->click();
    });
    // The dialog opens and closes inside this call, so the expectations above have run before the
    // position of the record is checked.
    EXPECT_TRUE(t.FindFirst());
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 3);
}

TEST_F(CondForms_, EditFilterOpensTheFilterDialog)
{
    InDialog<TCondFilterForm>([&](TCondFilterForm& f) {
        f.CondList->setCurrentRow(0);
        f.Radios[coEqual]->click();
        Type(ValueEdits(f).value(0), "a");
        // The button adds an edit to the row, so ValueEdits has to be asked again: a list taken
        // earlier would not contain it.
        f.bAddValue->click();
        ASSERT_EQ(ValueEdits(f).size(), 2);
        Type(ValueEdits(f).value(1), "b");
        // Two clicks bring the negation back to where it started, so the count below is that of
        // the plain condition.
        f.cbNegation->click();
        f.cbNegation->click();
        f.CondList->setCurrentRow(1); // leaving the item keeps its two values
        f.CondList->setCurrentRow(0);
        EXPECT_EQ(ValueEdits(f).size(), 2);
        SaveScreenshot(&f, "cond_form_filter");
        f.OkBtn->click();
    });
    EXPECT_TRUE(t.EditFilter(true));
    EXPECT_EQ(seen, 1);
    // The two values are alternatives: a row passes with code a or with code b.
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.FilterGroup.GetItem(0)->Values.ValuesText(), "a\nb");
}

TEST_F(CondForms_, EditColorGroupsOpensTheColouringWindow)
{
    InDialog<TCondColorForm>([&](TCondColorForm& f) {
        EXPECT_EQ(f.windowTitle(), "Настройки раскрашивания");
        EXPECT_FALSE(f.CondList->isEnabled()) << "no settings yet";
        EXPECT_EQ(f.focusWidget(), f.NewNastrBtn);
        f.NewNastrBtn->click();
        f.NastrNameEdit->setText("Код а");
        // setText alone does not emit textEdited, so the signal is raised by hand to pass the name
        // on as typed.
        emit f.NastrNameEdit->textEdited("Код а");
        f.CondList->setCurrentRow(0);
        f.Radios[coEqual]->click();
        Type(ValueEdits(f).value(0), "a");
        // Chooses the background as what gets coloured, which the check of TextColor below reads
        // back as false.
        f.ColBackgr->click();
        SaveScreenshot(&f, "cond_form_colour");
        f.OkBtn->click();
    });
    EXPECT_TRUE(t.EditColorGroups(true));
    EXPECT_EQ(seen, 1);
    ASSERT_NE(t.GetColorGroup(0), nullptr);
    EXPECT_EQ(t.GetColorGroup(0)->Name, "Код а");
    // Numbers start at 1 while GetColorGroup counts from 0, so the first setting is index 0 with
    // number 1.
    EXPECT_EQ(t.GetColorGroup(0)->Number, 1);
    EXPECT_FALSE(t.GetColorGroup(0)->TextColor);
    EXPECT_EQ(t.GetColorGroup(0)->GetItem(0)->Values.ValuesText(), "a");
}

TEST_F(CondForms_, TheDeleteKeyInTheSettingsListDeletesTheSelectedSetting)
{
    int answer = IDNO;
    // Replies to the message boxes while this scope lives and records their text in the same list
    // the fixture uses. The reply is read through a reference, so assigning answer between two key
    // presses changes what the next question gets.
    TMessageBoxPresenterScope asked{[&](const TMessageBoxRequest& r) {
        boxes << r.text;
        return answer;
    }};
    auto pressDelete = [](QWidget* w) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(w, &key);
    };
    InDialog<TCondColorForm>([&](TCondColorForm& f) {
        for (const QString name : {"Первая", "Вторая", "Третья"}) {
            f.NewNastrBtn->click();
            f.NastrNameEdit->setText(name);
            emit f.NastrNameEdit->textEdited(name);
        }
        // The middle one of three is selected so that there is a setting both before and after it
        // when it is deleted.
        f.NastrNameList->setCurrentRow(1);
        f.CondList->setCurrentRow(0);
        f.Radios[coEqual]->click();
        // This value has not been stored by leaving the item or pressing OK, so a refused deletion
        // that reloaded the page would lose it.
        Type(ValueEdits(f).value(0), "b");
        f.NastrNameList->setFocus();
        SaveScreenshot(&f, "cond_form_colour_list");
        pressDelete(f.NastrNameList);
        EXPECT_EQ(boxes.value(0), "Удалить настройку \"Вторая\" ?");
        EXPECT_EQ(f.NastrNameList->count(), 3) << "answered No";
        EXPECT_EQ(ValueEdits(f).value(0)->text(), "b") << "the item on display keeps its value";

        answer = IDYES;
        pressDelete(f.NastrNameList);
        EXPECT_EQ(f.NastrNameList->count(), 2);
        // The list was rows 0, 1 and 2. With row 1 removed the third setting moves up from 2 to 1,
        // and the selected row number stays the same.
        EXPECT_EQ(f.NastrNameList->currentRow(), 1) << "the next one takes its place";
        EXPECT_EQ(f.NastrNameEdit->text(), "Третья");
        // Two settings are left for two presses. The second press works only if the selection has
        // moved to the remaining row by itself.
        pressDelete(f.NastrNameList);
        pressDelete(f.NastrNameList);
        EXPECT_EQ(f.NastrNameList->count(), 0);
        EXPECT_FALSE(f.DelNastrBtn->isEnabled());
        EXPECT_FALSE(f.CondList->isEnabled());
        const qsizetype questions = boxes.size();
        pressDelete(f.NastrNameList);
        EXPECT_EQ(boxes.size(), questions) << "nothing left to delete: nothing asked";

        f.NewNastrBtn->click();
        f.NastrNameEdit->setText("");
        emit f.NastrNameEdit->textEdited("");
        EXPECT_EQ(f.NastrNameEdit->text(), "Безымянная") << "an emptied name shows the name it gets";
        f.OkBtn->click();
    });
    EXPECT_TRUE(t.EditColorGroups(true));
    EXPECT_EQ(seen, 1);
    ASSERT_NE(t.GetColorGroup(0), nullptr);
    EXPECT_EQ(t.GetColorGroup(0)->Name, "Безымянная");
    EXPECT_EQ(t.GetColorGroup(1), nullptr);
}

TEST_F(CondForms_, TheFilterImportOpensWhereAFileWasChosenAndRefusesTheOwnConfig)
{
    int answer = IDYES;
    TMessageBoxPresenterScope asked{[&](const TMessageBoxRequest& r) {
        boxes << r.text;
        return answer;
    }};
    QTemporaryDir other;
    const QString source = other.path() + "/config.dat";
    {
        // The block ends the life of this dialog object before the import reads the file it wrote.
        TCondDialog d;
        d.FilterDialog = true;
        d.FileName = source;
        // Must name the same section as the filter of t, or the import would find no scheme for
        // this table.
        d.Section = "TFORMS\\W\\TABLE_FILTER\\";
        d.Fill(t.FilterGroup, false);
        d.SaveScheme("Чужая", true);
    }
    const QString own = ResolveDatFileName("Config.dat");
    // Handed out in order, one for each click on the import button: the program's own file, which
    // must be refused, then the foreign one. takeFirst needs a non-empty list, so a third click
    // would need a third name.
    QStringList chosen{own, source};
    QStringList openedIn;
    THookScope<IFileDialogPresenter> files{[&](TFileDialogRequest& r) {
        openedIn << r.InitialDir;
        r.FileName = chosen.takeFirst();
        return true;
    }};
    const QString saved = LastFileFolder();
    // This is a reference to a value shared by the whole program. It is put back below because
    // other's directory is removed at the end of the test.
    LastFileFolder() = other.path();
    InDialog<TCondFilterForm>([&](TCondFilterForm& f) {
        f.ImportBtn->click();
        EXPECT_EQ(boxes.value(0), QStringLiteral("Файл '%1' уже используется").arg(own));
        EXPECT_EQ(f.SchemaCmb->count(), 0) << "nothing imported from the own file";
        f.ImportBtn->click();
        EXPECT_EQ(f.SchemaCmb->count(), 1);
        EXPECT_EQ(f.SchemaCmb->currentText(), "Чужая");
    });
    // The action leaves the dialog open, so InDialog cancels it and the filter counts as not
    // accepted, even though a scheme was imported.
    EXPECT_FALSE(t.EditFilter(true));
    LastFileFolder() = saved;
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(openedIn, (QStringList{other.path(), QFileInfo(own).absolutePath()}))
        << "first where the program last chose a file, then where the import went";
}

// Stores a setting with the value "a", opens the window again and adds one key stroke to it.
// Nothing else is touched before OK, so OK itself has to collect the value being edited.
TEST_F(CondForms_, AValueTypedAloneIntoAColouringConditionIsKept)
{
    InDialog<TCondColorForm>([&](TCondColorForm& f) {
        f.NewNastrBtn->click();
        f.CondList->setCurrentRow(0);
        f.Radios[coEqual]->click();
        Type(ValueEdits(f).value(0), "a");
        f.OkBtn->click();
    });
    ASSERT_TRUE(t.EditColorGroups(true));
    InDialog<TCondColorForm>([&](TCondColorForm& f) {
        EXPECT_EQ(f.focusWidget(), f.NastrNameList) << "with settings the list has the focus";
        QLineEdit* edit = ValueEdits(f).value(0);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // Puts the cursor behind the text without selecting it, so the key gives "ab" and does not
        // replace the "a".
        edit->end(false);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
        QApplication::sendEvent(edit, &key);
        EXPECT_EQ(edit->text(), "ab");
        f.OkBtn->click();
    });
    EXPECT_TRUE(t.EditColorGroups(true)) << "a typed value is a change to store";
    ASSERT_NE(t.GetColorGroup(0), nullptr);
    EXPECT_EQ(t.GetColorGroup(0)->GetItem(0)->Values.ValuesText(), "ab");
}

// The data set's "Фильтр" group knows a default scheme only once the form's
// layout restored one into it: only then does the dialog offer the mark.
TEST_F(CondForms_, TheDefaultBoxShowsForAFormOpenedWithItsDefaultFilter)
{
    // Starts as the opposite of what the first dialog should give, so an action that did not run
    // cannot pass the check.
    bool shown = true;
    InDialog<TCondFilterForm>([&](TCondFilterForm& f) { shown = f.cbDefalt->isVisibleTo(&f); });
    t.EditFilter(true);
    EXPECT_FALSE(shown) << "a group without the mark";
    {
        TCondDialog d;
        d.FilterDialog = true;
        d.FileName = ResolveDatFileName("CONFIG.DAT");
        d.Section = "TFORMS\\W\\TABLE_FILTER\\";
        d.Fill(t.FilterGroup, false);
        d.Work->GetItem(0)->Operator = coEqual;
        TValueItem::SetText(d.Work->GetItem(0)->Values.Add()->Value, "b");
        d.SaveScheme("Другая", true);
        // Set between the two saves so that just the second scheme carries the mark. The unmarked
        // one is saved first, so taking the first scheme instead of the default gives the wrong
        // name.
        d.DefaultScheme = true;
        d.SaveScheme("Моя", true);
    }
    TTfInfoBase form;
    form.Alias = "W";
    TTfInfoBase::LoadGridLayout(form, &t.FilterGroup, nullptr);
    ASSERT_EQ(t.FilterGroup.Name, "Моя");
    // The states are copied out because the form is at hand only while the action runs.
    bool checked = false, enabled = false;
    InDialog<TCondFilterForm>([&](TCondFilterForm& f) {
        shown = f.cbDefalt->isVisibleTo(&f);
        checked = f.cbDefalt->isChecked();
        enabled = f.cbDefalt->isEnabled();
        EXPECT_EQ(f.SchemaCmb->currentText(), "Моя");
    });
    t.EditFilter(true);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(enabled);
}

// The choice of dates of a date field, answered in code.
class TDateChoice : public IFieldValueChoice {
public:
    // Type 2 is what the test below gives the DT field, so a choice is offered for that field and
    // not for the ID.
    bool HasChoice(const TTblField& field) override { return field.FieldType == 2; }
    bool LookupFieldValue(QWidget*, const TTblField&, QString& text) override
    {
        // Keeps what the edit held when the choice was asked for, then answers with a fixed date
        // as if the user had picked it.
        Asked << text;
        text = "10.03.2024";
        return true;
    }
    QStringList Asked;
};

// "В диапазоне от" on a date: the first date takes what is typed at once,
// the "···" of each end fills that end and stands whole in view, choosing
// the row again keeps both dates, and the filter passes the range's rows.
TEST_F(CondForms_, ADateRangeTakesTypingAtOnceAndKeepsBothEnds)
{
    Db.Exec("CREATE TABLE WD (ID INTEGER NOT NULL, DT DATE, CONSTRAINT PK_WD PRIMARY KEY (ID))");
    // The ID equals the day, so the IDs that pass the filter name the dates directly. The day is
    // padded to two digits: 5 becomes '2024-03-05'.
    for (int day = 5; day <= 10; ++day)
        Db.Exec(QString("INSERT INTO WD VALUES (%1, '2024-03-%2')").arg(day).arg(day, 2, 10, QChar('0')));
    // Declared before wd, which is given its address, so that it is destroyed after wd.
    TTblInfo info;
    xwrite::DescribeTable(info, "WD", {{"ID", 0}, {"DT", 2}}, "ID");
    TXTable wd;
    wd.SetTblInfo(&info);
    wd.Open();
    wd.SettingsSection = "TFORMS\\WD\\";
    TCondItem* item = wd.InitialGroup.Add();
    item->FieldNames = "DT";
    item->Caption = "Дата ввода";
    wd.FilterGroup.Assign(wd.InitialGroup);
    TDateChoice choice;
    TServiceScope<IFieldValueChoice> choiceScope{&choice};
    // The range's two edits, value and end.
    const auto ends = [](TCondForm& f) {
        // Both ends of the range stand in one row, where the order by height decides nothing, so
        // they are sorted from left to right.
        QList<QLineEdit*> edits = ValueEdits(f);
        std::sort(edits.begin(), edits.end(), [](QLineEdit* a, QLineEdit* b) { return a->x() < b->x(); });
        return edits;
    };
    InDialog<TCondFilterForm>([&](TCondFilterForm& f) {
        f.activateWindow();
        f.CondList->setCurrentRow(0);
        // A full mouse click with press and release moves the focus as a user's click does, which
        // click() would not. The focus must then go on to the first date.
        QTest::mouseClick(f.Radios[coRange], Qt::LeftButton);
        QList<QLineEdit*> edits = ends(f);
        ASSERT_EQ(edits.size(), 2);
        EXPECT_EQ(f.focusWidget(), edits[0]);
        // Digits alone are typed. The dots in the expected text are put in by the edit itself.
        QTest::keyClicks(edits[0], "07032024");
        EXPECT_EQ(edits[0]->text(), "07.03.2024");

        // Each button's rectangle is brought into the coordinates of the scroll area's viewport.
        // contains() is true only if the whole rectangle lies inside, so a button cut off at the
        // edge fails.
        const QRect view = f.ScrollBox1->viewport()->rect();
        for (QWidget* w : {static_cast<QWidget*>(f.bAll), static_cast<QWidget*>(f.bRangeTo),
                           static_cast<QWidget*>(f.bAddValue), static_cast<QWidget*>(f.cbNegation)}) {
            EXPECT_TRUE(w->isVisible()) << w->metaObject()->className();
            EXPECT_TRUE(view.contains(QRect(w->mapTo(f.ScrollBox1->viewport(), QPoint(0, 0)), w->size())))
                << w->metaObject()->className() << " " << w->x();
        }
        EXPECT_LT(f.bAll->x(), edits[1]->x()) << "the first \"···\" belongs to the first date";
        EXPECT_GT(f.bRangeTo->x(), edits[1]->x());
        f.bRangeTo->click();
        EXPECT_EQ(choice.Asked.size(), 1);
        EXPECT_EQ(edits[0]->text(), "07.03.2024");
        EXPECT_EQ(edits[1]->text(), "10.03.2024");
        SaveScreenshot(&f, "cond_form_date_range");

        QTest::mouseClick(f.Radios[coRange], Qt::LeftButton);
        // Fetched again because choosing the row may lay it out anew.
        edits = ends(f);
        ASSERT_EQ(edits.size(), 2);
        EXPECT_EQ(edits[0]->text(), "07.03.2024");
        EXPECT_EQ(edits[1]->text(), "10.03.2024");
        f.OkBtn->click();
    });
    ASSERT_TRUE(wd.EditFilter(true));
    EXPECT_EQ(seen, 1);
    QStringList ids;
    for (wd.First(); !wd.Eof(); wd.Next())
        ids << wd.FieldByName("ID")->AsString();
    // Rows 5 to 10 exist and the range runs from the 7th to the 10th with both ends included, so 5
    // and 6 drop out.
    EXPECT_EQ(ids, (QStringList{"7", "8", "9", "10"}));
}

} // namespace
