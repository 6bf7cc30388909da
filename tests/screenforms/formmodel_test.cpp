// The description model of forms: property values and their bytes, page
// lists, the element factories, the font text, size limits and value lists.
#include "screenforms/CreateCtls.h"
#include "screenforms/FormFont.h"
#include "screenforms/FormSizeLimits.h"
#include "screenforms/MBases.h"
#include "screenforms/ValueList.h"
#include "screenforms/WizRW.h"

#include "common/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Exercises the building blocks of form descriptions without a window or database: typed values
// are turned into bytes and back, stored class names are turned into elements, and fonts, size
// limits and value lists are parsed or fitted. Refusals are compared by their exact message, which
// this helper returns as text. The element tests use one stub factory in two modes, screen and
// print, to show that a kind left to the base class is refused.
QString Message(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    // A visible marker, so that a missing exception shows up as a text mismatch and not as an
    // empty message.
    return QStringLiteral("<no error>");
}

// Follows the order callers need: ask for the size, allocate, then convert. The buffer is
// prefilled with 0x55, so a byte that the conversion leaves unwritten does not pass for a zero.
QByteArray DataOf(int kind, const Variant& value)
{
    const int size = SizeOfPT(kind, value);
    QByteArray data(size, '\x55');
    VariantToData(kind, value, size, data.data());
    return data;
}

} // namespace

TEST(PropValue, CodesKindsAndTheEndMarker)
{
    // A code is the number times 16 plus the kind: 97 is 6 * 16 + 1 and 947 is 59 * 16 + 3.
    EXPECT_EQ(GetPropNumber(97), 6);
    EXPECT_EQ(GetPropKind(97), pkInteger);
    EXPECT_EQ(GetPropNumber(947), 59);
    EXPECT_EQ(GetPropKind(947), pkText);
    EXPECT_EQ(MakePropCode(6, pkInteger), 97);
    // Given a single argument, the function takes a finished code and returns it unchanged.
    EXPECT_EQ(MakePropCode(97), 97);

    // A default value is the end marker: code 7 and no valid value. It is recognised as empty, so
    // a list of properties can be closed with it.
    const TPropValue end;
    EXPECT_TRUE(end.IsEmpty());
    EXPECT_EQ(end.Code, 7);
    EXPECT_FALSE(end.Value.isValid());
    TPropValue copy;
    copy.Assign(TPropValue(97, 12));
    EXPECT_FALSE(copy.IsEmpty());
    EXPECT_EQ(copy.Value, QVariant(12));
}

TEST(PropValue, ConversionsToAndFromBytes)
{
    struct Case {
        int kind;
        Variant value;
        // Numbers are little-endian. Text takes one byte per character in Windows-1251 plus a
        // closing zero, so even an empty text occupies one byte. Lengths are given explicitly
        // because the literals contain zeros.
        QByteArray bytes;
        // May differ from the input, because the kind decides the type: the text "-1" comes back
        // as the number -1, and 0 stored as a logical comes back as false.
        Variant readBack;
    };
    const Case cases[] = {
        {pkInteger, 12, QByteArray("\x0C\0\0\0", 4), 12},
        {pkInteger, QStringLiteral("-1"), QByteArray("\xFF\xFF\xFF\xFF", 4), -1},
        {pkReal, 0.5, QByteArray("\0\0\0\0\0\0\xE0\x3F", 8), 0.5},
        {pkText, QString(), QByteArray(1, '\0'), QString()},
        {pkText, QStringLiteral("Ёж"), QByteArray("\xA8\xE6\0", 3), QStringLiteral("Ёж")},
        {pkControlName, QStringLiteral("Edit1"), QByteArray("Edit1\0", 6), QStringLiteral("Edit1")},
        {pkLogical, true, QByteArray("\x01", 1), true},
        {pkLogical, 0, QByteArray(1, '\0'), false},
        {pkBinary, QByteArray("\0\xFF", 2), QByteArray("\0\xFF", 2), QByteArray("\0\xFF", 2)},
        {pkBinary, QByteArray(), QByteArray(), QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const QByteArray data = DataOf(c.kind, c.value);
        EXPECT_EQ(data, c.bytes) << data.toHex(' ').toStdString();
        const Variant back = DataToVariant(c.kind, data.constData(), int(data.size()));
        EXPECT_EQ(back, c.readBack);
    }
    // A byte array of no bytes keeps its kind.
    EXPECT_EQ(DataToVariant(pkBinary, nullptr, 0).metaType().id(), QMetaType::QByteArray);

    // Values outside the known kinds. All three functions have to refuse them, each under its own
    // name in the message.
    for (int kind : {0, 7, 8, 15}) {
        EXPECT_EQ(Message([&] { SizeOfPT(kind, 1); }), QStringLiteral("SizeOfPT(): неверный тип"));
        char buffer[8];
        EXPECT_EQ(Message([&] { VariantToData(kind, 1, 4, buffer); }), QStringLiteral("VariantToData(): неверный тип"));
        EXPECT_EQ(Message([&] { DataToVariant(kind, buffer, 4); }), QStringLiteral("DataToVariant(): неверный тип"));
    }
    // A target smaller than the value is never written past.
    char small[3] = {'x', 'x', 'x'};
    // Three bytes hold two characters and the closing zero: the text is shortened, but stays
    // terminated.
    VariantToData(pkText, QStringLiteral("abcdef"), 3, small);
    EXPECT_EQ(QByteArray(small, 3), QByteArray("ab\0", 3));
    char guard[2] = {'x', 'x'};
    // A size of 0 leaves no room even for the closing zero, so neither the target byte nor the one
    // before it may change.
    VariantToData(pkText, QStringLiteral("abc"), 0, guard + 1);
    EXPECT_EQ(QByteArray(guard, 2), QByteArray("xx"));
}

TEST(ParentProps, PagesByIndexAndName)
{
    TParentsProps pages;
    pages.Add(TParentProp(QStringLiteral("Pages1"), QStringLiteral("Общие")));
    pages.Add(std::make_unique<TParentProp>(QStringLiteral("Pages2"), QString()));
    EXPECT_EQ(pages.Count(), 2);
    EXPECT_EQ(pages.Get(1).Name, QStringLiteral("Pages2"));
    // An index outside the list gives an empty page, not an error. An element on no page, stored
    // as -1, can therefore be looked up without a check.
    EXPECT_TRUE(pages.Get(-1).IsEmpty());
    EXPECT_TRUE(pages.Get(2).IsEmpty());
    // Matched by name, the title does not count.
    EXPECT_EQ(pages.IndexOf(TParentProp(QStringLiteral("Pages2"), QStringLiteral("другое"))), 1);
    // The comparison of names is case-sensitive, and -1 reports that nothing matched.
    EXPECT_EQ(pages.IndexOf(TParentProp(QStringLiteral("pages2"), QString())), -1);

    const TWCProp::TPanelInfo none;
    EXPECT_TRUE(none.IsEmpty());
    // Equality follows the same rule as the search: the titles "a" and "b" differ, but name and
    // index agree.
    EXPECT_EQ(TWCProp::TPanelInfo(TParentProp(QStringLiteral("P"), QStringLiteral("a")), 2),
              TWCProp::TPanelInfo(TParentProp(QStringLiteral("P"), QStringLiteral("b")), 2));
}

namespace {

// Does nothing but remember its visibility and which creator made it.
class TTestCtl : public TCreateCtl {
public:
    using TCreateCtl::TCreateCtl;
    void CreateControl(const QString&) override {}
    void SetBounds(const TFWRect&) override {}
    void SetVisible(bool visible) override { Visible = visible; }
    void ApplyProperty(const TPropValue&) override {}
    // Starts true, unlike a finished element, so the test can see that CreateElement hides what it
    // creates.
    bool Visible = true;
    QString Kind;
};

// A factory that creates the kinds of one interpreter and keeps them.
class TTestFactory : public TCreateCtls {
public:
    explicit TTestFactory(bool print) : m_print(print) {}
    // The factory owns what is added here. The creators only allocate, and CreateElement passes
    // their result on to this method.
    void AddElement(TCreateCtl* element) override { m_elements.emplace_back(element); }
    TCreateCtl* GetElement(int index) const override { return m_elements[size_t(index)].get(); }
    int GetCount() const override { return int(m_elements.size()); }

    // The lambda names the base class explicitly; a plain call would come back to this override
    // and never end.
    TCreateCtl* CreateEdit(const QString& n) override { return Screen(n, "edit", [&] { return TCreateCtls::CreateEdit(n); }); }
    TCreateCtl* CreateButton(const QString& n) override { return Screen(n, "button", [&] { return TCreateCtls::CreateButton(n); }); }
    TCreateCtl* CreatePages(const QString& n) override { return Screen(n, "pages", [&] { return TCreateCtls::CreatePages(n); }); }
    TCreateCtl* CreateGroup(const QString& n) override { return Screen(n, "group", [&] { return TCreateCtls::CreateGroup(n); }); }
    TCreateCtl* CreateLabel(const QString& n) override { return Screen(n, "label", [&] { return TCreateCtls::CreateLabel(n); }); }
    // Shapes and grids exist in both modes, so they bypass the check for print.
    TCreateCtl* CreateShape(const QString& n) override { return Make(n, "shape"); }
    TCreateCtl* CreateGrid(const QString& n) override { return Make(n, "grid"); }
    TCreateCtl* CreateCheckBox(const QString& n) override
    {
        return Screen(n, "checkbox", [&] { return TCreateCtls::CreateCheckBox(n); });
    }
    TCreateCtl* CreateRadioGroup(const QString& n) override
    {
        return Screen(n, "radiogroup", [&] { return TCreateCtls::CreateRadioGroup(n); });
    }
    TCreateCtl* CreateComboBox(const QString& n) override
    {
        return Screen(n, "combobox", [&] { return TCreateCtls::CreateComboBox(n); });
    }
    TCreateCtl* CreateImage(const QString& n) override { return Screen(n, "image", [&] { return TCreateCtls::CreateImage(n); }); }
    TCreateCtl* CreateEditPrt(const QString& n) override
    {
        // The reverse of the screen kinds: only the print mode creates this one, and the screen
        // mode leaves it to the base to refuse.
        return m_print ? Make(n, "editprt") : TCreateCtls::CreateEditPrt(n);
    }
    // The print interpreter draws lines itself.
    TCreateCtl* CreateLinePrt(const QString& n) override { return m_print ? nullptr : TCreateCtls::CreateLinePrt(n); }

private:
    TCreateCtl* Make(const QString& name, const char* kind)
    {
        auto* ctl = new TTestCtl(name);
        ctl->Kind = QString::fromLatin1(kind);
        return ctl;
    }
    // The print interpreter leaves the screen kinds to the base, which refuses them.
    TCreateCtl* Screen(const QString& name, const char* kind, const std::function<TCreateCtl*()>& refuse)
    {
        // The refusal is passed as a function because calling it throws; it must run only in print
        // mode.
        return m_print ? refuse() : Make(name, kind);
    }

    bool m_print;
    std::vector<std::unique_ptr<TCreateCtl>> m_elements;
};

} // namespace

TEST(ElementFactories, ClassNamesChooseTheirCreators)
{
    struct Case {
        const char* className;
        const char* kind;
    };
    const Case cases[] = {
        {"TWizCtlEdit", "edit"},         {"TWizCtlButton", "button"},         {"TWizCtlLabel", "label"},
        {"TWizCtlPages", "pages"},       {"TWizCtlGroup", "group"},           {"TWizCtlShape", "shape"},
        {"TWizCtlGrid", "grid"},         {"TWizCtlCheckBox", "checkbox"},     {"TWizCtlRadioGroup", "radiogroup"},
        {"TWizCtlComboBox", "combobox"}, {"TWizCtlImage", "image"},           {"TWizCtlGridPrt", "grid"},
        {"TWizCtlShapePrt", "shape"},
    };
    TTestFactory factory(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // The current count makes each name unique: E0, E1 and so on. The search by name below
        // depends on that.
        const QString name = QStringLiteral("E") + QString::number(factory.GetCount());
        // The cast holds because this factory creates no other type.
        auto* ctl = static_cast<TTestCtl*>(factory.CreateElement(QString::fromLatin1(c.className), name));
        ASSERT_NE(ctl, nullptr);
        EXPECT_EQ(ctl->Kind, QString::fromLatin1(c.kind));
        // The stored class name stays, also where two names share a creator.
        EXPECT_EQ(ctl->ClassName, QString::fromLatin1(c.className));
        EXPECT_FALSE(ctl->Visible);
        EXPECT_EQ(ctl->Owner, &factory);
        EXPECT_EQ(factory.FindElement(name), ctl);
    }
    // One element was added per call, with nothing registered twice.
    EXPECT_EQ(factory.GetCount(), int(std::size(cases)));
    // E0 exists, so this shows that the search distinguishes upper and lower case.
    EXPECT_EQ(factory.FindElement(QStringLiteral("e0")), nullptr);

    // Class names are case-sensitive too. An unknown class and a known one that the factory does
    // not support give different messages.
    EXPECT_EQ(Message([&] { factory.CreateElement(QStringLiteral("twizctledit"), QStringLiteral("X")); }),
              QStringLiteral("Неверный тип элемента: 'twizctledit'"));
    EXPECT_EQ(Message([&] { factory.CreateElement(QStringLiteral("TWizCtlEditPrt"), QStringLiteral("X")); }),
              QStringLiteral("Элемент TWizCtlEditPr не поддерживается в данном мастере форм"));

    TTestFactory print(true);
    // The name in the message is fixed text of the base creator and need not equal the class asked
    // for, so it cannot be derived from the class name.
    EXPECT_EQ(Message([&] { print.CreateElement(QStringLiteral("TWizCtlImage"), QStringLiteral("X")); }),
              QStringLiteral("Элемент NewWinCtlImage не поддерживается в данном мастере форм"));
    EXPECT_EQ(Message([&] { print.CreateElement(QStringLiteral("TWizCtlCheckBox"), QStringLiteral("X")); }),
              QStringLiteral("Элемент TWizCtlCheckBox не поддерживается в данном мастере форм"));
    // A creator that gives nothing adds nothing.
    EXPECT_EQ(print.CreateElement(QStringLiteral("TWizCtlLinePrt"), QStringLiteral("L")), nullptr);
    EXPECT_EQ(print.GetCount(), 0);
    EXPECT_EQ(Message([&] { factory.CreateElement(QStringLiteral("TWizCtlLinePrt"), QStringLiteral("X")); }),
              QStringLiteral("Элемент TWizCtlLinePrt не поддерживается в данном мастере форм"));
}

TEST(FormFont, TextOfTwelveFields)
{
    TFormFont font;
    // The fields are colour, size, bold, italic, underline, strikeout, character set, four that
    // are not used, and the name. Writing the font again must give the same text.
    FontFromText(QStringLiteral("255;10;1;0;0;0;204;;;;;Arial"), font);
    EXPECT_EQ(font.Color, 255);
    EXPECT_EQ(font.Size, 10);
    EXPECT_TRUE(font.Bold);
    EXPECT_FALSE(font.Italic || font.Underline || font.StrikeOut);
    EXPECT_EQ(font.Charset, 204);
    EXPECT_EQ(font.Name, QStringLiteral("Arial"));
    EXPECT_EQ(FontToText(font), QStringLiteral("255;10;1;0;0;0;204;;;;;Arial"));

    struct Case {
        const char* text;
        const char* after;  // FontToText of the font afterwards
    };
    // The second text has x, y, z and w in the unused fields; they are accepted on reading and
    // come out empty, so a round trip does not preserve them.
    const Case cases[] = {
        {"0;8;0;0;0;0;204;;;;;Arial", "0;8;0;0;0;0;204;;;;;Arial"},
        {"16711680;12;0;1;1;1;0;x;y;z;w;Times New Roman", "16711680;12;0;1;1;1;0;;;;;Times New Roman"},
        // Any number other than 0 turns a style on.
        {"1;9;2;-1;0;0;1;;;;;Courier", "1;9;1;1;0;0;1;;;;;Courier"},
        // An empty text changes nothing.
        {"", "255;10;1;0;0;0;204;;;;;Arial"},
        // Without further ";" the last field is read again for every field left.
        {"0;8;0;0;0;0;204", "0;8;0;0;0;0;204;;;;;204"},
    };
    for (const Case& c : cases) {
        // Each case starts from the Arial font read above, which is how the empty text can be seen
        // to leave everything as it was.
        TFormFont f = font;
        FontFromText(QString::fromUtf8(c.text), f);
        EXPECT_EQ(FontToText(f), QString::fromUtf8(c.after)) << c.text;
    }
    TFormFont bad;
    // A field that should be a number is not replaced by a default: the conversion error reaches
    // the caller.
    EXPECT_THROW(FontFromText(QStringLiteral("red;10"), bad), EConvertError);
}

TEST(FormSizeLimits, FitSize)
{
    struct Case {
        TFormSizeLimits before;
        qint32 width, height;
        TFormSizeLimits after;
    };
    // Limits yield to the actual size. Equal minimum and maximum both take it, 100/100 at 120
    // becoming 120/120. Otherwise a minimum above it comes down, 200 to 120, and a maximum below
    // it goes up, 300 to 400. Values of 0 and -1 set no limit and are never changed. Width and
    // height are handled separately, as the last case shows.
    const Case cases[] = {
        {{100, 50, 100, 0}, 120, 80, {120, 50, 120, 0}},
        {{-1, -1, -1, -1}, 120, 80, {-1, -1, -1, -1}},
        {{200, 200, 300, 300}, 120, 400, {120, 200, 300, 400}},
        {{0, 0, 0, 0}, 120, 80, {0, 0, 0, 0}},
        {{100, 90, 110, 90}, 105, 95, {100, 95, 110, 95}},
    };
    for (const Case& c : cases) {
        TFormSizeLimits limits = c.before;
        limits.FitSize(c.width, c.height);
        EXPECT_EQ(limits, c.after) << c.before.MinWidth << "," << c.before.MinHeight;
    }
    TFormSizeLimits limits{1, 2, 3, 4};
    limits.Init();
    EXPECT_EQ(limits, (TFormSizeLimits{-1, -1, -1, -1}));
}

TEST(ValueList, ValuesAndCaptions)
{
    QString list = QStringLiteral("1;A;2;B");
    QString caption;
    TMValue value;
    // Each call takes one value and its caption off the front of the list, so the same string is
    // passed again until it is empty and the call returns false.
    ASSERT_TRUE(NextValueItem(vtInteger, list, caption, value));
    EXPECT_EQ(value.AsInteger(), 1);
    EXPECT_EQ(caption, QStringLiteral("A"));
    ASSERT_TRUE(NextValueItem(vtInteger, list, caption, value));
    EXPECT_EQ(value.AsInteger(), 2);
    EXPECT_EQ(caption, QStringLiteral("B"));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(NextValueItem(vtInteger, list, caption, value));

    list = QStringLiteral("Только подпись");
    // A text without a separator counts as a caption alone. The value is then empty but still
    // carries the requested type.
    ASSERT_TRUE(NextValueItem(vtNumber, list, caption, value));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(value.GetType(), vtNumber);
    EXPECT_EQ(caption, QStringLiteral("Только подпись"));
    EXPECT_TRUE(list.isEmpty());

    list = QStringLiteral("x;y");
    // Without a known type nothing can be converted, so the call fails and leaves the list
    // untouched. A caller looping until the list is empty would never finish; the return value has
    // to end the loop.
    EXPECT_FALSE(NextValueItem(vtUnknown, list, caption, value));
    EXPECT_EQ(list, QStringLiteral("x;y"));

    TWizCtlInfo info(QStringLiteral("TWizCtlRadioGroup"));
    info.Add(std::make_unique<TWizCtlItem>(QStringLiteral("Приход"), TMValue(1)));
    info.Add(std::make_unique<TWizCtlItem>(QStringLiteral("Расход"), TMValue(2)));
    // The text begins with a separator before the first pair, unlike the lists read above, which
    // begin directly with a value.
    EXPECT_EQ(ValueListText(info), QStringLiteral(";1;Приход;2;Расход"));
}
