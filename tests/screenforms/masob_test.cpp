// The array of common places: names, the standard register places, lookup
// and enumeration, the definitions of "MASOB.DAT", sharing, merging and
// building the places of a table, and what a place tells its control.
#include "MasObTestUtil.h"

#include "configbase/CfgRecordIO.h"
#include "dataset/XTableError.h"
#include "evaluator/Evaluate.h"
#include "screenforms/MasObRee.h"
#include "screenforms/StdBases.h"
#include "tables/TblInfo.h"

namespace {

// Adds the standard bases and two shortcuts to the common fixture. A place gets its value type
// from its base, so a test that checks types has to call MakeStandardFile() before it builds an
// array.
class MasObTest : public MasObFixture {
protected:
    // "MASOB.DAT" with the standard bases the register places name.
    void MakeStandardFile()
    {
        // Comes first, because the bases below are added to the set fetched after it.
        MakeMasOb();
        TMBases& bases = *GetMBases();
        // The element type is spelled out because the list mixes different classes, from which no
        // common pointer type could be deduced. A failed ASSERT_TRUE leaves only this helper, and
        // the calling test goes on.
        for (TMBase* base : std::initializer_list<TMBase*>{
                 new TMBasePlainText, new TMBasePlainNum, new TMBasePlainDate, new TMBasePlainBool,
                 new TMBasePlainInt, new TMBaseDocType, new TMBaseDocNum, new TMBaseDate, new TMBaseSum_D,
                 new TMBaseCod1, new TMBaseGrid})
            ASSERT_TRUE(bases.AddBase(base));
    }

    // Lists the full names a filter lets through, in enumeration order; an empty filter gives them
    // all. It moves the array's own enumeration, so it must not be called in the middle of another
    // walk over the same array.
    static QStringList Names(TMasOb& array, const QString& filter)
    {
        QStringList names;
        array.StartEnum(filter);
        while (const TMesto* place = array.NextMesto(filter))
            names << place->FullName();
        return names;
    }

    // Takes the group before the name, the reverse of TMName. Caption and alternative name stay
    // empty and the flags are 0; a test that needs them sets them on the result.
    static TRef<TMesto> Place(const QString& group, const QString& name, const QString& base,
                              const QString& field = QString())
    {
        return MakeRef<TMesto>(TMName(name, group, base, QString(), field, QString(), QString()), 0);
    }
};

// A bound control that writes down what its place told it.
class TTestControl : public IMestoControl {
public:
    // The answer decides what follows: after a value other than 0 the place goes on to call
    // NotifyPlaceChanged(), after 0 it stops here.
    qintptr RefreshFromPlace() override
    {
        calls << QStringLiteral("refresh");
        return answer;
    }
    void NotifyPlaceChanged(const QString& fullName) override { calls << QStringLiteral("changed ") + fullName; }
    // The text is filled in in both cases; the result says whether the control is an edit whose
    // text counts.
    bool GetEditText(QString& text) override
    {
        text = editText;
        return isEdit;
    }
    // Writes the text down even when the control is no edit, so a test should look at editText
    // only with isEdit set.
    bool SetEditText(const QString& text) override
    {
        editText = text;
        return isEdit;
    }
    QStringList calls;
    qintptr answer = 1;
    // Off by default, so the place works with its own value until a test turns the control into an
    // edit.
    bool isEdit = false;
    QString editText;
};

} // namespace

// A name is stored in capitals and has two written forms: the full one joins group and name with
// "@", the dotted one joins group and alternative name with a dot.
TEST(MName, NameForms)
{
    const TMName n(QStringLiteral("nom_d"), QStringLiteral("doc"), QStringLiteral("NOM_D"), QStringLiteral("Номер"),
                   QStringLiteral("NOM_D"), QString(), QStringLiteral("НОМЕР"));
    EXPECT_EQ(n.Name, QStringLiteral("NOM_D"));
    EXPECT_EQ(n.GetFullName(), QStringLiteral("DOC@NOM_D"));
    EXPECT_EQ(n.GetDotName(), QStringLiteral("DOC.НОМЕР"));
    EXPECT_EQ(TMName(QStringLiteral("сумма"), QStringLiteral("итог"), {}, {}, {}, {}, {}).GetFullName(),
              QStringLiteral("ИТОГ@СУММА"));
    // Without a group the dotted name is the alternative name alone, with no dot in front.
    EXPECT_EQ(TMName(QStringLiteral("X"), QString(), {}, {}, {}, {}, QStringLiteral("Y")).GetDotName(),
              QStringLiteral("Y"));
    // Without an alternative name the dotted form falls back to the full name, so it keeps the
    // "@".
    EXPECT_EQ(TMName(QStringLiteral("X"), QStringLiteral("G"), {}, {}, {}, {}, {}).GetDotName(), QStringLiteral("G@X"));
    QStringList names;
    // Also adds the dotted form with the plain name, DOC.NOM_D, which GetDotName() does not give
    // when there is an alternative name.
    n.AddNames(names);
    EXPECT_EQ(names, (QStringList{"DOC@NOM_D", "DOC.NOM_D", "DOC.НОМЕР"}));

    struct Case {
        const char* written;
        bool matches;
    };
    // Matches() ignores case and takes either separator with either name, but it insists on the
    // group: NOM_D alone does not match.
    const Case cases[] = {
        {"DOC@NOM_D", true}, {"doc.nom_d", true}, {"Doc.номер", true}, {"DOC@НОМЕР", true},
        {"DOC.NUM", false},  {"PLAT@NOM_D", false}, {"NOM_D", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(n.Matches(QString::fromUtf8(c.written)), c.matches) << c.written;

    // Both functions cut at the first "@", so the name may contain further ones. Text without a
    // separator comes back whole from both, which makes a lone word its own group and name.
    EXPECT_EQ(GroupOfPlaceName(QStringLiteral("A@B@C")), QStringLiteral("A"));
    EXPECT_EQ(NameOfPlaceName(QStringLiteral("A@B@C")), QStringLiteral("B@C"));
    EXPECT_EQ(GroupOfPlaceName(QStringLiteral("LONE")), QStringLiteral("LONE"));
    EXPECT_EQ(NameOfPlaceName(QStringLiteral("LONE")), QStringLiteral("LONE"));
}

// Pins the built-in set of places that forms and files refer to by name. The counts per group add
// up to the total: 3 + 3 + 2 + 21 + 21 + 3 + 1 = 54.
TEST_F(MasObTest, StandardRegisterPlaces)
{
    MakeStandardFile();
    TMasObRee ree;
    EXPECT_EQ(ree.PlaceCount(), 54);
    EXPECT_EQ(ree.GroupCount(), 9);
    // VAL and PROV have no places but must exist as groups, which is why the group is looked up
    // separately from counting its places.
    const std::pair<const char*, int> groups[] = {{"DOC", 3}, {"SUM", 3},  {"VAL", 0},  {"PROV", 0}, {"OSN", 2},
                                                  {"PLAT", 21}, {"POL", 21}, {"COMM", 3}, {"GRIDS", 1}};
    for (const auto& [group, count] : groups) {
        EXPECT_NE(ree.FindGroup(QString::fromUtf8(group)), nullptr) << group;
        EXPECT_EQ(Names(ree, QString::fromUtf8(group)).size(), count) << group;
    }
    EXPECT_EQ(ree.FindGroup(QStringLiteral("plat"))->Caption, QStringLiteral("Плательщик"));

    const TMesto* cod1 = ree.FindMesto(QStringLiteral("plat@cod1"));
    ASSERT_NE(cod1, nullptr);
    EXPECT_EQ(cod1->Name.GetDotName(), QStringLiteral("PLAT.КОД"));
    // Field names cannot be worked out from the place names: for the same COD1 the PLAT side has
    // COD1_PL and the POL side plain COD1, and POL@BANK_FL is stored as FBANK_POL.
    EXPECT_EQ(cod1->Name.FieldName, QStringLiteral("COD1_PL"));
    EXPECT_EQ(cod1->Value.GetType(), vtInteger);  // from the base COD1
    const TMesto* polCod1 = ree.FindMesto(QStringLiteral("POL@COD1"));
    EXPECT_EQ(polCod1->Name.FieldName, QStringLiteral("COD1"));
    EXPECT_EQ(polCod1->Name.Caption, QStringLiteral("Код получателя"));
    EXPECT_EQ(ree.FindMesto(QStringLiteral("POL@RS3"))->Name.Caption, QStringLiteral("Корр. счет"));
    EXPECT_EQ(ree.FindMesto(QStringLiteral("POL@RS2"))->Name.Caption, QStringLiteral("На счету/транзитный счет"));
    EXPECT_EQ(ree.FindMesto(QStringLiteral("POL@BANK_FL"))->Name.FieldName, QStringLiteral("FBANK_POL"));
    EXPECT_EQ(ree.FindMesto(QStringLiteral("POL@COMMENT"))->Name.FieldName, QStringLiteral("CMNT_POL"));
    // Three places share one caption, so a caption does not identify a place.
    for (const char* name : {"PLAT@COD2", "PLAT@MFO2", "PLAT@MFO3"})
        EXPECT_EQ(ree.FindMesto(QString::fromUtf8(name))->Name.Caption, QStringLiteral("БИК банка"));
    // The alternative name of MFO3 ends in 2, so its dotted name must not be derived from the
    // plain one.
    EXPECT_EQ(ree.FindMesto(QStringLiteral("PLAT@MFO3"))->Name.GetDotName(), QStringLiteral("PLAT.МФО2"));

    // Only the goods section has a table type, and its base makes it a grid place.
    QStringList typed;
    ree.StartEnum(QString());
    while (const TMesto* place = ree.NextMesto(QString()))
        if (!place->Name.TableType.isEmpty())
            typed << place->FullName();
    EXPECT_EQ(typed, QStringList{QStringLiteral("GRIDS@TOV")});
    // The type 0x8001 is 32769 as an int but -32767 in the signed 16-bit form compared here;
    // without the cast the two would not be equal.
    EXPECT_EQ(ree.FindMesto(QStringLiteral("GRIDS@TOV"))->Value.GetType(), qint16(vtGridPlace));
    // A standard place whose base is not in the file stays without a type and is not reported as
    // an error.
    EXPECT_TRUE(protocols.empty());
}

// Lookup is stricter than TMName::Matches(). With "@" the case does not matter, while a dotted
// name must be written exactly and use the alternative name, so both "doc.номер" and "DOC.NOM_D"
// find nothing.
TEST_F(MasObTest, FindMestoByFullDottedAndSecondNames)
{
    TMasObRee ree;
    struct Case {
        const char* name;
        const char* found;  // empty: nothing
    };
    const Case cases[] = {
        {"DOC@NOM_D", "DOC@NOM_D"}, {"doc@nom_d", "DOC@NOM_D"}, {"Doc@Nom_D", "DOC@NOM_D"},
        {"DOC.НОМЕР", "DOC@NOM_D"}, {"doc.номер", ""},          {"DOC.NOM_D", ""},
        {"NOM_D", ""},              {"PLAT.КОД", "PLAT@COD1"},  {"XX@NOM_D", ""},
    };
    for (const Case& c : cases) {
        const TMesto* place = ree.FindMesto(QString::fromUtf8(c.name));
        // A place that was not found is turned into an empty text, which is how the table above
        // writes "nothing".
        EXPECT_EQ(place ? place->FullName() : QString(), QString::fromUtf8(c.found)) << c.name;
    }
    // After a lookup the enumeration starts at the place found.
    ree.FindMesto(QStringLiteral("doc@nom_d"));
    // The place found is itself the first one returned; the second call moves on to its neighbour.
    EXPECT_EQ(ree.NextMesto(QString())->FullName(), QStringLiteral("DOC@NOM_D"));
    EXPECT_EQ(ree.NextMesto(QString())->FullName(), QStringLiteral("DOC@TYP_D"));
    // A name with neither "@" nor "." leaves the enumeration alone.
    const TMasObPos saved = ree.SavePos();
    EXPECT_EQ(ree.FindMesto(QStringLiteral("NOM_D")), nullptr);
    EXPECT_EQ(ree.NextMesto(QString())->FullName(), QStringLiteral("GRIDS@TOV"));
    // Brings back the position before GRIDS@TOV, which the call above used up, so the same place
    // is returned a second time.
    ree.RestorePos(saved);
    EXPECT_EQ(ree.NextMesto(QString())->FullName(), QStringLiteral("GRIDS@TOV"));

    // For callers that cannot go on without the place: GetMesto() throws where FindMesto() answers
    // null, and the error carries the name asked for.
    EXPECT_EQ(ree.GetMesto(QStringLiteral("sum@sum_d"))->Name.AltName, QStringLiteral("СУММА"));
    try {
        ree.GetMesto(QStringLiteral("SUM@NONE"));
        FAIL() << "no error";
    } catch (const EMesto& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("В массиве общих мест отсутствует элемент: \"SUM@NONE\""));
        EXPECT_EQ(e.PlaceName, QStringLiteral("SUM@NONE"));
    }
}

// A filter works as a prefix of the full name. The walk begins at the group's first place and ends
// at the first one that does not fit, so DOC@DATA_D finds itself, while DOC@NOM_D stops at once on
// DOC@DATA_D.
TEST_F(MasObTest, EnumerationByGroup)
{
    TMasObRee ree;
    struct Case {
        const char* filter;
        QStringList names;
    };
    const Case cases[] = {
        {"DOC", {"DOC@DATA_D", "DOC@NOM_D", "DOC@TYP_D"}},
        {"DOC@", {"DOC@DATA_D", "DOC@NOM_D", "DOC@TYP_D"}},
        {"DOC@DATA_D", {"DOC@DATA_D"}},
        {"DOC@NOM_D", {}},  // the group's first place is another one
        {"doc", {}},        // filters are compared exactly
        {"VAL", {}},
        {"OSN", {"OSN@N_OSN", "OSN@T_OSN"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(ree, QString::fromUtf8(c.filter)), c.names) << c.filter;
    EXPECT_EQ(Names(ree, QString()).size(), 54);
    // Groups come in the order of their lower-cased names.
    QStringList groups;
    // Groups have an enumeration of their own, which also returns the empty ones, PROV and VAL.
    ree.FirstGroup();
    while (const TMGroup* group = ree.NextGroup())
        groups << group->Name;
    EXPECT_EQ(groups, (QStringList{"COMM", "DOC", "GRIDS", "OSN", "PLAT", "POL", "PROV", "SUM", "VAL"}));
}

// Adding a place creates its group on demand. The group's caption is taken from the file if it is
// defined there, and otherwise is a fixed text meaning that there is none.
TEST_F(MasObTest, AddingPlacesAndTheirGroups)
{
    MakeMasOb();
    WriteGroup(QStringLiteral("STORED"), QStringLiteral("Из файла"));
    TMasOb array;
    TMesto* first = array.AddMesto(Place("stored", "a", "PLTEXT"));
    // The second object is not taken in: the caller gets the place already stored and has to work
    // with that one, not with the one it passed. Case makes no difference to the comparison.
    EXPECT_EQ(array.AddMesto(Place("STORED", "A", "PLNUM")), first);  // the first keeps its name
    EXPECT_EQ(array.PlaceCount(), 1);
    EXPECT_EQ(first->Owner, &array);
    array.AddMesto(Place("NEW", "B", "PLTEXT"));
    EXPECT_EQ(array.FindGroup(QStringLiteral("stored"))->Caption, QStringLiteral("Из файла"));
    EXPECT_EQ(array.FindGroup(QStringLiteral("NEW"))->Caption, QStringLiteral("<нет названия>"));
    // A group already present wins as well, even when its caption is merely the fallback text.
    array.AddGroup(MakeRef<TMGroup>(QStringLiteral("new"), QStringLiteral("другая")));
    EXPECT_EQ(array.FindGroup(QStringLiteral("NEW"))->Caption, QStringLiteral("<нет названия>"));
    array.RemoveGroup(QStringLiteral("NEW"));
    EXPECT_EQ(array.FindGroup(QStringLiteral("NEW")), nullptr);
    EXPECT_NE(array.FindMesto(QStringLiteral("NEW@B")), nullptr);  // its places stay
}

// The file is laid over the built-in places when the array is constructed, so everything is
// written before the first TMasObRee. A known place takes over what the file says about it, an
// unknown one is added.
TEST_F(MasObTest, LoadingTheFileCompletesTheStandardPlaces)
{
    MakeStandardFile();
    WriteGroup(QStringLiteral("DOC"), QStringLiteral("Другая подпись"));
    WriteGroup(QStringLiteral("EXTRA"), QStringLiteral("Дополнительно"));
    // A standard place redefined: caption, field, alternative name, table type, flags and base.
    WritePlace("DOC@NOM_D", "PLNUM", "DOC@NOM_D", "NUM", "Номер", "Н", "REE", 3);
    // A collection name that differs from property 1: the update goes by the
    // collection, a new place by property 1.
    WritePlace("DOC@TYP_D", "TYP_D", "X@Y", "TYPE", "Вид");
    WritePlace("NEW@ONE", "PLTEXT", "NEW@TWO");
    // A name without "@" serves as both group and name, so this place is found as LONE@LONE.
    WritePlace("LONE", "PLTEXT", "LONE");
    // A new place with an unknown base, in contrast to the next definition, which gives an unknown
    // base to a standard place that already has a good one.
    WritePlace("DOC@A", "XYZ", "DOC@A");
    WritePlace("DOC@DATA_D", "NOBASE", "DOC@DATA_D", "DATA_D", "Дата");

    TMasObRee ree;
    // Unlike places, a standard group keeps its built-in caption against the one in the file; the
    // file can only add groups.
    EXPECT_EQ(ree.FindGroup(QStringLiteral("DOC"))->Caption, QStringLiteral("Основные реквизиты"));
    EXPECT_EQ(ree.FindGroup(QStringLiteral("EXTRA"))->Caption, QStringLiteral("Дополнительно"));

    const TMesto* nom = ree.FindMesto(QStringLiteral("DOC@NOM_D"));
    EXPECT_EQ(nom->Name.BaseName, QStringLiteral("PLNUM"));
    EXPECT_EQ(nom->Value.GetType(), vtNumber);
    EXPECT_EQ(nom->Name.FieldName, QStringLiteral("NUM"));
    EXPECT_EQ(nom->Name.Caption, QStringLiteral("Номер"));
    // The new alternative name replaces the old one in the dotted form too, so DOC.НОМЕР no longer
    // names this place.
    EXPECT_EQ(nom->Name.GetDotName(), QStringLiteral("DOC.Н"));
    EXPECT_EQ(nom->Name.TableType, QStringLiteral("REE"));
    EXPECT_EQ(nom->Flags, 3u);
    EXPECT_EQ(ree.FindMesto(QStringLiteral("DOC@TYP_D"))->Name.FieldName, QStringLiteral("TYPE"));
    EXPECT_EQ(ree.FindMesto(QStringLiteral("X@Y")), nullptr);
    EXPECT_NE(ree.FindMesto(QStringLiteral("NEW@TWO")), nullptr);
    EXPECT_EQ(ree.FindMesto(QStringLiteral("NEW@ONE")), nullptr);
    EXPECT_NE(ree.FindMesto(QStringLiteral("LONE@LONE")), nullptr);
    // A base that is not registered: the place keeps its base and is reported.
    const TMesto* date = ree.FindMesto(QStringLiteral("DOC@DATA_D"));
    EXPECT_EQ(date->Name.BaseName, QStringLiteral("DATA_D"));
    EXPECT_EQ(date->Value.GetType(), vtDate);
    const TMesto* a = ree.FindMesto(QStringLiteral("DOC@A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Value.GetType(), vtUnknown);
    // Without a base there is no validator either, so code using Valid has to expect null.
    EXPECT_EQ(a->Valid, nullptr);

    // The errors of one load are gathered into a single protocol with a line for each place, not
    // shown one by one.
    ASSERT_EQ(protocols.size(), 1u);
    EXPECT_EQ(protocols[0].Caption, QStringLiteral("Ошибки в массиве общих мест"));
    EXPECT_EQ(protocols[0].Options, 0x100);
    EXPECT_EQ(protocols[0].Lines, (QStringList{"DOC@A не найден базовый элемент XYZ",
                                               "DOC@DATA_D не найден базовый элемент NOBASE"}));

    // With the switch off nothing is shown, and it is the one array's switch:
    // the next array shows its errors again. Outside a load nothing is
    // collected.
    protocols.clear();
    TMasObRee quiet(false);
    EXPECT_TRUE(protocols.empty());
    TMasObRee loud;
    EXPECT_EQ(protocols.size(), 1u);
    protocols.clear();
    TMasOb plain;
    plain.AddMesto(Place("DOC", "B", "XYZ"));
    EXPECT_TRUE(protocols.empty());
}

// Takes one place and one group through their life in the file: saved, read back, deleted. The
// array in memory and the file are separate, and each call is checked for which of the two it
// touches.
TEST_F(MasObTest, DefinitionsInTheFile)
{
    MakeStandardFile();
    TMasOb array;
    TRef<TMesto> place = Place("DEF", "P1", "PLTEXT", "F1");
    place->Name.Caption = QStringLiteral("Подпись");
    place->Name.AltName = QStringLiteral("П1");
    place->Name.TableType = QStringLiteral("SPR");
    place->Flags = mfNoFillEmpty;
    // Writes the definition and also puts this very object, not a copy, into the array.
    EXPECT_EQ(array.SaveMesto(place), place.get());
    EXPECT_EQ(array.FindMesto(QStringLiteral("DEF@P1")), place.get());
    // The properties by number: base, full name, field, caption, alternative name, table type and
    // flags. The flags are stored as decimal text, so mfNoFillEmpty is "1".
    const std::pair<int, const char*> stored[] = {{0, "PLTEXT"}, {1, "DEF@P1"}, {2, "F1"}, {3, "Подпись"},
                                                  {4, "П1"},     {5, "SPR"},    {6, "1"}};
    for (const auto& [number, text] : stored)
        EXPECT_EQ(Read("Mesta\\DEF@P1", number), QString::fromUtf8(text)) << number;

    // With true the place also carries the raw content of its collection in RawData; with false
    // that stays empty.
    const TRef<TMesto> loaded = LoadMestoDef(QStringLiteral("DEF@P1"), true);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Name.GetDotName(), QStringLiteral("DEF.П1"));
    EXPECT_EQ(loaded->Flags, mfNoFillEmpty);
    // The type is not stored; it comes from the base PLTEXT during loading, so that base must be
    // registered.
    EXPECT_EQ(loaded->Value.GetType(), vtText);
    {
        // Opened in a block of its own, so the read-only object is gone before the calls below
        // write to the file again.
        TConfigBase base;
        ASSERT_TRUE(base.OpenReadOnly(true, MasObPath(), false, QString(), 0));
        const int coll = base.OpenPath(-1, QStringLiteral("Mesta\\DEF@P1"), true, false);
        EXPECT_EQ(loaded->RawData, ReadRawCollection(base, coll));
    }
    EXPECT_TRUE(LoadMestoDef(QStringLiteral("DEF@P1"), false)->RawData.isEmpty());
    EXPECT_FALSE(LoadMestoDef(QStringLiteral("DEF@NONE"), false));

    // Group DEF came into the array with the place DEF@P1, and SaveGroup() writes nothing for a
    // name the array already has.
    array.SaveGroup(MakeRef<TMGroup>(QStringLiteral("DEF"), QStringLiteral("не сохраняется")));  // taken
    array.SaveGroup(MakeRef<TMGroup>(QStringLiteral("NEWG"), QStringLiteral("Новая")));
    EXPECT_EQ(Read("Groups\\DEF", 1), QStringLiteral("<no collection>"));
    EXPECT_EQ(LoadGroupDef(QStringLiteral("NEWG"))->Caption, QStringLiteral("Новая"));
    // Removes the definition only. The group object stays in the array, the opposite of
    // RemoveGroup().
    array.DeleteGroupDef(QStringLiteral("NEWG"));
    EXPECT_FALSE(LoadGroupDef(QStringLiteral("NEWG")));
    EXPECT_NE(array.FindGroup(QStringLiteral("NEWG")), nullptr);

    // Deleting hands the place to the caller; its definition goes with AndDef.
    const TRef<TMesto> taken = array.DeleteMestoAndDef(QStringLiteral("def@p1"));
    EXPECT_EQ(taken.get(), place.get());
    EXPECT_EQ(array.FindMesto(QStringLiteral("DEF@P1")), nullptr);
    EXPECT_FALSE(LoadMestoDef(QStringLiteral("DEF@P1"), false));
    EXPECT_FALSE(array.DeleteMesto(QStringLiteral("DEF@P1")));
}

// Copying an array shares its places, while Assign() with a type mask makes new ones. Whoever
// changes a value in a shared copy changes it in the source as well.
TEST_F(MasObTest, AssignSharesOrCopiesByType)
{
    MakeStandardFile();
    TMasObRee source;
    source.Modified = true;
    source.FindMesto(QStringLiteral("DOC@NOM_D"))->Value = TMValue(QStringLiteral("15"));

    TMasOb shared(source);
    EXPECT_EQ(shared.PlaceCount(), 54);
    EXPECT_EQ(shared.FindMesto(QStringLiteral("DOC@NOM_D")), source.FindMesto(QStringLiteral("DOC@NOM_D")));
    EXPECT_EQ(shared.FindGroup(QStringLiteral("VAL")), source.FindGroup(QStringLiteral("VAL")));
    EXPECT_TRUE(shared.Modified);

    TMasOb texts;
    // The mask 2 picks the places whose value is text.
    texts.Assign(source, 2);
    QStringList names;
    texts.StartEnum(QString());
    while (const TMesto* place = texts.NextMesto(QString())) {
        EXPECT_EQ(place->Value.GetType(), vtText) << place->FullName().toStdString();
        names << place->FullName();
    }
    // NOM_D, 18 + 18 partner texts of PLTEXT, 3 comments; COD1 is an integer,
    // and the places whose bases the file lacks (N_OSN, PYR3, RS1) have no type.
    EXPECT_EQ(names.size(), 40);
    const TMesto* copy = texts.FindMesto(QStringLiteral("DOC@NOM_D"));
    EXPECT_NE(copy, source.FindMesto(QStringLiteral("DOC@NOM_D")));
    // The value travels with the copy, while the owner becomes the new array.
    EXPECT_EQ(copy->Value.AsString(), QStringLiteral("15"));
    EXPECT_EQ(copy->Owner, &texts);
    // A group comes along only if one of its places was picked. SUM had no text place, and DOC
    // arrives as a group object of its own.
    EXPECT_EQ(texts.FindGroup(QStringLiteral("SUM")), nullptr);
    EXPECT_NE(texts.FindGroup(QStringLiteral("DOC")), source.FindGroup(QStringLiteral("DOC")));

    TMasOb grids;
    // The grid's type bit 0x8001 shares bit 1 with numbers: GRIDS@TOV and
    // SUM@SUM_D, the one number place whose base the file has.
    grids.Assign(source, vtGridPlace);
    EXPECT_EQ(Names(grids, QString()), (QStringList{"GRIDS@TOV", "SUM@SUM_D"}));
}

// Three ways of taking values from another array, from mildest to strongest: FillEmptyFrom() fills
// empty places, MergeFrom() also adds places that are missing, and CopyValuesFrom() overwrites
// filled ones.
TEST_F(MasObTest, MergingFillingAndCopyingValues)
{
    MakeStandardFile();
    TMasOb here;
    here.AddMesto(Place("G", "EMPTY", "PLTEXT"));
    here.AddMesto(Place("G", "FULL", "PLTEXT"))->Value = TMValue(QStringLiteral("здесь"));
    here.AddMesto(Place("G", "ID", "PLNUM", "ID"));
    here.AddMesto(Place("G", "KEEP", "PLTEXT"))->Flags = mfNoFillEmpty;
    TMasOb other;
    other.AddGroup(MakeRef<TMGroup>(QStringLiteral("H"), QStringLiteral("Чужая")));
    // The places of the second array hold a value each; the one named ID is bound to the field ID,
    // like its counterpart in the first array.
    for (const char* name : {"EMPTY", "FULL", "ID", "KEEP"})
        other.AddMesto(Place("G", name, "PLTEXT", name == QLatin1String("ID") ? QStringLiteral("ID") : QString()))
            ->Value = TMValue(QStringLiteral("там"));
    other.AddMesto(Place("H", "ONLY", "PLTEXT"))->Value = TMValue(QStringLiteral("новое"));
    other.AddMesto(Place("H", "BLANK", "PLTEXT"));

    // Shares its places with the first array, so the last check on it shows that none of the
    // operations reached the originals.
    TMasOb filled(here);
    // The copy shares the places: work on a fresh array for each operation.
    TMasOb a;
    // The mask 0xFFFF lets every value type through and, in contrast to copy construction, gives
    // separate places, so each operation starts from the same values.
    a.Assign(here, 0xFFFF);
    a.FillEmptyFrom(other);
    EXPECT_EQ(a.FindMesto(QStringLiteral("G@EMPTY"))->AsText(), QStringLiteral("там"));
    EXPECT_EQ(a.FindMesto(QStringLiteral("G@FULL"))->AsText(), QStringLiteral("здесь"));
    EXPECT_EQ(a.FindMesto(QStringLiteral("G@ID"))->AsText(), QString());    // bound to ID
    EXPECT_EQ(a.FindMesto(QStringLiteral("G@KEEP"))->AsText(), QString());  // its flag says no
    EXPECT_EQ(a.FindMesto(QStringLiteral("H@ONLY")), nullptr);

    TMasOb b;
    b.Assign(here, 0xFFFF);
    // The field ID is no obstacle here, unlike in FillEmptyFrom(). A foreign place is added, as a
    // copy and with its group, only if it has a value: H@ONLY comes in, H@BLANK does not.
    b.MergeFrom(other);
    EXPECT_EQ(b.FindMesto(QStringLiteral("G@EMPTY"))->AsText(), QStringLiteral("там"));
    EXPECT_EQ(b.FindMesto(QStringLiteral("G@FULL"))->AsText(), QStringLiteral("здесь"));
    EXPECT_EQ(b.FindMesto(QStringLiteral("G@ID"))->AsText(), QStringLiteral("там"));
    EXPECT_EQ(b.FindMesto(QStringLiteral("H@ONLY"))->AsText(), QStringLiteral("новое"));
    EXPECT_NE(b.FindMesto(QStringLiteral("H@ONLY")), other.FindMesto(QStringLiteral("H@ONLY")));
    EXPECT_EQ(b.FindMesto(QStringLiteral("H@BLANK")), nullptr);
    EXPECT_EQ(b.FindGroup(QStringLiteral("H"))->Caption, QStringLiteral("Чужая"));

    TMasOb c;
    c.Assign(here, 0xFFFF);
    // Takes over filled values and passes over the mfNoFillEmpty flag, so both FULL and KEEP
    // change.
    c.CopyValuesFrom(other);
    EXPECT_EQ(c.FindMesto(QStringLiteral("G@FULL"))->AsText(), QStringLiteral("там"));
    EXPECT_EQ(c.FindMesto(QStringLiteral("G@KEEP"))->AsText(), QStringLiteral("там"));
    EXPECT_EQ(here.FindMesto(QStringLiteral("G@FULL"))->AsText(), QStringLiteral("здесь"));
    EXPECT_EQ(filled.FindMesto(QStringLiteral("G@EMPTY"))->AsText(), QString());
}

// A field that names a known place gives that place its field and caption. A field without a
// place, or with a wrong one, gets a free place in the group _FIELDS.
TEST_F(MasObTest, PlacesOfATable)
{
    MakeStandardFile();
    TTblInfo info;
    info.Alias = QStringLiteral("DOCS");
    info.TableType = QStringLiteral("REE");
    struct Field {
        const char* name;
        const char* caption;
        int type;
        int subType;
        const char* place;
    };
    // Type and subtype together choose the base: 0 gives a number, 1 a text, 4 with subtype 133 a
    // text as well, and 4 with subtype 0 no base at all.
    const Field fields[] = {
        {"NOM_D", "Номер", 1, 0, "DOC@NOM_D"}, {"SUMMA", "", 0, 0, ""},         {"MEMO", "Примечание", 4, 133, ""},
        {"PIC", "Картинка", 4, 0, ""},         {"BAD", "Плохое", 1, 0, "XX@YY"}, {"GOODS", "Товары", 1, 0, "GRIDS@TOV"},
    };
    for (const Field& f : fields) {
        TTblField* field = info.Fields.Add();
        field->FieldName = QString::fromUtf8(f.name);
        field->Alias = field->FieldName;
        field->Caption = QString::fromUtf8(f.caption);
        field->FieldType = uint8_t(f.type);
        field->SubType = uint8_t(f.subType);
        field->Place = QString::fromUtf8(f.place);
    }

    TMasOb array;
    array.BuildPlaces(info, false);
    // The wrong place name is reported once and does not stop the work: BAD still gets its free
    // place, checked below.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Для поля \"BAD\" неверное наименование места в массиве: \"XX@YY\"")});
    EXPECT_EQ(array.FindGroup(QStringLiteral("_FIELDS"))->Caption, QStringLiteral("Свободные поля таблицы"));
    EXPECT_NE(array.FindGroup(QStringLiteral("PLAT")), nullptr);  // the standard groups come along

    TMesto* nom = array.FindMesto(QStringLiteral("DOC@NOM_D"));
    ASSERT_NE(nom, nullptr);
    EXPECT_EQ(nom->Name.FieldName, QStringLiteral("NOM_D"));
    EXPECT_EQ(nom->Name.Caption, QStringLiteral("Номер"));
    EXPECT_EQ(nom->SecondName.GetFullName(), QStringLiteral("_FIELDS@NOM_D"));
    // The free place of a bound field is the bound place's second name.
    EXPECT_EQ(array.FindMesto(QStringLiteral("_FIELDS@NOM_D")), nom);
    // The second argument set to false leaves second names out, so only a place really called
    // _FIELDS@NOM_D would be found, and there is none.
    EXPECT_EQ(array.FindMesto(QStringLiteral("_FIELDS@NOM_D"), false), nullptr);
    // A second name is matched regardless of case even in the dotted form, where a place's own
    // name has to be exact.
    EXPECT_EQ(array.FindMesto(QStringLiteral("_fields.nom_d")), nom);
    EXPECT_EQ(array.FindMestoByField(QStringLiteral("NOM_D")), nom);

    struct Free {
        const char* name;
        const char* base;
        const char* caption;
        qint16 type;
    };
    // SUMMA has no caption in the table description and shows its field name instead.
    const Free free[] = {{"_FIELDS@SUMMA", "PLNUM", "SUMMA", vtNumber},
                         {"_FIELDS@MEMO", "PLTEXT", "Примечание", vtText},
                         {"_FIELDS@PIC", "", "Картинка", vtUnknown},
                         {"_FIELDS@BAD", "PLTEXT", "Плохое", vtText}};
    for (const Free& f : free) {
        // Searches by own names only; otherwise a bound place answering by its second name could
        // pass for a free one.
        const TMesto* place = array.FindMesto(QString::fromUtf8(f.name), false);
        ASSERT_NE(place, nullptr) << f.name;
        EXPECT_EQ(place->Name.BaseName, QString::fromUtf8(f.base)) << f.name;
        EXPECT_EQ(place->Name.Caption, QString::fromUtf8(f.caption)) << f.name;
        EXPECT_EQ(place->Name.AltName, place->Name.Name) << f.name;
        EXPECT_EQ(place->Value.GetType(), f.type) << f.name;
    }
    // The goods grid is both a standard grid place and the place of a field.
    EXPECT_EQ(array.FindMesto(QStringLiteral("GRIDS@TOV"))->Name.FieldName, QStringLiteral("GOODS"));
    EXPECT_EQ(array.FindMesto(QStringLiteral("DOC@TYP_D")), nullptr);  // standard data places are not added
    ASSERT_NE(array.GetTblInfo(), nullptr);
    EXPECT_EQ(array.GetTblInfo()->Fields.Count(), 6);

    // With commands off no grid or command place comes in, not even a bound one.
    boxes.clear();
    TMasOb noCommands;
    noCommands.BuildPlaces(info, true);
    EXPECT_EQ(noCommands.FindMesto(QStringLiteral("GRIDS@TOV")), nullptr);
    // GOODS names a grid place that was kept out, so the field is treated like one without a place
    // and becomes a free place.
    EXPECT_NE(noCommands.FindMesto(QStringLiteral("_FIELDS@GOODS")), nullptr);

    // The register places of a table type: every data place, never the grid.
    TMasOb ree;
    ree.SetTable(info);
    // The 54 standard places without GRIDS@TOV.
    EXPECT_EQ(ree.PlaceCount(), 53);
    EXPECT_EQ(ree.FindMesto(QStringLiteral("GRIDS@TOV")), nullptr);
    EXPECT_EQ(ree.GetTblInfo()->Alias, QStringLiteral("DOCS"));

    EXPECT_THROW(TMasOb fromTable{QString()}, EXTableError);
}

// A value can be set silently with SetValue() or aloud with SetValueNotify(). The announcement
// goes to the control first as a reload and then, if the control answers, as the name of the
// changed place.
TEST_F(MasObTest, PlacesTellTheirControls)
{
    MakeStandardFile();
    TMasObRee ree;
    TTestControl edit, other;
    TMesto* nom = ree.FindMesto(QStringLiteral("DOC@NOM_D"));
    TMesto* typ = ree.FindMesto(QStringLiteral("DOC@TYP_D"));
    nom->Control = &edit;
    typ->Control = &other;

    // The name passed on is the place's own full name, not the lower-case spelling used for the
    // call.
    EXPECT_TRUE(ree.SetValueNotify(QStringLiteral("doc@nom_d"), TMValue(QStringLiteral("42"))));
    EXPECT_EQ(nom->AsText(), QStringLiteral("42"));
    EXPECT_EQ(edit.calls, (QStringList{"refresh", "changed DOC@NOM_D"}));
    edit.calls.clear();
    EXPECT_TRUE(ree.SetValue(QStringLiteral("DOC@NOM_D"), TMValue(QStringLiteral("43"))));
    EXPECT_TRUE(edit.calls.isEmpty());
    // Setting a place that does not exist is reported by the result, without an exception.
    EXPECT_FALSE(ree.SetValue(QStringLiteral("DOC@NONE"), TMValue(1)));

    // Every bound control but the excepted one reloads; only one that
    // answers tells its form.
    other.answer = 0;
    // Called just for its side effect: it sets the enumeration to a known place, so the check
    // below can tell whether NotifyControls() put the position back after its own walk.
    ree.FindMesto(QStringLiteral("DOC@DATA_D"));
    ree.NotifyControls(nom);
    EXPECT_TRUE(edit.calls.isEmpty());
    EXPECT_EQ(other.calls, QStringList{QStringLiteral("refresh")});
    EXPECT_EQ(ree.NextMesto(QString())->FullName(), QStringLiteral("DOC@DATA_D"));  // position kept
    // With no exception given, the first control is told as well.
    ree.NotifyControls(nullptr);
    EXPECT_EQ(edit.calls, (QStringList{"refresh", "changed DOC@NOM_D"}));

    // The text of a bound edit.
    edit.isEdit = true;
    edit.editText = QStringLiteral("в работе");
    // While an edit is bound, its text wins over the value, which is still 43 here: the user may
    // have typed something not taken over yet.
    EXPECT_EQ(nom->GetText(), QStringLiteral("в работе"));
    // Writes to both the edit and the value, so the two agree afterwards.
    nom->SetText(QStringLiteral("77"));
    EXPECT_EQ(edit.editText, QStringLiteral("77"));
    EXPECT_EQ(nom->AsText(), QStringLiteral("77"));
    // This control is no edit, so the text goes to the value alone and is converted to the place's
    // integer type.
    typ->SetText(QStringLiteral("5"));
    EXPECT_EQ(typ->AsInteger(), 5);
    EXPECT_EQ(typ->Value.GetType(), vtInteger);
    EXPECT_EQ(ree.GetValue(QStringLiteral("DOC@TYP_D"), TMValue(0)).AsInteger(), 5);
    // The second argument is the answer for a missing place; an existing one, as above, ignores
    // it.
    EXPECT_EQ(ree.GetValue(QStringLiteral("DOC@NONE"), TMValue(9)).AsInteger(), 9);
}

// The typed setters convert to the type the base gave the place instead of changing it. Only a
// place without a type takes on that of the value it receives.
TEST_F(MasObTest, TypedAccessKeepsThePlaceType)
{
    MakeStandardFile();
    TMasOb array;
    TMesto* flag = array.AddMesto(Place("T", "FLAG", "PLBOOL"));
    TMesto* num = array.AddMesto(Place("T", "NUM", "PLNUM"));
    TMesto* date = array.AddMesto(Place("T", "DATE", "PLDATE"));
    TMesto* loose = array.AddMesto(Place("T", "LOOSE", "NOBASE"));
    // Without a value the typed getters give a neutral answer: false, an empty text or 0.
    EXPECT_FALSE(flag->AsBool());
    flag->SetAsBool(true);
    EXPECT_TRUE(flag->AsBool());
    EXPECT_EQ(flag->Value.GetType(), vtLogical);
    EXPECT_TRUE(IsEmptyMesto(flag));  // a logical never counts as filled
    EXPECT_TRUE(IsEmptyMesto(nullptr));

    EXPECT_EQ(num->AsText(), QString());
    EXPECT_EQ(num->AsFloat(), 0.0);
    num->SetAsInteger(3);
    // An integer stored into a number place stays a number, so 3 reads back as 3.0.
    EXPECT_EQ(num->Value.GetType(), vtNumber);
    EXPECT_EQ(num->AsFloat(), 3.0);
    EXPECT_FALSE(IsEmptyMesto(num));

    // Taken before the call, so the time returned for an empty date cannot be earlier, however
    // slowly the test runs.
    const double before = Now().Val;
    EXPECT_GE(date->AsDate().Val, before);  // an empty date gives now
    date->SetAsDate(TNullDate(TDateTime(45000.0)));
    EXPECT_EQ(date->AsDate().Val, 45000.0);
    // Text is read as day, month, year: the second of March.
    date->SetAsText(QStringLiteral("02.03.2024"));
    EXPECT_EQ(date->AsDate().Val, EncodeDate(2024, 3, 2).Val);

    loose->SetAsText(QStringLiteral("что угодно"));
    EXPECT_EQ(loose->AsText(), QStringLiteral("что угодно"));
    EXPECT_EQ(loose->Value.GetType(), vtText);

    // The place bound to a field with a defined value answers first.
    TMesto* first = array.AddMesto(Place("U", "A", "PLTEXT", "F"));
    TMesto* second = array.AddMesto(Place("U", "B", "PLTEXT", "F"));
    EXPECT_EQ(array.FindMestoByField(QStringLiteral("F")), first);
    second->Value = TMValue(QStringLiteral("x"));
    EXPECT_EQ(array.FindMestoByField(QStringLiteral("F")), second);
    EXPECT_EQ(array.FindMestoByField(QStringLiteral("f")), nullptr);
}

namespace {

// Each call makes its own evaluator and returns the result by value. The scope stays with the
// caller, who holds it in a unique_ptr and uses it for several formulas; a name it does not know
// ends in EEvExcept.
Number_Value EvaluateIn(TEvIds* scope, const QString& formula)
{
    TEvaluate evaluator;
    evaluator.AddIds(scope, true, false);
    evaluator.Calculate(formula);
    return evaluator.GetResult();
}

QString EvaluateText(TEvIds* scope, const QString& formula)
{
    return EvaluateIn(scope, formula).AsString();
}

}  // namespace

// Formulas read places under every spelling; the values are copies taken
// when the scope is made, and the mask picks value types.
TEST_F(MasObTest, PlacesBecomeFormulaNames)
{
    MakeStandardFile();
    TMasOb array;
    array.AddGroup(MakeRef<TMGroup>(QStringLiteral("DOC"), QStringLiteral("Документ")));
    // The reference is kept after adding, because the test changes the value once the scope
    // exists.
    TRef<TMesto> number = Place(QStringLiteral("DOC"), QStringLiteral("NOM_D"), QStringLiteral("PLTEXT"));
    // The alternative name and the second name give the place two more spellings, doc.nom and
    // _FIELDS@F_NOM, beside its full name.
    number->Name.AltName = QStringLiteral("NOM");
    number->SecondName = TMName(QStringLiteral("F_NOM"), QStringLiteral("_FIELDS"), QStringLiteral("PLTEXT"),
                                QString(), QString(), QString(), QString());
    number->Value = TMValue(QStringLiteral("A-17"));
    array.AddMesto(number);
    TRef<TMesto> sum = Place(QStringLiteral("DOC"), QStringLiteral("SUM"), QStringLiteral("PLNUM"));
    sum->Value = TMValue(12.5);
    array.AddMesto(sum);

    // The caller owns the scope CreateEvIds() returns.
    std::unique_ptr<TEvIdsBF> scope(array.CreateEvIds(true));
    // Comes after the scope is made, so the formulas below still see A-17. To see new values a
    // scope has to be created again.
    number->Value = TMValue(QStringLiteral("changed"));
    EXPECT_EQ(EvaluateText(scope.get(), QStringLiteral("DOC@NOM_D")), QStringLiteral("A-17"));
    EXPECT_EQ(EvaluateText(scope.get(), QStringLiteral("doc.nom")), QStringLiteral("A-17"));
    EXPECT_EQ(EvaluateText(scope.get(), QStringLiteral("_FIELDS@F_NOM")), QStringLiteral("A-17"));
    EXPECT_EQ(EvaluateIn(scope.get(), QStringLiteral("DOC@SUM * 2")).AsFloat(), 25.0);

    // The mask 1 admits numbers. DOC@SUM is known to this scope, while the text place is not there
    // at all, so naming it is an error and not an empty value.
    std::unique_ptr<TEvIdsBF> numbers(array.CreateEvIds(true, 1, true, true));
    EXPECT_EQ(EvaluateIn(numbers.get(), QStringLiteral("DOC@SUM")).AsFloat(), 12.5);
    EXPECT_THROW(EvaluateText(numbers.get(), QStringLiteral("DOC@NOM_D")), EEvExcept);
}
