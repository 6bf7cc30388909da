// Reads arbitrary bytes as a screen form the way the form interpreter does:
// the form element with its properties, then the control tree with its page
// blocks, twice over the same bytes. A damaged stream must be refused with
// EFWException, never read or allocate outside the data. Whatever was read
// is written back; written twice, it must give the same bytes.
//
// With FORM_FUZZ_MAKE_SEEDS=<folder> it writes a small seed corpus there and
// ends.
#include "screenforms/WizRW.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Nested groups each take bytes of their own, but the walk stops deeper
// than any designed form goes.
constexpr int MaxDepth = 64;

// Holds what was read of one element and, through the TWizBaseProp overrides, hands the same
// values back to WriteElement.
struct TElement : TWizBaseProp {
    TPropHeader Header;
    std::vector<TPropValue> Props;
    // Stays -1 when no number record follows the element, as ReadInt returns.
    qint32 Page = -1;
    std::vector<TParentProp> Pages;
    std::vector<TElement> Children;
    // Tells an empty group from no group at all: without it the begin and end records of an empty
    // group would be lost on writing.
    bool HasGroup = false;

    void GetClassName(QString& className) const override { className = Header.ClassName; }
    void GetName(QString& name) const override { name = Header.Name; }
    void GetBounds(TFWRect& bounds) const override { bounds = Header.Bounds; }
    TPropValue GetProperty(int index) const override
    {
        // An index past the last property gives an empty value, the end marker at which
        // WriteElement stops.
        return index < int(Props.size()) ? Props[size_t(index)] : TPropValue();
    }
    TParentProp GetPage() const override { return TParentProp(); }
};

struct TForm {
    TElement Form;
    bool HasTree = false;
    std::vector<TParentProp> Pages;
    std::vector<TElement> Controls;
};

// Both branches must leave the stream just after the element's end record. SkipProps reads that
// record itself, while ReadProp stops in front of it, so the second branch takes it with EndGroup.
void ReadProps(TFWStreamR& reader, TElement& element, bool apply)
{
    if (!apply) {
        reader.GetObjectReader()->SkipProps();
        return;
    }
    for (TPropValue value = reader.GetObjectReader()->ReadProp(); !value.IsEmpty();
         value = reader.GetObjectReader()->ReadProp())
        element.Props.push_back(value);
    reader.EndGroup();
}

// Reads one group: page blocks first, then controls, each followed by its page number and perhaps
// a nested group. The result says whether a group was read, which the caller keeps as HasGroup or
// HasTree.
bool ReadTree(TFWStreamR& reader, std::vector<TParentProp>& pages, std::vector<TElement>& controls, bool apply,
              int depth)
{
    // Depths 0 to 64 are read. A group at depth 65 is left unread, so the loop one level up finds
    // neither an end nor an element begin, and ReadElement raises.
    if (depth > MaxDepth || !reader.BeginGroup(false))
        return false;
    for (TParentProp page = reader.ReadParentProp(); !page.IsEmpty(); page = reader.ReadParentProp())
        pages.push_back(page);
    // Only an end record ends the loop; on truncated data ReadElement raises, so it cannot spin.
    while (!reader.EndGroup()) {
        TElement control;
        control.Header = reader.ReadElement();
        ReadProps(reader, control, apply);
        control.Page = reader.GetObjectReader()->ReadInt();
        control.HasGroup = ReadTree(reader, control.Pages, control.Children, apply, depth + 1);
        controls.push_back(std::move(control));
    }
    return true;
}

TForm ReadForm(const QByteArray& bytes)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TFWStreamR reader(&buffer);
    TForm form;
    reader.BeginGroup(true);
    form.Form.Header = reader.ReadElement();
    for (TPropValue value = reader.GetObjectReader()->ReadProp(); !value.IsEmpty();
         value = reader.GetObjectReader()->ReadProp())
        form.Form.Props.push_back(value);
    // No property is left here, so this only reads the form element's end record; the EndGroup
    // after it closes the group around the form.
    reader.GetObjectReader()->SkipProps();
    reader.EndGroup();
    // The interpreter's two passes: places first, then the properties.
    const qint64 tree = reader.Stream().GetPos();
    std::vector<TParentProp> pages;
    std::vector<TElement> controls;
    ReadTree(reader, pages, controls, false, 0);
    reader.Stream().Seek(tree);
    form.HasTree = ReadTree(reader, form.Pages, form.Controls, true, 0);
    // Skipping and reading properties must consume the same bytes. Different counts at the top
    // level mean the passes drifted apart, and abort makes the fuzzer record it as a crash.
    if (controls.size() != form.Controls.size() || pages.size() != form.Pages.size())
        abort();
    return form;
}

// Writes the records in the order ReadTree expects them; a change to one needs the same change in
// the other.
void WriteTree(TFWStreamW& writer, const std::vector<TParentProp>& pages, const std::vector<TElement>& controls)
{
    writer.BeginGroup();
    for (const TParentProp& page : pages)
        writer.WriteParentProp(page);
    for (const TElement& control : controls) {
        writer.WriteElement(control);
        // Must follow WriteElement, as there is no object writer before the first element. The
        // number is written even when it is -1, so a control read without one gains a record that
        // reads back as the same -1.
        writer.GetObjectWriter()->WriteInt(control.Page);
        if (control.HasGroup)
            WriteTree(writer, control.Pages, control.Children);
    }
    writer.EndGroup();
}

QByteArray WriteForm(const TForm& form)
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

TPropValue Prop(int number, int kind, const Variant& value)
{
    return TPropValue(MakePropCode(number, kind), value);
}

void MakeSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    // Seeds go through WriteForm, so they are streams the writer itself produces.
    auto save = [&](const char* name, const TForm& form) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(WriteForm(form)) < 0)
            abort();
    };
    TForm bare;
    bare.Form.Header = TPropHeader(QStringLiteral("TWizCtlForm"), QStringLiteral("Form"), 0, 0, 400, 300);
    bare.Form.Props = {Prop(1, pkText, QStringLiteral("Карточка")), Prop(2, pkInteger, 3)};
    save("bare.frm", bare);

    TForm full = bare;
    full.HasTree = true;
    TElement pages;
    pages.Header = TPropHeader(QStringLiteral("TWizCtlPages"), QStringLiteral("Pages"), 5, 5, 300, 200);
    pages.Props = {Prop(6, pkInteger, 0), Prop(3, pkLogical, true)};
    pages.Pages = {TParentProp(QStringLiteral("Pages1"), QStringLiteral("Общие")),
                   TParentProp(QStringLiteral("Pages2"), QString())};
    // Without the flag WriteTree would drop both the page blocks and the children.
    pages.HasGroup = true;
    TElement edit;
    edit.Header = TPropHeader(QStringLiteral("TWizCtlEdit"), QStringLiteral("Edit1"), 10, 10, 100, 31);
    edit.Props = {Prop(6, pkInteger, 1), Prop(4, pkReal, 2.5), Prop(9, pkControlName, QStringLiteral("Label1"))};
    edit.Page = 0;
    TElement image;
    image.Header = TPropHeader(QStringLiteral("TWizCtlImage"), QStringLiteral("Image1"), 1, 2, 3, 4);
    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once.
    image.Props = {Prop(5, pkBinary, QByteArray("\0\1\2\3", 4))};
    image.Page = 1;
    pages.Children = {edit, image};
    full.Controls = {pages, edit};
    save("tree.frm", full);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TForm form;
    try {
        form = ReadForm(bytes);
    } catch (const EFWException&) {
        // A refusal is a correct outcome. Only EFWException counts as one; another exception type
        // escapes and is reported as a crash.
        return 0;
    }
    // What was read writes back; a second round changes nothing more.
    try {
        const QByteArray once = WriteForm(form);
        // The rounds are compared with each other and not with the input, which may order an
        // element's records differently, lack page numbers or have bytes after the tree.
        const QByteArray twice = WriteForm(ReadForm(once));
        if (once != twice)
            abort();
    } catch (const EFWException&) {
        // The writer's own output must never be refused.
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QByteArray seeds = qgetenv("FORM_FUZZ_MAKE_SEEDS");
    if (!seeds.isEmpty()) {
        MakeSeeds(QString::fromLocal8Bit(seeds));
        // Leaves before fuzzing starts, since this hook runs ahead of the first input.
        std::exit(0);
    }
    return 0;
}
