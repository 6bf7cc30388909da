// The queued cell properties of the worksheet wrapper: queuing with merged
// address lists, sending an item, and the format operations that queue.
#include "exchange/OleSheet.h"

#include "common/SysUtils.h"
#include "platform/Exception.h"

#include <algorithm>
#include <climits>

namespace {

// The cell of a corner: the leading capitals are the column, the rest the
// row.
void SplitCorner(QStringView corner, int& row, int& col)
{
    // "AB12" leaves i at 2, so the column is read from "AB" as 28 and the row from "12". No
    // capitals give column 0, and no digits give row 0.
    qsizetype i = 0;
    while (i < corner.size() && corner[i] >= u'A' && corner[i] <= u'Z')
        ++i;
    col = ColumnNumber(corner.left(i));
    // The rest as a decimal number; 0 when it is none.
    row = 0;
    for (qsizetype j = i; j < corner.size(); ++j) {
        const char16_t c = corner[j].unicode();
        // The bound is tested before the multiplication: a row of at most 100000000 grows to at
        // most 1000000009, which still fits an int. One wrong character makes the whole row 0,
        // while the column already found stays.
        if (c < u'0' || c > u'9' || row > 100000000) {
            row = 0;
            return;
        }
        row = row * 10 + (c - u'0');
    }
}

// The position of a character in a short text, -1 when absent.
qsizetype FindChar(QStringView text, QChar c)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == c)
            return i;
    return -1;
}

qsizetype FindLastChar(QStringView text, QChar c)
{
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        if (text[i] == c)
            return i;
    return -1;
}

// The relation of two corners (ClassifyCellPair of "first:second").
int CornerRelation(QStringView first, QStringView second)
{
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    SplitCorner(first, r1, c1);
    SplitCorner(second, r2, c2);
    // The neighbour tests must come before the general ones, since a neighbour in the column also
    // meets the test for 5 and one in the row the test for 4. From A1, the second corner A2 gives
    // 1, B1 gives 2, A1 gives 0, A5 gives 5, D1 gives 4 and B2 gives 3.
    if (c1 == c2 && (r2 == r1 + 1 || r2 == r1 - 1))
        return 1;
    if ((c2 == c1 + 1 || c2 == c1 - 1) && r1 == r2)
        return 2;
    if (c1 == c2 && r1 == r2)
        return 0;
    if (c1 == c2)
        return 5;
    if (r1 == r2)
        return 4;
    return 3;
}

// The parts of an address before and after its colon (both the address
// when it has none).
void SplitAddress(QStringView address, QStringView& start, QStringView& end)
{
    const qsizetype colon = FindChar(address, u':');
    start = colon < 0 ? address : address.left(colon);
    end = colon < 0 ? address : address.mid(colon + 1);
}

bool SwitchOn(const QString& value)
{
    // Anything but the exact text "0" counts as on, an empty value included.
    return value != QLatin1String("0");
}

// The spreadsheet's text orientations as degrees.
int RotationOf(int orientation)
{
    switch (orientation) {
    case -4128:
        return 0;
    case -4171:
        return 90;
    case -4170:
        return -90;
    case -4166:
        return 270;
    default:
        // The named codes lie far outside -90 to 90, so they cannot be mistaken for degrees. A
        // plain angle in that range passes unchanged and any other number is refused.
        if (orientation < -90 || orientation > 90)
            throw Exception(QStringLiteral("Неверный поворот текста в ячейках: %1").arg(orientation));
        return orientation;
    }
}

constexpr int HighlightColor = 12648447;  // C0FFFF, a light yellow

}  // namespace

// Takes off the separator that ends a queued address list, so "A1;B2;" becomes "A1;B2". The result
// is a view into the caller's text and must not outlive it or a change to it.
QStringView CutLastChar(QStringView text)
{
    return text.isEmpty() ? text : text.left(text.size() - 1);
}

// Takes the first corner of one address and the last corner of the other: "A1:B2" and "C3:D4" give
// "A1:D4". When one side is empty the other is returned whole, so a range can be built up from
// nothing. The corners are not put in order here.
QString JoinRangeCorners(QStringView first, QStringView second)
{
    if (first.isEmpty())
        return second.toString();
    if (second.isEmpty())
        return first.toString();
    QStringView start, end, unused;
    SplitAddress(first, start, unused);
    SplitAddress(second, unused, end);
    return start.toString() + QLatin1Char(':') + end.toString();
}

// Reads the letters from the right as digits of base 26 that run from 1 to 26: "AB" is 2 * 1 + 1 *
// 26 = 28. The bound on power lets the loop reach at most seven letters, whose sum fits 64 bits,
// and the result is capped at INT_MAX. No letters give 0.
int ColumnNumber(QStringView letters)
{
    // A character outside the alphabet counts as 0.
    qint64 number = 0;
    qint64 power = 1;
    for (qsizetype i = letters.size() - 1; i >= 0 && power <= INT_MAX; --i) {
        const char16_t c = letters[i].unicode();
        if (c >= u'A' && c <= u'Z')
            number += qint64(c - u'A' + 1) * power;
        power *= 26;
    }
    return int(std::min<qint64>(number, INT_MAX));
}

// Splits at the first colon and compares the two corners, so "A1:C1" gives 4 and "A1:A2" gives 1.
// A single address without a colon gives 0, the same as a pair of equal corners.
int ClassifyCellPair(QStringView text)
{
    const qsizetype colon = FindChar(text, u':');
    if (text.isEmpty() || colon < 0)
        return 0;
    return CornerRelation(text.left(colon), text.mid(colon + 1));
}

// Expects the list without its closing separator; with it, the last range would come out empty.
// Only the first character of ListSeparator is searched for, so ListSeparator must not be empty,
// and the cutting of lists by one character relies on it being a single one.
QStringView TOleSheet::LastRangeOfList(QStringView list) const
{
    const qsizetype at = FindLastChar(list, ListSeparator.at(0));
    return at < 0 ? list : list.mid(at + 1);
}

// The head keeps its closing separator, so head and last range together make up the whole list
// again: "A1;B2" splits into "A1;" and "B2". SetProperty counts on this when it cuts the list back
// by length.
QStringView TOleSheet::RangeListHead(QStringView list) const
{
    const qsizetype at = FindLastChar(list, ListSeparator.at(0));
    return at < 0 ? QStringView() : list.left(at + 1);
}

// Keeps the ranges that span more than one column, which are the relations 2, 3 and 4; single
// cells and one-column ranges drop out. "A1;B1:C1;D1:D5;" gives "B1:C1;". The empty piece after a
// closing separator classifies as 0 and drops out too. The result is empty or ends with a
// separator.
QString TOleSheet::MultiColumnRanges(QStringView list) const
{
    QString result;
    const QChar separator = ListSeparator.at(0);
    for (QStringView piece : list.split(separator)) {
        const int relation = ClassifyCellPair(piece);
        if (relation == 2 || relation == 3 || relation == 4) {
            result += piece;
            result += ListSeparator;
        }
    }
    return result;
}

QString TOleSheet::CurrentAddress() const
{
    // Several properties are queued for one range in a row.
    if (m_addressOf != std::array{Row1, Col1, Row2, Col2}) {
        // The text is rebuilt only when one of the four bounds differs from those it was made for,
        // so the bounds and the text must be changed together. A single cell is written without a
        // colon, as "B3" and not "B3:B3".
        m_addressOf = {Row1, Col1, Row2, Col2};
        m_address = ColumnLetters(Col1) + QString::number(Row1);
        if (Row1 != Row2 || Col1 != Col2)
            m_address += QLatin1Char(':') + ColumnLetters(Col2) + QString::number(Row2);
    }
    return m_address;
}

// Adds the current address to the item that has the same name and value, or opens a new item.
// Nothing reaches the sheet here unless the list would grow too long. Each address is stored with
// a closing separator, which the code that reads Ranges cuts off again.
void TOleSheet::SetProperty(const QString& name, const QString& value)
{
    const QString a = CurrentAddress();
    TEPItem* item = nullptr;
    for (size_t i = 0; i < PendingProperties.size(); ++i) {
        TEPItem* candidate = PendingProperties[i].get();
        if (candidate->Name == name && candidate->Value == value) {
            item = candidate;
            // Excel takes at most 255 characters in a Range address. With 250 characters queued
            // and "B10:C20" to add, 250 + 7 + 1 is 258, so the item is sent and its list emptied
            // first. The item itself stays in the queue and takes the new address as the start of
            // a fresh list.
            if (item->Ranges.size() + a.size() + 1 >= 255) {
                ApplyPendingProperty(int(i));
                item->Ranges.clear();
            }
            break;
        }
    }
    if (!item) {
        auto added = std::make_unique<TEPItem>();
        added->Name = name;
        added->Value = value;
        added->Ranges = a + ListSeparator;
        PendingProperties.push_back(std::move(added));
        return;
    }
    // After the list was sent and emptied above, these views are empty too, both relations become
    // 0, and the address is simply appended.
    const QStringView t = CutLastChar(item->Ranges);
    const QStringView head = RangeListHead(t);
    const QStringView last = LastRangeOfList(t);
    QStringView lastStart, lastEnd, newStart, newEnd;
    SplitAddress(last, lastStart, lastEnd);
    SplitAddress(a, newStart, newEnd);
    // Both pairs are of single corners: an empty one relates to nothing.
    const int g = lastEnd.isEmpty() ? 0 : CornerRelation(lastEnd, newStart);
    const int e = lastStart.isEmpty() ? 0 : CornerRelation(lastStart, newEnd);
    // Joins only strips along one row or one column: g compares the end of the last range with the
    // start of the new one, e compares the outer corners. "C3:D3" followed by "E3" gives g = 2 and
    // e = 4 and joins. "A1:B2" followed by "C1:C2" gives g = 3 and stays a separate range.
    if ((g == 2 && (e == 2 || e == 4)) || (g == 1 && (e == 1 || e == 5))) {
        // Last gives way to the rectangle from its first corner to A's last:
        // its first corner stays where it stands in the list.
        const qsizetype newEndAt = newEnd.data() - a.constData();
        // For "A1;C3:D3;" and the new "E3" the head has 3 characters and the first corner 2, so
        // "A1;C3" remains and grows to "A1;C3:E3;". The views into Ranges must not be read after
        // this line, as the text under them changes; the new corner is therefore taken from the
        // local address.
        item->Ranges.truncate(head.size() + lastStart.size());
        item->Ranges += QLatin1Char(':');
        item->Ranges += QStringView(a).mid(newEndAt);
        item->Ranges += ListSeparator;
    } else {
        item->Ranges += a;
        item->Ranges += ListSeparator;
    }
}

// Draws one border line of each area, in the journal by address and index and in the model by cell
// edges. Both describe the same cells, so areas must be the parsed form of address. The weight is
// checked before anything is sent, so a wrong one leaves both untouched.
void TOleSheet::SendBorder(const TSheetAreas& areas, const QString& address, int index, int weight, bool lineStyle)
{
    TWorksheetModel& sheet = Sheet();
    const TBorderWeight code = BorderWeightOf(weight);
    if (code == bwNone)
        throw Exception(QStringLiteral("Неверная толщина линии границы ячеек: %1").arg(weight));
    if (Journal) {
        const QString borders = QStringLiteral("Range(\"%1\").Borders(%2).").arg(address).arg(index);
        if (lineStyle)
            Send(borders + QStringLiteral("LineStyle = -4142"));
        Send(borders + QStringLiteral("Weight = %1").arg(weight));
    }
    if (index == 11) {
        // Between the columns of each area.
        TSheetAreas rights, lefts;
        for (const TSheetArea& a : areas) {
            // A single column has no inner line. For B2:D5 the right edges go to B2:C5 and the
            // left edges to C2:D5, so both neighbours of each inner line carry it.
            if (a.Columns() < 2)
                continue;
            rights.push_back({a.Row1, a.Col1, a.Row2, a.Col2 - 1});
            lefts.push_back({a.Row1, a.Col1 + 1, a.Row2, a.Col2});
        }
        sheet.SetProperty(rights, TCellProperty::BorderRight, code);
        sheet.SetProperty(lefts, TCellProperty::BorderLeft, code);
        return;
    }
    // The index must be one that BorderEdgeOfIndex knows, as those from the tables of the callers
    // are. Each area then shrinks to the strip of cells along that edge: for the left edge of
    // B2:D5 this is B2:B5.
    const int edge = BorderEdgeOfIndex(index);
    TSheetAreas edges;
    edges.reserve(areas.size());
    for (const TSheetArea& a : areas) {
        switch (edge) {
        case 0:
            edges.push_back({a.Row1, a.Col1, a.Row2, a.Col1});
            break;
        case 1:
            edges.push_back({a.Row1, a.Col2, a.Row2, a.Col2});
            break;
        case 2:
            edges.push_back({a.Row1, a.Col1, a.Row1, a.Col2});
            break;
        default:
            edges.push_back({a.Row2, a.Col1, a.Row2, a.Col2});
            break;
        }
    }
    // The four border properties must follow each other in the order left, right, top, bottom,
    // because the edge number is added to the first of them.
    sheet.SetProperty(edges, TCellProperty(int(TCellProperty::BorderLeft) + edge), code);
}

// Sends one queued item to the journal and writes it into the model, but leaves its Ranges alone:
// the caller empties them. The list must hold at least one address, since parsing an empty one
// throws. Limits on a value are tested before sending, so a refused value reaches neither side.
void TOleSheet::ApplyPendingProperty(int index)
{
    const TEPItem& item = *PendingProperties.at(size_t(index));
    const QString a = CutLastChar(item.Ranges).toString();
    const TSheetAreas areas = ParseRangeList(a, ListSeparator.at(0));
    TWorksheetModel& sheet = Sheet();
    const QString& name = item.Name;
    const QString& value = item.Value;
    auto sendText = [&](const QString& property) {
        Send(QStringLiteral("Range(\"%1\").%2 = \"%3\"").arg(a, property, value));
    };
    auto sendInt = [&](const QString& property, int v) {
        Send(QStringLiteral("Range(\"%1\").%2 = %3").arg(a, property).arg(v));
    };
    auto sendBool = [&](const QString& property, bool v) {
        Send(QStringLiteral("Range(\"%1\").%2 = %3").arg(a, property, v ? QLatin1String("True") : QLatin1String("False")));
    };
    static const QStringList weights{QStringLiteral("WeightL"), QStringLiteral("WeightR"), QStringLiteral("WeightT"),
                                     QStringLiteral("WeightB")};
    if (const qsizetype edge = weights.indexOf(name); edge >= 0) {
        static const int edges[4] = {7, 10, 8, 9};
        static const int oldEdges[4] = {-4131, -4152, -4160, -4107};
        // Both tables lead to the same edges of the model through BorderEdgeOfIndex, so the choice
        // only changes the index written to the journal.
        const int borderIndex = OldFormat && Excel2007Or2010 ? oldEdges[edge] : edges[edge];
        const int weight = StrToInt(value);
        SendBorder(areas, a, borderIndex, weight, true);
        // Joined ranges lose their inner left lines: A1, B1 and C1 queued one by one become A1:C1,
        // whose left edge is A1 alone. Index 11 puts the lines between the columns back, and only
        // the multi-column ranges of the list need it.
        if (edge == 0) {
            const QString m = MultiColumnRanges(item.Ranges);
            if (m.contains(QLatin1Char(':'))) {
                const QString inner = CutLastChar(m).toString();
                SendBorder(ParseRangeList(inner, ListSeparator.at(0)), inner, 11, weight, false);
            }
        }
    } else if (name == QLatin1String("Color")) {
        // A colour has to fit 24 bits. It is read and tested before the send.
        const int color = StrToInt(value);
        if (color < 0 || color > 0xFFFFFF)
            throw Exception(QStringLiteral("Неверный цвет ячеек: %1").arg(value));
        sendText(QStringLiteral("Interior.Color"));
        sheet.SetProperty(areas, TCellProperty::Color, color);
    } else if (name == QLatin1String("Name")) {
        sendText(QStringLiteral("Font.Name"));
        sheet.SetTextProperty(areas, TCellProperty::FontName, value);
    } else if (name == QLatin1String("Size")) {
        const double size = StrToFloat(value);
        if (size < 1 || size > 409)
            throw Exception(QStringLiteral("Неверный размер шрифта: %1").arg(value));
        sendText(QStringLiteral("Font.Size"));
        sheet.SetFontSize(areas, size);
    } else if (name == QLatin1String("Bold") || name == QLatin1String("Italic")) {
        sendBool(QStringLiteral("Font.") + name, SwitchOn(value));
        sheet.SetProperty(areas, name == QLatin1String("Bold") ? TCellProperty::Bold : TCellProperty::Italic,
                          SwitchOn(value) ? 1 : 0);
    } else if (name == QLatin1String("Underline")) {
        const int underline = StrToInt(value);
        sendInt(QStringLiteral("Font.Underline"), underline);
        // The journal carries the number as it was queued, while the model knows only two states
        // here: 0 and -4142 are stored as 0, any other number as 2.
        sheet.SetProperty(areas, TCellProperty::Underline, underline == 0 || underline == -4142 ? 0 : 2);
    } else if (name == QLatin1String("Orientation")) {
        // The journal gets the queued code and the model gets degrees, so -4171 is sent as it is
        // and stored as 90.
        const int rotation = RotationOf(StrToInt(value));
        sendText(QStringLiteral("Orientation"));
        sheet.SetProperty(areas, TCellProperty::Rotation, rotation);
    } else if (name == QLatin1String("HorizontalAlignment") || name == QLatin1String("VerticalAlignment")) {
        const int alignment = StrToInt(value);
        sendInt(name, alignment);
        sheet.SetProperty(areas,
                          name == QLatin1String("HorizontalAlignment") ? TCellProperty::HorizontalAlignment
                                                                       : TCellProperty::VerticalAlignment,
                          alignment);
    } else if (name == QLatin1String("WrapText")) {
        sendBool(name, SwitchOn(value));
        sheet.SetProperty(areas, TCellProperty::Wrap, SwitchOn(value) ? 1 : 0);
    } else if (name == QLatin1String("DateFormat")) {
        // Only the journal tells DateFormat from NumberFormat; in the model both fill the same
        // property, and the one applied later wins.
        sendText(QStringLiteral("NumberFormat[1033]"));
        sheet.SetTextProperty(areas, TCellProperty::NumberFormat, value);
    } else if (name == QLatin1String("NumberFormat")) {
        sendText(name);
        sheet.SetTextProperty(areas, TCellProperty::NumberFormat, value);
    } else {
        // An unknown name is accepted when it is queued and fails only here, when its item is
        // sent.
        throw Exception(QStringLiteral("Свойство ячеек \"%1\" не поддерживается").arg(name));
    }
}

// Sends the items in the order in which they were created. Each list is emptied only after its
// item went through, so an exception leaves that item and the later ones queued. Emptied items
// stay for reuse by SetProperty and are skipped here.
void TOleSheet::ApplyPendingProperties()
{
    for (size_t i = 0; i < PendingProperties.size(); ++i) {
        if (PendingProperties[i]->Ranges.isEmpty())
            continue;
        ApplyPendingProperty(int(i));
        PendingProperties[i]->Ranges.clear();
    }
}

// Unlike ApplyPendingProperties, this leaves the lists filled, so the same ranges are sent again
// by the next pass unless someone empties them.
void TOleSheet::ApplyAllPendingProperties()
{
    for (size_t i = 0; i < PendingProperties.size(); ++i)
        if (!PendingProperties[i]->Ranges.isEmpty())
            ApplyPendingProperty(int(i));
}

// The edge runs 0 left, 1 right, 2 top, 3 bottom, the order of both tables and of the model's
// border properties. Normally the weight joins the queue and is merged with its neighbours; with
// SlowBorders it is sent at once for CurrentRange, past the queue.
void TOleSheet::QueueWeight(int edge, int weight)
{
    static const QString names[4] = {QStringLiteral("WeightL"), QStringLiteral("WeightR"), QStringLiteral("WeightT"),
                                     QStringLiteral("WeightB")};
    static const int indexes[4] = {7, 10, 8, 9};
    if (!SlowBorders) {
        static const QString thin = QStringLiteral("2"), medium = QStringLiteral("-4138"), thick = QStringLiteral("4");
        // In the queue any weight other than 2 and 4 becomes -4138. The direct path below passes
        // the number on, and SendBorder refuses one it does not know.
        SetProperty(names[edge], weight == 2 ? thin : weight == 4 ? thick : medium);
        return;
    }
    SendBorder({CurrentRange}, AreaAddress(CurrentRange), indexes[edge], weight, true);
}

void TOleSheet::SetBorders(int all, int left, int right, int top, int bottom)
{
    const int codes[4] = {left, right, top, bottom};
    for (int edge = 0; edge < 4; ++edge) {
        // The code for all edges works beside the edge's own one, and the three tests do not
        // exclude each other. With all = 1 and left = 2 the left edge queues 2 and then -4138, the
        // other edges only 2. Codes such as 0 and 3 queue nothing.
        const int code = codes[edge];
        if (code == 1 || all == 1)
            QueueWeight(edge, 2);
        if (code == 2 || all == 2)
            QueueWeight(edge, -4138);
        if (code == 4 || code == 5 || all == 4 || all == 5)
            QueueWeight(edge, 4);
    }
}

// Queues only what differs from the default font, so a false flag or a default name or size does
// not reset a cell that was formatted before.
void TOleSheet::SetFont(const QString& name, int size, bool bold, bool italic, bool underline)
{
    const int savedCol2 = Col2;
    // CurrentAddress reads Col2, so narrowing it makes the properties below go to the first column
    // of the range alone. The old value has to come back on both ways out, the exception included,
    // or later calls would work on the narrowed range.
    if (!Buffering && Col2 != Col1)
        Col2 = Col1;
    try {
        if (name != DefaultFontName)
            SetProperty(QStringLiteral("Name"), name);
        if (size != DefaultFontSize)
            SetIntProperty(QStringLiteral("Size"), size);
        if (bold)
            SetProperty(QStringLiteral("Bold"), QStringLiteral("1"));
        if (italic)
            SetProperty(QStringLiteral("Italic"), QStringLiteral("1"));
        if (underline)
            SetProperty(QStringLiteral("Underline"), QStringLiteral("2"));
    } catch (...) {
        Col2 = savedCol2;
        throw;
    }
    Col2 = savedCol2;
}

void TOleSheet::SetAlignment(int horizontal, bool wrap, int vertical, int verticalText)
{
    static const int horizontals[5] = {-4131, -4108, -4152, 5, -4130};
    if (horizontal >= 2 && horizontal <= 6)
        SetIntProperty(QStringLiteral("HorizontalAlignment"), horizontals[horizontal - 2]);
    // Horizontal code 7 depends on the text direction: with turned text it is queued as -4108,
    // otherwise as 7. Codes 2 to 6 were already handled by the table, and other codes leave the
    // horizontal alignment as it was.
    if (verticalText == 1) {
        SetProperty(QStringLiteral("Orientation"), QStringLiteral("90"));
        if (horizontal == 7)
            SetIntProperty(QStringLiteral("HorizontalAlignment"), -4108);
    } else if (horizontal == 7) {
        SetIntProperty(QStringLiteral("HorizontalAlignment"), 7);
    }
    // Wrapping is queued in both states, so a false value switches off a wrap set earlier. A
    // vertical code other than 1 and 2 queues nothing.
    SetProperty(QStringLiteral("WrapText"), wrap ? QStringLiteral("1") : QStringLiteral("0"));
    if (vertical == 1)
        SetIntProperty(QStringLiteral("VerticalAlignment"), -4160);
    else if (vertical == 2)
        SetIntProperty(QStringLiteral("VerticalAlignment"), -4108);
}

void TOleSheet::HighlightRange()
{
    SetIntProperty(QStringLiteral("Color"), HighlightColor);
}

void TOleSheet::SetNumberFormat(const QString& format)
{
    // A report sends the same few formats cell after cell.
    if (format == m_formatOf && ThousandsSeparator == m_formatSeparators[0] &&
        DecimalSeparator == m_formatSeparators[1] && ListSeparator == m_formatSeparators[2]) {
        SetProperty(QStringLiteral("NumberFormat"), m_format);
        return;
    }
    m_formatOf = format;
    // All three separators belong to the key, since the localized text is built from them; a
    // change of any one makes the kept text stale.
    m_formatSeparators = {ThousandsSeparator, DecimalSeparator, ListSeparator};
    m_format = LocalizedNumberFormat(format);
    SetProperty(QStringLiteral("NumberFormat"), m_format);
}

// Localizes the sections of a format one by one, because each has its own decimal point and its
// own tail. At most two separators split the text; the third section takes all that follows,
// further separators included.
QString TOleSheet::LocalizedNumberFormat(const QString& format) const
{
    const QChar separator = ListSeparator.at(0);
    const qsizetype first = format.indexOf(separator);
    if (first < 0)
        return LocalizeNumberFormat(format);
    const qsizetype second = format.indexOf(separator, first + 1);
    QString f = LocalizeNumberFormat(format.left(first)) + ListSeparator;
    if (second < 0) {
        f += LocalizeNumberFormat(format.mid(first + 1));
    } else {
        f += LocalizeNumberFormat(format.mid(first + 1, second - first - 1)) + ListSeparator +
             LocalizeNumberFormat(format.mid(second + 1));
    }
    return f;
}

QString TOleSheet::LocalizeNumberFormat(const QString& section) const
{
    // Positions count from 1, with 0 for none. They come from the untouched section, so a blank
    // put in as thousands separator is not taken for the one before the tail. They fit the changed
    // text as long as ThousandsSeparator is one character.
    const qsizetype p = section.indexOf(QLatin1Char('.')) + 1;
    const qsizetype s = section.lastIndexOf(QLatin1Char(' ')) + 1;
    QString text = section;
    // Commas must go before the decimal separator comes in, or a decimal comma would be replaced
    // as well. With a blank for thousands and a comma for decimals, "#,##0.00 kg" has p = 6 and s
    // = 9 and becomes "# ##0,00" followed by " kg" in double quotes.
    text.replace(QLatin1Char(','), ThousandsSeparator);
    if (p > 0 && p <= text.size() && !DecimalSeparator.isEmpty())
        text[p - 1] = DecimalSeparator.at(0);
    // Text from the last blank on is quoted as literal only when that blank stands after the
    // point; a section without a point has p = 0 and qualifies with any blank.
    if (p < s) {
        const QString tail = text.mid(s - 1);
        text.replace(tail, QLatin1Char('"') + tail + QLatin1Char('"'));
    }
    return text;
}

void TOleSheet::SetAmountFormat()
{
    QString thousands = ThousandsSeparator;
    // A no-break blank is replaced by a plain one in a local copy, so ThousandsSeparator itself
    // keeps its value. With a decimal comma the format becomes "# ##0,00".
    if (thousands.startsWith(QChar(0xA0)))
        thousands[0] = u' ';
    SetProperty(QStringLiteral("NumberFormat"),
                QLatin1Char('#') + thousands + QStringLiteral("##0") + DecimalSeparator + QStringLiteral("00"));
}

void TOleSheet::SetIntegerFormat()
{
    SetProperty(QStringLiteral("NumberFormat"), QStringLiteral("0"));
}
