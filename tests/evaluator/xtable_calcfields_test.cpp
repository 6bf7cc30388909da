// The columns a table form adds, as the table data set builds them on a real
// embedded Firebird: calculated columns through the data set's one
// evaluator, decodings of a value list, the colouring masks, the check
// formula through the same evaluator, and the columns left out of loading.
#include "../database/CheckedLogonUsers.h"
#include "../platform/FbTestDatabase.h"

#include "common/DatabaseConnectSave.h"
#include "common/MessageBox.h"
#include "configbase/TfInfoBase.h"
#include "database/AliasMan.h"
#include "database/XTableRecord.h"
#include "evaluator/DataSetFormulas.h"
#include "evaluator/Evaluate.h"
#include "filters/FilterText.h"
#include "tables/XTable.h"
#include "tables/XTableChecks.h"

#include <QCoreApplication>

#include <functional>
#include <memory>

namespace {

// Builds a small DOC table in a real database, describes it to a TXTable, adds columns that the
// table itself lacks and reads them back record by record. The kind each added column was given is
// returned here unchanged, so a test decides by a number how the data set treats it. Formula
// failures on a record are queued and shown as message boxes only when the event loop runs, so
// tests call processEvents before counting them. A presenter collects the boxes and answers them
// in place of a user.
class TCalcFieldKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
};

class XTableCalcFields_ : public ::testing::Test {
protected:
    XTableCalcFields_()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        RegisterDataSetFormulas();
        Db.Exec("CREATE TABLE DOC (ID INTEGER NOT NULL PRIMARY KEY, KIND VARCHAR(2), SUMMA INTEGER, NOTE VARCHAR(20))");
        Db.Exec("INSERT INTO DOC VALUES (1, '1', 21, 'a')");
        // The zero makes a division by SUMMA fail on this record alone.
        Db.Exec("INSERT INTO DOC VALUES (2, '2', 0, 'b')");
        // KIND 9 is missing from the value lists used below, so its decoding has no caption to
        // give.
        Db.Exec("INSERT INTO DOC VALUES (3, '9', 5, 'c')");
        info.Alias = info.TableName = "DOC";
        info.DbAlias = "FDB";
        info.ServerType = 4;
        for (auto [name, type] : {std::pair{"ID", 0}, std::pair{"KIND", 1}, std::pair{"SUMMA", 0},
                                  std::pair{"NOTE", 1}}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = QString::fromUtf8(name);
            f->FieldType = uint8_t(type);
        }
        // Names the key that failure messages use to point at a record, and keeps ID loaded even
        // when no form column shows it.
        TTblIndex* key = info.Indexes.Add();
        key->KeyFields = "ID";
        key->Primary = true;
    }
    ~XTableCalcFields_() override
    {
        // Closed by hand, because this body runs before the members are destroyed and the table
        // must not be open when the formula support and the logon map go.
        table.Close();
        ReleaseDataSetFormulas();
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }
    // Adds to the data set's working description, so call it after SetTblInfo and before Open.
    // Kind 1 is a calculated column, with the formula as its expression or an empty one if the
    // program fills it. Kind 3 is a decoding, whose expression is the value list and whose
    // DecodedField the caller sets.
    TTblField* Added(const char* name, uint8_t kind, uint8_t type, const QString& expression, TXTable* to = nullptr)
    {
        TTblField* f = (to ? to : &table)->WorkingTblInfo().Fields.Add();
        f->Alias = f->FieldName = QString::fromUtf8(name);
        f->ColumnKind = kind;
        f->Described = false;
        f->FieldType = type;
        f->Length = 20;
        f->CalcExpression = expression;
        return f;
    }
    // Walks every record, which also sets off the failures of each one, and leaves the data set
    // past its last record. Call First before reading or editing a particular record.
    QString Column(const char* name, TXTable* of = nullptr)
    {
        TXTable& t = of ? *of : table;
        QStringList values;
        for (t.First(); !t.Eof(); t.Next())
            values << t.FieldByName(QString::fromUtf8(name))->AsString();
        return values.join(u'|');
    }

    // The order of the members matters: each service stands before the scope that installs it, and
    // the table comes last. It is therefore destroyed first, while the services, the database and
    // its description still exist.
    TCalcFieldKinds kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TFbTestDatabase Db{QStringLiteral("FDB")};
    QStringList boxes;
    // "caption|flags" of every box.
    QStringList looks;
    // The answers in turn; OK once they run out.
    QList<int> answers;
    // What happens while a box is up, as the event loop under it would.
    std::function<void()> whileShown;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        // The modality bit is taken out, so the expected looks name only the buttons and the icon.
        looks << r.caption + '|' + QString::number(r.flags & ~MB_TASKMODAL);
        // Runs after the box has been noted, so a box is counted even if the hook destroys the
        // data set that raised it.
        if (whileShown)
            whileShown();
        return answers.isEmpty() ? IDOK : answers.takeFirst();
    }};
    TTblInfo info;
    TXTable table;
};

TEST_F(XTableCalcFields_, CalculatedAndDecodingColumnsFollowTheRecord)
{
    table.SetTblInfo(&info);
    TTblField* kind = table.WorkingTblInfo().TTblInfoBase::FindField("KIND");
    kind->HasValueList = true;
    // One line per value: the stored value, a tab, then the caption.
    kind->ValueList = "1\tприход\r\n2\tрасход";
    Added("X_CALC2", 1, 0, "SUMMA * 2");
    Added("TEXTED", 1, 1, "NOTE + '!'");
    Added("RATIO", 1, 0, "100 / SUMMA");
    // An empty expression leaves the column to the OnCalcFields handler.
    Added("BYHAND", 1, 0, "");
    TTblField* dict = Added("_DICT_5", 3, 1, kind->ValueList);
    dict->DecodedField = "KIND";
    // Has neither a formula nor a value from the handler, yet it reads as 0 on every record and
    // not as empty.
    Added("X_CalcCondDraw", 1, 0, "");
    int byHand = 0;
    table.OnCalcFields = [&byHand](TDataSet* ds) {
        ++byHand;
        ds->FieldByName("BYHAND")->SetValue(7);
    };
    table.Open();

    ASSERT_NE(table.Evaluator, nullptr) << "one evaluator per data set, made for the formulas";
    // Six columns were added, but the two without an expression are not in this list.
    EXPECT_EQ(table.CalcFields.size(), 4u) << "three formulas and the decoding";
    EXPECT_EQ(Column("X_CALC2"), "42|0|10");
    EXPECT_EQ(Column("TEXTED"), "a!|b!|c!");
    EXPECT_EQ(Column("_DICT_5"), "приход|расход|") << "a value without a caption decodes to nothing";
    const QStringList ratio = Column("RATIO").split(u'|');
    // The records divide 100 by 21, 0 and 5. The first quotient is a long fraction and is not
    // compared; the second fails and the third is 20.
    EXPECT_EQ(ratio.value(1), "") << "a formula failing on a record leaves it empty";
    EXPECT_EQ(ratio.value(2), "20") << "the records after it get theirs";
    EXPECT_EQ(Column("BYHAND"), "7|7|7") << "columns computed by the program take the handler's values";
    EXPECT_EQ(Column("X_CalcCondDraw"), "0|0|0");
    EXPECT_TRUE(boxes.isEmpty()) << "told from the event loop, not in the middle of a calculation";
    // Lets the queued failure be shown; until then nothing has reached the presenter.
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
    // Where it failed (the column and the record, by their names when they
    // have no captions) and the evaluator's words.
    EXPECT_EQ(boxes[0], "Ошибка в вычисляемой колонке 'RATIO', запись ID = 2:\nДеление на ноль");
    EXPECT_EQ(looks[0], "Таблица DOC. " + QCoreApplication::applicationName() + '|' +
                            QString::number(MB_OKCANCEL | MB_ICONHAND));
    Column("RATIO");
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.size(), 1) << "a record is told of once";

    TField* twice = table.FieldByName("X_CALC2");
    EXPECT_TRUE(twice->Calculated());
    // The field and its description lead to each other, and both directions are checked.
    EXPECT_EQ(table.GetTblField(twice), table.WorkingTblInfo().TTblInfoBase::FindField("X_CALC2"));
    EXPECT_EQ(table.WorkingTblInfo().TTblInfoBase::FindField("X_CALC2")->DataField, twice);
    table.First();
    table.Edit();
    table.FieldByName("SUMMA")->SetValue(4);
    table.FieldByName("KIND")->SetValue("2");
    // Recalculated from the edit buffer before Post: 4 * 2 = 8, with 21 still in the database.
    EXPECT_EQ(twice->AsInteger(), 8) << "the record being edited";
    EXPECT_EQ(table.FieldByName("_DICT_5")->AsString(), "расход");
    table.Post();
    // Read by a separate query, so it shows what was really written.
    EXPECT_EQ(Db.Scalar("SELECT SUMMA FROM DOC WHERE ID = 1").toInt(), 4) << "only the table's columns are written";

    table.Close();
    table.Open();
    // The same object, not just an equal one, so a pointer taken before Close stays good after the
    // next Open.
    EXPECT_EQ(table.FieldByName("X_CALC2"), twice) << "the field lives across a reopen";
    EXPECT_EQ(twice->AsInteger(), 8);
}

// Every record failing: one box per record, one after another, and Cancel
// in one of them keeps the rest quiet.
TEST_F(XTableCalcFields_, RecordsFailingOneAfterAnotherUntilCancel)
{
    // Adds 197 records with a zero SUMMA; together with record 2 that makes 198 failures.
    for (int id = 4; id <= 200; ++id)
        Db.Exec(QStringLiteral("INSERT INTO DOC VALUES (%1, '1', 0, 'z')").arg(id));
    table.SetTblInfo(&info);
    Added("RATIO", 1, 0, "100 / SUMMA");
    Added("TWICE", 1, 0, "SUMMA * 2");
    table.Open();
    Column("RATIO");
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.size(), 198) << "one for each failing record";
    EXPECT_TRUE(Column("TWICE").startsWith("42|0|10|0|0|")) << "the other column goes on";

    table.Close();
    boxes.clear();
    // All 198 records fail again after the reopen. The first box is answered with OK and the
    // second with Cancel, so the count stops at 2.
    answers = {IDOK, IDCANCEL};
    table.Open();
    Column("RATIO");
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.size(), 2) << "read again, told again, until Cancel";
    Column("RATIO");
    table.Close();
    // A further reopen shows that Cancel lasts beyond the opening it was given in.
    table.Open();
    Column("RATIO");
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.size(), 2) << "quiet from then on";
}

// The data set destroyed while its box is up (its window closed by a
// procedure, the close queued before the box): the failures still waiting
// go with it, and nothing of it is touched after the box.
TEST_F(XTableCalcFields_, ADataSetDestroyedWhileItsBoxIsUp)
{
    // With record 2 these make four failing records, so three failures are still waiting when the
    // first box is up.
    for (int id = 4; id <= 6; ++id)
        Db.Exec(QStringLiteral("INSERT INTO DOC VALUES (%1, '1', 0, 'z')").arg(id));
    // Held by pointer and not taken from the fixture, because it has to be destroyed in the middle
    // of the test.
    auto doomed = std::make_unique<TXTable>();
    doomed->SetTblInfo(&info);
    Added("RATIO", 1, 0, "100 / SUMMA", doomed.get());
    doomed->Open();
    Column("RATIO", doomed.get());
    // Runs inside the presenter, so the data set is gone before the code that showed the box gets
    // its answer.
    whileShown = [&] { doomed.reset(); };
    QCoreApplication::processEvents();
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
}

TEST_F(XTableCalcFields_, ACalculatedColumnWithoutResultTypeFailsTheOpen)
{
    table.SetTblInfo(&info);
    // Type 255 stands for a column whose result type was never set.
    TTblField* calc = Added("X_CALC1", 1, 255, "SUMMA + 1");
    // The message names the column by its caption when it has one, not by its field name.
    calc->Caption = "Итог";
    try {
        table.Open();
        FAIL() << "opened";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Ошибка в описании вычисляемой колонки\n'Итог':\nдля колонки не указан тип результата");
    }
    EXPECT_FALSE(table.Active());
}

TEST_F(XTableCalcFields_, TheCheckFormulaRunsThroughTheDataSetsEvaluator)
{
    // The rule is set in the description before SetTblInfo hands it to the table.
    info.TTblInfoBase::FindField("SUMMA")->VerifyCheck = true;
    info.TTblInfoBase::FindField("SUMMA")->VerifyExpr = "SUMMA < 100";
    info.TTblInfoBase::FindField("SUMMA")->VerifyMessage = "Слишком много";
    table.SetTblInfo(&info);
    table.Open();
    // No calculated column was added, so here the evaluator exists for the check formula alone.
    ASSERT_NE(table.Evaluator, nullptr);
    table.Edit();
    table.FieldByName("SUMMA")->SetValue(50);
    try {
        // The formula is checked as the value is set, not at Post: 500 is not below 100, so the
        // field keeps the 50 accepted before it.
        table.FieldByName("SUMMA")->SetValue(500);
        FAIL() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Слишком много");
    }
    EXPECT_EQ(table.FieldByName("SUMMA")->AsInteger(), 50);
    // Drops the edit, so the accepted 50 is not written either.
    table.Cancel();
}

// A form that loads only its own columns leaves out the others, never a
// key, a column it shows, the decoded column of a decoding, nor one the
// filter or the filter text uses.
TEST_F(XTableCalcFields_, ColumnsTheFormDoesNotShowAreLeftOutOfLoading)
{
    table.SetTblInfo(&info);
    // Both settings are needed for columns to be left out: the data set belongs to a form, and
    // that form does not ask for all of them.
    table.FromTfInfo = true;
    table.LoadAllFields = false;
    TTfColumn shown;
    // A linked form column is what marks SUMMA as shown.
    table.WorkingTblInfo().TTblInfoBase::FindField("SUMMA")->FormColumn = &shown;
    TTblField* dict = Added("_DICT_5", 3, 1, "1\tприход");
    dict->DecodedField = "KIND";
    table.Open();
    // ID stays as the key, SUMMA because it is shown and KIND because the decoding reads it, which
    // leaves only NOTE.
    EXPECT_EQ(table.DeferredFields, QStringList{"NOTE"});
    EXPECT_TRUE(table.SQLText().contains("CAST")) << "selected as a typed NULL: " << table.SQLText().toStdString();
    EXPECT_EQ(table.FieldByName("SUMMA")->AsInteger(), 21);
    EXPECT_EQ(table.FieldByName("_DICT_5")->AsString(), "приход");

    // A filter text naming it, as a procedure sets it: the rows are read
    // again with the column, and so at every open while the text names it.
    SetDataSetFilter(table, "NOTE = 'b' OR [NOTE] = 'c'");
    table.SetClientFilter(true);
    EXPECT_EQ(Column("ID"), "2|3");
    // Filtering on NOTE needs its real values, so it has been loaded and is no longer deferred.
    EXPECT_TRUE(table.DeferredFields.isEmpty());
    table.Close();
    table.Open();
    EXPECT_EQ(Column("ID"), "2|3") << "the text in force at the open";
    // At this open NOTE is selected as itself from the start, without the typed NULL.
    EXPECT_FALSE(table.SQLText().contains("CAST")) << table.SQLText().toStdString();
    SetDataSetFilter(table, "");
    table.SetClientFilter(false);
    table.Close();

    table.ForgetDeferredField("");
    // No value is given for the condition, because only the list of deferred columns is checked
    // and not the rows it finds.
    TCondItem* item = table.FilterGroup.Add();
    item->FieldNames = "NOTE";
    item->Operator = 0;  // equal
    table.FilterActive = true;
    table.Open();
    EXPECT_TRUE(table.DeferredFields.isEmpty()) << "the filter's column is loaded";
    table.Close();
    table.FilterActive = false;
    // Turned on with the filter off, so it is this setting alone that brings NOTE in.
    table.LoadAllFields = true;
    table.Open();
    EXPECT_TRUE(table.DeferredFields.isEmpty());
    EXPECT_EQ(table.FieldByName("NOTE")->AsString(), "a");
}

}  // namespace

namespace {

// The table's own formula services through the lent evaluator, and the
// calculated field each description type gives.
TEST_F(XTableCalcFields_, FormulasOfTheTableAndCalculatedFieldsByType)
{
    table.SetTblInfo(&info);
    table.Open();
    TEvaluate evaluator(QStringLiteral("SUMMA * 2"), 0x12, false);
    // The table lends its fields to an evaluator made outside it, and the current record is the
    // first: 21 * 2 = 42.
    EXPECT_TRUE(table.PrepareExpression(&evaluator, true));
    EXPECT_EQ(evaluator.GetResult().AsFloat(), 42.0);
    TEvaluate noFields(QStringLiteral("SUMMA * 2"), 0x12, false);
    // SUMMA is unknown without them, so the call fails. Its box appears at once, with no need to
    // run the event loop, unlike the failures of calculated columns.
    EXPECT_FALSE(table.PrepareExpression(&noFields, false)) << "without the data set's fields";
    EXPECT_EQ(boxes.size(), 1) << "the evaluation error is shown";
    // The quotient is 10.5, and the integer result is 10.
    EXPECT_EQ(table.EvaluateInteger("SUMMA / 2"), 10);
    // A text result cannot be an integer: the call gives -1 and shows a box that quotes the
    // expression.
    EXPECT_EQ(table.EvaluateInteger("NOTE"), -1);
    EXPECT_TRUE(boxes.last().contains("Неверный тип выражения:\n'NOTE'"));
    table.Close();

    struct TCase {
        uint8_t Type;
        TFieldType Expected;
        int Size;
    };
    // Every description has a length of 12, but only the text field takes it as its size; the
    // others report 0.
    for (const TCase& c : {TCase{0, ftFloat, 0}, TCase{1, ftString, 12}, TCase{2, ftDate, 0}, TCase{3, ftBoolean, 0},
                           TCase{4, ftUnknown, 0}}) {
        TTblField described;
        described.FieldName = QStringLiteral("C%1").arg(c.Type);
        described.FieldType = c.Type;
        described.Length = 12;
        TField* made = CreateCalculatedField(&table, described);
        if (c.Expected == ftUnknown) {
            EXPECT_EQ(made, nullptr) << "no calculated field for a special type";
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->Calculated());
        EXPECT_EQ(made->DataType(), c.Expected);
        EXPECT_EQ(made->Size(), c.Size);
        // A second call for the same description returns the field already made and does not add
        // another.
        EXPECT_EQ(CreateCalculatedField(&table, described), made) << "made once";
    }
}

}  // namespace
