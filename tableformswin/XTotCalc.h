#pragma once
// The quick totals window "Быстрый подсчет итогов": the totals of a data set
// computed under a chosen filter, with progress, abort, print and save.
#include <QDialog>

class QGroupBox;
class QLabel;
class QListWidget;
class QPainter;
class QFontMetrics;
class QPushButton;
class QRadioButton;
class QToolButton;
class TXTable;
class TXTableTotals;

class TfrmXTotCalc : public QDialog {
    Q_OBJECT
public:
    explicit TfrmXTotCalc(QWidget* owner = nullptr);

    // The data set, where its condition settings are kept, and the switches.
    void Setup(TXTable* dataSet, const QString& settingsBase, const QString& settingsPath, bool showStatus,
               bool liveRedraw);

    QWidget* Panel1;
    QToolButton* PrnBtn;
    QToolButton* SaveBtn;
    QToolButton* bnFont;
    QPushButton* CloseBtn;
    QPushButton* HelpBtn;
    QWidget* Panel2;
    QWidget* Panel3;
    QGroupBox* GroupBox1;
    QRadioButton* rbtnNoFlt;
    QRadioButton* rbtnCurFlt;
    QRadioButton* rbtnAltFlt;
    QPushButton* AltFltBtn;
    QPushButton* CalcBtn;
    QPushButton* AbortBtn;
    QWidget* Panel4;
    QListWidget* ResultList;
    QLabel* StatusBar;

    // The lines of the results: with metrics aligned by width for a
    // printout, without them by characters for a text file.
    void BuildResultText(QStringList& lines, const QFontMetrics* canvas) const;
    // One item of the list in its rectangle.
    void DrawItem(QPainter& painter, const QRect& rect, int row, bool selected) const;
    void FillResults(bool force);
    void UpdateStatus();
    void OnProgress();
    bool Calculating() const { return m_calculating; }

public slots:
    void OnShowEvent();
    void rbtnNoFltClick();
    void rbtnCurFltClick();
    void rbtnAltFltClick();
    void AltFltBtnClick();
    void DoCalcClick();
    void AbortBtnClick();
    void PrnBtnClick();
    void SaveBtnClick();
    void bnFontClick();
    void HelpBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TXTableTotals& Totals() const;
    // The total of a list item; null for the item without one.
    int TotalOf(int row) const;
    bool KindHasResults() const;
    QString ValueText(int total) const;
    bool EditOwnFilter();
    void ChooseKind(uint8_t kind);

    TXTable* m_dataSet = nullptr;
    QString m_settingsBase;
    QString m_settingsPath;
    bool m_showStatus = false;
    bool m_liveRedraw = false;
    bool m_calculating = false;
    bool m_shown = false;
};

// Marks every filter kind as having no results and shows the window
// modally over the data set.
void ShowQuickTotalsWindow(TXTable* dataSet, bool showStatus, bool liveRedraw);
