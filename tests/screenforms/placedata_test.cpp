// Places and their data set on a real Firebird table: loading, writing,
// saving with grids, the key place after an insert, and the before-post
// check of a record.
#include "../tables/XTableWriteFixture.h"

#include "filters/FilterText.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceActions.h"
#include "screenforms/PlaceControls.h"
#include "screenforms/PlaceFieldWrite.h"
#include "tables/XTableChecks.h"
#include "tables/LinkedValues.h"

namespace {

using xwrite::TWriteFixture;

// Stands in for a place's control and keeps the names it was told of, so a test can see which
// place was reported as changed.
class TDataControl : public IMestoControl {
public:
    qintptr RefreshFromPlace() override
    {
        ++Refreshes;
        return 1;
    }
    void NotifyPlaceChanged(const QString& fullName) override { Told << fullName; }
    int Refreshes = 0;
    QStringList Told;
};

// Keeps every message as number, first parameter and text joined by slashes. The tests compare
// these strings whole, so the order of the parts matters.
class TDataForm : public IPlaceForm {
public:
    void PerformMessage(quint32 message, qintptr wParam, const QString& lParam) override
    {
        Messages << QStringLiteral("%1/%2/%3").arg(message).arg(wParam).arg(lParam);
    }
    QStringList Messages;
};

// A place's control that also answers as a grid. It is active, has no table of its own, and a test
// links it to others through Master and OwnForm, both of which may stay null.
class TDataGrid : public IMestoControl, public IMasGridControl {
public:
    qintptr RefreshFromPlace() override { return 0; }
    void NotifyPlaceChanged(const QString&) override {}
    TXTable* Table() const override { return nullptr; }
    bool Active() const override { return true; }
    IMasGridControl* MasterGrid() const override { return Master; }
    IPlaceForm* Form() const override { return OwnForm; }
    IMasGridControl* Master = nullptr;
    IPlaceForm* OwnForm = nullptr;
};

// Writing a picture marks the array modified, as a control would.
class TModifyingImages : public ISideImages {
public:
    bool ReadSideImage(TXTable&, const TMValue&, TMValue&) override { return false; }
    // Nothing is stored; the effect is the flag set in the middle of a save. Array must be set
    // before the first write, since it is used without a check.
    void WriteSideImage(TXTable&, const QString&, const TMValue&) override { Array->Modified = true; }
    TMasOb* Array = nullptr;
};

QStringList g_checks;
// Notes the place's text as it stands when the action runs, which shows whether the value had
// already reached the place, and then changes the proposed value to upper case so that a second
// write becomes necessary.
void UpperAction(TAppContextRec*, void* context, TMesto* place, TMasOb*)
{
    auto& info = *static_cast<TValidInfo*>(context);
    g_checks << QStringLiteral("action:") + place->AsText();
    info.Value = TMValue(info.Value.AsString().toUpper());
}

// Names are added in the order the actions run; that order is what the test of master and detail
// grids compares.
QStringList g_gridsSaved;
void SaveGrid(TAppContextRec*, void*, TMesto* place, TMasOb*)
{
    g_gridsSaved << place->FullName();
}

class PlaceData : public TWriteFixture {
public:
    // The field argument ties the place to a column of W; an empty one makes a place without a
    // field. The value is set straight on the place, so adding one touches neither the data set
    // nor any check.
    TMesto& Add(const QString& group, const QString& name, const QString& field, const TMValue& value)
    {
        TMesto* place = masOb.AddMesto(
            MakeRef<TMesto>(TMName(name, group, QString(), name, field, QString(), QString()), 0));
        place->Value = value;
        return *place;
    }
    // Opens W and makes it the array's data set, standing on the first record. Tests that change
    // the common Info do so before calling this.
    void OpenBound()
    {
        OpenW(table);
        masOb.DataSet = &table;
    }
    // Reaches the description the open table works with, so a test can change a column's kind,
    // link or bound place after opening. The changes stay until they are undone.
    TTblField* Described(const char* name) { return table.WorkingTblInfo().FindField(QString::fromUtf8(name)); }

    // Declared before masOb, so the array is destroyed first and its DataSet pointer never
    // outlasts the table.
    TXTable table;
    TMasOb masOb;
};

TEST_F(PlaceData, APlaceWithoutAFieldThroughBothLoads)
{
    OpenBound();
    TMesto& free = Add(QStringLiteral("_FIELDS"), QStringLiteral("NAME"), QStringLiteral("NAME"), TMValue(QString()));
    TMesto& unbound = Add(QStringLiteral("DOC"), QStringLiteral("X"), QString(), TMValue(QStringLiteral("keep")));
    TMesto& grid = Add(QStringLiteral("GRIDS"), QStringLiteral("G"), QStringLiteral("NAME"), TMValue());
    // Marked as a grid place although it is tied to NAME. The load has to leave it alone, or the
    // record's text would replace the mark.
    grid.Value.Type = vtGridPlace;

    masOb.LoadValuesFrom(&table);
    EXPECT_EQ(free.AsText(), QStringLiteral("один"));
    EXPECT_EQ(unbound.Value.GetType(), vtUnknown) << "LoadFromField empties a place without a field";
    EXPECT_EQ(quint16(grid.Value.GetType()), vtGridPlace);

    // The first load emptied this place, so it gets its text back; otherwise the second load could
    // not be seen to spare it.
    unbound.Value = TMValue(QStringLiteral("keep"));
    // Moving to the next record makes the two loads tell apart: NAME is один on the first and два
    // on the second.
    table.Next();
    for (const auto& place : {&free, &unbound})
        place->LoadFromDataSet(*table.GetTblInfo(), &table);
    EXPECT_EQ(free.AsText(), QStringLiteral("два"));
    EXPECT_EQ(unbound.AsText(), QStringLiteral("keep")) << "LoadFromDataSet leaves it";
}

// The load walks the places as they stand at each record: one added or
// taken out since the last load is loaded or left out, also in an array
// sharing the places.
TEST_F(PlaceData, EachLoadWalksThePlacesAsTheyStandThen)
{
    OpenBound();
    TMesto& name = Add(QStringLiteral("_FIELDS"), QStringLiteral("NAME"), QStringLiteral("NAME"), TMValue(QString()));
    masOb.LoadValuesFrom(&table);
    EXPECT_EQ(name.AsText(), QStringLiteral("один"));

    TMesto& code = Add(QStringLiteral("_FIELDS"), QStringLiteral("CODE"), QStringLiteral("CODE"), TMValue(QString()));
    // The returned reference keeps the place alive after it has left the array. Without it name
    // would refer to a destroyed object in the checks that follow.
    const TRef<TMesto> taken = masOb.DeleteMesto(QStringLiteral("_FIELDS@NAME"));
    ASSERT_EQ(taken.get(), &name);
    table.Next();
    masOb.LoadValuesFrom(&table);
    EXPECT_EQ(code.AsText(), QStringLiteral("b"));
    // NAME of the second record is два, so the old один proves that the load passed this place by.
    EXPECT_EQ(name.AsText(), QStringLiteral("один")) << "a place taken out is not loaded";

    // The copy has its own list but holds the same place objects. CODE loaded through the copy is
    // therefore seen through code, while the QTY place added to masOb afterwards does not appear
    // in the copy, whose count stays 1.
    TMasOb shared(masOb);
    Add(QStringLiteral("_FIELDS"), QStringLiteral("QTY"), QStringLiteral("QTY"), TMValue(0.0));
    table.Next();
    shared.LoadValuesFrom(&table);
    EXPECT_EQ(code.AsText(), QStringLiteral("c"));
    EXPECT_EQ(shared.PlaceCount(), 1);
    EXPECT_EQ(masOb.FindMesto(QStringLiteral("_FIELDS@QTY"))->AsFloat(), 0.0) << "not a place of the copy";
    // The same record is loaded again, now through the array that does hold the QTY place, so its
    // 0 becomes 30.
    masOb.LoadValuesFrom(&table);
    EXPECT_EQ(masOb.FindMesto(QStringLiteral("_FIELDS@QTY"))->AsFloat(), 30.0);
}

TEST_F(PlaceData, TextsLongerThanTheirFieldAreCutOnlyWithAnErrorList)
{
    OpenBound();
    // Twelve letters for a column of ten, so exactly the last two, K and L, must go.
    TMesto& code = Add(QStringLiteral("_FIELDS"), QStringLiteral("CODE"), QStringLiteral("CODE"),
                       TMValue(QStringLiteral("ABCDEFGHIJKL")));
    // The write goes into the record's edit buffer, so the table must be in edit state first.
    // Cancel at the end drops it and W stays as it was.
    table.Edit();
    QStringList errors;
    code.WriteToDataSet(&table, nullptr, &errors);
    // One cut adds three lines, the first of them empty as a divider. The place is shortened
    // together with the field, so screen and record agree.
    EXPECT_EQ(errors, (QStringList{QString(), QStringLiteral("Длина поля CODE недостаточна для записи текста"),
                                   QStringLiteral("Текст длиной 12 обрезан до длины поля 10")}));
    EXPECT_EQ(code.AsText(), QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("ABCDEFGHIJ"));

    code.Value = TMValue(QStringLiteral("ABCDEFGHIJKL"));
    code.WriteToDataSet(&table, nullptr, nullptr);
    EXPECT_EQ(code.AsText(), QStringLiteral("ABCDEFGHIJKL")) << "without a list nothing is cut here";
    table.Cancel();
}

TEST_F(PlaceData, FieldsThatMayNotBeWrittenAreLeftAlone)
{
    OpenBound();
    struct Case {
        const char* what;
        std::function<void(PlaceData&)> make;
        std::function<void(PlaceData&)> undo;
    };
    // Every case bars the same column for one reason and lifts the bar again, so a case can't pass
    // because of what an earlier one left behind.
    const Case cases[] = {
        {"read-only", [](PlaceData& t) { t.table.FieldByName(QStringLiteral("NAME"))->ReadOnly = true; },
         [](PlaceData& t) { t.table.FieldByName(QStringLiteral("NAME"))->ReadOnly = false; }},
        {"calculated", [](PlaceData& t) { t.Described("NAME")->ColumnKind = 1; },
         [](PlaceData& t) { t.Described("NAME")->ColumnKind = 0; }},
        {"lookup", [](PlaceData& t) { t.Described("NAME")->ColumnKind = 2; },
         [](PlaceData& t) { t.Described("NAME")->ColumnKind = 0; }},
        {"auto-increment", [](PlaceData& t) { t.Described("NAME")->SubType = 15; },
         [](PlaceData& t) { t.Described("NAME")->SubType = 0; }},
        {"bound to another place", [](PlaceData& t) { t.Described("NAME")->Place = QStringLiteral("DOC@Y"); },
         [](PlaceData& t) { t.Described("NAME")->Place.clear(); }},
    };
    TMesto& name = Add(QStringLiteral("DOC"), QStringLiteral("X"), QStringLiteral("NAME"), TMValue(QStringLiteral("new")));
    // The column names the place it belongs to, and here that is the place being written. The last
    // case changes it to DOC@Y, and the same place then has no right to write.
    Described("NAME")->Place = QStringLiteral("DOC@X");
    table.Edit();
    for (const Case& c : cases) {
        // Kept here because the undo of the last case clears the column's place instead of putting
        // DOC@X back.
        const QString placeBefore = Described("NAME")->Place;
        c.make(*this);
        // Both ways into the field are tried, with different texts: new through the place itself
        // and stored through StoreMestoValue. If the field changed, its text would tell which one
        // got through.
        name.WriteToDataSet(&table, &masOb, nullptr);
        StoreMestoValue(&masOb, &name, true, TMValue(QStringLiteral("stored")));
        EXPECT_EQ(table.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("один")) << c.what;
        c.undo(*this);
        Described("NAME")->Place = placeBefore;
    }
    // With no bar left the same write must succeed. Without this the cases above would pass even
    // if the place could never write to the column at all.
    name.Value = TMValue(QStringLiteral("new"));
    name.WriteToDataSet(&table, &masOb, nullptr);
    EXPECT_EQ(table.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("new")) << "the control case";
    table.Cancel();
}

TEST_F(PlaceData, SavingPostsUnlessAWriteModifiedTheArray)
{
    OpenBound();
    TDataForm form;
    masOb.OwnerForm = &form;
    Add(QStringLiteral("_FIELDS"), QStringLiteral("NAME"), QStringLiteral("NAME"), TMValue(QStringLiteral("новое")));
    TMesto& picture = Add(QStringLiteral("DOC"), QStringLiteral("PIC"), QStringLiteral("CODE"), TMValue());
    // An empty value that still has the binary type, so the place counts as a picture although
    // there is no data in it.
    picture.Value.SetEmpty(vtBinary);

    // Without a side-table lender the picture is not written.
    masOb.Save(nullptr);
    EXPECT_EQ(ServerText(QStringLiteral("SELECT NAME FROM W WHERE ID = 1")), QStringLiteral("новое"));
    EXPECT_EQ(ServerText(QStringLiteral("SELECT CODE FROM W WHERE ID = 1")), QStringLiteral("a"));
    EXPECT_EQ(form.Messages, QStringList{QStringLiteral("1438/0/")});

    // The column is given to the picture's place, and with the service lent below the next save
    // does reach WriteSideImage, which marks the array modified.
    Described("CODE")->Place = QStringLiteral("DOC@PIC");
    TModifyingImages images;
    images.Array = &masOb;
    TServiceScope<ISideImages> imagesScope(&images);
    masOb.FindMesto(QStringLiteral("_FIELDS@NAME"))->Value = TMValue(QStringLiteral("не записано"));
    // Emptied so that the comparison below sees the message of the second save alone.
    form.Messages.clear();
    masOb.Save(nullptr);
    EXPECT_TRUE(masOb.Modified);
    EXPECT_EQ(table.State(), dsEdit) << "the edit stays for the control that wants it";
    // The new NAME may have got as far as the edit buffer but was not posted, so the server still
    // has the text of the first save. The message carries 1 here where the posting save carried 0.
    EXPECT_EQ(ServerText(QStringLiteral("SELECT NAME FROM W WHERE ID = 1")), QStringLiteral("новое"));
    EXPECT_EQ(form.Messages, QStringList{QStringLiteral("1438/1/")});
    table.Cancel();
    masOb.OwnerForm = nullptr;
}

TEST_F(PlaceData, TheStandardCheckRunsTheFieldsOwnChecksBeforeTheAction)
{
    OpenBound();
    RegisterPlaceAction(QStringLiteral("UpperAction"), UpperAction);
    TMesto& name = Add(QStringLiteral("_FIELDS"), QStringLiteral("NAME"), QStringLiteral("NAME"), TMValue(QString()));
    TField* field = table.FieldByName(QStringLiteral("NAME"));
    // Runs when a value is set into the field, so its place in g_checks shows whether the field
    // was written before the action or after it.
    field->OnValidate = [](TField* f) { g_checks << QStringLiteral("field:") + f->AsString(); };
    struct Case {
        bool stdCheck;
        QStringList checks;
    };
    // With the standard check the value goes into field and place first: the field's handler sees
    // abc, and the action then finds abc in the place. Without it the handler does not run, and
    // the action finds the place still empty.
    const Case cases[] = {
        {true, {"field:abc", "action:abc"}},
        {false, {"action:"}},
    };
    for (const Case& c : cases) {
        g_checks.clear();
        name.Value = TMValue(QString());
        TValidInfo info(name.Value);
        info.Value = TMValue(QStringLiteral("abc"));
        const TMValid action(QStringLiteral("UpperAction"), QString(), c.stdCheck);
        ValidateMesto(&action, info, name, masOb);
        EXPECT_TRUE(info.Apply);
        EXPECT_EQ(g_checks, c.checks) << c.stdCheck;
        EXPECT_EQ(name.AsText(), QStringLiteral("ABC"));
        // The action turned abc into ABC after the first write, so the field has to be written
        // once more. That write must not call the handler, or field:ABC would stand in the list
        // compared above.
        EXPECT_EQ(field->AsString(), QStringLiteral("ABC")) << "written again silently";
    }
    field->OnValidate = nullptr;
    table.Cancel();
    UnregisterPlaceAction(QStringLiteral("UpperAction"));
}

TEST_F(PlaceData, DetailGridsAreSavedBeforeTheirMasters)
{
    OpenBound();
    RegisterPlaceAction(QStringLiteral("SaveGrid"), SaveGrid);
    g_gridsSaved.clear();
    TDataGrid master, detail, lone;
    // This is the one link between the three grids: B hangs on A, and C stands alone.
    detail.Master = &master;
    // One action object is shared by the three places; SaveGrid tells them apart by the place it
    // receives.
    const auto action = std::make_shared<const TMValid>(QStringLiteral("SaveGrid"), QString(), false);
    // Map order puts the master first.
    for (const auto& [name, grid] : {std::pair{"A", &master}, std::pair{"B", &detail}, std::pair{"C", &lone}}) {
        TMesto& place = Add(QStringLiteral("GRIDS"), QString::fromUtf8(name), QString(), TMValue());
        place.Value.Type = vtGridPlace;
        place.Valid = action;
        place.Control = grid;
    }
    masOb.Save(nullptr);
    // Walking the places by name would give A, B, C. A is the master of B, so it has to wait and
    // comes last, while C keeps its turn after B.
    EXPECT_EQ(g_gridsSaved, (QStringList{"GRIDS@B", "GRIDS@C", "GRIDS@A"}));
    UnregisterPlaceAction(QStringLiteral("SaveGrid"));
    // The grids are locals and the array is destroyed after them, so the places must let go of
    // their controls here.
    for (const auto& name : {"A", "B", "C"})
        masOb.FindMesto(QStringLiteral("GRIDS@") + QString::fromUtf8(name))->Control = nullptr;
}

TEST_F(PlaceData, TheKeyPlaceTakesTheKeyOfAnInsertedRecord)
{
    // The new key is passed on in one of two ways, depending on whether the key place has a
    // control of its own. Table and array are built afresh for both rounds.
    for (bool withControl : {true, false}) {
        TXTable inserted;
        OpenW(inserted);
        TMasOb array;
        array.DataSet = &inserted;
        TMesto* key = array.AddMesto(MakeRef<TMesto>(
            TMName(QStringLiteral("ID"), QStringLiteral("DOC"), QString(), QString(), QStringLiteral("ID"), QString(),
                   QString()),
            0));
        key->Value = TMValue(0);
        // Ties the ID column to the place DOC@ID, so the array can find which place has to follow
        // the record's key.
        inserted.WorkingTblInfo().FindField(QStringLiteral("ID"))->Place = QStringLiteral("DOC@ID");
        TDataControl control;
        TDataGrid grid;
        TDataForm gridForm;
        grid.OwnForm = &gridForm;
        TMesto* gridPlace = array.AddMesto(MakeRef<TMesto>(
            TMName(QStringLiteral("G"), QStringLiteral("GRIDS"), QString(), QString(), QString(), QString(), QString()),
            0));
        gridPlace->Value.Type = vtGridPlace;
        gridPlace->Control = &grid;
        if (withControl)
            key->Control = &control;
        // The row of the first round stays in W, so the second needs another number; with the same
        // one the count below could not be a single new row.
        const int newId = withControl ? 7 : 8;
        // The key comes as a server would give it, while posting.
        inserted.BeforePost = [newId](TDataSet* dataSet) {
            dataSet->FieldByName(QStringLiteral("ID"))->SetValue(newId);
        };
        // ID is deliberately not filled in: the place still holds 0, and the final number appears
        // only when the record is posted.
        inserted.Append();
        array.Save(nullptr);
        // The place must be read back from the record after posting, since the number the hook put
        // in was not known when the place was written.
        EXPECT_EQ(key->AsInteger(), newId);
        EXPECT_EQ(array.KeyPlace, key);
        EXPECT_FALSE(array.KeyChanged) << "cleared once the grids have it";
        EXPECT_EQ(ServerText(QStringLiteral("SELECT COUNT(*) FROM W WHERE ID = %1").arg(newId)), QStringLiteral("1"));
        // With a control on the key place the control is told, and the grid's form hears nothing.
        // Without one the form of the grid gets the message with the key place's name, so the grid
        // can still follow the new record.
        if (withControl) {
            EXPECT_EQ(control.Told, QStringList{QStringLiteral("DOC@ID")});
            EXPECT_TRUE(gridForm.Messages.isEmpty());
        } else {
            EXPECT_EQ(gridForm.Messages, QStringList{QStringLiteral("1438/1/DOC@ID")});
        }
        // Control and grid are declared after the array and so are destroyed before it; the places
        // must not keep pointing at them.
        gridPlace->Control = nullptr;
        key->Control = nullptr;
    }
}

TEST_F(PlaceData, ARecordFailingACheckIsNotWrittenAndTheFilterIsTestedInMemory)
{
    struct Case {
        const char* message;
        std::function<void(TXTable&)> arrange;
    };
    // All four cases refuse the same record, whose QTY is 500, and the message shows which kind of
    // condition refused it. The last two set the filter expression in different ways and must end
    // in the same text.
    const Case cases[] = {
        {"Данные не удовлетворяют условию фильтрации.\nВ этом случае сохранение производить нельзя",
         [](TXTable& t) {
             // A filter given as code: 500 is not below 100, so the record would vanish from view
             // as soon as it was saved.
             t.SetFilterHandler([](TDataSet* d) { return d->FieldByName(QStringLiteral("QTY"))->AsInteger() < 100; });
         }},
        {"Данные не удовлетворяют ограничению по ключу.\nВ этом случае сохранение производить нельзя",
         [](TXTable& t) {
             // Asks for z in CODE. The new record has no CODE, so it falls outside. One field and
             // one value are counted, which limits the comparison to index 0.
             t.Restriction.KeyFields[0] = QStringLiteral("CODE");
             t.Restriction.KeyVals[0] = QStringLiteral("z");
             t.Restriction.NumKeyFields = 1;
             t.Restriction.NumKeyVals = 1;
             t.Restriction.CheckPrefix = true;
         }},
        {"Данные не удовлетворяют выражению фильтра.\nВ этом случае сохранение производить нельзя",
         [](TXTable& t) {
             // The condition as a list item: QTY must equal 10, and 500 does not.
             TCondItem* item = t.FilterGroup.Add();
             item->FieldNames = QStringLiteral("QTY");
             item->Operator = coEqual;
             item->Values.SetFromText(QStringLiteral("10"), true);
             t.FilterActive = true;
         }},
        {"Данные не удовлетворяют выражению фильтра.\nВ этом случае сохранение производить нельзя",
         [](TXTable& t) {
             // The same kind of condition as text. Both halves have to fail for a refusal: 500 is
             // neither 10 nor above 1000.
             SetDataSetFilter(t, QStringLiteral("QTY = 10 OR QTY > 1000"));
             t.SetClientFilter(true);
         }},
    };
    for (const Case& c : cases) {
        TXTable checked;
        OpenW(checked);
        c.arrange(checked);
        TMasOb array;
        array.DataSet = &checked;
        TMesto* qty = array.AddMesto(MakeRef<TMesto>(
            TMName(QStringLiteral("QTY"), QStringLiteral("_FIELDS"), QString(), QString(), QStringLiteral("QTY"),
                   QString(), QString()),
            0));
        qty->Value = TMValue(500);
        // Counted before the attempt and compared after it, so the test does not depend on how
        // many rows W starts with.
        const QString rows = ServerText(QStringLiteral("SELECT COUNT(*) FROM W"));
        checked.Append();
        // The record gets a key of its own, so a missing one can't be the reason for the refusal.
        checked.FieldByName(QStringLiteral("ID"))->SetValue(50);
        try {
            array.Save(nullptr);
            ADD_FAILURE() << c.message;
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(ServerText(QStringLiteral("SELECT COUNT(*) FROM W")), rows) << c.message;
        // The table may be used again after a failed save, so the hook must be empty even when the
        // save ends in an exception; otherwise a later post would still run this save's check.
        EXPECT_FALSE(bool(checked.BeforePost)) << "the check is taken away again";
        checked.Cancel();
    }
}

}  // namespace

// A value goes into the place's field: an edit started when browsing, a
// read-only field written and read-only again; a failed write cancels the
// edit it started and passes on; a place without a field writes nothing.
TEST_F(PlaceData, AValueWrittenIntoThePlacesField)
{
    OpenBound();
    TMesto& name = Add(QStringLiteral("_FIELDS"), QStringLiteral("NAME"), QStringLiteral("NAME"), TMValue(QString()));
    TMesto& qty = Add(QStringLiteral("_FIELDS"), QStringLiteral("QTY"), QStringLiteral("QTY"), TMValue(0));
    TMesto& free = Add(QStringLiteral("DOC"), QStringLiteral("X"), QString(), TMValue(QString()));
    TField* nameField = table.FieldByName(QStringLiteral("NAME"));
    // Set for all cases, so the first two show that a value can be written here although the user
    // may not edit the field.
    nameField->ReadOnly = true;
    struct Case {
        TMesto* Place;
        TMValue Value;
        bool EditFirst;
        bool Fails;
        TDataSetState After;
        const char* Name;  // NAME of the record afterwards
    };
    // In the first case the write starts the edit itself and in the second it joins one already
    // open; both stay in edit state. The place without a field does not start an edit at all. The
    // last case starts one, fails to turn the text into a number and must be back in browse state.
    const Case cases[] = {
        {&name, TMValue(QStringLiteral("новое")), false, false, dsEdit, "новое"},
        {&name, TMValue(QStringLiteral("в правке")), true, false, dsEdit, "в правке"},
        {&free, TMValue(QStringLiteral("никуда")), false, false, dsBrowse, "один"},
        {&qty, TMValue(QStringLiteral("не число")), false, true, dsBrowse, "один"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Place->FullName().toStdString() + " " + c.Value.AsString().toStdString());
        table.First();
        if (c.EditFirst)
            table.Edit();
        bool failed = false;
        try {
            WritePlaceValueToField(masOb, *c.Place, nullptr, c.Value);
        } catch (const std::exception&) {
            // The outcome is only noted here, so the checks of state and of the read-only mark
            // also run after a failed write.
            failed = true;
        }
        EXPECT_EQ(failed, c.Fails);
        EXPECT_EQ(table.State(), c.After);
        EXPECT_EQ(nameField->AsString(), QString::fromUtf8(c.Name));
        EXPECT_TRUE(nameField->ReadOnly) << "read-only again";
        // QTY was writable before, and the failed write goes through this very field. Restoring
        // must bring back what was there and not simply switch read-only on.
        EXPECT_FALSE(table.FieldByName(QStringLiteral("QTY"))->ReadOnly);
        // Drops what the case wrote, so the next one starts from the stored record; with no edit
        // open there is nothing to drop.
        if (table.State() != dsBrowse)
            table.Cancel();
    }
}

namespace {

// The reference book's check, counted: a value written as a choice is not
// checked again.
class TCountedLookupChecks : public IFieldLookupChecks {
public:
    // Notes the field and accepts every value, so it can show that a check took place without ever
    // refusing one.
    void CheckValue(TXTable&, TField& field) override { Checked << field.FieldName(); }
    int ReportFieldError(TXTable&, int, TField&, int, const QString&) override { return 2; }
    QStringList Checked;
};

}  // namespace

// A value chosen from a reference book for a field of a checked link: the
// fields linked with it (its group of that form, a value import of the
// group and form) take their values from the choice's current record and
// the places bound to them follow; a plain choice link, no choice data set
// or a field without a group takes nothing. A linked field that cannot be
// filled is told and the others are filled all the same.
TEST_F(PlaceData, AChoiceTakesTheLinkedFieldsIntoTheirPlaces)
{
    Db.Exec("CREATE TABLE REF (KOD VARCHAR(10) NOT NULL, NAIM VARCHAR(20), CNT INTEGER, CONSTRAINT PK_REF PRIMARY KEY (KOD))");
    Db.Exec("INSERT INTO REF VALUES ('k1', 'Первый', 5)");
    // The two rows differ in all columns. The choice stands on this one, so Первый or 5 turning up
    // in W would mean that the wrong record was read.
    Db.Exec("INSERT INTO REF VALUES ('k2', 'Второй', 7)");
    TTblInfo refInfo;
    xwrite::DescribeTable(refInfo, "REF", {{"KOD", 1}, {"NAIM", 1}, {"CNT", 0}}, "KOD");
    TXTable choice;
    // The table is handed the address of the description, which is declared first and therefore
    // outlives it.
    choice.SetTblInfo(&refInfo);
    choice.Open();
    // An assertion that ends the test: if the choice did not stand on k2, every expected value
    // below would be meaningless.
    ASSERT_TRUE(choice.Locate("KOD", {"k2"}));

    // Describes one column's link to REF_TF: how strict it is, its group, and the REF column it
    // takes. It writes to the common Info and so is used before the table is opened; afterwards
    // the cases change the working description.
    const auto link = [this](const char* name, int type, int group, const char* field) {
        TTblField* f = Info.FindField(QString::fromUtf8(name));
        f->LookupLink = uint8_t(type);
        f->LookupGroup = group;
        f->LookupForm = QStringLiteral("REF_TF");
        f->LookupField = QString::fromUtf8(field);
    };
    // CODE and NAME share group 1, so choosing a CODE brings NAME along from NAIM. The kind of
    // link is what the cases vary on CODE; NAME has the plain kind and is filled all the same.
    link("CODE", 2, 1, "KOD");
    link("NAME", 1, 1, "NAIM");
    // QTY has no link of its own and joins group 1 through an import that takes CNT. The form is
    // written in small letters with blanks around it and still has to match REF_TF.
    TImportedLookup* import = Info.FindField("QTY")->ImportedLookups.Add();
    import->GroupNo = 1;
    import->Form = QStringLiteral(" ref_tf ");
    import->Field = QStringLiteral("CNT");
    link("ID", 3, 2, "KOD");  // another group of the same form: left alone
    OpenBound();

    TCountedLookupChecks checks;
    TServiceScope<IFieldLookupChecks> checksScope{&checks};
    TMesto& code = Add(QStringLiteral("_FIELDS"), QStringLiteral("CODE"), QStringLiteral("CODE"), TMValue(QString()));
    TMesto& name = Add(QStringLiteral("_FIELDS"), QStringLiteral("NAME"), QStringLiteral("NAME"), TMValue(QString()));
    TMesto& qty = Add(QStringLiteral("_FIELDS"), QStringLiteral("QTY"), QStringLiteral("QTY"), TMValue(0));
    TField* nameField = table.FieldByName(QStringLiteral("NAME"));
    // A linked field must be filled even when it is closed to the user, and be closed again
    // afterwards.
    nameField->ReadOnly = true;

    struct Case {
        const char* Name;
        int CodeLink;
        int CodeGroup;
        bool WithChoice;
        const char* ImportField;
        const char* NameAfter;  // NAME and QTY of the record, and their places
        int QtyAfter;
        bool Told;
    };
    // The link numbers go with the names of the cases: 3 strict, 2 may be ignored, 1 plain choice.
    // When the group is taken, один and 10 become Второй and 7. In the last case NOPE is not a
    // column of REF, so QTY keeps 10 and one message appears, but NAME is still filled.
    const Case cases[] = {
        {"a strict link takes its group", 3, 1, true, "CNT", "Второй", 7, false},
        {"a link that may be ignored takes its group", 2, 1, true, "CNT", "Второй", 7, false},
        {"a plain choice link takes nothing", 1, 1, true, "CNT", "один", 10, false},
        {"no choice data set", 2, 1, false, "CNT", "один", 10, false},
        {"no group", 2, 0, true, "CNT", "один", 10, false},
        {"a reference field the choice lacks", 2, 1, true, "NOPE", "Второй", 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTblField* codeField = Described("CODE");
        // Link and group are set anew for every case, since the working description keeps what the
        // previous case put there.
        codeField->LookupLink = uint8_t(c.CodeLink);
        codeField->LookupGroup = c.CodeGroup;
        Described("QTY")->ImportedLookups.GetItem(0)->Field = QString::fromUtf8(c.ImportField);
        table.First();
        // Marks that occur nowhere in the tables. A place still showing its mark was not touched,
        // even where its field holds один or 10.
        code.Value = TMValue(QStringLiteral("место"));
        name.Value = TMValue(QStringLiteral("место"));
        qty.Value = TMValue(0);
        checks.Checked.clear();
        boxes.clear();

        WritePlaceValueToField(masOb, code, c.WithChoice ? &choice : nullptr, TMValue(QStringLiteral("k2")));

        EXPECT_EQ(table.State(), dsEdit);
        EXPECT_EQ(table.FieldByName("CODE")->AsString(), "k2");
        EXPECT_EQ(code.AsText(), "место") << "the written place is the caller's";
        EXPECT_EQ(nameField->AsString(), QString::fromUtf8(c.NameAfter));
        EXPECT_EQ(table.FieldByName("QTY")->AsInteger(), c.QtyAfter);
        const bool nameTaken = QString::fromUtf8(c.NameAfter) == "Второй";
        // The place follows its field only when the field was filled from the choice. Where
        // nothing is taken it keeps its mark and is not refreshed from the record.
        EXPECT_EQ(name.AsText(), nameTaken ? "Второй" : "место");
        EXPECT_EQ(qty.AsInteger(), c.QtyAfter == 7 ? 7 : 0);
        // ID is linked to KOD of the same form but in group 2, so it must keep the record's own
        // key.
        EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 1);
        EXPECT_TRUE(nameField->ReadOnly) << "read-only again";
        // The mark that a choice is being written must be off again after the call, also in the
        // case that reports an error; left on, it would affect later writes.
        EXPECT_FALSE(GetLookupContextFlag(table));
        EXPECT_TRUE(checks.Checked.isEmpty()) << "chosen values are not checked again";
        // Ends the test on a wrong count, because the comparison below takes the first message and
        // needs one to be there.
        ASSERT_EQ(boxes.size(), c.Told ? 1 : 0);
        // Just the fixed beginning is compared; what follows is the text of the underlying error.
        if (c.Told)
            EXPECT_TRUE(boxes.front().startsWith("Ошибка настройки связи со справочником.\nСообщение:\n"))
                << boxes.front().toStdString();
        table.Cancel();
    }

    // Written by hand the value is checked: the count above means something.
    table.First();
    table.Edit();
    table.FieldByName("CODE")->SetValue("k1");
    // CODE still has the checked link and the group of the last case, and the list was empty until
    // now. The entry therefore comes from this plain SetValue, which proves that the double would
    // have noticed a check in the loop.
    EXPECT_TRUE(checks.Checked.contains("CODE"));
    table.Cancel();
}
