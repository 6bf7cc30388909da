// A table form laid over a table data set: the columns it adds and their
// names, the settings laid over fields, a second call, the conditions,
// events, settings section and colouring slots taken, and the warning of a
// column formula that does not compile.
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "dataset/XTableError.h"
#include "tables/TblMan.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfDataSet.h"
#include "tableforms/TfInfo.h"
#include "tables/XTable.h"
#include "tables/XTableChecks.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Answers from the ColumnKind stored on the field itself, so a column that SetTfInfo adds reports
// the kind of its form column: 1 for X_CALC2, 3 for _DICT_7.
class TKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
};

// Formulas holding "@" do not compile.
class TCheckedFormulas : public IDataSetFormulas {
public:
    // The empty value is enough: the tests look at the expression kept on a field, not at a
    // computed result.
    TFormulaValue EvaluateForDataSet(const QString&, TXTable&) override { return {}; }
    QString CheckTblExpression(const QString& formula, const TTblInfoBase&) override
    {
        // A non-empty text means the formula is refused and is what the user gets to read; an
        // empty one lets it pass. The formula "SUM @ 2" fails here, "SUM * 2" does not.
        return formula.contains(u'@') ? QStringLiteral("Неизвестное имя") : QString();
    }
};

// Member order matters. Each service scope is declared after the object it points to, and the
// table after its description, so destruction in reverse order takes the user of a thing down
// before the thing itself.
class TfDataSet_ : public ::testing::Test {
protected:
    QTemporaryDir configDir;
    // The body runs once all the members exist, so it may fill info, table and form although they
    // are declared further down.
    TfDataSet_()
    {
        // Saved layouts go to the test's folder, not the working one.
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), configDir.path() + '/');
        info.Alias = info.TableName = "DOC";
        // The first test expects this 2 again in table.AfterPostRefresh.
        info.RefreshAfterSave = 2;
        info.ServerType = 4;
        for (auto [name, type] : {std::pair{"ID", 0}, std::pair{"KIND", 1}, std::pair{"SUM", 0}}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = QString::fromUtf8(name);
            f->FieldType = uint8_t(type);
        }
        TTblField* kind = info.TTblInfoBase::FindField("KIND");
        kind->HasValueList = true;
        // One value per line, code and caption parted by a tab. The longest caption is
        // "abcdefghij", so a decoding column over KIND must be 10 long; counting the code and the
        // tab as well would give 12.
        kind->ValueList = "1\tab\n2\tabcdefghij";
        TTblIndex* key = info.Indexes.Add();
        // An order of the form that carries this name is built from the index.
        key->IndexName = "PK_DOC";
        key->KeyFields = "ID";
        key->Primary = true;
        table.SetTblInfo(&info);
        form.Alias = "DOC_FORM";
        form.TblAlias = "DOC";
    }
    // A destructor's body runs before the members go, so the registered path is replaced while
    // configDir still has its folder.
    ~TfDataSet_() override { RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), QString()); }
    // The place in form.Columns matters: a column without a usable CalcName is named after its
    // zero-based place plus one. Tests that depend on such names must add columns in a fixed
    // order.
    TTfColumn* Column(uint8_t kind, const char* field, const char* title)
    {
        TTfColumn* c = form.Columns.Add();
        c->ColumnKind = kind;
        c->FieldName = QString::fromUtf8(field);
        c->Title = QString::fromUtf8(title);
        return c;
    }
    // Lists what a form has put into the working description as "NAME:kind", in field order.
    // Fields of the table's own description come out as Described and are left out, so an empty
    // list means nothing was added.
    QStringList Added() const
    {
        QStringList names;
        for (const auto& f : const_cast<TXTable&>(table).WorkingTblInfo().Fields)
            if (!f->Described)
                names << f->FieldName + ':' + QString::number(f->ColumnKind);
        return names;
    }

    TKinds kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    TCheckedFormulas formulas;
    TServiceScope<IDataSetFormulas> formulasScope{&formulas};
    QStringList boxes;
    // Stands in for the window: the text is recorded as "caption | text" and the caller gets
    // answer 1 at once. It writes to boxes, which is why boxes is declared before it.
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.caption + " | " + r.text;
        return 1;
    }};
    TTblInfo info;
    TXTable table;
    TTfInfo form;
};

TEST_F(TfDataSet_, ColumnsAddedNamedAndTakenOnce)
{
    // A kind 0 column over an existing field adds no field. Its settings land on SUM itself, and
    // are checked there after the calls.
    TTfColumn* sum = Column(0, "SUM", "Сумма");
    sum->VerifyCheck = true;
    // No message is given with the expression, so the field must get the standard text followed by
    // the expression.
    sum->VerifyExpr = "SUM > 0";
    sum->ChangeEvent = true;
    sum->UniqueCheck = 2;
    Column(1, "", "Вычисляемая")->Formula = "SUM * 2";           // k=1: X_CALC2
    Column(0, "NOPE", "Нет поля");                                // ignored
    TTfColumn* named = Column(1, "", "Своё имя");
    named->CalcName = "TOTAL";
    TTfColumn* taken = Column(1, "", "Занятое имя");
    taken->CalcName = "SUM";                                      // k=4: X_CALC5
    // Two key fields stand against one lookup key, and no kind 2 field is expected. The column
    // still takes place 5, which is why the next one, at place 6, becomes _DICT_7 and not _DICT_6.
    TTfColumn* uneven = Column(2, "", "Неравные ключи");
    uneven->KeyFields = "ID;KIND";
    uneven->LookupKeyFields = "ID";
    Column(3, "KIND", "Расшифровка");                             // k=6: _DICT_7
    Column(3, "SUM", "Без списка");                               // dropped
    form.Conds.Add()->FieldNames = "SUM";
    // The index in Events selects the property: 1 goes to NewRecordProc with its quiet flag, 6 to
    // BeforeDeleteProc.
    form.Events[1] = {QStringLiteral("NEWPROC"), 1};
    form.Events[6] = {QStringLiteral("DELPROC"), 0};
    form.LoadAllFields = false; // property 105 cleared
    form.TotalsByLoop = true;
    // Both sides of the equals sign name fields, KIND and ID. Each has to stay loaded even though
    // LoadAllFields is off.
    form.Trees.Add()->GroupCodeFields = "KIND=ID";
    form.Totals.Add();
    form.Restrict.KeyFields[0] = "ID";
    form.Restrict.NumKeyFields = 1;
    // Three orders for three outcomes: a name found among the indexes, a name equal to its caption
    // with an order text of its own, and a name that is neither.
    TOrder* byIndex = form.Orders.Add();
    byIndex->Name = "PK_DOC";
    byIndex->Caption = "По коду";
    byIndex->Default = true;
    TOrder* own = form.Orders.Add();
    own->Name = own->Caption = "SUM";
    own->SetOrderText("SUM");
    TOrder* unknown = form.Orders.Add();
    unknown->Name = "IX_NONE";
    unknown->Caption = "Нет такой";
    // The last argument is the group number. Number 3 goes to slot 2, as slots count from zero; 17
    // is past the sixteenth and must be dropped.
    form.RowColors[0] = std::make_unique<TCondGroup>(QStringLiteral("red"), 0xFF, true, 3);
    form.RowColors[1] = std::make_unique<TCondGroup>(QStringLiteral("bad"), 0xFF, true, 17);

    // The second pass has to clear what the first one left. Otherwise the names would find
    // themselves taken, as "SUM" is above, and the totals, filter and search groups would hold two
    // items instead of one.
    for (int call = 0; call < 2; ++call) {
        SetTfInfo(table, &form);
        // The last two names belong to no column of the form; SetTfInfo adds them after the form's
        // own.
        EXPECT_EQ(Added(), (QStringList{"X_CALC2:1", "TOTAL:1", "X_CALC5:1", "_DICT_7:3", "X_CalcCondDraw:1",
                                        "X_CalcCondDrawT:1"}))
            << "call " << call;
    }
    TInternalTblInfo& working = table.WorkingTblInfo();
    const TTblField* decoding = working.TTblInfoBase::FindField("_DICT_7");
    EXPECT_EQ(decoding->Length, 10) << "the longest caption after the tab";
    EXPECT_EQ(decoding->DecodedField, "KIND");
    EXPECT_EQ(decoding->Caption, "Расшифровка");
    EXPECT_EQ(working.TTblInfoBase::FindField("X_CALC2")->CalcExpression, "SUM * 2");
    // This pointer is used again after the form is taken away at the end, so the test also counts
    // on SUM staying the same object through that call.
    const TTblField* sumField = working.TTblInfoBase::FindField("SUM");
    EXPECT_TRUE(sumField->VerifyCheck);
    EXPECT_EQ(sumField->VerifyMessage, "Нарушена истинность выражения:\nSUM > 0");
    EXPECT_EQ(sumField->UniqueCheck, 2);
    // The field refers to the form's column itself, not to a copy, so the column has to live as
    // long as the form is laid over the table.
    EXPECT_EQ(sumField->FormColumn, sum);
    EXPECT_TRUE(table.ColumnSettingsOf(*sumField).ChangeByProgram);
    EXPECT_EQ(table.AfterPostRefresh, 2);
    EXPECT_EQ(table.Totals.Count(), 1);
    EXPECT_FALSE(working.TTblInfoBase::FindField("KIND")->MayBeAbsent) << "a group-code field is always loaded";
    EXPECT_FALSE(working.TTblInfoBase::FindField("ID")->MayBeAbsent);
    // SUM has a column in the form and may still be absent; being shown is not what makes a field
    // obligatory.
    EXPECT_TRUE(working.TTblInfoBase::FindField("SUM")->MayBeAbsent);
    EXPECT_TRUE(table.Totals.RecordLoop);
    EXPECT_EQ(table.Restriction.KeyFields[0], "ID");
    EXPECT_EQ(table.Restriction.NumKeyFields, 1);
    // A fatal check, since the next line dereferences the order.
    ASSERT_NE(table.Orders.FindByName("PK_DOC", false), nullptr) << "made from the index of that name";
    EXPECT_EQ(table.Orders.FindByName("PK_DOC", false)->Caption, "По коду");
    EXPECT_NE(table.Orders.FindByName("SUM", false), nullptr);
    EXPECT_EQ(table.Orders.FindByName("IX_NONE", false), nullptr) << "name and caption differ: not added";
    EXPECT_EQ(table.Orders.Current, table.Orders.FindByName("PK_DOC", false)) << "the default order";
    EXPECT_EQ(table.SettingsSection, "TFORMS\\DOC_FORM\\");
    EXPECT_EQ(table.FilterGroup.Count(), 1);
    EXPECT_EQ(table.SearchGroup.Count(), 1);
    EXPECT_EQ(table.NewRecordProc, "NEWPROC");
    EXPECT_EQ(table.NewRecordProcQuiet, 1);
    EXPECT_EQ(table.BeforeDeleteProc, "DELPROC");
    EXPECT_TRUE(table.FromTfInfo);
    EXPECT_FALSE(table.LoadAllFields) << "only the fields present in the form are filled";
    ASSERT_NE(table.FormColorGroups[2], nullptr);
    EXPECT_EQ(table.FormColorGroups[2]->Number, 3);
    int filled = 0;
    for (const auto& slot : table.FormColorGroups)
        filled += slot ? 1 : 0;
    EXPECT_EQ(filled, 1) << "a colour-group number outside 1 to 16 takes no slot";
    // The ignored and dropped columns, the unknown order and the bad colour number all pass
    // without a message.
    EXPECT_TRUE(boxes.isEmpty());

    SetTfInfo(table, nullptr);
    EXPECT_EQ(Added(), QStringList()) << "no form: the earlier columns go";
    EXPECT_EQ(sumField->FormColumn, nullptr);
}

// The refused formula does not stop the call. The column is still added with a constant in place
// of its expression, and the user is told once.
TEST_F(TfDataSet_, AWrongColumnFormulaIsToldAndShowsQuestionMarks)
{
    // The only column, at place 0 and without a CalcName, so its field is X_CALC1.
    TTfColumn* bad = Column(1, "", "Плохая");
    bad->Formula = "SUM @ 2";
    bad->ResultType = 0;
    bad->ResultLength = 12;
    // A second description is kept beside the working one. It starts as a copy without the column,
    // so finding X_CALC1 in it later proves that the column was added to both.
    table.SavedTblInfo = std::make_unique<TTblInfo>();
    table.SavedTblInfo->Assign(info);
    SetTfInfo(table, &form);
    ASSERT_NE(table.SavedTblInfo->FindField("X_CALC1"), nullptr) << "the saved description takes the added column";
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "Таблица DOC. Мастер табличных форм | Ошибка в формуле колонки \"Плохая\".\nНеизвестное имя");
    const TTblField* field = table.WorkingTblInfo().TTblInfoBase::FindField("X_CALC1");
    EXPECT_EQ(field->CalcExpression, "\"???\"");
    EXPECT_EQ(field->FieldType, 1);
    EXPECT_EQ(field->Length, 4);
    // The change is written back to the form's column too: its length goes from 12 to 4, the same
    // as the field's.
    EXPECT_EQ(bad->ResultLength, 4);
}

// Columns computed from another table take their type from its result
// field; an unknown table ends the configuration with the catalogue's error.
TEST_F(TfDataSet_, ComputedColumnsFromTheTableCatalogue)
{
    QTemporaryDir dir;
    TTblInfo clients;
    clients.Alias = clients.TableName = "CLIENTS";
    clients.ServerType = 4;
    // NAME is the result field below, so its type 1 and length 60 are what the computed column
    // must show.
    for (auto [name, type, length] : {std::tuple{"ID", 0, 0}, std::tuple{"NAME", 1, 60}}) {
        TTblField* f = clients.Fields.Add();
        f->Alias = f->FieldName = QString::fromUtf8(name);
        f->FieldType = uint8_t(type);
        f->Length = length;
    }
    const QString dat = dir.filePath("tbl.dat");
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        clients.WriteParts(base, -1, false);
        base.Close();
    }
    // The managers are global, so one left by an earlier test is dropped before the catalogue of
    // this test is loaded.
    FreeGlobalTblMan();
    GlobalTblMan().SetUsePriorities(false);
    GlobalTblMan().SetDatFiles({{dat, 50}});
    GlobalTblMan().LoadCatalog();

    // Table forms: one over CLIENTS with a screen form, one without.
    const QString tfDat = dir.filePath("tf.dat");
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(tfDat, 512));
        base.SetVersion(86, QStringLiteral("TF"));
        for (auto [alias, screen] : {std::pair{"CL_CARD", "SF_CL"}, std::pair{"CL_LIST", ""}}) {
            TTfInfo tf;
            tf.Alias = QString::fromUtf8(alias);
            // The table is named in lower case while its alias is CLIENTS, and the card is still
            // expected to be found.
            tf.TblAlias = "clients";
            tf.ScreenForms = QString::fromUtf8(screen);
            tf.WriteParts(base, -1, false);
        }
        base.Close();
    }
    FreeGlobalTfMan();
    GlobalTfMan().AddDatFile(tfDat, 50);
    GlobalTfMan().LoadCatalog();
    // The fallback for the link: the column's own form CL_LIST has no screen form, so the form
    // named on the key field ID is taken, and HyperlinkForm becomes CL_CARD.
    table.WorkingTblInfo().TTblInfoBase::FindField("ID")->LookupForm = "CL_CARD";  // the key field's link form

    TTfColumn* name = Column(2, "", "Клиент");
    name->LookupForm = "CL_LIST";  // no screen form: not a card
    name->LookupTable = "CLIENTS";
    name->KeyFields = "ID";
    name->LookupKeyFields = "ID";
    name->LookupResultField = "NAME";
    name->CalcName = "NAME_CL";
    SetTfInfo(table, &form);
    const TTblField* field = table.WorkingTblInfo().TTblInfoBase::FindField("NAME_CL");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->ColumnKind, 2);
    EXPECT_EQ(field->FieldType, 1);
    EXPECT_EQ(field->Length, 60);
    EXPECT_EQ(field->LookupOwnKeys, "ID");
    EXPECT_EQ(field->Caption, "Клиент");
    EXPECT_EQ(table.LookupTables, QStringList{"CLIENTS"});
    EXPECT_TRUE(name->HyperlinkToCard);
    EXPECT_EQ(name->HyperlinkForm, "CL_CARD");
    EXPECT_FALSE(field->CalcByHandler);

    // In the compatibility mode a component that computes columns computes
    // this one from the value read under a hidden name.
    TTfCom com;
    // The handler does nothing; only its presence counts. CalcByHandler needs both a handler and
    // LookupCompat, so the flag is tried off and on with the same component.
    com.OnCalcFields = [](TDataSet*) {};
    form.LookupCompat = false;
    SetTfInfo(table, &form, &com);
    EXPECT_FALSE(table.WorkingTblInfo().TTblInfoBase::FindField("NAME_CL")->CalcByHandler);
    form.LookupCompat = true;
    SetTfInfo(table, &form, &com);
    EXPECT_TRUE(table.WorkingTblInfo().TTblInfoBase::FindField("NAME_CL")->CalcByHandler);

    TTfColumn* missing = Column(2, "", "Нет таблицы");
    missing->LookupTable = "NOPE";
    missing->KeyFields = "ID";
    missing->LookupKeyFields = "ID";
    // Here the key lists match, one against one, unlike the uneven column of the first test, which
    // passes without an error.
    EXPECT_THROW(SetTfInfo(table, &form), EXTableError);
    // Both managers outlive the test, while their files are deleted with dir, so they are freed
    // here.
    FreeGlobalTblMan();
    FreeGlobalTfMan();
}

}  // namespace

namespace {

// Gives the access a test has set and keeps the aliases asked for, so repeated questions can be
// counted. Level 6 and above is reported as refused, which ends in EAbort; level 4 goes on and
// marks the table read-only.
class TGivenAccess : public ITableFormAccess {
public:
    int Access = 2;
    QStringList Asked;
    int GetTableFormAccess(const QString& alias) override
    {
        Asked << alias;
        return Access;
    }
    bool ShowTableFormRefused(int access, const QString&) override { return access >= 6; }
};

}  // namespace

// The owner component: the user's access asked once per binding (a refusal
// takes nothing of the form, read-only access marks the data set), its
// start handler (which may end the call), and the data set bound to it.
TEST_F(TfDataSet_, TheOwnerComponentIsAskedOnceAndBound)
{
    TGivenAccess access;
    TServiceScope<ITableFormAccess> accessScope{&access};
    form.Conds.Add()->FieldNames = "SUM";
    Column(1, "", "Вычисляемая")->Formula = "SUM * 2";

    // The refused component asks once too, so it accounts for the first of the two entries in
    // Asked.
    TTfCom refused;
    refused.FirstConfig = true;
    access.Access = 6;
    EXPECT_THROW(SetTfInfo(table, &form, &refused), EAbort);
    EXPECT_TRUE(Added().isEmpty()) << "nothing of the form is taken";
    EXPECT_EQ(table.OwnerForm, nullptr);

    TTfCom com;
    com.FirstConfig = true;
    com.MadeAsCopy = true;
    com.NoLookupMode = true;
    int inits = 0;
    com.OnInit = [&inits](TTfCom*) { ++inits; };
    com.OnCalcFields = [](TDataSet*) {};
    access.Access = 4;
    SetTfInfo(table, &form, &com);
    // A repeated call with the same component: neither the access question nor OnInit may run
    // again.
    SetTfInfo(table, &form, &com);
    EXPECT_EQ(access.Asked, (QStringList{"DOC_FORM", "DOC_FORM"})) << "once for each binding";
    EXPECT_EQ(inits, 1);
    EXPECT_TRUE(table.RightsReadOnly);
    EXPECT_FALSE(com.NoLookupMode);
    EXPECT_TRUE(com.ServesLookupWindow);
    EXPECT_EQ(com.Table, &table);
    EXPECT_EQ(com.TfInfo, &form);
    EXPECT_EQ(table.OwnerForm, &com);
    EXPECT_TRUE(bool(table.OnCalcFields)) << "the component's calculation computes the program's columns";
    EXPECT_EQ(table.Totals.OwnFilter.Count(), 1) << "the totals' conditions are the form's";
    EXPECT_EQ(table.Totals.OwnFilter.GetItem(0)->FieldNames, "SUM");

    // A start handler that asks for the first configuration again ends the
    // call before the columns are taken.
    TXTable other;
    other.SetTblInfo(&info);
    TTfCom again;
    again.FirstConfig = true;
    // Raising the flag again inside the handler is the signal to stop. The checks below show how
    // far the call got: the component already has its table, but the table has no owner and
    // nothing of the form.
    again.OnInit = [](TTfCom* c) { c->FirstConfig = true; };
    SetTfInfo(other, &form, &again);
    EXPECT_EQ(again.Table, &other);
    EXPECT_EQ(other.OwnerForm, nullptr);
    EXPECT_FALSE(other.FromTfInfo);
}
