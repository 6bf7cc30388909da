// A form's fields for choosers and captions: the table's fields, then the
// calculated and computed columns asked for, each name once.
#include "tableforms/LookupTfMan.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"

#include <gtest/gtest.h>

namespace {

// Adds one column to the form's own list and fills it. The field name may be empty: a calculated
// column then goes by the name GetColumnName gives it. The length 12 reappears in the field built
// from the column.
TTfColumn* Column(TTfInfo& form, uint8_t kind, const char* field, const char* title)
{
    TTfColumn* c = form.Columns.Add();
    c->ColumnKind = kind;
    c->FieldName = field;
    c->Title = title;
    c->ResultType = 0;
    c->ResultLength = 12;
    return c;
}

QStringList Names(const TTblInfo& info)
{
    QStringList names;
    for (const auto& f : info.Fields)
        names << f->FieldName + "/" + f->Caption;
    return names;
}

TEST(LookupTfMan, CalculatedAndComputedColumnsJoinTheTable)
{
    TTblInfo table;
    table.Alias = "GOODS";
    for (const char* name : {"ID", "NAME"}) {
        TTblField* f = table.Fields.Add();
        f->FieldName = f->Alias = name;
        f->Caption = QStringLiteral("Поле ") + name;
    }
    TTfInfo form;
    form.TblAlias = "GOODS";
    // One column of each kind: 1 is admitted by the first flag of Build, 2 by the second, 3 by
    // neither, and kind 0 repeats a field the table already has.
    Column(form, 0, "NAME", "Наименование");
    TTfColumn* sum = Column(form, 1, "", "Сумма");
    Column(form, 2, "GRP_NAME", "Группа");
    Column(form, 3, "", "Расшифровка");

    struct TCase {
        bool Calculated, Lookups;
        int Added;
        const char* Why;
    };
    for (const TCase& c : {TCase{false, false, 0, "the table alone"}, TCase{true, false, 1, "calculated only"},
                           TCase{false, true, 1, "computed only"}, TCase{true, true, 2, "both"}}) {
        SCOPED_TRACE(c.Why);
        TLookupTfMan man;
        man.Build(form, &table, c.Calculated, c.Lookups);
        EXPECT_EQ(man.Info.Fields.Count(), 2 + c.Added);
    }
    TLookupTfMan man;
    man.BuildWithCalculated(form, &table);
    // The table's ID and NAME hold places 0 and 1, so the calculated column comes at 2.
    const TTblField* added = man.Info.Fields.GetItem(2);
    EXPECT_EQ(added->FieldName, sum->GetColumnName(1));
    EXPECT_EQ(added->Caption, "Сумма");
    EXPECT_EQ(added->Length, 12);
    EXPECT_EQ(added->ColumnKind, 1);

    QString caption;
    EXPECT_TRUE(GetTfFieldCaption(nullptr, "NAME", caption, nullptr, &table));
    EXPECT_EQ(caption, "Поле NAME");
    EXPECT_FALSE(GetTfFieldCaption(nullptr, "NOPE", caption, nullptr, &table));
    // A failed lookup still overwrites the caption, so the text of the previous call does not
    // survive.
    EXPECT_EQ(caption, "???");
    (void)Names;
}

}  // namespace
