#pragma once
// Display texts of stored property codes, as both trees of the workbench
// show them: the same code reads the same on both sides, and a code outside
// the known set gets the formatter's own "unknown" text.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

QString ControlModeText(std::uint8_t code);
QString LookupSourceText(std::uint8_t code);
QString LookupLinkText(std::int8_t code);
QString LookupFillText(std::uint8_t code);
QString TfColumnKindText(std::uint8_t code);
QString ColumnAlignmentText(std::uint8_t code);
QString AlignmentText(std::uint8_t code);
QString ToolButtonPanelText(std::int32_t code);
QString ElementTypeText(std::uint16_t code);
QString ReportSourceText(std::uint8_t code);
QString ReportKindText(std::uint8_t code);
QString ReportAlignmentText(std::uint8_t code);
QString ReportColumnSourceText(std::uint8_t code);
QString RepeatedValuesText(std::uint8_t code);
QString ReportParamTypeText(std::int8_t code);
QString BandKindText(std::uint8_t code);
QString BandElementSourceText(std::uint8_t code);
QString TotalModeText(std::int8_t code);
QString TreeModeText(std::uint8_t code);
QString FilterModeText(std::int32_t code);
QString FieldTypeText(std::int8_t code);
QString InheritanceText(std::int32_t code);
QString PostingModeText(std::uint8_t code);
QString TextAlignmentText(std::int32_t code);
QString ParamTypeText(std::int32_t code);
QString ActionRunModeText(std::uint8_t code);
QString ColumnHeadersModeText(std::uint8_t code);
QString RefreshModeText(std::int32_t code);
// What a preparatory or final action does when the user changes.
QString UserChangeModeText(std::int32_t code);

// The parts of a main-menu item that its action text shows.
struct TMenuActionRecord {
    std::uint8_t ActionType = 0;  // 0 system procedure .. 6 add-in
    std::int32_t SystemProcedure = 0;
    QString SystemProcedureName;  // the menu administration's name of it
    QString TableForm, Report, Query, Procedure;
    QString Activator, ActivatorParam;
    QString AddIn, AddInFunction;
    bool HasSubItems = false;
};
QString MenuActionText(const TMenuActionRecord& item);

// One printer font entry: a size and a logical font.
struct TPrinterFontEntry {
    std::int32_t Size = 0;
    std::int32_t Height = 0, Width = 0, Escapement = 0, Orientation = 0, Weight = 0;
    std::uint8_t Italic = 0, Underline = 0, StrikeOut = 0, CharSet = 0;
    std::uint8_t OutPrecision = 0, ClipPrecision = 0, Quality = 0, PitchAndFamily = 0;
    QString FaceName;  // at most 32 characters
};
using TPrinterFonts = std::array<TPrinterFontEntry, 22>;
QString FontText(const TPrinterFontEntry& font);
QString PrinterFontsText(const TPrinterFonts& fonts);

QString BpBindingText(const QString& procedure, std::int32_t errorMode);
QString ColorRgbText(std::uint32_t color);
QString ElementModeText(std::int32_t mode);
QString PairListText(const QStringList& pairs);
QString CalcListText(const QStringList& triples);
QString ControlSourceText(const QString& source, std::uint8_t controlKind);
QString ButtonActionText(std::int32_t action, const QString& actionText);
QString WordVersionText(const QString& document, std::int32_t version);
// The common places: the standard check of a validation action, the value
// kind of a base, and the special property of a place.
QString StandardCheckText(std::int32_t mode);
QString ValueKindText(std::uint16_t kind);
QString SpecialPropertyText(std::int32_t value);
