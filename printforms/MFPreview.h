#pragma once
// "Просмотр": the pages of an internal print form one at a time as the page
// builder makes them, with zoom, paging and printing of every page.
#include "printforms/PrintPages.h"
#include "printforms/WizPrinter.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>

class QScrollArea;
class QToolButton;
class TMFPreview;

// The page's panel: white, not erased before the page is drawn.
class TPVPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPVPanel(QWidget* parent);
};

// The zoom box: a confirmed choice from the list is reported apart from
// typing; the dropped list is wider than the box.
class TPVCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TPVCombo(QWidget* parent);
    void showPopup() override;

signals:
    void OnSelEndOk(QObject* sender);
};

class TMFPreview : public QDialog {
    Q_OBJECT
public:
    TMFPreview(const TPageSource& source, TPrintInterpr* interpreter, TWizPrinter& setup, QWidget* owner = nullptr);
    ~TMFPreview() override;

    void GoToPage(int n);
    void UpdatePageSize(bool restart);
    // Whole percent from 20 to 800; a point of 0 or more centres the view.
    void SetZoom(double value, int x = -1, int y = -1);
    void ApplyZoomText();
    double GetZoom() const { return m_zoom; }
    int GetPage() const { return m_page; }
    QSize PageSize100() const { return m_pageSize; }
    const TWizPrinter& Copy() const { return m_copy; }
    TWizPrinter& Copy() { return m_copy; }

    void PrintButtonClick();
    void SetupButtonClick();
    void done(int result) override;

    QWidget* Panel1;
    QToolButton *PrintButton, *SetupButton, *sbNext, *sbPrev, *sbClose;
    QScrollArea* sbPV;
    TPVPanel* PagePanel;
    QWidget* PaintBox;
    TPVCombo* cbScale;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TPVPaintBox;
    void PaintPage(QWidget* box);
    void PageMouseDown(QMouseEvent* event);
    void ZoomKey(int key);

    TPageSource m_source;
    TPrintInterpr* m_interpreter;
    TWizPrinter& m_setup;
    TWizPrinter m_copy;
    int m_page = 0;
    QSize m_pageSize;
    double m_zoom = 0;
    bool m_noPaint = false;
};

// The preview window on the setup, shown modally; its modal result.
int ShowPreview(const TPageSource& source, TPrintInterpr* interpreter, TWizPrinter& setup);
