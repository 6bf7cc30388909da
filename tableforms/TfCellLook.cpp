/*
 * Works out the brush and font colour of a table-form cell; nothing is drawn here. TTfCellLook has
 * two entries that share DataColours. Colour starts from the cell's real colours and lays the
 * read-only colour, the row's condition colours, the red of a negative number and the owner's
 * callbacks over them in that order, a later layer overriding an earlier one. RoleValue starts
 * from the marker kUnchanged and returns just what the data decided. The read-only settings are
 * read at the latest by the first Colour and then kept in the object.
 */
#include "tableforms/TfCellLook.h"

#include "common/MessageBox.h"
#include "common/ConfigAccess.h"
#include "filters/CondGroup.h"
#include "tables/XTable.h"

#include <QDateTime>

namespace {

// No colour chosen: the grid's own stays.
constexpr TTfColor kUnchanged = 0x7F000000u;

const QString kReadOnlyCol = QStringLiteral("cfg_ReadOnlyCol");
// Begins with the Cyrillic "с".
const QString kReadOnlyReg = QStringLiteral("сfg_ReadOnlyReg");

void ReadFromConfig(QString& readOnlyCol, int& readOnlyReg)
{
    ReadConfigString(kReadOnlyCol, readOnlyCol);
    ReadConfigInteger(kReadOnlyReg, readOnlyReg);
}

// The lowest-numbered group of the mask of the wanted kind, or null.
const TCondGroup* FirstGroup(quint16 mask, const TCondGroupOf& groupOf, bool font)
{
    if (!groupOf)
        return nullptr;
    for (int n = 0; n < 16; ++n) {
        // Group 0 sits in the highest bit: the mask 0x4001 has bits 14 and 0 set, so group 1 is
        // tried first and group 15 after it.
        if (!(mask & (1u << (15 - n))))
            continue;
        // A set bit is not enough: a missing group or one of the other kind is passed over and the
        // search goes on.
        const TCondGroup* group = groupOf(n);
        if (group && group->TextColor == font)
            return group;
    }
    return nullptr;
}

quint16 MaskOf(const TDataSet* dataSet, int row, const char* name)
{
    // A data set without the column, or a value that is no number, gives 0, which selects no
    // group.
    const TField* field = dataSet->FindField(QLatin1String(name));
    return field ? quint16(dataSet->ViewValue(row, field).toInt()) : 0;
}

}  // namespace

void ChooseCondRowColors(quint16 userMask, quint16 formMask, const TCondGroupOf& userGroup,
                         const TCondGroupOf& formGroup, TTfCellColors& colors)
{
    const TCondGroup* background = FirstGroup(userMask, userGroup, false);
    if (!background)
        background = FirstGroup(formMask, formGroup, false);
    const TCondGroup* font = FirstGroup(userMask, userGroup, true);
    if (!font)
        font = FirstGroup(formMask, formGroup, true);
    // The colours the row would get, the cell's own where no group chose.
    const TTfColor brush = background ? background->Color : colors.Brush;
    const TTfColor text = font ? font->Color : colors.Font;
    // Compared before anything is written, so the choices are applied together or not at all. A
    // navy background (0x800000) for a cell whose font is already navy is dropped, too, even if no
    // font group matched.
    if (brush == text)
        return;
    if (background)
        colors.Brush = background->Color;
    if (font)
        colors.Font = font->Color;
}

bool PaintCondRowColors(TTfCellColors& colors, TDataSet* dataSet, int row)
{
    const auto* table = dynamic_cast<const TXTable*>(dataSet);
    if (!table || !table->ColorGroupsUsed)
        return false;
    ChooseCondRowColors(
        MaskOf(table, row, "X_CalcCondDraw"), MaskOf(table, row, "X_CalcCondDrawT"),
        [table](int n) -> const TCondGroup* { return table->GetColorGroup(n); },
        [table](int n) -> const TCondGroup* { return table->GetFormColorGroup(n); }, colors);
    // True means that the conditions were consulted, even if no group matched and the colours are
    // as before.
    return true;
}

bool IsNegativeCell(const TField* field, const QVariant& value)
{
    if (!field || !value.isValid() || value.isNull())
        return false;
    switch (field->DataType()) {
    case ftString:
    case ftBoolean:
    case ftBlob:
    case ftMemo:
    case ftUnknown: return false;
    case ftDate:
    case ftTime:
    case ftDateTime: {
        // Dates count by their day number: before 30.12.1899 is below 0.
        const QDateTime at = value.toDateTime();
        // 29.12.1899 is negative, midnight of 30.12.1899 is not, nor is a value that does not
        // convert to a date and time.
        return at.isValid() && at < QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    }
    default: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok && number < 0;
    }
    }
}

bool IsColouredCell(const TTfCellState& state)
{
    if (state.RowBookmarked)
        return false;
    // With the focus in the grid just the focused cell keeps the selection colours; other selected
    // cells are coloured.
    if (state.GridFocused)
        return !state.FocusedCell;
    return !(state.SelectedCell && state.AlwaysShowSelection);
}

void TTfCellLook::Init()
{
    OnBackground = nullptr;
    OnFont = nullptr;
    OnRow = nullptr;
    // Makes the next EnsureSettings read the settings again. ReadSettings is not cleared here, so
    // an owner's own reader stays.
    ReadOnlyColoring = -1;
    ReadOnlyColor = clTfWindow;
}

void TTfCellLook::EnsureSettings()
{
    if (ReadOnlyColoring >= 0)
        return;
    // Set before the read: if that throws, colouring stays off and later cells do not repeat the
    // read and its message.
    ReadOnlyColoring = 0;
    try {
        QString text;
        int coloring = 0;
        if (ReadSettings)
            ReadSettings(text, coloring);
        else
            ReadFromConfig(text, coloring);
        // A text that is no colour number leaves ReadOnlyColor as it was, while the colouring
        // value is still taken.
        TfColorFromDigits(text, ReadOnlyColor);
        ReadOnlyColoring = coloring;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}

void TTfCellLook::DataColours(TDataSet* dataSet, int row, const TField* field, TTfCellColors& colors) const
{
    if (OnRow)
        OnRow(colors, dataSet, row);
    // Comes after the row callback, so the red wins over a condition's font colour.
    if (field && IsNegativeCell(field, dataSet->ViewValue(row, field)))
        colors.Font = clTfRed;
}

QVariant TTfCellLook::RoleValue(TDataSet* dataSet, int row, const TField* field, int role) const
{
    if (!dataSet || !dataSet->Active() || (role != Qt::BackgroundRole && role != Qt::ForegroundRole))
        return {};
    // A lone group colour is compared with the marker here, not with a colour on the screen;
    // Colour makes that comparison with the real ones.
    TTfCellColors colors{kUnchanged, kUnchanged};
    DataColours(dataSet, row, field, colors);
    const TTfColor color = role == Qt::BackgroundRole ? colors.Brush : colors.Font;
    return color == kUnchanged ? QVariant() : QVariant(uint(color));
}

void TTfCellLook::Colour(TDataSet* dataSet, int row, const TField* field, bool readOnlyColumn,
                         TTfCellColors& colors)
{
    EnsureSettings();
    if (readOnlyColumn && ReadOnlyColoring > 0 && colors.Brush != clTfBtnFace)
        colors.Brush = ReadOnlyColor;
    // The row's colours against the cell's real ones: a group colour equal
    // to the other colour of the cell changes nothing.
    if (dataSet && dataSet->Active())
        DataColours(dataSet, row, field, colors);
    if (OnBackground)
        OnBackground(field, colors.Brush);
    if (OnFont)
        OnFont(field, colors.Font);
}
