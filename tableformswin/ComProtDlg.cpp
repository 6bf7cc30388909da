/*
 * Adapts the general protocol window to the outcome of a comparison: it relabels the print button,
 * adds an import and an exit button and shows only those that the options ask for. The registered
 * service object makes a new window for each call, fills it, runs it modally and returns the way
 * it was closed as an answer code. The dialog result carries that answer, so each way of closing
 * has to leave a result that Answer can tell apart.
 */
#include "tableformswin/ComProtDlg.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>

namespace {
// The modal result of a confirmed import.
constexpr int ImportResult = IDYES;
}

TComProtDlg::TComProtDlg(QWidget* owner) : TCashBookProtocolDlg(owner)
{
    setWindowTitle(QStringLiteral("Протокол сравнения описаний"));
    pUp->hide();
    WriteHeader = false;
    FontKey = QStringLiteral("COMP_FONT");
    FontDescription = QStringLiteral("Шрифт для показа протокола сравнения");
    PrintBtn->setText(QStringLiteral("Дальше"));
    PrintBtn->setIcon(QIcon());
    PrintBtn->setDefault(false);
    ImportBtn = new QPushButton(QStringLiteral("Импорт"), pDown);
    ImportBtn->setObjectName(QStringLiteral("ImportBtn"));
    ImportBtn->setFixedSize(80, 25);
    // Without auto-default the button does not become the dialog's default on getting the focus,
    // so Enter there does not start an import.
    ImportBtn->setAutoDefault(false);
    ExitBtn = new QPushButton(QStringLiteral("&Выход"), pDown);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    ExitBtn->setFixedSize(80, 25);
    ExitBtn->setAutoDefault(false);
    if (auto* row = qobject_cast<QBoxLayout*>(pDown->layout())) {
        row->insertWidget(row->indexOf(PrintBtn), ImportBtn);
        // The place of CancelBtn is looked up only now, because the insertion above may have
        // shifted it.
        row->insertWidget(row->indexOf(CancelBtn) + 1, ExitBtn);
    }
    connect(ImportBtn, &QPushButton::clicked, this, &TComProtDlg::ImportBtnClick);
    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 480);
}

void TComProtDlg::Fill(const QStringList& lines, const QString& title, int options, const QString& fileName)
{
    SetProtocol(lines, title, fileName);
    // This option chooses between PrintBtn with CancelBtn and ExitBtn alone; the import button
    // depends on its own option.
    const bool more = options & CMP_OPT_MORE;
    PrintBtn->setVisible(more);
    CancelBtn->setVisible(more);
    ExitBtn->setVisible(!more);
    ImportBtn->setVisible(options & CMP_OPT_DIFFERENCES);
}

void TComProtDlg::ImportBtnClick()
{
    // "No" is the preselected button, and declining leaves the protocol open. The import result
    // must differ from QDialog's Accepted and Rejected, or Answer could not tell the three apart.
    if (ShowMessageBox(QStringLiteral("Вы действительно хотите заменить\nсуществующее описание на новое?"),
                       windowTitle(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
        done(ImportResult);
}

int TComProtDlg::Answer() const
{
    if (result() == QDialog::Rejected)
        return IDCANCEL;
    // Whatever is neither a rejection nor the import reads as IDOK, so ExitBtn, which accepts,
    // gives IDOK.
    return result() == ImportResult ? IDYES : IDOK;
}

void TComProtDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape answers as the cancel button shown: "Выход" goes on.
    if (event->key() == Qt::Key_Escape && ExitBtn->isVisible()) {
        // QDialog's own handling of Escape rejects, and Answer would then report IDCANCEL.
        event->accept();
        accept();
        return;
    }
    TCashBookProtocolDlg::keyPressEvent(event);
}

namespace {

class TComparisonProtocolWindow : public IComparisonProtocolWindow {
public:
    int Call(const TComparisonProtocol& protocol) override
    {
        TComProtDlg window(QApplication::activeWindow());
        SetArrowCursor();
        window.Fill(protocol.Lines, protocol.Title, protocol.Options, protocol.FileName);
        window.exec();
        return window.Answer();
    }
};
TComparisonProtocolWindow g_window;

} // namespace

void RegisterComparisonProtocolWindow()
{
    TService<IComparisonProtocolWindow>::Register(&g_window);
}

void ReleaseComparisonProtocolWindow()
{
    TService<IComparisonProtocolWindow>::Unregister(&g_window);
}
