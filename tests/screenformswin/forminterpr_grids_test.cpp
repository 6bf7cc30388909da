// A stored screen form of grids over Firebird, loaded from its FORMS.DAT:
// masters open before their details whatever their stored order, a grid
// naming a missing master warns once, and a grid kept for its page opens
// when the page shows, once.
#include "../screenforms/FormTestUtil.h"
#include "../tableforms/TfOpenFixture.h"
#include "../ConfigParamsDouble.h"
#include "Screenshots.h"

#include "controls/XDBGrid.h"
#include "evaluator/Evaluate.h"
#include "screenforms/MBases.h"
#include "screenforms/WMan.h"
#include "screenformswin/FormInterpr.h"
#include "screenformswin/MasGrid.h"

#include <QApplication>
#include <QTabWidget>

namespace {

TPropValue GridInt(TPropCode code, int value) { return TPropValue(code, Variant(value)); }
TPropValue GridText(TPropCode code, const QString& value) { return TPropValue(code, Variant(value)); }
// Packs a property number and its value kind into one code, with the kind in the low four bits.
// Number 57 gives 57 * 16 = 912 plus the kind. A kind above 15 would spill into the number.
constexpr TPropCode GridCode(int number, int kind) { return TPropCode((number << 4) | kind); }

// Builds one stored grid. The master, the link and the "on its page" flag are written only when
// given, so a grid without them really lacks the properties and does not carry empty ones. The
// page is a zero-based index into the Pages of the parent, and -1 stands for no page.
TTestElement GridElement(const QString& name, TFWRect bounds, const QString& place, const QString& tfAlias,
                         const QString& master = QString(), const QString& link = QString(), bool onItsPage = false,
                         qint32 page = -1)
{
    std::vector<TPropValue> props{GridText(fpBinding, place), GridText(GridCode(43, pkText), tfAlias)};
    if (!master.isEmpty())
        props.push_back(GridText(GridCode(57, pkText), master));
    if (!link.isEmpty())
        props.push_back(GridText(GridCode(58, pkText), link));
    if (onItsPage)
        props.push_back(TPropValue(GridCode(56, pkLogical), Variant(true)));
    props.push_back(GridInt(fpTabOrder, 0));
    return TTestElement(QStringLiteral("TWizCtlGrid"), name, bounds, props, page);
}

// Sets up the process-wide managers and stores over files in the test's own folder. Stores left
// from an earlier test are freed before the new paths and files are given, and the destructor
// takes the setup down again.
class FormInterprGridsTest : public tfopen::TfOpenFixture {
protected:
    FormInterprGridsTest()
    {
        FreeMBases();
        CreateMBases();
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        RegisterDatFilePath(QStringLiteral("MASOB.DAT"), Dir.filePath(QStringLiteral("MASOB.DAT")));
        Form(QStringLiteral("F_GRPS"), QStringLiteral("GRPS"));
        Form(QStringLiteral("F_GOODS"), QStringLiteral("GOODS"));
        FreeGlobalTfMan();
        GlobalTfMan().AddDatFile(Dir.filePath(QStringLiteral("TFMAN.DAT")), 50);
        // The manager was freed just above, so the new one needs its link to the table catalogue
        // set again.
        GlobalTfMan().Tables = &GlobalTblMan();
        FreeFormStores();
        RegisterDatFilePath(QStringLiteral("FORMS.DAT"), Dir.filePath(QStringLiteral("FORMS.DAT")));
        // One file, no priorities.
        GlobalFormStore()->UsePriorities = false;
        // One place for each grid of the stored form; the group "G" makes them G@GROUPS, G@GOODS
        // and so on, the names the grids bind to.
        for (const char* name : {"GROUPS", "GOODS", "LATE", "LOST"})
            places.AddMesto(MakeRef<TMesto>(TMName(QString::fromUtf8(name), QStringLiteral("G"), QStringLiteral("GRID"),
                                                   QString::fromUtf8(name), QString(), QString(), QString()),
                                            0));
    }
    ~FormInterprGridsTest() override
    {
        FreeFormStores();
        FreeGlobalTfMan();
        // The paths are emptied because these registrations outlive the test, while its folder
        // does not.
        RegisterDatFilePath(QStringLiteral("FORMS.DAT"), QString());
        RegisterDatFilePath(QStringLiteral("MASOB.DAT"), QString());
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
        FreeMBases();
    }

    // FORMS.DAT with one form of the stream.
    void StoreForm(const QString& alias, const QString& caption, const QByteArray& stream)
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(Dir.filePath(QStringLiteral("FORMS.DAT")), 512));
        base.SetVersion(86, QStringLiteral("SC"));
        base.SetPriority(50);
        const int part = base.OpenPart(-1, alias, true);
        const int form = base.OpenCollection(part, QStringLiteral("Form"), true);
        // This string comes back as the window title, and the "TableForm" string below as TfAlias
        // of the places, both of which the loading test compares.
        base.WriteString(form, 3, caption);
        base.WriteString(form, 2, QStringLiteral("GOODS"));
        base.CloseCollection(form);
        const int tf = base.OpenCollection(part, QStringLiteral("TableForm"), true);
        base.WriteString(tf, 0, QStringLiteral("F_GOODS"));
        base.CloseCollection(tf);
        const int controls = base.OpenCollection(part, QStringLiteral("Controls"), true);
        base.WriteBinary(controls, 0, stream.constData(), int(stream.size()));
        base.CloseCollection(controls);
        base.ClosePart(part);
        base.Close();
    }

    TConfigParamsDouble params;
    TServiceScope<IConfigParams> paramsScope{&params};
    TMasOb places;
};

}  // namespace

TEST_F(FormInterprGridsTest, MastersOpenFirstAndAGridOnItsPageOpensWhenThePageShows)
{
    TTestForm form;
    form.Form = TTestElement(QStringLiteral("TWizCtlForm"), QStringLiteral("Склад"), {0, 0, 520, 400});
    form.HasTree = true;
    TTestElement pages(QStringLiteral("TWizCtlPages"), QStringLiteral("Pages"), {8, 8, 512, 392}, {GridInt(fpTabOrder, 0)});
    pages.Pages = {TParentProp(QStringLiteral("Pages1"), QStringLiteral("Товары")),
                   TParentProp(QStringLiteral("Pages2"), QStringLiteral("Ещё"))};
    // The detail is stored before its master.
    pages.Children = {
        GridElement(QStringLiteral("GoodsGrid"), {4, 170, 496, 340}, QStringLiteral("G@GOODS"),
                    QStringLiteral("F_GOODS"), QStringLiteral("g@groups"), QStringLiteral("ID\nGRP"), false, 0),
        GridElement(QStringLiteral("GroupsGrid"), {4, 4, 496, 160}, QStringLiteral("G@GROUPS"),
                    QStringLiteral("F_GRPS"), QString(), QString(), false, 0),
        GridElement(QStringLiteral("LateGrid"), {4, 4, 496, 160}, QStringLiteral("G@LATE"), QStringLiteral("F_GOODS"),
                    QString(), QString(), true, 1),
        GridElement(QStringLiteral("LostGrid"), {4, 170, 496, 340}, QStringLiteral("G@LOST"),
                    QStringLiteral("F_GOODS"), QStringLiteral("G@NO_SUCH"), QStringLiteral("ID\nGRP"), false, 1),
    };
    form.Controls = {pages};
    StoreForm(QStringLiteral("STOCK"), QStringLiteral("Склад товаров"), WriteForm(form));

    TFormInterpr interpreter(places, false);
    ASSERT_TRUE(interpreter.LoadForm(QStringLiteral("STOCK"), false)) << boxes.join('\n').toStdString();
    TInterpForm* window = interpreter.Window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Склад товаров"));
    EXPECT_EQ(interpreter.Alias, QStringLiteral("STOCK"));
    EXPECT_EQ(places.TfAlias, QStringLiteral("F_GOODS")) << "the table form printing goes through";
    ASSERT_EQ(interpreter.Grids.size(), 4u);

    window->show();
    // Lets the events queued by showing the window run before the grids and the boxes are checked.
    QApplication::processEvents();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Обновление|Для таблицы с элементом G@LOST\nневерно указана главная таблица")});
    QStringList order;
    for (TFICtlGrid* grid : interpreter.Grids)
        order << grid->PlaceName;
    EXPECT_LT(order.indexOf(QStringLiteral("G@GROUPS")), order.indexOf(QStringLiteral("G@GOODS"))) << order.join(',').toStdString();

    auto* groups = window->findChild<TMasGrid*>(QStringLiteral("GroupsGrid"));
    auto* goods = window->findChild<TMasGrid*>(QStringLiteral("GoodsGrid"));
    auto* late = window->findChild<TMasGrid*>(QStringLiteral("LateGrid"));
    ASSERT_TRUE(groups && goods && late);
    EXPECT_TRUE(groups->Active());
    ASSERT_TRUE(goods->Active());
    EXPECT_EQ(goods->Table()->RecordCount(), 1) << "the goods of the first group";
    EXPECT_FALSE(late->Active()) << "waits for its page";
    // Deferred marks a grid still waiting for its first opening; it is cleared when the page is
    // shown, so going back to that page does not open the grid again.
    EXPECT_TRUE(interpreter.FindGrid(*late)->Deferred);
    auto* lost = window->findChild<TMasGrid*>(QStringLiteral("LostGrid"));
    ASSERT_TRUE(lost->Active()) << "opened as a grid without master";
    // Opening and displaying are separate: the table is open, but its controls stay disabled until
    // its page is selected, which the check after the tab change confirms.
    EXPECT_TRUE(lost->Table()->ControlsDisabled()) << "its page is out of sight";
    EXPECT_FALSE(goods->Table()->ControlsDisabled());
    SaveScreenshot(window, QStringLiteral("interp_form_grids"));

    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("Pages"));
    // Selecting the second page opens the waiting grid and enables the controls of the one already
    // open. LateGrid uses the same table form as GoodsGrid but has no master, so it shows 3
    // records where the detail shows 1.
    tabs->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(late->Active());
    EXPECT_FALSE(interpreter.FindGrid(*late)->Deferred) << "opened once";
    EXPECT_FALSE(lost->Table()->ControlsDisabled());
    EXPECT_EQ(late->Table()->RecordCount(), 3);
    SaveScreenshot(window, QStringLiteral("interp_form_grids_page2"));
    EXPECT_EQ(boxes.size(), 1);
    window->hide();
}

TEST_F(FormInterprGridsTest, AFormMissingFromTheStoreIsToldAndNotBuilt)
{
    // A form is stored under another alias so that the file exists and can be read. What fails is
    // the search for NO_FORM, and the interpreter's Alias must stay empty.
    StoreForm(QStringLiteral("STOCK"), QStringLiteral("Склад"), QByteArray());
    TFormInterpr interpreter(places, false);
    EXPECT_FALSE(interpreter.LoadForm(QStringLiteral("NO_FORM"), false));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Обновление|Ошибка загрузки формы NO_FORM.")});
    EXPECT_TRUE(interpreter.Alias.isEmpty());
}

#include "screenformswin/ScreenFormWindows.h"
#include "tableforms/TfOpen.h"

#include <QTimer>

TEST_F(FormInterprGridsTest, RecordScreenFormOfATableFormSavesTheEditedRecord)
{
    TTestForm form;
    form.Form = TTestElement(QStringLiteral("TWizCtlForm"), QStringLiteral("Товар"), {0, 0, 320, 120});
    form.HasTree = true;
    form.Controls = {
        TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("Name"), {8, 8, 300, 29},
                     {GridText(fpBinding, QStringLiteral("_FIELDS@NAME")), GridInt(fpTabOrder, 0)}),
        TTestElement(QStringLiteral("TWizCtlButton"), QStringLiteral("Ok"), {220, 80, 300, 105},
                     {GridText(fpCaption, QStringLiteral("OK")), GridInt(GridCode(10, pkInteger), 1),
                      GridInt(fpTabOrder, 1)}),
    };
    StoreForm(QStringLiteral("GOODS_SF"), QStringLiteral("Товар"), WriteForm(form));
    // Has to come before the ITfRecordScreenForm service is asked for below, since this call
    // provides it; ReleaseScreenFormWindows withdraws it at the end.
    RegisterScreenFormWindows();
    TXTable table;
    table.LoadTableAlias(QStringLiteral("GOODS"));
    // After opening, the table stands on its first record, the one with ID 1 and the name "Болт".
    // That is the record the form edits and the final query reads.
    table.Open();
    TTfInfo info;
    info.Alias = QStringLiteral("F_GOODS");
    info.ScreenForms = QStringLiteral("GOODS_SF");

    QString shown;
    // Call runs a modal window and returns only when it closes, so the user's part has to be
    // queued beforehand. The timer fires inside the modal loop, where the window is already
    // active.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<TInterpForm*>(QApplication::activeModalWidget());
        if (!window)
            return;
        SaveScreenshot(window, QStringLiteral("interp_form_record"));
        auto* edit = window->findChild<TMasEdit*>(QStringLiteral("Name"));
        shown = edit->text().trimmed();
        // The new text is set through the place and not typed into the edit, so the form is marked
        // as modified by hand. FormValid has to agree before done(mrOk) ends the modal loop and
        // lets Call go on to save.
        window->MasOb().FindMesto(QStringLiteral("_FIELDS@NAME"))->SetValue(TMValue(QStringLiteral("Болт М8")));
        window->SetModified(true);
        if (window->FormValid())
            window->done(mrOk);
    });
    // What F9 "Экранная форма" of a table-form window calls.
    EXPECT_TRUE(TService<ITfRecordScreenForm>::Get().Call(table, info));
    ReleaseScreenFormWindows();
    EXPECT_EQ(shown, QStringLiteral("Болт"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    // Read with a separate query, so it proves the record was written to the database and not just
    // changed in the open table.
    EXPECT_EQ(Db.Scalar("SELECT NAME FROM GOODS WHERE ID = 1").toString(), QStringLiteral("Болт М8"));
}

namespace {

// A form with one edit over the record's NAME field.
QByteArray NameEditForm()
{
    TTestForm form;
    form.Form = TTestElement(QStringLiteral("TWizCtlForm"), QStringLiteral("Товар"), {0, 0, 320, 80});
    form.HasTree = true;
    form.Controls = {TTestElement(QStringLiteral("TWizCtlEdit"), QStringLiteral("Name"), {8, 8, 300, 29},
                                  {GridText(fpBinding, QStringLiteral("_FIELDS@NAME")), GridText(fpCaption, QString()),
                                   GridInt(fpTabOrder, 0)})};
    return WriteForm(form);
}

}  // namespace

TEST_F(FormInterprGridsTest, AnEmptyFieldWithAValueListStartsWithTheListsDefault)
{
    Db.Exec("INSERT INTO GOODS VALUES (20, NULL, 1, 1)");
    const QByteArray stream = NameEditForm();
    struct TCase {
        int Id;
        bool HasDefault;
        const char* Shown;
        bool Modified;
    };
    // Row 20 has a NULL name and the default applies: "Винт" is shown and the record counts as
    // modified. Row 1 already holds "Болт", so its default is ignored and nothing is modified. Row
    // 20 without a default stays blank and unmodified.
    for (const TCase& c : {TCase{20, true, "Винт", true}, TCase{1, true, "Болт", false}, TCase{20, false, "", false}}) {
        TXTable table;
        table.LoadTableAlias(QStringLiteral("GOODS"));
        table.Open();
        // The row must be current before LoadSmart, which takes the record's places from the table
        // as it stands.
        ASSERT_TRUE(table.Locate(QStringLiteral("ID"), {c.Id}));
        TTblField* name = table.GetTblField(table.FieldByAlias(QStringLiteral("NAME")));
        ASSERT_NE(name, nullptr);
        name->HasValueList = true;
        // One list entry per line, with the value before the tab and its description after it. The
        // list and the default are set on this table's own field before LoadSmart and ReadForm, so
        // the form is built with them in place.
        name->ValueList = QStringLiteral("Болт\tкрепёж\nВинт\tкрепёж с головкой");
        name->HasDefault = c.HasDefault;
        name->DefaultValue = QStringLiteral("Винт");
        TMasOb record;
        record.LoadSmart(&table, 0);
        TFormInterpr interpreter(record, false);
        ASSERT_TRUE(interpreter.ReadForm(stream));
        TInterpForm* window = interpreter.Window();
        TMesto* place = window->MasOb().FindMesto(QStringLiteral("_FIELDS@NAME"));
        EXPECT_EQ(window->findChild<TMasEdit*>(QStringLiteral("Name"))->text().trimmed(), QString::fromUtf8(c.Shown))
            << c.Id;
        EXPECT_EQ(place->Value.GetText().trimmed(), QString::fromUtf8(c.Shown)) << c.Id;
        EXPECT_EQ(window->MasOb().Modified, c.Modified) << c.Id;
        // Holds in each of the three cases: the value list alone attaches the lookup to the place,
        // whether or not there is a default.
        EXPECT_EQ(place->Spr->Function, QStringLiteral("MasEditValList"));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    }
}

// A field given a read-only reason at run time (the lookup window's code
// fields) is shown read-only with the reason as its hint.
TEST_F(FormInterprGridsTest, AFieldWithAReadOnlyReasonIsShownReadOnly)
{
    const QByteArray stream = NameEditForm();
    const QString reason = QStringLiteral("Изменять это поле не допускается, если\nэкранная форма вызвана из формы выбора");
    for (const bool given : {false, true}) {
        TXTable table;
        table.LoadTableAlias(QStringLiteral("GOODS"));
        table.Open();
        TTblField* name = table.GetTblField(table.FieldByAlias(QStringLiteral("NAME")));
        ASSERT_NE(name, nullptr);
        // The pass with an empty reason is the control case: the same field and form must stay
        // editable, so being read-only comes from the reason and nothing else.
        name->ReadOnlyReason = given ? reason : QString();
        TMasOb record;
        record.LoadSmart(&table, 0);
        TFormInterpr interpreter(record, false);
        ASSERT_TRUE(interpreter.ReadForm(stream));
        auto* edit = interpreter.Window()->findChild<TMasEdit*>(QStringLiteral("Name"));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->IsReadOnly(), given);
        if (given) {
            EXPECT_EQ(edit->toolTip(), reason);
            // Tab skips the field, but a mouse click can still put the focus in it.
            EXPECT_EQ(edit->focusPolicy(), Qt::ClickFocus) << "out of the tab chain";
        }
    }
}
