// Reading a stored screen form into live elements: the form element and its
// border rule, the two passes (placing, then properties), the tab order, a
// failing property, an unknown class, tab pages, and anchoring arithmetic.
#include "FormTestUtil.h"

#include "configbase/ConfigBase.h"
#include "screenforms/FormInterpr.h"

#include <QTemporaryDir>

#include <memory>

namespace {

// Writes small form descriptions to bytes, reads them back through the form element reader and the
// tree reader, and checks what the probes recorded. BuildForm is the common path: the probe
// factory creates elements, the probe host notes placing, pages and errors, and the elements
// append to one shared log, so order across elements can be compared. The form element has to be
// read before the tree, because both take their bytes from the same stream. The remaining tests
// call free helpers directly with tables of cases.
const TPropCode CaptionCode = MakePropCode(27, pkText);
const TPropCode StyleCode = MakePropCode(33, pkText);

// A live element that records what the reader did to it.
struct TProbeCtl : TFormCtl {
    // The log is held by reference, so all probes of one factory write to the same list and their
    // relative order is visible.
    TProbeCtl(const QString& name, bool windowed, QStringList& log) : TFormCtl(name), Windowed(windowed), Log(log) {}

    bool IsWindowless() const override { return !Windowed; }
    void CreateControl(const QString&) override {}
    void SetBounds(const TFWRect& bounds) override
    {
        Bounds = bounds;
        KeepSize(bounds.Width(), bounds.Height());
    }
    // Hidden comes from the base and wins: a hidden element stays invisible even when the reader
    // asks to show it.
    void SetVisible(bool visible) override { Visible = visible && !Hidden; }
    // Codes not tested here are ignored without a trace. The throw for the style value "bad" comes
    // before anything is recorded, which gives the tests a property that fails on demand.
    void ApplyProperty(const TPropValue& value) override
    {
        if (value.Code == StyleCode && VarToString(value.Value) == QLatin1String("bad"))
            throw Exception(QStringLiteral("плохое значение"));
        if (value.Code == fpTabOrder) {
            TabOrder = VarToInteger(value.Value);
            // Logged as "A=5", so the list shows both the value and the moment it arrived relative
            // to the "before" and "after" entries.
            Log << Name + QLatin1Char('=') + QString::number(TabOrder);
        }
        if (value.Code == CaptionCode)
            Caption = VarToString(value.Value);
        if (value.Code == fpAnchors)
            Anchors = VarToInteger(value.Value);
    }
    void BeforeProperties() override { Log << QStringLiteral("before ") + Name; }
    void AfterProperties() override { Log << QStringLiteral("after ") + Name; }

    bool Windowed;
    QStringList& Log;
    // Starts false, so a true value proves that the reader made the element visible.
    bool Visible = false;
    // No test stores -100, so finding it afterwards means that no tab order was ever applied.
    int TabOrder = -100;
    QString Caption;
};

struct TProbeCtls : TCreateCtls {
    // Takes ownership: the element lives as long as the factory. The creators below only allocate,
    // so an element made by calling one directly belongs to the caller.
    void AddElement(TCreateCtl* element) override { Items.emplace_back(element); }
    TCreateCtl* GetElement(int index) const override { return Items[size_t(index)].get(); }
    int GetCount() const override { return int(Items.size()); }

    TCreateCtl* CreateEdit(const QString& name) override { return new TProbeCtl(name, true, Log); }
    TCreateCtl* CreatePages(const QString& name) override { return new TProbeCtl(name, true, Log); }
    // Labels are the windowless kind here, the other two creators give windowed elements.
    TCreateCtl* CreateLabel(const QString& name) override { return new TProbeCtl(name, false, Log); }

    // The name must exist, since the result of the search is dereferenced unchecked. Where two
    // elements share a name, use GetElement with an index, because a search by name can give only
    // one of them.
    TProbeCtl& At(const QString& name) { return *static_cast<TProbeCtl*>(FindElement(name)); }

    std::vector<std::unique_ptr<TCreateCtl>> Items;
    QStringList Log;
};

// Turns each call of the reader into a line of text, so a whole build can be compared with a list
// of strings.
struct TProbeHost : IFormBuildHost {
    // A null container stands for the window itself. The page name is added only when there is
    // one: "C0 in P/Pages1", but "CN in P" for a child outside the pages.
    void PlaceControl(TCreateCtl& control, TCreateCtl* container, const TParentProp& page) override
    {
        Placed << control.Name + QStringLiteral(" in ") + (container ? container->Name : QStringLiteral("window")) +
                      (page.IsEmpty() ? QString() : QLatin1Char('/') + page.Name);
    }
    void OpenPage(TCreateCtl& container, const TParentProp& page) override
    {
        Pages << container.Name + QLatin1Char(':') + page.Name + QLatin1Char(':') + page.Title;
    }
    // Each element is accepted as a container, so nesting in these tests depends on the stored
    // form alone.
    bool HoldsChildren(TCreateCtl&) override { return true; }
    void ShowPropertyError(const QString& text) override { Errors << text; }

    QStringList Placed, Pages, Errors;
};

// The bounds are left, top, right and bottom, which makes the designed client 300 x 200. The size
// and layout expectations below rest on these numbers.
TTestElement FormElement(std::vector<TPropValue> props = {})
{
    return TTestElement(QStringLiteral("TWizCtlForm"), QStringLiteral("Карточка"), {10, 20, 310, 220},
                        std::move(props));
}

TPropValue Int(TPropCode code, int value) { return TPropValue(code, Variant(value)); }
TPropValue Text(TPropCode code, const QString& value) { return TPropValue(code, Variant(value)); }

// Page is the index of the parent's page that holds the element; the default -1 puts it on none.
TTestElement Edit(const QString& name, std::vector<TPropValue> props = {}, qint32 page = -1)
{
    return TTestElement(QStringLiteral("TWizCtlEdit"), name, {8, 8, 108, 29}, std::move(props), page);
}

// Lives outside BuildForm so that elements, host records and form data can be examined after the
// reader is gone.
struct TRun {
    TProbeCtls Ctls;
    TProbeHost Host;
    TFormElement Form;
    bool HasTree = false;
};

void BuildForm(const TTestForm& form, TRun& run)
{
    const QByteArray bytes = WriteForm(form);
    // The reader only views the bytes, so the array has to outlive both it and the tree reader.
    TFWStreamR reader{QByteArrayView(bytes)};
    // Has to come first even where its result does not matter: it moves the stream to the start of
    // the tree.
    run.Form = ReadFormElement(reader);
    TFormTreeReader tree(reader, run.Ctls, run.Host);
    // False means the stream ended with the form element and had no tree of controls.
    run.HasTree = tree.Read();
}

}  // namespace

TEST(FormInterpreter, FormElementGivesSizeLimitsAndBorder)
{
    struct TCase {
        const char* Name;
        std::vector<TPropValue> Props;
        // Expected limits after fitting to 300 x 200, in the order minimum width, minimum height,
        // maximum width, maximum height. Equal minimum and maximum mean a fixed size, so 100/100
        // becomes 300/300 across. A maximum of 0 sets no upper bound, so a minimum of 100 stays as
        // it is.
        TFormSizeLimits Fitted;
        bool Dialog;
    };
    const TCase cases[] = {
        {"no limits", {}, {-1, -1, -1, -1}, true},
        {"100 each over 300 x 200 becomes fixed",
         {Int(fpMinWidth, 100), Int(fpMinHeight, 100), Int(fpMaxWidth, 100), Int(fpMaxHeight, 100)},
         {300, 200, 300, 200},
         true},
        {"minimum only", {Int(fpMinWidth, 100), Int(fpMinHeight, 100), Int(fpMaxWidth, 0), Int(fpMaxHeight, 0)},
         {100, 100, 0, 0}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestForm form;
        form.Form = FormElement(c.Props);
        TRun run;
        BuildForm(form, run);
        // Fits a copy, which leaves the limits in the run as they were read.
        TFormSizeLimits limits = run.Form.Limits;
        limits.FitSize(run.Form.Header.Bounds.Width(), run.Form.Header.Bounds.Height());
        EXPECT_EQ(limits, c.Fitted);
        // The border is chosen from the fitted limits: unset (-1) and fixed sizes give a dialog
        // border, while a minimum without a maximum leaves the form resizable.
        EXPECT_EQ(HasDialogBorder(limits), c.Dialog);
        // Only the form element: an empty window of the designed client size.
        EXPECT_FALSE(run.HasTree);
        EXPECT_EQ(run.Ctls.GetCount(), 0);
        EXPECT_EQ(run.Form.Header.Bounds, (TFWRect{10, 20, 310, 220}));
    }
}

TEST(FormInterpreter, FormElementReadsCentringAndEventProcedureAndPassesOverOthers)
{
    TTestForm form;
    // Code 28 is not one the form element uses. It stands between two known properties, so reading
    // the event procedure correctly also shows that the unknown value was skipped by its exact
    // length.
    form.Form = FormElement({TPropValue(fpCentred, Variant(true)), Text(MakePropCode(28, pkText), QStringLiteral("x")),
                             Text(fpEventProcedure, QStringLiteral("EXT_PROC"))});
    form.HasTree = true;
    form.Controls = {Edit(QStringLiteral("E1"))};
    TRun run;
    BuildForm(form, run);
    EXPECT_TRUE(run.Form.Centred);
    EXPECT_EQ(run.Form.EventProcedure, QStringLiteral("EXT_PROC"));
    EXPECT_TRUE(run.HasTree);
    EXPECT_EQ(run.Ctls.GetCount(), 1);
}

TEST(FormInterpreter, TabOrderIsAppliedInAscendingOrderAfterAllProperties)
{
    TTestForm form;
    form.Form = FormElement();
    form.HasTree = true;
    TTestElement label(QStringLiteral("TWizCtlLabel"), QStringLiteral("L1"), {0, 0, 50, 13},
                       {Text(CaptionCode, QStringLiteral("Код"))});
    // Stored as A=5, label, B=2, so stream order and tab order disagree and the log can tell which
    // one was followed.
    form.Controls = {Edit(QStringLiteral("A"), {Int(fpTabOrder, 5)}), label, Edit(QStringLiteral("B"), {Int(fpTabOrder, 2)})};
    TRun run;
    BuildForm(form, run);

    // Properties go element by element in stream order, but the tab order is held back. Only when
    // the last element is finished are the held values applied, 2 before 5, so B comes ahead of A
    // although it is stored later.
    EXPECT_EQ(run.Ctls.Log, (QStringList{QStringLiteral("before A"), QStringLiteral("after A"), QStringLiteral("before L1"),
                                         QStringLiteral("after L1"), QStringLiteral("before B"), QStringLiteral("after B"),
                                         QStringLiteral("B=2"), QStringLiteral("A=5")}));
    EXPECT_EQ(run.Host.Placed, (QStringList{QStringLiteral("A in window"), QStringLiteral("L1 in window"),
                                            QStringLiteral("B in window")}));
    EXPECT_EQ(run.Ctls.At(QStringLiteral("L1")).Caption, QStringLiteral("Код"));
    // The label was stored without a tab order, so nothing may be applied to it and the starting
    // value remains.
    EXPECT_EQ(run.Ctls.At(QStringLiteral("L1")).TabOrder, -100);
    EXPECT_TRUE(run.Ctls.At(QStringLiteral("B")).Visible);
    EXPECT_EQ(run.Ctls.At(QStringLiteral("B")).Bounds, (TFWRect{8, 8, 108, 29}));
}

// Orders 3, none, 0 become 0, none, 3: the entry without an order keeps index 1, and the ordered
// ones are distributed over the remaining places.
TEST(FormInterpreter, SortKeepsUnorderedEntriesAtTheirStreamPosition)
{
    TProbeCtls ctls;
    std::vector<TTabItem> items(3);
    // Created directly, not through CreateElement, so the factory does not own these elements and
    // the test deletes them at the end.
    for (size_t i = 0; i < items.size(); ++i)
        items[i].Control = ctls.CreateEdit(QString::number(i));
    items[0].Order = 3;
    items[0].Given = true;
    items[2].Order = 0;
    items[2].Given = true;
    // Sorting a copy keeps the original sequence at hand for comparing the pointers. Both lists
    // point to the same elements, so only one of them may be used for deleting.
    std::vector<TTabItem> sorted = items;
    SortTabItems(sorted);
    EXPECT_EQ(sorted[0].Control, items[2].Control);
    EXPECT_EQ(sorted[1].Control, items[1].Control);
    EXPECT_EQ(sorted[2].Control, items[0].Control);
    for (TTabItem& item : items)
        delete item.Control;
}

TEST(FormInterpreter, FailingPropertyIsReportedOnceByElementAndTheBuildGoesOn)
{
    TTestForm form;
    form.Form = FormElement();
    form.HasTree = true;
    // The bad style comes before the caption of the same element. A reader that gave up on the
    // element after the first error would leave the caption empty.
    form.Controls = {Edit(QStringLiteral("Сумма"), {Text(StyleCode, QStringLiteral("bad")), Text(CaptionCode, QStringLiteral("после"))}),
                     Edit(QStringLiteral("E2"), {Text(CaptionCode, QStringLiteral("второй"))})};
    TRun run;
    BuildForm(form, run);
    // Comparing the whole list also proves that there is exactly one report. Its text is the
    // element's name, then the exception's message on a new line.
    EXPECT_EQ(run.Host.Errors, QStringList{QStringLiteral("Ошибка в элементе Сумма:\nплохое значение")});
    EXPECT_EQ(run.Ctls.At(QStringLiteral("Сумма")).Caption, QStringLiteral("после"));
    EXPECT_EQ(run.Ctls.At(QStringLiteral("E2")).Caption, QStringLiteral("второй"));
}

TEST(FormInterpreter, UnknownClassEndsTheBuildWithItsMessage)
{
    TTestForm form;
    form.Form = FormElement();
    form.HasTree = true;
    // A valid element comes first, so the error arises in the middle of a build. Unlike a failing
    // property, it is not passed to the host but leaves Read as an exception.
    form.Controls = {Edit(QStringLiteral("E1")),
                     TTestElement(QStringLiteral("TWizCtlBogus"), QStringLiteral("X"), {0, 0, 1, 1})};
    TRun run;
    try {
        BuildForm(form, run);
        // Reached only if the build ended without throwing.
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Неверный тип элемента: 'TWizCtlBogus'"));
    }
}

TEST(FormInterpreter, PageBlocksMakeNamedPagesAndChildrenLandOnTheirPage)
{
    TTestForm form;
    form.Form = FormElement();
    form.HasTree = true;
    TTestElement pages(QStringLiteral("TWizCtlPages"), QStringLiteral("P"), {0, 0, 300, 200}, {Int(fpTabOrder, 1)});
    pages.Pages = {TParentProp(QStringLiteral("Pages1"), QStringLiteral("Общие")),
                   TParentProp(QStringLiteral("Pages2"), QStringLiteral("Строки"))};
    // The last argument chooses the page: 0 is Pages1, 1 is Pages2, and -1 is the container
    // itself. C0 and C1 share tab order 0, so an order may occur more than once.
    pages.Children = {Edit(QStringLiteral("C0"), {Int(fpTabOrder, 0)}, 0), Edit(QStringLiteral("C1"), {Int(fpTabOrder, 0)}, 1),
                      Edit(QStringLiteral("CN"), {Int(fpTabOrder, 1)}, -1)};
    // Top carries page index 1 although it lies directly in the window, which has no pages. The
    // index must then be ignored, hence the plain "Top in window".
    form.Controls = {pages, Edit(QStringLiteral("Top"), {Int(fpTabOrder, 0)}, 1)};
    TRun run;
    BuildForm(form, run);
    EXPECT_EQ(run.Host.Pages, (QStringList{QStringLiteral("P:Pages1:Общие"), QStringLiteral("P:Pages2:Строки")}));
    // Children follow their container at once, before its next sibling: P, then C0, C1 and CN, and
    // only then Top.
    EXPECT_EQ(run.Host.Placed, (QStringList{QStringLiteral("P in window"), QStringLiteral("C0 in P/Pages1"),
                                            QStringLiteral("C1 in P/Pages2"), QStringLiteral("CN in P"),
                                            QStringLiteral("Top in window")}));
    // Children are reached in pass 2 as well: every one got its properties.
    for (const char* name : {"P", "C0", "C1", "CN", "Top"})
        EXPECT_TRUE(run.Ctls.At(QLatin1String(name)).Visible) << name;
    EXPECT_EQ(run.Ctls.At(QStringLiteral("CN")).TabOrder, 1);
}

// Properties must go to the element created from the same stream entry. Looking the element up by
// name would give both captions to one of the two.
TEST(FormInterpreter, TwoElementsOfOneNameEachGetTheirOwnProperties)
{
    TTestForm form;
    form.Form = FormElement();
    form.HasTree = true;
    form.Controls = {Edit(QStringLiteral("E"), {Text(CaptionCode, QStringLiteral("один"))}),
                     Edit(QStringLiteral("E"), {Text(CaptionCode, QStringLiteral("два"))})};
    TRun run;
    BuildForm(form, run);
    // Stops the test here if an element is missing, because the next lines index both.
    ASSERT_EQ(run.Ctls.GetCount(), 2);
    EXPECT_EQ(static_cast<TProbeCtl*>(run.Ctls.GetElement(0))->Caption, QStringLiteral("один"));
    EXPECT_EQ(static_cast<TProbeCtl*>(run.Ctls.GetElement(1))->Caption, QStringLiteral("два"));
}

TEST(FormInterpreter, AnchoringMovesOrStretchesAndAccumulates)
{
    struct TCase {
        const char* Name;
        // Bits 2 and 1 follow the growth across and down; adding 8 or 4 turns that movement into
        // stretching. Two growths of 50 take left from 10 to 110 when moving, or width from 100 to
        // 200 when stretching.
        qint32 Anchors;
        TCtlGeometry After;  // after two growths of (50, 30)
        // What the second call alone returned: 50 across and 30 down, not the sum of both growths.
        TFormCtl::TStretch Stretch;
    };
    const TCase cases[] = {
        {"none", 0, {10, 20, 100, 40}, {0, 0}},
        {"2 moves", faFollowHorz, {110, 20, 100, 40}, {0, 0}},
        {"2|8 grows", faFollowHorz | faStretchHorz, {10, 20, 200, 40}, {50, 0}},
        {"1 moves down", faFollowVert, {10, 80, 100, 40}, {0, 0}},
        {"1|4 grows down", faFollowVert | faStretchVert, {10, 20, 100, 100}, {0, 30}},
        {"all", 15, {10, 20, 200, 100}, {50, 30}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList log;
        TProbeCtl ctl(QStringLiteral("X"), true, log);
        ctl.SetBounds({10, 20, 110, 60});
        ctl.Anchors = c.Anchors;
        // The same place as the bounds set above, written as left, top, width and height, whereas
        // the rectangle holds right and bottom.
        TCtlGeometry geometry{10, 20, 100, 40};
        // The geometry is updated in place, so the second call starts from the result of the
        // first.
        ctl.Follow(geometry, 50, 30);
        const TFormCtl::TStretch stretch = ctl.Follow(geometry, 50, 30);
        EXPECT_EQ(geometry, c.After);
        EXPECT_EQ(stretch.X, c.Stretch.X);
        EXPECT_EQ(stretch.Y, c.Stretch.Y);
    }
}

TEST(FormInterpreter, TruncatedTreeIsRefused)
{
    TTestForm form;
    form.Form = FormElement();
    form.HasTree = true;
    form.Controls = {Edit(QStringLiteral("E1"), {Text(CaptionCode, QStringLiteral("x"))})};
    QByteArray bytes = WriteForm(form);
    // Cuts the end of the tree and leaves the form element whole, so the failure has to come from
    // Read.
    bytes.chop(14);
    TProbeCtls ctls;
    TProbeHost host;
    TFWStreamR reader{QByteArrayView(bytes)};
    // Called only to bring the stream to the tree. The steps are written out here, not taken from
    // BuildForm, so that the expected exception is tied to Read alone.
    ReadFormElement(reader);
    TFormTreeReader tree(reader, ctls, host);
    EXPECT_THROW(tree.Read(), Exception);
}

TEST(FormInterpreter, SizingRuleKeepsTheClientWithinItsLimits)
{
    struct TCase {
        const char* Name;
        TFormSizeLimits Limits;
        int Edge;
        // The window rectangle as dragged, frame included. The edge being dragged gives way and
        // the opposite one stays: at the left edge, -90 to 310 is 400 wide, so left returns to 0
        // and right stays at 310. A minimum of 100 x 100 gives a window of at least 110 x 130.
        TFWRect Proposed;
        TFWRect Result;
    };
    // Frame 10 wide, 30 high: a client of 300 x 200 is a window of 310 x 230.
    const TCase cases[] = {
        {"fixed, right edge", {300, 200, 300, 200}, 2, {0, 0, 400, 230}, {0, 0, 310, 230}},
        {"fixed, left edge moves left", {300, 200, 300, 200}, 1, {-90, 0, 310, 230}, {0, 0, 310, 230}},
        {"fixed, top-left corner", {300, 200, 300, 200}, 4, {50, 40, 310, 230}, {0, 0, 310, 230}},
        {"fixed, bottom edge", {300, 200, 300, 200}, 6, {0, 0, 310, 100}, {0, 0, 310, 230}},
        {"minimum only, larger allowed", {100, 100, 0, 0}, 8, {0, 0, 900, 700}, {0, 0, 900, 700}},
        {"minimum only, smaller refused", {100, 100, 0, 0}, 8, {0, 0, 50, 60}, {0, 0, 110, 130}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The rule corrects the rectangle in place, so it works on a copy of the case.
        TFWRect rect = c.Proposed;
        ApplySizeLimits(c.Limits, 10, 30, c.Edge, rect);
        EXPECT_EQ(rect, c.Result);
    }
}

TEST(FormInterpreter, GridsOpenMastersFirstAndCirclesEnd)
{
    struct TCase {
        const char* Name;
        // Each item is a grid's place followed by the place of its master; an empty master means
        // that it depends on no other grid.
        std::vector<TGridOpenOrder::TItem> Stored;
        // A master comes before its dependants, so C -> A -> B opens as B, A, C. Where nothing
        // forces a change, the stored order stays, also for the two members of a circle. C behind
        // a circle still opens after its master A.
        QStringList Order;
        QStringList Missing;
        int Circles;
    };
    const QString a = QStringLiteral("D@A"), b = QStringLiteral("D@B"), c = QStringLiteral("D@C");
    const TCase cases[] = {
        {"A names B", {{a, b}, {b, {}}}, {b, a}, {}, 0},
        {"chain C -> A -> B", {{c, a}, {a, b}, {b, {}}}, {b, a, c}, {}, 0},
        {"missing master told once", {{a, QStringLiteral("D@GONE")}, {b, {}}}, {a, b}, {a}, 0},
        {"A -> B -> A", {{a, b}, {b, a}}, {a, b}, {}, 1},
        {"A -> A", {{a, a}, {b, {}}}, {a, b}, {}, 1},
        {"C into the circle A <-> B", {{c, a}, {a, b}, {b, a}}, {a, c, b}, {}, 1},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        QStringList missing;
        int circles = 0;
        TGridOpenOrder order;
        // D@GONE is the one place that counts as absent; the callback below receives the grid that
        // names it, not the missing master.
        order.Exists = [&](const QString& name) { return name != QStringLiteral("D@GONE"); };
        order.MasterMissing = [&](const QString& place) { missing << place; };
        order.MasterCycle = [&](const QString&) { ++circles; };
        std::vector<TGridOpenOrder::TItem> items = t.Stored;
        // Masters are checked before sorting, and both steps work on the same list. The counts
        // below cover the two steps together, so a missing master or a circle may be reported only
        // once.
        order.CheckMasters(items);
        order.Sort(items);
        QStringList result;
        for (const auto& item : items)
            result << item.Place;
        EXPECT_EQ(result, t.Order);
        EXPECT_EQ(missing, t.Missing);
        EXPECT_EQ(circles, t.Circles);
    }
}

TEST(FormInterpreter, OpeningLogTextNamesTheAliasAndTheWayTheFormRuns)
{
    struct TCase {
        const char* alias;
        // The flags have a precedence: test wins over inserting, inserting over read-only, and
        // editing is what remains when none is set. The first case sets all three and still reads
        // as a form test.
        bool test, inserting, readOnly;
        const char* text;
    } cases[] = {
        {"CARD", true, true, true, "Псевдоним CARD, тест формы"},
        {"CARD", false, true, true, "Псевдоним CARD, новая запись"},
        {"CARD", false, false, true, "Псевдоним CARD, только чтение"},
        {"CARD", false, false, false, "Псевдоним CARD, редактирование"},
        {"", false, false, false, "Псевдоним неизвестен, редактирование"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormOpenLogText(QString::fromUtf8(c.alias), c.test, c.inserting, c.readOnly), QString::fromUtf8(c.text));
    EXPECT_EQ(FormOpenLogCaption, QStringLiteral("Открытие экранной формы"));
}

TEST(FormInterpreter, ButtonCommandTextIsTheAliasBeforeItsCaptionOrAWholeProcedure)
{
    // Spaces around the alias are dropped, and a text without a bracketed caption gives an empty
    // command. The last text has brackets too, yet comes back whole, so a bracket alone does not
    // mark an alias.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("PRINT_DOC [Печать]"), QStringLiteral("PRINT_DOC")},
        {QStringLiteral("  PRINT_DOC   [Печать]"), QStringLiteral("PRINT_DOC")},
        {QStringLiteral("PRINT_DOC"), QString()},
        {QStringLiteral("x = 1;\r\nShowMessage(\"[a]\")"), QStringLiteral("x = 1;\r\nShowMessage(\"[a]\")")},
    };
    for (const auto& [binding, command] : cases)
        EXPECT_EQ(ButtonCommandText(binding), command) << binding.toStdString();
}

TEST(FormInterpreter, StoredPlaceWhollyOffTheScreenComesBack)
{
    const TFWRect screen{0, 0, 800, 600};
    struct TCase {
        // A place that still overlaps the screen is left alone, even with only 100 of its 300
        // units visible. One wholly outside keeps its size and moves to the nearest edge: 300 wide
        // beyond the right becomes 500 to 800. Only a size larger than the screen is cut, here
        // 2900 to 800.
        TFWRect stored, shown;
    } cases[] = {
        {{100, 100, 400, 300}, {100, 100, 400, 300}},     // on the screen
        {{700, 500, 1000, 700}, {700, 500, 1000, 700}},   // partly: stays
        {{5000, 4000, 5300, 4200}, {500, 400, 800, 600}}, // beyond the bottom right
        {{-900, -900, -600, -700}, {0, 0, 300, 200}},     // beyond the top left
        {{-3000, 50, -100, 250}, {0, 50, 800, 250}},      // wider than the screen
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PullOntoScreen(c.stored, screen), c.shown) << c.stored.Left << "," << c.stored.Top;
}

// Both conditions have to allow the question. "RE" suppresses it while "AR" does not, so the order
// of the letters counts.
TEST(FormInterpreter, CancellingAsksUnlessTheSettingOrTheTableFormSaysNot)
{
    EXPECT_TRUE(AskToSaveOnCancel(true, QString()));
    EXPECT_TRUE(AskToSaveOnCancel(true, QStringLiteral("AR")));
    EXPECT_FALSE(AskToSaveOnCancel(false, QString()));
    EXPECT_FALSE(AskToSaveOnCancel(true, QStringLiteral("RE")));
}

// The result is a set of bits. An editable field gets all of them; a read-only one gets those its
// name calls for, and none for an ordinary name such as SUMMA.
TEST(FormInterpreter, ReadOnlyEditsKeepOnlyTheReferenceKeysTheirBaseNeeds)
{
    EXPECT_EQ(AllowedF7Keys(QStringLiteral("N_DOG_M"), false), int(f7kAll));
    EXPECT_EQ(AllowedF7Keys(QStringLiteral("N_DOG_M"), true), f7kCtrl | f7kAlt);
    EXPECT_EQ(AllowedF7Keys(QStringLiteral("COD1_PARTNER"), true), int(f7kAlt));
    EXPECT_EQ(AllowedF7Keys(QStringLiteral("N_OSN"), true), int(f7kAlt));
    EXPECT_EQ(AllowedF7Keys(QStringLiteral("SUMMA"), true), 0);
}

TEST(FormInterpreter, LayoutIsKeptUnderTheFormsAliasAsItsNumbers)
{
    QTemporaryDir dir;
    // The registered paths are shared by the whole process. Clearing them first drops what an
    // earlier test left, and registering the temporary directory keeps the layout out of a real
    // configuration.
    ClearDatFilePaths();
    RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), dir.path() + u'/');
    EXPECT_FALSE(LoadFormLayout(QStringLiteral("CARD")).State) << "nothing stored yet";

    // Saved as edges but loaded as position and size: 310 - 10 gives width 300 and 220 - 20 gives
    // height 200.
    SaveFormLayout(QStringLiteral("CARD"), flsNormal, {10, 20, 310, 220}, true);
    TFormLayout layout = LoadFormLayout(QStringLiteral("CARD"));
    EXPECT_EQ(layout.State, flsNormal);
    EXPECT_EQ(layout.Left, 10);
    EXPECT_EQ(layout.Top, 20);
    EXPECT_EQ(layout.Width, 300);
    EXPECT_EQ(layout.Height, 200);

    // Maximised: the state alone changes; the normal place stays.
    SaveFormLayout(QStringLiteral("CARD"), flsMaximised, {0, 0, 800, 600}, true);
    layout = LoadFormLayout(QStringLiteral("CARD"));
    EXPECT_EQ(layout.State, flsMaximised);
    EXPECT_EQ(layout.Width, 300);

    // Stored for one form only.
    EXPECT_FALSE(LoadFormLayout(QStringLiteral("OTHER")).State);
    // The temporary directory disappears with this test, so a path left registered would point to
    // nothing for the tests that follow.
    ClearDatFilePaths();
}
