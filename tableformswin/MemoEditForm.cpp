/*
 * Edits a long text field of a grid's current record in a window of its own. Each grid has at most
 * one list found by name among its children; the list owns an entry per field, and each entry owns
 * a window until the user closes it. Typing goes straight into the record's field, and saving
 * posts the record. In the other direction, a change of record makes the list reload its windows.
 * Closing can start from either side, so entry and window clear their pointers to each other first
 * to avoid a double deletion.
 */
#include "tableformswin/MemoEditForm.h"

#include "common/MessageBox.h"
#include "commonwin/Glyphs.h"
#include "commonwin/Help.h"
#include "commonwin/TextPrint.h"
#include "commonwin/WindowPlacement.h"
#include "configbase/TfInfoBase.h"
#include "controls/XDBGrid.h"
#include "platform/db/DataSet.h"
#include "tableforms/MemoEdit.h"
#include "tableforms/MemoLayout.h"
#include "tableforms/TfWindowServices.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Held inside the function so that it is constructed at first use; the setter and ShowEditor share
// this one object through the reference.
std::function<void(TFMemoEdit*)>& ModalHook()
{
    static std::function<void(TFMemoEdit*)> hook;
    return hook;
}

QToolButton* ToolButton(QWidget* parent, const QString& name, const QString& hint, const QString& text,
                        const QIcon& icon = QIcon())
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    // Without focus of its own, a button leaves the caret in the memo when it is clicked.
    button->setFocusPolicy(Qt::NoFocus);
    // The text is used only when there is no icon; the hint is set in both cases.
    if (icon.isNull())
        button->setText(text);
    else
        button->setIcon(icon);
    return button;
}

bool ClipboardHasText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

}  // namespace

// A hook replaces the modal loop in ShowEditor; setting an empty function brings exec() back.
void SetMemoModalHook(std::function<void(TFMemoEdit*)> hook) { ModalHook() = std::move(hook); }

// If set, the function is called in place of the standard font dialog. It changes the font through
// the reference and returns false to cancel.
std::function<bool(QFont&)>& TFMemoEdit::FontChooser()
{
    static std::function<bool(QFont&)> chooser;
    return chooser;
}

// ---------------------------------------------------------------- window

TFMemoEdit::TFMemoEdit(TMemoEditList* owner, const QString& fieldAlias) : m_owner(owner), m_fieldAlias(fieldAlias)
{
    setObjectName(QStringLiteral("FMemoEdit"));
    setWindowTitle(QStringLiteral("Редактирование текстового поля"));
    // The window has no Qt parent, so no widget deletes it: its entry does, or its own closeEvent.
    setWindowFlags(Qt::Window);
    resize(560, 380);
    BuildDesign();
}

TFMemoEdit::~TFMemoEdit()
{
    // The memo's last signals, sent while the children go, find no handler.
    Memo1->disconnect(this);
    LeaveOwner();
}

// Called on closing and again from the destructor; clearing m_owner first turns the second call
// into nothing. It is also skipped when the entry itself is deleting the window, as the entry is
// then already on its way out.
void TFMemoEdit::LeaveOwner()
{
    // Closed by the user: the entry goes and the grid's form comes back.
    if (m_ownerCloses || !m_owner)
        return;
    TMemoEditList* owner = m_owner;
    m_owner = nullptr;
    TMemoEdit* entry = owner->FindByField(m_fieldAlias);
    // The field may by now belong to another window, so the entry is touched only if it still
    // points at this one.
    if (!entry || entry->m_window != this)
        return;
    // Must precede Remove: that destroys the entry, and an entry still holding the pointer would
    // delete this window while its own code is running.
    entry->m_window = nullptr;
    QWidget* form = owner->Grid() ? owner->Grid()->window() : nullptr;
    owner->Remove(entry);
    if (form && form->isVisible())
        form->activateWindow();
}

// Creates the widgets first and connects them last, so every handler finds its widgets in place.
// From top to bottom the window holds the tool row, the find row, the memo and the bottom panel;
// the memo takes the spare height.
void TFMemoEdit::BuildDesign()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    SpeedPan = new QWidget(this);
    SpeedPan->setObjectName(QStringLiteral("SpeedPan"));
    auto* tools = new QHBoxLayout(SpeedPan);
    tools->setContentsMargins(4, 2, 4, 2);
    tools->setSpacing(1);
    SBexit = ToolButton(SpeedPan, QStringLiteral("SBexit"), QStringLiteral("Закрыть окно"), QString(),
                        MakeGlyph(TGlyph::Exit));
    SBsave = ToolButton(SpeedPan, QStringLiteral("SBsave"), QStringLiteral("Сохранить строку"), QString(),
                        MakeGlyph(TGlyph::Save));
    CutButton = ToolButton(SpeedPan, QStringLiteral("CutButton"), QStringLiteral("Вырезать"), QStringLiteral("Выр"));
    CopyButton = ToolButton(SpeedPan, QStringLiteral("CopyButton"), QStringLiteral("Копировать"), QStringLiteral("Коп"));
    PasteButton = ToolButton(SpeedPan, QStringLiteral("PasteButton"), QStringLiteral("Вставить"), QStringLiteral("Вст"));
    DeleteButton = ToolButton(SpeedPan, QStringLiteral("DeleteButton"), QStringLiteral("Удалить"), QStringLiteral("Уд"));
    UndoButton = ToolButton(SpeedPan, QStringLiteral("UndoButton"), QStringLiteral("Отменить последнее действие"),
                            QStringLiteral("Отм"));
    FindButton = ToolButton(SpeedPan, QStringLiteral("FindButton"), QStringLiteral("Поиск ..."), QString(),
                            MakeGlyph(TGlyph::Find));
    PrintButton = ToolButton(SpeedPan, QStringLiteral("PrintButton"), QStringLiteral("Предварительный просмотр"),
                             QString(), MakeGlyph(TGlyph::Print));
    FontButton = ToolButton(SpeedPan, QStringLiteral("FontButton"), QStringLiteral("Шрифт"), QString(),
                            MakeGlyph(TGlyph::Font));
    btHelp = ToolButton(SpeedPan, QStringLiteral("btHelp"), QStringLiteral("Справка"), QString(), MakeGlyph(TGlyph::Help));
    for (QToolButton* b : {SBexit, SBsave, CutButton, CopyButton, PasteButton, DeleteButton, UndoButton, FindButton,
                           PrintButton, FontButton})
        tools->addWidget(b);
    // The stretch pushes the help button to the far right.
    tools->addStretch(1);
    tools->addWidget(btHelp);
    layout->addWidget(SpeedPan);

    sbFind = new QWidget(this);
    sbFind->setObjectName(QStringLiteral("sbFind"));
    auto* find = new QHBoxLayout(sbFind);
    find->setContentsMargins(4, 2, 4, 2);
    find->addWidget(new QLabel(QStringLiteral("Искать текст:"), sbFind));
    eTexToFind = new QLineEdit(sbFind);
    eTexToFind->setObjectName(QStringLiteral("eTexToFind"));
    find->addWidget(eTexToFind, 1);
    bFind = new QPushButton(QStringLiteral("Найти"), sbFind);
    bFind->setObjectName(QStringLiteral("bFind"));
    cbMachCase = new QCheckBox(QStringLiteral("Учитывать регистр"), sbFind);
    rbUp = new QRadioButton(QStringLiteral("Вверх"), sbFind);
    rbDown = new QRadioButton(QStringLiteral("Вниз"), sbFind);
    rbDown->setChecked(true);
    bCloseFind = new QPushButton(QStringLiteral("Закрыть"), sbFind);
    for (QWidget* w : std::initializer_list<QWidget*>{bFind, cbMachCase, rbUp, rbDown, bCloseFind})
        find->addWidget(w);
    // The find row stays out of the way until FindItemClick shows it.
    sbFind->hide();
    layout->addWidget(sbFind);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see the memo's keys before the memo does.
    Memo1->installEventFilter(this);
    layout->addWidget(Memo1, 1);

    PopupMenu = new QMenu(this);
    mpUndo = PopupMenu->addAction(QStringLiteral("&Отменить"));
    PopupMenu->addSeparator();
    mpCut = PopupMenu->addAction(QStringLiteral("&Вырезать"));
    mpCopy = PopupMenu->addAction(QStringLiteral("&Копировать"));
    mpPaste = PopupMenu->addAction(QStringLiteral("Вст&авить"));
    mpDel = PopupMenu->addAction(QStringLiteral("&Удалить"));
    PopupMenu->addSeparator();
    mpAll = PopupMenu->addAction(QStringLiteral("Выделить в&се"));

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    auto* bottom = new QHBoxLayout(BottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    StatusBar1 = new QStatusBar(BottomPanel);
    StatusBar1->setSizeGripEnabled(false);
    bottom->addWidget(StatusBar1, 1);
    ToolPanel = new QWidget(BottomPanel);
    ToolPanel->setObjectName(QStringLiteral("ToolPanel"));
    auto* nav = new QHBoxLayout(ToolPanel);
    nav->setContentsMargins(2, 0, 2, 0);
    rsbPrevRec = ToolButton(ToolPanel, QStringLiteral("rsbPrevRec"), QStringLiteral("Предыдущая запись"), QString(),
                            MakeGlyph(TGlyph::Prev));
    rsbNextRec = ToolButton(ToolPanel, QStringLiteral("rsbNextRec"), QStringLiteral("Следующая запись"), QString(),
                            MakeGlyph(TGlyph::Next));
    rsbGoToGrig = ToolButton(ToolPanel, QStringLiteral("rsbGoToGrig"), QStringLiteral("Переход к табличной форме"),
                             QStringLiteral("Таблица"));
    nav->addWidget(rsbPrevRec);
    nav->addWidget(rsbNextRec);
    nav->addWidget(rsbGoToGrig);
    bottom->addWidget(ToolPanel);
    layout->addWidget(BottomPanel);

    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1Change(); });
    connect(Memo1, &QPlainTextEdit::selectionChanged, this, [this] { ShowStatusBar(); });
    connect(Memo1, &QPlainTextEdit::undoAvailable, this, [this] { ShowStatusBar(); });
    // The state is refreshed just before the menu opens, because the clipboard may have changed
    // since the last refresh. The point comes in viewport coordinates and is mapped from there.
    connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ShowStatusBar();
        PopupMenu->popup(Memo1->viewport()->mapToGlobal(at));
    });
    connect(SBexit, &QToolButton::clicked, this, [this] { rsbCloseClick(); });
    connect(SBsave, &QToolButton::clicked, this, [this] { SaveBtnClick(); });
    // This and the next four handlers each serve a button and a menu item. They test their
    // conditions again on the click, as the enabled state may be out of date by then.
    const auto cut = [this] {
        if (Memo1->textCursor().hasSelection() && !Memo1->isReadOnly())
            Memo1->cut();
        ShowStatusBar();
    };
    const auto copy = [this] {
        if (Memo1->textCursor().hasSelection())
            Memo1->copy();
        ShowStatusBar();
    };
    const auto paste = [this] {
        if (ClipboardHasText() && !Memo1->isReadOnly())
            Memo1->paste();
        ShowStatusBar();
    };
    const auto del = [this] {
        // textCursor() returns a copy, but removing its selection changes the document itself, so
        // the edit reaches Memo1Change like any typing.
        if (Memo1->textCursor().hasSelection() && !Memo1->isReadOnly())
            Memo1->textCursor().removeSelectedText();
        ShowStatusBar();
    };
    const auto undo = [this] {
        if (Memo1->document()->isUndoAvailable())
            Memo1->undo();
        ShowStatusBar();
    };
    connect(CutButton, &QToolButton::clicked, this, cut);
    connect(mpCut, &QAction::triggered, this, cut);
    connect(CopyButton, &QToolButton::clicked, this, copy);
    connect(mpCopy, &QAction::triggered, this, copy);
    connect(PasteButton, &QToolButton::clicked, this, paste);
    connect(mpPaste, &QAction::triggered, this, paste);
    connect(DeleteButton, &QToolButton::clicked, this, del);
    connect(mpDel, &QAction::triggered, this, del);
    connect(UndoButton, &QToolButton::clicked, this, undo);
    connect(mpUndo, &QAction::triggered, this, undo);
    connect(mpAll, &QAction::triggered, this, [this] { Memo1->selectAll(); });
    connect(FindButton, &QToolButton::clicked, this, [this] { FindItemClick(); });
    connect(PrintButton, &QToolButton::clicked, this, [this] { mnPrintFormClick(); });
    connect(FontButton, &QToolButton::clicked, this, [this] { mnFontClick(); });
    connect(btHelp, &QToolButton::clicked, this, [this] { btHelpClick(); });
    connect(rsbPrevRec, &QToolButton::clicked, this, [this] { rsbPrevRecClick(); });
    connect(rsbNextRec, &QToolButton::clicked, this, [this] { rsbNextRecClick(); });
    connect(rsbGoToGrig, &QToolButton::clicked, this, [this] { rsbGoToGrigClick(); });
    connect(bFind, &QPushButton::clicked, this, [this] { bFindClick(); });
    connect(bCloseFind, &QPushButton::clicked, this, [this] { bCloseFindClick(); });
    connect(eTexToFind, &QLineEdit::returnPressed, this, [this] { bFindClick(); });
}

// Null once the window has left its owner; Table and Field then give null too, and the handlers
// that use them do nothing.
TXDBGrid* TFMemoEdit::Grid() const { return m_owner ? m_owner->Grid() : nullptr; }

TXTable* TFMemoEdit::Table() const
{
    TXDBGrid* grid = Grid();
    // A grid without a data set, or with one that is not a TXTable, counts as having no table.
    return grid ? dynamic_cast<TXTable*>(grid->DataSet()) : nullptr;
}

TField* TFMemoEdit::Field() const
{
    TXTable* table = Table();
    if (!table)
        return nullptr;
    // The stored text is tried as a field name first and as an alias second.
    if (TField* field = table->FindField(m_fieldAlias))
        return field;
    return table->FieldByAlias(m_fieldAlias);
}

// Decides whether the text may be changed. The memo starts as read-only and stays so if the grid,
// the table or the field is missing.
void TFMemoEdit::Prepare(int maxLength)
{
    m_maxLength = maxLength;
    bool readOnly = true;
    TXDBGrid* grid = Grid();
    TXTable* table = Table();
    TField* field = Field();
    if (grid && table && field) {
        readOnly = grid->ReadOnly || table->ReadOnly;
        // Looks for the grid column that shows this field and stops there. The loop is skipped
        // when the grid or the table is read-only already.
        for (int i = 0; !readOnly && i < grid->Columns().Count(); ++i) {
            const TXColumn* column = grid->Columns().Items(i);
            if (column->FieldName().compare(field->FieldName(), Qt::CaseInsensitive) != 0)
                continue;
            const TTfColumn* formColumn = grid->DescriptionColumn(column);
            // Any one of the three is enough to forbid editing: the field, the column or the
            // column's description in the form, which may be absent.
            readOnly = field->ReadOnly || column->GetReadOnly() || (formColumn && formColumn->ReadOnly);
            break;
        }
        // Covers a field that has no column in the grid, for which the loop decides nothing.
        readOnly = readOnly || field->ReadOnly;
    }
    Memo1->setReadOnly(readOnly);
    ShowStatusBar();
}

void TFMemoEdit::LoadFromRecord()
{
    TXTable* table = Table();
    // While Memo1Change is putting the table into edit, the reload this triggers must not
    // overwrite the letter just typed.
    if (!table || m_entering)
        return;
    const QString text = ReadMemoField(*table, Field());
    {
        // Unblocked, the new text would look like typing: Memo1Change would put the record into
        // edit merely because it was shown.
        const QSignalBlocker quiet(Memo1);
        Memo1->setPlainText(text);
    }
    // The text Escape compares with and goes back to.
    m_loadedText = text;
    ShowStatusBar();
}

// Runs on every change of the text and copies the whole of it into the field. The first change
// also puts the table into edit. An error is shown, and what was typed stays in the memo.
void TFMemoEdit::Memo1Change()
{
    TXTable* table = Table();
    if (!table)
        return;
    try {
        if (table->State() != dsEdit && table->State() != dsInsert) {
            // Entering edit re-reads the windows of the record: this one
            // keeps what was typed and where the caret stands.
            const QString text = Memo1->toPlainText();
            const QTextCursor cursor = Memo1->textCursor();
            // Makes LoadFromRecord ignore this window; the other windows of the grid still reload.
            m_entering = true;
            try {
                table->Edit();
            } catch (...) {
                // Cleared before the error goes on to the outer handler; left set, it would keep
                // the window from ever loading another record.
                m_entering = false;
                throw;
            }
            m_entering = false;
            if (Memo1->toPlainText() != text) {
                // Putting the text back is not a new change, so the handler must not start again
                // from within itself.
                const QSignalBlocker quiet(Memo1);
                Memo1->setPlainText(text);
                Memo1->setTextCursor(cursor);
            }
        }
        WriteMemoField(*table, Field(), Memo1->toPlainText());
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    ShowStatusBar();
}

// Refreshes the length shown and every editing command at once. The menu items copy the state of
// the buttons, so each rule is written in one place.
void TFMemoEdit::ShowStatusBar()
{
    StatusBar1->showMessage(MemoStatusText(int(Memo1->toPlainText().size()), m_maxLength));
    const bool selected = Memo1->textCursor().hasSelection();
    const bool editable = !Memo1->isReadOnly();
    CutButton->setEnabled(selected && editable);
    CopyButton->setEnabled(selected);
    DeleteButton->setEnabled(selected && editable);
    PasteButton->setEnabled(editable && ClipboardHasText());
    UndoButton->setEnabled(Memo1->document()->isUndoAvailable());
    mpCut->setEnabled(CutButton->isEnabled());
    mpCopy->setEnabled(CopyButton->isEnabled());
    mpDel->setEnabled(DeleteButton->isEnabled());
    mpPaste->setEnabled(PasteButton->isEnabled());
    mpUndo->setEnabled(UndoButton->isEnabled());
}

void TFMemoEdit::SaveBtnClick()
{
    TXTable* table = Table();
    try {
        // Outside edit and insert there is nothing to post, so the call is left out. An error from
        // posting is shown, and the window stays open.
        if (table && (table->State() == dsEdit || table->State() == dsInsert))
            table->Post();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TFMemoEdit::rsbPrevRecClick()
{
    TXTable* table = Table();
    try {
        // On the first record nothing happens. The text is not reloaded here: that is done when
        // the grid reports the new record through RecordChanged.
        if (table && table->RecNo() > 1)
            table->Prior();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TFMemoEdit::rsbNextRecClick()
{
    TXTable* table = Table();
    try {
        // On record 5 of 5 the button does nothing, so the table does not run past its end.
        if (table && table->RecNo() < table->RecordCount())
            table->Next();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TFMemoEdit::rsbGoToGrigClick()
{
    if (TXDBGrid* grid = Grid()) {
        QWidget* form = grid->window();
        form->show();
        form->raise();
        form->activateWindow();
    }
}

void TFMemoEdit::rsbCloseClick() { close(); }

void TFMemoEdit::mnFontClick()
{
    QFont font = Memo1->font();
    bool ok = false;
    if (FontChooser())
        ok = FontChooser()(font);
    else
        font = QFontDialog::getFont(&ok, Memo1->font(), this);
    if (!ok)
        return;
    Memo1->setFont(font);
    // Tells StoreLayout that the font was chosen by the user and is to be stored; a cancelled
    // choice never gets here.
    m_fontChanged = true;
}

void TFMemoEdit::mnPrintFormClick()
{
    try {
        PrintMemo(Memo1, windowTitle());
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TFMemoEdit::FindItemClick()
{
    sbFind->show();
    eTexToFind->setFocus();
    bFind->setDefault(true);
}

void TFMemoEdit::bCloseFindClick()
{
    sbFind->hide();
    bFind->setDefault(false);
    Memo1->setFocus();
}

// The search starts at the caret and does not wrap round: with the caret past the last match, a
// downward search says nothing was found although the text occurs above.
void TFMemoEdit::bFindClick()
{
    QTextDocument::FindFlags flags;
    if (rbUp->isChecked())
        flags |= QTextDocument::FindBackward;
    if (cbMachCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (!Memo1->find(eTexToFind->text(), flags))
        ShowOwnedMessageBox(this, QStringLiteral("Не найдено."), QString(), MB_ICONINFORMATION);
}

void TFMemoEdit::btHelpClick() { ShowHelpTopic(this, QString()); }

// Answers Esc in one of three ways, depending on whether there is something to undo and whether
// the text differs from the loaded one: close, undo a step, or ask whether to drop the changes.
void TFMemoEdit::Escape()
{
    switch (MemoEscapeAction(Memo1->document()->isUndoAvailable(), Memo1->toPlainText(), m_loadedText)) {
    case TMemoEscape::Close:
        close();
        break;
    case TMemoEscape::Undo:
        Memo1->undo();
        break;
    case TMemoEscape::Ask:
        // The second button, Cancel, is the default, so pressing Enter by reflex keeps the
        // changes. On OK the loaded text is set with signals on, so Memo1Change writes it back
        // into the field as well.
        if (ShowOwnedMessageBox(this, QStringLiteral("Отменить все внесенные изменения?"),
                                QStringLiteral("Многосточный текст"), MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2) ==
            IDOK)
            Memo1->setPlainText(m_loadedText);
        break;
    }
    // The window still exists here even after close(), because closeEvent puts the deletion off.
    ShowStatusBar();
}

// Takes the window's shortcuts before the memo can treat them as editing keys; returning true
// keeps them from it. Other events go on as usual.
bool TFMemoEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Memo1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only Shift, Ctrl and Alt are compared. Other modifiers, such as the keypad flag that may
        // come with an arrow key, would otherwise spoil the equality tests below.
        const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (mods == Qt::ControlModifier && key->key() == Qt::Key_S) {
            SaveBtnClick();
            return true;
        }
        if (mods == Qt::ControlModifier && key->key() == Qt::Key_Up) {
            rsbPrevRecClick();
            return true;
        }
        if (mods == Qt::ControlModifier && key->key() == Qt::Key_Down) {
            rsbNextRecClick();
            return true;
        }
        // Ctrl+W, Shift+F9 and Ctrl+Shift+F9 all close the window; plain F9 is left to the memo.
        if ((mods == Qt::ControlModifier && key->key() == Qt::Key_W) ||
            (key->key() == Qt::Key_F9 && (mods == Qt::ShiftModifier || mods == (Qt::ShiftModifier | Qt::ControlModifier)))) {
            close();
            return true;
        }
        if (mods == Qt::NoModifier && key->key() == Qt::Key_Escape) {
            Escape();
            return true;
        }
    }
    if (watched == Memo1 && (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease))
        ShowStatusBar();
    return QDialog::eventFilter(watched, event);
}

void TFMemoEdit::keyPressEvent(QKeyEvent* event)
{
    // Esc of the window itself follows the memo's rules.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // QDialog would answer Esc with reject(), without asking about changes.
        Escape();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFMemoEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, for instance when it is brought up again for the same
    // field. The stored place and font are applied the first time only, so they do not undo what
    // the user has moved.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Needs m_child, which ShowEditor sets before the window is shown.
void TFMemoEdit::FormShow()
{
    // A modal window blocks the grid's form, so the button leading there is removed and its panel
    // shrinks to what is left.
    if (!m_child) {
        rsbGoToGrig->hide();
        ToolPanel->setFixedWidth(ToolPanel->sizeHint().width());
    }
    TXDBGrid* grid = Grid();
    if (!grid)
        return;
    try {
        // The child flag is part of the request, as the place is asked for by grid, field and kind
        // of window.
        const TMemoLayout layout = LoadMemoLayout(grid->Alias, m_fieldAlias, m_child);
        QRect place;
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize screenSize = screen ? screen->availableGeometry().size() : QSize(1920, 1080);
        // The rectangle is used only if the function reports that it filled it; otherwise the
        // window keeps the geometry it has.
        if (MemoPlaceOnScreen(layout, m_child, screenSize, size(), place))
            setGeometry(place);
        if (layout.HasFont && !layout.FontName.isEmpty()) {
            QFont font = Memo1->font();
            font.setFamily(layout.FontName);
            // A stored size of zero or less leaves the memo's present size and changes the family
            // alone.
            if (layout.FontSize > 0)
                font.setPointSize(layout.FontSize);
            Memo1->setFont(font);
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

// Null arguments mark what is not to be stored: no place from a minimized window, and no font
// family unless the user chose one. If saving throws, m_fontChanged stays set and the font is
// offered again next time.
void TFMemoEdit::StoreLayout()
{
    TXDBGrid* grid = Grid();
    if (!grid)
        return;
    const QRect place = geometry();
    const QString family = Memo1->font().family();
    SaveMemoLayout(grid->Alias, m_fieldAlias, m_child, isMinimized() ? nullptr : &place,
                   m_fontChanged ? &family : nullptr, Memo1->font().pointSize());
    m_fontChanged = false;
}

void TFMemoEdit::closeEvent(QCloseEvent* event)
{
    try {
        // Has to come before LeaveOwner, since the grid's alias is reached through the owner. A
        // failure to store is shown but does not stop the window from closing.
        StoreLayout();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    QDialog::closeEvent(event);
    if (event->isAccepted()) {
        // The entry goes now: the grid's next request opens a new window.
        LeaveOwner();
        // Deletion is put off because the window's own event handler is still running, and Escape
        // goes on using the window after close().
        deleteLater();
    }
}

// ---------------------------------------------------------------- entries

TMemoEdit::TMemoEdit(TMemoEditList* list, const QString& fieldAlias, const QString& caption, int maxLength)
    : Caption(caption), MaxLength(maxLength), m_list(list)
{
    // The window is created with its entry but stays hidden until ShowEditor or ShowWindow. The
    // entry is not in the list yet, so nothing here may look it up there.
    m_window = new TFMemoEdit(list, fieldAlias);
    m_window->Prepare(maxLength);
}

// Deletes a window that is still open. The pointer is cleared and the window told that its owner
// closes it, so LeaveOwner neither removes the entry a second time nor brings the grid's form to
// the front.
TMemoEdit::~TMemoEdit()
{
    if (m_window) {
        TFMemoEdit* window = m_window;
        m_window = nullptr;
        window->SetOwnerCloses();
        delete window;
    }
}

const QString& TMemoEdit::GetFieldAlias() const
{
    // A reference is returned, so the empty answer needs an object that outlives the call. An
    // entry whose window is gone thus matches no named field.
    static const QString none;
    return m_window ? m_window->FieldAlias() : none;
}

void TMemoEdit::LoadFromRecord()
{
    if (m_window)
        m_window->LoadFromRecord();
}

void TMemoEdit::ShowWindow()
{
    if (m_window) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
}

// Shows the window beside the grid's form or as a modal dialog. A modal run ends with the entry
// destroyed, so callers must not use the entry after this returns.
void TMemoEdit::ShowEditor(const QString& title, int caret)
{
    if (!m_window)
        return;
    TFMemoEdit* window = m_window;
    window->setWindowTitle(title + QStringLiteral(": ") + Caption);
    WidenToTitle(window);
    QWidget* form = m_list->Grid() ? m_list->Grid()->window() : nullptr;
    // The window runs without blocking when the grid has no visible form, when that form lies in
    // an MDI area, or when the window is already open. In the remaining case it is modal.
    const bool child = !form || !form->isVisible() || qobject_cast<QMdiSubWindow*>(form->parentWidget()) ||
                       window->isVisible();
    window->SetChild(child);
    if (caret >= 0) {
        QTextCursor cursor = window->Memo1->textCursor();
        // A caret beyond the end is moved to it: 50 in a text of 20 characters becomes 20. A
        // negative caret leaves the present position.
        cursor.setPosition(std::min(caret, int(window->Memo1->toPlainText().size())));
        window->Memo1->setTextCursor(cursor);
    }
    if (child) {
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }
    window->setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Closing the window ends this entry: nothing of it is touched after.
    QPointer<TFMemoEdit> guard = window;
    if (ModalHook()) {
        window->show();
        ModalHook()(window);
        if (guard && guard->isVisible())
            guard->close();
        return;
    }
    window->exec();
}

// ---------------------------------------------------------------- list

TMemoEditList::TMemoEditList(TXDBGrid* grid) : QObject(grid), m_grid(grid)
{
    // Of() finds the list by this very name. As a child of the grid, the list is destroyed
    // together with it.
    setObjectName(QStringLiteral("MemoEditList"));
}

// The entries are dropped while the list is still whole, because the windows they delete hold a
// pointer to it.
TMemoEditList::~TMemoEditList() { m_items.clear(); }

// Looks among the grid's direct children only. Without create the result may be null, which means
// that no memo window has been asked for yet.
TMemoEditList* TMemoEditList::Of(TXDBGrid& grid, bool create)
{
    auto* list = grid.findChild<TMemoEditList*>(QStringLiteral("MemoEditList"), Qt::FindDirectChildrenOnly);
    if (!list && create)
        list = new TMemoEditList(&grid);
    return list;
}

TMemoEdit* TMemoEditList::FindByField(const QString& fieldAlias) const
{
    // The names must match exactly, including case.
    for (const auto& item : m_items)
        if (item->GetFieldAlias() == fieldAlias)
            return item.get();
    return nullptr;
}

// Does not check for an entry with the same field, so FindByField has to be asked first. If the
// grid's data set is not a TXTable, the caption and the length keep their initial values.
TMemoEdit* TMemoEditList::AddForField(const QString& fieldAlias)
{
    TMemoFieldInfo info;
    info.Alias = fieldAlias;
    if (auto* table = dynamic_cast<TXTable*>(m_grid->DataSet()))
        info = MemoFieldInfo(*table->GetTblInfo(), fieldAlias);
    m_items.push_back(std::make_unique<TMemoEdit>(this, fieldAlias, info.Caption, info.MaxLength));
    // The entry is held by a unique_ptr, so the returned pointer stays valid when more entries are
    // added.
    return m_items.back().get();
}

void TMemoEditList::LoadAll()
{
    for (const auto& item : m_items)
        item->LoadFromRecord();
}

void TMemoEditList::SaveLayouts()
{
    for (const auto& item : m_items)
        if (item->Window())
            item->Window()->StoreLayout();
}

void TMemoEditList::Remove(TMemoEdit* entry)
{
    const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto& p) { return p.get() == entry; });
    if (it != m_items.end()) {
        // The entry is taken out before it is destroyed: its destructor runs at the end of this
        // block, when the list no longer contains it. An entry that is not in the list is ignored.
        std::unique_ptr<TMemoEdit> gone = std::move(*it);
        m_items.erase(it);
    }
}

// ---------------------------------------------------------------- lenders

namespace {

// Serves the grid's requests about its memo windows. Only ShowMemoEditor creates a list; the other
// two do nothing for a grid that has none.
class TGridMemos : public ITfGridMemos {
public:
    void ShowMemoEditor(TXDBGrid& grid, const QString& fieldName, int key) override
    {
        TMemoEditList* list = TMemoEditList::Of(grid, true);
        TMemoEdit* entry = list->FindByField(fieldName);
        if (!entry) {
            entry = list->AddForField(fieldName);
            // The record's text is loaded before the typed character is inserted below; the other
            // way round it would be overwritten.
            entry->LoadFromRecord();
        } else {
            // Made visible now, which ShowEditor then takes as a reason to keep the window
            // non-modal.
            entry->ShowWindow();
        }
        // The key that opened the editor becomes the first letter typed. For example, 65 inserts
        // "A", while 13 is not printable and is dropped. The insertion passes through Memo1Change,
        // so the record goes into edit at once.
        if (key > 0 && entry->Window() && !entry->Window()->Memo1->isReadOnly()) {
            const QChar c(key);
            if (c.isPrint())
                entry->Window()->Memo1->insertPlainText(QString(c));
        }
        // Called before ShowEditor, since for a modal window that call does not return until the
        // window is closed.
        if (grid.OnMemoFormShow && entry->Window())
            grid.OnMemoFormShow(entry->Window());
        QString title = grid.window() ? grid.window()->windowTitle() : QString();
        // The caret is passed as -1 so that it stays behind the character just inserted.
        entry->ShowEditor(title, -1);
    }
    void RecordChanged(TXDBGrid& grid) override
    {
        if (TMemoEditList* list = TMemoEditList::Of(grid, false))
            list->LoadAll();
    }
    void SaveLayouts(TXDBGrid& grid) override
    {
        if (TMemoEditList* list = TMemoEditList::Of(grid, false))
            list->SaveLayouts();
    }
};
TGridMemos g_gridMemos;

// Passes the request to the grid's own EditMemo; the table argument is not needed, and an object
// that is not a TXDBGrid is ignored.
class TMemoEditor : public ITfMemoEditor {
public:
    void Call(QObject* grid, TXTable&) override
    {
        if (auto* g = qobject_cast<TXDBGrid*>(grid))
            g->EditMemo();
    }
};
TMemoEditor g_memoEditor;

}  // namespace

// The services receive pointers to static objects of this file, so ReleaseMemoWindows has to
// withdraw both before those are destroyed.
void RegisterMemoWindows()
{
    TService<ITfGridMemos>::Register(&g_gridMemos);
    TService<ITfMemoEditor>::Register(&g_memoEditor);
}

void ReleaseMemoWindows()
{
    TService<ITfGridMemos>::Unregister(&g_gridMemos);
    TService<ITfMemoEditor>::Unregister(&g_memoEditor);
}
