#pragma once
// Printer and page settings of one printed output: the printer, its driver
// block, orientation, margins, the fonts of every kind of report text, the
// screen font of the report view and the line options. The record keeps
// itself as the collection "PRINTINFO" of a configuration base.
//
// Font blocks keep the stored layout byte for byte (a LOGFONTA after the
// size in points): stores written by the system's other programs read back
// unchanged.
//
// The logic keeps plain data: the machine's printers, their paper and the
// size of a font on them are asked of the printer service, which the window
// library answers with the system's printers.
#include "common/Service.h"
#include "platform/Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

class QPrinter;
class QWidget;
class TCustomConfigBase;

static_assert(std::endian::native == std::endian::little, "the stored font blocks are little-endian");

// The font description of the stored blocks (a Windows LOGFONTA, 60 bytes).
struct TRepLogFont {
    int32_t Height = 0;
    int32_t Width = 0;
    int32_t Escapement = 0;
    int32_t Orientation = 0;
    int32_t Weight = 0;
    uint8_t Italic = 0;
    uint8_t Underline = 0;
    uint8_t StrikeOut = 0;
    uint8_t CharSet = 0;
    uint8_t OutPrecision = 0;
    uint8_t ClipPrecision = 0;
    uint8_t Quality = 0;
    uint8_t PitchAndFamily = 0;
    char FaceName[32] = {};  // code page 1251, zero-terminated

    QString Face() const;
    // Cut to 31 bytes, the rest zeros; a character code page 1251 lacks as
    // its nearest one. One with no nearest character raises Exception and
    // leaves the face as it was.
    void SetFace(const QString& face);
};
static_assert(sizeof(TRepLogFont) == 60 && offsetof(TRepLogFont, Italic) == 20 &&
              offsetof(TRepLogFont, FaceName) == 28);

// A font block: the size in points and the font description (64 bytes).
struct TPrnFontBlock {
    int32_t Size = 0;
    TRepLogFont LogFont;
};
static_assert(sizeof(TPrnFontBlock) == 64);

// The kinds of report text, each with a printer font of its own.
enum TPrFontType : uint8_t {
    pftData = 0,            // "Данные"
    pftColumnHeads = 1,     // "Заголовки колонок"
    pftReportHeader = 2,    // "Шапка отчета"
    pftPageTitle = 3,       // "Заголовок страницы"
    pftPageFooter = 4,      // "Подвал страницы"
    pftReportFooter = 5,    // "Подвал отчета"
    pftTotals = 6,          // "Полосы итогов"
    pftColumnHeadsTurned = 7,
    pftTotalsBold = 8,      // 8..14: total bands by bold + 2 italic + 4 underline
    pftDataBold = 15,       // 15..21: data the same way
    pftLast = 21,
};
constexpr int PrnFontCount = 22;
// Types 0..6 follow the user's choice and are stored; the rest derive from them.
constexpr int PrnStoredFontCount = 7;

// One printer font entry (80 bytes as stored).
struct TPrnFont {
    TPrnFontBlock Font;
    uint8_t Type = 0;
    uint8_t Padding[3] = {};
    int32_t CharHeight = 0;  // in printer pixels, from Prepare
    int32_t DigitWidth = 0;  // width of "0" in printer pixels
    int32_t TextHeight = 0;  // text-metric height in printer pixels

    // The font block and the three measured values; the type stays.
    void AssignFont(const TPrnFont& source);
};
static_assert(sizeof(TPrnFont) == 80 && offsetof(TPrnFont, Type) == 64 && offsetof(TPrnFont, CharHeight) == 68);

// The 22 printer fonts in type order.
class TPrnFonts {
public:
    TPrnFonts();

    // The entry of a font type; "TPrnFonts[TPrFontType]: invalid index" when none carries it.
    TPrnFont& GetByType(int type);
    const TPrnFont& GetByType(int type) const;
    // The entry at 0..21; "TPrnFonts[int]: invalid index" otherwise.
    TPrnFont& GetItem(int index);
    const TPrnFont& GetItem(int index) const;
    void Assign(const TPrnFonts& source) { m_items = source.m_items; }

    // Types 7..21 again from types 0, 1 and 6.
    void DeriveFonts();
    // The stored form of types 0..6 (560 bytes) and its reading.
    QByteArray StoredBytes() const;
    void SetStoredBytes(const QByteArray& bytes);

private:
    std::array<TPrnFont, PrnFontCount> m_items;
};

// The regular and bold report font ("Arial", 10 points, Cyrillic).
TPrnFontBlock DefaultPrnFont(bool bold);
// Windows' rounding of a * b / c; -1 when c is 0.
int32_t MulDiv(int64_t a, int64_t b, int64_t c);

// A printer's paper in one orientation, in the printer's pixels unless said.
struct TPrinterPage {
    int32_t PrintableWidth = 0;
    int32_t PrintableHeight = 0;
    int32_t PrintableWidthMm = 0;
    int32_t PrintableHeightMm = 0;
    int32_t PhysicalWidth = 0;
    int32_t PhysicalHeight = 0;
    int32_t PhysicalOffsetX = 0;
    int32_t PhysicalOffsetY = 0;
};

// A font drawn on a printer, in the printer's pixels.
struct TPrinterFontSize {
    int32_t DigitWidth = 0;  // width of "0"
    int32_t TextHeight = 0;  // text-metric height
};

// A paper as a printer driver lists it: name, code and size in tenths of a
// millimetre.
struct TPrinterPaper {
    QString Name;
    int16_t Code = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// The machine's printers. The window library lends the system's; a run
// without it has no printer: none is listed or opens, nothing is measured
// and no settings window comes up.
class IPrinterSystem {
public:
    static QString ServiceName() { return QStringLiteral("Принтеры"); }
    static constexpr bool Optional = true;
    virtual ~IPrinterSystem() = default;

    virtual QStringList Printers() = 0;
    // Empty when the system has no default printer.
    virtual QString DefaultPrinter() = 0;
    virtual bool CanOpen(const QString& name) = 0;
    // The printer set up for a job: orientation and copies.
    virtual TPrinterPage Page(const QString& name, bool landscape, int copies) = 0;
    // The font's pixel height is the description's height.
    virtual TPrinterFontSize MeasureFont(const QString& name, bool landscape, const TPrnFontBlock& font) = 0;
    // The printer's own settings window over the orientation; true on OK.
    virtual bool ShowProperties(QWidget* owner, const QString& name, bool& landscape) = 0;
    // The driver's papers of a printer, in the driver's order.
    virtual QList<TPrinterPaper> Papers(const QString&) { return {}; }
    // Points a printer object at the named printer.
    virtual void OpenDevice(const QString&, QPrinter&) {}
};

// The application's printer: the printer names and the current printer.
class TPrtPrinter {
public:
    QStringList Printers;
    int Copies = 1;

    int PrinterIndex() const { return m_index; }
    // -1 chooses the system's default printer; without one the index stays -1.
    void SetPrinterIndex(int index);
    QString CurrentName() const;

    // The system's side, from the printer service.
    QStringList SystemPrinters() const;
    QString DefaultPrinter() const;
    bool CanOpen(const QString& name) const;
    bool ShowProperties(QWidget* owner, bool& landscape);

private:
    int m_index = -1;
};

// The application's printer, made over the system's printers on first use.
TPrtPrinter& AppPrinter();
// Puts another printer object in (none: made again on next use); returns
// the previous one.
std::unique_ptr<TPrtPrinter> SetAppPrinter(std::unique_ptr<TPrtPrinter> printer);

// The page fields are what Prepare measured on the printer.
class TPrtInfo : public TPrinterPage {
public:
    TPrtInfo();
    virtual ~TPrtInfo();
    TPrtInfo(const TPrtInfo&) = delete;
    TPrtInfo& operator=(const TPrtInfo&) = delete;

    // The printer driver's own block, kept as read: it belongs to the
    // Windows programs that share the store.
    QByteArray DriverBlock;
    QString DeviceName;
    bool PrinterValid = false;
    // 0 headings on every page; 1 headings and column numbers on every page;
    // 2 both on page 1, then only the numbers.
    uint8_t HeadingMode = 1;
    bool VerticalLines = true;
    bool HorizontalLines = false;
    bool HeaderLines = true;
    QString PrinterName;
    TPrnFonts Fonts;
    TPrnFontBlock ScreenFont;
    int32_t LeftMargin = 5;  // millimetres
    int32_t RightMargin = 5;
    int32_t TopMargin = 5;
    int32_t BottomMargin = 5;
    int32_t Landscape = 0;
    double LineInterval = 1.0;
    int32_t Copies = 1;
    TPrtPrinter* Printer;
    bool PreviewFlag = false;
    // Where Save writes: a store and a part name or backslash path in it.
    QString SettingsFile;
    QString SettingsPath;
    bool KeepGroups = false;

    void Assign(const TPrtInfo& source);
    bool GetColumnNumbers() const { return HeadingMode != 0; }

    // Reads "PRINTINFO" under the part (-1: the root); false when absent.
    bool LoadFromBase(TCustomConfigBase& base, int part);
    void SaveToBase(TCustomConfigBase& base, int part);
    // The user's defaults from "CONFIG.DAT".
    void LoadDefaults();
    // Writes to the settings file and path; failures are shown.
    void Save();

    bool SelectPrinter(bool exactOnly);
    void UpdateDevMode();
    bool PrinterProperties(QWidget* owner);
    // Sets the printer up and measures every font on it.
    void Prepare();
    void SetPreviewFlag() { PreviewFlag = true; }

private:
    void RefreshPrinters();
};
