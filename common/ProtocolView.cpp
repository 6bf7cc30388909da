#include "common/ProtocolView.h"

#include "common/CashBookProtocolDlg.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

TProtocolView::TProtocolView(const QStringList* lines, const QString& caption) : Lines(lines), Caption(caption) {}

void TProtocolView::Prepare(TCashBookProtocolDlg& dlg, quint16 options, int width) const
{
    dlg.SetProtocol(Lines ? *Lines : QStringList(), Caption, FileName);
    if (options & PROT_DATE) {
        dlg.Date->show();
        dlg.Date->setText(dlg.Date->text() + DateText);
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
        QFont font = dlg.Protocol->font();
        font.setPixelSize(-width);
        dlg.Protocol->setFont(font);
        dlg.FontKey += QString::number(-width);
    }
    if (options & PROT_SINGLE_CLOSE)
        dlg.CancelBtn->hide();
    if (options & PROT_NO_OK)
        dlg.PrintBtn->hide();
    dlg.AskBeforeClose = (options & PROT_ASK_CLOSE) != 0;
}

bool TProtocolView::Execute(quint16 options, int width)
{
    TCashBookProtocolDlg dlg(QApplication::activeWindow());
    Prepare(dlg, options, width);
    return dlg.exec() == QDialog::Accepted;
}
