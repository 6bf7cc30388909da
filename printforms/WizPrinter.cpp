/*
 * Keeps one form's printer, paper, orientation and margins, and answers size questions in tenths
 * of a millimetre, screen pixels or printer pixels. The driver values live in m_dev; PushToDevice
 * carries them into the owned QPrinter, and ReadDevice brings them back after a device is opened
 * or the system dialog is accepted. Paper codes, names and sizes are parallel lists that share one
 * index and must be filled by LoadPapers or Assign before a paper can be selected. Without
 * printers the sizes come from the selected list entry and the screen resolution. A job runs from
 * BeginDoc through NewPage to EndDoc or Abort, and meanwhile the application's printer index
 * points at this setup's device.
 */
#include "printforms/WizPrinter.h"

#include "common/NumUtils.h"
#include "commonwin/PrintFileWhole.h"
#include "platform/Exception.h"
#include "reports/PrtInfo.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {
const QString kCustomPaper = QStringLiteral("Специальный");
// Tenths of a millimetre in portrait, that is 210 by 297 mm. It is the starting size of the custom
// entry and the answer for an index outside the list.
const QPoint kCustomSize(2100, 2970);
// Shared by the whole process: a resolution fixed here changes the screen conversions of every
// setup object.
int g_screenDpiX = 0;
int g_screenDpiY = 0;

int ScreenDpi(bool vertical)
{
    const int fixed = vertical ? g_screenDpiY : g_screenDpiX;
    if (fixed > 0)
        return fixed;
    // The cast gives null when there is no application object or only a non-GUI one, so the screen
    // is asked only under a GUI application. Without one, or without a primary screen, 96 is the
    // answer.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* screen = QGuiApplication::primaryScreen())
            return int(std::lround(vertical ? screen->logicalDotsPerInchY() : screen->logicalDotsPerInchX()));
    return 96;
}

int Round0(double value)
{
    return int(RoundValue(value, 0));
}

// Copies bytes because the offset need not suit an int16_t pointer; the value is stored in the
// machine's byte order. Nothing is checked here: the caller must make sure that offset + 2 lies
// within the block.
void PutShort(QByteArray& block, int offset, int16_t value)
{
    std::memcpy(block.data() + offset, &value, sizeof value);
}

int16_t GetShort(const QByteArray& block, int offset)
{
    int16_t value = 0;
    std::memcpy(&value, block.constData() + offset, sizeof value);
    return value;
}
}  // namespace

// The paper lists stay empty and the index stays -1 until LoadPapers or Assign. Without printers
// the empty name leaves m_dev at its defaults.
TWizPrinter::TWizPrinter(const QString& title)
    : Title(title), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    OpenDevice(NoPrinters() ? QString() : AppPrinter().CurrentName());
}

// Goes through the main constructor so that the copy owns a QPrinter of its own; Assign then takes
// over the settings. A running job is not copied.
TWizPrinter::TWizPrinter(const TWizPrinter& other) : TWizPrinter(QString())
{
    Assign(other);
}

TWizPrinter::~TWizPrinter()
{
    // A job still open is dropped, not committed, and the application's printer index is put back.
    if (m_painter)
        Abort();
}

void TWizPrinter::Assign(const TWizPrinter& other)
{
    if (&other == this)
        return;
    TDevModeRecord record = other.m_dev;
    ApplyDevMode(record);
    m_paperNames = other.m_paperNames;
    m_printerName = other.m_printerName;
    m_landscape = other.m_landscape;
    m_topMargin = other.m_topMargin;
    m_bottomMargin = other.m_bottomMargin;
    m_leftMargin = other.m_leftMargin;
    m_rightMargin = other.m_rightMargin;
    // Codes and sizes beyond the last name are dropped, so that an index valid for the names does
    // not meet surplus entries in the other two lists.
    const qsizetype n = other.m_paperNames.size();
    m_paperCodes = other.m_paperCodes.mid(0, n);
    m_paperSizes = other.m_paperSizes.mid(0, n);
    m_paperName = other.m_paperName;
    m_paperIndex = other.m_paperIndex;
    Title = other.Title;
    // ApplyDevMode has pushed once already, but against the old paper lists. PushToDevice looks
    // the code up in them to find its size, so it must run again now that the new lists are in
    // place.
    PushToDevice();
}

bool TWizPrinter::IsEqual(const TWizPrinter& other) const
{
    // Mostly compares resulting sizes instead of raw records; the title does not count.
    // GetPaperCode calls Lock, so with printers present the comparison throws when a device cannot
    // be opened.
    return GetPaperCode() == other.GetPaperCode() && GetPageWidth() == other.GetPageWidth() &&
           GetPageHeight() == other.GetPageHeight() && IsLandscape() == other.IsLandscape() &&
           m_paperName == other.m_paperName && m_printerName == other.m_printerName &&
           GetPrintableWidth() == other.GetPrintableWidth() && GetPhysicalHeight() == other.GetPhysicalHeight() &&
           m_topMargin == other.m_topMargin && m_bottomMargin == other.m_bottomMargin &&
           m_leftMargin == other.m_leftMargin && m_rightMargin == other.m_rightMargin;
}

// ---------------------------------------------------------------------------
// The printer

bool TWizPrinter::NoPrinters() const
{
    return AppPrinter().Printers.isEmpty();
}

void TWizPrinter::Lock() const
{
    // Nothing is held after this check, which is why Unlock has an empty body. Callers use it to
    // fail before they change m_dev.
    if (m_deviceName.isEmpty() || !AppPrinter().CanOpen(m_deviceName))
        throw Exception(QStringLiteral("Не открыть принтер"));
}

void TWizPrinter::OpenDevice(const QString& name)
{
    // An empty name is still recorded: it makes PushToDevice do nothing and Lock throw.
    m_deviceName = name;
    if (name.isEmpty())
        return;
    if (IPrinterSystem* system = TService<IPrinterSystem>::Find())
        system->OpenDevice(name, *m_printer);
    ReadDevice();
}

void TWizPrinter::ReadDevice()
{
    // QPageLayout keeps its page size unturned by the orientation, so width and length go into the
    // record as for portrait: A4 gives 2100 and 2970 in landscape too. GetPageWidth and
    // GetPageHeight do the swapping.
    const QPageLayout layout = m_printer->pageLayout();
    m_dev.Orientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
    m_dev.PaperSize = int16_t(layout.pageSize().windowsId());
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    m_dev.PaperWidth = int16_t(std::lround(mm.width() * 10));
    m_dev.PaperLength = int16_t(std::lround(mm.height() * 10));
}

void TWizPrinter::PushToDevice()
{
    if (m_deviceName.isEmpty())
        return;
    // The size is looked for in three places: a listed code, a code Qt knows, then the record's
    // own width and length. Code 0 goes straight to the last. If none applies, size stays invalid
    // and the printer keeps its page size, but the orientation is still set.
    QPageSize size;
    const int index = m_paperCodes.indexOf(m_dev.PaperSize);
    if (m_dev.PaperSize != 0 && index >= 0 && index < m_paperSizes.size()) {
        const QPageSize::PageSizeId id = QPageSize::id(m_dev.PaperSize);
        const QPoint s = m_paperSizes[index];
        // A code Qt knows uses Qt's definition; a driver's own code uses the listed size, where
        // 1000 by 1500 becomes 100.0 by 150.0 mm.
        size = id != QPageSize::Custom ? QPageSize(id)
                                       : QPageSize(QSizeF(s.x() / 10.0, s.y() / 10.0), QPageSize::Millimeter,
                                                   m_paperNames.value(index), QPageSize::ExactMatch);
    } else if (m_dev.PaperSize != 0 && QPageSize::id(m_dev.PaperSize) != QPageSize::Custom) {
        size = QPageSize(QPageSize::id(m_dev.PaperSize));
    } else if (m_dev.PaperWidth > 0 && m_dev.PaperLength > 0) {
        // ExactMatch keeps Qt from swapping the given size for a standard one that is merely
        // close.
        size = QPageSize(QSizeF(m_dev.PaperWidth / 10.0, m_dev.PaperLength / 10.0), QPageSize::Millimeter,
                         kCustomPaper, QPageSize::ExactMatch);
    }
    if (size.isValid())
        m_printer->setPageSize(size);
    m_printer->setPageOrientation(m_dev.Orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TWizPrinter::SetPrinterName(const QString& name)
{
    // The listed spelling replaces the caller's, whatever the case. An unlisted name falls back to
    // the default printer, then to the first listed one, and to an empty name when the list is
    // empty. The paper lists still describe the former printer until LoadPapers runs.
    TPrtPrinter& app = AppPrinter();
    QString chosen;
    for (const QString& listed : app.Printers)
        if (listed.compare(name, Qt::CaseInsensitive) == 0)
            chosen = listed;
    if (chosen.isEmpty())
        chosen = app.DefaultPrinter();
    if (!app.Printers.contains(chosen))
        chosen = app.Printers.value(0);
    OpenDevice(chosen);
    m_printerName = chosen;
}

void TWizPrinter::ApplyDevMode(const QByteArray& block)
{
    // Checked before anything is read, so a short block leaves the setup unchanged. Bytes past the
    // first 52 are ignored.
    if (block.size() < TDevModeRecord::Size)
        throw Exception(QStringLiteral("Настройки принтера повреждены: блок короче %1 байт").arg(TDevModeRecord::Size));
    TDevModeRecord record;
    record.Orientation = GetShort(block, TDevModeRecord::OrientationOffset);
    record.PaperSize = GetShort(block, TDevModeRecord::OrientationOffset + 2);
    // Length comes before width in the block, at offsets 48 and 50.
    record.PaperLength = GetShort(block, TDevModeRecord::OrientationOffset + 4);
    record.PaperWidth = GetShort(block, TDevModeRecord::OrientationOffset + 6);
    ApplyDevMode(record);
}

void TWizPrinter::ApplyDevMode(const TDevModeRecord& record)
{
    // All four flags are set whatever record.Fields says, because all four values are taken over.
    // Other bits already in m_dev.Fields stay.
    m_dev.Fields |= TDevModeRecord::FieldOrientation | TDevModeRecord::FieldPaperSize |
                    TDevModeRecord::FieldPaperLength | TDevModeRecord::FieldPaperWidth;
    m_dev.Orientation = record.Orientation;
    m_dev.PaperSize = record.PaperSize;
    m_dev.PaperLength = record.PaperLength;
    m_dev.PaperWidth = record.PaperWidth;
    PushToDevice();
}

QByteArray TWizPrinter::GetDevModeCopy() const
{
    QByteArray block(TDevModeRecord::Size, '\0');
    // At most 31 bytes, so that the zero byte from the fill still ends the name.
    const QByteArray device = m_deviceName.toLocal8Bit().left(31);
    std::memcpy(block.data(), device.constData(), size_t(device.size()));
    PutShort(block, 36, int16_t(TDevModeRecord::Size));
    std::memcpy(block.data() + TDevModeRecord::FieldsOffset, &m_dev.Fields, sizeof m_dev.Fields);
    PutShort(block, TDevModeRecord::OrientationOffset, m_dev.Orientation);
    PutShort(block, TDevModeRecord::OrientationOffset + 2, m_dev.PaperSize);
    PutShort(block, TDevModeRecord::OrientationOffset + 4, m_dev.PaperLength);
    PutShort(block, TDevModeRecord::OrientationOffset + 6, m_dev.PaperWidth);
    return block;
}

bool TWizPrinter::EditPrinterSetup(QWidget* owner)
{
    if (NoPrinters())
        return false;
    Lock();
    QPageSetupDialog dialog(m_printer.get(), owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The dialog has changed the QPrinter itself, so the record must be read back first:
    // LoadPapers selects the paper whose code equals m_dev.PaperSize. The margins kept in this
    // class are not touched.
    ReadDevice();
    LoadPapers(true);
    return true;
}

// ---------------------------------------------------------------------------
// Papers

void TWizPrinter::LoadPapers(bool lock)
{
    const bool printers = !NoPrinters();
    // Comes before the lists are cleared, so a printer that cannot be opened throws and leaves the
    // former lists and selection intact.
    if (printers && lock)
        Lock();
    m_printerName = printers ? m_deviceName : QString();
    QList<TPrinterPaper> papers;
    if (printers)
        if (IPrinterSystem* system = TService<IPrinterSystem>::Find())
            papers = system->Papers(m_deviceName);
    m_paperCodes.clear();
    m_paperSizes.clear();
    m_paperNames.clear();
    m_paperName.clear();
    m_paperIndex = -1;
    for (const TPrinterPaper& paper : papers) {
        m_paperCodes.append(paper.Code);
        m_paperSizes.append(QPoint(paper.Width, paper.Height));
        m_paperNames.append(paper.Name);
        if (printers && paper.Code == m_dev.PaperSize) {
            m_paperIndex = int(m_paperNames.size() - 1);
            m_paperName = paper.Name;
        }
    }
    // The custom entry must stay last: SetPortraitSize takes the last index when no listed paper
    // has the wanted size.
    m_paperCodes.append(0);
    m_paperSizes.append(kCustomSize);
    m_paperNames.append(kCustomPaper);
    // Reached when the current code is not among the driver's papers, and whenever there are no
    // printers.
    if (m_paperIndex < 0) {
        m_paperIndex = int(m_paperNames.size() - 1);
        m_paperName = kCustomPaper;
    }
}

void TWizPrinter::SetPaperIndex(int index)
{
    // The current index is skipped as well, so choosing the same paper again does not touch the
    // device.
    if (index == m_paperIndex || index < 0 || index >= m_paperNames.size())
        return;
    if (!NoPrinters()) {
        Lock();
        m_dev.PaperSize = m_paperCodes.value(index);
        // Code 0 says nothing about the size, so the size goes into the record too, where
        // PushToDevice and PortraitWidth look for it.
        if (m_dev.PaperSize == 0) {
            m_dev.PaperLength = int16_t(m_paperSizes[index].y());
            m_dev.PaperWidth = int16_t(m_paperSizes[index].x());
        }
        PushToDevice();
    }
    // Set last, so that the selection stays as it was if Lock throws.
    m_paperIndex = index;
    m_paperName = m_paperNames[index];
}

int16_t TWizPrinter::GetPaperCode() const
{
    if (NoPrinters())
        return GetCurrentPaperCode();
    Lock();
    return m_dev.PaperSize;
}

int16_t TWizPrinter::GetPaperCodeAt(int index) const
{
    return index >= 0 && index < m_paperCodes.size() ? m_paperCodes[index] : int16_t(0);
}

void TWizPrinter::SelectPaperByCode(int16_t code)
{
    const int index = int(m_paperCodes.indexOf(code));
    if (index >= 0)
        SetPaperIndex(index);
}

int TWizPrinter::FindPaperBySize(int width, int height) const
{
    // Matches to the tenth and in portrait only: 2100 by 2970 is not found as 2970 by 2100. The
    // first match wins, so a driver's paper is preferred to a custom entry of the same size; -1
    // means none.
    return int(m_paperSizes.indexOf(QPoint(width, height)));
}

QPoint TWizPrinter::PaperSizeAt(int index) const
{
    return index >= 0 && index < m_paperSizes.size() ? m_paperSizes[index] : kCustomSize;
}

int TWizPrinter::PortraitWidth() const
{
    // With printers, a custom size is held in the record only, as SetPortraitSize does not update
    // the list then. Without printers the list entry itself holds it.
    if (NoPrinters() || GetCurrentPaperCode() != 0)
        return PaperSizeAt(m_paperIndex).x();
    return m_dev.PaperWidth;
}

int TWizPrinter::PortraitHeight() const
{
    if (NoPrinters() || GetCurrentPaperCode() != 0)
        return PaperSizeAt(m_paperIndex).y();
    return m_dev.PaperLength;
}

int TWizPrinter::GetPageWidth() const
{
    return IsLandscape() ? PortraitHeight() : PortraitWidth();
}

int TWizPrinter::GetPageHeight() const
{
    return IsLandscape() ? PortraitWidth() : PortraitHeight();
}

// Stores a size and selects the paper that has it. With 1000 by 1500 and no such paper, the custom
// entry is selected, the code becomes 0, and PushToDevice builds a 100.0 by 150.0 mm page from the
// record.
void TWizPrinter::SetPortraitSize(int width, int height)
{
    const bool printers = !NoPrinters();
    if (printers) {
        Lock();
        m_dev.PaperLength = int16_t(height);
        m_dev.PaperWidth = int16_t(width);
    }
    int index = FindPaperBySize(width, height);
    if (index < 0)
        index = int(m_paperNames.size() - 1);
    if (index < 0)
        return;  // papers not loaded
    m_paperIndex = index;
    m_paperName = m_paperNames[index];
    if (!printers) {
        // Without printers the record is not consulted for sizes, so the entry in the list has to
        // carry the new one.
        m_paperSizes[index] = QPoint(width, height);
    } else {
        m_dev.PaperSize = m_paperCodes[index];
        PushToDevice();
    }
}

void TWizPrinter::SetPageHeight(int value)
{
    // The height of a turned page is the paper's portrait width: on landscape A4, 2000 leads to
    // SetPortraitSize(2000, 2970). An unchanged value is skipped, since a new search by size could
    // select another paper with the same dimensions.
    if (IsLandscape()) {
        if (value != PortraitWidth())
            SetPortraitSize(value, PortraitHeight());
    } else if (value != PortraitHeight()) {
        SetPortraitSize(PortraitWidth(), value);
    }
}

void TWizPrinter::SetPageWidth(int value)
{
    if (IsLandscape()) {
        if (value != PortraitHeight())
            SetPortraitSize(PortraitWidth(), value);
    } else if (value != PortraitWidth()) {
        SetPortraitSize(value, PortraitHeight());
    }
}

bool TWizPrinter::IsLandscape() const
{
    return NoPrinters() ? m_landscape : m_dev.Orientation != 1;
}

void TWizPrinter::SetLandscape(bool landscape)
{
    // Recorded even with printers present and before Lock can throw; IsLandscape reads it only
    // when there are no printers.
    m_landscape = landscape;
    if (NoPrinters())
        return;
    Lock();
    m_dev.Orientation = landscape ? 2 : 1;
    PushToDevice();
}

// ---------------------------------------------------------------------------
// Margins and sizes

int TWizPrinter::GetMargin(int kind) const
{
    const int tenths[4] = {m_topMargin, m_bottomMargin, m_leftMargin, m_rightMargin};
    if (kind >= 0 && kind <= 3)
        return tenths[kind];
    if (kind < 4 || kind > 11)
        return 0;
    // Kinds 4-7 and 8-11 both fold onto 0-3. The margin becomes whole millimetres before it
    // becomes pixels: for kind 6, 250 tenths are 25 mm, and at 96 dpi 25 * 96 / 25.4 = 94.49 gives
    // 94.
    const double mm = RoundValue(tenths[(kind - 4) % 4] / 10.0, 0);
    switch (kind) {
    case 4:
    case 5:
        return MmToScreenY(mm);
    case 6:
    case 7:
        return MmToScreenX(mm);
    case 8:
    case 9:
        return MmToPrinterY(mm);
    default:
        return MmToPrinterX(mm);
    }
}

void TWizPrinter::SetMargin(int kind, int value)
{
    // Only the stored tenths can be set; the pixel kinds are derived and are ignored here, like
    // unknown ones. The value is neither checked nor passed on to the QPrinter.
    int* margins[4] = {&m_topMargin, &m_bottomMargin, &m_leftMargin, &m_rightMargin};
    if (kind >= 0 && kind <= 3)
        *margins[kind] = value;
}

int TWizPrinter::GetPhysicalOffset(int kind) const
{
    if (NoPrinters() || kind < 0 || kind > 5)
        return 0;
    // The corner of the page rectangle is the strip the printer's page layout leaves free. Even
    // kinds are horizontal, odd ones vertical.
    const QPoint offset = m_printer->pageRect(QPrinter::DevicePixel).topLeft().toPoint();
    const bool vertical = kind % 2 == 1;
    const int pixels = vertical ? offset.y() : offset.x();
    if (kind < 2)
        return pixels;
    if (kind < 4)
        return vertical ? PrinterToScreenY(pixels) : PrinterToScreenX(pixels);
    // For example, 100 pixels at 600 dpi are 4.233 mm, which gives 42 tenths.
    return Round0((vertical ? PrinterToMmY(pixels) : PrinterToMmX(pixels)) * 10);
}

int TWizPrinter::GetPhysicalWidth() const
{
    // An inch has 254 tenths of a millimetre. The integer division truncates: 2100 * 96 / 254
    // gives 793.
    if (NoPrinters())
        return GetPageWidth() * ScreenDpiX() / 254;
    return int(m_printer->paperRect(QPrinter::DevicePixel).width());
}

int TWizPrinter::GetPhysicalHeight() const
{
    if (NoPrinters())
        return GetPageHeight() * ScreenDpiY() / 254;
    return int(m_printer->paperRect(QPrinter::DevicePixel).height());
}

int TWizPrinter::GetPageWidthPx(bool lessMargins) const
{
    if (NoPrinters()) {
        int width = GetPageWidth() * ScreenDpiX() / 254;
        // Each margin is truncated on its own: two of 250 tenths at 96 dpi take 94 pixels each, so
        // a width of 793 becomes 605. PrinterUnits plays no part without printers.
        if (lessMargins)
            width -= m_leftMargin * ScreenDpiX() / 254 + m_rightMargin * ScreenDpiX() / 254;
        return width;
    }
    // For screen pixels the printer's width is divided by the ratio of resolutions: 4960 pixels at
    // 600 dpi against 96 are 4960 / 6.25 = 793.6, so 794.
    int width = PrinterUnits ? GetPhysicalWidth()
                             : Round0(GetPhysicalWidth() / (double(PrinterDpiX()) / ScreenDpiX()));
    // The margins must be in the same unit as the width, hence the choice of kinds. Unlike the
    // branch without printers, these are rounded to whole millimetres first.
    if (lessMargins)
        width -= PrinterUnits ? GetMargin(10) + GetMargin(11) : GetMargin(6) + GetMargin(7);
    return width;
}

int TWizPrinter::GetPageHeightPx(bool lessMargins) const
{
    if (NoPrinters()) {
        int height = GetPageHeight() * ScreenDpiY() / 254;
        if (lessMargins)
            height -= m_topMargin * ScreenDpiY() / 254 + m_bottomMargin * ScreenDpiY() / 254;
        return height;
    }
    int height = PrinterUnits ? GetPhysicalHeight()
                              : Round0(GetPhysicalHeight() / (double(PrinterDpiY()) / ScreenDpiY()));
    if (lessMargins)
        height -= PrinterUnits ? GetMargin(8) + GetMargin(9) : GetMargin(4) + GetMargin(5);
    return height;
}

int TWizPrinter::InPrinterUnits(int (TWizPrinter::*size)(bool) const) const
{
    // The size methods read the public flag, so it is switched for the call and then returned to
    // the caller's choice. The argument true means that the margins are taken off.
    auto& self = const_cast<TWizPrinter&>(*this);
    const bool saved = self.PrinterUnits;
    self.PrinterUnits = true;
    const int value = (this->*size)(true);
    self.PrinterUnits = saved;
    return value;
}

int TWizPrinter::GetPrintableWidth() const
{
    return InPrinterUnits(&TWizPrinter::GetPageWidthPx);
}

int TWizPrinter::GetPrintableHeight() const
{
    return InPrinterUnits(&TWizPrinter::GetPageHeightPx);
}

int TWizPrinter::GetPageOfPosition(int64_t position) const
{
    const int64_t height = GetPrintableHeight();
    // A page without printable height holds nothing: every position is past it.
    if (height <= 0)
        throw Exception(QStringLiteral("Слишком большой номер страницы"));
    // Pages count from 1: with a height of 1000, positions 0 to 999 are on page 1 and 2500 is on
    // page 3. The work is done in 64 bits so that the range can be checked before narrowing to
    // int.
    const int64_t page = position / height + 1;
    if (page < INT_MIN)
        throw Exception(QStringLiteral("Отрицательный номер страницы"));
    if (page > INT_MAX)
        throw Exception(QStringLiteral("Слишком большой номер страницы"));
    return int(page);
}

// ---------------------------------------------------------------------------
// Conversions

int TWizPrinter::PrinterDpiX() const
{
    // Without printers both resolutions are equal, so conversions between printer and screen
    // pixels have a factor of 1.
    return NoPrinters() ? ScreenDpiX() : m_printer->logicalDpiX();
}

int TWizPrinter::PrinterDpiY() const
{
    return NoPrinters() ? ScreenDpiY() : m_printer->logicalDpiY();
}

int TWizPrinter::ScreenDpiX()
{
    return ScreenDpi(false);
}

int TWizPrinter::ScreenDpiY()
{
    return ScreenDpi(true);
}

void TWizPrinter::SetScreenResolution(int dpiX, int dpiY)
{
    g_screenDpiX = dpiX;
    g_screenDpiY = dpiY;
}

int TWizPrinter::MmToPrinterX(double mm) const
{
    return Round0(PrinterDpiX() * mm / 25.4);
}

int TWizPrinter::MmToPrinterY(double mm) const
{
    return Round0(PrinterDpiY() * mm / 25.4);
}

int TWizPrinter::MmToScreenX(double mm) const
{
    return Round0(ScreenDpiX() * mm / 25.4);
}

int TWizPrinter::MmToScreenY(double mm) const
{
    return Round0(ScreenDpiY() * mm / 25.4);
}

int TWizPrinter::PrinterToScreenX(int64_t pixels) const
{
    // Truncates, while ScreenToPrinterX rounds, so a round trip can lose a pixel: at 600 against
    // 96 dpi, screen pixel 1 becomes 6, and 6 / 6.25 = 0.96 comes back as 0.
    return int(std::trunc(double(pixels) / (double(PrinterDpiX()) / ScreenDpiX())));
}

int TWizPrinter::PrinterToScreenY(int64_t pixels) const
{
    return int(std::trunc(double(pixels) / (double(PrinterDpiY()) / ScreenDpiY())));
}

int TWizPrinter::ScreenToPrinterX(int pixels) const
{
    return Round0(pixels * (double(PrinterDpiX()) / ScreenDpiX()));
}

int TWizPrinter::ScreenToPrinterY(int pixels) const
{
    return Round0(pixels * (double(PrinterDpiY()) / ScreenDpiY()));
}

QRect TWizPrinter::ScreenRectToPrinter(const QRect& rect) const
{
    const int left = ScreenToPrinterX(rect.left());
    const int top = ScreenToPrinterY(rect.top());
    // Edges are converted rather than the width, so neighbouring rectangles still meet: at a
    // factor of 6.25, one from 3 to 4 ends at 25, where the next begins. QRect::right() would be
    // one pixel short, hence left + width.
    const int right = ScreenToPrinterX(rect.left() + rect.width());
    const int bottom = ScreenToPrinterY(rect.top() + rect.height());
    return QRect(left, top, right - left, bottom - top);
}

double TWizPrinter::PrinterToMmX(int64_t pixels) const
{
    return double(pixels) / (PrinterDpiX() / 25.4);
}

double TWizPrinter::PrinterToMmY(int64_t pixels) const
{
    return double(pixels) / (PrinterDpiY() / 25.4);
}

double TWizPrinter::ScreenToMmX(int pixels) const
{
    return pixels / (ScreenDpiX() / 25.4);
}

double TWizPrinter::ScreenToMmY(int pixels) const
{
    return pixels / (ScreenDpiY() / 25.4);
}

// ---------------------------------------------------------------------------
// Print jobs

void TWizPrinter::BeginDoc(int copies)
{
    if (NoPrinters())
        throw Exception(QStringLiteral("Не открыть принтер"));
    Lock();
    // The application's printer object stays (report settings point at it);
    // it is turned to this setup's printer for the job.
    m_savedPrinterIndex = AppPrinter().PrinterIndex();
    AppPrinter().SetPrinterIndex(int(AppPrinter().Printers.indexOf(m_deviceName)));
    m_printer->setDocName(Title);
    // A printer that cannot make copies (a PDF file, a queue without
    // them) gets the pages as often as asked.
    copies = std::max(copies, 1);
    m_printer->setCopyCount(copies);
    m_copiesToDraw = m_printer->supportsMultipleCopies() ? 1 : copies;
    // The caller repeats the drawing CopiesToDraw times, so the printer itself is told to make
    // one.
    if (m_copiesToDraw > 1)
        m_printer->setCopyCount(1);
    // The PDF file printer writes where the user says, asked each time.
    const bool fileAsked = m_printer->outputFormat() == QPrinter::PdfFormat && m_printer->outputFileName().isEmpty();
    if (fileAsked && !AskPdfFile(nullptr, *m_printer, QStringLiteral("Сохранить документ в файл PDF"))) {
        RestorePrinter();
        throw EAbort();
    }
    // Remembered so that ForgetAskedFile clears only a name the user was asked for.
    m_fileAsked = fileAsked;
    try {
        // Made before the painter starts on the printer; if that fails, the printer index must be
        // put back before the exception leaves.
        m_printFile = std::make_unique<TPrintFileWhole>(*m_printer);
    } catch (...) {
        RestorePrinter();
        throw;
    }
    m_painter = std::make_unique<QPainter>();
    // On failure the painter goes before the file object, and Canvas() is null again as outside a
    // job.
    if (!m_painter->begin(m_printer.get())) {
        m_painter.reset();
        m_printFile.reset();
        RestorePrinter();
        throw Exception(QStringLiteral("Не открыть принтер"));
    }
}

void TWizPrinter::NewPage()
{
    if (m_painter)
        m_printer->newPage();
}

void TWizPrinter::EndDoc()
{
    if (m_painter) {
        // The painter must finish its output before Commit below. The printer index is restored in
        // between, so it is back in place even if Commit throws.
        m_painter->end();
        m_painter.reset();
    }
    RestorePrinter();
    // Moved into a local, so m_printFile is already empty while Commit runs and the object is
    // destroyed right after.
    if (const std::unique_ptr<TPrintFileWhole> file = std::move(m_printFile))
        file->Commit();
    ForgetAskedFile();
}

void TWizPrinter::ForgetAskedFile()
{
    // With the name emptied, the next BeginDoc asks again. A name set by other means is kept.
    if (m_fileAsked)
        m_printer->setOutputFileName(QString());
    m_fileAsked = false;
}

void TWizPrinter::Abort()
{
    if (m_painter) {
        // The printer is told to abort while the painter is still active; ending the painter first
        // would finish the job normally.
        m_printer->abort();
        m_painter->end();
        m_painter.reset();
    }
    // Destroyed without Commit. Outside a job the whole method has nothing to undo and may still
    // be called.
    m_printFile.reset();
    RestorePrinter();
    ForgetAskedFile();
}

void TWizPrinter::RestorePrinter()
{
    // The marker is -2, so a saved index of -1 is still put back. Resetting it makes a second call
    // do nothing.
    if (m_savedPrinterIndex != kNoSavedPrinter)
        AppPrinter().SetPrinterIndex(m_savedPrinterIndex);
    m_savedPrinterIndex = kNoSavedPrinter;
}
