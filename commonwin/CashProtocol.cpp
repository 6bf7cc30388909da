/*
 * Shows a protocol in a simpler window than TCashBookProtocolDlg, without search or context menu,
 * but with its place and size remembered. It borrows the tool buttons, the save dialog and the
 * font handling from that window's shared functions, while printing hands over the text pane
 * itself. The constructor restores the placement, each show applies the kept font, and the
 * finished signal stores the placement again.
 */
#include "commonwin/CashProtocol.h"

#include "commonwin/CashBookProtocolDlg.h"
#include "common/FileDialogs.h"
#include "commonwin/FontSetting.h"
#include "commonwin/Glyphs.h"
#include "common/Guards.h"
#include "common/MessageBox.h"
#include "commonwin/TextPrint.h"
#include "commonwin/WindowPlacement.h"
#include "platform/Exception.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// SavePlacement and RestorePlacement must use the same name. It is one value for the class, so the
// window closed last decides where the next one opens; renaming it would abandon the placements
// already kept.
const QString kPlacementValue = QStringLiteral("CashProtocol.Placement");

} // namespace

TCashProtocol::TCashProtocol(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CashProtocol"));
    setWindowTitle(QStringLiteral("Протокол формирования кассовой книги"));
    resize(419, 422);

    pUp = new QFrame(this);
    pUp->setFixedHeight(25);
    Date = new QLabel(QStringLiteral("Дата:   "), pUp);
    auto* upRow = new QHBoxLayout(pUp);
    upRow->setContentsMargins(8, 0, 8, 0);
    upRow->addWidget(Date);

    Protocol = new QTextEdit(this);
    Protocol->setObjectName(QStringLiteral("Protocol"));
    // What the program wrote, as it is saved and printed: the text takes no
    // typing, Return presses OK; the keyboard still selects and copies.
    Protocol->setReadOnly(true);
    // Must follow setReadOnly, which resets these flags and would drop selection by keyboard.
    Protocol->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Protocol->setAcceptRichText(false);
    // Long lines scroll sideways, so each row on the screen is one line of the saved file.
    Protocol->setLineWrapMode(QTextEdit::NoWrap);
    Protocol->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the text for the buttons, as on the original's edit; it
    // writes no tab into the protocol.
    Protocol->setTabChangesFocus(true);
    // Lets eventFilter take Escape before the text pane handles it.
    Protocol->installEventFilter(this);

    pDown = new QFrame(this);
    pDown->setFixedHeight(33);
    PrnBtn = ProtocolToolButton(pDown, TGlyph::Print, QStringLiteral("Напечатать"), "PrnBtn");
    SaveBtn = ProtocolToolButton(pDown, TGlyph::Save, QStringLiteral("Сохранить"), "SaveBtn");
    bnFont = ProtocolToolButton(pDown, TGlyph::Font, QStringLiteral("Шрифт..."), "bnFont");
    PrintBtn = new QPushButton(MakeGlyph(TGlyph::Ok), QStringLiteral("OK"), pDown);
    PrintBtn->setDefault(true);
    CancelBtn = new QPushButton(MakeGlyph(TGlyph::Cancel), QStringLiteral("Отмена"), pDown);
    CancelBtn->setAutoDefault(false);
    PrintBtn->setFixedSize(80, 25);
    CancelBtn->setFixedSize(80, 25);
    auto* downRow = new QHBoxLayout(pDown);
    downRow->setContentsMargins(4, 4, 8, 4);
    downRow->setSpacing(4);
    downRow->addWidget(PrnBtn);
    downRow->addWidget(SaveBtn);
    downRow->addWidget(bnFont);
    downRow->addStretch(1);
    downRow->addWidget(PrintBtn);
    downRow->addWidget(CancelBtn);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(pUp);
    lay->addWidget(Protocol, 1);
    lay->addWidget(pDown);

    // The keyboard reaches every button: Tab in the order they stand, and
    // the keys of the framework's protocol window for printing and saving.
    for (QToolButton* b : {PrnBtn, SaveBtn, bnFont})
        b->setFocusPolicy(Qt::StrongFocus);
    // Each call puts its second widget right after its first, so the chain has to be built in this
    // order, from the text to Cancel.
    setTabOrder(Protocol, PrnBtn);
    setTabOrder(PrnBtn, SaveBtn);
    setTabOrder(SaveBtn, bnFont);
    setTabOrder(bnFont, PrintBtn);
    setTabOrder(PrintBtn, CancelBtn);
    // These two actions stand in no menu and have no caption; they exist to carry shortcuts, which
    // become active through addAction on the dialog.
    auto* printKey = new QAction(this);
    printKey->setShortcut(QKeySequence(Qt::Key_F8));
    auto* saveKey = new QAction(this);
    saveKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    for (QAction* key : {printKey, saveKey}) {
        key->setShortcutContext(Qt::WindowShortcut);
        addAction(key);
    }

    connect(PrnBtn, &QToolButton::clicked, this, &TCashProtocol::PrnBtnClick);
    connect(printKey, &QAction::triggered, this, &TCashProtocol::PrnBtnClick);
    connect(SaveBtn, &QToolButton::clicked, this, &TCashProtocol::SaveBtnClick);
    connect(saveKey, &QAction::triggered, this, &TCashProtocol::SaveBtnClick);
    connect(bnFont, &QToolButton::clicked, this, &TCashProtocol::bnFontClick);
    connect(PrintBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // finished is emitted for every result, so the placement is kept after OK and after Cancel
    // alike.
    connect(this, &QDialog::finished, this, &TCashProtocol::SavePlacement);
    // The kept place and size come back at once, so that a width the caller
    // sets afterwards wins over the kept one.
    RestorePlacement();
}

TCashProtocol::~TCashProtocol() = default;

void TCashProtocol::SetProtocol(const QStringList& lines, const QString& caption, const QString& fileName)
{
    // The whole date strip goes: an empty band would stand over the text.
    pUp->hide();
    Protocol->setPlainText(lines.join(QLatin1Char('\n')));
    setWindowTitle(caption);
    // Comes after the new title is set, since the width is fitted to it. The kept size was
    // restored in the constructor, so the window is widened from that size.
    WidenToTitle(this);
    if (!fileName.isEmpty())
        m_saveFileName = fileName;
}

// Shows the strip again in case SetProtocol hid it. The text is appended to the date label and so
// adds up over several calls, while the lines replace the earlier ones.
void TCashProtocol::AddDateAndLines(const QString& text, const QStringList& lines)
{
    pUp->show();
    Date->show();
    Date->setText(Date->text() + text);
    Protocol->setPlainText(lines.join(QLatin1Char('\n')));
}

void TCashProtocol::SaveBtnClick()
{
    const QString text = Protocol->toPlainText();
    QStringList lines;
    // An empty pane saves as an empty file; splitting its empty text would give one blank line. No
    // caption or date is written, unlike with WriteLines in the other window.
    if (!text.isEmpty())
        lines = text.split(QLatin1Char('\n'));
    // The mark changes after a completed write; a cancelled or failed save leaves both it and the
    // proposed name alone.
    if (SaveProtocolAs(this, m_saveFileName, lines))
        m_saveTag = 1;
}

void TCashProtocol::bnFontClick()
{
    QFont font;
    if (!AskProtocolFont(this, Protocol->font(), FixedPitchOnly, font))
        return;
    // The style is not offered here: the font keeps the one it had.
    font.setBold(Protocol->font().bold());
    font.setItalic(Protocol->font().italic());
    Protocol->setFont(font);
    // Stored after bold and italic are put back, so the kept font matches what the pane shows: if
    // the pane was bold and a plain font is picked, the new face is kept as bold.
    SyncFontSetting(font, FontKey, FontDescription, true);
}

void TCashProtocol::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// The font is read again at each show, so one stored since the last time is picked up.
void TCashProtocol::FormShow()
{
    ApplyKeptProtocolFont(Protocol, FontKey, FontDescription);
}

// Passes the pane and the title, not a list of lines, so the printout is made from the widget's
// own document.
void TCashProtocol::PrnBtnClick()
{
    PrintRichEdit(Protocol, windowTitle());
}

// Escape pressed in the text closes the window. Returning true ends the event here, so the dialog
// does not get the same key and call reject() a second time. Other keys go on to the pane.
bool TCashProtocol::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Protocol && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            ProtocolKeyDown(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Checks the key itself and so does not depend on the filter's test. reject() leads to finished,
// and through it to SavePlacement.
void TCashProtocol::ProtocolKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        reject();
}

void TCashProtocol::SavePlacement()
{
    SaveWindowPlacement(this, kPlacementValue);
}

// Called from the constructor, before the caller can set a size of its own.
void TCashProtocol::RestorePlacement()
{
    RestoreWindowPlacement(this, kPlacementValue);
}
