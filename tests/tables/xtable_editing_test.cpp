// Editing a table data set through its form's grid: the grid's cell editor
// switched as the form allows, a value copied from the record before, a
// value set with a reference-book selection, and the form's field errors;
// the small formula services of the table.
#include "XTableWriteFixture.h"

#include "tables/XTableChecks.h"
#include "tables/XTableGrid.h"

namespace xwrite {
namespace {

// Checks how a table data set edits through its form: switching the grid's cell editor, copying a
// value from the record before, setting a value with a selection and passing field errors on. A
// fake grid, attached through TableGrid, keeps its state in plain flags and logs what the table
// asks of it; a fake checks service, lent for a scope, refuses chosen values by exception and
// records its other calls as text. The tests set the flags, call the table, then compare its
// answer, its state and the logs.
class TFakeGrid : public ITableGrid {
public:
    bool EditorMode() const override { return Editing; }
    void SetEditorMode(bool on) override
    {
        // A refused request is still logged while Editing keeps its value, so the table has to
        // read EditorMode back to learn what really happened.
        if (!Refuses)
            Editing = on;
        Log << (on ? "edit" : "browse");
    }
    TField* SelectedField() const override { return Selected; }
    bool IsEnabled() const override { return Enabled; }
    void EnableForEditing() override
    {
        Enabled = true;
        Log << "enabled";
    }
    bool FormActive() const override { return Active; }
    void FocusForm() override { Log << "focus"; }
    bool ScreenFormRunning() const override { return ScreenForm; }

    bool Editing = false, Refuses = false, Enabled = true, Active = true, ScreenForm = false;
    TField* Selected = nullptr;
    QStringList Log;
};

// The field's text picks the outcome of a check: "refuse" throws an Exception with a message,
// "quiet" throws EAbort, other text passes. The remaining two methods flatten their arguments into
// one line of Reports, so a test compares a whole call as a string.
class TReportedErrors : public IFieldLookupChecks {
public:
    void CheckValue(TXTable&, TField& field) override
    {
        if (field.AsString() == "refuse")
            throw Exception("Нет в справочнике");
        if (field.AsString() == "quiet")
            throw EAbort();
    }
    int ReportFieldError(TXTable&, int kind, TField& field, int mode, const QString& message) override
    {
        Reports << QStringLiteral("%1/%2/%3/%4").arg(kind).arg(field.FieldName()).arg(mode).arg(message);
        return 1;
    }
    void FillGroupFields(TXTable&, TDataSet* reference, bool fill, const QString& form, int group, QStringList* changed,
                         TField* field, bool) override
    {
        Reports << QStringLiteral("fill %1/%2/%3/%4/%5")
                       .arg(reference != nullptr)
                       .arg(fill)
                       .arg(form)
                       .arg(group)
                       .arg(field ? field->FieldName() : QString());
        // Appends without clearing, so an entry left from before would survive unless the table
        // empties the list first.
        if (changed)
            *changed << "NAME";
    }
    QStringList Reports;
};

using XTableEditing_ = TWriteFixture;

TEST_F(XTableEditing_, TheGridsEditorFollowsTheForm)
{
    TXTable t;
    OpenW(t);
    TField* name = t.FieldByName("NAME");
    EXPECT_TRUE(t.SetGridEditing(true, name)) << "no grid: the flag itself";
    EXPECT_FALSE(t.SetGridEditing(false, name));

    TFakeGrid grid;
    t.TableGrid = &grid;
    grid.Selected = name;
    // A disabled grid must be enabled and its form focused before the editor goes on; the log pins
    // that order.
    grid.Enabled = false;
    EXPECT_TRUE(t.SetGridEditing(true, name));
    EXPECT_EQ(grid.Log, (QStringList{"enabled", "focus", "edit"}));
    grid.Log.clear();
    EXPECT_TRUE(t.SetGridEditing(true, nullptr)) << "already editing: unchanged";
    EXPECT_FALSE(t.SetGridEditing(false, t.FieldByName("CODE"))) << "another field than the grid's: the flag";
    EXPECT_TRUE(grid.Editing) << "and the grid left as it was";
    EXPECT_TRUE(grid.Log.isEmpty());
    EXPECT_FALSE(t.SetGridEditing(false, name));
    // The editor is off at this point, so the true that comes back is the caller's flag and not
    // the grid's state.
    grid.ScreenForm = true;
    EXPECT_TRUE(t.SetGridEditing(true, name)) << "a screen form over the grid: unchanged";
    EXPECT_FALSE(grid.Editing);
    grid.ScreenForm = false;
    grid.Refuses = true;
    EXPECT_FALSE(t.SetGridEditing(true, name)) << "the grid's own state";
}

TEST_F(XTableEditing_, AValueIsCopiedFromTheRecordBefore)
{
    TXTable t;
    OpenW(t);
    TField* name = t.FieldByName("NAME");
    t.First();
    EXPECT_FALSE(t.CopyFieldFromPrevious(name)) << "the first record has none before it";
    EXPECT_EQ(t.State(), dsBrowse) << "the edit it started is cancelled";
    EXPECT_FALSE(t.CopyFieldFromPrevious(nullptr));

    // From the second record the value comes from the first; this time the edit that the copy
    // started stays open for the caller to post or cancel.
    t.Next();
    EXPECT_TRUE(t.CopyFieldFromPrevious(name));
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_EQ(name->AsString(), "один");
    t.Cancel();

    t.Append();
    EXPECT_TRUE(t.CopyFieldFromPrevious(t.FieldByName("QTY")));
    EXPECT_EQ(t.FieldByName("QTY")->AsInteger(), 30) << "while inserting: the last record's";
    t.Cancel();

    TFakeGrid grid;
    t.TableGrid = &grid;
    grid.Selected = name;
    grid.Refuses = true;
    t.Last();
    EXPECT_FALSE(t.CopyFieldFromPrevious(name));
    EXPECT_EQ(t.State(), dsBrowse) << "the grid refused: the edit it started is cancelled";
    grid.Refuses = false;
    EXPECT_TRUE(t.CopyFieldFromPrevious(name));
    EXPECT_EQ(name->AsString(), "два");
    EXPECT_FALSE(grid.Editing) << "it always ends with the grid out of editing";
    t.Cancel();
}

TEST_F(XTableEditing_, AValueSetWithASelectionAndTheFormsFieldErrors)
{
    TReportedErrors checks;
    TServiceScope<IFieldLookupChecks> checksScope(&checks);
    TXTable t;
    OpenW(t);
    TField* code = t.FieldByName("CODE");
    t.Edit();
    QStringList seen;
    // The handler runs inside TrySetFieldText, the one moment the selection can be observed: "1,2"
    // during the check, empty after the return.
    t.OnFieldCheck = [&seen, &t](TField*, TXTable*) { seen << t.LookupSelection.join(u','); };
    t.SetColumnSettings("CODE", TXColumnSettings{0, false, false, true, false});
    EXPECT_TRUE(t.TrySetFieldText(code, "x", {"1", "2"}));
    EXPECT_EQ(seen, QStringList{"1,2"}) << "the selection is seen while the value is checked";
    EXPECT_TRUE(t.LookupSelection.isEmpty()) << "and cleared afterwards";
    EXPECT_FALSE(t.TrySetFieldText(code, "refuse", {}));
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().contains("Нет в справочнике"));
    // The box shown for "refuse" is already counted here, so an equal count later means that
    // EAbort added none.
    const qsizetype shown = boxes.size();
    EXPECT_FALSE(t.TrySetFieldText(code, "quiet", {})) << "a silent refusal that changed nothing";
    EXPECT_EQ(boxes.size(), shown) << "is not shown";
    EXPECT_EQ(code->AsString(), "x");
    t.Cancel();

    QStringList changed{"old"};
    t.FillFieldGroup(&t, true, "REF_FORM", 3, &changed, code, false);
    EXPECT_EQ(changed, QStringList{"NAME"}) << "emptied first, then filled";
    EXPECT_EQ(checks.Reports.last(), "fill 1/1/REF_FORM/3/CODE");

    // The form's internal field error goes to the field error handling and
    // gives the application its handler back; others go to the kept one.
    QStringList handled;
    t.SavedExceptionHandler = [&handled](void*, const std::exception& e) { handled << QString::fromUtf8(e.what()); };
    int restored = 0;
    t.OnRestoreExceptionHandler = [&restored](TXTable*) { ++restored; };
    // The 2 given to the exception arrives as the report's mode, with kind 0; the kept handler is
    // bypassed.
    t.HandleFieldException(nullptr, EXTableInternal("Нет такого кода", 2, code));
    EXPECT_EQ(checks.Reports.last(), "0/CODE/2/Нет такого кода");
    EXPECT_EQ(restored, 1);
    EXPECT_TRUE(handled.isEmpty());
    t.HandleFieldException(nullptr, Exception("другое"));
    EXPECT_EQ(handled, QStringList{"другое"});
    EXPECT_EQ(restored, 1);
}

// Formulas over the table through the lent service; without it nothing is
// evaluated. The table's message is headed by its name.
TEST_F(XTableEditing_, FormulasAndTheTablesMessage)
{
    TXTable t;
    OpenW(t);
    EXPECT_FALSE(t.PrepareExpression(nullptr, true));
    // An empty text gives 0 and a text that cannot be evaluated gives -1, so a caller can tell the
    // two apart.
    EXPECT_EQ(t.EvaluateInteger(""), 0);
    EXPECT_EQ(t.EvaluateInteger("QTY"), -1) << "no formula service";
    boxes.clear();
    t.ShowTableMessage("Сломано");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "Таблица:  W\nСломано");
}

}  // namespace
}  // namespace xwrite
