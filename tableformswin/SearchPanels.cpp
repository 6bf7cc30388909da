/*
 * Narrows or walks a table by typed text. The prefix strip seeks at each change, or at Enter when
 * m_afterEnter is set, and takes the last character off again when the seek fails. The filter
 * strip restarts a TFilterDelay at each change, whose callback applies the text; losing the focus
 * asks for the waiting text at once, and Esc clears it. The switch panel holds one strip of each
 * kind and shows the one its mode names, 0 for search and 1 for filter. Where the code itself
 * changes an edit's text silently, it first lowers m_searchActive or m_reactToChange with
 * TFlagOff, and the change handlers then return early.
 */
#include "tableformswin/SearchPanels.h"

#include "common/Service.h"
#include "configbase/TblInfoBase.h"
#include "controls/InputPickers.h"
#include "controls/KGetForm.h"
#include "database/ConfigDB.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "tableforms/PrefixSearch.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>

namespace {

// Flips a flag for the length of a scope.
class TFlagOff {
public:
    // The former value is kept and put back, not simply true, so scopes can nest: an inner one
    // opened while the flag is already false leaves it false, and the outer one brings true back.
    explicit TFlagOff(bool& flag) : m_flag(flag), m_was(flag) { m_flag = false; }
    ~TFlagOff() { m_flag = m_was; }
    TFlagOff(const TFlagOff&) = delete;
    TFlagOff& operator=(const TFlagOff&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

// Sizes are in pixels because the strips place their children at fixed pixel positions; a point
// size would grow with the screen's DPI while the boxes stayed as they are.
QFont PanelFont(const char* family, int pixels, bool bold = false)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The switch's two pictures: a funnel for filter, a lens for search.
QIcon ModeGlyph(int mode)
{
    QPixmap pix(20, 20);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    if (mode == 1) {
        p.setBrush(QColor(90, 140, 220));
        // On the 20 x 20 picture the rim runs from x 2 to 18 at y 3 and narrows at y 11 to a spout
        // between x 9 and 11.
        const QPointF funnel[] = {{2, 3}, {18, 3}, {11, 11}, {11, 17}, {9, 18}, {9, 11}};
        p.drawPolygon(funnel, 6);
    } else {
        p.setBrush(QColor(230, 240, 255));
        p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
        p.drawLine(QPointF(12, 12), QPointF(18, 18));
    }
    return QIcon(pix);
}

// The lock query is asked about the top-level window, not about the strip inside it.
QWidget* OwnerForm(QWidget* w)
{
    return w ? w->window() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- prefix search

TPrefixSearchPanel::TPrefixSearchPanel(QWidget* owner)
    : QFrame(owner), m_case(new QCheckBox(this)), m_label(new QLabel(this)), m_edit(new QLineEdit(this))
{
    setGeometry(0, 0, 220, 18);
    setFrameShape(QFrame::NoFrame);
    // The captions were drawn for 8-point system fonts: keep them that small.
    setFont(PanelFont("Sans Serif", 10));
    m_label->setGeometry(2, 2, 32, 15);
    m_label->setText(QStringLiteral("Поиск"));
    m_edit->setGeometry(38, 2, 62, 16);
    // Tab passes the edit by; the keyboard gets there by a click or through SetFocus.
    m_edit->setFocusPolicy(Qt::ClickFocus);
    m_edit->setFont(PanelFont("Small Fonts", 9));
    m_case->setGeometry(103, 2, 120, 15);
    m_case->setText(QStringLiteral("с учетом регистра"));
    // The filter catches Enter for the mode in which the seek waits for it.
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { PrefixChange(); });
    // The clicked signal is not sent by setChecked, so SetTable can load the stored setting into
    // the box without writing it back or starting a seek.
    connect(m_case, &QCheckBox::clicked, this, [this] { CaseCheckClick(); });
}

// Positions follow from one another: the edit starts at 61 + 5 = 66 and the check box at 66 + 153
// + 5 = 224. The edit stays disabled until SetTable finds a field to search by.
TPrefixSearchPanelLF::TPrefixSearchPanelLF(QWidget* owner) : TPrefixSearchPanel(owner)
{
    resize(335, 21);
    m_label->setGeometry(2, 11, 61, 13);
    m_label->setText(QStringLiteral("Префикс:"));
    QFont font = PanelFont("MS Sans Serif", 12, true);
    font.setUnderline(true);
    m_edit->setFont(font);
    m_edit->setGeometry(m_label->width() + 5, 8, 153, 21);
    m_edit->setEnabled(false);
    m_case->setGeometry(m_edit->x() + m_edit->width() + 5, 11, 120, 15);
}

TPrefixSearchPanelCtl::TPrefixSearchPanelCtl(QWidget* owner) : TPrefixSearchPanel(owner)
{
    // The casts give the braced list one element type; three different pointer types could not be
    // deduced.
    for (QWidget* w : {static_cast<QWidget*>(m_label), static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_case)})
        w->move(w->x(), 5);
}

// Binds the strip to a table, or detaches it when table is null, and tells whether there is a
// field to search by. The typed prefix is dropped in either case, since it belonged to the former
// table.
bool TPrefixSearchPanel::SetTable(TXTable* table, bool force)
{
    m_table = table;
    setEnabled(table && CanSearchTable(*table, force));
    {
        // m_field may still point into the former table here, so emptying the edit must not start
        // a seek.
        TFlagOff off(m_searchActive);
        const bool cs = table && ReadPrefSearchCS();
        m_edit->clear();
        m_case->setChecked(cs);
    }
    const bool ok = table && PrepareSearchField(force);
    // After a failed lookup no field of an earlier table may stay behind in m_field.
    if (!ok)
        m_field = nullptr;
    m_edit->setEnabled(ok);
    m_case->setEnabled(ok);
    QPalette pal = m_edit->palette();
    // An edit that cannot be used takes the button colour as its background, so it looks switched
    // off.
    pal.setColor(QPalette::Base, ok ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    m_edit->setPalette(pal);
    return ok;
}

bool TPrefixSearchPanel::PrepareSearchField(bool force)
{
    if (!m_table)
        return false;
    // The leading :: reaches the free function; the member of the same name would hide it.
    return ::PrepareSearchField(*m_table, force, m_field, &m_afterEnter);
}

bool TPrefixSearchPanelMG::PrepareSearchField(bool force)
{
    // Outside a grid the ordinary lookup applies. The grid lookup gets the grid's state and master
    // fields instead and is not handed m_afterEnter, which keeps its value.
    if (!OwnerIsGrid)
        return TPrefixSearchPanel::PrepareSearchField(force);
    return m_table && PrepareGridSearchField(*m_table, GridActive, MasterFields, m_field);
}

void TPrefixSearchPanel::ClearPrefix()
{
    // The flag is down while a seek or a silent change runs. A call that arrives in the middle of
    // one therefore leaves the user's prefix alone.
    if (!m_searchActive)
        return;
    TFlagOff off(m_searchActive);
    m_edit->clear();
}

void TPrefixSearchPanel::SetFocus()
{
    if (isVisible() && m_edit->isEnabled()) {
        // With the whole text selected, the next key typed starts a new prefix. When the edit
        // cannot take the keyboard, the strip itself gets the focus.
        m_edit->selectAll();
        m_edit->setFocus();
    } else {
        setFocus();
    }
}

// Seeks the whole text of the edit, with the flag down so that nothing set off by the seek starts
// another. False means either that the lock query closed the operation or that the seek failed;
// the callers treat both alike and shorten the prefix. Without a registered lock query the seek
// simply goes ahead.
bool TPrefixSearchPanel::DoSearch()
{
    TFlagOff off(m_searchActive);
    if (IFormLockQuery* lock = TService<IFormLockQuery>::Find())
        if (lock->IsOperationClosed(OwnerForm(this), QStringLiteral("поиск записей закрыт")))
            return false;
    return PrefixSeek(m_table, m_field, m_edit->text(), m_case->isChecked());
}

// Takes back the character that led nowhere: "abx" becomes "ab", with the cursor at its end. The
// flag is down, so the shorter text is not sought again. An empty text stays empty, as chop does
// nothing there.
void TPrefixSearchPanel::DropLastChar()
{
    TFlagOff off(m_searchActive);
    QString text = m_edit->text();
    text.chop(1);
    m_edit->setText(text);
    m_edit->setCursorPosition(int(text.size()));
}

void TPrefixSearchPanel::PrefixChange()
{
    // In the Enter mode typing only collects the text, and eventFilter starts the seek.
    if (m_afterEnter || !m_searchActive)
        return;
    if (!DoSearch())
        DropLastChar();
}

bool TPrefixSearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress && m_afterEnter && m_searchActive) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (!DoSearch())
                DropLastChar();
            // Enter is consumed whether or not the seek succeeded, so it goes on neither to the
            // edit nor to a default button of the window.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TPrefixSearchPanel::CaseCheckClick()
{
    if (!m_searchActive)
        return;
    // The choice is stored first, then the present text is sought again under the new case rule; a
    // text that now fails loses its last character.
    WritePrefSearchCS(m_case->isChecked());
    if (!DoSearch())
        DropLastChar();
}

// ---------------------------------------------------------------- filter panels

TCustomFilterPanel::TCustomFilterPanel(QWidget* owner) : QFrame(owner), m_edit(new QLineEdit(this))
{
    setGeometry(0, 0, 220, 18);
    setFrameShape(QFrame::NoFrame);
    setToolTip(QStringLiteral("Введите текст для фильтрации"));
    m_edit->setGeometry(38, 2, 62, 21);
    m_edit->setFocusPolicy(Qt::ClickFocus);
    m_edit->setFont(PanelFont("MS Sans Serif", 12));
}

void TCustomFilterPanel::SetFocus()
{
    if (isVisible() && m_edit->isEnabled()) {
        m_edit->selectAll();
        m_edit->setFocus();
    } else {
        setFocus();
    }
}

// The edit keeps its own height and is centred over the full width: in a strip 31 high, an edit of
// 21 starts at (31 - 21) / 2 = 5.
void TCustomFilterPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const QRect r = contentsRect();
    m_edit->setGeometry(r.left(), (r.height() - m_edit->height()) / 2, r.width(), m_edit->height());
}

// The delay's callback reads the edit when it runs, not when it was started, so it applies the
// latest text.
TFilterPanel::TFilterPanel(QWidget* owner)
    : TCustomFilterPanel(owner), m_delay(new TFilterDelay([this] { ApplyFilter(m_edit->text()); }, this)),
      m_menu(new QMenu(this))
{
    m_cut = m_menu->addAction(QStringLiteral("Вырезать"), this, [this] {
        if (m_edit->hasSelectedText())
            m_edit->cut();
    });
    m_cut->setShortcut(QKeySequence(QStringLiteral("Shift+Del")));
    m_copy = m_menu->addAction(QStringLiteral("Копировать"), this, [this] {
        if (m_edit->hasSelectedText())
            m_edit->copy();
    });
    m_copy->setShortcut(QKeySequence(QStringLiteral("Ctrl+Ins")));
    m_paste = m_menu->addAction(QStringLiteral("Вставить"), this, [this] { m_edit->paste(); });
    m_paste->setShortcut(QKeySequence(QStringLiteral("Shift+Ins")));
    m_delete = m_menu->addAction(QStringLiteral("Удалить"), this, [this] {
        if (m_edit->text().isEmpty())
            return;
        // With nothing selected, the character after the cursor is selected first, so that the
        // menu item deletes what the Del key would.
        if (!m_edit->hasSelectedText())
            m_edit->setSelection(m_edit->cursorPosition(), 1);
        m_edit->del();
    });
    m_delete->setShortcut(QKeySequence(QStringLiteral("Del")));
    m_reset = m_menu->addAction(QStringLiteral("Сбросить фильтр"), this, [this] { ClearFilter(true); });
    m_reset->setShortcut(QKeySequence(QStringLiteral("Esc")));
    // This policy makes the edit send a signal in place of opening Qt's built-in menu.
    m_edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_edit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PrepareMenu()->popup(m_edit->mapToGlobal(at)); });
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        if (m_reactToChange)
            FilterTextChanged();
    });
    m_edit->installEventFilter(this);
}

// Sets the items by the selection, the text and the clipboard as they are now, so it has to run
// before each opening of the menu.
QMenu* TFilterPanel::PrepareMenu()
{
    const bool selected = m_edit->hasSelectedText();
    m_cut->setEnabled(selected);
    m_copy->setEnabled(selected);
    // The clipboard may hand out no data object at all, hence the null test below.
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    m_paste->setEnabled(clip && clip->hasText());
    m_reset->setEnabled(!m_edit->text().isEmpty());
    m_delete->setEnabled(!m_edit->text().isEmpty());
    m_delete->setText(selected ? QStringLiteral("Удалить выделенное") : QStringLiteral("Удалить символ"));
    return m_menu;
}

bool TFilterPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the edit does not wait for the delay: text still pending is applied at once.
    if (watched == m_edit && event->type() == QEvent::FocusOut)
        ApplyPending();
    // Esc is the reset item's key while the edit has a text, before any key
    // of the window: it resets the filter at once.
    if (watched == m_edit && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            !m_edit->text().isEmpty()) {
            // Esc comes twice. Accepting the ShortcutOverride claims the key for the edit, so Qt
            // delivers it as a key press and does not fire a window shortcut; the clearing waits
            // for that key press and so happens once. With an empty edit neither branch is
            // entered, and Esc goes on to the window.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                ClearFilter(true);
            return true;
        }
    }
    return TCustomFilterPanel::eventFilter(watched, event);
}

void TFilterPanel::FilterTextChanged()
{
    m_delay->Restart();
}

void TFilterPanel::ApplyPending()
{
    m_delay->ApplyPending();
}

// With apply the filter is reset at once; without it only the edit is emptied, and neither the
// filter nor the delay is touched.
void TFilterPanel::ClearFilter(bool apply)
{
    {
        TFlagOff off(m_reactToChange);
        m_edit->clear();
    }
    if (apply) {
        // The delay is stopped before the direct call, so that a waiting one does not apply the
        // filter a second time.
        m_delay->Stop();
        ApplyFilter(m_edit->text());
    }
}

void TFilterPanel::DropLastChar()
{
    if (m_edit->text().isEmpty())
        return;
    // The shortened text must not count as typing, or it would come back through
    // FilterTextChanged.
    TFlagOff off(m_reactToChange);
    QString text = m_edit->text();
    text.chop(1);
    m_edit->setText(text);
    m_edit->setCursorPosition(int(text.size()));
}

TXTableFilterPanel::TXTableFilterPanel(QWidget* owner) : TFilterPanel(owner) {}

bool TXTableFilterPanel::SetField(TXTable* table, const TTblField* field, const TTfInfoBase* description)
{
    // The tooltip names the column only after the filter has accepted the field; on refusal the
    // old tooltip stays.
    if (!m_filter.SetField(table, field))
        return false;
    setToolTip(QStringLiteral("Введите текст для фильтрации по колонке ") + QuotedColumnCaption(field, description));
    return true;
}

void TXTableFilterPanel::ApplyFilter(const QString& text)
{
    m_filter.ApplyFilter(text);
}

void TXTableFilterPanel::FilterTextChanged()
{
    if (!m_filter.Table())
        return;
    // Filtering needs the table out of its edit state. When it will not leave it, the last
    // character is taken off and the delay is not started, so no filter follows.
    if (!m_filter.LeaveEditState()) {
        DropLastChar();
        return;
    }
    TFilterPanel::FilterTextChanged();
}

bool TXTableFilterPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The calendar comes when the user enters the field, once: not when the
    // field gets the keyboard back as its window comes in front again (after
    // the calendar itself, or any other window), which would open it anew
    // after every close.
    if (watched == m_edit && event->type() == QEvent::FocusIn && m_filter.IsDateField() && !m_picking) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            // After the focus has settled: the calendar is a window of its own.
            QTimer::singleShot(0, this, [this] { PickDate(); });
    }
    return TFilterPanel::eventFilter(watched, event);
}

// Runs from a zero timer, so everything is tested again: by now the edit may be hidden, the field
// changed or the focus moved on. The window's focusWidget is compared because it names the edit
// even while the window is not the active one.
void TXTableFilterPanel::PickDate()
{
    IFieldValueChoice* choice = TService<IFieldValueChoice>::Find();
    if (!choice || m_picking || !m_filter.IsDateField() || !m_edit->isVisible() || m_edit->window()->focusWidget() != m_edit)
        return;
    // The flag goes back by scope, also when the chooser throws; otherwise the calendar would
    // never open again.
    const QScopedValueRollback picking(m_picking, true);
    // Cancelled, the filter stays as it was.
    QString text = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    // The picked date goes in by setText like typed text, so it takes the usual way through
    // FilterTextChanged and the delay.
    if (choice->LookupFieldValue(this, *m_filter.Field(), text))
        m_edit->setText(text);
}

// ---------------------------------------------------------------- the switch

TSearchAndFilterPanel::TSearchAndFilterPanel(QWidget* owner)
    : QFrame(owner), m_switch(new QToolButton(this)), m_menu(new QMenu(this))
{
    // The mode is a personal habit: never offered to other operators.
    SFModeDescript().NotForOthers = true;
    setGeometry(0, 0, 220, 18);
    setFrameShape(QFrame::NoFrame);
    m_switch->setGeometry(3, 0, 37, 25);
    m_switch->setToolTip(QStringLiteral("Переключение режима фильтр/поиск"));
    m_switch->setAutoRaise(true);
    m_switch->setMenu(m_menu);
    m_switch->setPopupMode(QToolButton::InstantPopup);
    m_searchItem = m_menu->addAction(QStringLiteral("Поиск..."), this, [this] { SetMode(0); });
    m_searchItem->setStatusTip(QStringLiteral("Переключает в режим поиска"));
    m_searchItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    m_filterItem = m_menu->addAction(QStringLiteral("Фильтр..."), this, [this] { SetMode(1); });
    m_filterItem->setStatusTip(QStringLiteral("Переключает в режим фильтрации"));
    m_filterItem->setShortcut(QKeySequence(QStringLiteral("Alt+F6")));
    // Both items are set as the menu opens: one is available when its strip is there and is not
    // the one being shown.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        m_filterItem->setEnabled(m_filterControl && m_mode != 1);
        m_searchItem->setEnabled(m_searchControl && m_mode != 0);
    });
    m_switch->setIcon(ModeGlyph(1));
}

void TSearchAndFilterPanel::ShowMode()
{
    m_switch->setIcon(ModeGlyph(m_mode));
    QWidget* hide = m_mode == 1 ? m_searchControl : m_filterControl;
    QWidget* show = m_mode == 1 ? m_filterControl : m_searchControl;
    if (hide)
        hide->hide();
    if (show) {
        show->show();
        // A child shown inside a hidden window is still not visible. The focus is taken only when
        // the strip is really on screen and usable.
        if (show->isVisible() && show->isEnabled()) {
            // Both strip classes have a SetFocus that goes to their edit; plain setFocus would
            // stop at the frame around it.
            if (auto* search = qobject_cast<TPrefixSearchPanel*>(show))
                search->SetFocus();
            else if (auto* filter = qobject_cast<TCustomFilterPanel*>(show))
                filter->SetFocus();
            else
                show->setFocus();
        }
    }
}

void TSearchAndFilterPanel::SetMode(int mode)
{
    if (mode == m_mode)
        return;
    // m_mode holds 0 or 1 and nothing else: another value throws before anything has changed.
    if (mode != 0 && mode != 1)
        throw Exception(QStringLiteral("Режим не поддерживается"));
    m_mode = mode;
    ShowMode();
}

void TSearchAndFilterPanel::SetFilterControl(QWidget* control)
{
    if (control == m_filterControl)
        return;
    // The old strip is let go only if it is still a child here. It is not deleted: it ends up
    // without a parent, and whoever made it must see to it.
    if (m_filterControl && m_filterControl->parentWidget() == this)
        m_filterControl->setParent(nullptr);
    m_filterControl = control;
    if (control) {
        control->hide();
        control->setParent(this);
        Arrange();
        // In filter mode the new strip shows at once. In search mode it stays hidden, unless there
        // is no search strip: then the mode turns to 1, so that the panel does not stand empty.
        if (m_mode == 1)
            control->show();
        else if (!m_searchControl)
            SetMode(1);
    } else if (m_searchControl) {
        // With the filter strip gone, the search strip takes over; if it was already showing,
        // SetMode returns without doing anything.
        SetMode(0);
    }
}

// Mirrors SetFilterControl with the modes exchanged. As m_mode starts at 1, the order of the calls
// decides what shows first: a search strip set first turns the mode to 0, and a filter strip set
// after it stays hidden until chosen.
void TSearchAndFilterPanel::SetSearchControl(QWidget* control)
{
    if (control == m_searchControl)
        return;
    if (m_searchControl && m_searchControl->parentWidget() == this)
        m_searchControl->setParent(nullptr);
    m_searchControl = control;
    if (control) {
        control->hide();
        control->setParent(this);
        Arrange();
        if (m_mode != 1)
            control->show();
        else if (!m_filterControl)
            SetMode(0);
    } else if (m_filterControl) {
        SetMode(1);
    }
}

void TSearchAndFilterPanel::SaveMode()
{
    WriteSFMode(m_mode);
}

void TSearchAndFilterPanel::LoadMode()
{
    int mode = -1;
    if (!ReadSFMode(mode))
        return;
    // A stored mode counts only if its strip is present, so both strips must be set before this
    // call.
    if ((mode == 0 && m_searchControl) || (mode == 1 && m_filterControl))
        SetMode(mode);
}

void TSearchAndFilterPanel::Arrange()
{
    m_switch->move(m_switch->x(), (height() - m_switch->height()) / 2);
    // The gap left of the switch is repeated on its right: 3 + 37 + 3 = 43. Both strips get the
    // same rectangle, as only one is shown at a time, and its width stops at 0 when the panel is
    // narrower than that.
    const int left = m_switch->x() + m_switch->width() + m_switch->x();
    for (QWidget* w : {m_filterControl, m_searchControl})
        if (w)
            w->setGeometry(left, 0, std::max(0, width() - left), height());
}

void TSearchAndFilterPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    Arrange();
}
