// Arrays of places built from a table description, and places as formula
// names asked of the user when their values were not copied.
#include "MasObTestUtil.h"

#include "evaluator/EvIds.h"
#include "evaluator/Evaluate.h"
#include "screenforms/MasObRee.h"
#include "screenforms/StdBases.h"
#include "common/FieldAccess.h"
#include "tables/TblInfo.h"

namespace {

// Sets up a table description with three fields and registers the bases that array places come
// from. The tests build a TMasOb from it with different options and check which places appear,
// under which names, and how formulas reach their values. The inherited boxes list is compared
// with the messages a test expects, so an empty list means that nothing was reported.
class PlacesFromTables : public MasObFixture {
protected:
    void SetUp() override
    {
        MasObFixture::SetUp();
        MakeMasOb();
        TMBases& bases = *GetMBases();
        // ASSERT_TRUE leaves SetUp at the first base refused, and gtest then skips the test body,
        // so no test runs against a half-filled set of bases.
        for (TMBase* base : std::initializer_list<TMBase*>{
                 new TMBasePlainText, new TMBasePlainNum, new TMBasePlainDate, new TMBasePlainBool,
                 new TMBasePlainInt, new TMBaseDocType, new TMBaseDocNum, new TMBaseDate, new TMBaseSum_D,
                 new TMBaseCod1, new TMBaseGrid})
            ASSERT_TRUE(bases.AddBase(base));
        info.Alias = info.TableName = QStringLiteral("DOCS");
        info.TableType = QStringLiteral("REE");
        struct Field {
            const char* name;
            const char* caption;
            int type;
            const char* place;
        };
        // Each field covers a different case: NOM is tied to a register place, SUMMA has neither
        // caption nor place and uses type 0, which becomes a number, and NAME has a caption but no
        // place.
        for (const Field& f : {Field{"NOM", "Номер", 1, "DOC@NOM_D"}, Field{"SUMMA", "", 0, ""},
                               Field{"NAME", "Имя", 1, ""}}) {
            TTblField* field = info.Fields.Add();
            field->FieldName = field->Alias = QString::fromUtf8(f.name);
            field->Caption = QString::fromUtf8(f.caption);
            field->FieldType = uint8_t(f.type);
            field->Place = QString::fromUtf8(f.place);
        }
        // Cleared last, so that messages raised while setting up cannot upset the checks on boxes.
        boxes.clear();
    }
    TTblInfo info;
};

TEST_F(PlacesFromTables, FieldPlacesAnswerToBothSpellingsAndRegisterPlacesToBothNames)
{
    TMasOb array;
    array.BuildFromTblInfo(info, 0);
    // The separator may be @ or a dot, and letter case does not matter.
    for (const char* name : {"_FIELDS@SUMMA", "_FIELDS.SUMMA", "_fields@summa"}) {
        const TMesto* place = array.FindMesto(QString::fromUtf8(name));
        ASSERT_NE(place, nullptr) << name;
        EXPECT_EQ(place->Name.FieldName, QStringLiteral("SUMMA"));
        EXPECT_EQ(place->Name.Caption, QStringLiteral("SUMMA")) << "no caption: the field's name";
        EXPECT_EQ(place->Value.GetType(), vtNumber);
    }
    TMesto* number = array.FindMesto(QStringLiteral("DOC@NOM_D"));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->Name.FieldName, QStringLiteral("NOM"));
    // NOM is stored under its register place, yet the _FIELDS spelling leads to the very same
    // object. Passing false as the second argument turns that second way off, which shows that no
    // separate _FIELDS@NOM place was made.
    EXPECT_EQ(array.FindMesto(QStringLiteral("_FIELDS@NOM")), number);
    EXPECT_EQ(array.FindMesto(QStringLiteral("_FIELDS@NOM"), false), nullptr) << "one place, not two";
    EXPECT_EQ(array.GetTblInfo()->TableName, QStringLiteral("DOCS"));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(PlacesFromTables, OptionsChooseTheRegisterPlaces)
{
    struct Case {
        int options;
        bool grid;
        bool data;
    };
    // The options are not independent switches: 0 brings the grid places without the data ones, 1
    // the reverse, 2 neither, and 3 gives the same result as 1. The table's own fields are there
    // in each case.
    for (const Case& c : {Case{0, true, false}, Case{1, false, true}, Case{2, false, false}, Case{3, false, true}}) {
        TMasOb array;
        array.BuildFromTblInfo(info, c.options);
        EXPECT_EQ(array.FindMesto(QStringLiteral("GRIDS@TOV")) != nullptr, c.grid) << c.options;
        EXPECT_EQ(array.FindMesto(QStringLiteral("SUM@SUM_D")) != nullptr, c.data) << c.options;
        EXPECT_NE(array.FindMesto(QStringLiteral("_FIELDS@NAME")), nullptr) << c.options;
    }
}

TEST_F(PlacesFromTables, NoTableFormAddsNoColumns)
{
    TMasOb plain;
    plain.BuildFromTblInfo(info, 0);
    TMasOb none;
    // TfAlias has to be set before the build, which reads it. The value means "none" and must give
    // the same number of places as an array whose TfAlias was left alone.
    none.TfAlias = QStringLiteral("(нет)");
    none.BuildFromTblInfo(info, 0);
    EXPECT_EQ(none.PlaceCount(), plain.PlaceCount());
    EXPECT_TRUE(boxes.isEmpty()) << "no table form is even looked for: " << boxes.join(u'|').toStdString();

    // Building again starts afresh, and a bad place name is told once.
    info.Fields.GetItem(2)->Place = QStringLiteral("XX@YY");
    none.BuildFromTblInfo(info, 0);
    // An equal count shows two things: the second build replaced the first one's places instead of
    // adding to them, and NAME still got a place although its register name was wrong.
    EXPECT_EQ(none.PlaceCount(), plain.PlaceCount());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Для поля \"NAME\" неверное наименование места в массиве: \"XX@YY\"")});
}

TEST_F(PlacesFromTables, SmartLoadingNeedsATable)
{
    TMasOb array;
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { array.BuildSmart(QString(), 0); }, "Не задана таблица при вызове функции BuildSmart"},
        {[&] { array.LoadSmart(nullptr, 0); }, "Не задана таблица при вызове функции LoadSmart"},
    };
    for (const Case& c : cases) {
        // The exception is caught by hand because its text is checked too; ADD_FAILURE is reached
        // only if the call returns normally.
        try {
            c.call();
            ADD_FAILURE() << c.message;
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(c.message));
        }
    }
}

TEST_F(PlacesFromTables, UncopiedValuesAreAskedOncePerPlace)
{
    TMasOb array;
    array.BuildFromTblInfo(info, 2);
    // The stored 5 differs from the 2 that the input hook answers, so the product tells where the
    // value came from: 5 * 5 = 25 when copied, 2 * 2 = 4 when asked.
    array.FindMesto(QStringLiteral("_FIELDS@SUMMA"))->Value = TMValue(5.0);
    array.FindMesto(QStringLiteral("_FIELDS@NAME"))->Value = TMValue(QStringLiteral("x"));
    QStringList asked;
    THookScope<IValueInputPresenter> input([&](const QString& prompt, TMValue& value, const QString&, bool) {
        asked << prompt;
        value = prompt.endsWith(QLatin1String("SUMMA")) ? TMValue(2.0) : TMValue(QStringLiteral("y"));
        return true;
    });
    for (bool copy : {true, false}) {
        asked.clear();
        // The evaluator is given a bare pointer to these names, so they are declared before it and
        // destroyed after it.
        std::unique_ptr<TEvIdsBF> scope(array.CreateEvIdsOfTypes({0, 1}, copy, false, false));
        TEvaluate evaluator;
        evaluator.AddIds(scope.get(), true, false);
        evaluator.Calculate(QStringLiteral("_FIELDS@SUMMA * _FIELDS.SUMMA"));
        EXPECT_DOUBLE_EQ(evaluator.GetResult().AsFloat(), copy ? 25.0 : 4.0);
        // A second formula on the same evaluator must not ask again: after three uses of SUMMA in
        // two formulas, asked holds one prompt. NAME is in no formula and is not asked for.
        evaluator.Calculate(QStringLiteral("_FIELDS@SUMMA + 1"));
        EXPECT_EQ(asked, copy ? QStringList() : QStringList{QStringLiteral("Свободные поля таблицы/SUMMA")}) << copy;
    }
    // The type list picks what becomes a name: dates only leaves none of these.
    std::unique_ptr<TEvIdsBF> dates(array.CreateEvIdsOfTypes({2}, true, false, false));
    TEvaluate evaluator;
    evaluator.AddIds(dates.get(), true, false);
    // SUMMA is a number, so a list made for type 2 does not know the name and the formula fails
    // instead of giving zero.
    EXPECT_THROW(evaluator.Calculate(QStringLiteral("_FIELDS@SUMMA")), EEvExcept);
}

// A print form's array names its places by the table prefix and field.
class TPrefixedArray : public TMasOb {
public:
    QString PrintPrefix() const override { return QStringLiteral("D"); }
};

TEST_F(PlacesFromTables, PrintFormsNameFieldsByTheirPrefix)
{
    TPrefixedArray array;
    array.BuildFromTblInfo(info, 2);
    array.FindMesto(QStringLiteral("_FIELDS@SUMMA"))->Value = TMValue(3.0);
    struct Case {
        bool usePrefix;
        bool noUnderscore;
        const char* name;
    };
    // With the prefix "D", SUMMA is called _D@SUMMA, or D@SUMMA when the underscore is dropped.
    // With usePrefix false the name stays _FIELDS@SUMMA, even though the array has a prefix.
    for (const Case& c : {Case{true, false, "_D@SUMMA"}, Case{true, false, "_D.SUMMA"}, Case{true, true, "D@SUMMA"},
                          Case{false, false, "_FIELDS@SUMMA"}}) {
        std::unique_ptr<TEvIdsBF> scope(array.CreateEvIdsOfTypes({0}, true, c.usePrefix, c.noUnderscore));
        TEvaluate evaluator;
        evaluator.AddIds(scope.get(), true, false);
        evaluator.Calculate(QString::fromUtf8(c.name));
        EXPECT_DOUBLE_EQ(evaluator.GetResult().AsFloat(), 3.0) << c.name;
    }
    // Without places the kept description no longer counts.
    EXPECT_NE(array.GetTblInfo(), nullptr);
    array.Clear(false);
    EXPECT_EQ(array.GetTblInfo(), nullptr);
}

}  // namespace
