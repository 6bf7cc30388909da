// Archive codes and the colour parameters of table forms, on a real embedded
// Firebird that holds both the reference table and the configuration
// database: row colours, hiding archived rows, and colours read, chosen and
// kept as the operator's values, with the choice and the colour dialog
// answered in code.
#include "../database/CheckedLogonUsers.h"
#include "../database/ConfigDBFixture.h"
#include "XTableWriteFixture.h"

#include "common/ChoiceRequest.h"
#include "filters/ServFilters.h"
#include "tables/ArchiveSupport.h"

#include <optional>

namespace {

// The window's marked rows: the current record is marked or not.
class TMarkedRows : public IMarkedRowList {
public:
    bool IsCurrentMarked() override { return Marked; }
    // Differs from the archive colour's default 12632256, so a test can tell which of the two
    // painted a row.
    quint32 MarkColor() const override { return 0x00FFFF; }
    // Only counts the call; no colour dialog opens from here, which lets a test see that the
    // choice went to the list.
    void ChooseMarkColor() override { ++Chosen; }
    bool Marked = false;
    int Chosen = 0;
};

// Uses the one database of ConfigDBTest for table R as well, so a test can both filter the rows of
// R and look at the values kept in the configuration.
class ArchiveCodes_ : public ConfigDBTest {
protected:
    ArchiveCodes_()
    {
        // The module's declarations outlive a test: loaded in none yet.
        for (TDescript* d : {&StatusKodColorDescript(), &StatusKodHideDescript()}) {
            // Both the stamp and the value are reset, otherwise a colour or a hide state read by
            // one test would be taken as already loaded by the next, and the result would depend
            // on the order of the tests.
            d->CacheStamp = 0;
            d->Value = TMValue();
        }
        Db.Exec("CREATE TABLE R (ID INTEGER NOT NULL, NAME VARCHAR(20), ST INTEGER, CONSTRAINT PK_R PRIMARY KEY (ID))");
        Db.Exec("INSERT INTO R VALUES (1, 'ноль', 0)");
        Db.Exec("INSERT INTO R VALUES (2, 'пусто', NULL)");
        Db.Exec("INSERT INTO R VALUES (3, 'архив', 1)");
        // A negative status makes sure that the rule is "other than zero" and not "greater than
        // zero".
        Db.Exec("INSERT INTO R VALUES (4, 'архив2', -2)");
        xwrite::DescribeTable(Info, "R", {{"ID", 0}, {"NAME", 1}, {"ST", 0}}, "ID");
        // DescribeTable has put its own fixed database alias here; R lives in this fixture's
        // database.
        Info.DbAlias = Db.Alias;
        // The status column is found by this alias, while the SQL condition uses the column's own
        // name, ST.
        Info.Fields.GetItem(2)->Alias = "status_kod";
    }
    // The value kept for the current operator, empty when none.
    QString Stored(const QString& designation) { return Rows(designation).value(0).section(u'=', 1); }

    xwrite::TColumnKinds kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TTblInfo Info;
    TMarkedRows marked;

    // The choice: each question kept, answered by Pick (-1 cancels).
    QList<TChoiceQuestion> questions;
    // Starts at 0, the first line, so a test that does not set it picks the first colour.
    int Pick = 0;
    THookScope<IChoiceRequest> choice{[this](const TChoiceQuestion& q) {
        questions << q;
        return Pick;
    }};
    // The colour dialog: opened at which colour and how, answered by Colour.
    QStringList opened;
    // Without a value the dialog counts as cancelled: the colour passed in stays as it was and the
    // answer is false.
    std::optional<quint32> Colour;
    bool DialogFails = false;
    THookScope<IColorRequest> colourDialog{[this](quint32& colour, bool fullOpen) {
        // Written down before the failure is raised, so a dialog that fails still leaves its
        // entry, such as "20/full".
        opened << QString::number(colour) + (fullOpen ? "/full" : "");
        if (DialogFails)
            throw Exception("Окно выбора цвета не открылось");
        if (Colour)
            colour = *Colour;
        return Colour.has_value();
    }};
};

// Checks the rule twice: as the SQL condition that leaves the current rows, and as the colour
// given to a row of the open table.
TEST_F(ArchiveCodes_, ARecordIsArchivedByANumericStatusOtherThanZero)
{
    TTblInfo text;
    // Type 1 makes ST a character column here. Its alias is the right one, so the empty condition
    // comes from the type alone.
    xwrite::DescribeTable(text, "R", {{"ID", 0}, {"ST", 1}}, "ID");
    text.Fields.GetItem(1)->Alias = "STATUS_KOD";
    EXPECT_EQ(ArchiveWhereText(text), "") << "a status that is not a number";
    TTblInfo none;
    xwrite::DescribeTable(none, "R", {{"ID", 0}, {"NAME", 1}}, "ID");
    EXPECT_EQ(ArchiveWhereText(none), "");
    // The text begins with " and ", so it is meant to follow a condition that already stands. Null
    // is named separately because in SQL a null status does not satisfy ST = 0.
    EXPECT_EQ(ArchiveWhereText(Info), " and (MAIN.ST IS NULL OR MAIN.ST = 0)");

    TXTable t;
    t.SetTblInfo(&Info);
    t.Open();
    TArchiveSupport archive(&t);
    archive.MarkedRows = &marked;
    QStringList colours;
    // Colours are collected in row order 1 to 4 with statuses 0, null, 1 and -2, "-" standing for
    // a row the archive does not paint.
    for (t.First(); !t.Eof(); t.Next()) {
        quint32 colour = 0;
        colours << (archive.ArchiveRowColor(&t, colour) ? QString::number(colour) : "-");
    }
    EXPECT_EQ(colours.join(','), "-,-,12632256,12632256") << "status 0 and null are current";
    // After the walk the current record is still the last row, archived with status -2, so the
    // mark is tried on an archived row without moving.
    marked.Marked = true;
    quint32 colour = 0;
    EXPECT_TRUE(archive.ArchiveRowColor(&t, colour));
    EXPECT_EQ(colour, 0x00FFFFu) << "a marked archived row takes the marked colour";
}

// The calls with true go hide, show, hide, then show at the end, with one call with false in
// between that only applies the saved state. Each true call flips the value and stores it as "1"
// or "0".
TEST_F(ArchiveCodes_, TogglingKeepsOneFilterOneCaptionSuffixAndTheOperatorsChoice)
{
    OpenOrFail();
    TXTable t;
    t.SetTblInfo(&Info);
    t.Open();
    TArchiveSupport archive(&t);
    QString caption = "Справочник";
    archive.ToggleArchive(true, caption);
    EXPECT_EQ(Stored("StatusKodHide"), "1");
    // The button names what the next press will do, not the present state: while the archive is
    // hidden it offers to show it.
    EXPECT_EQ(archive.ButtonCaption, "Показ архива");
    EXPECT_EQ(caption, "Справочник (кроме архивных)");
    // Rows 1 and 2 are left, the ones with status 0 and null.
    EXPECT_EQ(t.RecordCount(), 2);
    archive.ToggleArchive(true, caption);
    EXPECT_EQ(Stored("StatusKodHide"), "0");
    archive.ToggleArchive(true, caption);
    EXPECT_EQ(t.ServFilters.Count(), 1) << "one filter, switched on and off";
    EXPECT_EQ(caption, "Справочник (кроме архивных)");
    // The state is already "hidden" here, so this call would double the caption's suffix if the
    // suffix were added without looking.
    archive.ToggleArchive(false, caption);
    EXPECT_EQ(caption, "Справочник (кроме архивных)") << "the saved state applied again";
    EXPECT_EQ(Stored("StatusKodHide"), "1") << "applied without a sender: nothing stored";
    archive.ToggleArchive(true, caption);
    EXPECT_EQ(caption, "Справочник");
    EXPECT_EQ(archive.ButtonCaption, "Скрыть архив");
    EXPECT_EQ(t.RecordCount(), 4);
}

// One declaration per case, read in one call: the mask letter decides
// whether the colour or the declaration gives the default.
TEST_F(ArchiveCodes_, ColourParametersAreReadByMask)
{
    // One row of the table: the value kept in the database, the mask letter, the colour passed in
    // and the colour expected back.
    struct TCase {
        const char* Stored; // null: no value kept
        char Mask;
        quint32 Initial;
        quint32 Expected;
        const char* Why;
    };
    const TCase cases[] = {
        {nullptr, 'Y', 5, 12632256, "nothing kept: the declaration's default"},
        {"255", 'Y', 5, 255, "a kept value"},
        {"12ab", 'Y', 5, 12632256, "not digits: the default stays"},
        {nullptr, 'N', 777, 777, "nothing kept: the colour is the default"},
        {"65280", 'N', 777, 65280, "a kept value"},
        {"-5", 'N', 777, 777, "a sign is not a digit"},
    };
    // The declarations are held by pointer so that their addresses stay the same while the vector
    // grows; descripts keeps those raw addresses.
    std::vector<std::unique_ptr<TDescript>> owned;
    std::vector<TDescript*> descripts;
    std::vector<quint32> colours;
    QString mask;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString designation = QStringLiteral("COLCASE%1").arg(i);
        owned.push_back(std::make_unique<TDescript>(designation, designation, cfgText, true, "12632256"));
        descripts.push_back(owned.back().get());
        colours.push_back(cases[i].Initial);
        // Letter i belongs to colour i, so the six cases give the mask "YYYNNN".
        mask += QLatin1Char(cases[i].Mask);
        if (cases[i].Stored)
            AddRow(designation, cases[i].Stored, "1900-01-01", "2095-12-07", Services.Code);
    }
    OpenOrFail();
    // All six are read in one call, so a letter or a value applied to the wrong position would
    // show up in a neighbouring case.
    ReadColorParams(colours.data(), descripts.data(), int(descripts.size()), mask);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(colours[i], cases[i].Expected) << i << ": " << cases[i].Why;
    // With N and nothing kept, the colour passed in, 777, also becomes the declaration's default
    // text, replacing "12632256".
    EXPECT_EQ(descripts[3]->DefaultText, "777");

    // Loaded now: a second read takes the values as they are, defaults untouched.
    colours[3] = 1;
    // The colour was set to 1 just before. Had the default been taken from it again, 1 would come
    // back instead of 777.
    ReadColorParams(colours.data(), descripts.data(), int(descripts.size()), mask);
    EXPECT_EQ(colours[3], 777u) << "the default read before";
    EXPECT_EQ(descripts[3]->DefaultText, "777");
}

TEST_F(ArchiveCodes_, ChoosingAColourKeepsItForTheOperator)
{
    OpenOrFail();
    TXTable t;
    t.SetTblInfo(&Info);
    t.Open();
    TArchiveSupport archive(&t);
    // ReadColorParams takes arrays, so a single colour is passed as an array of one and needs a
    // variable that holds the declaration's address.
    TDescript* colourDescript = &StatusKodColorDescript();
    ReadColorParams(&archive.ArchiveColor, &colourDescript, 1, "Y");
    EXPECT_EQ(archive.ArchiveColor, 12632256u);

    // The window's menu: asked even for one colour, the archive line first.
    Colour = 0x0000FF;
    // Pick is still 0, so the archive line is taken. The dialog opens at the colour in force,
    // 12632256, and returns 0x0000FF, which is kept as the decimal text "255".
    EXPECT_TRUE(archive.ChooseColors());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].Caption, "Настройка цветов");
    EXPECT_EQ(questions[0].GroupCaption, " Который цвет настроить? ");
    EXPECT_EQ(questions[0].Items, QStringList{"Цвет для архивных кодов"});
    EXPECT_EQ(opened, QStringList{"12632256/full"});
    EXPECT_EQ(Stored("StatusKodColor"), "255");
    EXPECT_EQ(archive.ArchiveColor, 255u);
    // Row 3 is archived with status 1 and no marked rows are attached yet, so the painted colour
    // can only be the archive's new one.
    t.Locate("ID", {3});
    quint32 painted = 0;
    EXPECT_TRUE(archive.ArchiveRowColor(&t, painted));
    EXPECT_EQ(painted, 255u);

    // With the marked rows the second line is the list's own colour.
    archive.MarkedRows = &marked;
    Pick = 1;
    opened.clear();
    // The answer is false although the list was asked for its colour: the second line goes to
    // ChooseMarkColor and leaves the archive colour and the colour dialog alone.
    EXPECT_FALSE(archive.ChooseColors());
    EXPECT_EQ(questions.last().Items,
              (QStringList{"Цвет для архивных кодов", "Цвет для выделения отмеченных строк"}));
    EXPECT_EQ(marked.Chosen, 1);
    EXPECT_TRUE(opened.isEmpty());

    // Read anew after the database was connected again.
    ConfigDB().Invalidate();
    // Cleared so that 255 can only come from the database and not from what the earlier choice
    // left in the field.
    archive.ArchiveColor = 0;
    ReadColorParams(&archive.ArchiveColor, &colourDescript, 1, "Y");
    EXPECT_EQ(archive.ArchiveColor, 255u);
}

// What one choice leaves: the answer, what was kept and the colour.
TEST_F(ArchiveCodes_, AChoiceNotMadeOrNotKeptChangesNothing)
{
    TDescript first("COLA", "Первый цвет", cfgText, true, "1");
    TDescript second("COLB", "Второй цвет", cfgText, true, "2");
    // The position in this array ties a declaration to its colour and to its mask letter: COLA
    // goes with 10 and N, COLB with 20 and Y.
    TDescript* descripts[] = {&first, &second};
    // DialogRaises makes the colour dialog throw; StoreRefuses makes the value column too narrow
    // for the number.
    enum TFailure { NoFailure, DialogRaises, StoreRefuses };
    // The expectations follow the second colour only. In the case that picks the first one, COLB
    // therefore stays empty and its colour stays 20.
    struct TCase {
        int Pick;
        std::optional<quint32> Chosen;
        TFailure Failure;
        bool Answer;
        QString Opened;
        QString KeptB;
        quint32 ColourB;
        int Boxes;
        const char* Why;
    };
    const TCase cases[] = {
        {1, 0x00FF00, NoFailure, true, "20/full", "65280", 0x00FF00, 0, "the second colour chosen and kept"},
        {0, 0x00FF00, NoFailure, true, "10", "", 20, 0, "mask letter N: the dialog not fully opened"},
        {-1, 0x00FF00, NoFailure, false, "", "", 20, 0, "the question cancelled"},
        {1, std::nullopt, NoFailure, false, "20/full", "", 20, 0, "the colour dialog cancelled"},
        {1, 0x00FF00, DialogRaises, false, "20/full", "", 20, 1, "an error of the dialog is shown"},
        {1, 0x00FF00, StoreRefuses, false, "20/full", "", 20, 1, "a refused value is not taken"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        // Each case gets a new, empty value table, so 65280 kept by the first case cannot pass for
        // a result of a later one. The configuration is cleared before the table goes and opened
        // again once it is back.
        ConfigDB().Clear();
        Db.Exec("DROP TABLE X_VALUE");
        // Room for three characters: a colour number does not fit.
        Db.Exec(QStringLiteral("CREATE TABLE X_VALUE (XAR_OBOZ VARCHAR(15), COD_OPER VARCHAR(20), DAT_BEG DATE, "
                               "DAT_END DATE, XVALUE VARCHAR(%1), FIO_OPER VARCHAR(25))")
                    .arg(c.Failure == StoreRefuses ? 3 : 250));
        OpenOrFail();
        // These differ from the declared defaults 1 and 2, so "10" or "20/full" in the list of
        // openings shows that the dialog starts from the colour in the array.
        quint32 colours[] = {10, 20};
        Pick = c.Pick;
        Colour = c.Chosen;
        DialogFails = c.Failure == DialogRaises;
        opened.clear();
        Boxes.clear();
        EXPECT_EQ(ChooseColorParam(colours, descripts, 2, nullptr, -1, "NY", 0), c.Answer);
        EXPECT_EQ(opened.join(','), c.Opened);
        EXPECT_EQ(colours[1], c.ColourB);
        EXPECT_EQ(Boxes.size(), c.Boxes) << Boxes.join('|').toStdString();
        EXPECT_EQ(Stored("COLB"), c.KeptB);
    }
    // The questions are not cleared between cases, so the count of six covers the cancelled and
    // the failed ones too.
    EXPECT_EQ(questions.size(), int(std::size(cases))) << "two colours: always asked";
    EXPECT_EQ(questions[0].Selected, 0) << "no default index: the first line";
}

} // namespace
