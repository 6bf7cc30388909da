/*
 * Turns a form tree held in memory into the bytes of a form stream and back, and compares
 * elements. WriteForm and ReadForm handle the form element and pass the controls to WriteTree and
 * ReadTree, which call themselves for children. The reader consumes groups, pages, elements and
 * page indexes in the order the writer puts them out, so a change on one side needs the same
 * change on the other.
 */
#pragma once
// A form tree in memory for the form-stream tests: elements with their
// bounds, properties, page index and children, written and read the way the
// form master and the form interpreter do.
#include "screenforms/WizRW.h"

#include <QBuffer>
#include <QByteArray>

#include <gtest/gtest.h>

#include <vector>

struct TTestElement : TWCProp {
    QString Class;
    QString Name;
    TFWRect Bounds;
    std::vector<TPropValue> Props;
    // Written by WriteTree after the element, not as part of it. The form element itself gets no
    // index in the stream, so its value is still -1 after ReadForm.
    qint32 Page = -1;
    std::vector<TParentProp> Pages;
    std::vector<TTestElement> Children;

    TTestElement() = default;
    TTestElement(const QString& cls, const QString& name, TFWRect bounds, std::vector<TPropValue> props = {},
                 qint32 page = -1)
        : Class(cls), Name(name), Bounds(bounds), Props(std::move(props)), Page(page)
    {
    }

    void GetClassName(QString& className) const override { className = Class; }
    void GetName(QString& name) const override { name = Name; }
    void GetBounds(TFWRect& bounds) const override { bounds = Bounds; }
    // An index past the end gives a default value instead of failing: with two properties, index 2
    // marks the end of the list.
    TPropValue GetProperty(int index) const override
    {
        return index < int(Props.size()) ? Props[size_t(index)] : TPropValue();
    }
};

struct TTestForm {
    TTestElement Form;
    // Tells a form without a tree from one whose tree is empty: when true, WriteForm puts out a
    // group even with no pages and no controls.
    bool HasTree = false;
    std::vector<TParentProp> Pages;
    std::vector<TTestElement> Controls;
};

inline void WriteTree(TFWStreamW& writer, const std::vector<TParentProp>& pages,
                      const std::vector<TTestElement>& controls)
{
    writer.BeginGroup();
    // Pages go before controls, because ReadTree takes page records until it gets an empty one and
    // only then turns to elements.
    for (const TParentProp& page : pages)
        writer.WriteParentProp(page);
    for (const TTestElement& control : controls) {
        writer.WriteElement(control);
        writer.GetObjectWriter()->WriteInt(control.Page);
        // A leaf gets no nested group at all; ReadTree recognises this by its BeginGroup returning
        // false.
        if (!control.Pages.empty() || !control.Children.empty())
            WriteTree(writer, control.Pages, control.Children);
    }
    writer.EndGroup();
}

inline QByteArray WriteForm(const TTestForm& form)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TFWStreamW writer(&buffer);
    writer.BeginGroup();
    writer.WriteElement(form.Form);
    writer.EndGroup();
    if (form.HasTree)
        WriteTree(writer, form.Pages, form.Controls);
    return buffer.data();
}

inline void ReadElementInto(TFWStreamR& reader, TTestElement& element)
{
    const TPropHeader header = reader.ReadElement();
    element.Class = header.ClassName;
    element.Name = header.Name;
    element.Bounds = header.Bounds;
    // The empty value that ends the list is consumed but not stored, so Props holds the same count
    // as was written.
    for (TPropValue value = reader.GetObjectReader()->ReadProp(); !value.IsEmpty();
         value = reader.GetObjectReader()->ReadProp())
        element.Props.push_back(value);
}

inline bool ReadTree(TFWStreamR& reader, std::vector<TParentProp>& pages, std::vector<TTestElement>& controls)
{
    // A missing group is an ordinary answer here: it means a leaf control, or a form without a
    // tree.
    if (!reader.BeginGroup(false))
        return false;
    for (TParentProp page = reader.ReadParentProp(); !page.IsEmpty(); page = reader.ReadParentProp())
        pages.push_back(page);
    // EndGroup doubles as the test for more: while it returns false, another control follows.
    while (!reader.EndGroup()) {
        TTestElement control;
        ReadElementInto(reader, control);
        // The element's own group has to be closed before the page index, which lies behind it,
        // can be read.
        reader.EndGroup();
        control.Page = reader.GetObjectReader()->ReadInt();
        // The result is not needed: for a leaf both lists simply stay empty.
        ReadTree(reader, control.Pages, control.Children);
        controls.push_back(control);
    }
    return true;
}

// The form as the interpreter reads it: the form element, its properties
// and its end, then the control tree when there is one.
inline TTestForm ReadForm(const QByteArray& bytes)
{
    // QBuffer wants a pointer to a non-const array, hence the copy; declared before the buffer, it
    // outlives it.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TFWStreamR reader(&buffer);
    TTestForm form;
    reader.BeginGroup(true);
    ReadElementInto(reader, form.Form);
    reader.GetObjectReader()->SkipProps();
    reader.EndGroup();
    form.HasTree = ReadTree(reader, form.Pages, form.Controls);
    return form;
}

inline void ExpectSameElement(const TTestElement& a, const TTestElement& b)
{
    // Traces pile up through the recursion, so a failure in a nested control lists the names from
    // the outermost element inwards.
    SCOPED_TRACE(a.Name.toStdString());
    EXPECT_EQ(a.Class, b.Class);
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Bounds, b.Bounds);
    EXPECT_EQ(a.Page, b.Page);
    // The sizes are asserted because the loop indexes both lists. ASSERT leaves just this call, so
    // the siblings of a differing element are still compared.
    ASSERT_EQ(a.Props.size(), b.Props.size());
    for (size_t i = 0; i < a.Props.size(); ++i) {
        EXPECT_EQ(a.Props[i].Code, b.Props[i].Code) << i;
        EXPECT_EQ(a.Props[i].Value, b.Props[i].Value) << i;
    }
    ASSERT_EQ(a.Pages.size(), b.Pages.size());
    for (size_t i = 0; i < a.Pages.size(); ++i) {
        EXPECT_EQ(a.Pages[i].Name, b.Pages[i].Name);
        EXPECT_EQ(a.Pages[i].Title, b.Pages[i].Title);
    }
    ASSERT_EQ(a.Children.size(), b.Children.size());
    for (size_t i = 0; i < a.Children.size(); ++i)
        ExpectSameElement(a.Children[i], b.Children[i]);
}

// Bytes from hex pairs separated by blanks.
inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
