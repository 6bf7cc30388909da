#pragma once
// The text canvas of the reports: one painter (over a window, a printer page
// or a preview picture), the report fonts by font type, and the texts split
// at ";" and line feeds, aligned, turned, wrapped and measured the same way
// on every device.
#include "reports/PrtInfo.h"
#include "reports/RUtils.h"

#include <QFont>
#include <QMargins>
#include <QRawFont>
#include <QRect>
#include <QString>

#include <array>
#include <memory>

class QPainter;
class QPaintDevice;

// Text drawing flags.
enum TRTextFlag : int {
    rtCenter = 0x01,
    rtRight = 0x04,
    rtWideIndent = 0x08,  // indent half a space width instead of a quarter
    rtVCenter = 0x10,
    rtBottom = 0x40,
    rtTurned = 0x80,      // drawn upward from the bottom edge
};

class TRCanvas {
public:
    explicit TRCanvas(QPaintDevice* surface = nullptr);
    ~TRCanvas();
    TRCanvas(const TRCanvas&) = delete;
    TRCanvas& operator=(const TRCanvas&) = delete;

    // The painter; without one set, a painter over the surface is made and kept.
    QPainter* GetDC();
    void ReleaseDC();
    void SetSurface(QPaintDevice* surface);
    // Screen mode without settings; with them printer mode (and preview
    // line heights when the settings say so). The painter is not owned.
    void SetDC(QPainter* dc, const TPrtInfo* settings = nullptr);
    bool PrinterMode() const { return m_printerMode; }
    bool PreviewMode() const { return m_preview; }

    void SetClipRect(const QRect& rect) { m_clipRect = rect; }
    QRect GetClipRect();

    void AddFont(int fontType, const TRepLogFont& logFont);
    std::shared_ptr<TRepFont> CreateFonts();
    void ClearFonts();
    // Shares the table's fonts.
    void SetFontTable(const TRepFontTable& table);
    const TRepFontTable& FontTable() const { return m_fonts; }
    void SelectFont(int fontType);

    int SpaceWidth() const { return m_spaceWidth; }
    int LineHeight() const { return m_lineHeight; }
    int CharWidth();
    // Width of a text in the selected font.
    int TextWidth(QStringView text);

    // A filled rectangle with the painter's brush.
    void Rule(int x, int y, int width, int height);
    // The rectangle's right and bottom edges are drawn too; lines below 1
    // are counted.
    void DrawText(const QRect& rect, int flags, const QString& text, int lines = 0);
    void DrawTextClipped(const QRect& rect, int flags, const QString& text, int lines, const QRect& clip);
    // Lines joined with "\n" into out; answers their number.
    int WrapText(int width, const QString& text, QString& out, bool keepLongWords);
    // Lines; either out may be absent.
    int MeasureText(const QString& text, int flags, int* width, int* height);

private:
    void Draw(const QRect& rect, int flags, const QString& text, int lines, const QRect* clip);
    int Indent(int flags) const;
    void ResetWidths();
    // A line of a script that needs no shaping, drawn from the glyphs of the
    // painter's font at the advances TextWidth counts; false leaves it to
    // the painter's own text drawing.
    bool DrawPlainLine(QPainter& dc, int x, int baseline, QStringView line);

    QPainter* m_dc = nullptr;
    std::unique_ptr<QPainter> m_ownDC;
    const TPrtInfo* m_settings = nullptr;
    QPaintDevice* m_surface = nullptr;
    TRepFontTable m_fonts;
    bool m_printerMode = false;
    QRect m_clipRect;
    int m_spaceWidth = 0;
    int m_lineHeight = 0;
    int m_ascent = -1;  // kept with the widths: metrics per cell cost more than the text
    // How far ink may pass a line's advance box: left, right and below.
    QMargins m_overhang;
    bool m_preview = false;
    // Advances of the first 1280 characters in the selected font, -1 unknown:
    // wrapping measures the same short texts again and again.
    std::array<int, 1280> m_widths{};
    // The glyphs of those characters in the painter's font (m_glyphFont),
    // UINT32_MAX unknown: shaping each cell's text costs more than drawing it.
    QFont m_glyphFont;
    QRawFont m_rawFont;
    std::array<quint32, 1280> m_glyphs{};
    std::array<qreal, 1280> m_glyphAdvances{};
};

// Lines of a text: ";" and line feeds split it.
int CountTextLines(QStringView text);
