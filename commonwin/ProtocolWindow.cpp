/*
 * Fills an already built protocol dialog from a TProtocolView, its option bits and a width, then
 * runs it modally. PrepareProtocolWindow does the set-up on a dialog the caller owns;
 * ShowProtocolWindow makes one on the stack over the active window, so the dialog is gone when the
 * result is returned.
 */
#include "commonwin/ProtocolWindow.h"

#include "commonwin/CashBookProtocolDlg.h"
#include "commonwin/WindowPlacement.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

void PrepareProtocolWindow(TCashBookProtocolDlg& dlg, const TProtocolView& view, quint16 options, int width)
{
    // A view without Lines shows an empty protocol.
    dlg.SetProtocol(view.Lines ? *view.Lines : QStringList(), view.Caption, view.FileName);
    if (options & PROT_DATE) {
        dlg.Date->show();
        // The date is appended to the label's own text, so preparing the same dialog twice would
        // show it twice.
        dlg.Date->setText(dlg.Date->text() + view.DateText);
    } else {
        dlg.pUp->hide();
    }
    if (options & PROT_FIXED_PITCH) {
        QFont font = dlg.Protocol->font();
        font.setFamily(QStringLiteral("Courier New"));
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        dlg.Protocol->setFont(font);
        dlg.FixedPitchOnly = true;
        dlg.FontKey = QStringLiteral("COURIER_FONT");
        dlg.FontDescription = QStringLiteral("Шрифт, заменяющий Courier New");
    }
    if (width > 0) {
        // The right-hand buttons keep their distance from the right edge.
        dlg.resize(width, dlg.height());
    } else if (width < -1) {
        // Below -1 the width is a font size: -14 means 14 pixels, and FontKey gains the suffix
        // "14", after the fixed-pitch branch has set its base. With 0 or -1 size and font stay.
        QFont font = dlg.Protocol->font();
        font.setPixelSize(-width);
        dlg.Protocol->setFont(font);
        dlg.FontKey += QString::number(-width);
    }
    WidenToTitle(&dlg);
    if (options & PROT_SINGLE_CLOSE)
        dlg.CancelBtn->hide();
    if (options & PROT_NO_OK)
        dlg.PrintBtn->hide();
    dlg.AskBeforeClose = (options & PROT_ASK_CLOSE) != 0;
}

bool ShowProtocolWindow(const TProtocolView& view, quint16 options, int width)
{
    TCashBookProtocolDlg dlg(QApplication::activeWindow());
    PrepareProtocolWindow(dlg, view, options, width);
    return dlg.exec() == QDialog::Accepted;
}
