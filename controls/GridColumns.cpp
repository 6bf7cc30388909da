/*
 * Holds the grid's columns apart from any window: it finds their fields by name, formats cell
 * texts, keeps the sort marks and lays out titles with text widths lent by the caller. A column's
 * setters report through Changed to the collection's Notify, which calls OnChanged at once or
 * holds one call back until the outermost EndUpdate. Width, caption and column alignment carry an
 * assigned flag; while it is off, their getters work the value out from the collection or the
 * field. The collection owns its columns but only borrows the data set and its fields.
 */
#include "controls/GridColumns.h"

#include "common/FieldAccess.h"
#include "common/SysUtils.h"
#include "platform/db/DataSet.h"

#include <algorithm>

namespace {

// The section of "positive;negative;zero" a number takes; an empty
// negative or zero section gives way to the positive one.
QString NumberSection(const QString& format, double value)
{
    const QStringList sections = format.split(u';');
    // value() gives an empty text for a section that is not there, so short formats need no length
    // check.
    if (value < 0 && !sections.value(1).isEmpty())
        return sections[1];
    if (value == 0 && !sections.value(2).isEmpty())
        return sections[2];
    return sections.value(0);
}

}  // namespace

QString ColumnValueText(const TXColumn& column, const TField* field, const QVariant& value, bool editing,
                        const QString& shown)
{
    if (!field || value.isNull())
        return shown;
    const QString& format = editing ? column.EditFormat : column.DisplayFormat;
    if (format.isEmpty())
        return shown;
    if (IsNumberField(field)) {
        const double number = value.toDouble();
        // The section is looked up only to see whether it is empty; FormatFloat gets the whole
        // format. With ";(0)" the number 5 keeps its shown text while -5 is formatted.
        return NumberSection(format, number).isEmpty() ? shown : FormatFloat(format, number);
    }
    // Dates take a format only outside editing; time fields and the rest fall through to the shown
    // text.
    if (!editing && (field->DataType() == ftDate || field->DataType() == ftDateTime))
        return FormatDateTime(format, field->DataType() == ftDate ? DateTimeFromQDate(value.toDate())
                                                                   : DateTimeFromQDateTime(value.toDateTime()));
    return shown;
}

int FieldDisplayWidth(const TField* field)
{
    switch (field->DataType()) {
    case ftString: return std::max(1, field->Size());
    case ftSmallint: return 6;
    case ftInteger: return 11;
    case ftLargeint: return 15;
    case ftBoolean: return 5;
    case ftDate: return 10;
    case ftTime: return 8;
    case ftDateTime: return 18;
    case ftMemo:
    case ftBlob: return 10;
    default: return 15;
    }
}

// ---------------------------------------------------------------- title

QString TXColumnTitle::GetCaption() const
{
    // The flag decides, not the text, so a caption assigned as empty stays empty.
    if (m_captionAssigned)
        return m_caption;
    if (const TField* f = m_column->GetField())
        return f->FieldName();
    return m_column->FieldName();
}

void TXColumnTitle::SetCaption(const QString& caption)
{
    m_caption = caption;
    m_captionAssigned = true;
    m_column->Changed();
}

void TXColumnTitle::SetAlignment(TColumnAlignment a)
{
    m_alignment = a;
    m_alignmentAssigned = true;
    m_column->Changed();
}

void TXColumnTitle::RestoreDefaults()
{
    // Unlike the setters this tells nobody; TXColumn::RestoreDefaults calls Changed after it.
    m_caption.clear();
    m_captionAssigned = false;
    m_alignment = taLeftJustify;
    m_alignmentAssigned = false;
}

void TXColumnTitle::Assign(const TXColumnTitle& other)
{
    m_caption = other.m_caption;
    m_captionAssigned = other.m_captionAssigned;
    m_alignment = other.m_alignment;
    m_alignmentAssigned = other.m_alignmentAssigned;
}

// --------------------------------------------------------------- column

TXColumn::TXColumn(TPreXDBGridColumns* collection) : m_collection(collection) {}

int TXColumn::Index() const { return m_collection ? m_collection->IndexOf(this) : -1; }

void TXColumn::Changed()
{
    if (m_collection)
        m_collection->Notify(this);
}

void TXColumn::SetFieldName(const QString& name)
{
    m_fieldName = name;
    // The old binding goes first, so a name that is not found leaves no field of the former name
    // behind.
    m_field = nullptr;
    if (!name.isEmpty() && m_collection && m_collection->DataSet)
        m_field = m_collection->DataSet->FindField(name);
    Changed();
}

TField* TXColumn::GetField() const
{
    // A failed lookup is not remembered: m_field stays null and the next call tries again, which
    // lets a column be named before its data set has fields. A hit is kept until the name or field
    // is set anew, or Unbind is called.
    if (!m_field && !m_fieldName.isEmpty() && m_collection && m_collection->DataSet &&
        m_collection->DataSet->FieldCount() > 0)
        m_field = m_collection->DataSet->FindField(m_fieldName);
    return m_field;
}

void TXColumn::SetField(TField* field)
{
    m_field = field;
    // A null field keeps the name, so the next GetField looks the field up again by that name.
    if (field)
        m_fieldName = field->FieldName();
    Changed();
}

int TXColumn::GetWidth() const
{
    if (m_widthAssigned)
        return m_width;
    return m_collection ? m_collection->DefaultColumnWidth : 64;
}

void TXColumn::SetWidth(int width)
{
    const int def = m_collection ? m_collection->DefaultColumnWidth : 64;
    // Setting the default on an unassigned column leaves it unassigned, so it goes on following
    // DefaultColumnWidth. Once a width has been assigned, the default is stored like any other
    // number.
    if (width == def && !m_widthAssigned)
        return;
    m_width = width;
    m_widthAssigned = true;
    Changed();
}

void TXColumn::SetReadOnly(bool on)
{
    m_readOnly = on;
    m_readOnlyAssigned = true;
    Changed();
}

TColumnAlignment TXColumn::GetAlignment() const
{
    if (m_alignmentAssigned)
        return m_alignment;
    const TField* f = GetField();
    return f && IsNumberField(f) ? taRightJustify : taLeftJustify;
}

void TXColumn::SetAlignment(TColumnAlignment a)
{
    m_alignment = a;
    m_alignmentAssigned = true;
    Changed();
}

// Measures only and stores nothing; titleWidthOf may be empty, and then the title is left out.
int TXColumn::DefaultWidth(const TTextWidth& digitWidthOf, const TTextWidth& titleWidthOf) const
{
    if (!m_collection)
        return 64;
    const TField* f = GetField();
    if (!f)
        return m_collection->DefaultColumnWidth;
    // A date field shows 10 characters, so with digits 7 pixels wide it needs 10 * 7 + 4 = 74; a
    // title line of 80 pixels raises that to 86.
    int width = digitWidthOf(QStringLiteral("0")) * FieldDisplayWidth(f) + 4;
    if (titleWidthOf)
        for (const QString& line : TitleLines(m_title.GetCaption()))
            width = std::max(width, titleWidthOf(line) + 6);
    return width;
}

void TXColumn::Assign(const TXColumn& source)
{
    if (&source == this)
        return;
    // RestoreDefaults and the closing Changed both notify; the block folds them into one call of
    // OnChanged.
    if (m_collection)
        m_collection->BeginUpdate();
    // Also clears this column's own sort mark and Pressed, which are not taken from the source.
    RestoreDefaults();
    m_fieldName = source.m_fieldName;
    // The field pointer is not copied, as the source may belong to another data set; GetField
    // finds it here by name.
    m_field = nullptr;
    m_width = source.m_width;
    m_widthAssigned = source.m_widthAssigned;
    m_readOnly = source.m_readOnly;
    m_readOnlyAssigned = source.m_readOnlyAssigned;
    m_alignment = source.m_alignment;
    m_alignmentAssigned = source.m_alignmentAssigned;
    m_title.Assign(source.m_title);
    DropDownRows = source.DropDownRows;
    CanClick = source.CanClick;
    LongTextAsHint = source.LongTextAsHint;
    ButtonStyle = source.ButtonStyle;
    m_pickList = source.m_pickList;
    DisplayFormat = source.DisplayFormat;
    EditFormat = source.EditFormat;
    EditMask = source.EditMask;
    Tag = source.Tag;
    Changed();
    if (m_collection)
        m_collection->EndUpdate();
}

void TXColumn::RestoreDefaults()
{
    m_title.RestoreDefaults();
    // Clearing the flags is enough for width and alignment, since their getters ignore the stored
    // values while unassigned. The field name, the formats and the edit mask are kept.
    m_widthAssigned = m_readOnlyAssigned = m_alignmentAssigned = false;
    m_readOnly = false;
    CanClick = false;
    LongTextAsHint = false;
    Pressed = false;
    SortPosition = 0;
    SortAscending = true;
    m_pickList.clear();
    ButtonStyle = cbsAuto;
    Changed();
}

// ----------------------------------------------------------- collection

TXColumn* TPreXDBGridColumns::Add()
{
    m_items.push_back(std::make_unique<TXColumn>(this));
    // Adding by hand makes the set customised, even from the default state.
    m_customized = true;
    // Null tells the listener that the set as a whole changed, not one column.
    Notify(nullptr);
    return m_items.back().get();
}

int TPreXDBGridColumns::IndexOf(const TXColumn* column) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == column)
            return int(i);
    return -1;
}

void TPreXDBGridColumns::Delete(int index)
{
    // The index must lie within 0 to Count() - 1. The column is destroyed here, so pointers to it
    // end with this call.
    m_items.erase(m_items.begin() + index);
    Notify(nullptr);
}

void TPreXDBGridColumns::Clear()
{
    m_items.clear();
    Notify(nullptr);
}

void TPreXDBGridColumns::Move(int from, int to)
{
    // An index out of range, or a move onto itself, is ignored without a notification.
    if (from == to || from < 0 || to < 0 || from >= Count() || to >= Count())
        return;
    auto item = std::move(m_items[size_t(from)]);
    m_items.erase(m_items.begin() + from);
    // The target index counts after the removal, so it is the column's final place: moving 0 to 2
    // in A B C D gives B C A D.
    m_items.insert(m_items.begin() + to, std::move(item));
    Notify(nullptr);
}

void TPreXDBGridColumns::SetState(TDBGridColumnsState state)
{
    if (state == csCustomized) {
        // Columns that are already customised are kept. Coming from the default state, they are
        // made anew for every field, hidden ones included.
        if (!m_customized)
            RebuildColumns();
        m_customized = true;
    } else {
        // Leaves the set empty; the default columns appear when BuildDefault runs.
        m_items.clear();
        m_customized = false;
        Notify(nullptr);
    }
}

void TPreXDBGridColumns::RebuildColumns()
{
    // SetField notifies for each column; the block turns that into one call after the last field.
    BeginUpdate();
    m_items.clear();
    if (DataSet)
        for (int i = 0; i < DataSet->FieldCount(); ++i) {
            m_items.push_back(std::make_unique<TXColumn>(this));
            m_items.back()->SetField(DataSet->Fields(i));
        }
    m_customized = true;
    Notify(nullptr);
    EndUpdate();
}

void TPreXDBGridColumns::BuildDefault()
{
    // The sort marks stay with their fields across a re-open.
    std::vector<std::unique_ptr<TXColumn>> old = std::move(m_items);
    m_items.clear();
    m_customized = false;
    // Without a data set the columns end up empty, and their sort marks are lost with the old
    // list.
    if (!DataSet)
        return;
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        TField* f = DataSet->Fields(i);
        if (!f->Visible)
            continue;
        auto c = std::make_unique<TXColumn>(this);
        // The members are set directly rather than through SetField, so building the default
        // columns raises no OnChanged.
        c->m_fieldName = f->FieldName();
        c->m_field = f;
        // Matched by name and not by pointer, because a re-opened data set may have new field
        // objects. A field that is hidden now gets no column, so its mark is dropped.
        for (const auto& o : old)
            if (o->m_fieldName.compare(c->m_fieldName, Qt::CaseInsensitive) == 0) {
                c->SortPosition = o->SortPosition;
                c->SortAscending = o->SortAscending;
            }
        m_items.push_back(std::move(c));
    }
}

void TPreXDBGridColumns::RestoreDefaults()
{
    BeginUpdate();
    for (auto& c : m_items)
        c->RestoreDefaults();
    EndUpdate();
}

void TPreXDBGridColumns::EndUpdate()
{
    // Blocks nest, and only the outermost end reports. Which columns changed was not recorded, so
    // the listener gets null. Every BeginUpdate needs its EndUpdate, or notifications stay held
    // back.
    if (--m_updates == 0 && m_pending) {
        m_pending = false;
        if (OnChanged)
            OnChanged(nullptr);
    }
}

void TPreXDBGridColumns::Notify(TXColumn* column)
{
    if (m_updates > 0) {
        m_pending = true;
        return;
    }
    if (OnChanged)
        OnChanged(column);
}

// ----------------------------------------------------------- title sort

void TTitleSort::TitleClick(TXColumn* column, bool shift)
{
    // Marks change here without a Notify; the caller learns that the sort is ready from
    // ShiftReleased.
    if (!shift || !column)
        return;
    // The first Shift-click of a gesture wipes the marks of the former sort, so each gesture
    // builds its order from nothing.
    if (!m_collecting) {
        for (int i = 0; i < m_columns.Count(); ++i) {
            m_columns.Items(i)->SortPosition = 0;
            m_columns.Items(i)->SortAscending = true;
        }
        m_collecting = true;
    }
    // Repeated clicks on one column go round in three steps: ascending at the end of the order,
    // then descending in the same place, then out of the sort.
    if (column->SortPosition == 0) {
        int highest = 0;
        for (int i = 0; i < m_columns.Count(); ++i)
            highest = std::max(highest, m_columns.Items(i)->SortPosition);
        column->SortPosition = highest + 1;
    } else if (column->SortAscending) {
        column->SortAscending = false;
    } else {
        // Later columns move up to close the gap: when position 2 of 1, 2, 3 leaves, 3 becomes 2.
        const int gone = column->SortPosition;
        column->SortPosition = 0;
        column->SortAscending = true;
        for (int i = 0; i < m_columns.Count(); ++i)
            if (m_columns.Items(i)->SortPosition > gone)
                --m_columns.Items(i)->SortPosition;
    }
}

bool TTitleSort::ShiftReleased()
{
    // The flag is read before it is cleared, so a gesture answers true once and further releases
    // answer false.
    const bool ended = m_collecting;
    m_collecting = false;
    return ended;
}

QString GetSortText(const TPreXDBGridColumns& columns)
{
    int highest = 0;
    for (int i = 0; i < columns.Count(); ++i)
        highest = std::max(highest, columns.Items(i)->SortPosition);
    QStringList parts;
    // Goes by position, not by column order, so a column further right can come first in the text.
    // A position nobody holds adds nothing, and of two columns sharing one only the first is
    // named.
    for (int pos = 1; pos <= highest; ++pos)
        for (int i = 0; i < columns.Count(); ++i) {
            const TXColumn* c = columns.Items(i);
            if (c->SortPosition == pos) {
                parts << (c->SortAscending ? c->FieldName() : c->FieldName() + QStringLiteral(" DESC"));
                break;
            }
        }
    return parts.join(u';');
}

void ClearSortMarks(TPreXDBGridColumns& columns)
{
    for (int i = 0; i < columns.Count(); ++i) {
        columns.Items(i)->SortPosition = 0;
        columns.Items(i)->SortAscending = true;
    }
    columns.Notify(nullptr);
}

bool SetSortMarks(TPreXDBGridColumns& columns, const QStringList& lines)
{
    // All names are resolved before any mark is written, which is what leaves the columns
    // untouched when one is unknown.
    std::vector<TXColumn*> found;
    for (const QString& line : lines) {
        const QString name = line.section(u'=', 0, 0).trimmed();
        TXColumn* hit = nullptr;
        for (int i = 0; i < columns.Count() && !hit; ++i)
            if (columns.Items(i)->FieldName().compare(name, Qt::CaseInsensitive) == 0)
                hit = columns.Items(i);
        if (!hit)
            return false;
        found.push_back(hit);
    }
    // The order of the lines gives the positions, starting at 1. Columns not listed keep their
    // marks, so call ClearSortMarks first for a fresh sort.
    for (size_t i = 0; i < found.size(); ++i) {
        found[i]->SortPosition = int(i) + 1;
        // "NAME=DESC" sorts descending; a line without "=" has an empty direction and sorts
        // ascending.
        found[i]->SortAscending = !lines[int(i)].section(u'=', 1).contains(QStringLiteral("DESC"), Qt::CaseInsensitive);
    }
    columns.Notify(nullptr);
    return true;
}

int SortMarkImage(const TXColumn& column)
{
    if (column.SortPosition <= 0)
        return -1;
    // Position 1 gives 3; position 12 would give 14 and is held at 11, or 20 when descending.
    const int image = std::min(column.SortPosition + 2, 11);
    return column.SortAscending ? image : image + 9;
}

// ----------------------------------------------------------- title text

QStringList TitleLines(const QString& caption) { return caption.split(u';'); }

int TitleRowHeight(const QStringList& captions, int lineHeight)
{
    int lines = 1;
    for (const QString& c : captions)
        lines = std::max(lines, int(TitleLines(c).size()));
    return lineHeight * lines + 4;
}

std::vector<TTitleLine> LayTitle(const QString& caption, int cellWidth, int cellHeight, int dx, int dy,
                                 TColumnAlignment alignment, int lineHeight, const TTextWidth& width)
{
    // Splitting an empty caption still yields one empty line, so there is at least one line to
    // place.
    QStringList lines = TitleLines(caption);
    int widest = 0;
    for (const QString& l : lines)
        widest = std::max(widest, width(l));
    const int n = int(lines.size());
    const int avail = cellWidth - dx;
    // Centres the block of lines in the height below dy: two lines of 14 in a cell of 40 with dy 0
    // start at 20 - 14 = 6. The result turns negative when the lines are taller than the cell.
    const int top = dy + (cellHeight - dy) / 2 - lineHeight * n / 2;
    std::vector<TTitleLine> out;
    // The widest line decides for the whole caption, so one line that is too long makes the others
    // left-placed too.
    const bool fits = widest + 2 <= avail;
    for (int i = 0; i < n; ++i) {
        TTitleLine t;
        t.Y = top + i * lineHeight;
        QString text = lines[i];
        if (fits) {
            const int w = width(text);
            t.X = alignment == taRightJustify ? cellWidth - w - 2
                  : alignment == taCenter     ? cellWidth / 2 - w / 2
                                              : dx + 1;
        } else {
            t.X = dx;
            // Blanks are dropped only here, where space is short; in a caption that fits they stay
            // and count in the width.
            int lead = 0;
            while (lead < text.size() && text[lead] == u' ')
                ++lead;
            text = text.mid(lead);
            // After the blanks are gone a line may fit after all and is then left whole.
            if (width(text) > avail) {
                const int room = avail - dx - width(QStringLiteral("."));
                int keep = int(text.size()) - 1;
                // Drops one character at a time and measures again, since the width need not be
                // the same for each character.
                while (keep > 0 && width(text.left(keep)) > room)
                    --keep;
                // One character is kept even when there is no room for it, so a cut line never
                // shows dots alone.
                text = text.left(std::max(keep, 1)) + QStringLiteral("...");
            }
        }
        t.Text = text;
        out.push_back(t);
    }
    return out;
}
