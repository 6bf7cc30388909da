// The place-edit actions on a real Firebird table: a choice that changes
// several fields and its undoing, stepping through allowed values, and the
// choice of a department on a copy of the row.
#include "../tables/XTableWriteFixture.h"

#include "configbase/ConfigBase.h"
#include "documents/PlaceEditActions.h"
#include "documents/StdPlaceActions.h"
#include "tables/TblMan.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceControls.h"

namespace {

// Runs the actions behind a form's edit controls against a table: choosing a value, stepping
// through a list, validating an entry, and the actions looked up by name. The fixture opens the
// table, makes it masOb's data set and lends a choice double as the IFieldChoice service. Tests
// add places tied to fields and mostly attach this control double to the one being edited. Its
// TMasEditChoice keeps state from a choice to the validation that follows, such as the fields'
// previous values. TF7Info and TValidInfo bring back the value and whether to apply it.
class TEditDouble : public IMestoControl, public IMasEditControl {
public:
    qintptr RefreshFromPlace() override { return 0; }
    void NotifyPlaceChanged(const QString&) override {}
    TMasEditChoice& Choice() override { return State; }
    TMasEditChoice State;
};

// The field's choice: sets the fields of Picks and reports them changed.
class TChoiceDouble : public IFieldChoice {
public:
    bool HasFieldChoice(TXTable&, const TTblField& field) override { return field.FieldName == Offered; }
    bool HasValueList(const TTblField&) override { return false; }
    bool LookupFieldValue(TXTable& table, TField* field, QStringList* changed) override
    {
        // The table's address lets a test tell the form's own table from a copy. NAME is read
        // before any pick is written, so it shows the row as the choice found it.
        Tables << &table;
        SeenName = table.FieldByName(QStringLiteral("NAME"))->AsString();
        // Empty Picks stands for a choice closed without a selection.
        if (Picks.isEmpty())
            return false;
        // QMap iterates in key order, so CODE is written before NAME and QTY however Picks was
        // filled.
        for (auto it = Picks.cbegin(); it != Picks.cend(); ++it) {
            table.FieldByName(it.key())->SetValue(it.value());
            if (changed)
                *changed << it.key();
        }
        (void)field;
        return true;
    }
    QString Offered;
    QMap<QString, QVariant> Picks;
    QList<TXTable*> Tables;
    QString SeenName;
};

class PlaceEditActions : public xwrite::TWriteFixture {
protected:
    TMesto& Add(const QString& group, const QString& name, const QString& field, const TMValue& value)
    {
        TMesto* place = masOb.AddMesto(
            MakeRef<TMesto>(TMName(name, group, QString(), name, field, QString(), QString()), 0));
        place->Value = value;
        return *place;
    }
    void SetUp() override
    {
        OpenW(table);
        masOb.DataSet = &table;
    }
    void TearDown() override
    {
        // A test may end with the record still being edited; the edit is cancelled so that nothing
        // of it is posted.
        if (table.State() != dsBrowse)
            table.Cancel();
    }
    QString Field(const char* name) { return table.FieldByName(QString::fromUtf8(name))->AsString(); }

    TXTable table;
    TMasOb masOb;
    TChoiceDouble choice;
    // Declared after choice, so the service is withdrawn before the double it points to is
    // destroyed.
    TServiceScope<IFieldChoice> choiceScope{&choice};
    TEditDouble edit;
};

TEST_F(PlaceEditActions, ARefusedChoiceGivesBackEveryFieldItChanged)
{
    // This place lies in group DOC, unlike the other two in _FIELDS, so the field is told which
    // place belongs to it.
    table.WorkingTblInfo().FindField(QStringLiteral("CODE"))->Place = QStringLiteral("DOC@CODE");
    TMesto& code = Add(QStringLiteral("DOC"), QStringLiteral("CODE"), QStringLiteral("CODE"), TMValue(QStringLiteral("a")));
    TMesto& name = Add(QStringLiteral("_FIELDS"), QStringLiteral("NAME"), QStringLiteral("NAME"), TMValue(QStringLiteral("один")));
    TMesto& qty = Add(QStringLiteral("_FIELDS"), QStringLiteral("QTY"), QStringLiteral("QTY"), TMValue(10));
    code.Control = &edit;
    choice.Offered = QStringLiteral("CODE");
    choice.Picks = {{QStringLiteral("CODE"), QStringLiteral("x")},
                    {QStringLiteral("NAME"), QStringLiteral("выбрано")},
                    {QStringLiteral("QTY"), 99}};

    TF7Info picked;
    // One choice writes three fields. The NAME and QTY places follow at once, and the code itself
    // comes back in picked.
    EXPECT_TRUE(RunMasEditChoice(picked, code, masOb));
    EXPECT_TRUE(picked.Apply);
    EXPECT_EQ(picked.Value.AsString(), QStringLiteral("x"));
    EXPECT_EQ(name.AsText(), QStringLiteral("выбрано"));
    EXPECT_EQ(qty.AsInteger(), 99);
    EXPECT_EQ(edit.State.ChosenValue.AsString(), QStringLiteral("x"));
    // One saved value per changed field: a, один and 10 are what a refusal has to bring back.
    ASSERT_EQ(edit.State.SavedValues.size(), 3u);

    // An earlier step of the validation refused the chosen value.
    TValidInfo refused(code.Value);
    // The chosen value x, marked as coming from a lookup but with Apply off, makes ValidateByTable
    // undo the whole choice in the places and in the record. Otherwise NAME and QTY would still
    // describe a code that was not accepted.
    refused.Value = picked.Value;
    refused.FromLookup = true;
    refused.Apply = false;
    ValidateByTable(refused, code, masOb);
    EXPECT_EQ(name.AsText(), QStringLiteral("один"));
    EXPECT_EQ(qty.AsInteger(), 10);
    EXPECT_EQ(code.AsText(), QStringLiteral("a"));
    EXPECT_EQ(Field("CODE"), QStringLiteral("a"));
    EXPECT_EQ(Field("NAME"), QStringLiteral("один"));
    EXPECT_EQ(Field("QTY"), QStringLiteral("10"));
    // The control double is declared after masOb and so destroyed before it; detaching it keeps
    // the place from pointing at a dead object. The other tests that attach it do the same.
    code.Control = nullptr;
}

TEST_F(PlaceEditActions, TheValueListStepsRound)
{
    table.WorkingTblInfo().FindField(QStringLiteral("NAME"))->ValueList = QStringLiteral("A\nB\nC");
    TMesto& name = Add(QStringLiteral("_FIELDS"), QStringLiteral("NAME"), QStringLiteral("NAME"), TMValue(QStringLiteral("B")));
    name.Control = &edit;
    struct Case {
        const char* current;
        QStringList steps;
    };
    // From B the steps give C, wrap round to A and return to B. Z is not in the list, so stepping
    // starts at the first value, A.
    const Case cases[] = {{"B", {"C", "A", "B"}}, {"Z", {"A", "B"}}};
    for (const Case& c : cases) {
        name.Value = TMValue(QString::fromUtf8(c.current));
        // Drops the list kept in the control's state, so that the next case starts from its own
        // current value.
        edit.State.ValList.reset();
        QStringList steps;
        for (qsizetype i = 0; i < c.steps.size(); ++i) {
            TF7Info info;
            RunMasEditValList(info, name, masOb);
            EXPECT_TRUE(info.Apply);
            steps << info.Value.AsString();
        }
        EXPECT_EQ(steps, c.steps) << c.current;
    }
    name.Control = nullptr;
}

TEST_F(PlaceEditActions, ADepartmentIsChosenOnACopyOfTheRow)
{
    TTblField* code = table.WorkingTblInfo().FindField(QStringLiteral("CODE"));
    code->Place = QStringLiteral("OTHER@OTD");
    code->LookupForm = QStringLiteral("SHTRAS");
    code->LookupSource = 1;
    // The choice runs on a second table object, so the link is described in the fixture's Info as
    // well as in the open table's working description.
    Info.FindField(QStringLiteral("CODE"))->LookupForm = QStringLiteral("SHTRAS");
    Info.FindField(QStringLiteral("CODE"))->LookupSource = 1;
    TMesto& otd = Add(QStringLiteral("OTHER"), QStringLiteral("OTD"), QStringLiteral("CODE"), TMValue(QStringLiteral("a")));
    otd.Control = &edit;
    choice.Picks = {{QStringLiteral("CODE"), QStringLiteral("q")}};
    // The count is taken before the choice and compared afterwards, to show that the row copied
    // for the choice leaves nothing on the server.
    const QString rows = ServerText(QStringLiteral("SELECT COUNT(*) FROM W"));

    TF7Info info;
    EXPECT_TRUE(RunMasEditChoice(info, otd, masOb));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    ASSERT_EQ(choice.Tables.size(), 1);
    // Only the address is compared; the copy itself need not exist any more.
    EXPECT_NE(choice.Tables.first(), &table);
    EXPECT_EQ(choice.SeenName, QStringLiteral("один")) << "the row was copied";
    EXPECT_TRUE(info.Apply);
    EXPECT_EQ(info.Value.AsString(), QStringLiteral("q"));
    EXPECT_EQ(Field("CODE"), QStringLiteral("a")) << "the form's record is not changed";
    EXPECT_EQ(ServerText(QStringLiteral("SELECT COUNT(*) FROM W")), rows);
    otd.Control = nullptr;
}

TEST_F(PlaceEditActions, AnEnteredZeroIsNullOnlyUnderTheMaskHash)
{
    TMesto& qty = Add(QStringLiteral("_FIELDS"), QStringLiteral("QTY"), QStringLiteral("QTY"), TMValue(10));
    qty.Control = &edit;
    // Zero turns into null under the mask of exactly one hash. An empty mask and a double hash
    // store the zero, and the value is accepted in all three cases.
    for (const char* mask : {"#", "", "##"}) {
        edit.State.EditMask = QString::fromUtf8(mask);
        TValidInfo info(qty.Value);
        info.Value = TMValue(0.0);
        ValidateByTable(info, qty, masOb);
        EXPECT_TRUE(info.Apply) << mask;
        EXPECT_EQ(table.FieldByName(QStringLiteral("QTY"))->IsNull(), edit.State.EditMask == QLatin1String("#"))
            << mask;
    }
    qty.Control = nullptr;
}

// Accepts every value, keeping what it was asked about.
class TAcceptingServices : public IDocumentServices {
public:
    // Leaves info as it came, so Apply keeps whatever the calling action has set.
    void ValidateByTable(TValidInfo& info, TMesto&, TMasOb&) override { Checked << info.Value.AsString(); }
    QStringList Checked;
};

TEST_F(PlaceEditActions, PersonnelNumbersArePaddedToTheirField)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TBLMAN.DAT"));
    {
        // Writes a catalogue describing KADRY with a TAB_N of length 5, the width to which
        // personnel numbers are padded. The base is closed before the global catalogue is pointed
        // at the file.
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 256));
        base.SetVersion(86, QStringLiteral("TB"));
        TTblInfo kadry;
        kadry.Alias = kadry.TableName = QStringLiteral("KADRY");
        kadry.DbAlias = QStringLiteral("XWDB");
        TTblField* number = kadry.Fields.Add();
        number->Alias = number->FieldName = QStringLiteral("TAB_N");
        number->Length = 5;
        kadry.WriteParts(base, -1, false);
        base.Close();
    }
    // Discards a catalogue left from earlier use, so the next call to GlobalTblMan starts afresh
    // and takes the file written above.
    FreeGlobalTblMan();
    GlobalTblMan().SetUsePriorities(false);
    GlobalTblMan().SetDatFiles({{path, 0}});
    RegisterPlaceActions();
    TAcceptingServices services;
    TService<IDocumentServices>::Register(&services);
    TMesto& person = Add(QStringLiteral("DOC"), QStringLiteral("TAB_N"), QStringLiteral("CODE"), TMValue(QString()));
    struct Case {
        const char* entered;
        bool fromLookup;
        const char* value;
    };
    // A typed " 42 " is trimmed and padded to 00042, while 123456 is longer than five and stays
    // whole. The looked-up " 42 " keeps its blanks, and an empty entry stays empty.
    const Case cases[] = {{" 42 ", false, "00042"}, {"123456", false, "123456"}, {" 42 ", true, " 42 "}, {"", false, ""}};
    for (const Case& c : cases) {
        TValidInfo info;
        info.Value = TMValue(QString::fromUtf8(c.entered));
        info.FromLookup = c.fromLookup;
        FindPlaceAction(QStringLiteral("TMolValidaction"))(nullptr, &info, &person, &masOb);
        EXPECT_TRUE(info.Apply) << c.entered;
        EXPECT_EQ(info.Value.AsString(), QString::fromUtf8(c.value)) << c.entered;
    }
    // The empty entry is missing here too: it is accepted without asking the services.
    EXPECT_EQ(services.Checked, (QStringList{"00042", "123456"})) << "a looked-up number is not checked again";
    TService<IDocumentServices>::Unregister(&services);
    ReleasePlaceActions();
    // The global catalogue is freed before the temporary directory holding its file is removed.
    FreeGlobalTblMan();
}

TEST_F(PlaceEditActions, PartnerAndDepartmentActionsReachTheirReferenceBooks)
{
    RegisterPlaceActions();
    Add(QStringLiteral("DOC"), QStringLiteral("TYP_D"), QString(), TMValue(QStringLiteral("ПП")));
    TMesto& place = Add(QStringLiteral("PLAT"), QStringLiteral("COD1"), QString(), TMValue(QStringLiteral("5")));
    // The documents lend the partner and department services now: the
    // actions get as far as the reference tables, which this catalogue
    // does not describe, and nothing is applied.
    const std::pair<const char*, bool> cases[] = {
        {"TCod1Validaction", true}, {"TCod1Spraction", false}, {"TOtdelValidaction", true}};
    for (const auto& [action, validation] : cases) {
        TValidInfo valid;
        valid.Value = TMValue(QStringLiteral("12"));
        TF7Info f7;
        try {
            // The action receives its info as an untyped pointer, so the flag must match the kind
            // of action: TValidInfo for a validation, TF7Info for a choice.
            FindPlaceAction(QString::fromUtf8(action))(nullptr, validation ? static_cast<void*>(&valid) : &f7, &place,
                                                       &masOb);
        } catch (const EServiceMissing& error) {
            ADD_FAILURE() << action << ": " << error.Message().toStdString();
        } catch (const std::exception&) {
        }
        EXPECT_FALSE(f7.Apply) << action;
    }
    EXPECT_EQ(FindPlaceAction(QStringLiteral("TDateSpraction")), nullptr) << "the calendar is the window side's";
    ReleasePlaceActions();
    // After the release a name no longer leads to an action.
    EXPECT_EQ(FindPlaceAction(QStringLiteral("MasEditSpr")), nullptr);
}

TEST_F(PlaceEditActions, NumberActionsReachTheNumbering)
{
    // A type place that holds no type code: the numbering says so and the
    // number place keeps its value.
    RegisterPlaceActions();
    Add(QStringLiteral("DOC"), QStringLiteral("TYP_D"), QString(), TMValue(QStringLiteral("ПП")));
    TMesto& place = Add(QStringLiteral("DOC"), QStringLiteral("NOM_D"), QString(), TMValue(QStringLiteral("7")));
    TF7Info f7;
    FindPlaceAction(QStringLiteral("TDocNumSpraction"))(nullptr, &f7, &place, &masOb);
    EXPECT_FALSE(f7.Apply);
    TValidInfo valid;
    valid.Value = TMValue(QStringLiteral("12"));
    FindPlaceAction(QStringLiteral("TDocNumValidaction"))(nullptr, &valid, &place, &masOb);
    EXPECT_FALSE(valid.Apply);
    // The same message is expected twice, once from the choice and once from the validation.
    EXPECT_EQ(boxes, QStringList(2, QStringLiteral("Не задан тип документа.")));
    ReleasePlaceActions();
}

}  // namespace
