#include "platform/FbTestDatabase.h"

// Rows read from the server share one cell store; changed rows take cells of
// their own. Every path between the two must keep each row's values.
class DataSetRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<TFbTestDatabase>();
        db->Exec("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10))");
        for (int i = 1; i <= 4; ++i)
            db->Exec(QStringLiteral("INSERT INTO R VALUES (%1, 'n%1')").arg(i));
        q.DatabaseName = db->Alias;
        q.SetSQL("SELECT ID, NAME FROM R ORDER BY ID");
        q.CachedUpdates = true;
        q.OnUpdateRecord = [](TDataSet*, TUpdateKind, TUpdateAction& action) { action = uaApplied; };
        q.Open();
    }
    QString Names()
    {
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << QStringLiteral("%1:%2").arg(q.Fields(0)->AsInteger()).arg(q.Fields(1)->AsString());
        return out.join(u' ');
    }
    std::unique_ptr<TFbTestDatabase> db;
    TQuery q;
};

TEST_F(DataSetRows, ChangesKeepEveryRowsValuesAndCancelRestoresThem)
{
    EXPECT_EQ(Names(), "1:n1 2:n2 3:n3 4:n4");
    q.Locate("ID", {2});
    q.Edit();
    q.FieldByName("NAME")->SetValue("x2");
    EXPECT_EQ(q.FieldByName("NAME")->OldValue().toString(), "n2");
    q.Cancel();
    EXPECT_EQ(q.FieldByName("NAME")->AsString(), "n2");

    q.Edit();
    q.FieldByName("NAME")->SetValue("y2");
    q.Post();
    EXPECT_EQ(q.FieldByName("NAME")->OldValue().toString(), "n2");
    q.Locate("ID", {3});
    q.Delete();
    q.Locate("ID", {1});
    q.Insert();
    q.FieldByName("ID")->SetValue(9);
    q.FieldByName("NAME")->SetValue("new");
    q.Post();
    EXPECT_EQ(Names(), "9:new 1:n1 2:y2 4:n4");
    EXPECT_TRUE(q.Locate("NAME", {"n4"}));

    q.CancelUpdates();
    EXPECT_EQ(Names(), "1:n1 2:n2 4:n4 3:n3");

    q.Close();
    q.Open();
    EXPECT_EQ(Names(), "1:n1 2:n2 3:n3 4:n4");
    // Applied changes stay in the rows.
    q.Locate("ID", {4});
    q.Edit();
    q.FieldByName("NAME")->SetValue("z4");
    q.Post();
    q.ApplyUpdates();
    q.CommitUpdates();
    EXPECT_EQ(Names(), "1:n1 2:n2 3:n3 4:z4");
}

// Calculated fields sit behind the data fields: computed for the record
// read (also while it is edited), written only by the calculation, kept as
// objects across a reopen, and never part of a row's cells.
TEST_F(DataSetRows, CalculatedFieldsFollowTheRecordRead)
{
    int runs = 0;
    q.OnCalcFields = [&runs](TDataSet* ds) {
        ++runs;
        ds->FieldByName("TWICE")->SetValue(ds->FieldByName("ID")->AsInteger() * 2);
        ds->FieldByName("LABEL")->SetValue(ds->FieldByName("NAME")->AsString().toUpper());
    };
    q.DefineCalculatedFields({{"TWICE", ftInteger, 0}, {"LABEL", ftString, 10}});
    TField* twice = q.FieldByName("TWICE");
    ASSERT_TRUE(twice->Calculated());
    EXPECT_EQ(q.DataFieldCount(), 2);
    EXPECT_EQ(q.FieldCount(), 4);

    QStringList seen;
    for (q.First(); !q.Eof(); q.Next())
        seen << twice->AsString() + q.FieldByName("LABEL")->AsString();
    EXPECT_EQ(seen.join(u' '), "2N1 4N2 6N3 8N4");
    EXPECT_EQ(runs, 4) << "once per record, however many calculated fields are read";
    const int before = runs;
    q.Last();
    EXPECT_EQ(runs, before) << "nothing is computed until a calculated field is read";

    q.Locate("ID", {2});
    q.Edit();
    q.FieldByName("NAME")->SetValue("ab");
    EXPECT_EQ(q.FieldByName("LABEL")->AsString(), "AB") << "the edited record's values";
    EXPECT_THROW(twice->SetValue(1), EDatabaseError) << "only the calculation writes it";
    q.Cancel();
    EXPECT_EQ(q.FieldByName("LABEL")->AsString(), "N2");
    EXPECT_THROW(q.Locate("TWICE", {4}), EDatabaseError);

    q.Close();
    q.Open();
    EXPECT_EQ(q.FieldByName("TWICE"), twice) << "the same field object after a reopen";
    EXPECT_EQ(twice->AsInteger(), 2);
    q.Insert();
    EXPECT_TRUE(twice->IsNull() || twice->AsInteger() == 0);
    q.FieldByName("ID")->SetValue(7);
    q.FieldByName("NAME")->SetValue("new");
    EXPECT_EQ(twice->AsInteger(), 14);
    q.Post();
    EXPECT_EQ(Names(), "7:new 1:n1 2:n2 3:n3 4:n4");
    q.First();
    EXPECT_EQ(twice->AsInteger(), 14);
    q.CancelUpdates();
    EXPECT_EQ(twice->AsInteger(), 2) << "the changes undone: the record now current";

    // A handler that fails leaves the values empty and tells the reader.
    q.OnCalcFields = [](TDataSet*) { throw EDatabaseError(QStringLiteral("calc")); };
    q.Next();
    EXPECT_THROW(twice->Value(), EDatabaseError);
    q.OnCalcFields = nullptr;
    EXPECT_TRUE(twice->IsNull()) << "computed again on the next read";
    q.DefineCalculatedFields({});
    EXPECT_EQ(q.FindField("TWICE"), nullptr);
    EXPECT_EQ(q.FieldCount(), 2);
}

// The record filter: moves pass over the rows it rejects, counts leave them
// out, and the handler sees the row under test as the current record.
TEST_F(DataSetRows, TheRecordFilterHidesRejectedRowsFromEveryMove)
{
    int scrolls = 0;
    q.AfterScroll = [&](TDataSet*) { ++scrolls; };
    q.SetFilterHandler([](TDataSet* ds) { return ds->FieldByName("ID")->AsInteger() % 2 == 0; });
    EXPECT_EQ(Names(), "1:n1 2:n2 3:n3 4:n4") << "a handler alone filters nothing";
    scrolls = 0;
    q.SetFiltered(true);
    EXPECT_EQ(scrolls, 1) << "only the move to the first row kept scrolls";
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(Names(), "2:n2 4:n4");
    q.Last();
    EXPECT_EQ(q.FieldByName("ID")->AsInteger(), 4);
    q.Prior();
    EXPECT_EQ(q.FieldByName("ID")->AsInteger(), 2);
    q.Prior();
    EXPECT_TRUE(q.Bof());
    EXPECT_FALSE(q.Locate("ID", {3})) << "a hidden row cannot be located";
    EXPECT_TRUE(q.Locate("ID", {4}));
    q.Delete();
    EXPECT_EQ(q.FieldByName("ID")->AsInteger(), 2) << "after the last kept row went, the one before it";
    q.SetFilterHandler([](TDataSet* ds) { return ds->FieldByName("ID")->AsInteger() > 5; });
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Eof() && q.Bof());
    q.SetFiltered(false);
    EXPECT_EQ(Names(), "1:n1 2:n2 3:n3");
    q.SetFiltered(true);
    q.Close();
    q.Open();
    EXPECT_TRUE(q.IsEmpty()) << "a reopened data set is filtered as it opens";
}

// The record filter looks at each row through the fields: a calculated
// field gives the value of the row under test, not of the current one.
TEST_F(DataSetRows, TheRecordFilterSeesTheCalculatedValuesOfEachRow)
{
    q.OnCalcFields = [](TDataSet* ds) { ds->FieldByName("TWICE")->SetValue(ds->FieldByName("ID")->AsInteger() * 2); };
    q.DefineCalculatedFields({{"TWICE", ftInteger, 0}});
    EXPECT_EQ(q.FieldByName("TWICE")->AsInteger(), 2);
    q.SetFilterHandler([](TDataSet* ds) { return ds->FieldByName("TWICE")->AsInteger() > 4; });
    q.SetFiltered(true);
    EXPECT_EQ(Names(), "3:n3 4:n4");
    EXPECT_EQ(q.FieldByName("TWICE")->AsInteger(), 8) << "after the walk: the current record's";
}

// Each apply sends the changes posted since the last one, in the order of
// the rows, every row once; a failed apply keeps the rows it did not send.
TEST_F(DataSetRows, ApplySendsWhatWasPostedSinceTheLastCommit)
{
    QStringList sent;
    int failId = 0;
    q.OnUpdateRecord = [&](TDataSet* ds, TUpdateKind kind, TUpdateAction& action) {
        const int id = ds->Fields(0)->AsInteger();
        sent << QStringLiteral("%1%2").arg(QChar("mid"[kind])).arg(id);
        action = id == failId ? uaFail : uaApplied;
    };
    auto edit = [&](int id, const QString& name) {
        ASSERT_TRUE(q.Locate("ID", {id}));
        q.Edit();
        q.FieldByName("NAME")->SetValue(name);
        q.Post();
    };
    auto apply = [&] {
        sent.clear();
        q.ApplyUpdates();
        q.CommitUpdates();
        return sent.join(u' ');
    };

    edit(3, "a3");
    q.Locate("ID", {1});
    q.Insert();
    q.FieldByName("ID")->SetValue(9);
    q.Post();
    q.Append();
    q.FieldByName("ID")->SetValue(7);
    q.Post();
    edit(9, "b9");  // still one insert
    edit(3, "c3");  // still one change
    q.Locate("ID", {2});
    q.Delete();
    edit(4, "a4");
    q.Locate("ID", {4});
    q.Delete();  // a changed row deleted: only the delete goes
    q.Append();
    q.FieldByName("ID")->SetValue(8);
    q.Post();
    q.Delete();  // an inserted row deleted: nothing goes
    EXPECT_TRUE(q.UpdatesPending());
    EXPECT_EQ(apply(), "d2 d4 i9 m3 i7");
    EXPECT_FALSE(q.UpdatesPending());
    EXPECT_EQ(Names(), "9:b9 1:n1 3:c3 7:");

    edit(1, "x1");
    EXPECT_EQ(apply(), "m1");
    EXPECT_EQ(apply(), "");

    // A failure stops the apply; what went before it is not sent again.
    edit(7, "y7");
    edit(1, "y1");
    edit(9, "y9");
    failId = 1;
    sent.clear();
    EXPECT_THROW(q.ApplyUpdates(), EDatabaseError);
    EXPECT_EQ(sent.join(u' '), "m9 m1");
    EXPECT_TRUE(q.UpdatesPending());
    failId = 0;
    EXPECT_EQ(apply(), "m1 m7");
    EXPECT_FALSE(q.UpdatesPending());

    // Forgotten without an apply: nothing goes later.
    edit(3, "z3");
    q.CommitUpdates();
    EXPECT_FALSE(q.UpdatesPending());
    EXPECT_EQ(apply(), "");
    EXPECT_EQ(Names(), "9:y9 1:y1 3:z3 7:y7");
}

// The events around an edit, a delete and a new record, and what an error
// event's action makes of a failed post or delete: the error, a silent
// abort, or another try.
TEST_F(DataSetRows, ChangeEventsAndTheActionsOfErrorEvents)
{
    QStringList seen;
    q.BeforeEdit = [&seen](TDataSet*) { seen << "before edit"; };
    q.BeforeDelete = [&seen](TDataSet*) { seen << "before delete"; };
    q.AfterDelete = [&seen](TDataSet*) { seen << "after delete"; };
    q.OnNewRecord = [&seen](TDataSet* ds) {
        seen << "new record";
        ds->FieldByName("NAME")->SetValue("def");
    };
    q.Locate("ID", {2});
    q.Edit();
    q.Cancel();
    q.Append();
    EXPECT_EQ(q.FieldByName("NAME")->AsString(), "def");
    q.Cancel();
    q.Delete();
    EXPECT_EQ(seen, (QStringList{"before edit", "new record", "before delete", "after delete"}));

    q.CachedUpdates = false;
    int failures = 0;
    q.OnUpdateRecord = [&failures](TDataSet*, TUpdateKind, TUpdateAction& action) {
        action = failures-- > 0 ? uaFail : uaApplied;
    };
    const struct {
        TDataAction action;
        bool raises;
        bool aborts;
        bool done;
    } cases[] = {
        {TDataAction::Fail, true, false, false},
        {TDataAction::Abort, true, true, false},
        {TDataAction::Retry, false, false, true},
    };
    for (const auto& c : cases) {
        int errors = 0;
        auto handler = [&errors, &c](TDataSet*, const EDatabaseError&, TDataAction& action) {
            ++errors;
            action = c.action;
        };
        q.OnPostError = handler;
        q.OnDeleteError = handler;
        // A post.
        q.Locate("ID", {1});
        q.Edit();
        q.FieldByName("NAME")->SetValue("p");
        failures = 1;
        bool raised = false, aborted = false;
        try {
            q.Post();
        } catch (const EAbort&) {
            raised = aborted = true;
        } catch (const EDatabaseError&) {
            raised = true;
        }
        EXPECT_EQ(raised, c.raises) << int(c.action);
        EXPECT_EQ(aborted, c.aborts) << int(c.action);
        EXPECT_EQ(q.State() == dsBrowse, c.done) << int(c.action);
        EXPECT_EQ(errors, 1);
        q.Cancel();
        // A delete.
        const int rows = q.RecordCount();
        failures = 1;
        raised = aborted = false;
        try {
            q.Delete();
        } catch (const EAbort&) {
            raised = aborted = true;
        } catch (const EDatabaseError&) {
            raised = true;
        }
        EXPECT_EQ(raised, c.raises) << int(c.action);
        EXPECT_EQ(aborted, c.aborts) << int(c.action);
        EXPECT_EQ(q.RecordCount(), c.done ? rows - 1 : rows) << int(c.action);
        EXPECT_EQ(errors, 2);
    }
}

// Fields and parameters are found without regard to case, Cyrillic names
// included; a name longer, shorter or padded is another name.
TEST_F(DataSetRows, NamesAreFoundWithoutRegardToCaseOnly)
{
    TQuery named;
    named.DatabaseName = db->Alias;
    named.SetSQL(QStringLiteral("SELECT ID, NAME AS \"Имя\", NAME AS \"ИмяX\" FROM R WHERE ID = :Ключ"));
    named.ParamByName(QStringLiteral("ключ"))->SetValue(2);
    named.Open();
    const struct {
        const char* Wanted;
        const char* Found;  // null: none
    } cases[] = {
        {"ID", "ID"},   {"id", "ID"},      {"iD", "ID"},       {"имя", "Имя"}, {"ИМЯ", "Имя"},
        {"имяx", "ИмяX"}, {"ИМЯ ", nullptr}, {"ИМ", nullptr},   {"I", nullptr}, {"IDX", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const TField* f = named.FindField(QString::fromUtf8(c.Wanted));
        SCOPED_TRACE(c.Wanted);
        if (!c.Found) {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->FieldName(), QString::fromUtf8(c.Found));
    }
    EXPECT_EQ(named.FieldByName(QStringLiteral("иМЯ"))->AsString(), "n2");
    EXPECT_NE(named.Params().FindParam(QStringLiteral("КЛЮЧ")), nullptr);
    EXPECT_EQ(named.Params().FindParam(QStringLiteral("КЛЮЧИ")), nullptr);
    EXPECT_NE(TSession::Default().FindDatabase(db->Alias.toLower()), nullptr);
    EXPECT_EQ(TSession::Default().FindDatabase(db->Alias + u'X'), nullptr);
}
