// Scopes of record fields: typed names of described fields and form
// columns, constants of a query's current row, and the value types of the
// type codes of stored queries.
#include "../platform/FbTestDatabase.h"

#include "configbase/TfInfoBase.h"
#include "evaluator/EvIds.h"
#include "evaluator/RecordScopes.h"
#include "tables/TblInfo.h"

namespace {

TTblField* AddField(TTblInfo& info, const char* alias, const char* name, uint8_t type, uint8_t subType = 0)
{
    TTblField* f = info.Fields.Add();
    f->Alias = QString::fromUtf8(alias);
    f->FieldName = QString::fromUtf8(name);
    f->Caption = f->Alias + " caption";
    f->FieldType = type;
    f->SubType = subType;
    return f;
}

// No scope counts as no names, so a null pointer shows as an empty list. The result is sorted, so
// the order within a scope is not tested.
QStringList Names(TEvIds* scope)
{
    QStringList names;
    if (!scope)
        return names;
    scope->FirstId();  // rewinds without consuming
    while (TEvId* id = scope->NextId())
        names << id->GetName().GetText();
    names.sort();
    return names;
}

TEST(RecordScopes, ValueTypesOfTypeCodes)
{
    struct TCase {
        int Code;
        bool AsNumber;
        int Type;
    };
    // Code 4 is tried both ways: it gives 8 without the flag and 0 with it, while code 7 gives 7
    // even with the flag. The code 255 falls to 7 as well.
    for (const TCase& c : {TCase{0, false, 0}, TCase{1, false, 1}, TCase{2, false, 2}, TCase{3, false, 3},
                           TCase{4, false, 8}, TCase{4, true, 0}, TCase{5, false, 0}, TCase{6, false, 9},
                           TCase{255, false, 7}, TCase{7, true, 7}})
        EXPECT_EQ(ValueTypeOfTblFieldType(c.Code, c.AsNumber), c.Type) << c.Code << c.AsNumber;
}

TEST(RecordScopes, DescribedFieldsAndFormColumns)
{
    TTblInfo info;
    info.Alias = "DOC";
    info.Caption = "Документ";
    AddField(info, "SUM", "SUM_N", 0);
    AddField(info, "NAME", "NAME_C", 1);
    AddField(info, "DAT", "DAT_D", 2);
    // Names are built from the table's alias and the field's alias, not its column name: SUM_N
    // appears as DOC.SUM. With the flag set, just the field of type 0 remains.
    EXPECT_EQ(Names(MakeTableFieldScope(info, false, 3).get()), (QStringList{"DOC.DAT", "DOC.NAME", "DOC.SUM"}));
    EXPECT_EQ(Names(MakeTableFieldScope(info, true, 3).get()), (QStringList{"DOC.SUM"}));

    TTfInfoBase form;
    form.Caption = "Форма";
    // A plain column is matched with info by its field name, so NAME_C is offered as DOC.NAME. A
    // calculated one, kind 1, brings its own name, and its result type 0 keeps it in the scope
    // made with the flag set.
    TTfColumn* plain = form.Columns.Add();
    plain->FieldName = "NAME_C";
    TTfColumn* calc = form.Columns.Add();
    calc->ColumnKind = 1;
    calc->CalcName = "TOTAL";
    calc->ResultType = 0;
    const auto columns = MakeTfColumnScope(form, info, false, 2);
    EXPECT_EQ(Names(columns.get()), (QStringList{"DOC.NAME", "DOC.TOTAL"}));
    EXPECT_EQ(Names(MakeTfColumnScope(form, info, true, 2).get()), (QStringList{"DOC.TOTAL"}));

    TTblInfo binary;
    binary.Alias = "B";
    AddField(binary, "PIC", "PIC", 4);
    EXPECT_EQ(MakeTableFieldScope(binary, false, 0), nullptr) << "binary fields only: no scope";
}

TEST(RecordScopes, ConstantsOfTheCurrentRow)
{
    TFbTestDatabase db{QStringLiteral("SCOPEDB")};
    db.Exec("CREATE TABLE R (SUM_N INTEGER, NAME_C VARCHAR(10), PIC BLOB)");
    db.Exec("INSERT INTO R VALUES (7, 'x', NULL)");
    TQuery q;
    q.DatabaseName = "SCOPEDB";
    q.SetSQL("SELECT SUM_N, NAME_C, PIC, NAME_C AS NAME FROM R");
    q.Open();
    // The BLOB column gets no constant, and without a description the bare column names are used.
    EXPECT_EQ(Names(MakeFieldConstScope(q, nullptr, false).get()), (QStringList{"NAME", "NAME_C", "SUM_N"}));
    EXPECT_EQ(Names(MakeFieldConstScope(q, nullptr, true).get()), (QStringList{"SUM_N"}));
    TTblInfo info;
    info.Alias = "DOC";
    AddField(info, "SUM", "SUM_N", 0);
    AddField(info, "NAME", "NAME_C", 1);
    // NAME is the alias of NAME_C: the second field of that key is left out.
    const auto scope = MakeFieldConstScope(q, &info, false);
    // With a description the table's alias is put before the column name, giving DOC.SUM_N, unlike
    // the DOC.SUM of MakeTableFieldScope. A formula written for one scope does not find its names
    // in the other.
    EXPECT_EQ(Names(scope.get()), (QStringList{"DOC.NAME_C", "DOC.SUM_N"}));
    TEvId* sum = scope->FindId(TEvSId("DOC.SUM_N"));
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(static_cast<TEvIdConst*>(sum)->GetValue().AsFloat(), 7.0);
}

}  // namespace
