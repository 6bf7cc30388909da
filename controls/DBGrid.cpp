/*
 * Shows a data set as an editable table on top of QTableView and keeps two cursors in step: Qt's
 * current cell and the data set's current record. TXDBGridModel relays the source model's row
 * signals; a move by the user goes through currentChanged to GoToRow, a move of the data set
 * through FollowDataSet, and m_moving keeps one from setting off the other. Typed text travels
 * from the in-place editor through the delegate to SetEditText, UpdateData and WriteText, provided
 * m_link.Modified is set. LayoutChanged rebuilds columns, field mapping and widths under
 * m_layoutLock.
 */
#include "controls/DBGrid.h"

#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "commonwin/CommandActions.h"
#include "controls/EditMask.h"
#include "controls/LookupListBox.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetLife.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDropEvent>
#include <QFocusEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// The error of a grid's action; an abort says nothing, the user has been
// told or asked already (a refused save whose window was cancelled).
void ShowGridError(const std::exception& e)
{
    if (!dynamic_cast<const EAbort*>(&e))
        ShowMessageBox(QString::fromUtf8(e.what()), QString(), MB_OK | MB_ICONHAND);
}

// The types whose typing CanEditAcceptKey limits to number characters. TranslateEditKey uses a
// shorter list, without the integer types.
bool IsNumberType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftLargeint || t == ftFloat || t == ftBCD || t == ftCurrency;
}

}  // namespace

// ------------------------------------------------------------ pictures

void DrawGridImage(QPainter& p, int image, const QPoint& at)
{
    // The picture number selects the shape: 0, 1 and 2 are the row marks TXIndicatorHeader asks
    // for, 3 to 11 an upward triangle and 12 to 20 a downward one, both with a digit. Other
    // numbers draw nothing. The save and restore around it keep the caller's pen, brush, font and
    // render hints.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const int x = at.x();
    const int y = at.y();
    if (image == 0) {
        QPolygon tri;
        tri << QPoint(x + 2, y + 2) << QPoint(x + 6, y + 6) << QPoint(x + 2, y + 10);
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        p.drawPolygon(tri);
    } else if (image == 1) {
        p.fillRect(x + 3, y + 1, 2, 10, Qt::black);
        p.fillRect(x + 1, y + 1, 6, 1, Qt::black);
        p.fillRect(x + 1, y + 10, 6, 1, Qt::black);
    } else if (image == 2) {
        p.setPen(Qt::black);
        p.drawLine(x + 4, y + 2, x + 4, y + 10);
        p.drawLine(x + 1, y + 4, x + 7, y + 8);
        p.drawLine(x + 1, y + 8, x + 7, y + 4);
    } else if (image >= 3 && image <= 20) {
        const bool up = image <= 11;
        // The digit runs from 1 to 9 in both ranges: image 3 gives 3 - 2 = 1 and image 11 gives 9,
        // image 12 gives 12 - 11 = 1 and image 20 gives 9.
        const int n = up ? image - 2 : image - 11;
        QFont f = p.font();
        f.setPixelSize(7);
        f.setBold(false);
        p.setFont(f);
        QPolygon tri;
        if (up)
            tri << QPoint(x + 4, y) << QPoint(x + 8, y + 4) << QPoint(x, y + 4);
        else
            tri << QPoint(x, y + 7) << QPoint(x + 8, y + 7) << QPoint(x + 4, y + 11);
        p.setPen(Qt::red);
        p.setBrush(Qt::red);
        p.drawPolygon(tri);
        p.setPen(Qt::blue);
        // The digit sits below an upward triangle, from y + 4, and above a downward one, from y -
        // 1, centred in a box of 8 by 8 pixels.
        p.drawText(QRect(x, up ? y + 4 : y - 1, 8, 8), Qt::AlignCenter, QString::number(n));
    }
    p.restore();
}

// --------------------------------------------------------------- model

TXDBGridModel::TXDBGridModel(TXCustomDBGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}

// Runs a step with m_moving raised, so that a cell change the view makes because rows came or went
// is not taken for the user's and does not move the data set. The earlier value is put back rather
// than false, because the step may run inside another guarded move.
template <typename F>
void TXDBGridModel::Following(F&& step)
{
    const bool was = m_grid->m_moving;
    m_grid->m_moving = true;
    step();
    m_grid->m_moving = was;
}

// Replaces the relayed model; the same source given again does nothing. Row numbers pass through
// unchanged, because this model has the source's rows and differs in the columns. The exchange
// sits between beginResetModel and endResetModel, so that views drop the indexes they hold.
void TXDBGridModel::SetSource(TDataSetModel* source)
{
    if (source == m_source)
        return;
    beginResetModel();
    // Without this the former source would go on inserting and removing rows in a model that no
    // longer shows it.
    for (const auto& link : m_links)
        disconnect(link);
    m_links.clear();
    m_source = source;
    if (source) {
        // Ties a begin call to the source's signal. The parent index that comes with the signal
        // belongs to the source model, so an empty one of this model is passed in its place.
        auto rowCall = [this](auto member) {
            return [this, member](const QModelIndex&, int first, int last) { (this->*member)(QModelIndex(), first, last); };
        };
        // Begin and end signals are relayed in pairs, as QAbstractItemModel demands. The end steps
        // run inside Following, since that is when the view may pick another current cell.
        m_links = {
            connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                    rowCall(&TXDBGridModel::beginInsertRows)),
            connect(source, &QAbstractItemModel::rowsInserted, this, [this] { Following([this] { endInsertRows(); }); }),
            connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                    rowCall(&TXDBGridModel::beginRemoveRows)),
            connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { Following([this] { endRemoveRows(); }); }),
            connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); }),
            connect(source, &QAbstractItemModel::modelReset, this, [this] { Following([this] { endResetModel(); }); }),
            connect(source, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& from, const QModelIndex& to) {
                        // The change is widened to the full row, because the columns here do not
                        // line up with the field indexes of the source. Without columns there is
                        // no valid last index to report.
                        if (columnCount() > 0)
                            emit dataChanged(index(from.row(), 0), index(to.row(), columnCount() - 1));
                    }),
            connect(source, &TDataSetModel::CurrentRowChanged, this, [this] { m_grid->FollowDataSet(); }),
            connect(source, &QObject::destroyed, this, [this] {
                // Qt drops the connections together with their sender, so the handles are just
                // forgotten and the views told to read again.
                beginResetModel();
                m_links.clear();
                endResetModel();
            }),
        };
    }
    endResetModel();
}

// Makes the views read rows and columns again while the source stays; LayoutChanged needs it after
// the columns have changed.
void TXDBGridModel::Reset()
{
    beginResetModel();
    endResetModel();
}

int TXDBGridModel::rowCount(const QModelIndex& parent) const
{
    // Cells of a table have no children, hence 0 for a valid parent.
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

// True while the open new record is one that AppendFromKey started. The state is checked as well,
// so an m_appending left over from a record already posted or cancelled counts for nothing.
bool TXDBGridModel::Appending() const
{
    TDataSet* ds = m_grid->DataSet();
    return m_grid->m_appending && ds && ds->State() == dsInsert;
}

int TXDBGridModel::CurrentRow() const { return m_source ? m_source->CurrentRow() : -1; }

int TXDBGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_grid->m_columns.Count();
}

// Translates a grid cell to the source's cell by way of the column's field and that field's index.
// A column without a field, or with a field of another data set, gives an empty index, whose data
// is an empty value.
QModelIndex TXDBGridModel::SourceIndex(int row, int column) const
{
    if (!m_source || column < 0 || column >= m_grid->m_columns.Count())
        return {};
    const TField* field = m_grid->m_columns.Items(column)->GetField();
    return field && field->DataSet() == m_source->DataSet() ? m_source->index(row, field->Index()) : QModelIndex();
}

QString TXDBGridModel::CellText(int row, int column) const
{
    // Read cell after cell while painting: straight from the data set's row,
    // which checks the place itself, without a copy of the value.
    const TDataSetModel* source = m_source.data();
    if (!source || column < 0 || column >= m_grid->m_columns.Count())
        return {};
    const TXColumn* c = m_grid->m_columns.Items(column);
    const TField* field = c->GetField();
    const TDataSet* ds = source->DataSet();
    if (!field || field->DataSet() != ds)
        return {};
    const QVariant& value = ds->ViewCell(row, field);
    // The hook replaces the formatting altogether, the column's DisplayFormat included.
    if (m_grid->CellTextHook)
        return m_grid->CellTextHook(field, value);
    const QString shown = TDataSetModel::DisplayText(field, value);
    // GetEditText makes the same call with true, for the text to be edited instead of shown.
    return c->DisplayFormat.isEmpty() ? shown : ColumnValueText(*c, field, value, false, shown);
}

QVariant TXDBGridModel::data(const QModelIndex& index, int role) const
{
    // An index kept from before rows or columns went away may lie outside the present counts.
    if (!index.isValid() || index.row() >= TXDBGridModel::rowCount() || index.column() >= m_grid->m_columns.Count())
        return {};
    if (role == Qt::DisplayRole)
        return CellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        const TXColumn* c = m_grid->m_columns.Items(index.column());
        const int a = c->GetAlignment();
        return int((a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft) |
                   Qt::AlignVCenter);
    }
    // TXGridDelegate::PaintCell reads this to colour the data set's row, which need not be the
    // selected one.
    if (role == TDataSetModel::CurrentRowRole)
        return index.row() == CurrentRow();
    // The remaining roles are answered by the source model's own cell.
    return SourceIndex(index.row(), index.column()).data(role);
}

QVariant TXDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < m_grid->m_columns.Count())
        return m_grid->m_columns.Items(section)->Title().GetCaption();
    return {};
}

Qt::ItemFlags TXDBGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Read-only columns get the flag too. The refusal comes later, from CanEditBegin, CanEditInput
    // and CanEditModify of the grid.
    if (index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

// Receives the text from TXGridDelegate::setModelData and hands it to the grid for conversion.
// True comes back for a refused text as well: UpdateData shows the error and the refusal is
// recorded in m_editRefused.
bool TXDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    m_grid->SetEditText(index.row(), index.column(), value.toString());
    return true;
}

// -------------------------------------------------------------- editor

TXInplaceEdit::TXInplaceEdit(TXCustomGrid* grid, QWidget* parent) : QLineEdit(parent), m_grid(grid)
{
    setFrame(false);
    // Whatever way the user changed the text (a paste by key or menu, a
    // drop, the mouse's selection paste), the row takes it as typed: an edit
    // the next row silently dropped would be a lost one.
    connect(this, &QLineEdit::textEdited, this, [this] { m_typed = true; });
}

// Without a CanEditModify2 hook pasting is allowed. The hooks are fetched anew for the question,
// so no answer is carried over from an earlier cell.
bool TXInplaceEdit::MayPaste() const
{
    const TEditHooks hooks = m_grid->EditHooks();
    return !hooks.CanEditModify2 || hooks.CanEditModify2(22);
}

// The mouse's pastes (the selection's by the middle button, a drop) pass
// the grid's gate as Shift+Ins does.
void TXInplaceEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // QLineEdit pastes the mouse selection on the release of the middle button, so the gate has to
    // stand here and not at the press.
    if (event->button() == Qt::MiddleButton && !MayPaste()) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TXInplaceEdit::dropEvent(QDropEvent* event)
{
    if (!MayPaste()) {
        event->ignore();
        return;
    }
    QLineEdit::dropEvent(event);
}

void TXInplaceEdit::hideEvent(QHideEvent* event)
{
    QLineEdit::hideEvent(event);
    // The editor going while its window is behind a box or a dialog (the
    // row deleted, the data set read again) leaves the window's keyboard
    // place to the grid. Left to the editor, the place empties with it and
    // the window, active again, hands the keyboard to its first control; in
    // an active window Qt would hand it to the next control.
    QWidget* place = window()->focusWidget();
    // The grid takes the place if it can hold the keyboard and shares the editor's window;
    // otherwise the place stays as it is. A focused widget inside the editor counts as the editor.
    if (place && (place == this || isAncestorOf(place)) && m_grid->isVisible() && m_grid->isEnabled() &&
        m_grid->focusPolicy() != Qt::NoFocus && m_grid->window() == window())
        m_grid->setFocus(Qt::OtherFocusReason);
}

void TXInplaceEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The grid's own pop-up, with the cell's clipboard items, where it has one.
    if (m_grid->contextMenuPolicy() == Qt::CustomContextMenu) {
        // A scroll area gives the position of customContextMenuRequested in viewport coordinates,
        // so the global position is mapped to those.
        emit m_grid->customContextMenuRequested(m_grid->viewport()->mapFromGlobal(event->globalPos()));
        event->accept();
        return;
    }
    QLineEdit::contextMenuEvent(event);
}

// Loads the current cell into the editor. The mask has to be set before the text, because setText
// runs the text through the mask. The typed mark is cleared at the end, so that freshly loaded
// text counts as untouched and setModelData does not write it back.
void TXInplaceEdit::UpdateContents()
{
    clear();
    const QModelIndex cell = m_grid->currentIndex();
    setInputMask(m_grid->GetEditMask(cell.row(), cell.column()));
    setText(m_grid->GetEditText(cell.row(), cell.column()));
    // A limit of 0 means none; 32767 is QLineEdit's own default length.
    const int limit = m_grid->GetEditLimit();
    setMaxLength(limit > 0 ? limit : 32767);
    m_typed = false;
}

// Decides who gets a key. Enter and F2 are dealt with here; RouteEditKey then drops the key, sends
// it to the grid or lets it through, and FilterEditChar may refuse or replace the character. What
// is left goes to QLineEdit with m_typed set, because writing the text to the field later depends
// on that mark.
void TXInplaceEdit::keyPressEvent(QKeyEvent* event)
{
    const TEditHooks hooks = m_grid->EditHooks();
    const int key = event->key();
    // The caret counts as being at the left edge at position 0, with either nothing or the whole
    // text selected.
    const bool atLeft = selectionStart() <= 0 && (selectedText().isEmpty() || selectedText() == text())
                        && cursorPosition() == 0;
    const bool atRight = cursorPosition() == text().size();
    // Where the editor may close, Enter commits the text and closes it through
    // SetEditorMode(false). With AlwaysShowEditor it stays open, and Enter switches between the
    // whole text selected and nothing selected.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!hooks.AlwaysShowEditor) {
            m_grid->SetEditorMode(false);
            event->accept();
            return;
        }
        if (selectedText() == text())
            deselect();
        else
            selectAll();
        event->accept();
        return;
    }
    if (key == Qt::Key_F2 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // F2 again: the whole text no longer selected, the caret after it.
        if (hasSelectedText()) {
            deselect();
            end(false);
        }
        event->accept();
        return;
    }
    switch (RouteEditKey(key, event->modifiers(), atLeft, atRight, hooks)) {
    case ekDropped: event->accept(); return;
    // The grid gets the same event object at once, so its accept or ignore is also the answer for
    // the editor.
    case ekToGrid: QApplication::sendEvent(m_grid, event); return;
    case ekToEdit: break;
    }
    const QString typed = event->text();
    const bool deleting = key == Qt::Key_Delete || key == Qt::Key_Backspace;
    // Delete can arrive with the character 127, which is no text to filter; the branch for
    // deleting keys takes it.
    if (!typed.isEmpty() && typed[0].unicode() != 127) {
        bool beep = false;
        // A result of 0 refuses the character, with a beep if the filter asked for one. A
        // different character replaces the typed one.
        const int ch = FilterEditChar(typed[0].unicode(), hooks, &beep);
        if (ch == 0) {
            if (beep)
                QApplication::beep();
            event->accept();
            return;
        }
        if (ch != typed[0].unicode()) {
            // The text of a key event has no public setter, so the replaced character travels in a
            // new event with the same key and modifiers.
            QKeyEvent changed(event->type(), key, event->modifiers(), QString(QChar(ch)));
            m_typed = true;
            QLineEdit::keyPressEvent(&changed);
            return;
        }
        m_typed = true;
    } else if (deleting) {
        m_typed = true;
    }
    QLineEdit::keyPressEvent(event);
}

// ----------------------------------------------------------- delegate

TXGridDelegate::TXGridDelegate(TXCustomGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

// The grid chooses the editor's class; TXCustomDBGrid::CreateEditor does it by the selected field.
QWidget* TXGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    return m_grid->CreateEditor(parent);
}

void TXGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Loaded once per editor; a later change of the model's data leaves
    // what the user typed.
    auto* e = qobject_cast<TXInplaceEdit*>(editor);
    if (!e || e->property("loaded").toBool())
        return;
    // The mark lives on the editor widget, so a new editor for the same cell is loaded afresh.
    e->setProperty("loaded", true);
    m_grid->EditorLoaded(e, index);
}

// An editor the user did not touch writes nothing, so opening and leaving a cell sends no text
// through conversion and leaves the value as it was.
void TXGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* e = qobject_cast<TXInplaceEdit*>(editor);
    if (e && e->Typed())
        model->setData(index, e->text(), Qt::EditRole);
}

// The grid is told first, while the editor still exists, so that m_editor is not left pointing at
// a deleted widget.
void TXGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (auto* e = qobject_cast<TXInplaceEdit*>(editor))
        m_grid->EditorGone(e);
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool TXGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    // A key of the window's commands runs its command while a cell is
    // edited too: neither the editor nor the view claims it (Ctrl+X is the
    // export, not a cut that the next row would save; Esc the window's
    // cancel). The key of a command switched off does nothing at all.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* editor = qobject_cast<QWidget*>(object);
        const auto& key = *static_cast<QKeyEvent*>(event);
        const bool idle = editor && IsIdleWindowCommandKey(editor, key);
        // Returning here keeps key presses from the base class's filter, whose handling of Tab,
        // Enter and Escape would commit or close the editor. The editor's own keyPressEvent
        // decides about them instead.
        if (event->type() == QEvent::KeyPress)
            return idle;
        // Accepting a ShortcutOverride claims the key for the editor, which keeps the shortcut
        // from firing; ignoring it, as in the next case, lets the window's command run. True ends
        // the event here in both cases.
        if (idle) {
            event->accept();
            return true;
        }
        if (editor && IsWindowCommandKey(editor, key)) {
            event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        // Another window in front (a message box, a dialog, the user's switch)
        // or a pop-up menu is no leaving: the editor keeps what it holds and
        // takes the keyboard again when its window comes back. Writing it
        // here would write a refused text a second time, behind the box that
        // tells its refusal, and close the editor on it.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        // The editor's own pop-up list taking the activation is no leaving.
        for (QObject* o = QApplication::activeWindow(); o; o = o->parent())
            if (o == object)
                return false;
    }
    // For the remaining losses of focus the base class commits the text and closes the editor.
    return QStyledItemDelegate::eventFilter(object, event);
}

// Cells of the main view that begin beneath the frozen columns are blanked, since the overlay
// covers that place. The widget test is needed because the overlay shares this delegate and has to
// paint its own cells.
void TXGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (option.widget == m_grid && m_grid->UnderFrozen(index.column(), option.rect.left())) {
        painter->fillRect(option.rect, option.palette.brush(QPalette::Base));
        return;
    }
    PaintCell(painter, option, index);
}

// The view's selected state is not taken as it comes. HighlightCell decides, counting marked rows
// and the focus; the flag is then removed from the option and set again where the cell is to be
// highlighted. A highlight wins over the colour of the current row.
void TXGridDelegate::PaintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* grid = qobject_cast<TXCustomDBGrid*>(m_grid);
    if (!grid) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    const bool current = index.data(TDataSetModel::CurrentRowRole).toBool();
    const bool highlight = grid->HighlightCell(index.column(), index.row(), opt.state & QStyle::State_Selected);
    // The selected cell of a grid that shows no selection is drawn plain,
    // over the row panel the style may have filled for it.
    if ((opt.state & QStyle::State_Selected) && !highlight)
        painter->fillRect(opt.rect, opt.palette.brush(QPalette::Base));
    opt.state &= ~QStyle::State_Selected;
    const TXColumn* column = index.column() < grid->Columns().Count() ? grid->Columns().Items(index.column()) : nullptr;
    // HotCell is compared as column and row, the order in which mouseMoveEvent builds it.
    if (column && column->HyperLink && grid->HotCell() == QPoint(index.column(), index.row())) {
        opt.font.setUnderline(true);
        opt.palette.setColor(QPalette::Text, highlight ? Qt::cyan : Qt::blue);
        opt.palette.setColor(QPalette::HighlightedText, Qt::cyan);
    }
    if (highlight) {
        opt.state |= QStyle::State_Selected;
    } else if (grid->HighlightCurrentRow && current) {
        painter->fillRect(opt.rect, grid->CurrentRowColor);
        opt.palette.setColor(QPalette::Text, grid->CurrentRowFontColor);
    }
    QStyledItemDelegate::paint(painter, opt, index);
}

// ---------------------------------------------------------- grid base

TXCustomGrid::TXCustomGrid(QWidget* parent) : QTableView(parent)
{
    setItemDelegate(new TXGridDelegate(this));
    // Typing, the edit key, a double click and a click on the selected cell start an edit. For
    // these, edit() asks the grid's permission first.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

TXCustomGrid::~TXCustomGrid() = default;

TXInplaceEdit* TXCustomGrid::CreateEditor(QWidget* parent) { return new TXInplaceEdit(this, parent); }

// Packs the grid's editing questions into callbacks, so that the key routing can ask them without
// knowing the grid's class. The lambdas hold this, so a set of hooks must not outlive the grid.
// AlwaysShowEditor is copied as it stands at the moment of the call.
TEditHooks TXCustomGrid::EditHooks()
{
    TEditHooks h;
    h.CanEditModify2 = [this](int ch) { return CanEditModify2(ch); };
    h.CanEditInput = [this] { return CanEditInput(); };
    h.TranslateEditKey = [this](int ch) { return TranslateEditKey(ch); };
    h.CanEditAcceptKey = [this](int ch) { return CanEditAcceptKey(ch); };
    h.AlwaysShowEditor = AlwaysShowEditor;
    return h;
}

// Asks permission for edits started by a trigger the grid listens to. AllEditTriggers is what Qt
// passes for an edit started from code, and it goes through without the question, as does
// NoEditTriggers.
bool TXCustomGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (trigger != QAbstractItemView::NoEditTriggers && trigger != QAbstractItemView::AllEditTriggers &&
        (editTriggers() & trigger) && !(CanEditBegin() && CanEditInput()))
        return false;
    return QTableView::edit(index, trigger, event);
}

// Opens or closes the cell's editor from code. A refused opening is not reported:
// TXCustomDBGrid::keyPressEvent looks for the editor afterwards to see whether it came.
void TXCustomGrid::SetEditorMode(bool on)
{
    if (on) {
        const QModelIndex cell = currentIndex();
        if (cell.isValid() && CanEditBegin() && CanEditInput())
            QTableView::edit(cell, QAbstractItemView::AllEditTriggers, nullptr);
        // EditorLoaded has set m_editor during the edit call and selected the whole text. Here the
        // selection is dropped and the caret put at the end, so that typing adds to the text
        // instead of replacing it.
        if (m_editor)
            m_editor->deselect(), m_editor->end(false);
        return;
    }
    if (m_editor) {
        // Kept in a local because EditorGone clears m_editor when the editor goes. The commit must
        // come before the close, or the typed text would be lost.
        TXInplaceEdit* e = m_editor;
        commitData(e);
        closeEditor(e, QAbstractItemDelegate::NoHint);
    }
}

// Called by the delegate when a new editor wants its data. BeforeEditCell runs if the cell differs
// from the one edited last, and it runs before the text is read. EditorModeChanged is emitted when
// there was no editor before, not when one replaces another.
void TXCustomGrid::EditorLoaded(TXInplaceEdit* editor, const QModelIndex& cell)
{
    const bool came = !m_editor;
    m_editor = editor;
    const bool other = m_editorCell != cell;
    m_editorCell = cell;
    if (other && BeforeEditCell)
        BeforeEditCell(EventSender);
    editor->UpdateContents();
    editor->selectAll();
    if (came && m_editor == editor)
        emit EditorModeChanged();
}

// The end of an editor that another has already replaced is ignored, so the pointer to the newer
// one survives.
void TXCustomGrid::EditorGone(TXInplaceEdit* editor)
{
    if (m_editor != editor)
        return;
    m_editor = nullptr;
    emit EditorModeChanged();
}

// Remembers the count even if the model has too few columns for it at present, and freezes at once
// only if it fits. SetFixedCount throws in that case, because at least one column must be left to
// scroll.
void TXCustomGrid::SetFixedColumns(int count)
{
    if (count < 0)
        throw EGridError(QStringLiteral("Grid index out of range"));
    m_fixedColumns = count;
    if (model() && count < model()->columnCount())
        SetFixedCount(count);
}

// Freezes the first columns by laying a second table over the left side that shares model,
// selection and delegate with the main view. The overlay is built at the first positive count;
// later calls show or hide it. A count equal to the column count is refused: with 5 columns, 4 is
// the highest.
void TXCustomGrid::SetFixedCount(int count)
{
    if (count < 0)
        throw EGridError(QStringLiteral("Grid index out of range"));
    if (!model() || count >= model()->columnCount())
        throw EGridError(QStringLiteral("Fixed column count must be less than column count"));
    m_fixedCount = count;
    if (m_fixedCount > 0 && !m_frozen) {
        m_frozen = new QTableView(this);
        if (QHeaderView* header = CreateFrozenHeader())
            m_frozen->setHorizontalHeader(header);
        m_frozen->setModel(model());
        m_frozen->setSelectionModel(selectionModel());
        m_frozen->setItemDelegate(itemDelegate());
        // The overlay takes no keyboard and opens no editor. A click in it sets the main view's
        // current cell, and editing happens there.
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_frozen->verticalHeader()->hide();
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollMode(verticalScrollMode());
        m_frozen->setFrameStyle(QFrame::NoFrame);
        m_frozen->setStyleSheet(QStringLiteral("QTableView { border-right: 1px solid palette(dark); }"));
        // The two scroll bars drive each other. This comes to rest because a bar emits
        // valueChanged only when its value really changes.
        connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
                &QAbstractSlider::setValue);
        // A new width of a frozen column changes the overlay's total width as well, hence the
        // layout after the copy.
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int index, int, int size) {
            if (m_frozen && index < m_fixedCount) {
                m_frozen->setColumnWidth(index, size);
                LayoutFrozen();
            }
        });
        connect(m_frozen, &QTableView::clicked, this, [this](const QModelIndex& i) { setCurrentIndex(i); });
    }
    if (m_frozen)
        m_frozen->setVisible(m_fixedCount > 0);
    LayoutFrozen();
    // The current cell starts again at the first data column.
    if (currentIndex().isValid() && currentIndex().column() != 0)
        setCurrentIndex(model()->index(currentIndex().row(), 0));
}

// The destructor of TXCustomDBGrid calls this while its columns still exist, because the overlay's
// title header reads them.
void TXCustomGrid::DropFrozen()
{
    delete m_frozen;
    m_frozen = nullptr;
}

// Fits the overlay to the main view: hides the columns from m_fixedCount on, copies widths and
// heights and places it right of the row indicator. Two fixed columns of 80 and 120 pixels make it
// 200 wide. It has to run again whenever the view's size, its headers or a frozen column's width
// change.
void TXCustomGrid::LayoutFrozen()
{
    if (!m_frozen || !model())
        return;
    int width = 0;
    for (int c = 0; c < model()->columnCount(); ++c) {
        const bool frozen = c < m_fixedCount;
        m_frozen->setColumnHidden(c, !frozen);
        if (frozen) {
            m_frozen->setColumnWidth(c, columnWidth(c));
            width += columnWidth(c);
        }
    }
    m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    // The overlay has a header of its own and starts at the frame's top, so its height is that of
    // viewport and header together.
    m_frozen->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), width,
                          viewport()->height() + horizontalHeader()->height());
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
    m_frozen->raise();
}

// Tells whether a scrolling column starts beneath the overlay; left is its x in the view. With an
// overlay 200 pixels wide, a column starting at 150 counts as covered and one starting at 200 does
// not.
bool TXCustomGrid::UnderFrozen(int column, int left) const
{
    // isHidden is asked rather than !isVisible, which would also be true while the window itself
    // is not yet shown.
    if (!m_frozen || m_frozen->isHidden() || column < m_fixedCount)
        return false;
    return left < m_frozen->width();
}

void TXCustomGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    LayoutFrozen();
}

// Qt calls this when headers and scroll ranges are laid out anew, so the overlay follows a changed
// title height or indicator width too.
void TXCustomGrid::updateGeometries()
{
    QTableView::updateGeometries();
    LayoutFrozen();
}

void TXCustomGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // Frozen columns never scroll away; the others are brought into view
    // to the right of them.
    if (index.column() >= m_fixedCount || !m_frozen)
        QTableView::scrollTo(index, hint);
}

// A step to the left can end on a cell beneath the overlay, which Qt takes for visible. The view
// is then scrolled back by the covered part: with 200 frozen pixels and the cell at 150, the bar's
// value changes by 150 - 200 = -50. This counts on the per-pixel scrolling set in the constructor.
QModelIndex TXCustomGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex current = QTableView::moveCursor(action, modifiers);
    if (m_frozen && action == MoveLeft && current.column() >= m_fixedCount) {
        int frozenWidth = 0;
        for (int c = 0; c < m_fixedCount; ++c)
            frozenWidth += columnWidth(c);
        if (visualRect(current).topLeft().x() < frozenWidth) {
            const int value = horizontalScrollBar()->value() + visualRect(current).topLeft().x() - frozenWidth;
            horizontalScrollBar()->setValue(value);
        }
    }
    return current;
}

// -------------------------------------------------------------- headers

TXTitleHeader::TXTitleHeader(TXCustomDBGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

// The height is worked out from the captions of all columns and the height of a line, so it has to
// be asked again when captions change. LayoutChanged fixes the header at this height.
QSize TXTitleHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    QStringList captions;
    for (int i = 0; i < m_grid->Columns().Count(); ++i)
        captions << m_grid->Columns().Items(i)->Title().GetCaption();
    s.setHeight(TitleRowHeight(captions, m_grid->TitleLineHeight()) + 2);
    return s;
}

void TXTitleHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The section count may not have caught up with the columns yet, as between BuildDefault and
    // the model's reset in LayoutChanged.
    if (logicalIndex >= m_grid->Columns().Count())
        return;
    const TXColumn* column = m_grid->Columns().Items(logicalIndex);
    // The overlay's header is of this class too and must show the frozen titles, so the blanking
    // is limited to the main header.
    if (this == m_grid->horizontalHeader() && m_grid->UnderFrozen(logicalIndex, rect.left())) {
        painter->fillRect(rect, palette().button());
        return;
    }
    painter->save();
    painter->fillRect(rect, palette().button());
    // A raised edge, sunken while pressed.
    const bool pressed = column->Pressed;
    painter->setPen(pressed ? palette().dark().color() : palette().light().color());
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    painter->setPen(pressed ? palette().light().color() : palette().dark().color());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    // A pressed caption moves one pixel right and down, from offset 1 to 2.
    const int offset = pressed ? 2 : 1;
    const QFontMetrics fm(font());
    painter->setFont(font());
    painter->setPen(palette().buttonText().color());
    // The clip keeps a long caption off the edge lines drawn before.
    painter->setClipRect(rect.adjusted(1, 1, -1, -1));
    // LayTitle places a line by its top, while drawText wants the baseline, hence the added
    // ascent.
    for (const TTitleLine& line :
         LayTitle(column->Title().GetCaption(), rect.width(), rect.height(), offset, offset,
                  column->Title().GetAlignment(), m_grid->TitleLineHeight(),
                  [&fm](const QString& s) { return fm.horizontalAdvance(s); }))
        painter->drawText(rect.left() + line.X, rect.top() + line.Y + fm.ascent(), line.Text);
    const int image = SortMarkImage(*column);
    if (image >= 0) {
        // Ten pixels left of the cell's outer edge, one past its last pixel.
        const int x = rect.left() + rect.width() - 10;
        // Centres the 12 pixels of the mark. In the default rounding mode nearbyint takes a half
        // to the even number: a height of 21 gives 4.5 and so 4, a height of 23 gives 5.5 and so
        // 6.
        const int y = rect.top() + int(std::nearbyint((rect.height() - 12) / 2.0));
        // Wipes what the caption may have drawn where the mark goes.
        painter->fillRect(QRect(x, y, 9, 12), palette().button());
        DrawGridImage(*painter, image, QPoint(x, y));
    }
    painter->restore();
}

void TXTitleHeader::mousePressEvent(QMouseEvent* event)
{
    const int index = logicalIndexAt(event->position().toPoint());
    const int x = int(event->position().x());
    // Fewer than 4 pixels from a section's edge count as grabbing the border and not as a title
    // press. In a section from 100 to 180, x = 103 and x = 177 are border, 104 and 176 are title.
    const bool border = index >= 0 && (x - sectionViewportPosition(index) < 4 ||
                                       sectionViewportPosition(index) + sectionSize(index) - x < 4);
    m_pressed = -1;
    if (index >= 0 && !border) {
        // Pending cell text goes to its field before the click can lead to a sort or a column
        // move.
        m_grid->UpdateData();
        // Cleared at the press, so that a drag finished earlier does not swallow this click.
        m_grid->m_columnMoved = false;
        TXColumn* c = m_grid->Columns().Items(index);
        // CanClick decides about the sunken look for buttons other than the right one; m_pressed
        // is set in either case.
        if (c->CanClick || event->button() == Qt::RightButton) {
            c->Pressed = true;
            viewport()->update();
        }
        m_pressed = index;
    }
    QHeaderView::mousePressEvent(event);
}

void TXTitleHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    QHeaderView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && m_grid->OnTitleDblClick)
        m_grid->OnTitleDblClick(m_grid);
}

void TXTitleHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, because it finishes a column drag and emits sectionMoved. That
    // sets m_columnMoved, by which TitleClick knows that this release is no click.
    QHeaderView::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton) {
        m_grid->TitleRightRelease(logicalIndexAt(event->position().toPoint()), event->modifiers());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // After a drag another column may lie under the mouse, so the pressed look is taken off the
    // whole row of titles.
    for (int i = 0; i < m_grid->Columns().Count(); ++i)
        m_grid->Columns().Items(i)->Pressed = false;
    viewport()->update();
    const int index = logicalIndexAt(event->position().toPoint());
    // A click needs press and release on the same section. After a press on a border m_pressed is
    // -1, which matches no section.
    if (index >= 0 && index == m_pressed)
        m_grid->TitleClick(m_grid->Columns().Items(index), event->modifiers());
    m_pressed = -1;
}

TXIndicatorHeader::TXIndicatorHeader(TXCustomDBGrid* grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
{
    setSectionResizeMode(QHeaderView::Fixed);
}

QSize TXIndicatorHeader::sizeHint() const { return QSize(12, QHeaderView::sizeHint().height()); }

// Draws the mark of the data set's current record, with the picture showing its state: 1 for
// editing, 2 for inserting, 0 otherwise. The other rows get background and edges alone.
void TXIndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().dark().color());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    TDataSet* ds = m_grid->DataSet();
    if (!ds || !ds->Active() || m_grid->Model()->CurrentRow() != logicalIndex)
        return;
    const int image = ds->State() == dsEdit ? 1 : ds->State() == dsInsert ? 2 : 0;
    DrawGridImage(*painter, image, QPoint(rect.right() - 9, rect.top() + (rect.height() - 12) / 2));
}

// ------------------------------------------------------------ data grid

TXCustomDBGrid::TXCustomDBGrid(QWidget* parent) : TXCustomGrid(parent)
{
    m_options = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                dgConfirmDelete | dgCancelOnExit;
    CurrentRowColor = palette().button().color();
    CurrentRowFontColor = palette().buttonText().color();
    m_model = new TXDBGridModel(this);
    m_title = new TXTitleHeader(this);
    m_indicator = new TXIndicatorHeader(this);
    setHorizontalHeader(m_title);
    setVerticalHeader(m_indicator);
    setModel(m_model);
    // A re-read of the rows (a search, a refresh, a filter) resets the model
    // and with it Qt's current cell: the column is kept for the row that follows.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (currentIndex().isValid())
            m_keptColumn = currentIndex().column();
    });
    // A changed column leads to a complete LayoutChanged, except while the grid itself works on
    // the columns under m_layoutLock. Without the lock, LayoutChanged could call itself through
    // the columns it builds.
    m_columns.OnChanged = [this](TXColumn*) {
        if (!m_layoutLock)
            LayoutChanged();
    };
    setMouseTracking(true);
    m_title->setSectionsMovable(true);
    connect(m_title, &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        // The header's order stays that of the columns: the column itself
        // moves in the collection.
        {
            // Moving the section back would emit sectionMoved again and bring this handler back
            // for its own move.
            const QSignalBlocker block(m_title);
            m_title->moveSection(to, from);
        }
        // ColumnMoved reorders the collection and renews the layout. A section's visual and
        // logical numbers thus stay equal, which the code counts on where it uses a section number
        // as a column index.
        ColumnMoved(from, to);
    });
    connect(m_title, &QHeaderView::sectionResized, this, [this](int index, int, int size) {
        // The widths LayoutChanged sets arrive here as well and are passed over, so that a
        // computed default is not stored as the user's width.
        if (m_layoutLock || index >= m_columns.Count())
            return;
        // The user's new width stays with the column.
        m_layoutLock = true;
        m_columns.Items(index)->SetWidth(size);
        m_layoutLock = false;
        ColumnWidthChanged(m_columns.Items(index));
    });
    m_selected.OnChanged = [this] { viewport()->update(); };
}

TXCustomDBGrid::~TXCustomDBGrid()
{
    // The order matters. The edit link goes first, so that a later post no longer calls into this
    // grid, and then the model lets go of its source.
    DropEditLink();
    m_model->SetSource(nullptr);
    // The headers read the columns while they hide: hide them while the
    // columns still exist.
    hide();
    DropFrozen();
}

// Takes back the callback registered by SetDataSet. Once the life token has expired,
// m_link.DataSet points to a destroyed object and must not be used. With m_editLink at 0 there is
// nothing to remove, so repeated calls do nothing.
void TXCustomDBGrid::DropEditLink()
{
    // A data set gone first took its links with it.
    if (m_editLink && !m_editLinkAlive.expired())
        m_link.DataSet->RemoveEditLink(m_editLink);
    m_editLink = 0;
    m_editLinkAlive.reset();
}

// Binds the grid to a data set, or to none when it is null. The old link is dropped while
// m_link.DataSet still names the old set. Columns, selection and model then get the new one, and
// LayoutChanged comes last because it reads them. Several key fields are separated by semicolons.
void TXCustomDBGrid::SetDataSet(TDataSet* dataSet, const QString& keyFields)
{
    DropEditLink();
    m_link.DataSet = dataSet;
    if (dataSet) {
        // The cell editor's typed text goes to its field whenever the record
        // posts or leaves editing, whoever asks.
        m_editLink = dataSet->AddEditLink([this](TDataSet* ds) { WriteEditorText(ds); });
        m_editLinkAlive = DataSetLifeToken(dataSet);
    }
    m_columns.DataSet = dataSet;
    // A table's rows are known by its key, so that a selection outlives a
    // re-query; other data sets' by their bookmarks.
    QString keys = keyFields;
    if (auto* table = dynamic_cast<TXTable*>(dataSet); table && keys.isEmpty()) {
        try {
            keys = table->GetKeyFields().join(u';');
        } catch (const std::exception&) {
            // A table whose key cannot be read is treated like a data set without key fields, and
            // the binding goes on.
            keys.clear();
        }
    }
    m_selected.SetDataSet(dataSet, keys);
    m_model->SetSource(TDataSetModel::Of(dataSet));
    m_selected.LinkActive(dataSet && dataSet->Active());
    LayoutChanged();
}

// Keeps the options consistent before storing them: row selection rules out editing, so
// dgRowSelect given together with dgEditing is stored without dgEditing. Leaving out dgMultiSelect
// empties the list of selected rows.
void TXCustomDBGrid::SetOptions(TDBGridOptions options)
{
    if (options & dgRowSelect)
        options &= ~(dgEditing | dgAlwaysShowEditor);
    if (!(options & dgMultiSelect))
        m_selected.Clear();
    m_options = options;
    AlwaysShowEditor = options & dgAlwaysShowEditor;
    LayoutChanged();
}

int TXCustomDBGrid::TitleLineHeight() const { return QFontMetrics(m_title->font()).height(); }

// Text height plus 3 pixels, and one more for the line when row lines are on: a font 16 pixels
// high gives 20 with lines and 19 without.
int TXCustomDBGrid::DataRowHeight() const
{
    return fontMetrics().height() + 3 + ((m_options & dgRowLines) ? 1 : 0);
}

// Renews what depends on columns, options and data set. m_layoutLock stays up until the widths are
// set, because building columns and setting widths report back through OnChanged and
// sectionResized. FollowDataSet comes after the lock is down, since the model's reset has cleared
// the current cell.
void TXCustomDBGrid::LayoutChanged()
{
    m_layoutLock = true;
    TDataSet* ds = m_link.DataSet;
    if (m_columns.State() == csDefault) {
        m_columns.BuildDefault();
        // BuildDefault makes the columns anew, so the remembered one may no longer exist.
        CurrentColumn = nullptr;
    }
    // Columns are unbound and the mapping emptied before fields are mapped again, so that no
    // column keeps a field of a former data set.
    for (int i = 0; i < m_columns.Count(); ++i)
        m_columns.Items(i)->Unbind();
    m_link.ClearMapping();
    m_link.SparseMap = m_columns.State() == csCustomized;
    if (ds && ds->Active())
        for (int i = 0; i < m_columns.Count(); ++i)
            m_link.AddMapping(m_columns.Items(i)->FieldName());
    // The reset has to come before the widths: through it the header learns the new number of
    // sections, and a width for a section it does not have would be lost.
    m_model->Reset();
    m_title->setVisible(m_options & dgTitles);
    m_indicator->setVisible(m_options & dgIndicator);
    setShowGrid(m_options & (dgColLines | dgRowLines));
    setSelectionBehavior((m_options & dgRowSelect) ? SelectRows : SelectItems);
    m_title->setSectionResizeMode((m_options & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    m_indicator->setMinimumSectionSize(1);
    m_indicator->setDefaultSectionSize(DataRowHeight());
    m_indicator->setFixedWidth(12);
    const QFontMetrics cell(font());
    const QFontMetrics title(m_title->font());
    for (int i = 0; i < m_columns.Count(); ++i) {
        const TXColumn* c = m_columns.Items(i);
        // An assigned width wins. Otherwise DefaultWidth measures with the cell font and, if
        // titles are shown, with the title font as well; with titles off it gets an empty measure
        // for them.
        setColumnWidth(i, c->WidthAssigned() ? c->GetWidth()
                                             : c->DefaultWidth([&](const QString& s) { return cell.horizontalAdvance(s); },
                                                               (m_options & dgTitles) ? TTextWidth([&](const QString& s) {
                                                                   return title.horizontalAdvance(s);
                                                               })
                                                                                      : TTextWidth()));
    }
    m_title->setFixedHeight(m_title->sizeHint().height());
    m_layoutLock = false;
    FollowDataSet();
    LayoutFrozen();
    viewport()->update();
}

// Called after the grid has changed the data set with m_moving raised, since FollowDataSet did
// nothing in that time. Lowering Modified gives up text that was still waiting to be written.
void TXCustomDBGrid::DataSetChanged()
{
    if (m_appending && (!m_link.DataSet || m_link.DataSet->State() != dsInsert))
        m_appending = false;
    m_link.Modified = false;
    FollowDataSet();
}

// Brings Qt's current cell to the data set's record and repaints rows, indicator and overlay.
// While m_moving is set it returns at once, because the grid is then moving the data set itself
// and places the cell on its own. OnRowChanged is called even if the row turned out to be the
// same.
void TXCustomDBGrid::FollowDataSet()
{
    if (m_moving)
        return;
    TDataSet* ds = m_link.DataSet;
    if (!ds || !ds->Active())
        return;
    if (m_appending && ds->State() != dsInsert)
        m_appending = false;
    const int row = m_model->CurrentRow();
    if (row >= 0 && row != currentIndex().row()) {
        m_moving = true;
        // The column survives the change of row; after a reset it comes from m_keptColumn. If
        // column 5 was kept and 4 columns are left, column 0 is taken, and with no columns no cell
        // is set.
        int column = currentIndex().isValid() ? currentIndex().column() : std::max(0, m_keptColumn);
        if (column >= m_model->columnCount())
            column = 0;
        if (column < m_model->columnCount())
            setCurrentIndex(m_model->index(row, column));
        m_moving = false;
    }
    viewport()->update();
    m_indicator->viewport()->update();
    if (FrozenView())
        FrozenView()->viewport()->update();
    UpdateActive();
    if (OnRowChanged)
        OnRowChanged(EventSender);
}

// Moves the data set to the row the user chose. Leaving the old record can post or drop it and so
// shift the rows, which is why the cell is set from CurrentRow afterwards and not from the row
// asked for.
void TXCustomDBGrid::GoToRow(int row)
{
    TDataSet* ds = m_link.DataSet;
    if (!ds || !ds->Active() || row < 0 || !m_model->Source())
        return;
    if (m_model->CurrentRow() == row)
        return;
    m_moving = true;
    try {
        // One jump; a new record without changes goes, one with changes posts.
        m_model->Source()->MoveTo(row);
        if (ds->State() != dsInsert)
            m_appending = false;
    } catch (const std::exception& e) {
        // The flag is down while the message box runs its own event loop, so that changes of the
        // data set are followed in that time. It is raised again to put the cell back on the row
        // the data set stayed on.
        m_moving = false;
        ShowGridError(e);
        const int back = m_model->CurrentRow();
        m_moving = true;
        setCurrentIndex(m_model->index(back, std::max(0, currentIndex().column())));
        m_moving = false;
        return;
    }
    setCurrentIndex(m_model->index(m_model->CurrentRow(), std::max(0, currentIndex().column())));
    m_moving = false;
    viewport()->update();
    m_indicator->viewport()->update();
    UpdateActive();
    if (OnRowChanged)
        OnRowChanged(EventSender);
}

void TXCustomDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base class commits the open editor's text, and a refusal then sets this mark through
    // WritePendingText. It must therefore be cleared before that call and read after it.
    m_editRefused = false;
    TXCustomGrid::currentChanged(current, previous);
    // A step to another column of the same row leaves the data set where it is.
    const bool otherRow = current.isValid() && (!previous.isValid() || current.row() != previous.row());
    if (!m_moving && otherRow && m_editRefused && previous.isValid()) {
        // The text left behind was refused (and told): the row stays in
        // editing with the field's value.
        m_link.Modified = false;
        // The way back runs under m_moving, so that the nested currentChanged does not ask the
        // data set to move.
        m_moving = true;
        setCurrentIndex(previous);
        m_moving = false;
        m_indicator->viewport()->update();
        return;
    }
    if (!m_moving && otherRow)
        GoToRow(current.row());
    m_indicator->viewport()->update();
}

// Null without a current cell, whose column is then -1, and also when the columns have become
// fewer than the cell's number.
TXColumn* TXCustomDBGrid::SelectedColumn() const
{
    const int c = currentIndex().column();
    return c >= 0 && c < m_columns.Count() ? m_columns.Items(c) : nullptr;
}

int TXCustomDBGrid::GetSelectedIndex() const { return SelectedColumn() ? currentIndex().column() : -1; }

// Keeps the current row, or takes row 0 if there is no current cell. A column out of range is
// ignored.
void TXCustomDBGrid::SetSelectedIndex(int index)
{
    if (index >= 0 && index < m_columns.Count())
        setCurrentIndex(m_model->index(std::max(0, currentIndex().row()), index));
}

TField* TXCustomDBGrid::GetSelectedField() const
{
    TXColumn* c = SelectedColumn();
    return c ? c->GetField() : nullptr;
}

void TXCustomDBGrid::ClearSortMarks()
{
    ::ClearSortMarks(m_columns);
    m_title->viewport()->update();
}

bool TXCustomDBGrid::SetSortMarks(const QStringList& lines)
{
    const bool ok = ::SetSortMarks(m_columns, lines);
    m_title->viewport()->update();
    return ok;
}

// Replaces the text under edit, in the open editor too. WriteText reads m_editText again after its
// events, so a handler of OnCompleteEditText can change through this call what will be stored.
void TXCustomDBGrid::SetCellEditText(const QString& value)
{
    m_editText = value;
    if (InplaceEditor())
        InplaceEditor()->setText(value);
}

void TXCustomDBGrid::DoSortChanged()
{
    if (OnSortChanged)
        OnSortChanged(this);
}

void TXCustomDBGrid::TitleClick(TXColumn* column, Qt::KeyboardModifiers shift)
{
    // The release that ends dragging a column to its new place is no click.
    if (m_columnMoved) {
        m_columnMoved = false;
        return;
    }
    if (OnTitleClick)
        OnTitleClick(this, column, shift);
    // The sort is told whether Shift was held. When Shift is released, ShiftReleased asks it
    // whether the order has changed and then calls OnSortChanged.
    m_sort.TitleClick(column, shift & Qt::ShiftModifier);
    m_title->viewport()->update();
    if (FrozenView())
        FrozenView()->horizontalHeader()->viewport()->update();
}

void TXCustomDBGrid::ColumnMoved(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= m_columns.Count() || to >= m_columns.Count())
        return;
    // LayoutChanged builds csDefault columns anew and would undo the move, so the columns become
    // customized first.
    if (m_columns.State() == csDefault) {
        m_layoutLock = true;
        m_columns.SetState(csCustomized);
        m_layoutLock = false;
    }
    m_layoutLock = true;
    m_columns.Move(from, to);
    m_columns.Items(to)->UserIndex = to;
    m_layoutLock = false;
    // Tells the title's release handling that the button is ending a drag.
    m_columnMoved = true;
    LayoutChanged();
    // The current cell goes along with the moved column, in the row LayoutChanged left current or
    // in row 0 without one.
    setCurrentIndex(m_model->index(std::max(0, currentIndex().row()), to));
    if (OnColumnMoved)
        OnColumnMoved(this, from, to);
}

// Handles the right button's release over a title. OnTitleMenu runs before CurrentColumn is set,
// so its handler still finds the former column, while OnTitleClickRight gets the new one. Without
// an OnTitleMenu handler neither of the two is called.
void TXCustomDBGrid::TitleRightRelease(int section, Qt::KeyboardModifiers shift)
{
    for (int i = 0; i < m_columns.Count(); ++i)
        m_columns.Items(i)->Pressed = false;
    m_title->viewport()->update();
    if (!OnTitleMenu || section < 0 || section >= m_columns.Count())
        return;
    OnTitleMenu(this);
    CurrentColumn = m_columns.Items(section);
    TitleClickRight(CurrentColumn, shift);
}

void TXCustomDBGrid::TitleClickRight(TXColumn* column, Qt::KeyboardModifiers shift)
{
    if (m_columnMoved) {
        m_columnMoved = false;
        return;
    }
    if (OnTitleClickRight)
        OnTitleClickRight(this, column, shift);
}

// Runs at the left button's release over a cell. On a hyperlink column Ctrl+click goes to
// OnHyperLinkClick in place of OnCellClick; if no link handler is set, it stays an ordinary cell
// click.
void TXCustomDBGrid::DataCellClick(TXColumn* column, Qt::KeyboardModifiers shift)
{
    TField* field = column ? column->GetField() : nullptr;
    // While text is pending the field still holds the old value, so the hint is left as it is.
    if (column && column->LongTextAsHint && field && !m_link.Modified)
        setToolTip(field->AsString());
    if (column && column->HyperLink && OnHyperLinkClick && (shift & Qt::ControlModifier)) {
        HyperLinkClick();
        return;
    }
    if (OnCellClick)
        OnCellClick(this, column, shift);
}

void TXCustomDBGrid::HyperLinkClick()
{
    if (OnHyperLinkClick)
        OnHyperLinkClick(this);
}

// Keeps track of the cell under the pointer, with (-1, -1) for a place outside the cells. During
// HotCellChanged m_hot still names the former cell. Moves without a pressed button arrive because
// the constructor turned mouse tracking on.
void TXCustomDBGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    const QPoint cell = at.isValid() ? QPoint(at.column(), at.row()) : QPoint(-1, -1);
    if (cell != m_hot) {
        HotCellChanged(cell.x(), cell.y());
        m_hot = cell;
        viewport()->update();
    }
    TXCustomGrid::mouseMoveEvent(event);
}

void TXCustomDBGrid::ShiftReleased()
{
    if (m_sort.ShiftReleased())
        DoSortChanged();
}

// The overlay needs a title header of its own, since a header object serves a single view.
QHeaderView* TXCustomDBGrid::CreateFrozenHeader() { return new TXTitleHeader(this); }

// The class is chosen when an editor opens, by the field selected then, so a change of
// UseSuggestions takes effect with the next editor.
TXInplaceEdit* TXCustomDBGrid::CreateEditor(QWidget* parent)
{
    if (UseSuggestions && UsesSuggestions(DataSet(), GetSelectedField()))
        return new TXDBGridLookupInplaceEditor(this, parent);
    return new TPreXDBGridInplaceEdit(this, parent);
}

void TXCustomDBGrid::EditButtonClick()
{
    if (OnEditButtonClick)
        OnEditButtonClick(this);
}

bool TXCustomDBGrid::CanEditCell() { return OnCanEditCell ? OnCanEditCell(this) : true; }

// Number fields take digits, signs, the point, the letter e and the local decimal separator.
// Characters are judged one by one: 1e-5 can be typed, and so can two signs in a row, which are
// left to the conversion in WriteText.
bool TXCustomDBGrid::CanEditAcceptKey(int ch)
{
    const TField* f = GetSelectedField();
    if (!f || !m_link.DataSet || !m_link.DataSet->Active())
        return false;
    if (IsNumberType(f->DataType()))
        return QChar(ch).isDigit() || ch == '-' || ch == '+' || ch == '.' || ch == 'e' || ch == 'E' ||
               ch == FormatSettings().DecimalSeparator.unicode();
    return true;
}

// Asked before a cell's content changes. It puts a browsing data set into editing and raises
// Modified, without which WritePendingText writes nothing. The grounds for refusal are checked
// first, so that a read-only column or a calculated, memo or blob field does not put the record
// into editing.
bool TXCustomDBGrid::CanEditModify()
{
    TDataSet* ds = m_link.DataSet;
    const TXColumn* c = SelectedColumn();
    TField* f = GetSelectedField();
    if (ReadOnly || !ds || !ds->Active() || !c || c->GetReadOnly() || !f || f->ReadOnly || f->Calculated() ||
        f->DataType() == ftBlob || f->DataType() == ftMemo || !(m_options & dgEditing))
        return false;
    if (ds->State() == dsBrowse) {
        // Keeps FollowDataSet from reacting to what the data set signals while it goes into
        // editing; the cell stays where it is.
        m_moving = true;
        try {
            ds->Edit();
        } catch (const std::exception& e) {
            m_moving = false;
            ShowGridError(e);
            return false;
        }
        m_moving = false;
        m_indicator->viewport()->update();
    }
    const bool editing = ds->State() == dsEdit || ds->State() == dsInsert;
    if (editing)
        m_link.Modified = true;
    return editing;
}

// Looks at the column alone, while CanEditBegin looks at data set and options. Opening an editor
// takes the consent of both.
bool TXCustomDBGrid::CanEditInput()
{
    const TXColumn* c = SelectedColumn();
    return c && !c->GetReadOnly();
}

bool TXCustomDBGrid::CanEditBegin()
{
    TDataSet* ds = m_link.DataSet;
    if (!ds || !ds->Active() || !(m_options & dgEditing))
        return false;
    // OnCanEditCell is asked while the record is only being browsed. Once the record is in
    // editing, its cells open without the question.
    return ds->State() == dsEdit || ds->State() == dsInsert || CanEditCell();
}

// In fields with decimals, point and comma both become the local separator: where that is a comma,
// a typed point turns into a comma. Other keys and other field types pass unchanged.
int TXCustomDBGrid::TranslateEditKey(int ch)
{
    const TField* f = GetSelectedField();
    if (f && (f->DataType() == ftFloat || f->DataType() == ftCurrency || f->DataType() == ftBCD) &&
        (ch == '.' || ch == ','))
        return FormatSettings().DecimalSeparator.unicode();
    return ch;
}

// Supplies the text an editor starts with and stores it in m_editText as well, from where
// WritePendingText takes it. Without a format of its own, the column is edited with the text the
// cell shows.
QString TXCustomDBGrid::GetEditText(int row, int column)
{
    const TXColumn* c = column >= 0 && column < m_columns.Count() ? m_columns.Items(column) : nullptr;
    const TField* field = c ? c->GetField() : nullptr;
    TDataSet* ds = DataSet();
    // A formatted column edits its number in the edit format and its date
    // as the field's own text.
    if (c && field && ds && field->DataSet() == ds && (!c->EditFormat.isEmpty() || !c->DisplayFormat.isEmpty()) &&
        row >= 0 && row < ds->ViewRowCount()) {
        const QVariant& value = ds->ViewCell(row, field);
        m_editText = ColumnValueText(*c, field, value, true, TDataSetModel::DisplayText(field, value));
    } else {
        m_editText = m_model->CellText(row, column);
    }
    return m_editText;
}

QString TXCustomDBGrid::GetEditMask(int, int column)
{
    const TXColumn* c = column >= 0 && column < m_columns.Count() ? m_columns.Items(column) : nullptr;
    return c ? QtInputMask(c->EditMask) : QString();
}

// The row is not needed: the text goes to the data set's current record, and currentChanged has
// the editor committed before GoToRow leaves that record.
void TXCustomDBGrid::SetEditText(int, int column, const QString& value)
{
    // The editor's cell, which may no longer be the current one.
    m_editText = value;
    m_editColumn = column;
    // UpdateData shows a refusal itself instead of throwing, so the line that resets m_editColumn
    // is reached after a refused text too.
    UpdateData();
    m_editColumn = -1;
}

// A string field's size limits the text; 0 tells the editor that there is no limit.
int TXCustomDBGrid::GetEditLimit()
{
    const TField* f = GetSelectedField();
    return f && f->DataType() == ftString ? f->Size() : 0;
}

// Converts the text and stores it in the field. OnCompleteEditText and AfterEditCell run before
// the conversion and may replace the text, which is why it is read back from m_editText. A failed
// conversion leaves as an exception, which WritePendingText handles.
void TXCustomDBGrid::WriteText(TField* field, const QString& text)
{
    QString value = text;
    if (field->DataType() == ftDate || field->DataType() == ftDateTime)
        value = DateEditText(value);
    m_editText = value;
    if (OnCompleteEditText)
        OnCompleteEditText(EventSender);
    if (AfterEditCell)
        AfterEditCell(EventSender);
    value = m_editText;
    // Blank text means null, except in string and memo fields, where it is a value. Two blanks
    // thus clear a number field but go on to the conversion in a string field.
    if (value.trimmed().isEmpty() && field->DataType() != ftString && field->DataType() != ftMemo) {
        field->Clear();
        return;
    }
    field->SetValue(CellTextValue(field->DataType(), field->Size(), value, FieldCaption(field)));
}

// Takes the first column that shows the field and has a caption; without one the field's own name
// is used.
QString TXCustomDBGrid::FieldCaption(const TField* field) const
{
    for (int i = 0; i < m_columns.Count(); ++i)
        if (TXColumn* c = m_columns.Items(i); c->GetField() == field && !c->Title().GetCaption().isEmpty())
            return c->Title().GetCaption();
    return field->FieldName();
}

// For callers that cannot deal with an exception: the error is shown and the text stays pending.
// WriteEditorText calls WritePendingText directly, so that there the exception reaches whoever
// wanted the record posted.
void TXCustomDBGrid::UpdateData()
{
    try {
        WritePendingText();
    } catch (const std::exception& e) {
        ShowGridError(e);
    }
}

// Writes m_editText to its field once. Modified is lowered before the write, so an event that
// leads back here finds nothing to do. After a failure it is raised again, and m_editRefused tells
// CommitEdits and currentChanged about it.
void TXCustomDBGrid::WritePendingText()
{
    if (!m_link.Modified)
        return;
    // An m_editColumn of 0 or more names the editor's own cell; -1 stands for the selected field.
    TField* f = m_editColumn >= 0 && m_editColumn < m_columns.Count() ? m_columns.Items(m_editColumn)->GetField()
                                                                       : GetSelectedField();
    TDataSet* ds = m_link.DataSet;
    m_link.Modified = false;
    // Outside of editing and inserting there is no record to take the text, and it is dropped.
    if (!f || !ds || (ds->State() != dsEdit && ds->State() != dsInsert))
        return;
    try {
        WriteText(f, m_editText);
    } catch (const std::exception&) {
        // The field keeps its value, the row stays in editing and the text
        // is still to be written.
        m_link.Modified = true;
        m_editRefused = true;
        viewport()->update();
        throw;
    }
    viewport()->update();
}

// Called through the link from SetDataSet when a record posts or leaves editing while an editor
// may still be open. It writes nothing unless the text was typed, is still pending and belongs to
// this grid's data set. An exception passes through to the caller.
void TXCustomDBGrid::WriteEditorText(TDataSet* ds)
{
    TXInplaceEdit* e = InplaceEditor();
    if (m_writingEditor || ds != m_link.DataSet || !e || !e->Typed() || !m_link.Modified)
        return;
    // What the field's events do meanwhile may post again: the text is
    // written once.
    const QScopedValueRollback writing(m_writingEditor, true);
    m_editText = e->text();
    m_editColumn = EditorCell().column();
    // Resets the column also when WritePendingText throws.
    const auto column = qScopeGuard([this] { m_editColumn = -1; });
    WritePendingText();
}

// False means that the text was refused and the error shown; the editor then stays open with the
// keyboard, and the caller must not change the row. commitData itself returns nothing, so the
// outcome is read from m_editRefused.
bool TXCustomDBGrid::CommitEdits()
{
    m_editRefused = false;
    if (TXInplaceEdit* e = InplaceEditor()) {
        commitData(e);
        if (m_editRefused) {
            e->setFocus();
            return false;
        }
        closeEditor(e, QAbstractItemDelegate::NoHint);
        return true;
    }
    UpdateData();
    return !m_editRefused;
}

// Undoes one step at a time: pending text first, without touching the record, and the record's own
// changes if no text is pending. After typing into a record in editing, the first CancelEdits
// drops the text and the second cancels the record.
void TXCustomDBGrid::ResetLink()
{
    TDataSet* ds = m_link.DataSet;
    if (m_link.Modified) {
        m_link.Modified = false;
        viewport()->update();
        return;
    }
    if (ds && ds->Active() && ds->State() != dsBrowse) {
        m_moving = true;
        ds->Cancel();
        m_moving = false;
        DataSetChanged();
    }
}

// Returns whether there was something to undo; if not, keyPressEvent leaves Escape to the window.
// An editor whose text was not changed just closes, and the record stays in the state it had.
bool TXCustomDBGrid::CancelEdits()
{
    TDataSet* ds = m_link.DataSet;
    if (!InplaceEditor() && !m_link.Modified && (!ds || ds->State() == dsBrowse)) {
        if (!(m_options & dgMultiSelect))
            m_selected.Clear();
        return false;
    }
    if (InplaceEditor() && !m_link.Modified) {
        // Only redisplayed: the record keeps what was written to it.
        TXInplaceEdit* e = InplaceEditor();
        closeEditor(e, QAbstractItemDelegate::RevertModelCache);
    } else {
        if (InplaceEditor())
            closeEditor(InplaceEditor(), QAbstractItemDelegate::RevertModelCache);
        ResetLink();
    }
    if (!(m_options & dgMultiSelect))
        m_selected.Clear();
    viewport()->update();
    m_indicator->viewport()->update();
    return true;
}

// Deletes the selected rows, or the current record if none is selected. With dgConfirmDelete a
// question comes first, asked through ConfirmDelete where that is set and by a message box
// otherwise.
void TXCustomDBGrid::DeleteRecords()
{
    TDataSet* ds = m_link.DataSet;
    if (ReadOnly || !ds || !ds->Active() || ds->IsEmpty())
        return;
    if (m_options & dgConfirmDelete) {
        const QString question = m_selected.Count() > 0 ? QStringLiteral("Delete all selected records?")
                                                       : QStringLiteral("Delete record?");
        const bool yes = ConfirmDelete ? ConfirmDelete(question)
                                       : ShowMessageBox(question, QString(), MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
        if (!yes)
            return;
    }
    // Without the flag the cell would run after the data set from one deleted row to the next.
    // DataSetChanged catches up afterwards, also after an error, when some of the rows may already
    // be gone.
    m_moving = true;
    try {
        if (m_selected.Count() > 0)
            m_selected.Delete();
        else
            ds->Delete();
    } catch (const std::exception& e) {
        m_moving = false;
        DataSetChanged();
        ShowGridError(e);
        return;
    }
    m_moving = false;
    DataSetChanged();
}

void TXCustomDBGrid::keyPressEvent(QKeyEvent* event)
{
    TDataSet* ds = m_link.DataSet;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Insert:
        // The grid inserts no record.
        event->accept();
        return;
    case Qt::Key_Delete:
        // Ctrl+Delete removes records while no editor is open. Delete in other cases goes on to
        // the base class.
        if (ctrl && !InplaceEditor()) {
            DeleteRecords();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        // Nothing to undo: the window the grid sits on hears the key.
        event->setAccepted(CancelEdits());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        // Enter and F2 open the cell's editor with its text kept, the caret
        // after it: the text is edited, not typed anew. A cell that cannot be
        // edited leaves Enter to the window (a dialog's default button).
        if (!InplaceEditor() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            SetEditorMode(true);
            event->setAccepted(InplaceEditor() != nullptr || event->key() == Qt::Key_F2);
            return;
        }
        break;
    case Qt::Key_Down:
        if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) &&
            AppendFromKey()) {
            event->accept();
            return;
        }
        [[fallthrough]];
    case Qt::Key_Up:
        // The row being left is marked here, and the row arrived at after the base class has
        // moved: Shift+Down on row 3 marks rows 3 and 4.
        if (ds && ds->Active() && (event->modifiers() & Qt::ShiftModifier) && (m_options & dgMultiSelect))
            m_selected.SetCurrentRowSelected(true);
        break;
    default: break;
    }
    if (InplaceEditor() && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                            event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        // The row changes: the text goes to the field first; a refused text
        // keeps the row.
        if (!CommitEdits()) {
            event->accept();
            return;
        }
    }
    TXCustomGrid::keyPressEvent(event);
    if (ds && ds->Active() && (event->modifiers() & Qt::ShiftModifier) && (m_options & dgMultiSelect) &&
        (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down))
        m_selected.SetCurrentRowSelected(true);
}

// Starts a new record when Down is pressed on the last row. False means that the conditions are
// not met and Down moves as usual. True means that the key is used up, which includes a refused
// text and a failed append.
bool TXCustomDBGrid::AppendFromKey()
{
    TDataSet* ds = m_link.DataSet;
    auto* table = dynamic_cast<TXTable*>(ds);
    // Appending prevents a second new record while the first is still open. With 10 rows the last
    // row is number 9, hence the comparison with the row count less one.
    if (!ds || !ds->Active() || ReadOnly || !(m_options & dgEditing) || (table && table->ReadOnly) ||
        m_model->Appending() || currentIndex().row() != m_model->rowCount() - 1)
        return false;
    if (!CommitEdits())
        return true;
    m_moving = true;
    try {
        ds->CheckBrowseMode();
        ds->Append();
    } catch (const std::exception& e) {
        m_moving = false;
        DataSetChanged();
        ShowGridError(e);
        return true;
    }
    // Set once Append has succeeded. focusOutEvent goes by it when it cancels a new record the
    // user left untouched.
    m_appending = true;
    const int column = std::max(0, currentIndex().column());
    setCurrentIndex(m_model->index(m_model->CurrentRow(), column));
    m_moving = false;
    viewport()->update();
    m_indicator->viewport()->update();
    return true;
}

// Auto-repeat sends releases while Shift is still held down; these do not end the choice of sort
// columns.
void TXCustomDBGrid::keyReleaseEvent(QKeyEvent* event)
{
    TXCustomGrid::keyReleaseEvent(event);
    // The release of Shift itself still carries Shift in its state.
    if (event->key() == Qt::Key_Shift && !event->isAutoRepeat())
        ShiftReleased();
}

void TXCustomDBGrid::mousePressEvent(QMouseEvent* event)
{
    // Looked up before the base class runs, since its move of the current cell can post a record
    // or scroll the view.
    const QModelIndex at = indexAt(event->position().toPoint());
    TXCustomGrid::mousePressEvent(event);
    TDataSet* ds = m_link.DataSet;
    if (!at.isValid() || !ds || !ds->Active() || !(m_options & dgMultiSelect) || event->button() != Qt::LeftButton)
        return;
    // The base class has already moved the data set to the clicked row, and the marks apply to
    // that record. Ctrl turns its mark over; a click without Ctrl clears the others and marks it
    // alone.
    if (event->modifiers() & Qt::ControlModifier) {
        m_selected.SetCurrentRowSelected(!m_selected.GetCurrentRowSelected());
    } else {
        m_selected.Clear();
        m_selected.SetCurrentRowSelected(true);
    }
}

void TXCustomDBGrid::mouseReleaseEvent(QMouseEvent* event)
{
    TXCustomGrid::mouseReleaseEvent(event);
    // The cell under the release counts, even if the button was pressed over another one.
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid() && event->button() == Qt::LeftButton && at.column() < m_columns.Count())
        DataCellClick(m_columns.Items(at.column()), event->modifiers());
}

// In multi-selection a marked row is highlighted with or without the focus. Otherwise the selected
// cell is highlighted while the grid has the keyboard or dgAlwaysShowSelection is set.
bool TXCustomDBGrid::HighlightCell(int /*dataCol*/, int dataRow, bool selectedCell) const
{
    TDataSet* ds = m_link.DataSet;
    if ((m_options & dgMultiSelect) && ds && ds->Active() && m_selected.RowSelected(dataRow))
        return true;
    return selectedCell && ((m_options & dgAlwaysShowSelection) || HasGridFocus());
}

bool TXCustomDBGrid::HasGridFocus() const
{
    // An open pop-up holds the keyboard; the window's own focus stays.
    const QWidget* focus = QApplication::focusWidget();
    if (QApplication::activePopupWidget() && window()->isActiveWindow())
        focus = window()->focusWidget();
    // The editor counts as the grid, so the highlight stays when editing starts. A null focus has
    // to be ruled out first, or it would equal an editor that is not there.
    return focus && (focus == this || focus == InplaceEditor());
}

void TXCustomDBGrid::focusInEvent(QFocusEvent* event)
{
    TXCustomGrid::focusInEvent(event);
    viewport()->update();
}

void TXCustomDBGrid::focusOutEvent(QFocusEvent* event)
{
    TXCustomGrid::focusOutEvent(event);
    // The highlight depends on the focus, so a repaint is needed before the early return too.
    viewport()->update();
    // The editor taking the focus is no leaving.
    if (InplaceEditor() || event->reason() == Qt::PopupFocusReason)
        return;
    // Written before the test of Modified below, so that text just stored counts as a change and
    // the new record is kept.
    UpdateData();
    TDataSet* ds = m_link.DataSet;
    if ((m_options & dgCancelOnExit) && m_model->Appending() && ds && !ds->Modified()) {
        // A new record the user left untouched does not stay behind.
        m_moving = true;
        ds->Cancel();
        m_moving = false;
        DataSetChanged();
    }
}

// ------------------------------------------------------------ pick list

TPopupListbox::TPopupListbox() : QListWidget(nullptr)
{
    // The list must not take activation or focus: the editor keeps the keyboard and passes keys on
    // to it, and an editor that loses the focus closes its list.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

// Searches the entries as the user types. Search gets the character together with the time, and a
// negative answer leaves the marked row as it is. Clock replaces the system time where it is set.
void TPopupListbox::KeyChar(QChar ch)
{
    const qint64 now = Clock ? Clock() : QDateTime::currentMSecsSinceEpoch();
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << item(i)->text();
    const int found = Search.Key(ch, now, items);
    if (found >= 0)
        setCurrentRow(found);
}

void TPopupListbox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    // A release outside the list closes it without a choice.
    if (OnCloseUp)
        OnCloseUp(rect().contains(event->position().toPoint()));
}

TPreXDBGridInplaceEdit::TPreXDBGridInplaceEdit(TXCustomDBGrid* grid, QWidget* parent)
    : TXInplaceEdit(grid, parent), m_dbGrid(grid)
{
    // The button sits inside the line edit and takes no focus, so pressing it does not end the
    // editing. UpdateContents settles its face and whether it shows.
    auto* button = new QToolButton(this);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    button->hide();
    connect(button, &QToolButton::clicked, this, [this] { ButtonClick(); });
    m_button = button;
}

// Settles the editor's style from the column before the text is loaded. ChooseEditStyle gets plain
// facts, so it needs neither grid nor field; without a selected column the facts keep their
// defaults.
void TPreXDBGridInplaceEdit::UpdateContents()
{
    const TXColumn* column = m_dbGrid->SelectedColumn();
    TEditStyleFacts facts;
    if (column) {
        facts.ButtonStyle = column->ButtonStyle;
        facts.HasField = column->GetField() != nullptr;
        facts.ColumnReadOnlyAssigned = column->ReadOnlyAssigned();
        facts.ColumnReadOnly = column->GetReadOnly();
        facts.GridReadOnly = m_dbGrid->ReadOnly;
        facts.PickListEmpty = column->PickList().isEmpty();
    }
    m_style = ChooseEditStyle(facts);
    auto* button = static_cast<QToolButton*>(m_button);
    if (m_style == esEllipsis)
        button->setText(QStringLiteral("..."));
    else
        button->setArrowType(Qt::DownArrow);
    button->setVisible(m_style != esSimple);
    const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Keeps long text from running beneath the button; without a button the margin goes back to 0.
    setTextMargins(0, 0, m_style != esSimple ? width : 0, 0);
    setReadOnly(column && column->GetReadOnly());
    TXInplaceEdit::UpdateContents();
}

void TPreXDBGridInplaceEdit::resizeEvent(QResizeEvent* event)
{
    TXInplaceEdit::resizeEvent(event);
    // The same measure as the text margin in UpdateContents, so button and margin match.
    const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_button->setGeometry(this->width() - width, 0, width, height());
}

void TPreXDBGridInplaceEdit::ButtonClick()
{
    if (m_style == esEllipsis) {
        m_dbGrid->EditButtonClick();
    } else if (ListVisible()) {
        CloseUp(false);
    } else {
        DropDown();
    }
}

// Opens the pick list below the editor, or above it if it would pass the lower edge of the
// screen's usable area. The list is created at first use and belongs to the editor from then on.
void TPreXDBGridInplaceEdit::DropDown()
{
    const TXColumn* column = m_dbGrid->SelectedColumn();
    if (m_style != esPickList || !column || ListVisible())
        return;
    if (!m_list) {
        m_list = new TPopupListbox;
        // Passing the window flags keeps the list a window of its own; setParent without them
        // would place it inside the editor as a child.
        m_list->setParent(this, m_list->windowFlags());
        m_list->OnCloseUp = [this](bool accept) { CloseUp(accept); };
    }
    m_list->clear();
    m_list->addItems(column->PickList());
    m_list->setFont(font());
    // A row is 11 pixels high and 4 are added. With DropDownRows at 7, 3 entries give 3 * 11 + 4 =
    // 37 pixels and 20 entries give 7 * 11 + 4 = 81.
    const int rows = std::min<int>(int(column->PickList().size()), column->DropDownRows);
    const int height = rows * 11 + 4;
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setSizeHint(QSize(width() - 4, 11));
    const TField* f = column->GetField();
    // A value that is not in the list gives -1 and marks nothing, the same as a null field.
    m_list->setCurrentRow(f && !f->IsNull() ? int(column->PickList().indexOf(f->AsString())) : -1);
    m_list->Search.Reset();
    QPoint at = mapToGlobal(QPoint(0, this->height()));
    const QScreen* screen = this->screen();
    if (screen && at.y() + height > screen->availableGeometry().bottom())
        at = mapToGlobal(QPoint(0, -height));
    m_list->setGeometry(at.x(), at.y(), width(), height);
    m_list->show();
}

void TPreXDBGridInplaceEdit::CloseUp(bool accept)
{
    if (!ListVisible())
        return;
    const QString chosen = m_list->currentItem() ? m_list->currentItem()->text() : QString();
    // Hidden before the value is stored, so the list is not left open behind an error's message
    // box.
    m_list->hide();
    TField* field = m_dbGrid->GetSelectedField();
    // CanEditModify stands last because it puts the data set into editing, which a cancelled or
    // empty choice must not do.
    if (!accept || chosen.isEmpty() || !field || !m_dbGrid->CanEditModify())
        return;
    // The entry is the value, not a text to convert.
    try {
        field->SetValue(chosen);
    } catch (const std::exception& e) {
        ShowGridError(e);
        return;
    }
    // The field already has its value. With Modified or the typed mark left up, the editor's text
    // would be written a second time.
    m_dbGrid->DataLink().Modified = false;
    setText(field->AsString());
    SetTyped(false);
    selectAll();
}

// Button and list come before the text. Ctrl+Enter presses an ellipsis button; Alt with Up or Down
// opens the list or takes its marked entry. While the list is open, keys without Alt stay with it,
// and the rest goes to TXInplaceEdit.
void TPreXDBGridInplaceEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool alt = event->modifiers() & Qt::AltModifier;
    if (m_style == esEllipsis && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (event->modifiers() & Qt::ControlModifier)) {
        m_dbGrid->EditButtonClick();
        event->accept();
        return;
    }
    if (m_style == esPickList) {
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && alt) {
            if (ListVisible())
                CloseUp(true);
            else
                DropDown();
            event->accept();
            return;
        }
        if (ListVisible() && !alt) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                CloseUp(key != Qt::Key_Escape);
                if (key == Qt::Key_Escape)
                    m_list->Search.Reset();
            } else if (key == Qt::Key_Backspace) {
                // Backspace starts the search afresh; it does not take back a single character.
                m_list->Search.Reset();
            } else if (!event->text().isEmpty() && event->text()[0].isPrint()) {
                m_list->KeyChar(event->text()[0]);
            } else {
                // The list has no focus, so arrow and page keys reach it as a copy. The original
                // is accepted here, which keeps the grid from changing its row.
                QKeyEvent copy(event->type(), key, event->modifiers(), event->text());
                QApplication::sendEvent(m_list, &copy);
            }
            event->accept();
            return;
        }
    }
    TXInplaceEdit::keyPressEvent(event);
}

// Without this an open list would stay on the screen after its editor has lost the keyboard.
void TPreXDBGridInplaceEdit::focusOutEvent(QFocusEvent* event)
{
    // The list's own window taking the activation is no leaving.
    if (!(m_list && QApplication::activeWindow() == m_list))
        CloseUp(false);
    TXInplaceEdit::focusOutEvent(event);
}
