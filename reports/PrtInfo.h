#pragma once
// Printer and page settings of one printed output: the printer, its driver
// block, orientation, margins, the fonts of every kind of report text, the
// screen font of the report view and the line options. The record keeps
// itself as the collection "PRINTINFO" of a configuration base.
//
// Font blocks keep the stored layout byte for byte (a LOGFONTA after the
// size in points): stores written by the system's other programs read back
// unchanged.
#include "common/Service.h"
#include "platform/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class QFont;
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
    // Cut to 31 bytes, the rest zeros.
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
// The face, weight, styles and size of a font block as a font; the pixel
// height of the description wins over the points when it is set.
QFont FontFromBlock(const TPrnFontBlock& block, bool usePixelHeight = false);
QFont FontFromLogFont(const TRepLogFont& logFont);
// Windows' rounding of a * b / c; -1 when c is 0.
int32_t MulDiv(int64_t a, int64_t b, int64_t c);

// The application's printer: the printer names, the current printer and its
// device. The system side (which printers exist, which is the default one,
// whether one opens, the printer's own dialog) may be replaced.
class TPrtPrinter {
public:
    TPrtPrinter() = default;
    virtual ~TPrtPrinter();
    TPrtPrinter(const TPrtPrinter&) = delete;
    TPrtPrinter& operator=(const TPrtPrinter&) = delete;

    QStringList Printers;
    int Copies = 1;

    int PrinterIndex() const { return m_index; }
    // -1 chooses the system's default printer; without one the index stays -1.
    void SetPrinterIndex(int index);
    QString CurrentName() const;

    virtual QStringList SystemPrinters() const;
    virtual QString DefaultPrinter() const;
    virtual bool CanOpen(const QString& name) const;
    // The device of the current printer, orientation as asked.
    virtual QPrinter& Device(bool landscape);
    // The printer's own settings window over the orientation; true on OK.
    virtual bool ShowProperties(QWidget* owner, bool& landscape);

protected:
    std::unique_ptr<QPrinter> m_device;

private:
    int m_index = -1;
};

// The application's printer, made over the system's printers on first use.
TPrtPrinter& AppPrinter();
// Puts another printer object in (tests); returns the previous one.
std::unique_ptr<TPrtPrinter> SetAppPrinter(std::unique_ptr<TPrtPrinter> printer);

// The font dialog: starts from the font and answers true with the chosen
// one; printerFonts when the printer's fonts are asked for. The QFontDialog
// is lent at start-up and serves when none is; tests lend their own.
class IFontDialog : public IHook<bool, QWidget* /*owner*/, QFont& /*font*/, bool /*printerFonts*/> {
public:
    static QString ServiceName() { return QStringLiteral("Выбор шрифта"); }
};
IFontDialog& QFontDialogChoice();
// The font dialog over a font block; true with the block changed on OK.
bool ChoosePrnFont(QWidget* owner, QPrinter* printer, TPrnFontBlock& block);

class TPrtInfo {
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
    // What Prepare measured on the printer, in pixels unless said.
    int32_t PrintableWidth = 0;
    int32_t PrintableHeight = 0;
    int32_t PrintableWidthMm = 0;
    int32_t PrintableHeightMm = 0;
    int32_t PhysicalWidth = 0;
    int32_t PhysicalHeight = 0;
    int32_t PhysicalOffsetX = 0;
    int32_t PhysicalOffsetY = 0;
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
