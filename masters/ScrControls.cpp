/*
 * Copies and compares the descriptions of screen-form controls and converts their anchors and font
 * from and to property values. Every kind's Assign goes through AssignKind, which copies the
 * kind's own fields by plain assignment and leaves anchors and font to AssignCommon. GetCtlCommon
 * and AddCtlCommon are the reading and writing halves of that common part. Each equality operator
 * lists its fields by hand, so a field added to a kind takes part in comparison only when it is
 * named there too.
 */
#include "masters/ScrControls.h"

#include "platform/Exception.h"
#include "workbench/WorkbenchUtils.h"

#include <cstdio>

namespace {

// A null place gives the short form: "X: error" instead of "X: error - place".
void ErrorLine(const char* what, const char* place)
{
    if (place)
        std::fprintf(stderr, "%s: error - %s\n", what, place);
    else
        std::fprintf(stderr, "%s: error\n", what);
}

// Copies the kind's own fields when the source is of the same kind, then the
// common part.
template <class T>
void AssignKind(T& target, const CtlCommon& source, const char* place)
{
    // The cast yields null for a source of another kind, so assigning a label to an edit leaves
    // the edit unchanged. Self-assignment also stops here.
    const T* other = dynamic_cast<const T*>(&source);
    if (!other || other == &target)
        return;
    // The assignment operator of CtlCommon deliberately copies nothing, so this line moves only
    // the fields of the derived classes. Without the AssignCommon call after it, anchors and font
    // would keep their old values.
    target = *other;
    target.AssignCommon(*other, place);
}

} // namespace

bool SameFont(const TFormFont& a, const TFormFont& b)
{
    // The text form carries no pitch: fonts read from it never differ there.
    return a.Charset == b.Charset && a.Color == b.Color && a.Size == b.Size && a.Name == b.Name &&
           a.Bold == b.Bold && a.Italic == b.Italic && a.Underline == b.Underline && a.StrikeOut == b.StrikeOut;
}

bool SameRect(const TFWRect& a, const TFWRect& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// Whether a control has a font is settled here by its kind. The methods below change the font's
// settings but neither create nor remove it.
CtlCommon::CtlCommon(bool hasFont)
{
    if (hasFont)
        Font.emplace();
}

void CtlCommon::AssignCommon(const CtlCommon& other, const char* place)
{
    Anchors = other.Anchors;
    try {
        // A font is copied only into an existing one, so a kind without a font stays without it.
        // Anchors are already taken over by then, and a failure in the font copy leaves just a
        // line on the error stream.
        if (Font && other.Font)
            *Font = *other.Font;
    } catch (const std::exception&) {
        ErrorLine("CtlCommon::AssignCommon", place);
    }
}

bool CtlCommon::GetCtlCommon(const TPropValue& value, const char* place)
{
    switch (value.Code) {
    case ScrProp::Font:
        // The font code counts as handled even when the control has no font or the text cannot be
        // read. The caller thus sees false only for codes that are not part of the common part.
        if (Font) {
            try {
                FontFromText(PropString(value.Value), *Font);
            } catch (const Exception&) {
                ErrorLine("CtlCommon::GetCtlCommon", place);
            }
        }
        return true;
    case ScrProp::Anchors:
        Anchors = PropInt(value.Value);
        return true;
    default:
        return false;
    }
}

void CtlCommon::AddCtlCommon(TScrPropList& props) const
{
    // Anchors are written even at zero, while the font is left out for kinds that have none.
    props.emplace_back(ScrProp::Anchors, Variant(Anchors));
    if (Font)
        props.emplace_back(ScrProp::Font, Variant(FontToText(*Font)));
}

void TScrEdit::Assign(const CtlCommon& source) { AssignKind(*this, source, "TScrEdit::Assign"); }
void TScrLabel::Assign(const CtlCommon& source) { AssignKind(*this, source, "TScrLabel::Assign"); }
void TScrButton::Assign(const CtlCommon& source) { AssignKind(*this, source, "TScrButton::Assign"); }
void TScrTabSheet::Assign(const CtlCommon& source) { AssignKind(*this, source, "TScrTabSheet::Assign"); }
// The plain assignment in AssignKind also reaches TabSheets. That collection builds new sheets and
// copies each through TScrTabSheet::Assign, so two pages never share a sheet.
void TScrPage::Assign(const CtlCommon& source) { AssignKind(*this, source, "TScrPage::Assign"); }
void TScrGroup::Assign(const CtlCommon& source) { AssignKind(*this, source, "TScrGroup::Assign"); }
void TScrShape::Assign(const CtlCommon& source) { AssignKind(*this, source, "TScrShape::Assign"); }
void TScrGrid::Assign(const CtlCommon& source) { AssignKind(*this, source, "TScrGrid::Assign"); }
void TScrCheckBox::Assign(const CtlCommon& source) { AssignKind(*this, source, "TScrCheckBox::Assign"); }
void TScrRadioGroup::Assign(const CtlCommon& source) { AssignKind(*this, source, "TScrRadioGroup::Assign"); }
void TScrComboBox::Assign(const CtlCommon& source) { AssignKind(*this, source, "TScrComboBox::Assign"); }
void TScrImage::Assign(const CtlCommon& source) { AssignKind(*this, source, "TScrImage::Assign"); }

// Anchors and font take no part here: two edits that differ only in these are equal.
bool TScrEdit::operator==(const TScrEdit& o) const
{
    return this == &o ||
           (Name == o.Name && ContainerText == o.ContainerText && Text == o.Text && SameRect(Bounds, o.Bounds) &&
            DataSource == o.DataSource && ReadOnly == o.ReadOnly && Ctl3D == o.Ctl3D && Formula == o.Formula &&
            OkCancelButtons == o.OkCancelButtons && WordWrap == o.WordWrap && Alignment == o.Alignment &&
            TabOrder == o.TabOrder);
}

// The one comparison here that looks at the font. Both fonts may be dereferenced because the
// constructor of TScrLabel always creates one and AssignCommon never removes it.
bool TScrLabel::operator==(const TScrLabel& o) const
{
    return this == &o || (Name == o.Name && ContainerText == o.ContainerText && Text == o.Text &&
                          SameRect(Bounds, o.Bounds) && FocusControl == o.FocusControl &&
                          SameFont(*Font, *o.Font) && WordWrap == o.WordWrap);
}

namespace {

// Equal without images or with one image each that sums the same.
bool SameGlyph(const std::optional<QByteArray>& a, const std::optional<QByteArray>& b)
{
    // With an image on one side only, this answers false; with none on either side, true.
    // Checksums are worked out only when both images exist.
    if (!a || !b)
        return !a && !b;
    return ComputeStreamCrc(*a) == ComputeStreamCrc(*b);
}

} // namespace

// The image comparison stands last, so the checksums are computed only when all the other fields
// already agree.
bool TScrButton::operator==(const TScrButton& o) const
{
    return this == &o ||
           (Name == o.Name && ContainerText == o.ContainerText && Text == o.Text && SameRect(Bounds, o.Bounds) &&
            Default == o.Default && Cancel == o.Cancel && ActionKind == o.ActionKind && ActionArg == o.ActionArg &&
            Hint == o.Hint && NumGlyphs == o.NumGlyphs && ReadOnlyDisabled == o.ReadOnlyDisabled &&
            TabOrder == o.TabOrder && SameGlyph(Glyph, o.Glyph));
}

// Tab sheets compare by position and by caption alone. The same captions in another order, such as
// A, B against B, A, make the pages different.
bool TScrPage::operator==(const TScrPage& o) const
{
    return this == &o || (Name == o.Name && ContainerText == o.ContainerText && SameRect(Bounds, o.Bounds) &&
                          TabSheets == o.TabSheets && TabOrder == o.TabOrder && Text == o.Text);
}

bool TScrGroup::operator==(const TScrGroup& o) const
{
    return this == &o || (Name == o.Name && ContainerText == o.ContainerText && Text == o.Text &&
                          SameRect(Bounds, o.Bounds) && TabOrder == o.TabOrder);
}

// Shapes carry no tab order, so only the fields shared by the control kinds are compared.
bool TScrShape::operator==(const TScrShape& o) const
{
    return this == &o ||
           (Name == o.Name && ContainerText == o.ContainerText && SameRect(Bounds, o.Bounds) && Text == o.Text);
}

// The two string lists are compared as texts joined with line feeds, so order counts. An empty
// list equals a list holding one empty string, because both join to an empty text.
bool TScrGrid::operator==(const TScrGrid& o) const
{
    const QChar lf = u'\n';
    return this == &o ||
           (Name == o.Name && ContainerText == o.ContainerText && SameRect(Bounds, o.Bounds) &&
            DataSource == o.DataSource && ReadOnly == o.ReadOnly && TableForm == o.TableForm &&
            KeyFields.join(lf) == o.KeyFields.join(lf) && Calculations.join(lf) == o.Calculations.join(lf) &&
            TabOrder == o.TabOrder && Text == o.Text && DelayedInit == o.DelayedInit &&
            MasterElement == o.MasterElement && MasterLinkFields == o.MasterLinkFields);
}

// Alignment is a logical value here, unlike the three-way number of the same name in TScrEdit.
bool TScrCheckBox::operator==(const TScrCheckBox& o) const
{
    return this == &o || (Name == o.Name && ContainerText == o.ContainerText && Text == o.Text &&
                          SameRect(Bounds, o.Bounds) && DataSource == o.DataSource && Alignment == o.Alignment &&
                          TabOrder == o.TabOrder && IgnoreFieldChecks == o.IgnoreFieldChecks);
}

bool TScrRadioGroup::operator==(const TScrRadioGroup& o) const
{
    return this == &o || (Name == o.Name && ContainerText == o.ContainerText && Text == o.Text &&
                          SameRect(Bounds, o.Bounds) && DataSource == o.DataSource && Columns == o.Columns &&
                          TabOrder == o.TabOrder && IgnoreFieldChecks == o.IgnoreFieldChecks);
}

// ListStyle is kept as text and compared as such, so "0" and "00" count as different.
bool TScrComboBox::operator==(const TScrComboBox& o) const
{
    return this == &o || (Name == o.Name && ContainerText == o.ContainerText && Text == o.Text &&
                          SameRect(Bounds, o.Bounds) && DataSource == o.DataSource && ListStyle == o.ListStyle &&
                          TabOrder == o.TabOrder && IgnoreFieldChecks == o.IgnoreFieldChecks);
}

// Only the data source, the placing and the texts are compared; this description holds no image
// bytes of its own.
bool TScrImage::operator==(const TScrImage& o) const
{
    return this == &o || (Name == o.Name && ContainerText == o.ContainerText && SameRect(Bounds, o.Bounds) &&
                          DataSource == o.DataSource && TabOrder == o.TabOrder && Text == o.Text);
}
