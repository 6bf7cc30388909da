// Table description records: stored form, keys and order, a lossless round
// trip, raw stored bytes, and the small operations on fields and indexes.
#include "FacadeTestUtil.h"

#include "common/SysUtils.h"
#include "configbase/TblInfoBase.h"

namespace {

// Every stored member away from its default, so that a member the reader
// forgets shows up as a difference.
void FillField(TTblField& f, const QString& alias, int k)
{
    // The argument k reaches only Length: the three fields of FillTable get 16, 17 and 18. A
    // member newly added to the stored record needs a line here, or the round trip below cannot
    // notice its loss.
    f.Alias = alias;
    f.MemoFlag = true;
    f.Caption = QStringLiteral("Поле ") + alias;
    f.FieldName = alias + "_F";
    f.AccountGroup = "AG";
    f.Place = "DOC@NOM_D";
    f.FieldType = 0;
    f.SubType = 14;
    f.Length = 15 + k;
    f.Decimals = 2;
    f.NotNull = true;
    f.HasValueList = true;
    // Tabs and a line break sit inside the text on purpose: two entries, each a code, a tab and a
    // caption, must come back with their control characters intact.
    f.ValueList = "1\tОдин\r\n2\tДва";
    f.HasDefault = true;
    f.DefaultOnChange = true;
    f.DefaultValue = QStringLiteral("\t<дата>\t");
    f.UniqueCheck = 2;
    f.UniqueMessage = "um";
    f.UniqueTrim = true;
    f.RangeCheck = true;
    f.RangeFrom = "1";
    f.RangeTo = "100000";
    f.RangeMessage = "rm";
    f.VerifyCheck = true;
    f.VerifyExpr = "X>0";
    f.VerifyMessage = "vm";
    f.LookupSource = 2;
    f.LookupLink = 4;
    f.LookupForm = "LF";
    f.LookupField = "LFLD";
    // 70000 is above 65535, so storing the group in 16 bits would bring back 4464.
    f.LookupGroup = 70000;
    f.LookupAutoFill = true;
    f.LookupRestrict = "R";
    f.LookupPrefix = true;
    f.LookupFilter = "F";
    f.LookupMessage = "LM";
    f.LookupCaption = "LC";
    f.LookupRestrictCheck = true;
    f.LookupFilterCheck = true;
    f.LookupServerFilter = "SF";
    f.LookupServerFilterCheck = true;
    f.LookupHideEdit = true;
    f.NoRename = true;
    f.NoRetype = true;
    f.NoResize = true;
    f.MayBeAbsent = false;
    f.NoHistory = true;
    f.ImportedLookups.Add(); // empty: not stored
    // Source and OnAbsent are set for this entry and left alone for the next one, so the pair
    // covers both explicit values and defaults.
    TImportedLookup* imp = f.ImportedLookups.Add();
    imp->GroupNo = 3;
    imp->Source = 1;
    imp->Form = "FORM";
    imp->Field = "FLD";
    imp->UseOwnLink = true;
    imp->OnAbsent = 0;
    imp = f.ImportedLookups.Add();
    // The largest value the 16-bit group number can hold; it must not be taken for "no group".
    imp->GroupNo = 65535;
    imp->Form = "F2";
}

void FillTable(TTblInfoBase& t)
{
    // The alias is also the name of the record's part: WriteToBase gets only the parent, and the
    // tests then find the record as "ZAKAZ".
    t.Alias = "ZAKAZ";
    t.ServerType = 4;
    t.Caption = QStringLiteral("Заказы");
    t.TableType = "DOC";
    t.DbAlias = "TALVEK";
    t.TableName = "ZAKAZ_T";
    t.IndexCreation = 3;
    t.AutoCreate = false;
    t.RefreshAfterSave = 2;
    t.RefreshBeforeEdit = true;
    t.ChangedBy = "ivanov";
    t.ChangedAt = "01.02.2026 10:11:12";
    t.HistoryAlias = "ZAKAZ_H";
    t.HistoryKeyFields = "ID";
    t.HistoryMode = 1;
    t.HistoryDateField = "DT";
    // The aliases are deliberately not in alphabetical order, and one is Cyrillic, so a store that
    // sorted its items or mangled their keys would fail the comparison of names.
    FillField(*t.Fields.Add(), "ID", 1);
    FillField(*t.Fields.Add(), QStringLiteral("ИМЯ"), 2);
    FillField(*t.Fields.Add(), "ADATE", 3);
    // PK before IX again goes against the alphabet, for the same check of list order.
    for (const char* name : {"PK_ZAKAZ", "IX_DATE"}) {
        TTblIndex* i = t.Indexes.Add();
        i->IndexName = name;
        i->Caption = QStringLiteral("Индекс");
        i->KeyFields = "ID;ADATE";
        i->IndexFile = "ORD";
        i->Primary = i->Unique = i->NoOpenWithout = i->KeyIsExpression = i->CaseInsensitive = true;
        i->UniqueMessage = "dup";
    }
    TTblTrigger* tr = t.Triggers.Add();
    tr->TriggerName = "TR_ZAKAZ_BI";
    tr->Flag2 = true;
    tr->Flag3 = true;
}

} // namespace

class TblInfoBaseTest : public FacadeFixture {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a base that was
    // not created.
    void SetUp() override { ASSERT_TRUE(base.Create(Path("TBLMAN.DAT"), 512)); }
    // Each test gets a new fixture object and so its own base; records written by one test are not
    // seen through this member in another.
    TConfigBaseFile base;
};

TEST_F(TblInfoBaseTest, WrittenAndReadBackEqualInTheStoredOrderAndKeys)
{
    TTblInfoBase a;
    FillTable(a);
    a.WriteToBase(base, -1);
    // Writing resets the modification mark, and reading below leaves it at 0 too, so a freshly
    // loaded record does not look edited.
    EXPECT_EQ(a.Modified, 0);

    TTblInfoBase b;
    ASSERT_TRUE(b.ReadFromBase(base, -1, "ZAKAZ"));
    EXPECT_EQ(b.Modified, 0);
    // Written again elsewhere, the copy is byte for byte the original.
    const int other = base.OpenPart(-1, "COPY", true);
    // The copy has the same alias, so it needs another parent. Written to the root it would
    // replace the original, and the record would be compared with itself.
    b.WriteToBase(base, other);
    const int first = base.OpenPart(-1, "ZAKAZ", false);
    const int second = base.OpenPart(other, "ZAKAZ", false);
    const QStringList stored = DescribeBase(base, first);
    // Equal dumps show that whatever was written was also read. A member that the writer itself
    // leaves out is missing from both dumps, which is why single members are checked further down.
    EXPECT_EQ(DescribeBase(base, second), stored);
    base.ClosePart(first);
    base.ClosePart(second);
    base.ClosePart(other);

    // Keys and order: the parts, one collection per item named by its key, in list order.
    QStringList names;
    // Property lines of the dump contain a colon and are dropped; the lines of parts and
    // collections remain. An item whose key had a colon would be lost here as well.
    for (const QString& line : stored)
        if (!line.trimmed().contains(':'))
            names << line;
    // Two leading spaces mark one level of nesting, so the list checks the parent of each item as
    // well as its order.
    EXPECT_EQ(names, QStringList({"COLL PROPERTY", "PART FIELDS", "  COLL ID", QStringLiteral("  COLL ИМЯ"),
                                  "  COLL ADATE", "PART INDEXES", "  COLL PK_ZAKAZ", "  COLL IX_DATE",
                                  "PART TRIGGERS", "  COLL TR_ZAKAZ_BI"}));

    // Spot checks of the members themselves.
    ASSERT_EQ(b.Fields.Count(), 3);
    const TTblField* f = b.Fields.GetItem(1);
    EXPECT_EQ(f->Alias, QStringLiteral("ИМЯ"));
    EXPECT_EQ(f->FieldName, QStringLiteral("ИМЯ_F"));
    EXPECT_EQ(f->LookupGroup, 70000);
    EXPECT_FALSE(f->MayBeAbsent);
    ASSERT_EQ(f->ImportedLookups.Count(), 2); // the empty entry was not stored
    EXPECT_EQ(f->ImportedLookups.GetItem(0)->Form, "FORM");
    // A stored 0 has to be told from an absent value: this entry was given 0 and keeps it, while
    // the second entry was given nothing and reads as 2.
    EXPECT_EQ(f->ImportedLookups.GetItem(0)->OnAbsent, 0);
    EXPECT_EQ(f->ImportedLookups.GetItem(1)->GroupNo, 65535);
    EXPECT_EQ(f->ImportedLookups.GetItem(1)->OnAbsent, 2);
    EXPECT_EQ(b.ServerType, 4);
    EXPECT_EQ(b.HistoryMode, 1);
    EXPECT_TRUE(b.RefreshBeforeEdit);
    EXPECT_EQ(b.Indexes.GetItem(1)->IndexName, "IX_DATE");
    EXPECT_TRUE(b.Triggers.GetItem(0)->Flag3);
}

TEST_F(TblInfoBaseTest, RawStoredBytesAreHandedOutUnchanged)
{
    TTblInfoBase a;
    FillTable(a);
    a.WriteToBase(base, -1);
    TTblInfoBase b;
    TTblReadOptions keep;
    // Raw bytes are kept only on request; the plain read at the end of the test checks the other
    // case.
    keep.KeepRaw = true;
    ASSERT_TRUE(b.ReadFromBase(base, -1, "ZAKAZ", keep));

    // The store's own bytes of each collection.
    auto stored = [&](const QString& path) {
        // The third argument asks for a collection rather than a part, and the last one forbids
        // creating the path, so a wrong path cannot quietly produce a new empty item.
        const int coll = base.OpenPath(-1, path, true, false);
        const TCfgDescriptor* d = base.GetHandleInfo(coll);
        // QByteArray copies the bytes, so they stay valid after the collection is closed. The
        // amount is taken from the descriptor's Length.
        QByteArray bytes(reinterpret_cast<const char*>(d->Data.data()), d->Length);
        base.CloseCollection(coll);
        return bytes;
    };
    EXPECT_EQ(b.Fields.GetItem(1)->RawData, stored(QStringLiteral("ZAKAZ\\FIELDS\\ИМЯ")));
    EXPECT_EQ(b.Indexes.GetItem(0)->RawData, stored("ZAKAZ\\INDEXES\\PK_ZAKAZ"));
    EXPECT_EQ(b.Triggers.GetItem(0)->RawData, stored("ZAKAZ\\TRIGGERS\\TR_ZAKAZ_BI"));
    // Without this check the comparisons above would also pass if both sides were empty.
    EXPECT_FALSE(b.Fields.GetItem(1)->RawData.isEmpty());

    TTblInfoBase plain;
    ASSERT_TRUE(plain.ReadFromBase(base, -1, "ZAKAZ"));
    EXPECT_TRUE(plain.Fields.GetItem(1)->RawData.isEmpty());
}

TEST_F(TblInfoBaseTest, ReadingRulesForAbsentAndSpecialProperties)
{
    // A hand-made description: no FieldName, REE type with 111 set, no 4 and 107.
    int c = base.OpenPath(-1, "T\\PROPERTY", true, true);
    // Property 5 makes this a REE table. For that type 111 is ignored on reading: it is stored as
    // true here, yet RefreshBeforeEdit reads as false.
    base.WriteString(c, 5, "REE");
    base.WriteBool(c, 111, true);
    base.CloseCollection(c);
    c = base.OpenPath(-1, "T\\FIELDS\\CODE", true, true);
    // Property 1 is the field's only one, so FieldName has to fall back to the key of the
    // collection, "CODE".
    base.WriteString(c, 1, "Код");
    base.CloseCollection(c);
    c = base.OpenPath(-1, "T\\INDEXES\\IX1", true, true);
    // The collection is closed without a single property; its existence alone makes an index.
    base.CloseCollection(c);

    TTblInfoBase t;
    // These values are set before reading so that a reader which resets absent members to defaults
    // would be caught.
    t.ServerType = 7;
    t.HistoryMode = 1;
    TTblReadOptions owner;
    // The owner is trimmed before use: " DBO " and the key "IX1" give "DBO.IX1".
    owner.Owner = " DBO ";
    ASSERT_TRUE(t.ReadFromBase(base, -1, "T", owner));
    EXPECT_FALSE(t.RefreshBeforeEdit);
    EXPECT_EQ(t.ServerType, 7); // absent 4 and 107 leave the members
    EXPECT_EQ(t.HistoryMode, 1);
    EXPECT_EQ(t.Fields.GetItem(0)->FieldName, "CODE");
    EXPECT_EQ(t.Indexes.GetItem(0)->IndexName, "DBO.IX1");

    // Written with the owner, the prefix goes; REE keeps 111 at 0.
    t.RefreshBeforeEdit = true;
    t.WriteToBase(base, -1, "DBO");
    // Exactly one child proves that "DBO.IX1" went back to its old key; with the prefix kept, the
    // next read would add the owner a second time.
    EXPECT_EQ(ListChildren(base, base.OpenPath(-1, "T\\INDEXES", false, false), true),
              std::vector<QString>{"IX1"});
    c = base.OpenPath(-1, "T\\PROPERTY", true, false);
    // The variable starts as true, so the false checked below can only come from the base. The
    // property was true when made by hand, hence the write has replaced it.
    bool refresh = true;
    EXPECT_TRUE(base.ReadBool(c, 111, refresh));
    EXPECT_FALSE(refresh);
    base.CloseCollection(c);

    // A missing record is reported by the result, not by an exception.
    EXPECT_FALSE(TTblInfoBase().ReadFromBase(base, -1, "MISSING"));
    TTblReadOptions propsOnly;
    // "T" does hold a field, so a count of 0 comes from the option and not from the data.
    propsOnly.PropertiesOnly = true;
    TTblInfoBase p;
    ASSERT_TRUE(p.ReadFromBase(base, -1, "T", propsOnly));
    EXPECT_EQ(p.Fields.Count(), 0);
}

TEST(TblInfoBaseOps, FieldsIndexesAndImports)
{
    TTblField memo;
    memo.FieldType = 4;
    memo.SubType = 133;
    EXPECT_TRUE(memo.IsMemo());
    // The flag is first set and then cleared, because the rule concerns clearing: with subtype 133
    // the second call has no effect.
    memo.SetMemo(true);
    memo.SetMemo(false);
    EXPECT_TRUE(memo.MemoFlag); // a special text stays multi-line

    TTblInfoBase t;
    t.Fields.Add()->FieldName = "CODE";
    t.Fields.Add()->FieldName = "NAME";
    TTblIndex ix;
    // The empty piece between the semicolons is skipped, but the unknown name is kept: the result
    // is CODE, NAME and NONE, the last with a null field. Whoever walks the list must check the
    // pointer.
    ix.KeyFields = "CODE;;NAME;NONE";
    ix.ResolveFields(t);
    ASSERT_EQ(ix.KeyFieldList.size(), 3u);
    EXPECT_EQ(ix.KeyFieldList[1].second, t.Fields.GetItem(1));
    EXPECT_EQ(ix.KeyFieldList[2].second, nullptr);
    // An expression has no list of fields, and resolving again must also clear the entries left
    // from the earlier call.
    ix.KeyIsExpression = true;
    ix.ResolveFields(t);
    EXPECT_TRUE(ix.KeyFieldList.empty());
    EXPECT_EQ(t.FindField(" "), nullptr);
    EXPECT_EQ(t.Fields.IndexOfName("NAME"), 1);

    // An extension is added only to a name without one, and it depends on the server: .MDX for 1,
    // .CDX for 2. An empty name is first replaced by the default passed in.
    struct {
        const char* File;
        int Server;
        const char* Expected;
    } names[] = {{"ORDERS", 1, "ORDERS.MDX"}, {"ORDERS", 2, "ORDERS.CDX"}, {"ORD.NDX", 1, "ORD.NDX"}, {"", 1, "DEF.MDX"}};
    for (const auto& n : names) {
        ix.IndexFile = n.File;
        EXPECT_EQ(ix.GetIndexFileName("DEF", n.Server), n.Expected);
    }

    TImportedLookups imports;
    TImportedLookup* e = imports.Add();
    // Spaces around the text are ignored on both sides, in the stored entry and in the probe, but
    // the case of letters counts: "x" does not find "X".
    e->Form = " F ";
    e->GroupNo = 2;
    e->Field = "X";
    TImportedLookup probe;
    probe.Form = "F";
    probe.GroupNo = 2;
    probe.Field = " X";
    EXPECT_EQ(imports.FindEqual(probe), e);
    probe.Field = "x";
    EXPECT_EQ(imports.FindEqual(probe), nullptr);

    // For type 4 the subtype decides the result: 133 gives 1 and 131 gives 9.
    EXPECT_EQ(TblFieldTypeToEvType(4, 133), 1);
    EXPECT_EQ(TblFieldTypeToEvType(4, 131), 9);
    EXPECT_EQ(TblFieldTypeToEvType(9, 0), 7);
}

TEST(TblInfoBaseOps, RangeCheckByFieldType)
{
    struct {
        int Type;
        const char* From;
        const char* To;
        QVariant Value;
        bool Passes;
    } cases[] = {
        {1, "B", "", QString("Z"), true},         // an empty bound leaves that side open
        {1, "B", "", QString("A"), false},
        {1, "", "\xd0\x91", QString::fromUtf8("\xd0\x90"), true}, // Cyrillic compared as 1251 bytes
        {0, "10", "20", 20.0, true},
        {0, "10", "20", 20.5, false},
        {0, "-5", "", -6, false},
        {2, "01.01.2026", "31.01.2026", QDate(2026, 1, 31), true},
        {2, "01.01.2026", "31.01.2026", QDate(2026, 2, 1), false},
        {3, "1", "0", true, true},                // other types always pass
        {0, "10", "20", QVariant(), true},        // a null value passes
    };
    // Both bounds are inclusive: 20.0 passes "10".."20" and 20.5 does not. Bounds are compared by
    // the field's type, not as text: as text, 01.02.2026 would fall between 01.01.2026 and
    // 31.01.2026 and pass, and -6 would pass the lower bound -5.
    for (const auto& c : cases) {
        TTblField f;
        f.FieldType = static_cast<uint8_t>(c.Type);
        f.RangeFrom = QString::fromUtf8(c.From);
        f.RangeTo = QString::fromUtf8(c.To);
        EXPECT_EQ(f.CheckRange(c.Value), c.Passes) << c.Type << " " << c.From << ".." << c.To;
    }
    TTblField bad;
    // A bound that is not a number raises an error instead of counting as open. The value is a
    // valid number, so only the bound can fail to convert.
    bad.FieldType = 0;
    bad.RangeFrom = "abc";
    EXPECT_THROW(bad.CheckRange(QVariant(1)), EConvertError);
}

TEST_F(TblInfoBaseTest, MoreValueImportsThanTheNumberingHoldsAreRefusedBeforeWriting)
{
    TTblInfoBase t;
    t.Alias = "T";
    TTblField* f = t.Fields.Add();
    f->Alias = "CODE";
    // Eleven entries, one more than can be stored, with group numbers 1 to 11.
    for (int i = 0; i < 11; ++i)
        f->ImportedLookups.Add()->GroupNo = static_cast<uint16_t>(i + 1);
    try {
        t.WriteToBase(base, -1);
        ADD_FAILURE() << "no error";
    } catch (const EConfigBase& e) {
        EXPECT_EQ(e.Message(), "Слишком много значений забора у 'CODE': сохранить можно не более 10.");
    }
    // The check must come before the first write: a refusal halfway would leave a partial record
    // in the base.
    EXPECT_TRUE(DescribeBase(base).isEmpty());

    // Index 10 is the eleventh entry. The ten that remain are the largest count allowed, and the
    // last of them has group number 10.
    f->ImportedLookups.Delete(10);
    t.WriteToBase(base, -1);
    TTblInfoBase back;
    ASSERT_TRUE(back.ReadFromBase(base, -1, "T"));
    ASSERT_EQ(back.Fields.GetItem(0)->ImportedLookups.Count(), 10);
    EXPECT_EQ(back.Fields.GetItem(0)->ImportedLookups.GetItem(9)->GroupNo, 10);
}

// Another writer keeps each value import at its own position: a gap ends
// nothing, and the numbers past the tenth entry belong to the next family.
TEST_F(TblInfoBaseTest, ValueImportsAtTheirPositions)
{
    const int c = base.OpenPath(-1, "T\\FIELDS\\CODE", true, true);
    const int props = base.OpenPath(-1, "T\\PROPERTY", true, true);
    base.WriteString(props, 1, "x");
    base.CloseCollection(props);
    // Each setting has a family of ten numbers, and the entry's position is added to its base:
    // entry 2 uses 402, 412, 422 and so on. An entry at position 10 would put its group number in
    // 410, which is the source of entry 0.
    for (int i : {0, 2, 9}) {
        base.WriteLong(c, 400 + i, 100 + i);
        base.WriteShort(c, 410 + i, 2);
        base.WriteString(c, 420 + i, QStringLiteral("FORM%1").arg(i));
        base.WriteString(c, 430 + i, "KOD");
        base.WriteBool(c, 440 + i, true);
        base.WriteShort(c, 450 + i, 3);
    }
    // 423 is the form of position 3, so this entry must appear between those of positions 2 and 9.
    base.WriteString(c, 423, "ONLY_A_FORM"); // an entry without its group number
    base.CloseCollection(c);

    TTblInfoBase t;
    ASSERT_TRUE(t.ReadFromBase(base, -1, "T"));
    const TImportedLookups& imports = t.Fields.GetItem(0)->ImportedLookups;
    QStringList read;
    for (const auto& e : imports)
        read << QStringLiteral("%1/%2/%3/%4/%5").arg(e->GroupNo).arg(e->Source).arg(e->Form).arg(e->UseOwnLink).arg(e->OnAbsent);
    // Settings that are absent read as 0, except OnAbsent, which reads as 2.
    EXPECT_EQ(read, QStringList({"100/2/FORM0/1/3", "102/2/FORM2/1/3", "0/0/ONLY_A_FORM/0/2", "109/2/FORM9/1/3"}));

    // Written back, the entries are numbered from 0 on.
    t.WriteToBase(base, -1);
    TTblInfoBase back;
    ASSERT_TRUE(back.ReadFromBase(base, -1, "T"));
    ASSERT_EQ(back.Fields.GetItem(0)->ImportedLookups.Count(), 4);
    EXPECT_EQ(back.Fields.GetItem(0)->ImportedLookups.GetItem(3)->GroupNo, 109);
    const int again = base.OpenPath(-1, "T\\FIELDS\\CODE", true, false);
    int32_t group = 0;
    // Positions 0, 2, 3 and 9 became 0, 1, 2 and 3, so group 109 moved from 409 to 403.
    EXPECT_TRUE(base.ReadLong(again, 403, group));
    EXPECT_EQ(group, 109);
    // The old number must be gone after the rewrite; left in place, it would be read as a fifth
    // entry.
    EXPECT_FALSE(base.ReadLong(again, 409, group));
    base.CloseCollection(again);
}
