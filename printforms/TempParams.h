#pragma once
// "Свойства шаблона": the page setup of an internal print form edited on a
// copy (paper, orientation, size, margins, the driver's own settings) with a
// page sample; OK with acceptable margins gives the copy back.
#include "printforms/WizPrinter.h"

#include <QDialog>
#include <QRect>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

// The page with its margins and suggested lines of text.
class TSampleView : public QWidget {
    Q_OBJECT
public:
    explicit TSampleView(QWidget* parent = nullptr);
    // Tenths of a millimetre; the margins as left, top, right, bottom.
    void SetSample(int pageWidth, int pageHeight, const QRect& margins);
    int PageWidth() const { return m_width; }
    int PageHeight() const { return m_height; }
    QRect Margins() const { return m_margins; }
    // Where the page is drawn in the sample's pixels.
    QRect PageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Tenths of a millimetre per pixel, as Units / Pixels.
    struct TScale {
        qint64 Units = 0;
        qint64 Pixels = 0;
        bool Valid() const { return Units > 0 && Pixels > 0; }
        // A length in pixels, truncated toward zero.
        int Apply(qint64 tenths) const { return int(tenths * Pixels / Units); }
    };
    TScale Scale() const;
    int m_width = 0;
    int m_height = 0;
    QRect m_margins;
};

class TTempParams : public QDialog {
    Q_OBJECT
public:
    TTempParams(TWizPrinter& setup, QWidget* owner = nullptr);
    ~TTempParams() override;

    // Against the printer's unprintable strip; asks when a margin lies in it.
    bool ValidateMargins();
    const TWizPrinter& Copy() const { return m_copy; }

    void done(int result) override;

    QTabWidget* pcParams;
    QWidget *TabSheet1, *tsOffsets, *tsFmls;
    QRadioButton *rbPortrait, *rbLandscape;
    QLabel *iPortr, *iLands;
    QComboBox* cbPSize;
    QLineEdit *eWidth, *eLength;
    QToolButton *UpDown1Up, *UpDown1Down, *UpDown2Up, *UpDown2Down;
    QLineEdit *eOffsTop, *eOffsLeft, *eOffsBottom, *eOffsRight;
    QTableWidget* sgFmls;
    QPushButton *Button1, *bOk, *bCancel, *bParams;
    QGroupBox* gbSampleView;
    TSampleView* SampleView;

private:
    void Fill();
    void RefreshSizes();
    void UpdateSample();
    void SetOrientation(bool landscape);
    void ArrowClick(bool width, bool up);
    void SizeChange(bool width);
    bool ReadTypedSize(bool width, bool report);
    void ApplyTypedSize(bool width, double cm);
    void MarginChange(int kind, QLineEdit* field);
    void TabChanged(int index);

    TWizPrinter& m_setup;
    TWizPrinter m_copy;
    int m_width = 0;
    int m_height = 0;
    bool m_arrowUpdate = false;
    bool m_marginsLive = false;
    bool m_filling = false;
    int m_lastTab = 0;
};
