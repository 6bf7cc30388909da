// The screen-form description: its defaults and copy, reading it from the
// form stream and writing it back.
#include "ScrFormTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace ScrProp;

// Checks the form description in both directions: ReadInfo turns stream bytes into control
// collections, tab paths and container entries, and WriteForm turns those back into a stream kept
// in the item's BinData. Some tests build the input by hand with FormStream and El, others take
// the output apart with ReadForm, so a mistake shared by reader and writer cannot hide in a round
// trip. Failures are announced in message boxes, which a TBoxes object collects while it is in
// scope; tests that expect one count its texts.
const QString GroupG = QStringLiteral("G");

TEST(ScrInfo, DefaultsAndAssign)
{
    TScrInfo fresh;
    // -1 stands for a limit that is not set; a form read without a given limit keeps it too.
    EXPECT_EQ(fresh.Constraints, (TScrConstraints{-1, -1, -1, -1}));
    EXPECT_EQ(fresh.Bounds, (TFWRect{0, 0, 0, 0}));
    EXPECT_FALSE(fresh.Centered);

    TScrInfo source;
    source.SetAlias(QStringLiteral("SRC"));
    source.SetCaption(QStringLiteral("Источник"));
    source.SetDatFile(QStringLiteral("A.DAT"));
    source.SetChangedBy(QStringLiteral("U"));
    source.Centered = true;
    source.Constraints.MaxWidth = 800;
    source.ExternalEvent = QStringLiteral("OnOpen");
    FillEveryKind(source);
    source.GetItem().BinData.SetBytes("stream");

    // The flag decides over the alias, caption, dat file and changed-by texts only. The stream,
    // form settings and controls are copied in both rounds.
    for (bool withTexts : {false, true}) {
        SCOPED_TRACE(withTexts);
        TScrInfo target;
        target.SetAlias(QStringLiteral("DST"));
        target.SetCaption(QStringLiteral("Цель"));
        target.TabPaths.append(QStringLiteral("P (страницы) / T / T"));
        target.Containers.Add(GroupG, TContains{QStringLiteral("E"), ScrClass::Edit, QString()});
        target.Edits.Add()->Name = QStringLiteral("Old");
        target.Assign(&source, withTexts);
        EXPECT_EQ(target.GetAlias(), withTexts ? source.GetAlias() : QStringLiteral("DST"));
        EXPECT_EQ(target.GetCaption(), withTexts ? source.GetCaption() : QStringLiteral("Цель"));
        EXPECT_EQ(target.GetDatFile(), withTexts ? QStringLiteral("A.DAT") : QString());
        EXPECT_EQ(target.GetChangedBy(), withTexts ? QStringLiteral("U") : QString());
        EXPECT_EQ(target.GetItem().BinData.Bytes(), QByteArray("stream"));
        EXPECT_TRUE(target.Centered);
        EXPECT_EQ(target.Constraints, source.Constraints);
        EXPECT_EQ(target.ExternalEvent, source.ExternalEvent);
        // The target's own edit "Old" must be gone: the collections are replaced, not added to.
        ExpectSameControls(target, source);
        // Tab paths and container entries are not gathered up by a copy: the counts stay at the
        // one of each put in above.
        EXPECT_EQ(target.TabPaths.size(), 1);
        EXPECT_EQ(target.Containers.Count(), 1);
    }
    TScrInfo target;
    // A null source is accepted and leaves the target as it was.
    target.Assign(nullptr, true);
    EXPECT_EQ(target.Edits.Count(), 0);
}

TEST(ScrInfo, EveryKindIsWrittenAndReadBackEqual)
{
    TScrInfo info;
    info.SetCaption(QStringLiteral("Карточка"));
    info.SetTableName(QStringLiteral("DOCS"));
    info.Bounds = {10, 20, 410, 320};
    info.Centered = true;
    info.Constraints = {100, 50, 800, 600};
    info.ExternalEvent = QStringLiteral("Событие");
    FillEveryKind(info);
    ASSERT_TRUE(info.WriteForm());

    // Starts false so that only a reader that really sets it can pass.
    bool ok = false;
    auto back = ReadInfo(info.GetItem().BinData.Bytes(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back->Bounds, info.Bounds);
    EXPECT_TRUE(back->Centered);
    EXPECT_EQ(back->Constraints, info.Constraints);
    EXPECT_EQ(back->ExternalEvent, info.ExternalEvent);
    ExpectSameControls(*back, info);
    // Compared directly as well, because grids compare their key fields as joined text, where
    // {"A", "B"} and {"A\nB"} are the same.
    EXPECT_EQ(back->Grids[0]->KeyFields, info.Grids[0]->KeyFields);
}

// The property codes of each element in the order the stream holds them.
std::vector<int> Codes(const TTestElement& element)
{
    std::vector<int> codes;
    for (const TPropValue& p : element.Props)
        codes.push_back(p.Code);
    return codes;
}

TEST(ScrInfo, CodesAndWriteOrders)
{
    TScrInfo info;
    FillEveryKind(info);
    ASSERT_TRUE(info.WriteForm());
    const TTestForm form = ReadForm(info.GetItem().BinData.Bytes());
    // Compared as a sequence: a property written in another place fails just like a missing one.
    EXPECT_EQ(Codes(form.Form), (std::vector<int>{20, 451, 577, 593, 609, 625, 947}));
    const struct {
        QString cls;
        std::vector<int> codes;
    } cases[] = {
        {ScrClass::Pages, {97, 435, 561, 515}},
        {ScrClass::Group, {97, 435, 561, 515}},
        {ScrClass::Edit, {419, 468, 484, 547, 804, 961, 881, 97, 435, 561, 515}},
        {ScrClass::Label, {117, 484, 435, 561, 515}},
        {ScrClass::Button, {132, 148, 161, 419, 758, 769, 819, 97, 435, 804, 561, 515}},
        {ScrClass::Shape, {435, 561}},
        {ScrClass::Grid, {691, 419, 707, 723, 804, 97, 435, 900, 915, 931, 561, 515}},
        {ScrClass::CheckBox, {419, 785, 97, 435, 913, 561, 515}},
        {ScrClass::RadioGroup, {419, 497, 97, 435, 913, 561, 515}},
        {ScrClass::ComboBox, {419, 531, 97, 435, 913, 561, 515}},
        {ScrClass::Image, {419, 97, 435, 561}},
    };
    // Stops the test on a wrong count, since the loop indexes the controls by the table's
    // positions.
    ASSERT_EQ(form.Controls.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].cls.toStdString());
        EXPECT_EQ(form.Controls[i].Class, cases[i].cls);  // the writer's kind order
        EXPECT_EQ(Codes(form.Controls[i]), cases[i].codes);
        // -1 means the control lies on no tab sheet; sheets count from 0.
        EXPECT_EQ(form.Controls[i].Page, -1);
    }
    const TTestElement& edit = form.Controls[2];
    // Index 5 in the edit's row above is code 961. A new property written before it would shift
    // this index, and the grid's below.
    EXPECT_EQ(edit.Props[5].Value, Variant(1));  // Ctl3D as the integer 1
    const TTestElement& grid = form.Controls[6];
    // Every name is closed by a line feed, the last one included, so two names give two line
    // feeds.
    EXPECT_EQ(VarToString(grid.Props[2].Value), QStringLiteral("A\nB\n"));
}

TEST(ScrInfo, ReaderValueForms)
{
    // Ctl3D -1 reads as true; 961 in a label is skipped; an empty image is none.
    auto info = ReadInfo(FormStream({
        El(ScrClass::Edit, QStringLiteral("E"), {P(Ctl3D, -1), P(Anchors, 15)}),
        El(ScrClass::Label, QStringLiteral("L"), {P(Ctl3D, 1), P(WordWrap, true)}),
        El(ScrClass::Button, QStringLiteral("B"), {P(Glyph, QByteArray())}),
        El(ScrClass::Grid, QStringLiteral("Gr"), {P(KeyFields, QStringLiteral("A\r\nB\r\n"))}),
    }));
    EXPECT_TRUE(info->Edits[0]->Ctl3D);
    EXPECT_EQ(info->Edits[0]->Anchors, 15);
    EXPECT_TRUE(info->Labels[0]->WordWrap);
    // A control outside any group or page control gets this fixed text as its container, not an
    // empty one.
    EXPECT_EQ(info->Labels[0]->ContainerText, ScrTopLevel);
    EXPECT_FALSE(info->Buttons[0]->Glyph.has_value());
    // The line break after B adds no empty third name.
    EXPECT_EQ(info->Grids[0]->KeyFields, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    // A button without image, written and read again, still equals one without.
    TScrInfo plain;
    plain.Buttons.Add()->Name = QStringLiteral("B");
    // A control built by hand has to name its container, because the writer reports and leaves out
    // one that no container reaches.
    plain.Buttons[0]->ContainerText = ScrTopLevel;
    ASSERT_TRUE(plain.WriteForm());
    auto back = ReadInfo(plain.GetItem().BinData.Bytes());
    EXPECT_TRUE(back->Buttons == plain.Buttons);
}

TEST(ScrInfo, ReaderOrdersKindsByName)
{
    // The stream holds b, A, c; the collection must come out as A, b, c, so an index says nothing
    // about the place in the stream.
    auto info = ReadInfo(FormStream({El(ScrClass::Edit, QStringLiteral("b")), El(ScrClass::Edit, QStringLiteral("A")),
                                     El(ScrClass::Edit, QStringLiteral("c"))}));
    ASSERT_EQ(info->Edits.Count(), 3);
    EXPECT_EQ(info->Edits[0]->Name, QStringLiteral("A"));
    EXPECT_EQ(info->Edits[1]->Name, QStringLiteral("b"));
    EXPECT_EQ(info->Edits[2]->Name, QStringLiteral("c"));
    EXPECT_EQ(info->EditNames.Count(), 3);
}

TEST(ScrInfo, ReaderFormsContainersAndTabs)
{
    TTestElement group = El(ScrClass::Group, GroupG);
    // The second child has a class the reader does not know. It must not stop the reading of the
    // form.
    group.Children = {El(ScrClass::Button, QStringLiteral("Btn")), El(QStringLiteral("TWizCtlUnknown"), QStringLiteral("U"))};
    TTestElement pages = El(ScrClass::Pages, QStringLiteral("P"));
    pages.Pages = {TParentProp(QStringLiteral("TabSheet1"), QStringLiteral("Общие")),
                   TParentProp(QStringLiteral("TabSheet2"), QString())};
    // The last argument is the sheet the child lies on, counted from 0, so 1 puts E on the second
    // sheet, the one without a title.
    pages.Children = {El(ScrClass::Edit, QStringLiteral("E"), {}, 1)};
    bool ok = false;
    auto info = ReadInfo(FormStream({group, pages}), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(info->Buttons[0]->ContainerText, QStringLiteral("G (группа)"));
    EXPECT_EQ(info->Edits[0]->ContainerText, QStringLiteral("P (страницы) / <Закладка2>"));
    // Unlike a container text, a tab path holds the block name and the caption both, and there is
    // one for each sheet, even the first, which holds no control.
    EXPECT_EQ(info->TabPaths, (QStringList{QStringLiteral("P (страницы) / TabSheet1 / Общие"),
                                           QStringLiteral("P (страницы) / TabSheet2 / <Закладка2>")}));
    ASSERT_EQ(info->Pages[0]->TabSheets.Count(), 2);
    EXPECT_EQ(info->Pages[0]->TabSheets[0]->Caption, QStringLiteral("Общие"));
    EXPECT_EQ(info->Pages[0]->TabSheets[1]->Caption, QStringLiteral("<Закладка2>"));
    // The unknown class leaves its Containers entry only.
    EXPECT_EQ(ContainerLines(*info), (QStringList{QStringLiteral("G: U TWizCtlUnknown "),
                                                  QStringLiteral("G: Btn TWizCtlButton "),
                                                  QStringLiteral("P: E TWizCtlEdit <Закладка2>")}));

    // Only the form group: no controls.
    auto bare = ReadInfo(FormStream({}, {P(Centered, true), P(MinWidth, 90), P(ExternalEvent, QStringLiteral("X"))}),
                         &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(bare->Centered);
    EXPECT_EQ(bare->Constraints.MinWidth, 90);
    // Only MinWidth was in the stream; a limit it does not mention keeps -1.
    EXPECT_EQ(bare->Constraints.MaxHeight, -1);
    EXPECT_EQ(bare->ExternalEvent, QStringLiteral("X"));
    // Counts cannot be negative, so a sum of 0 proves each of the three to be empty.
    EXPECT_EQ(bare->Edits.Count() + bare->Groups.Count() + bare->Containers.Count(), 0);

    // No form group at all: the reader's error reaches the caller.
    EXPECT_THROW(ReadInfo(QByteArray("\x01\x02", 2)), EFWException);
}

TEST(ScrInfo, DamagedElementDropsTheFormWithOneBox)
{
    TTestElement group = El(ScrClass::Group, GroupG);
    // A group has no sheets, so sheet index 5 points at nothing and the element cannot be placed.
    group.Children = {El(ScrClass::Edit, QStringLiteral("E"), {}, 5)};  // no such parent
    TTestElement label = El(ScrClass::Label, QStringLiteral("L"));
    TTestElement afterLabel = El(ScrClass::Edit, QStringLiteral("X"));
    label.Children = {afterLabel};  // a group after a label is no group
    const struct {
        // The container text the message must quote: the group's for a bad child inside G, an
        // empty one for the stray group after a top-level label.
        TTestElement element;
        QString container;
    } cases[] = {{group, QStringLiteral("G (группа)")}, {label, QString()}};
    for (const auto& c : cases) {
        TBoxes boxes;
        // Starts true, so a reader that gives up without reporting the failure is caught.
        bool ok = true;
        ReadInfo(FormStream({c.element}), &ok);
        EXPECT_FALSE(ok);
        // One box for the form, not one for each level the failure passes on its way out. The box
        // collector is made anew in each round, so the cases do not add up.
        ASSERT_EQ(boxes.Texts.size(), 1);
        // Only the beginning is fixed; whatever text follows it is left open.
        EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral(
            "Ошибка в dat-файле \"FORMS.DAT\"\nпри чтении элемента \"%1\" экранной формы \"F1\".\n"
            "Сравнение dat-файлов не может быть выполнено.\n").arg(c.container)))
            << boxes.Texts[0].toStdString();
    }
}

TEST(ScrInfo, WriterKeepsTheTreeInReadingOrder)
{
    // Group G holding edits in reading order, a page control with an empty
    // tab sheet, and a page control on a tab sheet holding a nested group.
    TTestElement inner = El(ScrClass::Pages, QStringLiteral("Inner"), {}, 1);
    inner.Pages = {TParentProp(QStringLiteral("Pages1"), QStringLiteral("Пусто")),
                   TParentProp(QStringLiteral("Pages2"), QStringLiteral("Второй"))};
    // Lies on the second sheet of Inner, which itself lies on the second sheet of Outer. C2 is put
    // before C1 so that stream order and name order differ.
    TTestElement nested = El(ScrClass::Group, QStringLiteral("G2"), {}, 1);
    nested.Children = {El(ScrClass::CheckBox, QStringLiteral("C2")), El(ScrClass::CheckBox, QStringLiteral("C1"))};
    inner.Children = {nested};
    TTestElement outer = El(ScrClass::Pages, QStringLiteral("Outer"));
    outer.Pages = {TParentProp(QStringLiteral("Pages1"), QStringLiteral("Первая")),
                   TParentProp(QStringLiteral("Pages2"), QString()),
                   TParentProp(QStringLiteral("Pages3"), QStringLiteral("Пустая"))};
    outer.Children = {El(ScrClass::Label, QStringLiteral("L1"), {}, 0), inner};
    TTestElement group = El(ScrClass::Group, GroupG);
    group.Children = {El(ScrClass::Edit, QStringLiteral("E3")), El(ScrClass::Edit, QStringLiteral("E1")),
                      El(ScrClass::Edit, QStringLiteral("E2"))};
    TTestElement lonely = El(ScrClass::Pages, QStringLiteral("Lonely"));
    lonely.Pages = {TParentProp(QStringLiteral("Pages1"), QStringLiteral("Одна"))};
    // The group stands between the page controls on purpose: the writer puts out page controls
    // first, so the first rewrite may change the bytes.
    const QByteArray original = FormStream({outer, group, lonely});

    TBoxes boxes;
    auto first = ReadInfo(original);
    ASSERT_TRUE(first->WriteForm());
    const QByteArray once = first->GetItem().BinData.Bytes();
    auto second = ReadInfo(once);
    // The collections are sorted by name, so they must match even where the writer has moved
    // elements.
    ExpectSameControls(*second, *first);
    // Top-level page controls come out kind by kind, so only the order of
    // the tab paths may change.
    QStringList paths1 = first->TabPaths, paths2 = second->TabPaths;
    paths1.sort();
    paths2.sort();
    EXPECT_EQ(paths2, paths1);
    // Compared unsorted, unlike the tab paths: the entries must keep their order within a
    // container, since the order of the written children hangs on it.
    EXPECT_EQ(ContainerLines(*second), ContainerLines(*first));
    ASSERT_TRUE(second->WriteForm());
    // Measured against the first rewrite and not the original, which had another order of elements
    // and an untitled sheet. From the first rewrite on, the bytes must stay the same.
    EXPECT_EQ(second->GetItem().BinData.Bytes(), once);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();

    // The stream as the interpreter sees it: the group's edits in reading
    // order, every tab block kept, "PagesN" blocks with the captions.
    const TTestForm form = ReadForm(once);
    // Page controls first, in name order; Inner lies on a tab sheet.
    ASSERT_EQ(form.Controls.size(), 3u);
    const TTestElement& lonelyOut = form.Controls[0];
    EXPECT_EQ(lonelyOut.Name, QStringLiteral("Lonely"));
    ASSERT_EQ(lonelyOut.Pages.size(), 1u);
    EXPECT_EQ(lonelyOut.Pages[0].Name, QStringLiteral("Pages1"));
    EXPECT_EQ(lonelyOut.Pages[0].Title, QStringLiteral("Одна"));
    const TTestElement& outerOut = form.Controls[1];
    ASSERT_EQ(outerOut.Pages.size(), 3u);
    EXPECT_EQ(outerOut.Pages[1].Name, QStringLiteral("Pages2"));
    EXPECT_EQ(outerOut.Pages[1].Title, QStringLiteral("<Закладка2>"));
    ASSERT_EQ(outerOut.Children.size(), 2u);
    // Child 0 is the label on the first sheet; child 1 is Inner, still on sheet index 1.
    EXPECT_EQ(outerOut.Children[1].Page, 1);
    ASSERT_EQ(outerOut.Children[1].Pages.size(), 2u);
    const TTestElement& groupOut = form.Controls[2];
    ASSERT_EQ(groupOut.Children.size(), 3u);
    // E3, E1, E2 as in the source stream, although the edits collection is sorted by name. Writing
    // children straight from the collection would break this.
    EXPECT_EQ(groupOut.Children[0].Name, QStringLiteral("E3"));
    EXPECT_EQ(groupOut.Children[2].Name, QStringLiteral("E2"));
    // Three here as well, but another three: the collection counts the nested Inner, while the
    // stream's top level counts the group instead. By name they are Inner, Lonely, Outer, so index
    // 1 is Lonely.
    EXPECT_EQ(second->Pages.Count(), 3);
    EXPECT_EQ(second->Pages[1]->Name, QStringLiteral("Lonely"));
    EXPECT_EQ(second->Pages[1]->TabSheets.Count(), 1);
}

TEST(ScrInfo, WriterFormWithoutControlsIsTheFormGroupAlone)
{
    TScrInfo info;
    info.SetCaption(QStringLiteral("Пустая"));
    ASSERT_TRUE(info.WriteForm());
    const TTestForm form = ReadForm(info.GetItem().BinData.Bytes());
    // With no controls the stream ends after the form group, and the reader accepts such a stream.
    EXPECT_FALSE(form.HasTree);
    // The form's caption is written as the name of its group.
    EXPECT_EQ(form.Form.Name, QStringLiteral("Пустая"));
    EXPECT_EQ(form.Form.Class, ScrClass::Form);
}

TEST(ScrInfo, WriterReportsWhatItCannotWrite)
{
    // An element that no container reaches is reported, the rest written.
    TScrInfo info;
    TScrEdit& lost = *info.Edits.Add();
    lost.Name = QStringLiteral("Lost");
    // No group of this name exists in the form, and no container entry mentions the edit either.
    lost.ContainerText = QStringLiteral("Nowhere (группа)");
    TScrEdit& kept = *info.Edits.Add();
    kept.Name = QStringLiteral("Kept");
    kept.ContainerText = ScrTopLevel;
    {
        TBoxes boxes;
        // Still true: the box is the only sign that an element was left out, so a caller going by
        // the result alone would not notice.
        ASSERT_TRUE(info.WriteForm());
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_TRUE(boxes.Texts[0].contains(QStringLiteral("Lost")));
        EXPECT_EQ(ReadForm(info.GetItem().BinData.Bytes()).Controls.size(), 1u);
    }

    // A contained element on a tab that its page control lacks: the write
    // fails and the stored stream stays.
    TScrInfo pages;
    TScrPage& p = *pages.Pages.Add();
    p.Name = QStringLiteral("P");
    p.ContainerText = ScrTopLevel;
    TScrEdit& onTab = *pages.Edits.Add();
    onTab.Name = QStringLiteral("E");
    onTab.ContainerText = QStringLiteral("P (страницы) / Нет");
    // This entry is what separates the case from the one above. Through it the writer does reach
    // E, then finds no sheet "Нет" on P, and that ends the whole write instead of skipping one
    // element.
    pages.Containers.Add(QStringLiteral("P"), TContains{QStringLiteral("E"), ScrClass::Edit, QStringLiteral("Нет")});
    // A recognisable content, so that a stream replaced or emptied by the failed write shows up.
    pages.GetItem().BinData.SetBytes("old");
    {
        TBoxes boxes;
        EXPECT_FALSE(pages.WriteForm());
        EXPECT_EQ(boxes.Texts.size(), 1);
        EXPECT_EQ(pages.GetItem().BinData.Bytes(), QByteArray("old"));
    }
}

// Takes a number of bytes, then refuses every write.
class TShortDevice : public QIODevice {
public:
    // Opens itself, because a device that is not open takes no data and the writer is handed it as
    // it is.
    explicit TShortDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    // The device is for writing only, so reading reports an error.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override
    {
        // A write that does not fit is refused whole, never cut short. With room for 16, a write
        // of 10 leaves 6, and one of 8 then returns -1, the error value of QIODevice.
        if (len > m_room)
            return -1;
        m_room -= len;
        return len;
    }

private:
    // Bytes the device will still take.
    qint64 m_room;
};

TEST(ScrInfo, FailedWriteNamesTheElement)
{
    TScrInfo info;
    info.SetCaption(QStringLiteral("Карточка"));
    FillEveryKind(info);
    QBuffer full;
    full.open(QIODevice::ReadWrite);
    // A complete write first, to learn the full length from which the second case is reckoned.
    ASSERT_TRUE(info.WriteFormTo(full));
    const TTestForm form = ReadForm(full.data());
    // Room for the form group and a little of the first control.
    const struct {
        qint64 room;
        QString name;
    } cases[] = {{16, QStringLiteral("Карточка")}, {full.size() - 40, QStringLiteral("Image1")}};
    // 16 bytes run out within the form group, so the form's caption is named. Stopping 40 bytes
    // before the end falls into the last control, and images come last in the writer's order.
    for (const auto& c : cases) {
        TBoxes boxes;
        TShortDevice device(c.room);
        EXPECT_FALSE(info.WriteFormTo(device));
        ASSERT_EQ(boxes.Texts.size(), 1);
        // The name is that of the element being written when the device refused, and one refusal
        // gives one box.
        EXPECT_EQ(boxes.Texts[0], QStringLiteral("Ошибка записи компоненты ") + c.name);
    }
}

} // namespace
