// The common places of the calling form as names of a procedure: the value
// under each name, "Find" and "SetValue" before a dot, grid places as "SQL"
// objects, and objects that outlive what they point at.
#include "BPRunTestUtil.h"
#include "tables/XTableWriteFixture.h"

#include "procedures/BPDataSet.h"
#include "procedures/BPMesto.h"
#include "common/SysUtils.h"
#include "screenforms/PlaceActions.h"
#include "screenforms/PlaceControls.h"
#include "tables/MasterDetailFilter.h"

namespace {

// The validation procedure of DOC@QTY: values above 50 are refused.
class TQtyCheck : public IBPActionRunner {
public:
    // Claims every procedure name, so the "CHECK" named by DOC@QTY is found without any DAT file.
    bool HasProcedure(const QString&) override { return true; }
    void Run(TBPActionCall& call) override
    {
        ++Runs;
        call.MentionsArg = true;
        // A refusal is not an error: Apply turns false and the caller has to drop the value. 50
        // still passes, 51 does not.
        call.Valid->Apply = call.Valid->Value.AsInteger() <= 50;
    }
    int Runs = 0;
};

// A bound edit that records what it was told.
class TRecordingEdit : public IMestoControl {
public:
    qintptr RefreshFromPlace() override
    {
        Told << QStringLiteral("refresh");
        return 1;
    }
    void NotifyPlaceChanged(const QString& name) override { Told << QStringLiteral("changed ") + name; }
    bool SetEditText(const QString& text) override
    {
        Told << QStringLiteral("text ") + text;
        return true;
    }
    // The calls in the order they came, so a test can check the sequence as well as the set.
    QStringList Told;
};

// A grid place's control: the grid over its own data set.
class TGridControl : public IMestoControl, public IMasGridControl {
public:
    // Keeps a reference, so the table has to outlive the control.
    explicit TGridControl(TXTable& table) : m_table(table) {}
    qintptr RefreshFromPlace() override { return 0; }
    void NotifyPlaceChanged(const QString&) override {}
    TXTable* Table() const override { return &m_table; }
    // Asks the table each time, so opening or closing it shows at once without telling the
    // control.
    bool Active() const override { return m_table.Active(); }

private:
    TXTable& m_table;
};

// Builds a small calling form named DOC: a text place and a number place bound to fields, a date
// place without a field, and a command place. The procedures under test run against this array of
// places and the open table behind it.
class BPMesto : public xwrite::TWriteFixture {
protected:
    BPMesto()
    {
        // The same test functions as every procedure run test, all or none.
        if (!BPGlobalTables().Functions.Get(QStringLiteral("Out"))) {
            // A null object registers a function in the global table, which is shared by all tests
            // of the program. "Out" is looked up as the mark for all four, so they must be added
            // together.
            AddMethod(nullptr, QStringLiteral("Out"), new TOutFunction);
            AddMethod(nullptr, QStringLiteral("Echo"), new TEchoFunction);
            AddMethod(nullptr, QStringLiteral("Fill"), new TFillFunction);
            AddMethod(nullptr, QStringLiteral("Abort"), new TAbortFunction);
        }
        OutLines().clear();
        // The description binds its fields to the places.
        for (auto& field : Info.Fields) {
            // The binding has two sides: the field names its place here, and the place names its
            // field when it is added below.
            if (field->FieldName == QLatin1String("NAME"))
                field->Place = QStringLiteral("DOC@NOM_D");
            if (field->FieldName == QLatin1String("QTY"))
                field->Place = QStringLiteral("DOC@QTY");
        }
        OpenW(table);
        masOb.DataSet = &table;
        nom = Add("NOM_D", "NAME", TMValue(QStringLiteral("один")));
        // NOMER is a second name for the place NOM_D and not a place of its own, so a value
        // written under one name is read under the other.
        masOb.AddSecondName(nom, TMName(QStringLiteral("NOMER"), QStringLiteral("DOC"), QString(), QString(),
                                        QStringLiteral("NAME"), QString(), QString()));
        qty = Add("QTY", "QTY", TMValue(10));
        // The name of the check is resolved by the runner registered in checkScope, so no BP.DAT
        // has to exist.
        qty->Valid = std::make_shared<TMValid>(QStringLiteral("CHECK"), QStringLiteral("<BP.DAT>"), false);
        qty->Control = &qtyEdit;
        dat = Add("DAT", "", TMValue(TDateTime(45000.0)));
        btn = Add("BTN", "", TMValue(TMValue(), qint16(vtCommandPlace)));
    }
    ~BPMesto() override
    {
        // "SetValue" leaves the record in edit, and a test may end there. The edit is dropped
        // before the table goes.
        if (table.State() != dsBrowse && table.Active())
            table.Cancel();
    }
    TMesto* Add(const char* name, const char* field, const TMValue& value)
    {
        TMesto* place = masOb.AddMesto(MakeRef<TMesto>(TMName(QString::fromUtf8(name), QStringLiteral("DOC"), QString(),
                                                              QString(), QString::fromUtf8(field), QString(), QString()),
                                                       0));
        // The value is set directly on the place, so neither the check nor the bound field is
        // involved in the setup.
        place->Value = value;
        return place;
    }
    int Run(const QString& text)
    {
        // A new program for each text, so variables of one run do not reach the next. The places
        // array passed in is what makes the DOC@ names known.
        BPPrg program(text, nullptr, true, &masOb);
        program.Name = QStringLiteral("T");
        return program.RunProgram();
    }

    TXTable table;
    TMasOb masOb;
    TMesto* nom = nullptr;
    TMesto* qty = nullptr;
    TMesto* dat = nullptr;
    TMesto* btn = nullptr;
    TRecordingEdit qtyEdit;
    TQtyCheck check;
    // Registers check as the runner while the fixture lives. It is declared after check and so
    // destroyed before it; the other order would leave a registered runner that no longer exists.
    TServiceScope<IBPActionRunner> checkScope{&check};
};

TEST_F(BPMesto, PlacesAsNamesFindAndSetValue)
{
    // Each row gives the state after the run. The second argument of "SetValue" asks for the
    // check. 99 with 1 is refused: the place stays at 10, the record stays in browse, and one run
    // is counted. 99 with 0 is stored unchecked with no run counted. 42 with 1 passes, so the
    // place changes and the record goes into edit.
    struct TCase {
        const char* text;
        QStringList out;
        QString error;       // the message shown for line 1, if any
        const char* name;    // NAME of the current record afterwards
        int id;              // its ID
        TDataSetState state;
        int qty;             // DOC@QTY afterwards
        int checks;          // runs of the validation
    } cases[] = {
        // A second name reaches the same place.
        {"Out DOC@NOM_D, DOC@NOMER", {"s:один", "s:один"}, "", "один", 1, dsBrowse, 10, 0},
        // "SetValue" writes the field too and leaves the record being edited.
        {"DOC@NOMER.SetValue \"пять\"\nOut DOC@NOM_D", {"s:пять"}, "", "пять", 1, dsEdit, 10, 0},
        // A name assigned writes the place alone.
        {"DOC@NOM_D = \"шесть\"\nOut DOC@NOMER", {"s:шесть"}, "", "один", 1, dsBrowse, 10, 0},
        {"DOC@QTY.SetValue 99, 1\nOut DOC@QTY", {"i:10"}, "", "один", 1, dsBrowse, 10, 1},
        {"DOC@QTY.SetValue 42, 1\nOut DOC@QTY", {"i:42"}, "", "один", 1, dsEdit, 42, 1},
        {"DOC@QTY.SetValue 99, 0\nOut DOC@QTY", {"i:99"}, "", "один", 1, dsEdit, 99, 0},
        {"DOC@NOM_D.Find \"три\"", {}, "", "три", 3, dsBrowse, 10, 0},
        {"DOC@NOM_D.Find \"нет такого\"", {}, "", "один", 1, dsBrowse, 10, 0},
        {"DOC@DAT.Find 1", {}, "Ошибка в параметрах функции", "один", 1, dsBrowse, 10, 0},
        {"DOC@NOM_D.Find \"а\", \"б\"", {}, "Ошибка в параметрах функции", "один", 1, dsBrowse, 10, 0},
        {"DOC@NOM_D.SetValue", {}, "Ошибка в параметрах функции", "один", 1, dsBrowse, 10, 0},
        {"x = DOC@NOM_D.Find(\"три\")", {}, "Функция не возвращает значений", "один", 1, dsBrowse, 10, 0},
        // A command place is no name of the procedure.
        {"DOC@BTN.SetValue 1", {}, "Неизвестное имя объекта", "один", 1, dsBrowse, 10, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        OutLines().clear();
        boxes.clear();
        check.Runs = 0;
        // Each row starts from record 1. A successful "Find" has moved the table to record 3,
        // while one that finds nothing leaves it where it was.
        table.First();
        // The places are put back by hand, because a value assigned to a name changes the place
        // without touching the record.
        nom->Value = TMValue(QStringLiteral("один"));
        qty->Value = TMValue(10);
        Run(QString::fromUtf8(c.text));
        EXPECT_EQ(OutLines(), c.out);
        if (c.error.isEmpty())
            EXPECT_EQ(boxes, QStringList());
        else
            EXPECT_EQ(boxes, QStringList{ErrorText(c.error, 1)});
        // Compares the field, where "Out" showed the place. The two differ after a plain
        // assignment: the place says "шесть" while NAME is still "один".
        EXPECT_EQ(table.FieldByName(QStringLiteral("NAME"))->AsString(), QString::fromUtf8(c.name));
        EXPECT_EQ(table.FieldByName(QStringLiteral("ID"))->AsInteger(), c.id);
        EXPECT_EQ(table.State(), c.state);
        EXPECT_EQ(qty->Value.AsInteger(), c.qty);
        EXPECT_EQ(check.Runs, c.checks);
        // Drops the edit without storing it, so that the next row finds the table as it was first
        // filled.
        if (table.State() != dsBrowse)
            table.Cancel();
    }
}

TEST_F(BPMesto, WhatTheBoundEditIsTold)
{
    Run(QStringLiteral("DOC@QTY = 7"));
    EXPECT_EQ(qtyEdit.Told, QStringList{"text 7"}) << "a name assigned gives the edit its value, nothing more";
    qtyEdit.Told.clear();
    Run(QStringLiteral("DOC@QTY.SetValue 8"));
    // The edit is told to read the place again first, and only then that the place changed. No
    // "text" call comes, in contrast to the plain assignment above.
    EXPECT_EQ(qtyEdit.Told, (QStringList{"refresh", "changed DOC@QTY"}));
    table.Cancel();
}

TEST_F(BPMesto, AnEmptyDateAndPlacesThatAreNoData)
{
    Run(QStringLiteral("DOC@DAT.SetValue \"\""));
    // The empty text must not turn the place into a string. It keeps the date type and holds an
    // empty date, by "SetValue" here and by assignment below.
    EXPECT_EQ(dat->Value.GetType(), vtDate);
    EXPECT_TRUE(dat->Value.IsEmptyOrNull());
    // Filled again, since the place is already empty and the second check would pass even if the
    // assignment did nothing.
    dat->Value = TMValue(TDateTime(45000.0));
    Run(QStringLiteral("DOC@DAT = \"\""));
    EXPECT_EQ(dat->Value.GetType(), vtDate);
    EXPECT_TRUE(dat->Value.IsEmptyOrNull());
    EXPECT_EQ(boxes, QStringList());

    // "SetValue" on a command place does nothing and raises nothing.
    BP_MestoCls command(btn, &masOb);
    TValueList args;
    args.AddConst(xVar(5));
    // Called on the object directly, because a running procedure cannot reach a command place by
    // name at all.
    command.FindMethod(QStringLiteral("SetValue"))->CallExecute(args, &command);
    // The type code went in as a qint16. Reading it back as quint16 gives the plain number again
    // even if the narrowing made it negative.
    EXPECT_EQ(quint16(btn->Value.GetType()), vtCommandPlace);
    // On another object both methods are an implementation error.
    BP_DataSet other;
    EXPECT_THROW(command.FindMethod(QStringLiteral("SetValue"))->CallExecute(args, &other), FuncMethodImplError);
    EXPECT_THROW(command.FindMethod(QStringLiteral("Find"))->CallExecute(args, &other), FuncMethodImplError);
}

TEST_F(BPMesto, TypeNamesAndValueTexts)
{
    struct TCase {
        TMValue value;
        const char* typeName;
        const char* text;
    } cases[] = {
        {TMValue(2.5), "Вещественное", nullptr},
        {TMValue(QStringLiteral("текст")), "Строка", "текст"},
        {TMValue(true), "Логическое", "да"},
        {TMValue(false), "Логическое", "нет"},
        {TMValue(42), "Целое", "42"},
        {TMValue(TMValue(), qint16(vtBinary)), "", ""},
    };
    // One place is given each value in turn, so the type name and the text have to follow the
    // current value and not the kind the place was made with. A null text marks the fractional
    // case, whose expected text comes from FloatToStr, as the decimal sign may vary.
    for (const TCase& c : cases) {
        dat->Value = c.value;
        BP_MestoCls object(dat, &masOb);
        EXPECT_EQ(object.GetTypeName(), QString::fromUtf8(c.typeName));
        EXPECT_EQ(object.GetValueText(), c.text ? QString::fromUtf8(c.text) : FloatToStr(2.5));
    }
    dat->Value = TMValue(TDateTime(45000.0));
    BP_MestoCls date(dat, &masOb);
    EXPECT_EQ(date.GetTypeName(), QStringLiteral("Дата"));
    EXPECT_EQ(date.GetValueText(), dat->Value.GetText());
}

TEST_F(BPMesto, GridPlacesClosedMasterAndDetail)
{
    Db.Exec("CREATE TABLE WD (ID INTEGER NOT NULL, W_ID INTEGER, NAME VARCHAR(20), CONSTRAINT PK_WD PRIMARY KEY (ID))");
    Db.Exec("INSERT INTO WD VALUES (1, 1, 'первая')");
    TTblInfo detailInfo;
    xwrite::DescribeTable(detailInfo, "WD", {{"ID", 0}, {"W_ID", 0}, {"NAME", 1}}, "ID");
    TXTable master;
    OpenW(master);
    TXTable detail;
    detail.SetTblInfo(&detailInfo);
    // The two linked fields are given one to a line. The link is made before the detail opens.
    LinkMasterDetail(detail, master, QStringLiteral("ID\nW_ID"));
    detail.Open();
    TXTable closed;
    // Described but not opened, to serve as the grid that procedures must not see.
    closed.SetTblInfo(&Info);
    TGridControl masterGrid(master), detailGrid(detail), closedGrid(closed);
    const std::pair<const char*, IMestoControl*> grids[] = {
        {"MASTER", &masterGrid}, {"DETAIL", &detailGrid}, {"CLOSED", &closedGrid}};
    for (const auto& [name, control] : grids) {
        TMesto* place = Add(name, "", TMValue(TMValue(), qint16(vtGridPlace)));
        // The place holds no data value. The table is reached through the control, which therefore
        // has to be set before a program is built.
        place->Control = control;
    }
    {
        BPPrg program(QString(), nullptr, true, &masOb);
        // Gives null both when the name is unknown and when it stands for another kind of object,
        // so the ASSERT_NE checks also prove the class.
        auto object = [&program](const char* name) {
            TVariable* v = program.FindVariable(QStringLiteral("DOC@") + QString::fromUtf8(name));
            return v ? dynamic_cast<BP_MestoDataSet*>(v->Value.AsObject().Get()) : nullptr;
        };
        ASSERT_NE(object("MASTER"), nullptr);
        ASSERT_NE(object("DETAIL"), nullptr);
        EXPECT_EQ(object("CLOSED"), nullptr) << "a closed grid is not exposed";
        EXPECT_FALSE(master.ControlsDisabled()) << "the master of another grid keeps its controls";
        // The detail is nobody's master, so its controls are switched off while the object lives.
        // The program ends with this block, and the check after it sees them switched on again.
        EXPECT_TRUE(detail.ControlsDisabled());
        EXPECT_EQ(object("DETAIL")->DataSet(), &detail);
        EXPECT_FALSE(closed.Active());
    }
    EXPECT_FALSE(detail.ControlsDisabled()) << "controls come back with the object";
    UnlinkMasterDetail(detail);
}

// Objects a procedure keeps after the data set went: "Источник данных
// закрыт", never a dead pointer.
TEST_F(BPMesto, ObjectsOutlivingTheirDataSet)
{
    // Held by pointer so that the table can be destroyed at a chosen moment while the objects made
    // from it stay.
    auto grid = std::make_unique<TXTable>();
    OpenW(*grid);
    PBPObject gridObject(new BP_MestoDataSet(grid.get(), false));
    auto* sql = static_cast<BP_DataSet*>(gridObject.Get());
    TVariable* field = sql->FindVariable(QStringLiteral("NAME"));
    ASSERT_NE(field, nullptr);
    // The field's object is taken while the table is alive. It must later notice the loss by
    // itself and not through gridObject.
    PBPObject fieldObject = field->Value.AsObject();
    grid.reset();
    masOb.DataSet = nullptr;
    table.Close();

    TValueList none;
    TValueList one;
    one.AddConst(xVar(QStringLiteral("три")));
    // Returns a text in either case, so a call that wrongly succeeds shows up as "no error"
    // against the expected message.
    const auto closedText = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("no error");
    };
    const QString closed = QStringLiteral("Источник данных закрыт");
    EXPECT_EQ(closedText([&] { sql->FindMethod("goNext")->CallExecute(none, sql); }), closed);
    EXPECT_EQ(closedText([&] { sql->FindMethod("InsCurrent")->CallExecute(none, sql); }), closed);
    // Looking up the property still works without the data set. It is reading the value that
    // raises.
    EXPECT_EQ(closedText([&] { xVar r; sql->FindProperty("NAME")->GetValue(sql, r); }), closed);
    EXPECT_EQ(closedText([&] { fieldObject->FindMethod("Find")->CallExecute(one, fieldObject.Get()); }), closed);
    gridObject.Release();  // no controls switched on for a data set that is gone

    // The place object's field belonged to the array's data set.
    auto owned = std::make_unique<TXTable>();
    OpenW(*owned);
    masOb.DataSet = owned.get();
    PBPObject bound(new BP_MestoCls(nom, &masOb));
    // Here the data set goes while the place object already exists, so the object may not rely on
    // a field pointer it got when it was made.
    owned.reset();
    masOb.DataSet = nullptr;
    EXPECT_EQ(closedText([&] { bound->FindMethod("Find")->CallExecute(one, bound.Get()); }), closed);
}

}  // namespace
