#pragma once
// Printing plain text: the print dialog (all or the selection), a preview
// of the pages, and the printout as lines in one font, a fixed number of
// lines per page, with small fixed margins.
#include "common/Service.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPainter;
class QPlainTextEdit;
class QPrintDialog;
class QPrinter;
class QTextEdit;
class TPreviewPrinter;
class TPrintFileWhole;

class TEditPrn {
public:
    TEditPrn();
    virtual ~TEditPrn();
    TEditPrn(const TEditPrn&) = delete;
    TEditPrn& operator=(const TEditPrn&) = delete;

    QFont Font;
    std::unique_ptr<TPreviewPrinter> PreviewPrinter;
    std::unique_ptr<QPrinter> Printer;
    std::unique_ptr<QPrintDialog> PrintDialog;
    QStringList Lines;
    QString Title;

    void SetFont(const QFont& font);
    // Records all pages, then shows them in the preview window.
    void Preview();
    // Pages first..last (1-based; last 0 means to the end).
    void PrintLines(bool toPreview, int firstPage, int lastPage);

    virtual QPainter* GetCanvas(bool toPreview);
    virtual void BeginDoc(bool toPreview);
    virtual void NewPage(bool toPreview);
    virtual void EndDoc(bool toPreview);

    int LinesPerPage() const;
    int LeftMargin() const;
    // Top of the line with index k on its page, in printer pixels.
    int LineTop(int k) const;

    // Copies chosen in the print dialog.
    int Copies = 1;

private:
    int FontPoints() const;
    std::unique_ptr<TPrintFileWhole> m_printFile;
    std::unique_ptr<QPainter> m_printerPainter;
};

void PrintMemo(QPlainTextEdit* memo, const QString& title);
void PrintRichEdit(QTextEdit* edit, const QString& title);
void PrintStrings(const QStringList& lines, const QString& title, const QFont* font, const QString& selectedText);

// Shows the print dialog; the one lent at start-up (and used when none is)
// runs it modally. Tests lend their own.
class IPrintDialogPresenter : public IHook<bool, QPrintDialog&> {
public:
    static QString ServiceName() { return QStringLiteral("Окно печати"); }
};
IPrintDialogPresenter& ModalPrintDialog();
