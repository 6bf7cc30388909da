#pragma once
// The printer and page setup of one internal print form: the printer, its
// paper, orientation and margins, the print job, and the conversions between
// tenths of a millimetre, millimetres, printer and screen pixels.
//
// The printers are the application's (AppPrinter) over the printer service;
// without any every answer comes from the custom paper in screen pixels.
#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QPainter;
class QPrinter;
class QWidget;
class TPrintFileWhole;

// The part of the driver's settings block the setup keeps: the values at
// byte offsets 44, 46, 48 and 50 of a stored block, and which are set.
struct TDevModeRecord {
    static constexpr int FieldsOffset = 40;
    static constexpr int OrientationOffset = 44;
    static constexpr int Size = 52;  // through the paper width
    static constexpr uint32_t FieldOrientation = 0x1;
    static constexpr uint32_t FieldPaperSize = 0x2;
    static constexpr uint32_t FieldPaperLength = 0x4;
    static constexpr uint32_t FieldPaperWidth = 0x8;

    uint32_t Fields = 0;
    int16_t Orientation = 1;  // 1 portrait, 2 landscape
    int16_t PaperSize = 0;    // the driver's paper code, 0 custom
    int16_t PaperLength = 0;  // tenths of a millimetre
    int16_t PaperWidth = 0;
};

class TWizPrinter {
public:
    explicit TWizPrinter(const QString& title);
    TWizPrinter(const TWizPrinter& other);
    virtual ~TWizPrinter();
    TWizPrinter& operator=(const TWizPrinter&) = delete;

    void Assign(const TWizPrinter& other);
    bool IsEqual(const TWizPrinter& other) const;
    bool IsDifferent(const TWizPrinter& other) const { return !IsEqual(other); }

    // "Не открыть принтер" when the current printer gives no settings.
    void Lock() const;
    void Unlock() const {}
    bool NoPrinters() const;
    QPrinter& GetPrinterObject() { return *m_printer; }
    QString GetPrinterName() const { return m_printerName; }
    void SetPrinterName(const QString& name);
    // A stored block: refused whole when too short for the four values.
    void ApplyDevMode(const QByteArray& block);
    void ApplyDevMode(const TDevModeRecord& record);
    TDevModeRecord DevMode() const { return m_dev; }
    QByteArray GetDevModeCopy() const;
    bool EditPrinterSetup(QWidget* owner);
    // "Свойства шаблона" on this setup; true when closed with OK.
    bool EditTemplateParams(QWidget* owner = nullptr);

    void LoadPapers(bool lock);
    const QStringList& PaperNames() const { return m_paperNames; }
    QString PaperName() const { return m_paperName; }
    int GetPaperIndex() const { return m_paperIndex; }
    void SetPaperIndex(int index);
    int16_t GetPaperCode() const;
    int16_t GetPaperCodeAt(int index) const;
    int16_t GetCurrentPaperCode() const { return GetPaperCodeAt(m_paperIndex); }
    void SelectPaperByCode(int16_t code);
    int FindPaperBySize(int width, int height) const;
    QPoint PaperSizeAt(int index) const;

    // Tenths of a millimetre, as oriented.
    int GetPageWidth() const;
    int GetPageHeight() const;
    void SetPageWidth(int value);
    void SetPageHeight(int value);
    bool IsLandscape() const;
    void SetLandscape(bool landscape);

    // 0 top, 1 bottom, 2 left, 3 right in tenths of a millimetre; 4-7 the
    // same in screen pixels, 8-11 in printer pixels (whole millimetres).
    int GetMargin(int kind) const;
    void SetMargin(int kind, int value);
    // 0, 1 printer pixels; 2, 3 screen pixels; 4, 5 tenths of a millimetre.
    int GetPhysicalOffset(int kind) const;

    int GetPhysicalWidth() const;
    int GetPhysicalHeight() const;
    int GetPageWidthPx(bool lessMargins) const;
    int GetPageHeightPx(bool lessMargins) const;
    int GetPrintableWidth() const;
    int GetPrintableHeight() const;
    int GetPageOfPosition(int64_t position) const;

    int MmToPrinterX(double mm) const;
    int MmToPrinterY(double mm) const;
    int MmToScreenX(double mm) const;
    int MmToScreenY(double mm) const;
    int PrinterToScreenX(int64_t pixels) const;
    int PrinterToScreenY(int64_t pixels) const;
    int ScreenToPrinterX(int pixels) const;
    int ScreenToPrinterY(int pixels) const;
    QRect ScreenRectToPrinter(const QRect& rect) const;
    double PrinterToMmX(int64_t pixels) const;
    double PrinterToMmY(int64_t pixels) const;
    double ScreenToMmX(int pixels) const;
    double ScreenToMmY(int pixels) const;

    int PrinterDpiX() const;
    int PrinterDpiY() const;
    static int ScreenDpiX();
    static int ScreenDpiY();
    // Tests fix the screen's resolution; 0 is the screen's own.
    static void SetScreenResolution(int dpiX, int dpiY);

    // copies: the job's copy count; the printer makes them when it can,
    // else CopiesToDraw tells how often the pages must be drawn.
    void BeginDoc(int copies = 1);
    int CopiesToDraw() const { return m_copiesToDraw; }
    void NewPage();
    void EndDoc();
    void Abort();
    // The job's canvas, null outside a job.
    QPainter* Canvas() const { return m_painter.get(); }

    bool PrinterUnits = false;
    QString Title;

private:
    void OpenDevice(const QString& name);
    void ReadDevice();
    void PushToDevice();
    int PortraitWidth() const;
    int PortraitHeight() const;
    void SetPortraitSize(int width, int height);
    void RestorePrinter();
    void ForgetAskedFile();
    // A page size with the printer-units flag set for the call.
    int InPrinterUnits(int (TWizPrinter::*size)(bool) const) const;

    QList<int16_t> m_paperCodes;
    QStringList m_paperNames;
    QList<QPoint> m_paperSizes;
    int m_paperIndex = -1;
    QString m_paperName;
    bool m_landscape = false;
    QString m_printerName;
    QString m_deviceName;
    TDevModeRecord m_dev;
    std::unique_ptr<QPrinter> m_printer;
    static constexpr int kNoSavedPrinter = -2;
    int m_savedPrinterIndex = kNoSavedPrinter;
    std::unique_ptr<TPrintFileWhole> m_printFile;
    std::unique_ptr<QPainter> m_painter;
    int m_copiesToDraw = 1;
    bool m_fileAsked = false;
    int m_topMargin = 200;
    int m_bottomMargin = 200;
    int m_leftMargin = 250;
    int m_rightMargin = 250;
};
