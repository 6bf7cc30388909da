/*
 * Holds a report's print settings, moves them to and from the configuration store, and fits them
 * to a real printer. A TPrtInfo is loaded or assigned first; Prepare then selects the printer,
 * takes over its page measures and scales the fonts to them. Instances share one TPrtPrinter,
 * whose creation, replacement and list growth are guarded by g_printerLock. Only the first fonts
 * of the table are stored, and the rest are derived from them again after each load.
 */
#include "reports/PrtInfo.h"

#include "common/MessageBox.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "configbase/TfLayout.h"
#include "platform/CodePage.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

const QString kPrintInfo = QStringLiteral("PRINTINFO");
// The stored size follows from the memory layout of TPrnFont, so a change to that struct changes
// the store format.
constexpr int kStoredFontBytes = PrnStoredFontCount * static_cast<int>(sizeof(TPrnFont));

TPrnFontBlock MakeBlock(const char* face, int32_t size, int32_t weight, uint8_t charSet)
{
    TPrnFontBlock block;
    block.Size = size;
    block.LogFont.Weight = weight;
    block.LogFont.CharSet = charSet;
    block.LogFont.SetFace(QString::fromLatin1(face));
    return block;
}

std::unique_ptr<TPrtPrinter>& PrinterSlot()
{
    static std::unique_ptr<TPrtPrinter> slot;
    return slot;
}

// Templates are read side by side, and each read refreshes the one printer
// list they share.
std::mutex g_printerLock;

} // namespace

// ---------------------------------------------------------------------------
// Font blocks

QString TRepLogFont::Face() const
{
    // The length is bounded by the array, because a name that fills it has no closing zero.
    return FromCp1251(QByteArrayView(FaceName, static_cast<qsizetype>(strnlen(FaceName, sizeof(FaceName)))));
}

void TRepLogFont::SetFace(const QString& face)
{
    // One byte is held back for the closing zero.
    const TCodePageText converted =
        TextToCodePage(face, TCodePage::Cp1251, static_cast<qsizetype>(sizeof(FaceName)) - 1);
    if (!converted.Complete())
        throw Exception(QStringLiteral("Шрифт: ") + NotInCodePageText(face, converted, TCodePage::Cp1251));
    const QByteArray& bytes = converted.Bytes;
    // The whole field is zeroed first: the block is stored byte for byte, and the tail of a longer
    // former name would be saved with it.
    std::memset(FaceName, 0, sizeof(FaceName));
    std::memcpy(FaceName, bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TPrnFont::AssignFont(const TPrnFont& source)
{
    // Type is left alone, since GetByType finds entries by it and a copied Type would make two
    // entries answer to one number.
    Font = source.Font;
    CharHeight = source.CharHeight;
    DigitWidth = source.DigitWidth;
    TextHeight = source.TextHeight;
}

TPrnFontBlock DefaultPrnFont(bool bold)
{
    return MakeBlock("Arial", 10, bold ? 700 : 400, 204);
}

TPrnFonts::TPrnFonts()
{
    // Of the stored fonts, numbers 1 and 6 are bold by default.
    static constexpr bool bold[PrnStoredFontCount] = {false, true, false, false, false, false, true};
    for (int i = 0; i < PrnFontCount; ++i)
        m_items[static_cast<size_t>(i)].Type = static_cast<uint8_t>(i);
    for (int i = 0; i < PrnStoredFontCount; ++i)
        m_items[static_cast<size_t>(i)].Font = DefaultPrnFont(bold[i]);
    // Has to follow the loop above, as it copies from the stored fonts.
    DeriveFonts();
}

TPrnFont& TPrnFonts::GetByType(int type)
{
    for (TPrnFont& font : m_items)
        if (font.Type == type)
            return font;
    throw Exception(QStringLiteral("TPrnFonts[TPrFontType]: invalid index"));
}

const TPrnFont& TPrnFonts::GetByType(int type) const
{
    // The cast only shares the lookup; the non-const version changes nothing itself.
    return const_cast<TPrnFonts*>(this)->GetByType(type);
}

TPrnFont& TPrnFonts::GetItem(int index)
{
    if (index < 0 || index >= PrnFontCount)
        throw Exception(QStringLiteral("TPrnFonts[int]: invalid index"));
    return m_items[static_cast<size_t>(index)];
}

const TPrnFont& TPrnFonts::GetItem(int index) const
{
    return const_cast<TPrnFonts*>(this)->GetItem(index);
}

void TPrnFonts::DeriveFonts()
{
    auto derive = [this](int type, int source, bool bold, bool italic, bool underline) {
        TPrnFont& target = m_items[static_cast<size_t>(type)];
        target.AssignFont(m_items[static_cast<size_t>(source)]);
        // Styles are only added, never taken away: if the source font is already bold, its italic
        // variant is bold too.
        if (bold)
            target.Font.LogFont.Weight = 700;
        if (italic)
            target.Font.LogFont.Italic = 1;
        if (underline)
            target.Font.LogFont.Underline = 1;
    };
    TPrnFont& turned = m_items[pftColumnHeadsTurned];
    turned.AssignFont(m_items[pftColumnHeads]);
    // Escapement counts tenths of a degree, so 900 is a quarter turn.
    turned.Font.LogFont.Escapement = 900;
    // Styles 1..7: bold + 2 italic + 4 underline.
    for (int s = 1; s <= 7; ++s) {
        // For s = 5 the bits 1 and 4 are set, so entry pftTotalsBold + 4 becomes bold and
        // underlined. The style entries must therefore stay in this order, one after another.
        derive(pftTotalsBold + s - 1, pftTotals, s & 1, s & 2, s & 4);
        derive(pftDataBold + s - 1, pftData, s & 1, s & 2, s & 4);
    }
}

QByteArray TPrnFonts::StoredBytes() const
{
    return QByteArray(reinterpret_cast<const char*>(m_items.data()), kStoredFontBytes);
}

void TPrnFonts::SetStoredBytes(const QByteArray& bytes)
{
    // Longer input is cut and shorter input overwrites only the front of the table. The copied
    // bytes include each entry's Type.
    std::memcpy(static_cast<void*>(m_items.data()), bytes.constData(),
                static_cast<size_t>(std::min<qsizetype>(bytes.size(), kStoredFontBytes)));
    DeriveFonts();
}

int32_t MulDiv(int64_t a, int64_t b, int64_t c)
{
    // -1 stands for a zero divisor and for a result beyond 32 bits, so a true result of -1 cannot
    // be told apart from failure.
    if (c == 0)
        return -1;
    // Halves round away from zero: 5 * 1 / 2 gives 3.
    const double r = std::round(double(a) * double(b) / double(c));
    if (r > INT32_MAX || r < INT32_MIN)
        return -1;
    return static_cast<int32_t>(r);
}

// ---------------------------------------------------------------------------
// The application's printer

void TPrtPrinter::SetPrinterIndex(int index)
{
    // An index out of range asks for the system's default printer; the result is -1 when there is
    // none or the list lacks it.
    if (index < 0 || index >= Printers.size()) {
        const QString def = DefaultPrinter();
        index = -1;
        for (int i = 0; !def.isEmpty() && i < Printers.size(); ++i)
            if (Printers[i].compare(def, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
    }
    m_index = index;
}

QString TPrtPrinter::CurrentName() const
{
    // The index is checked again because Printers can be changed directly, without going through
    // SetPrinterIndex.
    return m_index >= 0 && m_index < Printers.size() ? Printers[m_index] : QString();
}

QStringList TPrtPrinter::SystemPrinters() const
{
    IPrinterSystem* system = TService<IPrinterSystem>::Find();
    return system ? system->Printers() : QStringList();
}

QString TPrtPrinter::DefaultPrinter() const
{
    IPrinterSystem* system = TService<IPrinterSystem>::Find();
    return system ? system->DefaultPrinter() : QString();
}

bool TPrtPrinter::CanOpen(const QString& name) const
{
    IPrinterSystem* system = TService<IPrinterSystem>::Find();
    return system && !name.isEmpty() && system->CanOpen(name);
}

bool TPrtPrinter::ShowProperties(QWidget* owner, bool& landscape)
{
    IPrinterSystem* system = TService<IPrinterSystem>::Find();
    return system && system->ShowProperties(owner, CurrentName(), landscape);
}

TPrtPrinter& AppPrinter()
{
    const std::lock_guard<std::mutex> lock(g_printerLock);
    std::unique_ptr<TPrtPrinter>& slot = PrinterSlot();
    if (!slot) {
        slot = std::make_unique<TPrtPrinter>();
        // The list is filled before the index is set, because the default printer is looked up in
        // it.
        slot->Printers = slot->SystemPrinters();
        slot->SetPrinterIndex(-1);
    }
    return *slot;
}

std::unique_ptr<TPrtPrinter> SetAppPrinter(std::unique_ptr<TPrtPrinter> printer)
{
    const std::lock_guard<std::mutex> lock(g_printerLock);
    // Ownership of the former printer passes to the caller. Existing TPrtInfo objects still point
    // to it, so it has to outlive them.
    std::unique_ptr<TPrtPrinter> old = std::move(PrinterSlot());
    PrinterSlot() = std::move(printer);
    return old;
}

// ---------------------------------------------------------------------------
// The record

TPrtInfo::TPrtInfo()
    : ScreenFont(MakeBlock("MS Sans Serif", 8, 400, 1)),
      Printer(&AppPrinter()),
      SettingsFile(GetConfigDatName())
{
}

TPrtInfo::~TPrtInfo() = default;

void TPrtInfo::Assign(const TPrtInfo& source)
{
    if (&source == this)
        return;
    // PrintableHeight and PrintableHeightMm are not copied here; the target gets its own from
    // Prepare.
    PrinterName = source.PrinterName;
    DriverBlock = source.DriverBlock;
    Fonts.Assign(source.Fonts);
    ScreenFont = source.ScreenFont;
    HeadingMode = source.HeadingMode;
    VerticalLines = source.VerticalLines;
    HorizontalLines = source.HorizontalLines;
    HeaderLines = source.HeaderLines;
    Landscape = source.Landscape;
    LeftMargin = source.LeftMargin;
    RightMargin = source.RightMargin;
    TopMargin = source.TopMargin;
    BottomMargin = source.BottomMargin;
    DeviceName = source.DeviceName;
    PrinterValid = source.PrinterValid;
    Printer = source.Printer;
    SettingsFile = source.SettingsFile;
    SettingsPath = source.SettingsPath;
    KeepGroups = source.KeepGroups;
    LineInterval = source.LineInterval;
    Copies = source.Copies;
}

void TPrtInfo::RefreshPrinters()
{
    try {
        // The printer service is asked before the lock is taken, so the lock covers only the
        // additions. Names are added at the end and none are removed, which keeps an index chosen
        // earlier pointing at the same printer.
        const QStringList system = Printer->SystemPrinters();
        const std::lock_guard<std::mutex> lock(g_printerLock);
        for (const QString& name : system)
            if (!Printer->Printers.contains(name, Qt::CaseInsensitive))
                Printer->Printers << name;
    } catch (const Exception& e) {
        // The error is shown and goes no further, so loading continues with the list as it stands.
        ShowExceptionMessage(&e);
    }
}

bool TPrtInfo::LoadFromBase(TCustomConfigBase& base, int part)
{
    RefreshPrinters();
    TCfgHandle coll(base, base.OpenCollection(part, kPrintInfo, false), true);
    // Without the collection the settings stay as they were, though the printer list has already
    // been refreshed.
    if (!coll.IsValid())
        return false;
    TCfgProps p(base, coll.Get());
    p.Str(1, PrinterName);
    // Cleared first, so that a store without property 2 does not leave the former driver block in
    // place.
    DriverBlock.clear();
    const int driverSize = base.GetBinarySize(coll.Get(), 2);
    if (driverSize > 0) {
        DriverBlock.resize(driverSize);
        if (!base.ReadBinary(coll.Get(), 2, DriverBlock.data(), driverSize))
            DriverBlock.clear();
    }
    // The name has only been read, not matched with a printer; SelectPrinter sets this again.
    PrinterValid = false;
    // A larger block is accepted and only its front read, while a smaller one leaves the current
    // fonts. The screen font below must match in size exactly.
    if (base.GetBinarySize(coll.Get(), 3) >= kStoredFontBytes) {
        QByteArray fonts(kStoredFontBytes, '\0');
        if (base.ReadBinary(coll.Get(), 3, fonts.data(), kStoredFontBytes))
            Fonts.SetStoredBytes(fonts);
    }
    if (base.GetBinarySize(coll.Get(), 4) == static_cast<int>(sizeof(TPrnFontBlock))) {
        // Read into a local block, so a failed read cannot damage ScreenFont.
        TPrnFontBlock block;
        if (base.ReadBinary(coll.Get(), 4, &block, sizeof(block)))
            ScreenFont = block;
    }
    p.ShortByte(5, HeadingMode);
    p.Bool(6, VerticalLines);
    // When this property cannot be read, the value already in the object is replaced by false.
    if (!p.Bool(15, HorizontalLines))
        HorizontalLines = false;
    p.Bool(12, HeaderLines);
    p.Long(11, Landscape);
    p.Long(7, LeftMargin);
    p.Long(8, RightMargin);
    p.Long(9, TopMargin);
    p.Long(10, BottomMargin);
    p.Bool(13, KeepGroups);
    base.ReadFloat(coll.Get(), 14, LineInterval);
    coll.Close();
    return true;
}

void TPrtInfo::SaveToBase(TCustomConfigBase& base, int part)
{
    TCfgHandle coll(base, base.OpenCollection(part, kPrintInfo, true), true);
    if (!coll.IsValid())
        throw EConfigBase(QStringLiteral("Не удалось сохранить настройку печати"));
    TCfgProps p(base, coll.Get());
    // The property numbers and their types must match those in LoadFromBase, or settings already
    // stored will be misread.
    p.WStr(1, PrinterName);
    p.WBinary(2, DriverBlock);
    p.WBinary(3, Fonts.StoredBytes());
    base.WriteBinary(coll.Get(), 4, &ScreenFont, sizeof(ScreenFont));
    p.WShort(5, HeadingMode);
    p.WBool(6, VerticalLines);
    p.WBool(15, HorizontalLines);
    p.WBool(12, HeaderLines);
    p.WLong(11, Landscape);
    p.WLong(7, LeftMargin);
    p.WLong(8, RightMargin);
    p.WLong(9, TopMargin);
    p.WLong(10, BottomMargin);
    p.WBool(13, KeepGroups);
    base.WriteFloat(coll.Get(), 14, LineInterval);
    coll.Close();
}

void TPrtInfo::LoadDefaults()
{
    // The store is made when missing: two reads side by side must not both make it.
    static std::mutex defaultsLock;
    const std::lock_guard<std::mutex> lock(defaultsLock);
    TConfigBase base;
    // If the store cannot be opened, the current values stay and no message is shown.
    if (!base.Open(GetConfigDatName(), true, QString(), 0))
        return;
    LoadFromBase(base, -1);
    base.Close();
}

void TPrtInfo::Save()
{
    const QString failed = QStringLiteral("Не удалось сохранить настройку печати");
    try {
        TConfigBase base;
        const bool path = !SettingsPath.isEmpty();
        // SettingsPath picks the target: empty means the root, a single name such as "A" goes
        // through OpenPart, and "A\B" through OpenPath. Only the single name requires a store that
        // already exists.
        const bool nested = SettingsPath.contains(QLatin1Char('\\'));
        if (!base.Open(SettingsFile, !path || nested, QString(), 0)) {
            ShowMessageBox(QStringLiteral("Не удалось открыть файл ") + SettingsFile, QString(), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if (!path) {
            SaveToBase(base, -1);
        } else if (!nested) {
            TCfgHandle part(base, base.OpenPart(-1, SettingsPath, false), false);
            if (!part.IsValid())
                ShowMessageBox(failed + QStringLiteral("\nдля отчета с псевдонимом ") + SettingsPath, QString(),
                               MB_OK | MB_ICONEXCLAMATION);
            else
                SaveToBase(base, part.Get());
        } else {
            TCfgHandle part(base, base.OpenPath(-1, SettingsPath, false, true), false);
            if (!part.IsValid())
                ShowMessageBox(failed, QString(), MB_OK | MB_ICONEXCLAMATION);
            else
                SaveToBase(base, part.Get());
        }
        base.Close();
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
}

bool TPrtInfo::SelectPrinter(bool exactOnly)
{
    const QStringList& printers = Printer->Printers;
    if (printers.isEmpty())
        return false;
    // Runs from the end, so of several equal names the last one that opens is taken. The
    // comparison is case-sensitive, unlike the one in RefreshPrinters.
    for (int i = static_cast<int>(printers.size()) - 1; i >= 0; --i) {
        if (printers[i] != PrinterName)
            continue;
        Printer->SetPrinterIndex(-1);
        Printer->SetPrinterIndex(i);
        UpdateDevMode();
        if (PrinterValid)
            return true;
    }
    if (exactOnly)
        return false;
    // Falls back to the default printer, or to the first in the list when there is no default.
    Printer->SetPrinterIndex(-1);
    if (Printer->PrinterIndex() < 0)
        Printer->SetPrinterIndex(0);
    UpdateDevMode();
    // The answer is true even if the fallback printer could not be opened, so callers have to look
    // at PrinterValid, as Prepare does.
    return true;
}

void TPrtInfo::UpdateDevMode()
{
    // Starts from false, so each early return leaves the printer marked unusable. On success
    // PrinterName takes the selected name, and after a fallback a later Save stores that one.
    PrinterValid = false;
    if (Printer->PrinterIndex() < 0)
        return;
    const QString name = Printer->CurrentName();
    DeviceName = name;
    if (!Printer->CanOpen(DeviceName))
        return;
    // The driver block of another printer stays as read: only the
    // Windows programs sharing the store can read or renew it.
    PrinterName = name;
    PrinterValid = true;
}

bool TPrtInfo::PrinterProperties(QWidget* owner)
{
    if (!PrinterValid)
        return false;
    bool landscape = Landscape != 0;
    if (!Printer->ShowProperties(owner, landscape))
        return false;
    // Changed only after the dialog call succeeded; a refusal keeps the former orientation.
    Landscape = landscape ? 1 : 0;
    return true;
}

void TPrtInfo::Prepare()
{
    SelectPrinter(false);
    IPrinterSystem* system = TService<IPrinterSystem>::Find();
    // Returns quietly with the page and font measures unchanged, so the caller cannot take a
    // normal return as proof of a ready printer.
    if (!PrinterValid || !system)
        return;
    const QString name = Printer->CurrentName();
    const bool landscape = Landscape != 0;
    // Replaces just the page part of this object. It must come before the loop, which scales by
    // the new PrintableHeight.
    static_cast<TPrinterPage&>(*this) = system->Page(name, landscape, Copies);

    for (int i = 0; i < PrnFontCount; ++i) {
        TPrnFont& entry = Fonts.GetItem(i);
        // Turns points into device units, a point being 254/720 mm. Size 10 on a page of 6000
        // units and 254 mm gives 10 * 254 * 6000 / (254 * 720) = 83.3, so 83. A page height of 0
        // mm makes MulDiv answer -1 and ends in the exception.
        const int32_t height = MulDiv(int64_t(entry.Font.Size) * 254, PrintableHeight, int64_t(PrintableHeightMm) * 720);
        if (height == -1)
            throw Exception(QStringLiteral("Не удалось вычислить высоту символа для шрифта ") +
                            entry.Font.LogFont.Face());
        // A negative Height asks for the character height without internal leading. It is set
        // before MeasureFont, which receives this font block.
        entry.Font.LogFont.Height = -height;
        const TPrinterFontSize size = system->MeasureFont(name, landscape, entry.Font);
        entry.CharHeight = height;
        entry.DigitWidth = size.DigitWidth;
        entry.TextHeight = size.TextHeight;
    }
    PreviewFlag = false;
    Printer->Copies = Copies;
}
