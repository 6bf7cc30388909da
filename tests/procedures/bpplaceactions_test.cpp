// Place actions naming "<BP.DAT>" run procedures of the catalogue made from
// a DAT file: the context object as "@Arg", the procedure's own verdict,
// the procedure-error text and the read-only request of an initialisation.
#include "CatalogueTestUtil.h"

#include "procedures/BPError.h"
#include "procedures/BPMan.h"
#include "procedures/BPPlaceActions.h"
#include "screenforms/MasOb.h"
#include "screenforms/PlaceControls.h"

namespace {

// Remembers that view mode was asked for and ignores messages, which is as much of a form as the
// LOCK procedure needs.
class TReadOnlyForm : public IPlaceForm {
public:
    void PerformMessage(quint32, qintptr, const QString&) override {}
    void SetViewMode(const QString&) override { ViewMode = true; }
    bool ViewMode = false;
};

class BPPlaceActions : public CatalogueFixture {
protected:
    BPPlaceActions()
    {
        // The manager is global. Dropping the present one and starting anew leaves bp.dat as the
        // file these tests add to it.
        DoneBPMan();
        InitBPMan();
        const QString path = MakeDat(QStringLiteral("bp.dat"), QStringLiteral("BP"), 50, [](TConfigBase& base) {
            const std::pair<const char*, const char*> procs[] = {
                {"SELF", "v = @Arg[1]\nv.Apply = v.Value = \"да\""},
                {"PLAIN", "x = 1"},
                {"BROKEN", "x = 1\n\ny = 2 +"},
                {"LOCK", "a = @Arg[1]\na.ReadOnly = 1"},
                {"WHERE", "v = @Arg[1]\nv.Value = v.Mesto"},
            };
            for (const auto& [alias, text] : procs) {
                TBPInfo info;
                info.Alias = QString::fromUtf8(alias);
                info.Text = QString::fromUtf8(text);
                info.SaveToBase(base);
            }
        });
        // The file is added before Refresh, and both come before a test names one of its aliases.
        GlobalBPMan().AddDatFile(path, 50);
        GlobalBPMan().Refresh();
        RegisterBPPlaceActions();
        // The pointer kept here is used by the tests while masOb, a member of the same fixture,
        // holds the place.
        place = masOb.AddMesto(MakeRef<TMesto>(
            TMName(QStringLiteral("X"), QStringLiteral("DOC"), QString(), QString(), QString(), QString(),
                   QStringLiteral("ИКС")),
            0));
        place->Value = TMValue(QString());
    }
    ~BPPlaceActions() override
    {
        // Undone in the reverse order of the constructor: the actions go before the manager whose
        // procedures they run.
        ReleaseBPPlaceActions();
        DoneBPMan();
    }
    TMasOb masOb;
    TMesto* place = nullptr;
};

TEST_F(BPPlaceActions, AProcedureValidatesThroughItsArgument)
{
    struct Case {
        const char* alias;
        const char* value;
        bool apply;
    };
    // SELF decides itself; PLAIN answers by its result "0".
    const Case cases[] = {{"SELF", "да", true}, {"SELF", "нет", false}, {"PLAIN", "нет", true}, {"self", "да", true}};
    for (const Case& c : cases) {
        TValidInfo info;
        info.Value = TMValue(QString::fromUtf8(c.value));
        RunValidAction(TMValid(QString::fromUtf8(c.alias), QStringLiteral("<bp.dat>"), false), info, *place, masOb);
        EXPECT_EQ(info.Apply, c.apply) << c.alias << " " << c.value;
    }
    TF7Info picked;
    picked.Value = TMValue(QString());
    // WHERE copies Mesto into Value, so the name the procedure saw comes back through the caller's
    // record.
    RunSprAction(TMCall(QStringLiteral("WHERE"), QStringLiteral("<BP.DAT>")), picked, *place, masOb);
    EXPECT_EQ(picked.Value.AsString(), QStringLiteral("DOC.ИКС")) << "the place's dotted name";
    EXPECT_FALSE(picked.Apply) << "a procedure that mentions @Arg answers itself";
}

TEST_F(BPPlaceActions, ErrorsCarryTheProcedureErrorText)
{
    TValidInfo info;
    try {
        RunValidAction(TMValid(QStringLiteral("BROKEN"), QStringLiteral("<BP.DAT>"), false), info, *place, masOb);
        ADD_FAILURE();
    } catch (const EBPActionError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("BROKEN"))) << error.Message().toStdString();
        EXPECT_TRUE(error.Message().contains(u'3')) << error.Message().toStdString();
    }
    // An initialisation shows it and goes on.
    EXPECT_NO_THROW(RunInitAction(TMCall(QStringLiteral("BROKEN"), QStringLiteral("<BP.DAT>")), info, *place, masOb));
    // One box in total: the validation above threw its error without showing it, and the
    // initialisation showed it without throwing.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("BROKEN")));
}

TEST_F(BPPlaceActions, AnInitialisationPutsTheFormIntoViewMode)
{
    TReadOnlyForm form;
    masOb.OwnerForm = &form;
    TValidInfo info;
    RunInitAction(TMCall(QStringLiteral("LOCK"), QStringLiteral("<BP.DAT>")), info, *place, masOb);
    EXPECT_TRUE(form.ViewMode);
    // The form dies at the end of this body but masOb lives on in the fixture, so the pointer must
    // be cleared first.
    masOb.OwnerForm = nullptr;
}

}  // namespace
