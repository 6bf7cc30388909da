// A document's position in its register and the loading of a found document
// into the places, on a real embedded Firebird.
#include "NumberingFixture.h"

#include "common/Service.h"
#include "documents/RegisterPositions.h"
#include "filters/ServFilters.h"

namespace {

// Seeds the register so that a lookup by number alone is ambiguous. Documents 11 to 13 share type
// 5 and number 15, and the newest date sits on the middle identifier, so picking the first, last
// or highest row would not give 12. Document 14 is newer still but of type 7, so it wins only when
// the type is unrestricted.
class RegisterPositions : public RegisterDocDb {
protected:
    RegisterPositions()
    {
        AddDocument(11, 5, QStringLiteral("15"), "2019-05-01");
        AddDocument(12, 5, QStringLiteral("15"), "2021-05-01");
        AddDocument(13, 5, QStringLiteral("15"), "2020-05-01");
        AddDocument(14, 7, QStringLiteral("15"), "2022-05-01");
        AddDocument(15, 5, QStringLiteral("O'15"), "2020-01-01");
    }
    // Folds a null result into "none", so one string comparison checks the key field, its value
    // and whether there is a position at all.
    static QString Describe(const std::unique_ptr<TPositionParams>& params)
    {
        return params ? params->KeyField + u'=' + params->KeyValue.AsString() : QStringLiteral("none");
    }
};

TEST_F(RegisterPositions, PositionCases)
{
    TServFilters typeSix;
    // None of the documents added above has type 6, so this filter leaves number 15 without a
    // match.
    typeSix.Add(QStringLiteral("MAIN.TIP=6"));
    struct TCase {
        const char* Name;
        const char* Number;
        const char* Types;
        int Id;
        int Type;
        const TServFilters* Filters;
        const char* Params;
        // The call writes the identifier it finds back into the position; 0 means it found none,
        // and the key then falls back to NOM.
        int IdAfter;
    };
    const TCase cases[] = {
        {"an identifier asks nothing", "15", "", 17, 5, nullptr, "ID=17", 17},
        {"the newest document of the type", "15", "", 0, 5, nullptr, "ID=12", 12},
        {"no such number", "16", "", 0, 5, nullptr, "NOM=16", 0},
        {"no number", "", "", 0, 5, nullptr, "none", 0},
        {"types 0: no type condition", "15", "0", 0, 0, nullptr, "ID=14", 14},
        {"a list of types", "15", "5, 3", 0, 0, nullptr, "ID=12", 12},
        {"type 0 without types asks nothing", "15", "", 0, 0, nullptr, "NOM=15", 0},
        {"a server filter", "15", "", 0, 0, &typeSix, "NOM=15", 0},
        {"an apostrophe", "O'15", "", 0, 5, nullptr, "ID=15", 15},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Built anew for each case, because the call below changes DocumentId and a leftover
        // identifier would settle the next case without a search.
        TReePos position(QString::fromUtf8(c.Number), c.Id);
        position.Types = QString::fromUtf8(c.Types);
        EXPECT_EQ(Describe(MakeRegisterPosition(position, Register, c.Type, c.Filters)), QString::fromUtf8(c.Params));
        EXPECT_EQ(position.DocumentId, c.IdAfter);
    }
    // A list of types that is no list is refused before it reaches the text.
    TReePos position(QStringLiteral("15"));
    position.Types = QStringLiteral("5) OR (1=1");
    EXPECT_EQ(Describe(MakeRegisterPosition(position, QStringLiteral("REG"), 0)), QStringLiteral("NOM=15"));
    // The whole list is compared, so the cases above must not have left a message in it either.
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("Неверный список типов документов: 5) OR (1=1.")});
    // From a control's value: its text, untrimmed.
    EXPECT_EQ(TReePos(TMValue(QStringLiteral(" 15 "))).Number, QStringLiteral(" 15 "));
    EXPECT_EQ(TReePos(TMValue()).Number, QString());
}

// Records completion calls instead of completing anything. Whether DOC@NOM_D exists is noted at
// the moment of the call, which shows that the places were loaded before completion was asked for.
class TStandardPlaces : public IStandardPlaces {
public:
    void CompleteStandardPlaces(TMasOb& masOb, bool refresh, TDataSet* additional) override
    {
        Calls << QStringLiteral("%1 places, refresh %2, additional %3")
                     .arg(masOb.FindMesto(QStringLiteral("DOC@NOM_D")) ? QStringLiteral("with") : QStringLiteral("no"))
                     .arg(refresh)
                     .arg(additional != nullptr);
    }
    QStringList Calls;
};

TEST_F(RegisterPositions, LoadingTheFoundDocument)
{
    TQuery rows;
    rows.DatabaseName = Db.Alias;
    rows.SetSQL(QStringLiteral("SELECT ID, TIP, NOM, DAT, NUM FROM REG WHERE ID = 12"));
    rows.Open();
    TStandardPlaces standard;
    // The scope is given a pointer to the local object, so that object is declared first and
    // destroyed after it.
    TServiceScope<IStandardPlaces> scope(&standard);
    struct TCase {
        const char* Name;
        int Options;
        bool WithPlaces;
        // Null means that no completion call is expected.
        const char* Completion;
    };
    const TCase cases[] = {
        {"places loaded and completed", 0, true, "with places, refresh 0, additional 0"},
        {"completion refreshed", 64, true, "with places, refresh 1, additional 0"},
        {"no completion", 8, true, nullptr},
        {"no loading", 16, true, nullptr},
        {"no places", 0, false, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // One recorder serves all cases; without clearing, earlier calls would show up in later
        // comparisons.
        standard.Calls.clear();
        TMasOb places;
        QString number;
        // Starting from -1 tells an identifier that was never written from one written as 0.
        int id = -1;
        EXPECT_TRUE(LoadDocumentPlaces(&rows, Register, c.WithPlaces ? &places : nullptr, number, c.Options, &id, nullptr));
        EXPECT_EQ(standard.Calls, c.Completion ? QStringList{QString::fromUtf8(c.Completion)} : QStringList());
        const TMesto* idPlace = places.FindMesto(QStringLiteral("DOC@ID"));
        if (c.WithPlaces && !(c.Options & 16)) {
            // Bound from the description: the identifier is the place's, 0 without one.
            ASSERT_NE(places.FindMesto(QStringLiteral("DOC@NOM_D")), nullptr);
            EXPECT_EQ(places.FindMesto(QStringLiteral("DOC@NOM_D"))->AsText().trimmed(), QStringLiteral("15"));
            EXPECT_EQ(id, idPlace ? idPlace->AsInteger() : 0);
        } else {
            // With option 16 or no places, the identifier comes from the row itself. If places
            // were passed, DOC@ID is still set in them, even though the rest is not loaded.
            EXPECT_EQ(id, 12);
            if (c.WithPlaces) {
                ASSERT_NE(idPlace, nullptr);
                EXPECT_EQ(idPlace->AsInteger(), 12);
            }
        }
        // The number is collected only when the places are not loaded.
        EXPECT_EQ(number, (c.Options & 16) || !c.WithPlaces ? QStringLiteral("15") : QString());
    }

    // The identifier column after the number column is not read.
    TTblInfo late;
    // The query still selects ID before NOM; only the description reverses them. So it is the
    // described order that decides whether the identifier is reached.
    DescribeTable(late, QStringLiteral("REG"), Db.Alias, {{"NOM", 1, 20}, {"ID", 0, 0}});
    late.FindField(QStringLiteral("NOM"))->Place = QStringLiteral("DOC@NOM_D");
    late.FindField(QStringLiteral("ID"))->Place = QStringLiteral("DOC@ID");
    TMasOb places;
    QString number;
    int id = -1;
    EXPECT_TRUE(LoadDocumentPlaces(&rows, late, &places, number, 16, &id, nullptr));
    // Still the starting value: the call succeeds and collects the number, yet leaves the
    // identifier untouched.
    EXPECT_EQ(id, -1);
    EXPECT_EQ(places.FindMesto(QStringLiteral("DOC@ID")), nullptr);
    EXPECT_EQ(number, QStringLiteral("15"));
}

}  // namespace
