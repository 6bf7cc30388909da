// "ShowSFP" of a procedure's "UsedObject" over a Firebird table form: the
// screen form named in the call opens through the form interpreter,
// read-only and maximised, and the description's options are gone after;
// "SaveSF" over the form of a new record saves only what was entered.
#include "../screenforms/FormTestUtil.h"
#include "../tableforms/TfOpenFixture.h"
#include "../ConfigParamsDouble.h"
#include "Screenshots.h"

#include "evaluator/Evaluate.h"
#include "procedures/BPPrg.h"
#include "procedures/BPUsedObject.h"
#include "procedures/RecordScreenForm.h"
#include "screenforms/MBases.h"
#include "screenforms/WMan.h"
#include "screenformswin/FormInterpr.h"
#include "screenformswin/ScreenFormWindows.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"

#include <QApplication>
#include <QTimer>

namespace {

TPropValue Caption(const QString& text) { return TPropValue(fpCaption, Variant(text)); }

// The test's form files, interpreter and used-object maker are process-wide, so the constructor
// sets them up and the destructor takes them down in exactly the reverse order. The base class has
// already opened the goods database and made the folder Dir by the time this constructor runs.
class UsedObjectScreenForm : public tfopen::TfOpenFixture {
protected:
    UsedObjectScreenForm()
    {
        // Freed before being created, so that nothing an earlier test of the process left behind
        // is carried into this one.
        FreeMBases();
        CreateMBases();
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        RegisterDatFilePath(QStringLiteral("MASOB.DAT"), Dir.filePath(QStringLiteral("MASOB.DAT")));
        FreeFormStores();
        // The path is registered after the old form stores are freed and before GlobalFormStore()
        // is asked for again. The file itself does not exist yet; StoreForm makes it.
        RegisterDatFilePath(QStringLiteral("FORMS.DAT"), Dir.filePath(QStringLiteral("FORMS.DAT")));
        GlobalFormStore()->UsePriorities = false;
        RegisterScreenFormWindows();
        RegisterUsedObjectMaker();
    }
    ~UsedObjectScreenForm() override
    {
        // The destructor body runs before the members and the base class go, so params and the
        // folder Dir are still there while these globals are released.
        ReleaseUsedObjectMaker();
        ReleaseScreenFormWindows();
        FreeFormStores();
        RegisterDatFilePath(QStringLiteral("FORMS.DAT"), QString());
        RegisterDatFilePath(QStringLiteral("MASOB.DAT"), QString());
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
        FreeMBases();
    }

    // Makes FORMS.DAT with one form in it: a part named by the alias holding a "Form" collection
    // with the caption and a "Controls" collection with the stream from WriteForm. It has to run
    // before the form is opened. The ASSERT leaves only this helper when the file can't be made;
    // the calling test goes on.
    void StoreForm(const QString& alias, const QString& caption, const QByteArray& stream)
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(Dir.filePath(QStringLiteral("FORMS.DAT")), 512));
        base.SetVersion(86, QStringLiteral("SC"));
        base.SetPriority(50);
        // The -1 opens the part at the top level of the file, and true makes it when it is absent.
        // The parts are closed from the innermost outwards before the file.
        const int part = base.OpenPart(-1, alias, true);
        const int form = base.OpenCollection(part, QStringLiteral("Form"), true);
        base.WriteString(form, 3, caption);
        base.WriteString(form, 2, QStringLiteral("GOODS"));
        base.CloseCollection(form);
        const int controls = base.OpenCollection(part, QStringLiteral("Controls"), true);
        base.WriteBinary(controls, 0, stream.constData(), int(stream.size()));
        base.CloseCollection(controls);
        base.ClosePart(part);
        base.Close();
    }

    // GOODS open under the form "F_GOODS", whose record form is GOODS_CARD.
    static void OpenGoods(TXTable& table, TTfInfo& info)
    {
        // The table needs only its alias, as its description comes from the catalogue the base
        // fixture loaded. The table and info are not tied to each other here; a test that needs
        // that does it through a TTfCom.
        table.SetTableAlias(QStringLiteral("GOODS"));
        table.Open();
        info.Alias = QStringLiteral("F_GOODS");
        info.ScreenForms = QStringLiteral("GOODS_CARD");
    }

    TConfigParamsDouble params;
    // Declared after params, so the scope ends before the object it points at is destroyed.
    TServiceScope<IConfigParams> paramsScope{&params};
};

// The call returns only once the form is closed, so the checks of the open window run in a timer
// callback started before the call. Only GOODS_VIEW is stored while the description names
// GOODS_CARD, so the expected title can come only from the name given in the call.
TEST_F(UsedObjectScreenForm, ShowSFPOpensTheNamedFormReadOnlyAndMaximised)
{
    TTestForm card;
    card.Form = TTestElement(QStringLiteral("TWizCtlForm"), QStringLiteral("Товар"), {0, 0, 420, 200});
    card.HasTree = true;
    card.Controls = {
        TTestElement(QStringLiteral("TWizCtlLabel"), QStringLiteral("Title"), {16, 16, 400, 36},
                     {Caption(QStringLiteral("Карточка товара для просмотра"))}),
        TTestElement(QStringLiteral("TWizCtlButton"), QStringLiteral("SaveButton"), {16, 60, 140, 86},
                     {Caption(QStringLiteral("Сохранить"))}),
    };
    StoreForm(QStringLiteral("GOODS_VIEW"), QStringLiteral("Товар (просмотр)"), WriteForm(card));

    TXTable table;
    TTfInfo info;
    OpenGoods(table, info);
    TTfCom component;
    component.Table = &table;
    component.TfInfo = &info;
    // The used object gets only the table; the description is reached from it through this owner.
    table.OwnerForm = &component;

    bool seen = false;
    // Looks until the form is up, however long it takes to come.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<TInterpForm*>(top);
            if (!window || !window->isVisible())
                continue;
            // Stopped before the checks, so that no later tick repeats them if something below
            // processes events.
            look.stop();
            seen = true;
            EXPECT_EQ(window->windowTitle(), QStringLiteral("Товар (просмотр)"));
            EXPECT_TRUE(window->ReadOnly);
            EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
            // The options are on while the form is up; the same flag is checked to be off after
            // the call has returned.
            EXPECT_TRUE(info.ScreenFormOptions.On);
            const QString folder = qEnvironmentVariable("TALVEK_SCREENSHOTS");
            if (!folder.isEmpty())
                SaveScreenshot(window, QStringLiteral("usedobject_showsfp_readonly_maximised"));
            // Closing the window is what lets the ShowSFP call below return.
            window->done(mrCancel);
        }
    });
    look.start();
    BPPrg program;
    PBPObject used = TService<IUsedObjectMaker>::Get().Call(program, static_cast<TDataSet*>(&table));
    TValueList args;
    args.AddConst(xVar("RF"));
    // The form is named by the second argument.
    args.AddConst(xVar("GOODS_VIEW"));
    args.AddConst(xVar(""));
    xVar result;
    used->FindMethod(QStringLiteral("ShowSFP"))->CallGetValue(args, used.Get(), result);
    // If no form came up, the messages collected by the base fixture are printed with the failure.
    EXPECT_TRUE(seen) << boxes.join('\n').toStdString();
    EXPECT_FALSE(info.ScreenFormOptions.On);
    EXPECT_TRUE(info.ScreenFormOptions.Alias.isEmpty());
    // The locals are destroyed in reverse order, component before table, so the table would
    // otherwise be left pointing at a destroyed owner.
    table.OwnerForm = nullptr;
}

// The form of a record being inserted: untouched it is unchanged, so
// "SaveSF" answers "NotSaved" and the record stays in inserting; with
// values entered it is saved.
TEST_F(UsedObjectScreenForm, SaveSFOverANewRecord)
{
    TTestForm card;
    card.Form = TTestElement(QStringLiteral("TWizCtlForm"), QStringLiteral("Товар"), {0, 0, 320, 80});
    card.HasTree = true;
    // An edit is tied to a field through its binding: "_FIELDS@ID" is the place of the field ID.
    const auto edit = [](const char* name, TFWRect bounds, const char* place, int order) {
        return TTestElement(QStringLiteral("TWizCtlEdit"), QString::fromUtf8(name), bounds,
                            {TPropValue(fpBinding, Variant(QString::fromUtf8(place))),
                             TPropValue(fpTabOrder, Variant(order))});
    };
    card.Controls = {edit("Id", {8, 8, 100, 29}, "_FIELDS@ID", 0),
                     edit("Name", {108, 8, 300, 29}, "_FIELDS@NAME", 1)};
    StoreForm(QStringLiteral("GOODS_CARD"), QStringLiteral("Товар"), WriteForm(card));
    // The order of the cases matters, as both use one database: the fixture's three goods stay
    // three after "untouched" and become four after the second case. Swapped, the untouched case
    // would count four.
    struct TCase {
        const char* Name;
        bool Entered;
        const char* Result;
        bool StillInserting;
        int Rows;
    } cases[] = {
        {"untouched", false, "NotSaved", true, 3},
        {"an id and a name entered", true, "", false, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        boxes.clear();
        TXTable table;
        TTfInfo info;
        OpenGoods(table, info);
        BPPrg program;
        PBPObject used = TService<IUsedObjectMaker>::Get().Call(program, static_cast<TDataSet*>(&table));
        // A value SaveSF is not expected to give. The second case expects an empty answer, so an
        // empty start would let it pass even if the callback never found the form.
        QString result = QStringLiteral("not called");
        bool inserting = false;
        // Queued before the form exists, the callback runs once the form's own event loop is
        // turning. It captures the locals by reference, which holds because ShowRecordScreenForm
        // returns only after the form closes.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<TInterpForm*>(QApplication::activeModalWidget());
            if (!window)
                return;
            if (c.Entered) {
                // As the edits announce a typed value.
                const std::pair<const char*, const char*> typed[] = {{"_FIELDS@ID", "30"}, {"_FIELDS@NAME", "Винт"}};
                // The id 30 is free: the fixture's goods have 1, 2 and 15, and ID is the primary
                // key.
                for (const auto& [place, value] : typed) {
                    window->MasOb().FindMesto(QString::fromUtf8(place))->SetValue(TMValue(QString::fromUtf8(value)));
                    window->PerformMessage(PlaceChangedMessage, 1, QString::fromUtf8(place));
                }
            }
            TValueList args;
            xVar value;
            used->FindMethod(QStringLiteral("SaveSF"))->CallGetValue(args, used.Get(), value);
            result = value.AsString();
            // Read before the form is cancelled, since closing it may itself end the inserting.
            inserting = table.State() == dsInsert;
            // A form that was not saved is still open and has to be closed here, or
            // ShowRecordScreenForm would not return. After a successful save there may be no modal
            // form left.
            if (TInterpForm* still = qobject_cast<TInterpForm*>(QApplication::activeModalWidget()))
                still->done(mrCancel);
        });
        // Puts the table into inserting before the form opens over it.
        table.Append();
        ShowRecordScreenForm(table, info, false);
        EXPECT_EQ(result, QString::fromUtf8(c.Result));
        EXPECT_EQ(inserting, c.StillInserting);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
        // Counted by a query on the database, so a record that is only held in the table does not
        // pass for a saved one.
        EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS").toInt(), c.Rows);
    }
}

}  // namespace
