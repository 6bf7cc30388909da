/*
 * Keeps a workbook in memory as sheets of sparse rows whose cells hold a value and the number of a
 * style. Styles and texts are stored once in tables of the workbook, and cells refer to them by
 * index, so formatting a cell means swapping one style number for another. Address lists are first
 * parsed into areas; the worksheet then walks each area, creates the cells it lacks and changes
 * their style or stores a value. A format should be set before the value, because the style a cell
 * already has decides whether a typed text becomes a number.
 */
#include "exchange/SheetModel.h"

#include "common/SysUtils.h"
#include "exchange/XLExport.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// The cell of an address: column letters, then the row number.
bool ReadCell(QStringView text, int& row, int& col)
{
    qsizetype i = 0;
    col = 0;
    while (i < text.size() && text[i] >= u'A' && text[i] <= u'Z') {
        col = col * 26 + (text[i].unicode() - u'A' + 1);
        // The limits are tested after every letter and digit, which also keeps a long run of them
        // from overflowing the int.
        if (col > XlsxColumns)
            return false;
        ++i;
    }
    // Letters and digits must both be present, so "AB" and "12" are refused; "A0" fails at the end
    // because rows count from 1.
    if (i == 0 || i == text.size())
        return false;
    row = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        row = row * 10 + (text[i].unicode() - u'0');
        if (row > XlsxRows)
            return false;
    }
    return row >= 1;
}

// A text typed into a cell that reads as a number in the program's own
// notation: sign, digits (groups may be parted by blanks or the thousands
// separator) and one decimal separator.
bool ReadTypedNumber(const QString& text, double& value)
{
    const TFormatSettings& fs = FormatSettings();
    QByteArray plain;
    plain.reserve(text.size());
    bool digits = false, point = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            plain.append(char(c.unicode()));
            digits = true;
        } else if ((c == u'-' || c == u'+') && plain.isEmpty()) {
            plain.append(char(c.unicode()));
        } else if (c == fs.DecimalSeparator && !point) {
            plain.append('.');
            // A group separator is dropped only between digits and before the decimal separator.
            // The length of the groups is not checked, so "12 34" reads as 1234.
            point = true;
        } else if ((c == u' ' || c == fs.ThousandSeparator || c == QChar(0xA0)) && digits && !point &&
                   i + 1 < text.size() && text[i + 1].isDigit()) {
            continue;
        } else {
            return false;
        }
    }
    // A lone sign or decimal separator has no digit and stays text. A number too large for a
    // double is refused below.
    if (!digits)
        return false;
    bool ok = false;
    value = plain.toDouble(&ok);
    return ok && std::isfinite(value);
}

// Mixes the fields of a style into one number for the index of InternStyle. Two different styles
// may share a hash, which InternStyle settles by comparing them; equal styles must give the same
// hash, so only fields that take part in the comparison may be mixed in.
uint64_t HashStyle(const TCellStyle& s)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    };
    uint32_t borders = 0;
    std::memcpy(&borders, s.Border, 4);
    mix(borders);
    // Each field is cast to the unsigned type of its own width before it is widened. Without that
    // a negative value, such as a rotation of -90, would fill the higher bits and cover its
    // neighbours.
    mix(uint64_t(uint8_t(s.Bold)) | uint64_t(uint8_t(s.Italic)) << 8 | uint64_t(uint8_t(s.Underline)) << 16 |
        uint64_t(uint8_t(s.Wrap)) << 24 | uint64_t(uint16_t(s.Rotation)) << 32);
    mix(uint64_t(uint16_t(s.HorizontalAlignment)) | uint64_t(uint16_t(s.VerticalAlignment)) << 16 |
        uint64_t(uint32_t(s.Color)) << 32);
    mix(uint64_t(s.FontName) | uint64_t(s.NumberFormat) << 32);
    mix(std::hash<double>()(s.FontSize));
    return h;
}

const QString TextFormat = QStringLiteral("@");

}  // namespace

QString ShownDateFormat(bool withTime)
{
    return withTime ? QStringLiteral("[$-419]dd.mm.yyyy hh:mm:ss") : QStringLiteral("[$-419]dd.mm.yyyy");
}

// Turns the program's date format into the sheet's notation: n becomes m, z becomes 0, and single
// quotes become double ones, so "hh:nn" gives "hh:mm". Quoted text is copied without these
// changes, which is why the open quote is remembered and only the same character closes it.
QString SheetDateFormat(const QString& format)
{
    QString out;
    out.reserve(format.size() + 2);
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
                out += u'"';
            } else {
                // A double quote inside single ones stands between two
                // quoted texts, escaped.
                if (c == u'"')
                    out += QStringLiteral("\"\\\"\"");
                else
                    out += c;
            }
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            out += u'"';
        } else if (c == u'n' || c == u'N') {
            out += u'm';
        } else if (c == u'z' || c == u'Z') {
            out += u'0';
        } else {
            out += c;
        }
    }
    // An open quote ends with the text, as it does in the program.
    if (!quote.isNull())
        out += u'"';
    return out;
}

// Turns "A1:B2;C3" into areas and throws on the first piece that is not an address. A single cell
// becomes an area of one row and one column. Corners may come in any order, as "B1:A1" is turned
// into A1:B1, so each area returned has its first corner at the top left.
TSheetAreas ParseRangeList(QStringView addresses, QChar separator)
{
    TSheetAreas areas;
    qsizetype start = 0;
    while (start <= addresses.size()) {
        qsizetype end = addresses.indexOf(separator, start);
        if (end < 0)
            end = addresses.size();
        const QStringView piece = addresses.mid(start, end - start);
        start = end + 1;
        // One closing separator is allowed: in "A1;" the last piece is empty and is skipped
        // because an area was already read. An empty list or an empty piece in the middle goes on
        // to ReadCell and throws.
        if (piece.isEmpty() && end == addresses.size() && !areas.empty())
            break;
        const qsizetype colon = piece.indexOf(u':');
        TSheetArea a;
        const bool ok = colon < 0 ? ReadCell(piece, a.Row1, a.Col1)
                                  : ReadCell(piece.left(colon), a.Row1, a.Col1) &&
                                        ReadCell(piece.mid(colon + 1), a.Row2, a.Col2);
        if (!ok)
            throw Exception(QStringLiteral("Неверный адрес диапазона ячеек: \"%1\"").arg(addresses));
        if (colon < 0) {
            a.Row2 = a.Row1;
            a.Col2 = a.Col1;
        }
        if (a.Row1 > a.Row2)
            std::swap(a.Row1, a.Row2);
        if (a.Col1 > a.Col2)
            std::swap(a.Col1, a.Col2);
        areas.push_back(a);
    }
    return areas;
}

// Two numberings lead to the same edge, 0 left, 1 right, 2 top, 3 bottom. The result doubles as
// the offset from the BorderLeft property; -1 marks an unknown index, which the caller has to rule
// out before using it so.
int BorderEdgeOfIndex(int index)
{
    switch (index) {
    case 7:
    case -4131:
        return 0;
    case 10:
    case -4152:
        return 1;
    case 8:
    case -4160:
        return 2;
    case 9:
    case -4107:
        return 3;
    default:
        return -1;
    }
}

// Unknown weights give bwNone, which SendBorder takes as a reason to throw.
TBorderWeight BorderWeightOf(int weight)
{
    switch (weight) {
    case 1:
        return bwHairline;
    case 2:
        return bwThin;
    case -4138:
        return bwMedium;
    case 4:
        return bwThick;
    default:
        return bwNone;
    }
}

// --- workbook ---

TWorkbookModel::TWorkbookModel()
{
    // Index 0 is reserved in both tables: style 0 is the default style and text 0 the empty text.
    // Store relies on it when it takes a number format of 0 as no format set.
    m_styles.emplace_back();
    m_styleIndex[HashStyle(m_styles[0])].push_back(0);
    m_texts.emplace_back();
    m_textIndex.insert(QString(), 0);
}

// Numbers the sheet one above the highest existing "Sheet" name and not by their count, so Sheet1
// and Sheet3 are followed by Sheet4 and no name repeats. Names such as "SheetData" are passed
// over. The new sheet refers to this workbook and is not added to Sheets here.
std::shared_ptr<TWorksheetModel> TWorkbookModel::NewSheet()
{
    int highest = 0;
    for (const auto& s : Sheets) {
        if (s->Name.startsWith(QLatin1String("Sheet"))) {
            bool ok = false;
            const int n = s->Name.mid(5).toInt(&ok);
            if (ok)
                highest = std::max(highest, n);
        }
    }
    return std::make_shared<TWorksheetModel>(*this, QStringLiteral("Sheet%1").arg(highest + 1));
}

// Gives equal texts the same index. Indexes are positions in m_texts and are kept by cells and
// styles, so entries must not be moved or removed.
uint32_t TWorkbookModel::InternText(const QString& text)
{
    const auto it = m_textIndex.constFind(text);
    if (it != m_textIndex.constEnd())
        return *it;
    const auto index = uint32_t(m_texts.size());
    m_texts.push_back(text);
    m_textIndex.insert(text, index);
    return index;
}

uint32_t TWorkbookModel::InternStyle(const TCellStyle& style)
{
    std::vector<uint32_t>& bucket = m_styleIndex[HashStyle(style)];
    // The bucket holds all styles with this hash, and the comparison picks the equal one. Equal
    // styles therefore share one index, and styles can be compared by number.
    for (uint32_t i : bucket)
        if (m_styles[i] == style)
            return i;
    const auto index = uint32_t(m_styles.size());
    m_styles.push_back(style);
    bucket.push_back(index);
    return index;
}

// Returns the number of the style that equals the given one but for a single property. The stored
// style is not altered, since other cells may use it. Results are remembered, so repeating a
// change on the same style costs a lookup and not a new comparison of styles.
uint32_t TWorkbookModel::ChangeStyle(uint32_t style, TCellProperty property, int64_t value)
{
    // The property takes the upper 16 bits and the value the lower 48. This key is then swapped
    // for a small running id, so that style and change fit together in 64 bits: style 3 with
    // change 5 is 3 << 32 | 5.
    const uint64_t changeKey = uint64_t(property) << 48 | (uint64_t(value) & 0xFFFFFFFFFFFFull);
    auto [idIt, idNew] = m_changeIds.try_emplace(changeKey, uint32_t(m_changeIds.size()));
    const uint64_t key = uint64_t(style) << 32 | idIt->second;
    // A change seen for the first time cannot have a remembered result for any style, so the
    // second lookup is skipped.
    if (!idNew) {
        const auto found = m_changes.find(key);
        if (found != m_changes.end())
            return found->second;
    }
    TCellStyle s = m_styles[style];
    switch (property) {
    case TCellProperty::BorderLeft:
    case TCellProperty::BorderRight:
    case TCellProperty::BorderTop:
    case TCellProperty::BorderBottom:
        s.Border[int(property) - int(TCellProperty::BorderLeft)] = int8_t(value);
        break;
    case TCellProperty::Color:
        s.Color = int32_t(value);
        break;
    case TCellProperty::FontName:
        s.FontName = uint32_t(value);
        break;
    case TCellProperty::FontSize:
        // The value arrives in hundredths, as SetFontSize passes it: 1050 is a size of 10.5.
        s.FontSize = double(value) / 100.0;
        break;
    case TCellProperty::Bold:
        s.Bold = int8_t(value);
        break;
    case TCellProperty::Italic:
        s.Italic = int8_t(value);
        break;
    case TCellProperty::Underline:
        s.Underline = int8_t(value);
        break;
    case TCellProperty::Rotation:
        s.Rotation = int16_t(value);
        break;
    case TCellProperty::HorizontalAlignment:
        s.HorizontalAlignment = int16_t(value);
        break;
    case TCellProperty::VerticalAlignment:
        s.VerticalAlignment = int16_t(value);
        break;
    case TCellProperty::Wrap:
        s.Wrap = int8_t(value);
        break;
    case TCellProperty::NumberFormat:
        s.NumberFormat = uint32_t(value);
        break;
    }
    const uint32_t result = InternStyle(s);
    m_changes.emplace(key, result);
    return result;
}

// --- worksheet ---

const TSheetCell* TWorksheetModel::FindCell(int row, int col) const
{
    if (row < 1 || row > int(m_rows.size()))
        return nullptr;
    const auto& cells = m_rows[row - 1].Cells;
    const auto it = std::lower_bound(cells.begin(), cells.end(), col,
                                     [](const TSheetCell& c, int v) { return c.Col < v; });
    return it != cells.end() && it->Col == col ? &*it : nullptr;
}

// Calls f for each cell of the area in order and creates the missing ones, so even pure formatting
// fills the area with cells. Parts beyond the sheet's limits are cut off, but an area starting
// before row or column 1 throws. The callback must not add rows or cells, since a row reference
// and an iterator are held while it runs.
template <class F>
void TWorksheetModel::ForEachCell(const TSheetArea& area, F&& f)
{
    if (area.Row1 < 1 || area.Col1 < 1)
        throw Exception(QStringLiteral("Не выбран диапазон ячеек листа Excel"));
    const int lastRow = std::min(area.Row2, XlsxRows);
    const int lastCol = std::min(area.Col2, XlsxColumns);
    if (lastRow > int(m_rows.size()))
        m_rows.resize(lastRow);
    for (int r = area.Row1; r <= lastRow; ++r) {
        auto& cells = m_rows[r - 1].Cells;
        // A new row is most likely as wide as the one above it.
        if (cells.empty())
            cells.reserve(std::max<size_t>(size_t(lastCol - area.Col1 + 1), r > 1 ? m_rows[r - 2].Cells.size() : 0));
        auto it = std::lower_bound(cells.begin(), cells.end(), area.Col1,
                                   [](const TSheetCell& c, int v) { return c.Col < v; });
        for (int c = area.Col1; c <= lastCol; ++c) {
            // The iterator stands at the first cell whose column is not below c, so a new cell
            // inserted there keeps the row sorted. The insertion may move the cells, so the
            // iterator it returns has to replace the old one.
            if (it == cells.end() || it->Col != c) {
                it = cells.emplace(it);
                it->Col = c;
            }
            f(*it);
            ++it;
        }
    }
}

void TWorksheetModel::SetProperty(const TSheetAreas& areas, TCellProperty property, int value)
{
    TWorkbookModel& book = *m_book;
    // The cells of a row take turns among a few styles (one per column
    // type): the last few changes are kept at hand, so that a pass over a
    // large area does not ask the workbook's tables cell by cell.
    constexpr int Kept = 8;
    // The kept pairs hold for this call only, because property and value stay the same throughout
    // it. They form a ring: after eight entries next returns to 0 and the oldest pair is
    // overwritten.
    uint32_t from[Kept], to[Kept];
    int kept = 0, next = 0;
    for (const TSheetArea& area : areas)
        ForEachCell(area, [&](TSheetCell& cell) {
            const uint32_t style = cell.Style;
            for (int i = 0; i < kept; ++i)
                if (from[i] == style) {
                    cell.Style = to[i];
                    return;
                }
            const uint32_t changed = book.ChangeStyle(style, property, value);
            from[next] = style;
            to[next] = changed;
            next = (next + 1) % Kept;
            kept = std::min(kept + 1, Kept);
            cell.Style = changed;
        });
}

// The text is stored once in the workbook and its index becomes the property's value, so only
// properties that hold a text index belong here.
void TWorksheetModel::SetTextProperty(const TSheetAreas& areas, TCellProperty property, const QString& value)
{
    SetProperty(areas, property, int(m_book->InternText(value)));
}

void TWorksheetModel::SetFontSize(const TSheetAreas& areas, double size)
{
    // Sizes travel as whole hundredths, because property values are integers: 10.5 becomes 1050
    // and ChangeStyle divides it again.
    SetProperty(areas, TCellProperty::FontSize, int(std::lround(size * 100)));
}

// Puts a value into a cell and keeps its style, except that a date may bring its own number
// format. An empty value or an empty text only marks the cell as empty.
void TWorksheetModel::Store(TSheetCell& cell, const TSheetValue& value)
{
    switch (value.Kind) {
    case TCellKind::Empty:
        cell.Kind = TCellKind::Empty;
        return;
    case TCellKind::Date:
        // A date gets a format only when the cell has none, so one set earlier survives. The
        // fraction decides on the time part: 45000.5 is shown with time, 45000 without. It then
        // goes on to be stored as a number.
        if (m_book->Style(cell.Style).NumberFormat == 0 && std::isfinite(value.Number))
            cell.Style = m_book->ChangeStyle(cell.Style, TCellProperty::NumberFormat,
                                             m_book->InternText(ShownDateFormat(value.Number != std::floor(value.Number))));
        [[fallthrough]];
    case TCellKind::Number:
        cell.Kind = value.Kind;
        cell.Number = value.Number;
        return;
    case TCellKind::Text:
        break;
    }
    if (value.Text.isEmpty()) {
        cell.Kind = TCellKind::Empty;
        return;
    }
    const TWorkbookModel& book = *m_book;
    const uint32_t format = book.Style(cell.Style).NumberFormat;
    double number = 0;
    // A text that reads as a number is stored as one unless the cell's format is "@". So "007"
    // becomes 7 in an unformatted cell and stays text in one formatted with "@" before the value
    // arrives.
    if ((format == 0 || book.Text(format) != TextFormat) && ReadTypedNumber(value.Text, number)) {
        cell.Kind = TCellKind::Number;
        cell.Number = number;
        return;
    }
    // Excel allows at most 32767 characters in a cell. The test stands before the cell is changed,
    // so a refused text leaves the old value in place.
    if (value.Text.size() > 32767)
        throw Exception(QStringLiteral("Текст длиннее 32767 знаков не помещается в ячейку листа \"%1\"").arg(Name));
    cell.Kind = TCellKind::Text;
    cell.Text = m_book->InternText(value.Text);
}

void TWorksheetModel::SetValue(const TSheetArea& area, const TSheetValue& value)
{
    ForEachCell(area, [&](TSheetCell& cell) { Store(cell, value); });
}

// The values lie row by row, stride apart, and the smaller of area and data sets how much is
// filled. With a stride of 3, the third cell of the second row takes values[1 * 3 + 2]. Walking
// row by row gives the callback the row number, which it needs for the index.
void TWorksheetModel::SetValues(const TSheetArea& area, const TSheetValue* values, int stride, int valueRows)
{
    const int columns = std::min(area.Columns(), stride);
    const int rows = std::min(area.Rows(), valueRows);
    for (int r = 0; r < rows; ++r)
        ForEachCell({area.Row1 + r, area.Col1, area.Row1 + r, area.Col1 + columns - 1},
                    [&](TSheetCell& cell) { Store(cell, values[r * stride + (cell.Col - area.Col1)]); });
}

void TWorksheetModel::SetRowHeight(int row1, int row2, double height)
{
    // Rows beyond the limit throw here, whereas ForEachCell cuts them off.
    if (row1 < 1 || row2 < row1 || row2 > XlsxRows)
        throw Exception(QStringLiteral("Не выбран диапазон ячеек листа Excel"));
    if (row2 > int(m_rows.size()))
        m_rows.resize(row2);
    for (int r = row1; r <= row2; ++r)
        m_rows[r - 1].Height = height;
}

double TWorksheetModel::RowHeight(int row) const
{
    // A height of 0 stands for none of its own, so a missing row and a row without a set height
    // both get DefaultRowHeight.
    const double own = row >= 1 && row <= int(m_rows.size()) ? m_rows[row - 1].Height : 0;
    return own > 0 ? own : DefaultRowHeight;
}

void TWorksheetModel::Clear()
{
    FromFile = false;
    // Swapping with an empty vector gives the memory back, which clearing alone need not do. The
    // rows themselves remain, and with them their heights.
    for (TSheetRow& row : m_rows)
        std::vector<TSheetCell>().swap(row.Cells);
}

int TWorksheetModel::LastRow() const
{
    // Rows at the end may have no cells, for instance when only their height was set, so the
    // search runs backwards to the first row with some. Cells that carry only formatting count
    // too. A sheet without cells gives 1.
    for (int r = int(m_rows.size()); r >= 1; --r)
        if (!m_rows[r - 1].Cells.empty())
            return r;
    return 1;
}

int TWorksheetModel::LastColumn() const
{
    int last = 1;
    for (const TSheetRow& row : m_rows)
        if (!row.Cells.empty())
            last = std::max(last, row.Cells.back().Col);
    return last;
}
