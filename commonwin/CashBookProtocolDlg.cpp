/*
 * Shows protocol lines in a read-only pane and lets the user save, print, search and copy them.
 * Text comes in through SetProtocol or AddDateAndLines, and WriteLines turns it back into lines
 * for both saving and printing. Saving goes through SaveProtocolAs, which asks for a name and text
 * form, to SaveProtocolLines, which builds all the bytes before it touches the file. A successful
 * save sets m_saveTag, which done() checks before it lets the window close. While the search field
 * has the focus, it takes Enter and Escape away from the dialog's own buttons.
 */
#include "commonwin/CashBookProtocolDlg.h"

#include "common/FileDialogs.h"
#include "commonwin/FindInMemo.h"
#include "commonwin/FontSetting.h"
#include "commonwin/Glyphs.h"
#include "common/Guards.h"
#include "common/MessageBox.h"
#include "commonwin/TextPrint.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/FileKind.h"
#include "platform/WholeFile.h"

#include <QFileInfo>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

// The parent owns the button and deletes it. Placing it in a layout and connecting its click are
// left to the caller.
QToolButton* ProtocolToolButton(QWidget* parent, TGlyph glyph, const QString& hint, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(MakeGlyph(glyph));
    b->setIconSize(QSize(16, 16));
    b->setToolTip(hint);
    b->setFixedSize(27, 25);
    return b;
}

// Starts from the font the widget already has, which SyncFontSetting then adjusts in place. The
// false asks for the kept font; bnFontClick passes true to store a new one.
void ApplyKeptProtocolFont(QWidget* text, const QString& key, const QString& description)
{
    QFont font = text->font();
    SyncFontSetting(font, key, description, false);
    text->setFont(font);
}

bool SaveProtocolAs(QWidget* owner, QString& fileName, const QStringList& lines)
{
    // The dialog may move the current folder; it comes back in every case.
    TLocal_CurrentDirectory keepFolder(QDir::currentPath());
    try {
        // The dialog works on a copy, so a cancelled or failed save leaves the caller's file name
        // as it was.
        QString name = fileName;
        if (!ExecuteSaveFileDialog(owner, name, QString(),
                                   OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOREADONLYRETURN, QString(),
                                   QStringLiteral("Текстовые файлы (*.txt)|*.txt|"
                                                  "Текстовые файлы Windows, 1251 (*.txt)|*.txt|Все файлы (*.*)|*.*"),
                                   1, QStringLiteral("txt")))
            return false;
        // Filters count from 1: the second entry is the Windows 1251 one, while the first and "all
        // files" both give UTF-8 with LF.
        SaveProtocolLines(lines, name, ChosenFilterIndex() == 2 ? TTextForm::Windows : TTextForm::Unix);
        fileName = name;
        return true;
    } catch (const Exception& e) {
        // The failure has been shown by the time false is returned, so callers need no message of
        // their own; they just leave their saved mark alone.
        ShowExceptionMessage(&e);
        return false;
    }
}

void SaveProtocolLines(const QStringList& lines, const QString& fileName, TTextForm form)
{
    // Turns a low-level write error into an Exception naming the file and the cause, so the check
    // before writing and the write itself report in the same words.
    const auto refuse = [&](const EFileWrite& e) {
        throw Exception(QStringLiteral("Невозможно создать файл \"") + fileName + QStringLiteral("\". ") + e.Cause());
    };
    // A device, or a link to one, is refused before anything is read or written.
    if (!QFileInfo(fileName).isDir()) {
        try {
            CheckPlainFileTarget(fileName);
        } catch (const EFileWrite& e) {
            refuse(e);
        }
    }
    // Comes before the conversion, so that an existing file of another kind is refused before any
    // text is built.
    CheckWriteTarget(fileName, TFileKind::Text);
    // The whole file is gathered here first. Each line gets its own ending, the last one too: "a"
    // and "b" give 4 bytes with LF and 6 with CR LF. An empty list writes an empty file.
    QByteArray data;
    for (const QString& line : lines) {
        if (form == TTextForm::Windows) {
            // A character code page 1251 lacks goes as its nearest one; one
            // without refuses the file, naming the line.
            QString missing;
            // The line number in the message comes from the address of the loop variable, so line
            // must stay a reference into the list: for the third line the distance is 2 and the
            // message says 3. A copy would make the subtraction meaningless.
            if (!AppendToCodePage(data, line, TCodePage::Cp1251, &missing))
                throw Exception(QStringLiteral("Невозможно создать файл \"") + fileName + QStringLiteral("\". ") +
                                QStringLiteral("Строка %1: ").arg(&line - lines.constData() + 1) +
                                NotInCodePageText(line, missing, CodePageCaption(TCodePage::Cp1251)));
            data += "\r\n";
        } else {
            data += line.toUtf8();
            data += '\n';
        }
    }
    // Reached once every line has been converted, so a character the code page refuses leaves the
    // target untouched.
    try {
        WriteFileWhole(fileName, data);
    } catch (const EFileWrite& e) {
        refuse(e);
    }
}

// Stacks four bands: the date strip, the hidden search bar, the text, which takes all spare
// height, and the buttons. Every widget has a Qt parent that deletes it, so the class needs no
// cleanup of its own.
TCashBookProtocolDlg::TCashBookProtocolDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CashBookProtocolDlg"));
    setWindowTitle(QStringLiteral("Протокол формирования кассовой книги"));
    resize(404, 389);

    pUp = new QFrame(this);
    pUp->setObjectName(QStringLiteral("pUp"));
    pUp->setFixedHeight(25);
    Date = new QLabel(QStringLiteral("Дата:   "), pUp);
    Date->setObjectName(QStringLiteral("Date"));
    auto* upRow = new QHBoxLayout(pUp);
    upRow->setContentsMargins(8, 0, 8, 0);
    upRow->addWidget(Date);

    sbFind = new QFrame(this);
    sbFind->setObjectName(QStringLiteral("sbFind"));
    sbFind->setFrameStyle(QFrame::Panel | QFrame::Raised);
    lbFind = new QLabel(QStringLiteral("Искать:"), sbFind);
    eTexToFind = new QLineEdit(sbFind);
    eTexToFind->setObjectName(QStringLiteral("eTexToFind"));
    bFind = new QPushButton(QStringLiteral("Найти"), sbFind);
    bFind->setObjectName(QStringLiteral("bFind"));
    // In a dialog an auto-default button becomes the default as soon as it gets the focus. That is
    // turned off here because eTexToFindEnter and eTexToFindExit move the default by hand.
    bFind->setAutoDefault(false);
    cbMachCase = new QCheckBox(QStringLiteral("Регистр"), sbFind);
    rbUp = new QRadioButton(QStringLiteral("Вверх"), sbFind);
    rbDown = new QRadioButton(QStringLiteral("Вниз"), sbFind);
    rbDown->setChecked(true);
    sbCloseFind = ProtocolToolButton(sbFind, TGlyph::Close, QStringLiteral("Закрыть"), "sbCloseFind");
    sbCloseFind->setAutoRaise(true);
    // Two rows, so that the text to find has room in the narrow window.
    auto* findRows = new QVBoxLayout(sbFind);
    findRows->setContentsMargins(4, 2, 4, 2);
    findRows->setSpacing(2);
    auto* findRow = new QHBoxLayout();
    findRow->addWidget(lbFind);
    findRow->addWidget(eTexToFind, 1);
    findRow->addWidget(bFind);
    findRow->addWidget(sbCloseFind);
    auto* optionRow = new QHBoxLayout();
    optionRow->addWidget(cbMachCase);
    optionRow->addStretch(1);
    optionRow->addWidget(rbUp);
    optionRow->addWidget(rbDown);
    findRows->addLayout(findRow);
    findRows->addLayout(optionRow);
    sbFind->hide();

    Protocol = new QPlainTextEdit(this);
    Protocol->setObjectName(QStringLiteral("Protocol"));
    Protocol->setReadOnly(true);
    // Must follow setReadOnly, which resets these flags to mouse selection; the keyboard flag lets
    // the user move and select with the keys.
    Protocol->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Protocol->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A memo with a vertical scroll bar only: a long line (an engine's
    // message) wraps and is read whole.
    Protocol->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Protocol->setContextMenuPolicy(Qt::CustomContextMenu);
    // A text pane without the focus paints its selection in the Inactive colours. Copying the
    // Active ones keeps a found match easy to see while the focus is still in the search field.
    QPalette pal = Protocol->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    pal.setColor(QPalette::Text, Qt::black);
    Protocol->setPalette(pal);

    pDown = new QFrame(this);
    pDown->setObjectName(QStringLiteral("pDown"));
    pDown->setFixedHeight(33);
    PrnBtn = ProtocolToolButton(pDown, TGlyph::Print, QStringLiteral("Напечатать"), "PrnBtn");
    SaveBtn = ProtocolToolButton(pDown, TGlyph::Save, QStringLiteral("Сохранить"), "SaveBtn");
    bnFont = ProtocolToolButton(pDown, TGlyph::Font, QStringLiteral("Шрифт..."), "bnFont");
    FindButton = ProtocolToolButton(pDown, TGlyph::Find, QStringLiteral("Поиск..."), "FindButton");
    PrintBtn = new QPushButton(MakeGlyph(TGlyph::Ok), QStringLiteral("OK"), pDown);
    PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
    PrintBtn->setDefault(true);
    CancelBtn = new QPushButton(MakeGlyph(TGlyph::Cancel), QStringLiteral("Отмена"), pDown);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    PrintBtn->setFixedSize(80, 25);
    CancelBtn->setFixedSize(80, 25);
    auto* downRow = new QHBoxLayout(pDown);
    downRow->setContentsMargins(4, 4, 8, 4);
    downRow->setSpacing(4);
    downRow->addWidget(PrnBtn);
    downRow->addWidget(SaveBtn);
    downRow->addWidget(bnFont);
    downRow->addWidget(FindButton);
    downRow->addStretch(1);
    downRow->addWidget(PrintBtn);
    downRow->addWidget(CancelBtn);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(pUp);
    lay->addWidget(sbFind);
    lay->addWidget(Protocol, 1);
    lay->addWidget(pDown);

    EditMenu = new QMenu(this);
    PrintItem = EditMenu->addAction(QStringLiteral("Печать..."));
    PrintItem->setShortcut(QKeySequence(Qt::Key_F8));
    SaveItem = EditMenu->addAction(QStringLiteral("Сохранить..."));
    SaveItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    FontItem = EditMenu->addAction(QStringLiteral("Шрифт..."));
    FindItem = EditMenu->addAction(QStringLiteral("Поиск..."));
    FindItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    CopyItem = EditMenu->addAction(QStringLiteral("Копировать"));
    CopyItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    CopyItem->setEnabled(false);
    SelAllItem = EditMenu->addAction(QStringLiteral("Выделить все"));
    SelAllItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    // The menu is just a popup, so its shortcuts would not work while it is closed. Adding each
    // action to the dialog itself makes them work anywhere in the window.
    for (QAction* a : EditMenu->actions()) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    connect(PrnBtn, &QToolButton::clicked, this, &TCashBookProtocolDlg::PrnBtnClick);
    connect(PrintItem, &QAction::triggered, this, &TCashBookProtocolDlg::PrnBtnClick);
    connect(SaveBtn, &QToolButton::clicked, this, &TCashBookProtocolDlg::SaveBtnClick);
    connect(SaveItem, &QAction::triggered, this, &TCashBookProtocolDlg::SaveBtnClick);
    connect(bnFont, &QToolButton::clicked, this, &TCashBookProtocolDlg::bnFontClick);
    connect(FontItem, &QAction::triggered, this, &TCashBookProtocolDlg::bnFontClick);
    connect(FindButton, &QToolButton::clicked, this, &TCashBookProtocolDlg::FindButtonClick);
    connect(FindItem, &QAction::triggered, this, &TCashBookProtocolDlg::FindButtonClick);
    connect(CopyItem, &QAction::triggered, this, &TCashBookProtocolDlg::CopyItemClick);
    connect(SelAllItem, &QAction::triggered, this, &TCashBookProtocolDlg::SelAllItemClick);
    connect(bFind, &QPushButton::clicked, this, &TCashBookProtocolDlg::bFindClick);
    connect(sbCloseFind, &QToolButton::clicked, this, &TCashBookProtocolDlg::sbCloseFindClick);
    // OK and Cancel both end in done(), so the question about an unsaved protocol is asked for
    // either.
    connect(PrintBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // For a scrolling widget the position arrives in viewport coordinates, hence the mapping
    // through viewport() and not through Protocol.
    connect(Protocol, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        EditMenuPopup();
        EditMenu->exec(Protocol->viewport()->mapToGlobal(pos));
    });
    connect(Protocol, &QPlainTextEdit::selectionChanged, this, &TCashBookProtocolDlg::EditMenuPopup);
    // Lets eventFilter see the field's focus changes and its Enter key without a subclass of
    // QLineEdit.
    eTexToFind->installEventFilter(this);
}

// Hiding the date label also keeps it out of WriteLines. An empty fileName keeps the proposal made
// before, "Protocol.txt" at first.
void TCashBookProtocolDlg::SetProtocol(const QStringList& lines, const QString& caption, const QString& fileName)
{
    Date->hide();
    Protocol->setPlainText(lines.join(QLatin1Char('\n')));
    setWindowTitle(caption);
    if (!fileName.isEmpty())
        m_saveFileName = fileName;
}

// The text is appended to the label, so each call lengthens the date line, while the lines replace
// whatever the pane held.
void TCashBookProtocolDlg::AddDateAndLines(const QString& text, const QStringList& lines)
{
    Date->setText(Date->text() + text);
    Protocol->setPlainText(lines.join(QLatin1Char('\n')));
}

// Appends to target and does not clear it, so callers pass an empty list to get the protocol
// alone.
void TCashBookProtocolDlg::WriteLines(QStringList& target) const
{
    if (WriteHeader) {
        target << windowTitle();
        // isHidden asks whether the widget itself was hidden, whereas isVisible would also be
        // false while the dialog is not on screen. The date line is therefore written even before
        // the window is shown.
        if (!Date->isHidden() && !pUp->isHidden())
            target << Date->text();
        target << QString();
    }
    const QString text = Protocol->toPlainText();
    // An empty pane adds nothing; splitting its empty text would have added one blank line.
    if (!text.isEmpty() || Protocol->document()->blockCount() > 1)
        target << text.split(QLatin1Char('\n'));
}

// The mark is set after a completed write, so a cancelled or failed save still leads to the
// question in done(). On success the chosen name becomes the next proposal.
void TCashBookProtocolDlg::SaveBtnClick()
{
    QStringList lines;
    WriteLines(lines);
    if (SaveProtocolAs(this, m_saveFileName, lines))
        m_saveTag = 1;
}

// A cancelled choice changes neither the pane nor the kept font. A new font is applied at once and
// stored under FontKey for later windows.
void TCashBookProtocolDlg::bnFontClick()
{
    QFont font;
    if (!AskProtocolFont(this, Protocol->font(), FixedPitchOnly, font))
        return;
    Protocol->setFont(font);
    SyncFontSetting(font, FontKey, FontDescription, true);
}

void TCashBookProtocolDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Runs at each show and not in the constructor, because FontKey and FontDescription are public and
// may be set after the window is created.
void TCashBookProtocolDlg::FormShow()
{
    ApplyKeptProtocolFont(Protocol, FontKey, FontDescription);
}

void TCashBookProtocolDlg::PrnBtnClick()
{
    try {
        QStringList lines;
        // Prints the same lines that saving writes, with the heading if WriteHeader is set. The
        // selection goes along as a separate text, empty when nothing is selected.
        WriteLines(lines);
        const QTextCursor cur = Protocol->textCursor();
        const QString selected = cur.hasSelection() ? cur.selectedText() : QString();
        const QFont font = Protocol->font();
        PrintStrings(lines, windowTitle(), &font, selected);
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
}

void TCashBookProtocolDlg::FindButtonClick()
{
    if (sbFind->isHidden()) {
        sbFind->show();
        // Without a selection the cursor goes to the start, so that a first search downwards has
        // the whole text ahead of it. A selection is left in place, and a bar that is already open
        // merely gets the focus.
        if (!Protocol->textCursor().hasSelection()) {
            QTextCursor cur = Protocol->textCursor();
            cur.movePosition(QTextCursor::Start);
            Protocol->setTextCursor(cur);
        }
        Protocol->ensureCursorVisible();
    }
    eTexToFind->setFocus();
}

void TCashBookProtocolDlg::bFindClick()
{
    FindInMemo(Protocol, eTexToFind->text(), cbMachCase->isChecked(), rbDown->isChecked());
}

// Runs when the field gets the focus: the default button becomes bFind, and m_escCloses makes
// keyPressEvent swallow Escape, so a key meant for the search does not close the window.
void TCashBookProtocolDlg::eTexToFindEnter()
{
    PrintBtn->setDefault(false);
    bFind->setDefault(true);
    m_escCloses = false;
}

// Undoes eTexToFindEnter. It also runs when another window takes the focus; on return the field
// gets a new FocusIn and the search state is set again.
void TCashBookProtocolDlg::eTexToFindExit()
{
    bFind->setDefault(false);
    PrintBtn->setDefault(true);
    m_escCloses = true;
}

// Moves the focus to the text so that reading goes on there. When the field loses the focus,
// eTexToFindExit gives Enter and Escape back to the dialog.
void TCashBookProtocolDlg::sbCloseFindClick()
{
    sbFind->hide();
    Protocol->setFocus();
}

void TCashBookProtocolDlg::CopyItemClick()
{
    const QTextCursor cur = Protocol->textCursor();
    if (!cur.hasSelection())
        return;
    QString text = cur.selectedText();
    // QTextCursor separates the paragraphs of a selection with U+2029. Other programs expect
    // ordinary line breaks, so each one becomes LF before it reaches the clipboard.
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    QApplication::clipboard()->setText(text);
}

void TCashBookProtocolDlg::SelAllItemClick()
{
    Protocol->selectAll();
}

// Also connected to selectionChanged, because a disabled action ignores its shortcut: if it ran
// just on opening the menu, the action's Ctrl+C would stay off after a new selection.
void TCashBookProtocolDlg::EditMenuPopup()
{
    CopyItem->setEnabled(Protocol->textCursor().hasSelection());
}

// accept, reject, Escape and the title bar's close button all pass through here. Returning without
// calling QDialog::done keeps the window open, and No is the preset answer, so a hasty Enter does
// not lose an unsaved protocol.
void TCashBookProtocolDlg::done(int result)
{
    if (AskBeforeClose && m_saveTag == 0) {
        const int answer = ShowMessageBox(
            QStringLiteral("Этот протокол не был сохранен в файл.\nВы уверены, что можно закрывать окно?"),
            windowTitle(), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
        if (answer != IDYES)
            return;
    }
    QDialog::done(result);
}

bool TCashBookProtocolDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == eTexToFind) {
        if (event->type() == QEvent::FocusIn)
            eTexToFindEnter();
        else if (event->type() == QEvent::FocusOut)
            eTexToFindExit();
        else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Covers the main and the keypad Enter. Returning true consumes the key, which would
            // otherwise go on to the dialog and press its default button as well.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                bFindClick();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCashBookProtocolDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape is accepted without effect while the search field has the focus, and also when the
    // Cancel button is hidden, so a window without that button cannot be dismissed by this key. In
    // other cases QDialog turns it into reject().
    if (event->key() == Qt::Key_Escape && (!m_escCloses || CancelBtn->isHidden())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
