/*
 * Declares a preview dialog over a print job and the pages recorded from it, where the public
 * slots are the handlers of its own controls and the private helpers keep page field, preview and
 * buttons in step.
 */
#pragma once
// "Предварительный просмотр печати": the recorded pages of a text print
// job, with page navigation, zoom and printing of a page range.
#include <QDialog>

class QLabel;
class QSpinBox;
class QToolButton;
class TEditPrn;
class TKPreview;
class TPreviewPrinter;

class TFEdPrnPrew : public QDialog {
    Q_OBJECT
public:
    TFEdPrnPrew(TEditPrn* job, TPreviewPrinter* recorder, QWidget* parent = nullptr);

    int PageCount;
    TKPreview* Preview;
    // Not owned, and may be null, in which case printing does nothing.
    TEditPrn* Job;
    // Taken from the job at construction; 0 prints as one copy.
    quint16 Copies = 1;

    QSpinBox* sePage;
    QLabel* lbNumPage;
    QSpinBox* seFrom;
    QSpinBox* seTo;
    QToolButton* sbWhole;
    QToolButton* sbZoomIn;
    QToolButton* sbPrint;
    QToolButton* sbZoomOut;
    QToolButton* sbFirst;
    QToolButton* sbLast;
    QToolButton* sbPrev;
    QToolButton* sbNext;
    QToolButton* sbHelp;
    QToolButton* sbWidth;
    QToolButton* sbMax;
    QToolButton* sbExit;

public slots:
    void FormShow();
    void sbFirstClick();
    void sbLastClick();
    void sbPrevClick();
    void sbNextClick();
    void sePageChange();
    void seFromChange();
    void seToChange();
    void sbZoomInClick();
    void sbZoomOutClick();
    void sbWholeClick();
    void sbWidthClick();
    void sbMaxClick();
    void sbPrintClick();
    void sbHelpClick();
    void sbExitClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowPage(int n);
    void UpdateNavigation();
    int BoundPage(QSpinBox* spin);
    // Set on the first show, so that FormShow is not repeated on later ones.
    bool m_shown = false;
};
