// Reading a screen-form description from its form stream and writing it
// back: the form element, then the control tree with its page blocks. The
// records themselves go through the form-stream reader and writer.
#include "masters/ScrInfo.h"

#include "common/MessageBox.h"

#include <QRegularExpression>

#include <algorithm>
#include <unordered_set>

namespace {

// Deeper than any designed form; a stream nested further is damaged.
constexpr int MaxNesting = 256;

// ReadElement cuts a container text at its last blank to get the container's name back, so a
// suffix must hold exactly one blank, at its front.
const QString GroupSuffix = QStringLiteral(" (группа)");
const QString PagesSuffix = QStringLiteral(" (страницы)");

// The caption of a tab, or "<ЗакладкаN>" after the last character of its name.
QString TabCaption(const TParentProp& parent)
{
    if (!parent.Title.isEmpty())
        return parent.Title;
    // A tab named "Pages3" without a title becomes "<Закладка3>", one without a name "<Закладка>".
    // The elements on the tab and the tab sheet both get this text, and the writer matches them by
    // it.
    return QStringLiteral("<Закладка") + (parent.Name.isEmpty() ? QString() : parent.Name.right(1)) +
           QStringLiteral(">");
}

// The lines of a stored list: breaks are CR LF, CR or LF; a final break
// ends the last line.
QStringList LinesOf(const QString& text)
{
    if (text.isEmpty())
        return {};
    // CR LF stands first in the pattern, or it would count as two breaks. "A\r\nB\r\n" splits into
    // A, B and an empty text, which is dropped below; in "A\n\n" only the last of the two empty
    // texts goes, so a stored empty line survives.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Each line gets its LF, the last one too, so LinesOf gives the same list back as long as no line
// holds a break itself. An empty list gives an empty text. CR LF breaks that were read go out as
// LF.
QString TextOf(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + u'\n';
    return text;
}

// These three fix the type a value is stored with, so that the lists below show at the call
// whether a flag goes out as a bool or as an integer.
Variant StreamInt(qint32 v) { return Variant(v); }
Variant Bool(bool v) { return Variant(v); }
Variant Text(const QString& v) { return Variant(v); }

// The kinds' own properties. Take: true when the code is the kind's.
bool TakeProp(TScrEdit& c, const TPropValue& v)
{
    // The Text code is not listed here or in the other kinds, because ReadKind takes it before
    // asking. A code answered with false goes on to the common control properties.
    switch (v.Code) {
    case ScrProp::DataSource: c.DataSource = ScrPooled(PropString(v.Value)); return true;
    case ScrProp::OkCancelButtons: c.OkCancelButtons = PropBool(v.Value); return true;
    case ScrProp::WordWrap: c.WordWrap = PropBool(v.Value); return true;
    case ScrProp::Formula: c.Formula = ScrPooled(PropString(v.Value)); return true;
    case ScrProp::ReadOnly: c.ReadOnly = PropBool(v.Value); return true;
    // Stored as an integer although it is a flag here: nonzero reads as true, and PutProps writes
    // 1 or 0.
    case ScrProp::Ctl3D: c.Ctl3D = PropInt(v.Value) != 0; return true;
    case ScrProp::EditAlignment: c.Alignment = PropInt(v.Value); return true;
    case ScrProp::TabOrder: c.TabOrder = PropInt(v.Value); return true;
    default: return false;
    }
}

void PutProps(const TScrEdit& c, TScrPropList& p)
{
    // The assignment replaces the whole list, which matters because one record serves element
    // after element: nothing of the element before may remain. The order of the list is the order
    // in which the properties are written.
    p = {{ScrProp::DataSource, Text(c.DataSource)}, {ScrProp::OkCancelButtons, Bool(c.OkCancelButtons)},
         {ScrProp::WordWrap, Bool(c.WordWrap)},     {ScrProp::Formula, Text(c.Formula)},
         {ScrProp::ReadOnly, Bool(c.ReadOnly)},     {ScrProp::Ctl3D, StreamInt(c.Ctl3D ? 1 : 0)},
         {ScrProp::EditAlignment, StreamInt(c.Alignment)}, {ScrProp::TabOrder, StreamInt(c.TabOrder)},
         {ScrProp::Text, Text(c.Text)}};
}

bool TakeProp(TScrLabel& c, const TPropValue& v)
{
    switch (v.Code) {
    case ScrProp::FocusControl: c.FocusControl = ScrPooled(PropString(v.Value)); return true;
    case ScrProp::WordWrap: c.WordWrap = PropBool(v.Value); return true;
    default: return false;
    }
}

void PutProps(const TScrLabel& c, TScrPropList& p)
{
    p = {{ScrProp::FocusControl, Text(c.FocusControl)}, {ScrProp::WordWrap, Bool(c.WordWrap)},
         {ScrProp::Text, Text(c.Text)}};
}

bool TakeProp(TScrButton& c, const TPropValue& v)
{
    switch (v.Code) {
    case ScrProp::Default: c.Default = PropBool(v.Value); return true;
    case ScrProp::Cancel: c.Cancel = PropBool(v.Value); return true;
    case ScrProp::ActionKind: c.ActionKind = PropInt(v.Value); return true;
    // For a button the data source code carries the argument of its action; PutProps uses the same
    // code for the way back.
    case ScrProp::DataSource: c.ActionArg = ScrPooled(PropString(v.Value)); return true;
    case ScrProp::Glyph: {
        // An image of no bytes is how a button without image is stored.
        if (VarIsEmpty(v.Value) || VarIsNull(v.Value))
            return true;
        // An empty or null value has left the glyph as it was; only a value that is present but
        // has no bytes clears it.
        const QByteArray bytes = VarToBytes(v.Value);
        if (bytes.isEmpty())
            c.Glyph.reset();
        else
            c.Glyph = bytes;
        return true;
    }
    case ScrProp::NumGlyphs: c.NumGlyphs = PropInt(v.Value); return true;
    case ScrProp::Hint: c.Hint = ScrPooled(PropString(v.Value)); return true;
    case ScrProp::TabOrder: c.TabOrder = PropInt(v.Value); return true;
    case ScrProp::ReadOnly: c.ReadOnlyDisabled = PropBool(v.Value); return true;
    default: return false;
    }
}

void PutProps(const TScrButton& c, TScrPropList& p)
{
    // A button without a glyph is written with an image of no bytes, which TakeProp turns back
    // into no glyph.
    p = {{ScrProp::Default, Bool(c.Default)},
         {ScrProp::Cancel, Bool(c.Cancel)},
         {ScrProp::ActionKind, StreamInt(c.ActionKind)},
         {ScrProp::DataSource, Text(c.ActionArg)},
         {ScrProp::Glyph, Variant(c.Glyph.value_or(QByteArray()))},
         {ScrProp::NumGlyphs, StreamInt(c.NumGlyphs)},
         {ScrProp::Hint, Text(c.Hint)},
         {ScrProp::TabOrder, StreamInt(c.TabOrder)},
         {ScrProp::Text, Text(c.Text)},
         {ScrProp::ReadOnly, Bool(c.ReadOnlyDisabled)}};
}

bool TakeProp(TScrPage& c, const TPropValue& v)
{
    // The tab sheets are not properties: they come as parent records at the start of the group
    // that follows the element.
    if (v.Code != ScrProp::TabOrder)
        return false;
    c.TabOrder = PropInt(v.Value);
    return true;
}

void PutProps(const TScrPage& c, TScrPropList& p)
{
    p = {{ScrProp::TabOrder, StreamInt(c.TabOrder)}, {ScrProp::Text, Text(c.Text)}};
}

bool TakeProp(TScrGroup& c, const TPropValue& v)
{
    if (v.Code != ScrProp::TabOrder)
        return false;
    c.TabOrder = PropInt(v.Value);
    return true;
}

void PutProps(const TScrGroup& c, TScrPropList& p)
{
    p = {{ScrProp::TabOrder, StreamInt(c.TabOrder)}, {ScrProp::Text, Text(c.Text)}};
}

// A shape has no properties of its own, so each code but Text falls through to the common ones.
bool TakeProp(TScrShape&, const TPropValue&) { return false; }

void PutProps(const TScrShape& c, TScrPropList& p) { p = {{ScrProp::Text, Text(c.Text)}}; }

bool TakeProp(TScrGrid& c, const TPropValue& v)
{
    switch (v.Code) {
    case ScrProp::TableForm: c.TableForm = ScrPooled(PropString(v.Value)); return true;
    case ScrProp::DataSource: c.DataSource = ScrPooled(PropString(v.Value)); return true;
    // Key fields and calculations are one text in the stream and a list here; LinesOf and TextOf
    // convert between the two.
    case ScrProp::KeyFields: c.KeyFields = LinesOf(PropString(v.Value)); return true;
    case ScrProp::Calculations: c.Calculations = LinesOf(PropString(v.Value)); return true;
    case ScrProp::ReadOnly: c.ReadOnly = PropBool(v.Value); return true;
    case ScrProp::TabOrder: c.TabOrder = PropInt(v.Value); return true;
    case ScrProp::DelayedInit: c.DelayedInit = PropBool(v.Value); return true;
    case ScrProp::MasterElement: c.MasterElement = ScrPooled(PropString(v.Value)); return true;
    case ScrProp::MasterLinkFields: c.MasterLinkFields = ScrPooled(PropString(v.Value)); return true;
    default: return false;
    }
}

void PutProps(const TScrGrid& c, TScrPropList& p)
{
    p = {{ScrProp::TableForm, Text(c.TableForm)},
         {ScrProp::DataSource, Text(c.DataSource)},
         {ScrProp::KeyFields, Text(TextOf(c.KeyFields))},
         {ScrProp::Calculations, Text(TextOf(c.Calculations))},
         {ScrProp::ReadOnly, Bool(c.ReadOnly)},
         {ScrProp::TabOrder, StreamInt(c.TabOrder)},
         {ScrProp::Text, Text(c.Text)},
         {ScrProp::DelayedInit, Bool(c.DelayedInit)},
         {ScrProp::MasterElement, Text(c.MasterElement)},
         {ScrProp::MasterLinkFields, Text(c.MasterLinkFields)}};
}

bool TakeProp(TScrCheckBox& c, const TPropValue& v)
{
    switch (v.Code) {
    case ScrProp::DataSource: c.DataSource = ScrPooled(PropString(v.Value)); return true;
    // An integer in the stream and a flag here: a stored value other than 0 or 1 would be written
    // back as 1.
    case ScrProp::CheckAlignment: c.Alignment = PropInt(v.Value) != 0; return true;
    case ScrProp::TabOrder: c.TabOrder = PropInt(v.Value); return true;
    case ScrProp::IgnoreFieldChecks: c.IgnoreFieldChecks = PropInt(v.Value); return true;
    default: return false;
    }
}

void PutProps(const TScrCheckBox& c, TScrPropList& p)
{
    p = {{ScrProp::DataSource, Text(c.DataSource)},
         {ScrProp::CheckAlignment, StreamInt(c.Alignment ? 1 : 0)},
         {ScrProp::TabOrder, StreamInt(c.TabOrder)},
         {ScrProp::Text, Text(c.Text)},
         {ScrProp::IgnoreFieldChecks, StreamInt(c.IgnoreFieldChecks)}};
}

bool TakeProp(TScrRadioGroup& c, const TPropValue& v)
{
    switch (v.Code) {
    case ScrProp::DataSource: c.DataSource = ScrPooled(PropString(v.Value)); return true;
    case ScrProp::Columns: c.Columns = PropInt(v.Value); return true;
    case ScrProp::TabOrder: c.TabOrder = PropInt(v.Value); return true;
    case ScrProp::IgnoreFieldChecks: c.IgnoreFieldChecks = PropInt(v.Value); return true;
    default: return false;
    }
}

void PutProps(const TScrRadioGroup& c, TScrPropList& p)
{
    p = {{ScrProp::DataSource, Text(c.DataSource)},
         {ScrProp::Columns, StreamInt(c.Columns)},
         {ScrProp::TabOrder, StreamInt(c.TabOrder)},
         {ScrProp::Text, Text(c.Text)},
         {ScrProp::IgnoreFieldChecks, StreamInt(c.IgnoreFieldChecks)}};
}

bool TakeProp(TScrComboBox& c, const TPropValue& v)
{
    switch (v.Code) {
    case ScrProp::DataSource: c.DataSource = ScrPooled(PropString(v.Value)); return true;
    case ScrProp::ListStyle: c.ListStyle = ScrPooled(PropString(v.Value)); return true;
    case ScrProp::TabOrder: c.TabOrder = PropInt(v.Value); return true;
    case ScrProp::IgnoreFieldChecks: c.IgnoreFieldChecks = PropInt(v.Value); return true;
    default: return false;
    }
}

void PutProps(const TScrComboBox& c, TScrPropList& p)
{
    p = {{ScrProp::DataSource, Text(c.DataSource)},
         {ScrProp::ListStyle, Text(c.ListStyle)},
         {ScrProp::TabOrder, StreamInt(c.TabOrder)},
         {ScrProp::Text, Text(c.Text)},
         {ScrProp::IgnoreFieldChecks, StreamInt(c.IgnoreFieldChecks)}};
}

bool TakeProp(TScrImage& c, const TPropValue& v)
{
    switch (v.Code) {
    case ScrProp::DataSource: c.DataSource = ScrPooled(PropString(v.Value)); return true;
    case ScrProp::TabOrder: c.TabOrder = PropInt(v.Value); return true;
    default: return false;
    }
}

void PutProps(const TScrImage& c, TScrPropList& p)
{
    p = {{ScrProp::DataSource, Text(c.DataSource)}, {ScrProp::TabOrder, StreamInt(c.TabOrder)},
         {ScrProp::Text, Text(c.Text)}};
}

// One element of a kind read: name, bounds, its properties; "Форма" until
// the element reader knows its container.
template <class T>
T* ReadKind(TScrCollection<T>& items, TScrNameList& names, const TPropHeader& header, TFWObjectReader& reader,
            const char* place)
{
    // The control belongs to the collection from here on, also when a later property raises; the
    // pointer returned lets ReadElement fill in the container.
    T* control = items.Add();
    control->Name = ScrPooled(header.Name);
    control->Bounds = header.Bounds;
    // The name list drops names that differ only in case, or not at all, so it can end up shorter
    // than the collection.
    names.Add(control->Name);
    // An empty value marks the end of the properties. Text is tested first, then the kind's own
    // codes, and what is left goes to the common ones; a kind's code thus wins over a common one.
    for (TPropValue value = reader.ReadProp(); !value.IsEmpty(); value = reader.ReadProp()) {
        if (value.Code == ScrProp::Text)
            control->Text = ScrPooled(PropString(value.Value));
        else if (!TakeProp(*control, value))
            control->GetCtlCommon(value, place);
    }
    // Done after the loop, when the font can no longer be changed by a further property.
    if (control->Font)
        control->Font->Name = ScrPooled(control->Font->Name);
    control->ContainerText = ScrTopLevel;
    return control;
}

// Puts the collection into the order of its name list.
template <class T>
void OrderByNames(TScrCollection<T>& items, const TScrNameList& names)
{
    // The shorter length keeps both indexes in range when repeated names made the list shorter
    // than the collection.
    const int span = std::min(names.Count(), items.Count());
    for (int i = 0; i < span; ++i)
        for (int j = 0; j < span; ++j)
            if (items[j]->Name == names[i]) {
                // Names A, B, C over items C, A, B: A is found at 1 and swapped to 0, giving A, C,
                // B; then B is found at 2 and swapped to 1, giving A, B, C. The loop must stop at
                // the match, or a second item of that name would be swapped in as well.
                if (j != i)
                    items.Exchange(i, j);
                break;
            }
}

// Case counts here, unlike in the name lists and container keys, and of several items with the
// same name the first is taken.
template <class T>
int PositionByName(const TScrCollection<T>& items, const QString& name)
{
    for (int i = 0; i < items.Count(); ++i)
        if (items[i]->Name == name)
            return i;
    return -1;
}

// A position outside the collection gives null, so callers may pass one they have not checked.
template <class T>
const TScrControl* At(const TScrCollection<T>& items, int position)
{
    return position >= 0 && position < items.Count() ? items[position] : nullptr;
}

// An element as the form-stream writer takes it.
class TElementRecord : public TWizBaseProp {
public:
    void GetClassName(QString& className) const override { className = ClassName; }
    void GetName(QString& name) const override { name = Name; }
    void GetBounds(TFWRect& bounds) const override { bounds = Bounds; }
    // The writer asks for each property once, in order: it is handed over
    // rather than copied.
    TPropValue GetProperty(int index) const override
    {
        // Moving empties the entry, so a filled record is good for one write and must be filled
        // again before the next. An index past the end gives the empty value.
        return index < int(Props.size()) ? std::move(Props[size_t(index)]) : TPropValue();
    }
    // The tab sheet is not told through the record: WriteElement puts the parent index into the
    // stream after it.
    TParentProp GetPage() const override { return TParentProp(); }

    QString ClassName;
    QString Name;
    TFWRect Bounds;
    // Mutable because GetProperty is const in the base class but moves the values out.
    mutable TScrPropList Props;
};

template <class T>
void FillRecord(const TScrCollection<T>& items, int position, TElementRecord& record)
{
    const T& control = *items.GetItem(position);
    record.Name = control.Name;
    record.Bounds = control.Bounds;
    // Must come before the common properties: it assigns the list and would wipe out what was
    // added earlier.
    PutProps(control, record.Props);
    control.AddCtlCommon(record.Props);
}

} // namespace

// ---- Reading ----

bool TScrInfo::ReadForm(bool skipStream)
{
    // With the stream skipped nothing is read and the description stays as it is.
    if (skipStream)
        return true;
    // This read and the form element's stand outside the handlers of ReadControls, so their errors
    // reach the caller instead of becoming a message and false. The bytes are declared before the
    // reader and so outlive it.
    const QByteArray bytes = StreamBytes();
    TFWStreamR reader(bytes);
    ReadFormElement(reader);
    return ReadControls(reader);
}

void TScrInfo::ReadFormElement(TFWStreamR& reader)
{
    // The form group is required, unlike the control group in ReadControls, whose absence is a
    // normal answer.
    reader.BeginGroup(true);
    const TPropHeader header = reader.ReadElement();
    Bounds = header.Bounds;
    // The stream may lack this property, and the form then counts as not centered.
    Centered = false;
    TFWObjectReader& props = *reader.GetObjectReader();
    for (TPropValue value = props.ReadProp(); !value.IsEmpty(); value = props.ReadProp()) {
        switch (value.Code) {
        case ScrProp::Centered: Centered = PropBool(value.Value); break;
        case ScrProp::MinWidth: Constraints.MinWidth = PropInt(value.Value); break;
        case ScrProp::MinHeight: Constraints.MinHeight = PropInt(value.Value); break;
        case ScrProp::MaxWidth: Constraints.MaxWidth = PropInt(value.Value); break;
        case ScrProp::MaxHeight: Constraints.MaxHeight = PropInt(value.Value); break;
        case ScrProp::ExternalEvent: ExternalEvent = PropString(value.Value); break;
        // Other codes are passed over, among them the table name that WriteElement puts here: the
        // description takes it from the store item.
        default: break;
        }
    }
    props.SkipProps();
    reader.EndGroup();
}

bool TScrInfo::ReadControls(TFWStreamR& reader)
{
    try {
        // A form without controls has no second group, and the writer opens none for it either.
        // There is nothing to order then.
        if (!reader.BeginGroup(false))
            return true;
        TParentsProps parents;
        // The parent records stand in front of the elements and end with an empty one; the
        // elements refer to them by index.
        for (TParentProp parent = reader.ReadParentProp(); !parent.IsEmpty(); parent = reader.ReadParentProp())
            parents.Add(parent);
        // EndGroup is asked before each element and answers true once the group is finished. When
        // ReadElement gives false it has already shown its error, so no second message follows.
        while (!reader.EndGroup())
            if (!ReadElement(true, reader, false, QString(), parents, 0))
                return false;
        // These steps need the whole tree: the name lists and tab paths are complete only now.
        OrderCollections();
        CreateTabSheets();
        SettleNames();
    } catch (const Exception&) {
        ShowMessageBox(QStringLiteral("Ошибка в dat-файле \"%1\"\nпри чтении экранной формы \"%2\".\n"
                                      "Сравнение dat-файлов не может быть выполнено.")
                           .arg(GetDatFile(), GetAlias()),
                       QString(), MB_OK | MB_ICONHAND);
        return false;
    }
    return true;
}

// A class not listed gives null and its properties stay unread, which ReadElement makes up for by
// skipping them. A new kind also needs its place in Assign, OrderCollections, SettleNames,
// WriteFormWith, WriteElement, ReportUnwritten, ControlAt and PositionOf, besides its own TakeProp
// and PutProps.
TScrControl* TScrInfo::AddElement(const TPropHeader& header, TFWObjectReader& reader)
{
    const QString& c = header.ClassName;
    if (c == ScrClass::Edit)
        return AddEdit(header, reader);
    if (c == ScrClass::Label)
        return AddLabel(header, reader);
    if (c == ScrClass::Button)
        return AddButton(header, reader);
    if (c == ScrClass::Pages)
        return AddPages(header, reader);
    if (c == ScrClass::Group)
        return AddGroup(header, reader);
    if (c == ScrClass::Shape)
        return AddShape(header, reader);
    if (c == ScrClass::Grid)
        return AddGrid(header, reader);
    if (c == ScrClass::CheckBox)
        return AddCheckBox(header, reader);
    if (c == ScrClass::RadioGroup)
        return AddRadioGroup(header, reader);
    if (c == ScrClass::ComboBox)
        return AddComboBox(header, reader);
    if (c == ScrClass::Image)
        return AddImage(header, reader);
    return nullptr;
}

// This and the methods below each tie a collection to its name list. OrderCollections must use the
// same pairs, or a collection would be sorted by another kind's names. The text names the place
// for the common property reader.
TScrEdit* TScrInfo::AddEdit(const TPropHeader& h, TFWObjectReader& r)
{
    return ReadKind(Edits, EditNames, h, r, "TScrInfo::AddEdit");
}
TScrLabel* TScrInfo::AddLabel(const TPropHeader& h, TFWObjectReader& r)
{
    return ReadKind(Labels, LabelNames, h, r, "TScrInfo::AddLabel");
}
TScrButton* TScrInfo::AddButton(const TPropHeader& h, TFWObjectReader& r)
{
    return ReadKind(Buttons, ButtonNames, h, r, "TScrInfo::AddButton");
}
TScrPage* TScrInfo::AddPages(const TPropHeader& h, TFWObjectReader& r)
{
    return ReadKind(Pages, PageNames, h, r, "TScrInfo::AddPages");
}
TScrGroup* TScrInfo::AddGroup(const TPropHeader& h, TFWObjectReader& r)
{
    return ReadKind(Groups, GroupNames, h, r, "TScrInfo::AddGroup");
}
TScrShape* TScrInfo::AddShape(const TPropHeader& h, TFWObjectReader& r)
{
    return ReadKind(Shapes, ShapeNames, h, r, "TScrInfo::AddShape");
}
TScrGrid* TScrInfo::AddGrid(const TPropHeader& h, TFWObjectReader& r)
{
    return ReadKind(Grids, GridNames, h, r, "TScrInfo::AddGrid");
}
TScrCheckBox* TScrInfo::AddCheckBox(const TPropHeader& h, TFWObjectReader& r)
{
    return ReadKind(CheckBoxes, CheckBoxNames, h, r, "TScrInfo::AddCheckBox");
}
TScrRadioGroup* TScrInfo::AddRadioGroup(const TPropHeader& h, TFWObjectReader& r)
{
    return ReadKind(RadioGroups, RadioGroupNames, h, r, "TScrInfo::AddRadioGroup");
}
TScrComboBox* TScrInfo::AddComboBox(const TPropHeader& h, TFWObjectReader& r)
{
    return ReadKind(ComboBoxes, ComboBoxNames, h, r, "TScrInfo::AddComboBox");
}
TScrImage* TScrInfo::AddImage(const TPropHeader& h, TFWObjectReader& r)
{
    return ReadKind(Images, ImageNames, h, r, "TScrInfo::AddImage");
}

// Reads one element and, by calling itself, all that lies in it. The container text is taken by
// value because the element's tab is appended to it; with a shared text each sibling would add its
// tab to those before. The parents are the records of the group the element stands in.
bool TScrInfo::ReadElement(bool topLevel, TFWStreamR& reader, bool pageParent, QString containerText,
                           const TParentsProps& parents, int depth)
{
    try {
        // Top-level elements have depth 0, so depth 256 is still read and 257 raises. This bounds
        // the recursion, which a damaged stream could otherwise drive until the stack runs out.
        if (depth > MaxNesting)
            throw EFWException(QStringLiteral("Ошибка чтения элемента"));
        const TPropHeader header = reader.ReadElement();
        TScrControl* control = AddElement(header, *reader.GetObjectReader());
        // Needed for an unknown class, whose properties nobody has read: the parent index comes
        // after them.
        reader.GetObjectReader()->SkipProps();
        const qint32 index = reader.GetObjectReader()->ReadInt();
        // Only the upper end is checked here: -1, which the writer stores for an element on no tab
        // sheet, goes on to Get.
        if (index >= parents.Count())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
        const TParentProp parent = parents.Get(index);

        if (!topLevel) {
            // Cuts the suffix: "Pages1 (страницы)" gives "Pages1", the name by which WriteContents
            // later asks for the contents. This has to happen before the tab is appended, since
            // that adds blanks of its own.
            const qsizetype blank = containerText.lastIndexOf(u' ');
            const QString containerName = blank < 0 ? containerText : containerText.left(blank);
            QString tab;
            if (pageParent) {
                tab = TabCaption(parent);
                containerText += QStringLiteral(" / ") + tab;
            }
            // Elements of an unknown class are entered too; WriteContained recognises and leaves
            // them out. The tab text is the caption from TabCaption, the same one the tab sheet
            // gets through AddTabPath, so that the writer can find the sheet again.
            Containers.Add(ScrPooled(containerName),
                           TContains{ScrPooled(header.Name), ScrPooled(header.ClassName), ScrPooled(tab)});
            if (control)
                control->ContainerText = ScrPooled(containerText);
        }

        const bool isPages = header.ClassName == ScrClass::Pages;
        // The class is tested first because BeginGroup moves the reader on when it finds a group.
        // Labels and shapes hold nothing, so a group after one of them is not its own.
        if (header.ClassName != ScrClass::Label && header.ClassName != ScrClass::Shape && reader.BeginGroup(false)) {
            QString childText = header.Name;
            if (isPages)
                childText += PagesSuffix;
            else if (header.ClassName == ScrClass::Group)
                childText += GroupSuffix;
            TParentsProps children;
            for (TParentProp p = reader.ReadParentProp(); !p.IsEmpty(); p = reader.ReadParentProp()) {
                children.Add(p);
                // Noted from the parent records and not from the elements, so a tab with nothing
                // on it is kept as well.
                if (isPages)
                    AddTabPath(p, childText);
            }
            // The children get this element's text and parent records. A false answer passes up
            // through all levels without another message, because the level that failed has shown
            // it.
            while (!reader.EndGroup())
                if (!ReadElement(false, reader, isPages, childText, children, depth + 1))
                    return false;
        }
        return true;
    } catch (const Exception& e) {
        // The container text already includes the tab here if the failure came after it was
        // appended. For a top-level element it is empty.
        const Exception error(QStringLiteral("Ошибка в dat-файле \"%1\"\nпри чтении элемента \"%2\" экранной формы "
                                             "\"%3\".\nСравнение dat-файлов не может быть выполнено.\n\n%4")
                                  .arg(GetDatFile(), containerText, GetAlias(), e.Message()));
        ShowExceptionMessage(&error);
        return false;
    }
}

void TScrInfo::AddTabPath(const TParentProp& parent, const QString& containerText)
{
    // The second tab of Pages1 gives "Pages1 (страницы) / Pages2 / Детали". CreateTabSheets takes
    // the caption out again by the separators, so the form of this text must change in both places
    // together.
    const QString entry = containerText + QStringLiteral(" / ") + parent.Name + QStringLiteral(" / ") +
                          TabCaption(parent);
    if (!TabPaths.contains(entry, Qt::CaseInsensitive))
        TabPaths.append(entry);
}

void TScrInfo::OrderCollections()
{
    OrderByNames(Edits, EditNames);
    OrderByNames(Labels, LabelNames);
    OrderByNames(Buttons, ButtonNames);
    OrderByNames(Pages, PageNames);
    OrderByNames(Groups, GroupNames);
    OrderByNames(Shapes, ShapeNames);
    OrderByNames(Grids, GridNames);
    OrderByNames(CheckBoxes, CheckBoxNames);
    OrderByNames(RadioGroups, RadioGroupNames);
    OrderByNames(ComboBoxes, ComboBoxNames);
    OrderByNames(Images, ImageNames);
}

void TScrInfo::SettleNames()
{
    // Thousands of forms are held at once; their name lists are not searched again.
    for (TScrNameList* names : {&EditNames, &LabelNames, &ButtonNames, &PageNames, &GroupNames, &ShapeNames,
                                &GridNames, &CheckBoxNames, &RadioGroupNames, &ComboBoxNames, &ImageNames})
        names->Settle();
}

// Turns the tab paths back into sheets, in the order read. That order becomes the sheet's index
// when the form is written.
void TScrInfo::CreateTabSheets()
{
    const QString slash = QStringLiteral("/ ");
    for (const auto& page : Pages) {
        // The blank after the name keeps Pages1 from taking the paths of Pages10.
        const QString prefix = page->Name + u' ';
        for (const QString& path : TabPaths) {
            if (!path.startsWith(prefix))
                continue;
            // The caption starts after the second "/ ". In "Pages1 (страницы) / Pages2 / Детали"
            // the first is at 18 and the search goes on from 20; the second is at 27, and the text
            // from 29 is "Детали". A caption with a "/ " of its own stays whole, as no third one
            // is looked for.
            const qsizetype first = path.indexOf(slash);
            const qsizetype second = first < 0 ? -1 : path.indexOf(slash, first + slash.size());
            page->TabSheets.Add()->Caption = second < 0 ? QString() : path.mid(second + slash.size());
        }
    }
}

// ---- Writing ----

struct TScrInfo::TWriteState {
    // The state lives for one WriteFormWith call and refers to that caller's writer.
    TFWStreamW& Writer;
    // Controls written: none is written twice, and those left over are
    // reported.
    std::unordered_set<const TScrControl*> Written;
    // One record filled for each element in turn, its property list keeping
    // its room.
    TElementRecord Record;
};

bool TScrInfo::WriteForm()
{
    // A form written again takes about the room it took before.
    QByteArray bytes;
    // The size is known for a released stream too, so nothing is read back just to reserve the
    // room.
    bytes.reserve(qsizetype(GetStreamSize()) + 1024);
    TFWStreamW writer(&bytes);
    // The new stream is built aside, and the item is touched only after the whole form was
    // written.
    if (!WriteFormWith(writer))
        return false;
    m_item.BinData.SetBytes(bytes);
    // The bytes just set are the form now; with the loader kept, StreamBytes would still read the
    // file's.
    m_loader = nullptr;
    return true;
}

bool TScrInfo::WriteFormTo(QIODevice& target)
{
    TFWStreamW writer(&target);
    // The item's own stream and its loader are left alone; only the device receives the form.
    return WriteFormWith(writer);
}

bool TScrInfo::WriteFormWith(TFWStreamW& writer)
{
    try {
        TWriteState state{writer, {}, {}};
        state.Writer.BeginGroup();
        // The form stands in a group of its own, as ReadFormElement expects. Its parent index is
        // not written, so the -1 has no effect.
        WriteElement(state, ScrClass::Form, 0, -1);
        state.Writer.EndGroup();

        // Top-level elements, kind after kind.
        bool opened = false;
        auto writeTop = [&](const QString& className, const auto& items) {
            for (int i = 0; i < items.Count(); ++i) {
                // Elements inside a container are reached through WriteContents of that container.
                // One marked as top-level may have been written that way already, when a container
                // lists its class and name.
                if (items[i]->ContainerText != ScrTopLevel || state.Written.count(items[i]))
                    continue;
                // The group is opened only for the first element, so that a form without top-level
                // controls gets none.
                if (!opened) {
                    state.Writer.BeginGroup();
                    opened = true;
                }
                WriteElement(state, className, i, -1);
                // Follows its element directly, because the reader looks for the group of contents
                // right after the parent index.
                WriteContents(state, className, i);
            }
        };
        // The reading order of top-level elements is not kept: kinds go out in this order, and
        // within a kind in the order of the collection. Inside a container the reading order is
        // kept.
        writeTop(ScrClass::Pages, Pages);
        writeTop(ScrClass::Group, Groups);
        writeTop(ScrClass::Edit, Edits);
        writeTop(ScrClass::Label, Labels);
        writeTop(ScrClass::Button, Buttons);
        writeTop(ScrClass::Shape, Shapes);
        writeTop(ScrClass::Grid, Grids);
        writeTop(ScrClass::CheckBox, CheckBoxes);
        writeTop(ScrClass::RadioGroup, RadioGroups);
        writeTop(ScrClass::ComboBox, ComboBoxes);
        writeTop(ScrClass::Image, Images);
        if (opened)
            state.Writer.EndGroup();
        // Only a notice: controls left over do not make the write fail.
        ReportUnwritten(state);
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
    return true;
}

void TScrInfo::WriteElement(TWriteState& state, const QString& className, int position, qint32 parentIndex)
{
    TElementRecord& record = state.Record;
    record.ClassName = className;
    // The record still holds the element before; a failure while filling must not report that
    // one's name.
    record.Name.clear();
    try {
        if (className == ScrClass::Form) {
            // The form's element name carries its caption, not its alias.
            record.Name = GetCaption();
            record.Bounds = Bounds;
            record.Props = {{ScrProp::Centered, Bool(Centered)},
                            {ScrProp::TableName, Text(GetTableName())},
                            {ScrProp::MinWidth, StreamInt(Constraints.MinWidth)},
                            {ScrProp::MinHeight, StreamInt(Constraints.MinHeight)},
                            {ScrProp::MaxWidth, StreamInt(Constraints.MaxWidth)},
                            {ScrProp::MaxHeight, StreamInt(Constraints.MaxHeight)},
                            {ScrProp::ExternalEvent, Text(ExternalEvent)}};
        } else if (className == ScrClass::Edit) {
            FillRecord(Edits, position, record);
        } else if (className == ScrClass::Label) {
            FillRecord(Labels, position, record);
        } else if (className == ScrClass::Button) {
            FillRecord(Buttons, position, record);
        } else if (className == ScrClass::Pages) {
            FillRecord(Pages, position, record);
        } else if (className == ScrClass::Group) {
            FillRecord(Groups, position, record);
        } else if (className == ScrClass::Shape) {
            FillRecord(Shapes, position, record);
        } else if (className == ScrClass::Grid) {
            FillRecord(Grids, position, record);
        } else if (className == ScrClass::CheckBox) {
            FillRecord(CheckBoxes, position, record);
        } else if (className == ScrClass::RadioGroup) {
            FillRecord(RadioGroups, position, record);
        } else if (className == ScrClass::ComboBox) {
            FillRecord(ComboBoxes, position, record);
        } else if (className == ScrClass::Image) {
            FillRecord(Images, position, record);
        } else {
            // No description holds it: it is not written.
            return;
        }
        state.Writer.WriteElement(record);
        if (className != ScrClass::Form) {
            // The index stands after the properties, where ReadElement reads it; the form element
            // has none.
            state.Writer.GetObjectWriter()->WriteInt(parentIndex);
            // Marked only after the record and index went out, and before the contents are
            // written.
            state.Written.insert(ControlAt(className, position));
        }
    } catch (const EAbort&) {
        // An abort passes on as it is, without the message about a component.
        throw;
    } catch (const Exception&) {
        ShowMessageBox(QStringLiteral("Ошибка записи компоненты ") + record.Name, QString(), MB_OK | MB_ICONHAND);
        // The stream is incomplete now: the whole write is given up.
        throw EAbort();
    }
}

void TScrInfo::WriteContents(TWriteState& state, const QString& className, int position)
{
    // Labels and shapes hold nothing: the reader reads no group after them.
    if (className == ScrClass::Label || className == ScrClass::Shape)
        return;
    // Null for an unknown class or a position out of range, which also guards the access to Pages
    // below.
    const TScrControl* control = ControlAt(className, position);
    if (!control)
        return;
    // Looked up by name alone, without the class. The pointers stay valid because the containers
    // do not change during writing.
    const std::vector<const TContains*> contained = Containers.Of(control->Name);
    if (className == ScrClass::Pages) {
        const TScrPage& page = *Pages[position];
        // The tab sheets are written also when nothing lies on them.
        if (contained.empty() && page.TabSheets.Count() == 0)
            return;
        state.Writer.BeginGroup();
        // The sheets come first, since the reader collects parent records before any element. They
        // are numbered anew from 1 whatever they were called when read: sheet 0 becomes Pages1,
        // sheet 1 Pages2.
        for (int i = 0; i < page.TabSheets.Count(); ++i)
            state.Writer.WriteParentProp(
                TParentProp(QStringLiteral("Pages") + QString::number(i + 1), page.TabSheets[i]->Caption));
        for (const TContains* item : contained) {
            // The sheet is found by its caption, and of equal captions the first is taken. Its
            // index is the place of its parent record, which ReadElement hands to Get.
            int tab = -1;
            for (int i = 0; i < page.TabSheets.Count() && tab < 0; ++i)
                if (page.TabSheets[i]->Caption == item->TabText)
                    tab = i;
            // Raising gives up the whole write, unlike an element that cannot be found, which
            // WriteContained only reports.
            if (tab < 0)
                throw Exception(QStringLiteral("Закладка \"%1\" не найдена в элементе \"%2\" экранной формы \"%3\"")
                                    .arg(item->TabText, page.Name, GetAlias()));
            WriteContained(state, *item, tab);
        }
        state.Writer.EndGroup();
        return;
    }
    // No empty group is written; the reader takes its absence as an element without contents.
    if (contained.empty())
        return;
    state.Writer.BeginGroup();
    for (const TContains* item : contained)
        WriteContained(state, *item, -1);
    state.Writer.EndGroup();
}

void TScrInfo::WriteContained(TWriteState& state, const TContains& contains, qint32 parentIndex)
{
    const int position = PositionOf(contains.ClassName, contains.Name);
    // Must be asked before the test for a negative position, or an unknown class would be reported
    // as an element not found.
    if (position == -2)
        return;  // a kind no description holds
    if (position < 0) {
        const Exception error(QStringLiteral("Элемент \"%1\" не найден в экранной форме \"%2\"")
                                  .arg(contains.Name, GetAlias()));
        // The element is left out after the message and the rest of the form is still written.
        ShowExceptionMessage(&error);
        return;
    }
    // Also ends the recursion when containers list each other: WriteElement has marked the outer
    // one before its contents are followed.
    if (state.Written.count(ControlAt(contains.ClassName, position)))
        return;
    WriteElement(state, contains.ClassName, position, parentIndex);
    WriteContents(state, contains.ClassName, position);
}

void TScrInfo::ReportUnwritten(const TWriteState& state)
{
    QStringList names;
    auto collect = [&](const auto& items) {
        // Compared by address and not by name, so of two controls with the same name the one left
        // out is still found.
        for (const auto& item : items)
            if (!state.Written.count(item.get()))
                names.append(item->Name);
    };
    collect(Pages);
    collect(Groups);
    collect(Edits);
    collect(Labels);
    collect(Buttons);
    collect(Shapes);
    collect(Grids);
    collect(CheckBoxes);
    collect(RadioGroups);
    collect(ComboBoxes);
    collect(Images);
    if (names.isEmpty())
        return;
    ShowMessageBox(QStringLiteral("Элементы экранной формы \"%1\", не найденные ни в одном контейнере, "
                                  "не записаны:\n%2")
                       .arg(GetAlias(), names.join(QStringLiteral(", "))),
                   QString(), MB_OK | MB_ICONEXCLAMATION);
}

// The form's own class gives null as well, since only controls are kept in collections.
const TScrControl* TScrInfo::ControlAt(const QString& c, int position) const
{
    if (c == ScrClass::Edit)
        return At(Edits, position);
    if (c == ScrClass::Label)
        return At(Labels, position);
    if (c == ScrClass::Button)
        return At(Buttons, position);
    if (c == ScrClass::Pages)
        return At(Pages, position);
    if (c == ScrClass::Group)
        return At(Groups, position);
    if (c == ScrClass::Shape)
        return At(Shapes, position);
    if (c == ScrClass::Grid)
        return At(Grids, position);
    if (c == ScrClass::CheckBox)
        return At(CheckBoxes, position);
    if (c == ScrClass::RadioGroup)
        return At(RadioGroups, position);
    if (c == ScrClass::ComboBox)
        return At(ComboBoxes, position);
    if (c == ScrClass::Image)
        return At(Images, position);
    return nullptr;
}

int TScrInfo::PositionOf(const QString& c, const QString& name) const
{
    if (c == ScrClass::Edit)
        return PositionByName(Edits, name);
    if (c == ScrClass::Label)
        return PositionByName(Labels, name);
    if (c == ScrClass::Button)
        return PositionByName(Buttons, name);
    if (c == ScrClass::Pages)
        return PositionByName(Pages, name);
    if (c == ScrClass::Group)
        return PositionByName(Groups, name);
    if (c == ScrClass::Shape)
        return PositionByName(Shapes, name);
    if (c == ScrClass::Grid)
        return PositionByName(Grids, name);
    if (c == ScrClass::CheckBox)
        return PositionByName(CheckBoxes, name);
    if (c == ScrClass::RadioGroup)
        return PositionByName(RadioGroups, name);
    if (c == ScrClass::ComboBox)
        return PositionByName(ComboBoxes, name);
    if (c == ScrClass::Image)
        return PositionByName(Images, name);
    // Tells an unknown class from a known one without such a name, which gives -1; WriteContained
    // skips the first in silence and reports the second.
    return -2;
}
