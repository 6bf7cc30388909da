#pragma once
// The report's default bands measured and drawn on the printout's text
// canvas: word-wrapped in the band width, in the font of the band.
#include "reports/ReportOutput.h"

class TRCanvas;

class TRBandCanvas : public TXRBandCanvas {
public:
    explicit TRBandCanvas(TRCanvas& canvas, int fontType = 0) : m_canvas(canvas), FontType(fontType) {}

    bool HasHandle() const override;
    QRect CalcText(const QString& text, const QRect& rect) override;
    void DrawText(const QString& text, const QRect& rect) override;
    void DrawBar(int x, int y, int width, int height) override;

private:
    TRCanvas& m_canvas;

public:
    // The font type the band texts are set in.
    int FontType;
};
