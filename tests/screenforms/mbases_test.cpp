// The registry of base kinds over "MASOB.DAT": reading bases with their
// actions and control descriptions, the order of enumeration, adding and
// deleting bases, and the table types it answers for.
#include "MasObTestUtil.h"

#include "screenforms/StdBases.h"

namespace {

// Checks the base registry from both sides: a test either writes "MASOB.DAT" collections by hand
// and looks at what the registry makes of them, or adds and deletes through the registry and reads
// the raw collections back. The file has to be filled before the first GetMBases(), because the
// registry is kept between calls; FreeMBases() makes the next GetMBases() read the file anew.
// Messages that the registry shows gather in boxes, so a test clears that list before it expects
// an exact content.
class MBasesTest : public MasObFixture {
protected:
    // A base written as the file keeps it, texts by property number.
    void WriteBase(const QString& part, int valueType, std::map<int, QVariant> props) const
    {
        // Property 0 is the value type and replaces any entry 0 that the caller passed. The map is
        // taken by value, so the caller's own map stays as it was.
        props[0] = valueType;
        // The part name appears twice: a base's own properties lie in a collection named like its
        // part, as in Bases\TYP_D\TYP_D, while control descriptions lie in sibling parts such as
        // WIZCI.
        Write(QStringLiteral("Bases\\") + part + u'\\' + part, props);
    }

    // Goes on from wherever the enumeration stands and runs it to its end. It does not rewind, so
    // the caller must first place it with FirstBase() or FindBase().
    static QStringList Enumerated(TMBases& bases)
    {
        QStringList names;
        while (const TMBase* base = bases.NextBase())
            names << base->Name;
        return names;
    }
};

// A catalogue of two rows that does not check its index: anything but 0 gets the answers of row 1.
// An empty answer for a bad index can therefore only come from the registry.
class TTableTypes : public ITableTypeList {
public:
    int Count() override { return 2; }
    QString Name(int index) override { return index == 0 ? QStringLiteral("REE") : QStringLiteral("SPR"); }
    QString Description(int index) override
    {
        return index == 0 ? QStringLiteral("Реестр") : QStringLiteral("Справочник");
    }
};

} // namespace

TEST_F(MBasesTest, ReadsBasesWithTheirActions)
{
    MakeMasOb();
    // Properties 4 and 5 become Valid, 6 to 8 Spr, 10 to 14 ShiftSpr, and 103 and 104 Init, with
    // the module stored before the function. Property 9 is the table type, and 105 sets StdCheck
    // of Valid although it stands next to the Init pair.
    WriteBase("TYP_D", 8,
              {{1, "TYP_D"}, {2, "Тип документа"}, {3, "Описание"}, {4, "V.DLL"}, {5, "TValid"}, {6, "S.DLL"},
               {7, "TSpr"}, {8, "Подбор"}, {9, "REE"}, {10, "F7.DLL"}, {11, "TF7"}, {12, "Alt"}, {13, "Ctrl"},
               {14, "Shift"}, {103, "I.DLL"}, {104, "TInit"}, {105, 1}});
    // Modules without functions give no actions.
    WriteBase("BARE", 0x8002, {{1, "BARE"}, {4, "V.DLL"}, {6, "S.DLL"}, {10, "F.DLL"}, {103, "I.DLL"}});

    TMBases& bases = *GetMBases();
    // The lower-case spelling finds the base, yet Name keeps the spelling stored in property 1.
    const TMBase* b = bases.FindBase(QStringLiteral("typ_d"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Name, QStringLiteral("TYP_D"));
    EXPECT_EQ(b->Caption, QStringLiteral("Тип документа"));
    EXPECT_EQ(b->Description, QStringLiteral("Описание"));
    EXPECT_EQ(b->TableType, QStringLiteral("REE"));
    // No property written above holds the kind; a base read from the file gets this one.
    EXPECT_EQ(b->Kind, QStringLiteral("MSTDOCUMENT"));
    EXPECT_EQ(b->ValueType, 8);
    ASSERT_TRUE(b->Valid && b->Spr && b->ShiftSpr && b->Init);
    EXPECT_EQ(b->Valid->Module, QStringLiteral("V.DLL"));
    EXPECT_EQ(b->Valid->Function, QStringLiteral("TValid"));
    EXPECT_TRUE(b->Valid->StdCheck);
    EXPECT_EQ(b->Spr->Module, QStringLiteral("S.DLL"));
    EXPECT_EQ(b->Spr->Function, QStringLiteral("TSpr"));
    EXPECT_EQ(b->Spr->Hint, QStringLiteral("Подбор"));
    EXPECT_EQ(b->ShiftSpr->Function, QStringLiteral("TF7"));
    EXPECT_EQ(b->ShiftSpr->Module, QStringLiteral("F7.DLL"));
    // Joining the three hints also catches a mix-up of properties 12, 13 and 14, since their order
    // would change the text.
    EXPECT_EQ(b->ShiftSpr->AltHint + b->ShiftSpr->CtrlHint + b->ShiftSpr->ShiftHint, QStringLiteral("AltCtrlShift"));
    EXPECT_TRUE(b->ShiftSpr->Hint.isEmpty());
    EXPECT_EQ(b->Init->Module, QStringLiteral("I.DLL"));
    EXPECT_EQ(b->Init->Function, QStringLiteral("TInit"));
    // The base has no description part beside its own collection, so there is no control info at
    // all, not an empty one.
    EXPECT_EQ(b->CtlInfo, nullptr);

    const TMBase* bare = bases.FindBase(QStringLiteral("BARE"));
    ASSERT_NE(bare, nullptr);
    // The stored 0x8002 must come back unsigned; it does not fit a signed 16-bit value.
    EXPECT_EQ(bare->ValueType, vtCommandPlace);
    EXPECT_FALSE(bare->Valid || bare->Spr || bare->ShiftSpr || bare->Init);
    EXPECT_TRUE(boxes.isEmpty());
}

// In a WIZn collection property 1 is the value type, 2 the name and 3 the value. Entries are read
// from WIZ0 upwards until a number is missing, and the class name comes from property 0 of the
// collection WIZCI, whatever the part is called.
TEST_F(MBasesTest, ControlDescriptionsReadEntryByEntry)
{
    MakeMasOb();
    WriteBase("CONTROL", 8, {{1, "CONTROL"}});
    Write("Bases\\CONTROL\\WIZCI\\WIZCI", {{0, "TWizCtlRadioGroup"}});
    Write("Bases\\CONTROL\\WIZCI\\WIZ0", {{1, 8}, {2, "Приход"}, {3, 1}});
    Write("Bases\\CONTROL\\WIZCI\\WIZ1", {{1, 1}, {2, "Текст"}, {3, "abc"}});
    // WIZ2 is missing, so reading this part stops after WIZ1 and this entry is never taken.
    Write("Bases\\CONTROL\\WIZCI\\WIZ3", {{1, 3}, {2, "after the gap"}, {3, true}});
    // A second description part adds its entries and its class name wins.
    Write("Bases\\CONTROL\\ZPART\\WIZCI", {{0, "TWizCtlComboBox"}});
    Write("Bases\\CONTROL\\ZPART\\WIZ0", {{1, 0}, {2, "Число"}, {3, 2.5}});
    Write("Bases\\CONTROL\\ZPART\\WIZ1", {{1, 2}, {2, "Дата"}, {3, 45000.0}});
    // Type 5 is not accepted here: it causes the single message expected below, but the entry
    // still counts and has an empty value.
    Write("Bases\\CONTROL\\ZPART\\WIZ2", {{1, 5}, {2, "Чужой тип"}, {3, "x"}});

    const TMBase* b = GetMBases()->FindBase(QStringLiteral("CONTROL"));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->CtlInfo, nullptr);
    const TWizCtlInfo& info = *b->CtlInfo;
    EXPECT_EQ(info.ClassName, QStringLiteral("TWizCtlComboBox"));
    // Two entries from WIZCI (WIZ0 and WIZ1) and three from ZPART make five; ZPART's entries
    // follow as items 2 to 4.
    ASSERT_EQ(info.Count(), 5);
    EXPECT_EQ(info.GetItem(0)->Name, QStringLiteral("Приход"));
    EXPECT_EQ(info.GetItem(0)->Value.GetType(), vtInteger);
    EXPECT_EQ(info.GetItem(0)->Value.AsInteger(), 1);
    EXPECT_EQ(info.GetItem(1)->Value.AsString(), QStringLiteral("abc"));
    EXPECT_EQ(info.GetItem(2)->Value.AsFloat(), 2.5);
    EXPECT_EQ(info.GetItem(3)->Value.GetType(), vtDate);
    EXPECT_EQ(info.GetItem(3)->Value.AsDate().AsDateTime().Val, 45000.0);
    EXPECT_EQ(info.GetItem(4)->Value.AsString(), QString());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Неверный тип значения.")});
}

TEST_F(MBasesTest, NamesDifferingInCaseShareOneKeyAndEnumerationIsInKeyOrder)
{
    MakeMasOb();
    // Part names ignore the case of Latin letters only: both Cyrillic spellings are parts.
    WriteBase("ВИД", 1, {{1, "ВИД"}, {2, "первый"}});
    WriteBase("вид", 1, {{1, "вид"}, {2, "второй"}});
    // Written after the Cyrillic bases and before A_BASE, so the enumeration expected below cannot
    // be the order of writing.
    WriteBase("b_base", 1, {{1, "b_base"}});
    WriteBase("A_BASE", 1, {{1, "A_BASE"}});

    TMBases& bases = *GetMBases();
    // The registry key ignores case for Cyrillic too, unlike part names. Both parts fall on one
    // key, and the one read first stays.
    EXPECT_EQ(bases.FindBase(QStringLiteral("Вид"))->Caption, QStringLiteral("первый"));
    // The FindBase() above left the enumeration at "ВИД"; without the rewind the list would hold
    // that base alone.
    bases.FirstBase();
    EXPECT_EQ(Enumerated(bases), (QStringList{"A_BASE", "b_base", "ВИД"}));

    // FindBase moves the enumeration: the found base comes next; an absent
    // one ends it.
    bases.FindBase(QStringLiteral("B_BASE"));
    EXPECT_EQ(Enumerated(bases), (QStringList{"b_base", "ВИД"}));
    // The enumeration has just run out. Rewinding it first makes sure that the null from
    // NextBase() below is due to the failed search.
    bases.FirstBase();
    EXPECT_EQ(bases.FindBase(QStringLiteral("nothing")), nullptr);
    EXPECT_EQ(bases.NextBase(), nullptr);

    // Adding the other spelling keeps the registered base.
    ASSERT_TRUE(bases.AddBase(new TMBase(1, QStringLiteral("вИД"), QStringLiteral("третий"), {}, {}, {}, nullptr,
                                         nullptr, nullptr, nullptr, nullptr)));
    // AddBase() reported success for a key already taken, but the caption is still the first one
    // and not "третий".
    EXPECT_EQ(bases.FindBase(QStringLiteral("ВИД"))->Caption, QStringLiteral("первый"));
}

TEST_F(MBasesTest, AddedBasesAreStoredAsTheFileKeepsThem)
{
    MakeMasOb();
    // Seven entries, one for each way a value is written: number, date, text, text carrying a
    // place type, flag, integer, and a blob, which has no stored form.
    auto* info = new TWizCtlInfo(QStringLiteral("TWizCtlComboBox"));
    info->Add(std::make_unique<TWizCtlItem>(QStringLiteral("Число"), TMValue(1.25)));
    info->Add(std::make_unique<TWizCtlItem>(QStringLiteral("Дата"), TMValue(TNullDate(TDateTime(45001.0)))));
    info->Add(std::make_unique<TWizCtlItem>(QStringLiteral("Текст"), TMValue(QStringLiteral("abc"))));
    info->Add(std::make_unique<TWizCtlItem>(QStringLiteral("Таблица"), TMValue(TMValue(QStringLiteral("T")), qint16(vtGridPlace))));
    info->Add(std::make_unique<TWizCtlItem>(QStringLiteral("Флаг"), TMValue(true)));
    info->Add(std::make_unique<TWizCtlItem>(QStringLiteral("Целое"), TMValue(7)));
    info->Add(std::make_unique<TWizCtlItem>(QStringLiteral("Картинка"), TMValue(TBlobValue())));
    TMBases& bases = *GetMBases();
    ASSERT_TRUE(bases.AddBase(new TMBase(vtGridPlace, QStringLiteral("TBL"), QStringLiteral("Таблица"),
                                         QStringLiteral("Описание"), QStringLiteral("MSTGRID"), QStringLiteral("REE"),
                                         new TMValid(QStringLiteral("TV"), QStringLiteral("V.DLL"), true),
                                         new TMSpr(QStringLiteral("TS"), QString(), QStringLiteral("Подбор")), info,
                                         new TMShiftSpr(QStringLiteral("TF"), QStringLiteral("F.DLL"), "A", "C", "S"),
                                         new TMInit(QStringLiteral("TI"), QStringLiteral("I.DLL")))));
    // Only the blob is refused, and AddBase() succeeds all the same. The exclamation mark tells
    // this message from the one shown on reading, which ends with a full stop.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Неверный тип значения!")});

    const QString coll = QStringLiteral("Bases\\TBL\\TBL");
    // The stored form of the base above, by property number. vtGridPlace appears as unsigned
    // decimal, the true of TMValid as "1", and the empty Spr module as an empty text. The kind
    // "MSTGRID" has no row because it is not written.
    const std::pair<int, const char*> expected[] = {
        {0, "32769"}, {1, "TBL"},   {2, "Таблица"}, {3, "Описание"}, {4, "V.DLL"}, {5, "TV"},
        {6, ""},      {7, "TS"},    {8, "Подбор"},  {9, "REE"},      {10, "F.DLL"}, {11, "TF"},
        {12, "A"},    {13, "C"},    {14, "S"},      {103, "I.DLL"},  {104, "TI"},   {105, "1"},
    };
    for (const auto& [number, text] : expected)
        EXPECT_EQ(Read(coll, number), QString::fromUtf8(text)) << number;
    EXPECT_EQ(Read("Bases\\TBL\\WIZCI\\WIZCI", 0), QStringLiteral("TWizCtlComboBox"));
    EXPECT_EQ(Read("Bases\\TBL\\WIZCI\\WIZ0", 3), QStringLiteral("1.25"));
    // A date is stored as its plain day number, without a fraction when it has none.
    EXPECT_EQ(Read("Bases\\TBL\\WIZCI\\WIZ1", 3), QStringLiteral("45001"));
    // The entry was built with qint16(vtGridPlace), which is -32767, but the file holds the
    // unsigned 32769.
    EXPECT_EQ(Read("Bases\\TBL\\WIZCI\\WIZ3", 1), QStringLiteral("32769"));
    EXPECT_EQ(Read("Bases\\TBL\\WIZCI\\WIZ3", 3), QStringLiteral("T"));
    EXPECT_EQ(Read("Bases\\TBL\\WIZCI\\WIZ4", 3), QStringLiteral("true"));
    EXPECT_EQ(Read("Bases\\TBL\\WIZCI\\WIZ5", 3), QStringLiteral("7"));
    EXPECT_EQ(Read("Bases\\TBL\\WIZCI\\WIZ6", 2), QStringLiteral("Картинка"));
    EXPECT_EQ(Read("Bases\\TBL\\WIZCI\\WIZ6", 3), QStringLiteral("<none>"));

    // A base without actions stores empty texts and no standard check.
    ASSERT_TRUE(bases.AddBase(new TMBasePlainText));
    EXPECT_EQ(Read("Bases\\PLTEXT\\PLTEXT", 5), QString());
    EXPECT_EQ(Read("Bases\\PLTEXT\\PLTEXT", 105), QStringLiteral("0"));
    // Without control info no description part is created, not even an empty one.
    EXPECT_EQ(Read("Bases\\PLTEXT\\WIZCI\\WIZCI", 0), QStringLiteral("<no collection>"));

    // A fresh registry reads the same back; only the kind is not stored.
    FreeMBases();
    // The registry is fetched again after FreeMBases(); the earlier reference bases must not be
    // used from here on.
    const TMBase* b = GetMBases()->FindBase(QStringLiteral("TBL"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ValueType, vtGridPlace);
    // The base was added as "MSTGRID", so this shows the kind being replaced by the default on
    // reading.
    EXPECT_EQ(b->Kind, QStringLiteral("MSTDOCUMENT"));
    EXPECT_EQ(b->Valid->Module, QStringLiteral("V.DLL"));
    EXPECT_EQ(b->Spr->Hint, QStringLiteral("Подбор"));
    EXPECT_EQ(b->ShiftSpr->ShiftHint, QStringLiteral("S"));
    EXPECT_EQ(b->Init->Function, QStringLiteral("TI"));
    ASSERT_NE(b->CtlInfo, nullptr);
    // The entry without a value is counted too. Had it been left out on writing, the numbering
    // would have a gap, and reading stops at a gap.
    EXPECT_EQ(b->CtlInfo->Count(), 7);
    EXPECT_EQ(b->CtlInfo->GetItem(1)->Value.AsDate().AsDateTime().Val, 45001.0);
    EXPECT_EQ(b->CtlInfo->GetItem(3)->Value.GetType(), qint16(vtGridPlace));
    EXPECT_EQ(b->CtlInfo->GetItem(6)->Value.AsString(), QString());
}

TEST_F(MBasesTest, DeletingABase)
{
    MakeMasOb();
    WriteBase("GONE", 1, {{1, "GONE"}});
    // Gives the base a second part, so that deletion meets more than the base's own collection.
    Write("Bases\\GONE\\WIZCI\\WIZ0", {{1, 1}});
    WriteBase("KEPT", 1, {{1, "KEPT"}});
    TMBases& bases = *GetMBases();
    // Puts the enumeration at GONE, the first key, so the base is deleted while it is the next one
    // due.
    bases.FirstBase();
    ASSERT_TRUE(bases.DeleteBase(QStringLiteral("gone")));
    EXPECT_EQ(bases.FindBase(QStringLiteral("GONE")), nullptr);
    // The collection has left the file as well, not just the registry in memory.
    EXPECT_EQ(Read("Bases\\GONE\\GONE", 1), QStringLiteral("<no collection>"));
    // The failed FindBase() above ended the enumeration, so it has to be rewound before listing.
    bases.FirstBase();
    EXPECT_EQ(Enumerated(bases), QStringList{QStringLiteral("KEPT")});
    // Reading the file anew shows that the deletion lasts beyond the registry that carried it out.
    FreeMBases();
    EXPECT_EQ(GetMBases()->FindBase(QStringLiteral("GONE")), nullptr);
    EXPECT_NE(GetMBases()->FindBase(QStringLiteral("KEPT")), nullptr);
}

TEST_F(MBasesTest, MissingOrForeignFile)
{
    // No file: an empty registry and no message; adding and deleting say why they cannot.
    TMBases& bases = *GetMBases();
    bases.FirstBase();
    EXPECT_EQ(bases.NextBase(), nullptr);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(bases.AddBase(new TMBasePlainNum));
    // Looks for the message among the others instead of comparing the whole list, so further
    // messages from the failed opening do not matter.
    EXPECT_TRUE(boxes.contains(QStringLiteral("Не открыть файл \"MASOB.DAT\"\nНе добавить базовое место!")));
    // A base that could not be stored must not stay behind in memory either.
    EXPECT_EQ(bases.FindBase(QStringLiteral("PLNUM")), nullptr);
    boxes.clear();
    EXPECT_FALSE(bases.DeleteBase(QStringLiteral("PLNUM")));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Не удалить место!")});

    // A file of another kind is refused by the store; the registry stays empty.
    MakeMasOb(QStringLiteral("TB"));
    Write("Bases\\X\\X", {{1, "X"}});
    // The empty registry from the first half still exists and would not look at the new file; it
    // is dropped so that the next GetMBases() opens it.
    FreeMBases();
    boxes.clear();
    EXPECT_EQ(GetMBases()->FindBase(QStringLiteral("X")), nullptr);
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(MBasesTest, TableTypesComeFromTheTableTypeCatalogue)
{
    TMBases& bases = *GetMBases();
    // Without a registered catalogue the call throws; it does not answer 0.
    EXPECT_THROW(bases.GetTableTypeCount(), EServiceMissing);
    TTableTypes types;
    // Registers the catalogue until the end of the test. Being declared after types, the scope is
    // destroyed first, so the registration never outlives the object.
    TServiceScope<ITableTypeList> scope(&types);
    EXPECT_EQ(bases.GetTableTypeCount(), 2);
    EXPECT_EQ(bases.GetTableTypeName(1), QStringLiteral("SPR"));
    EXPECT_EQ(bases.GetTableTypeDescription(0), QStringLiteral("Реестр"));
    // The catalogue itself would answer "SPR" for 2 and a description for -1, so the registry must
    // check the range at both ends before asking it.
    EXPECT_EQ(bases.GetTableTypeName(2), QString());
    EXPECT_EQ(bases.GetTableTypeDescription(-1), QString());
}

// Needs no file and no fixture, as these bases carry their values in their constructors.
TEST(StandardBases, FixedValues)
{
    // One expected base per row. An empty valid or spr stands for an absent action, since the loop
    // below turns a null pointer into an empty text.
    struct Case {
        std::unique_ptr<TMBase> base;
        const char* name;
        quint16 type;
        const char* kind;
        const char* tableType;
        const char* valid;
        const char* spr;
        const char* sprModule;
        const char* sprHint;
    };
    // A plain array builds its rows in place; a std::vector filled from such a list would have to
    // copy them, which unique_ptr forbids.
    Case cases[] = {
        {std::make_unique<TMBasePlainText>(), "PLTEXT", vtText, "MSTPLAINTEXT", "", "", "", "", ""},
        {std::make_unique<TMBasePlainDate>(), "PLDATE", vtDate, "MSTPLAINDATE", "", "", "TDateSpraction", "", ""},
        {std::make_unique<TMBaseDocNum>(), "NOM_D", vtText, "MSTDOCNUM", "REE", "TDocNumValidaction",
         "TDocNumSpraction", "", "Подбор"},
        {std::make_unique<TMBaseOsnType>(), "T_OSN", vtInteger, "MSTDOCTYPE", "REE", "TOsnTypeValidaction",
         "TOsnTypeSpraction", "REE.DLL", ""},
        {std::make_unique<TMBaseSum_NDS>(), "SUM_NDS", vtNumber, "MSTDOCUMENT", "REE", "TSum_NDSValidaction", "", "",
         ""},
        {std::make_unique<TMBaseGrid>(), "GRID", vtGridPlace, "MSTGRID", "", "", "", "", ""},
        {std::make_unique<TMBaseOtdel>(), "OTDEL", vtText, "MSTOTDEL", "", "TOtdelValidaction", "TOtdelSpraction", "",
         ""},
        {std::make_unique<TMBaseControl>(new TWizCtlInfo(QStringLiteral("TWizCtlRadioGroup"))), "CONTROL", vtInteger,
         "MSTCONTROL", "REE", "", "", "", ""},
    };
    for (const Case& c : cases) {
        // Adds the base's name to a failure message, as all rows share the same checks.
        SCOPED_TRACE(c.name);
        const TMBase& b = *c.base;
        EXPECT_EQ(b.Name, QString::fromUtf8(c.name));
        EXPECT_EQ(b.ValueType, c.type);
        EXPECT_EQ(b.Kind, QString::fromUtf8(c.kind));
        EXPECT_EQ(b.TableType, QString::fromUtf8(c.tableType));
        EXPECT_EQ(b.Valid ? b.Valid->Function : QString(), QString::fromUtf8(c.valid));
        if (b.Valid) {
            EXPECT_FALSE(b.Valid->StdCheck);
            EXPECT_TRUE(b.Valid->Module.isEmpty());
        }
        EXPECT_EQ(b.Spr ? b.Spr->Function : QString(), QString::fromUtf8(c.spr));
        EXPECT_EQ(b.Spr ? b.Spr->Module : QString(), QString::fromUtf8(c.sprModule));
        EXPECT_EQ(b.Spr ? b.Spr->Hint : QString(), QString::fromUtf8(c.sprHint));
        EXPECT_FALSE(b.ShiftSpr || b.Init);
        // Control info must be present for CONTROL and null for all the other rows.
        EXPECT_EQ(b.CtlInfo != nullptr, b.Name == QLatin1String("CONTROL"));
    }
    // Copies are deep.
    TMBaseDocNum original;
    // Copies a derived object into a plain TMBase. Nothing is lost, because the derived class only
    // fills members of TMBase that are compared here.
    TMBase copy(original);
    // Different addresses mean that the copy has an action object of its own.
    EXPECT_NE(copy.Valid.get(), original.Valid.get());
    EXPECT_EQ(copy.Spr->Hint, QStringLiteral("Подбор"));
    TMBasePlainText other;
    // The target already holds the actions of NOM_D while the source has none, so assignment must
    // also clear members and not only copy those that are set.
    copy = other;
    EXPECT_EQ(copy.Valid, nullptr);
    EXPECT_EQ(copy.Name, QStringLiteral("PLTEXT"));
}
