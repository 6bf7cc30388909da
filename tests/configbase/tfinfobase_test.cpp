// Table-form description records: columns, tool buttons and trees written
// and read back equal under the stored keys, and the record's operations.
#include "FacadeTestUtil.h"

#include "configbase/TfInfoBase.h"

namespace {

void FillColumn(TTfColumn& c, uint8_t kind, const QString& field, int k)
{
    // Only the kind, the field name and the caption differ between the columns; all other members
    // get the same values, so each of the four kinds goes through the whole set.
    c.ColumnKind = kind;
    c.FieldName = field;
    c.Caption = QStringLiteral("Колонка %1").arg(k);
    // Kind 3 stores this flag negated, so the writer and the reader have to agree on the kind
    // before they handle it.
    c.ReadOnly = true;
    c.Formula = "A+B";
    c.ResultLength = 12;
    c.ResultType = 2;
    c.LookupTable = "LT";
    c.KeyFields = "K";
    c.LookupKeyFields = "LK";
    c.LookupResultField = "LR";
    c.HyperlinkForm = "HF";
    c.HyperlinkToCard = true;
    c.RangeCheck = true;
    c.RangeFrom = "1";
    c.RangeTo = "9";
    c.RangeMessage = "rm";
    c.VerifyCheck = true;
    c.VerifyExpr = "X";
    c.VerifyMessage = "vm";
    c.UniqueCheck = 1;
    c.UniqueMessage = "um";
    c.UniqueTrim = true;
    c.Width = 120;
    c.Alignment = 3;
    // The title has a line break inside, which must survive storing.
    c.Title = "T1\r\nT2";
    c.TitleAlignment = 0;
    c.LookupVisible = true;
    c.HiddenInEdit = true;
    c.LongTextAsHint = true;
    c.DisplayFormat = "0.00";
    c.NullFormat = "-";
    c.NegativeFormat = "(0.00)";
    c.EditFormat = "0";
    c.LookupSource = 2;
    c.LookupLink = 3;
    c.LookupForm = "LF";
    c.LookupField = "LFD";
    c.LookupGroup = 5;
    c.LookupAutoFill = true;
    c.LookupRestrict = "R";
    c.LookupPrefix = 1;
    c.LookupFilter = "F";
    c.LookupMessage = "LM";
    c.LookupCaption = "LC";
    c.LookupRestrictCheck = 1;
    c.LookupFilterCheck = 1;
    c.LookupServerFilter = "SF";
    c.LookupServerFilterCheck = 1;
    c.LookupHideEdit = 1;
    c.LookupEvent = c.ChangeEvent = c.ValidateEvent = c.CalcEvent = true;
    c.ProcLookupEvent = c.ProcChangeEvent = c.ProcValidateEvent = c.ProcHyperlinkEvent = true;
    // Source and OnAbsent are left at their defaults here; the table record's test covers them
    // with values.
    TImportedLookup* imp = c.ImportedLookups.Add();
    imp->GroupNo = 4;
    imp->Form = "IF";
}

void FillTree(TTreeInfoItem& t, const QString& name)
{
    // Every filled tree is switched off, and its other settings must be stored all the same.
    t.Off = true;
    t.TreeName = name;
    t.Mode = 2;
    t.CodeField = "CODE";
    t.GroupRefField = "GREF";
    t.NameField = "NAME";
    t.AllGroupsCaption = "All";
    t.ByGroupsCaption = "By";
    // A negative number, so that reading it back as unsigned would show.
    t.StartGroup = -3;
    t.GroupingMode = t.CodeFilter = t.UpdatePath = t.AllowAddEdit = true;
    t.AllowMove = false;
    t.TopGroupCode = "TOP";
    t.ExtCondition = "EXT";
    t.GroupFlagField = "GF";
    t.FullPathField = "FP";
    t.DupCodeMessage = "DC";
    t.GroupMessage = "GM";
    t.GroupTable = "GT";
    t.GroupCodeFields = "GCF";
    t.KindField = "KF";
    t.FilterMode = 3;
}

void FillForm(TTfInfoBase& f)
{
    // The alias becomes the name of the record's part, under which the tests open it.
    f.Alias = "ZAKAZ_TF";
    f.Caption = QStringLiteral("Заказы");
    f.TblAlias = "ZAKAZ";
    f.CanLookup = 1;
    f.LoadAllFields = false;
    f.FilterAllColumns = true;
    f.FixedColumns = 2;
    f.ScreenForms = "SF";
    f.PrintForms = "PF";
    f.ReportTemplates = "RT";
    f.HelpId = "H";
    f.TotalsByLoop = true;
    f.DetailForm = "DET";
    f.DetailMasterFields = "ID";
    f.DetailKeyFields = "ZID";
    f.DetailCaption = "DC";
    f.MemoField = "NOTE";
    f.MemoCaption = "MC";
    f.ChangedBy = "u";
    f.ChangedAt = "01.01.2026 00:00:00";
    f.Calendar.DateField = "ADATE";
    f.LookupCompat = false;
    f.ExcelAccess = 1;
    f.DbfAccess = 2;
    f.ExcelAccessList = "EL";
    f.DbfAccessList = "DL";
    f.CsvAccess = 3;
    f.CsvAccessList = "CL";
    // The value needs more than one byte: cut to 8 bits it would come back as 3.
    f.FilterFlags = 0x103;
    // All four kinds are present, and the columns of kinds 1 and 2 have no field name, so their
    // keys cannot come from the field and have to be generated or given.
    FillColumn(*f.Columns.Add(), 0, "ID", 1);
    FillColumn(*f.Columns.Add(), 1, "", 2);
    FillColumn(*f.Columns.Add(), 3, "NAME", 3);
    FillColumn(*f.Columns.Add(), 2, "", 4);
    // CalcName takes the place of the generated key, so this column is stored as "MYCALC".
    f.Columns.GetItem(3)->CalcName = "MYCALC";
    TTfToolItem* own = f.ToolBar.Add();
    own->ButtonId = "BTN_OWN";
    own->Hint = "Hint";
    own->Hidden = own->DetailReadOnly = own->InheritReadOnly = own->HideWhenReadOnly = own->LocalMenu = true;
    own->Action = "BP_RUN";
    own->DetailForm = "DF";
    own->MasterKey = "MK";
    own->DetailKey = "DK";
    own->DetailCaption = "DCap";
    // The length is given explicitly because the image begins with a zero byte; taken as a C
    // string it would be empty.
    own->Glyph = QByteArray("\x00\x01\x02glyph", 8);
    own->GlyphCount = 2;
    // Origin 1 marks the button as the form's own, so its settings are stored; with 0 they would
    // be dropped, as a later test shows.
    own->Origin = 1;
    // The value has its top bit set: read as a signed 16-bit number it would come back as -16319.
    own->HotKey = 0xC041;
    for (const char* name : {"Основное", "Второе", "Третье"})
        FillTree(*f.Trees.Add(), QString::fromUtf8(name));
    // The two default marks go to different trees, neither of them the first, so a reader that
    // simply takes the first tree as default would fail.
    f.Trees.GetItem(1)->SetDefaultNormal(true);
    f.Trees.GetItem(2)->SetDefaultLookup(true);
}

} // namespace

class TfInfoBaseTest : public FacadeFixture {
protected:
    // If the base cannot be created, the test body is not run.
    void SetUp() override { ASSERT_TRUE(base.Create(Path("TFMAN.DAT"), 256)); }
    TConfigBaseFile base;
};

TEST_F(TfInfoBaseTest, WrittenAndReadBackEqualUnderTheStoredKeys)
{
    TTfInfoBase a;
    FillForm(a);
    a.WriteToBase(base, -1);

    TTfInfoBase b;
    ASSERT_TRUE(b.ReadFromBase(base, -1, "ZAKAZ_TF"));
    // Filling members while reading must not mark the record as modified.
    EXPECT_EQ(b.Modified, 0);
    const int other = base.OpenPart(-1, "COPY", true);
    // The alias is unchanged, so a separate parent keeps the copy from overwriting the original it
    // is compared with.
    b.WriteToBase(base, other);
    const int first = base.OpenPart(-1, "ZAKAZ_TF", false);
    const int second = base.OpenPart(other, "ZAKAZ_TF", false);
    const QStringList stored = DescribeBase(base, first);
    // This compares everything the writer stored, but not what it may have left out; the checks of
    // single members below cover part of that.
    EXPECT_EQ(DescribeBase(base, second), stored);
    base.ClosePart(first);
    base.ClosePart(second);
    base.ClosePart(other);

    QStringList names;
    for (const QString& line : stored)
        if (!line.trimmed().contains(':'))
            names << line;
    // Three trees were written, but "TREES" holds only two: the first one is kept among the form's
    // own properties, in "PROPERTY". Code that walks "TREES" alone would miss it.
    EXPECT_EQ(names, QStringList({"COLL PROPERTY", "PART TREES", "  COLL 1", "  COLL 2", "PART COLUMNS",
                                  "  COLL ID", "  COLL X_CALC1", "  COLL DICT3_NAME", "  COLL MYCALC",
                                  "PART TOOLBAR", "  COLL BTN_OWN"}));

    ASSERT_EQ(b.Columns.Count(), 4);
    EXPECT_EQ(b.Columns.GetItem(0)->FieldName, "ID");
    // The key "X_CALC1" is not taken over as a field name; the name stays empty as it was written.
    EXPECT_EQ(b.Columns.GetItem(1)->FieldName, "");
    // The prefix "DICT3_" belongs to the key only and must not get into the name.
    EXPECT_EQ(b.Columns.GetItem(2)->FieldName, "NAME");
    EXPECT_TRUE(b.Columns.GetItem(2)->ReadOnly); // kind 3 stores the negation and reads it back
    EXPECT_TRUE(b.Columns.GetItem(2)->RangeCheck);
    // The tree from "PROPERTY" and the two from "TREES" are joined again in their first order.
    ASSERT_EQ(b.Trees.Count(), 3);
    EXPECT_EQ(b.Trees.GetItem(0)->TreeName, QStringLiteral("Основное"));
    EXPECT_TRUE(b.Trees.GetItem(1)->GetDefaultNormal());
    EXPECT_TRUE(b.Trees.GetItem(2)->GetDefaultLookup());
    EXPECT_EQ(b.Trees.GetItem(2)->StartGroup, -3);
    // The comparison covers all 8 bytes, including the zero at the start.
    EXPECT_EQ(b.ToolBar.GetItem(0)->Glyph, a.ToolBar.GetItem(0)->Glyph);
    EXPECT_EQ(b.ToolBar.GetItem(0)->HotKey, 0xC041);
    EXPECT_EQ(b.FilterFlags, 0x103);
    EXPECT_EQ(b.Calendar.DateField, "ADATE");

    // Raw bytes of columns and buttons, as stored.
    TTfInfoBase raw;
    TTfReadOptions keep;
    keep.KeepRaw = true;
    ASSERT_TRUE(raw.ReadFromBase(base, -1, "ZAKAZ_TF", keep));
    const int coll = base.OpenPath(-1, "ZAKAZ_TF\\COLUMNS\\DICT3_NAME", true, false);
    const TCfgDescriptor* d = base.GetHandleInfo(coll);
    // For a column the kept image is a TStoredImageKey, not the plain bytes as in the table
    // record, so the expected value has to be built with the same letter mode. The view does not
    // copy the bytes, which is why the comparison stands before the collection is closed.
    EXPECT_EQ(raw.Columns.GetItem(2)->RawData,
              TStoredImageKey::Of(QByteArrayView(d->Data.data(), d->Length), TStoredImageKey::TLetters::FoldLatin));
    base.CloseCollection(coll);
    EXPECT_FALSE(raw.ToolBar.GetItem(0)->RawData.isEmpty());
}

TEST_F(TfInfoBaseTest, StoredFormRulesOnReading)
{
    // Property 50 = 0: no tree, whatever "TREES" holds.
    int c = base.OpenPath(-1, "F\\PROPERTY", true, true);
    base.WriteInt(c, 50, 0);
    base.CloseCollection(c);
    c = base.OpenPath(-1, "F\\TREES\\1", true, true);
    // This tree has a mode of its own and would be read if the form's property 50 did not rule it
    // out.
    base.WriteInt(c, 50, 1);
    base.CloseCollection(c);
    // The older check setting 201 overrides 208 and 209 unless it is 65535.
    struct {
        const char* Key;
        int Check;
        bool Range, Verify;
    } cols[] = {{"A", 2, false, true}, {"B", 1, true, false}, {"C", -1, false, true}, {"D", 0, false, false}};
    // Each column stores 208 as false and 209 as true, so the flags alone would always give
    // Verify. B and D prove the override: 1 turns it into Range, and 0 switches both off.
    for (const auto& col : cols) {
        c = base.OpenPath(-1, QStringLiteral("F\\COLUMNS\\") + col.Key, true, true);
        // In 16 bits -1 is the same as 65535, so column C falls back to the two flags.
        base.WriteShort(c, 201, static_cast<int16_t>(col.Check));
        base.WriteBool(c, 208, false);
        base.WriteBool(c, 209, true);
        base.CloseCollection(c);
    }
    // A button from the table type: empty texts in place of its own settings.
    TTfToolBar bar;
    // The button is given a hint, a flag and an image so that their absence after reading means
    // they were discarded, not just never set.
    TTfToolItem* fromType = bar.Add();
    fromType->ButtonId = "T";
    fromType->Origin = 0;
    fromType->Hint = "dropped";
    fromType->DetailReadOnly = true;
    fromType->Glyph = "img";
    // The toolbar can be written without a form record. It is a part and not a collection, so it
    // is opened with false as the third argument and closed with ClosePart.
    const int tb = base.OpenPath(-1, "F\\TOOLBAR", false, true);
    bar.WriteToPart(base, tb);
    base.ClosePart(tb);
    // A tree with an empty stored name.
    TTfInfoBase named;
    named.Alias = "G";
    // Only spaces count as an empty name: reading puts a placeholder text in its place, so a list
    // of trees has no blank line.
    named.Trees.Add()->TreeName = "  ";
    named.WriteToBase(base, -1);

    TTfInfoBase f;
    ASSERT_TRUE(f.ReadFromBase(base, -1, "F"));
    EXPECT_EQ(f.Trees.Count(), 0);
    ASSERT_EQ(f.Columns.Count(), 4);
    // The columns come back in the order of their creation, so the index can be shared with the
    // table of cases.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.Columns.GetItem(i)->RangeCheck, cols[i].Range) << cols[i].Key;
        EXPECT_EQ(f.Columns.GetItem(i)->VerifyCheck, cols[i].Verify) << cols[i].Key;
    }
    // Buttons are found regardless of case: "t" finds "T". Column names, in contrast, are matched
    // exactly.
    const TTfToolItem* t = f.ToolBar.FindItem("t");
    ASSERT_NE(t, nullptr);
    // The origin itself is stored although the settings are not, so the button is still known to
    // come from the table type.
    EXPECT_EQ(t->Origin, 0);
    EXPECT_EQ(t->Hint, "");
    EXPECT_FALSE(t->DetailReadOnly);
    EXPECT_TRUE(t->Glyph.isEmpty());

    TTfInfoBase g;
    ASSERT_TRUE(g.ReadFromBase(base, -1, "G"));
    ASSERT_EQ(g.Trees.Count(), 1);
    EXPECT_EQ(g.Trees.GetItem(0)->TreeName, QStringLiteral("<нет наименования>"));
}

TEST(TfInfoBaseOps, ColumnNamesKeysAndLookup)
{
    TTfInfoBase f;
    // Neither column has a name, so each can only be found by its generated one.
    f.Columns.Add()->ColumnKind = 1;
    f.Columns.Add()->ColumnKind = 1;
    TTfColumn* data = f.Columns.Add();
    data->FieldName = "PRICE";
    EXPECT_EQ(f.FindColumn("X_CALC1"), f.Columns.GetItem(0));
    EXPECT_EQ(f.FindColumn("X_CALC2"), f.Columns.GetItem(1));
    EXPECT_EQ(f.FindColumn("PRICE"), data);
    EXPECT_EQ(f.FindColumn("price"), nullptr);

    TTfInfoBase g;
    TTfColumn* dict = g.Columns.Add();
    dict->ColumnKind = 3;
    dict->FieldName = "NAME";
    TTfColumn* calc = g.Columns.Add();
    calc->ColumnKind = 2;
    // The number in a generated key is not the column's index: the first column gets 2 and the
    // second gets 3. Keys name stored collections, so a change in this numbering changes the
    // stored form.
    EXPECT_EQ(g.ColumnKeys(), QStringList({"DICT2_NAME", "X_CALC3"}));
    // The number passed in matters only for a column without a name of its own; the dictionary
    // column ignores it and returns its field.
    EXPECT_EQ(calc->GetColumnName(7), "X_CALC7");
    EXPECT_EQ(dict->GetColumnName(7), "NAME");
}

TEST(TfInfoBaseOps, TreesSettingsAssignAndMerge)
{
    TTfInfoBase f;
    // Without any tree the getters still answer, with default values, so callers need not check
    // for one first.
    EXPECT_EQ(f.GetTreeAllGroupsCaption(), QStringLiteral("Все группы"));
    EXPECT_EQ(f.GetTreeMode(), 0);
    EXPECT_TRUE(f.GetTreeAllowMove());
    f.SetTreeCodeField("IGNORED"); // no tree: nothing
    EXPECT_EQ(f.Trees.Count(), 0);
    f.SetTreeMode(2); // the mode creates a tree
    ASSERT_EQ(f.Trees.Count(), 1);
    EXPECT_EQ(f.GetTreeMode(), 2);
    // The same setter that did nothing before now works, because a tree exists. The mode therefore
    // has to be set before the other tree settings.
    f.SetTreeCodeField("CODE");
    EXPECT_EQ(f.Trees.GetItem(0)->CodeField, "CODE");

    TTreeInfoItem* second = f.Trees.Add();
    f.Trees.GetItem(0)->SetDefaultNormal(true);
    // At most one tree can be the default: marking the second clears the mark on the first.
    second->SetDefaultNormal(true);
    EXPECT_FALSE(f.Trees.GetItem(0)->GetDefaultNormal());
    EXPECT_EQ(f.Trees.GetDefaultTree(), second);
    second->Off = true;
    // The getters follow the current tree. The first tree still has mode 2, but it is no longer
    // the one asked.
    f.SetCurrentTree(second);
    EXPECT_EQ(f.GetTreeMode(), 0); // a switched-off tree has no mode

    f.DetailForm = "DET";
    f.DetailKeyFields = "K";
    f.WindowState = 2;
    f.ToolBar.Add()->ButtonId = "A";
    TTfInfoBase copy;
    copy.Assign(f);
    EXPECT_EQ(copy.DetailForm, "DET");
    EXPECT_EQ(copy.DetailKeyFields, "K");
    // The window state belongs to the open form and is not copied.
    EXPECT_EQ(copy.WindowState, 0);
    // The pointer must not be copied either: it would point to a tree owned by the other record.
    EXPECT_EQ(copy.CurrentTree, nullptr);
    ASSERT_EQ(copy.Trees.Count(), 2);
    EXPECT_TRUE(copy.Trees.GetItem(1)->GetDefaultNormal());
    EXPECT_FALSE(copy.Trees.GetItem(0)->GetDefaultNormal());

    TTfToolBar type;
    type.Add()->ButtonId = "a"; // present already, whatever the case
    type.Add()->ButtonId = "B";
    // The result is not the number of buttons added: it is 2, while only "B" was new.
    EXPECT_EQ(copy.ToolBar.Merge(type), 2);
    ASSERT_EQ(copy.ToolBar.Count(), 2);
    EXPECT_EQ(copy.ToolBar.GetItem(1)->ButtonId, "B");
}

TEST_F(TfInfoBaseTest, TableTypeRecordStoresItsSixTexts)
{
    TTTypeInfoBase type;
    // All ten texts are filled so that those not stored can be seen: indexes 4 to 7 come back
    // empty.
    for (int i = 0; i < 10; ++i)
        type.Texts[i] = QStringLiteral("T%1").arg(i + 1);
    const int c = base.OpenPath(-1, "TblTypes\\REE", true, true);
    // The wrapper works on the open collection, so it is used for writing and reading before the
    // handle is closed.
    TCfgProps p(base, c);
    type.Write(p);
    TTTypeInfoBase back;
    back.Read(p);
    QStringList numbers;
    TCfgPropertyRec rec;
    for (bool f = base.FirstProperty(c, rec); f; f = base.NextProperty(c, rec))
        numbers << QString::number(rec.Number);
    base.CloseCollection(c);
    // The first four texts use their index as the number, while the last two have 103 and 104.
    EXPECT_EQ(numbers, QStringList({"0", "1", "2", "3", "103", "104"}));
    const std::array<QString, 10> expected{"T1", "T2", "T3", "T4", "", "", "", "", "T9", "T10"};
    EXPECT_EQ(back.Texts, expected);
}

// Texts a column repeats (its caption as title, the format of the column
// before) are read into one block, and each column still reads as written.
TEST_F(TfInfoBaseTest, RepeatedColumnTextsShareOneBlock)
{
    TTfInfoBase a;
    a.Alias = "F";
    for (int k = 0; k < 3; ++k) {
        TTfColumn* c = a.Columns.Add();
        c->FieldName = QStringLiteral("FIELD_%1").arg(k);
        c->Caption = QStringLiteral("Колонка %1").arg(k);
        c->Title = c->Caption;
        // The first two columns have the same format and the third another, which gives one pair
        // to share and one that must stay apart.
        c->DisplayFormat = k < 2 ? QStringLiteral("#,##0.00") : QStringLiteral("0");
    }
    a.WriteToBase(base, -1);
    base.Close();
    // The base is closed and opened again so that the texts are read from the file. In the source
    // record Title already shares the block of Caption through QString's own copying, so only the
    // record read back proves anything.
    ASSERT_TRUE(base.Open(Path("TFMAN.DAT"), false, QString(), 0));
    TTfInfoBase b;
    ASSERT_TRUE(b.ReadFromBase(base, -1, "F"));
    ASSERT_EQ(b.Columns.Count(), 3);
    for (int k = 0; k < 3; ++k) {
        const TTfColumn& c = *b.Columns.GetItem(k);
        EXPECT_EQ(c.Caption, a.Columns.GetItem(k)->Caption);
        EXPECT_EQ(c.Title, c.Caption);
        // Equal pointers show one shared block, which equal text would not. constData() is needed
        // because data() on a non-const string may detach it and give a new address.
        EXPECT_EQ(c.Title.constData(), c.Caption.constData());
        EXPECT_EQ(c.DisplayFormat, a.Columns.GetItem(k)->DisplayFormat);
    }
    EXPECT_EQ(b.Columns.GetItem(1)->DisplayFormat.constData(), b.Columns.GetItem(0)->DisplayFormat.constData());
    // Different texts must not end up in one block, or one column would show the format or caption
    // of another.
    EXPECT_NE(b.Columns.GetItem(2)->DisplayFormat.constData(), b.Columns.GetItem(1)->DisplayFormat.constData());
    EXPECT_NE(b.Columns.GetItem(1)->Caption.constData(), b.Columns.GetItem(0)->Caption.constData());
}
