/*
 * Ties a data grid's columns to a table-form description. SetupFromDescription takes the
 * description and the data set, BuildColumns makes a grid column for each description column to be
 * shown, and m_links keeps the pairs through which later title, width and position calls find
 * their counterpart. Column commands change the layout, then query the table again. Multi-line
 * text fields are edited in windows lent by a service instead of in the cell. The description is
 * held by plain pointer and is walked even in the destructor, so it must live as long as the grid
 * uses it.
 */
#include "controls/XDBGrid.h"

#include <algorithm>

#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "commonwin/AskChoice.h"
#include "commonwin/Clipboard.h"
#include "controls/ContextFilter.h"
#include "controls/TfCellPainter.h"
#include "common/ConfigAccess.h"
#include "queries/AutoComplete.h"
#include "tableforms/TfColors.h"
#include "tableforms/TfGridLayout.h"
#include "tableforms/TfHyperlink.h"
#include "tableforms/TfInfo.h"
#include "tables/TfEventProcedures.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

void ReadRowSelectFromConfig(int& on, QString& background, QString& font)
{
    // The designations begin with the Cyrillic "с".
    ReadConfigInteger(QStringLiteral("сfg_RowSelect"), on);
    // With the highlight off the colours are not read, and the caller's strings stay as they were.
    if (on == 0)
        return;
    ReadConfigString(QStringLiteral("сfg_RowSelectB"), background);
    ReadConfigString(QStringLiteral("сfg_RowSelectF"), font);
}

}  // namespace

TXDBGrid::TXDBGrid(QWidget* parent) : TPreXDBGrid(parent)
{
    OnCompleteEditText = [this](QObject* sender) { CompleteDateInput(sender); };
    ReadRowSelectSettings();
}

TXDBGrid::~TXDBGrid()
{
    // The table may have been given another grid since, so its back pointer is cleared only while
    // it still names this one.
    if (auto* table = dynamic_cast<TXTable*>(DataSet()); table && table->TableGrid == this)
        table->TableGrid = nullptr;
    // The description outlives the grid here, and its columns must not keep pointers to grid
    // columns that are about to go.
    if (m_description)
        for (int i = 0; i < m_description->Columns.Count(); ++i)
            m_description->Columns.GetItem(i)->GridColumn = nullptr;
}

void TXDBGrid::ReadRowSelectSettings()
{
    // Starting from 1 keeps the highlight on when reading fails before a value arrives.
    int on = 1;
    QString background;
    QString font;
    try {
        ReadRowSelectFromConfig(on, background, font);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
    HighlightCurrentRow = on != 0;
    TTfColor color = 0;
    // A colour text that does not convert leaves the present colour in place.
    if (HighlightCurrentRow && TfColorFromDigits(background, color))
        CurrentRowColor = TfScreenColor(color, palette());
    if (HighlightCurrentRow && TfColorFromDigits(font, color))
        CurrentRowFontColor = TfScreenColor(color, palette());
}

void TXDBGrid::SetupFromDescription(TTfInfo* description, TDataSet* dataSet, bool applyFilter, bool choiceOnly)
{
    m_description = description;
    Alias = description ? description->Alias : QString();
    // Both the description and the data set must be in place before BuildColumns, which walks the
    // one and looks up fields in the other.
    SetDataSet(dataSet);
    Columns().SetState(csCustomized);
    // When no column qualifies for choice mode, all the ordinary ones are built instead. The
    // second call also sets m_choiceOnly to false, so later rebuilds start from the full set.
    if (!BuildColumns(choiceOnly) && choiceOnly)
        BuildColumns(false);
    if (description)
        SetFixedColumns(description->GetFixedColumns());
    auto* table = dynamic_cast<TXTable*>(dataSet);
    if (table) {
        // Set before the filter is applied, so the table already knows its grid while
        // ApplyFilterGroup runs.
        table->TableGrid = this;
        if (applyFilter)
            table->ApplyFilterGroup();
    }
    try {
        ReadSuggestSettings();
    } catch (const std::exception&) {
        // Unreadable settings leave suggestions as they were.
    }
    // Suggestions need a TXTable; over another data set they are off whatever the setting says.
    UseSuggestions = table && SuggestSettings().On;
    LayoutChanged();
}

TField* TXDBGrid::ColumnField(const TTfColumn& column) const
{
    TDataSet* ds = DataSet();
    if (!ds)
        return nullptr;
    // A table's own field list is matched by the identity of the description column, not by name.
    // The first match decides the result, even if the lookup by alias then finds nothing.
    if (auto* table = dynamic_cast<TXTable*>(ds)) {
        const auto& fields = table->WorkingTblInfo().Fields;
        for (const auto& f : fields)
            if (f->FormColumn == &column)
                return f->DataField ? f->DataField : ds->FindField(f->Alias);
    }
    // The number passed on counts from 1, so the first description column gives 1; without a
    // description it is 0.
    const int n = m_description ? m_description->Columns.IndexOf(&column) + 1 : 0;
    return ds->FindField(column.GetColumnName(n));
}

TTfColumn* TXDBGrid::DescriptionColumn(const TXColumn* column) const
{
    // A plain search over the links; a column that BuildColumns did not make, or one since hidden,
    // gives null.
    for (const auto& link : m_links)
        if (link.first == column)
            return link.second;
    return nullptr;
}

bool TXDBGrid::BuildColumns(bool choiceOnly)
{
    // Remembered so that Rebuild can repeat the same kind of build.
    m_choiceOnly = choiceOnly;
    // Back to -1 so that AddColumn reads the configured width afresh, normally once for the whole
    // build.
    DefaultColumnWidth = -1;
    // The links point at the grid columns cleared just below, so they go first.
    m_links.clear();
    TPreXDBGridColumns& columns = Columns();
    columns.BeginUpdate();
    columns.Clear();
    if (!m_description) {
        // The early way out must also close the BeginUpdate above.
        columns.EndUpdate();
        return false;
    }
    std::vector<int> saved;
    for (int i = 0; i < m_description->Columns.Count(); ++i) {
        TTfColumn& c = *m_description->Columns.GetItem(i);
        // Cleared before the shown test, so a column left out of this build does not keep a
        // pointer to a grid column already deleted.
        c.GridColumn = nullptr;
        TField* field = ColumnField(c);
        // AddColumn uses the field without a null test, so a column with no field must be turned
        // down here.
        if (!TfColumnShown(c, choiceOnly, field != nullptr))
            continue;
        TXColumn* added = AddColumn(c, field);
        // Saved places run parallel to the grid columns built, not to the description: entry 0
        // belongs to the first column added. A negative place means none was saved, and it is
        // still pushed to keep the two in step.
        saved.push_back(c.LayoutPosition);
        if (c.LayoutPosition >= 0)
            added->UserIndex = c.LayoutPosition;
        // A saved width replaces the one AddColumn worked out from the character count.
        if (c.LayoutWidth >= 0) {
            added->SetWidth(c.LayoutWidth);
            added->UserWidth = c.LayoutWidth;
        }
    }
    // The user's saved places.
    const std::vector<int> order = TfPlaceColumns(saved);
    // Each move shifts the indexes, so the columns are remembered by pointer in the order they
    // were built.
    std::vector<const TXColumn*> built;
    for (int i = 0; i < columns.Count(); ++i)
        built.push_back(columns.Items(i));
    // order[to] is the build index of the column that belongs at place to. With A, B, C and order
    // 2, 0, 1, C moves to 0 giving C, A, B; A and B are then already at 1 and 2. Places left of to
    // are final and are not disturbed by later moves.
    for (int to = 0; to < int(order.size()); ++to)
        columns.Move(columns.IndexOf(built[size_t(order[size_t(to)])]), to);
    columns.EndUpdate();
    return columns.Count() > 0;
}

// Makes one grid column and links it both ways with its description column. The field must not be
// null; the saved place and width are applied afterwards by BuildColumns.
TXColumn* TXDBGrid::AddColumn(TTfColumn& c, TField* field)
{
    TXColumn* column = Columns().Add();
    m_links.emplace_back(column, &c);
    // The tag holds the column's index in the description, which differs from its grid index once
    // columns are hidden or moved.
    column->Tag = m_description->Columns.IndexOf(&c);
    c.GridColumn = column;
    column->SetFieldName(field->FieldName());
    column->Title().SetCaption(c.Title.isEmpty() ? c.Caption : c.Title);
    column->Title().SetAlignment(c.TitleAlignment == 1 ? taRightJustify
                                 : c.TitleAlignment == 2 ? taCenter
                                                         : taLeftJustify);
    const bool memo = field->DataType() == ftMemo;
    // Besides the read-only marks, memo cells are closed because their text is edited in a
    // separate window, and a column of kind 2 is closed when it lacks its link or its form.
    if (c.ReadOnly || field->ReadOnly || memo || (c.ColumnKind == 2 && (c.LookupLink == 0 || c.LookupForm.isEmpty())))
        column->SetReadOnly(true);
    column->CanClick = (c.ColumnKind == 0 || c.ColumnKind == 2) && !memo;
    column->LongTextAsHint = c.LongTextAsHint;
    switch (c.Alignment) {
    case 1: column->SetAlignment(taLeftJustify); break;
    case 2: column->SetAlignment(taRightJustify); break;
    case 3: column->SetAlignment(taCenter); break;
    default: break;
    }
    // Only a value list without tabs becomes a pick list. It is split at line feeds and stripped
    // of carriage returns, so "A\r\nB" offers "A" and "B".
    if (auto* table = dynamic_cast<TXTable*>(DataSet()))
        if (const TTblField* described = table->GetTblField(field);
            described && described->HasValueList && !described->ValueList.contains(u'\t')) {
            QStringList items = described->ValueList.split(u'\n');
            for (QString& item : items)
                item.remove(u'\r');
            column->SetPickList(items);
            column->ButtonStyle = cbsAuto;
        }
    if (DefaultColumnWidth < 0)
        DefaultColumnWidth = ReadTfDefaultColumnWidth();
    const int chars = TfColumnDisplayChars(c.Width, DefaultColumnWidth, FieldDisplayWidth(field));
    // The width is counted in zeros of the grid's font plus 4 pixels: 10 characters at 7 pixels
    // each give 74. A count of zero or less leaves the column's width alone.
    if (chars > 0)
        column->SetWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 4);
    const TFieldType type = field->DataType();
    const bool number = type == ftSmallint || type == ftInteger || type == ftLargeint || type == ftFloat ||
                        type == ftBCD || type == ftCurrency;
    const TTfColumnFormats formats =
        TfColumnFormats(c, number, type == ftDate || type == ftDateTime, FormatSettings().ShortDateFormat);
    column->DisplayFormat = formats.DisplayFormat;
    column->EditFormat = formats.EditFormat;
    column->EditMask = formats.EditMask;
    // OnHyperLinkClick is tested while the column is built, so for procedure links a handler
    // assigned later counts only from the next build. A card link needs no handler here, only its
    // form name.
    column->HyperLink = (OnHyperLinkClick && c.ProcHyperlinkEvent) || (c.HyperlinkToCard && !c.HyperlinkForm.isEmpty());
    return column;
}

namespace {

// The table's fields of multi-line text.
std::vector<const TTblField*> MemoFields(const TDataSet* dataSet)
{
    // Stays empty when the data set is not a TXTable or has no working info. The pointers belong
    // to that info, so callers use them at once and do not keep them.
    std::vector<const TTblField*> fields;
    const auto* table = dynamic_cast<const TXTable*>(dataSet);
    const TTblInfoBase* info = table ? table->GetWorkingTblInfo() : nullptr;
    if (info)
        for (int i = 0; i < info->Fields.Count(); ++i)
            if (info->Fields.GetItem(i)->IsMemo())
                fields.push_back(info->Fields.GetItem(i));
    return fields;
}

}  // namespace

bool TXDBGrid::HasMemoFields() const
{
    return !MemoFields(DataSet()).empty();
}

void TXDBGrid::EditMemo()
{
    const std::vector<const TTblField*> fields = MemoFields(DataSet());
    if (fields.empty())
        return;
    int chosen = 0;
    // A single field is opened without asking. With several, the list starts at the selected
    // column's field if it is one of them, otherwise at the first.
    if (fields.size() > 1) {
        QStringList lines;
        const TField* selected = GetSelectedField();
        int initial = 0;
        for (size_t i = 0; i < fields.size(); ++i) {
            lines << fields[i]->Caption + QStringLiteral(" (") + fields[i]->FieldName + u')';
            if (selected && selected->FieldName().compare(fields[i]->FieldName, Qt::CaseInsensitive) == 0)
                initial = int(i);
        }
        chosen = SelectFromList(lines, QStringLiteral("Выберите текст для редактирования:"), initial);
        // A negative answer means nothing was picked.
        if (chosen < 0)
            return;
    }
    ShowMemoEditor(fields[size_t(chosen)]->FieldName, 0);
}

// Not a mere test: when the selected field is a memo it opens the editor as well. CanEditModify
// and CanEditModify2 use the true result to keep the cell editor shut.
bool TXDBGrid::EditMemoOnKey(int key)
{
    const TField* selected = GetSelectedField();
    if (!selected)
        return false;
    for (const TTblField* field : MemoFields(DataSet()))
        if (selected->FieldName().compare(field->FieldName, Qt::CaseInsensitive) == 0) {
            ShowMemoEditor(field->FieldName, key);
            return true;
        }
    return false;
}

void TXDBGrid::ShowMemoEditor(const QString& fieldName, int key)
{
    try {
        // Failures, including those of obtaining the service, are shown here and go no further, so
        // EditMemoOnKey still answers true after one.
        TService<ITfGridMemos>::Get().ShowMemoEditor(*this, fieldName, key);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}

void TXDBGrid::SaveMemoEditorLayouts()
{
    // Find allows for the service being absent, in which case there are no layouts to save.
    if (ITfGridMemos* memos = TService<ITfGridMemos>::Find())
        memos->SaveLayouts(*this);
}

bool TXDBGrid::CanEditModify()
{
    const bool base = TPreXDBGrid::CanEditModify();
    // EditMemoOnKey comes first in the expression, so the memo window opens even when the base
    // refuses editing. Swapping the operands would lose that.
    return !EditMemoOnKey(0) && base;
}

bool TXDBGrid::CanEditModify2(int key)
{
    // The base's own answer: its CanEditModify2 would ask CanEditModify
    // here, opening the editor once more.
    const bool base = TPreXDBGrid::CanEditModify();
    return !EditMemoOnKey(key) && base;
}

void TXDBGrid::UpdateActive()
{
    TPreXDBGrid::UpdateActive();
    // Runs after the base has moved to the new record, so the editors are told once the grid is up
    // to date.
    if (ITfGridMemos* memos = TService<ITfGridMemos>::Find())
        memos->RecordChanged(*this);
}

int TXDBGrid::ColumnPosition(const TTfColumn* column) const
{
    // Positions count from 1 in this interface, while grid indexes count from 0; a column that is
    // not shown gives 0.
    for (const auto& link : m_links)
        if (link.second == column)
            return const_cast<TXDBGrid*>(this)->Columns().IndexOf(link.first) + 1;
    return 0;
}

bool TXDBGrid::HasColumnAt(int position) const
{
    return position >= 1 && position <= const_cast<TXDBGrid*>(this)->Columns().Count();
}

TTfColumn* TXDBGrid::DescriptionColumnAt(int position) const
{
    return HasColumnAt(position) ? DescriptionColumn(const_cast<TXDBGrid*>(this)->Columns().Items(position - 1))
                                 : nullptr;
}

void TXDBGrid::MoveColumn(int from, int to)
{
    const int count = Columns().Count();
    if (from < 1 || from > count || count == 0)
        return;
    // A source out of range is ignored, but a target is pulled to the nearest end: among 5
    // columns, 9 becomes position 5 (index 4) and 0 becomes position 1 (index 0).
    ColumnMoved(from - 1, std::clamp(to, 1, count) - 1);
}

void TXDBGrid::SetColumnTitle(const TTfColumn* column, const QString& caption)
{
    // Changes only the shown title. The next build takes the title from the description again, so
    // a lasting change has to be made there too.
    for (const auto& link : m_links)
        if (link.second == column)
            const_cast<TXColumn*>(link.first)->Title().SetCaption(caption);
    viewport()->update();
}

void TXDBGrid::SelectField(TField* field)
{
    // A null field ends the loop at once, and with no matching column the selection stays where it
    // was.
    for (int i = 0; field && i < Columns().Count(); ++i)
        if (Columns().Items(i)->FieldName().compare(field->FieldName(), Qt::CaseInsensitive) == 0) {
            SetSelectedIndex(i);
            return;
        }
}

void TXDBGrid::RebuildColumns(TTfInfo* description)
{
    TDataSet* ds = DataSet();
    if (ds)
        ds->DisableControls();
    try {
        m_description = description;
        Alias = description ? description->Alias : QString();
        Rebuild();
    } catch (...) {
        // The controls must be released on the failing path too, or the data set would stay
        // disabled after the exception passes on.
        if (ds)
            ds->EnableControls();
        throw;
    }
    if (ds)
        ds->EnableControls();
}

QPoint TXDBGrid::MouseCoord(int x, int y) const
{
    const QModelIndex at = indexAt(QPoint(x, y));
    // The point carries the column in x and the row in y; (-1, -1) means no cell lies there.
    return at.isValid() ? QPoint(at.column(), at.row()) : QPoint(-1, -1);
}

QRect TXDBGrid::CellRect(int column, int row) const
{
    return model() ? visualRect(model()->index(row, column)) : QRect();
}

void TXDBGrid::Rebuild()
{
    const bool choiceOnly = m_choiceOnly;
    if (!BuildColumns(choiceOnly) && choiceOnly)
        BuildColumns(false);
    // No query is run here: the column commands call Requery themselves, and RebuildColumns does
    // without.
    LayoutChanged();
}

void TXDBGrid::Requery()
{
    if (auto* table = dynamic_cast<TXTable*>(DataSet()); table && table->Active())
        table->Requery();
}

void TXDBGrid::ExecuteColumnCommand(const QString& command, TXColumn* column)
{
    const QString c = command.toUpper();
    if (c == u"HIDE") {
        TTfColumn* described = DescriptionColumn(column);
        if (!described)
            return;
        TfHideColumn(*described);
        const int index = Columns().IndexOf(column);
        // The link and CurrentColumn are dropped before the column is deleted, since both would
        // otherwise point at freed memory.
        m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                                     [column](const auto& link) { return link.first == column; }),
                      m_links.end());
        if (CurrentColumn == column)
            CurrentColumn = nullptr;
        Columns().Delete(index);
        LayoutChanged();
        viewport()->update();
        Requery();
    } else if (c == u"SHOW") {
        if (!m_description)
            return;
        TContextSimpleControllerService chooser;
        if (!chooser.Execute(this, this, column, m_description->Columns))
            return;
        // The rebuild clears every grid column, so the pointer to the clicked one cannot be kept.
        CurrentColumn = nullptr;
        Rebuild();
        Requery();
    } else if (c == u"RESET") {
        if (!m_description)
            return;
        bool changed = TfResetColumns(m_description->Columns);
        // These places are forgotten even when the description reports no change; only the rebuild
        // and the query depend on changed.
        for (int i = 0; i < Columns().Count(); ++i)
            Columns().Items(i)->UserIndex = -1;
        if (!changed)
            return;
        CurrentColumn = nullptr;
        Rebuild();
        Requery();
    }
}

void TXDBGrid::CreateColumnMenu(QObject*)
{
    if (!m_columnMenu) {
        m_columnMenu = new QMenu(this);
        const std::pair<const char*, QString> items[] = {{"HIDE", QStringLiteral("Скрыть колонку")},
                                                         {"SHOW", QStringLiteral("Отобразить колонки")},
                                                         {"RESET", QStringLiteral("Восстановить колонки")}};
        for (const auto& [command, caption] : items) {
            QAction* action = m_columnMenu->addAction(caption);
            // The command name is copied into the handler because the array lives only during this
            // call. CurrentColumn is read when the item is chosen, so one menu serves all the
            // titles.
            connect(action, &QAction::triggered, this, [this, action, name = QString::fromLatin1(command)] {
                if (OnColumnCommand)
                    OnColumnCommand(name, action, CurrentColumn);
            });
        }
    }
    // popup returns at once; the command arrives later through the triggered signal.
    m_columnMenu->popup(QCursor::pos());
}

void TXDBGrid::FollowHyperlink(TTfColumn* column)
{
    if (!column)
        return;
    try {
        auto* table = dynamic_cast<TXTable*>(DataSet());
        // A procedure takes precedence over a card form, and the form is not tried even if the
        // procedure cannot run.
        if (column->ProcHyperlinkEvent) {
            const QString field = !column->FieldName.isEmpty() ? column->FieldName : column->CalcName;
            if (field.isEmpty()) {
                ShowErrorMessage(QStringLiteral("Не указано имя поля для колонки\n") +
                                 (column->Title.isEmpty() ? column->Caption : column->Title));
                return;
            }
            if (!table || !m_description)
                return;
            // The event's place in the name list is also its index in Events, so the two must keep
            // the same order.
            const int event = int(TfEventNames().indexOf(TfHyperlinkEvent));
            TService<ITfEventProcedures>::Get().RunFieldEventProcedure(
                m_description->Events[size_t(event)].Text, TfHyperlinkEvent, *table, field);
            return;
        }
        TTfCardLink link;
        TDataSet* ds = DataSet();
        // The lookup hands over field values of the current record, with an empty text for an
        // alias that is not found. Without a complete link no form opens.
        if (!ds || !TfCardLink(*column, [ds](const QString& alias) {
                const TField* f = ds->FindField(alias);
                return f ? f->AsString() : QString();
            }, link))
            return;
        TService<ITfModalForms>::Get().ShowFormModal(column->HyperlinkForm, link.KeyFields, link.KeyValues,
                                                      TfHyperlinkViewReason);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}

void TXDBGrid::CompleteDateInput(QObject*)
{
    const TField* field = GetSelectedField();
    if (!field || (field->DataType() != ftDate && field->DataType() != ftDateTime) ||
        !dynamic_cast<TXTable*>(DataSet()))
        return;
    const QString completed = CompleteDateText(EditText());
    // The cell is written only when completion changed something, so a full date is not set again.
    if (completed != EditText())
        SetCellEditText(completed);
}

void TXDBGrid::EnableForEditing()
{
    SetOptions(Options() | dgEditing);
    setEnabled(true);
    setFocus();
}

bool TXDBGrid::FormActive() const
{
    return window() && window()->isActiveWindow();
}

void TXDBGrid::FocusForm()
{
    if (window())
        window()->activateWindow();
}

void TXDBGrid::DoSortChanged()
{
    if (auto* table = dynamic_cast<TXTable*>(DataSet())) {
        // The table takes over the new sort before the base is notified, and the query comes last
        // so that it runs with the new order.
        ApplyTitleSort(table->Orders, GetSortText());
        TPreXDBGrid::DoSortChanged();
        Requery();
        return;
    }
    TPreXDBGrid::DoSortChanged();
}

void TXDBGrid::ColumnWidthChanged(TXColumn* column)
{
    // The width goes to the description as well, from where BuildColumns restores it after a
    // rebuild.
    column->UserWidth = column->GetWidth();
    if (TTfColumn* described = DescriptionColumn(column))
        described->LayoutWidth = column->UserWidth;
}

void TXDBGrid::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Delete deletes no record here.
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        // Accepting the event without calling the base keeps it from both the grid and its parent
        // widgets.
        event->accept();
        return;
    }
    // The keypad flag is masked out, then Shift must be the only modifier; Ctrl+Shift+F9 goes to
    // the base.
    if (event->key() == Qt::Key_F9 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        EditMemo();
        event->accept();
        return;
    }
    TPreXDBGrid::keyPressEvent(event);
}

void TXDBGrid::keyReleaseEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // The copy is made on release of C while Ctrl is still held; if Ctrl is let go first, the base
    // gets the event.
    if (event->key() == Qt::Key_C && mods == Qt::ControlModifier && GetSelectedField()) {
        const QModelIndex at = currentIndex();
        CopyTextToClipboard(Model()->CellText(at.row(), at.column()));
        event->accept();
        return;
    }
    TPreXDBGrid::keyReleaseEvent(event);
}

void TXDBGrid::mousePressEvent(QMouseEvent* event)
{
    // A right click first selects the column under the pointer, so whatever the base does next
    // sees that column as current. Beyond the last column the selection stays.
    if (event->button() == Qt::RightButton) {
        const int column = columnAt(event->position().toPoint().x());
        if (column >= 0 && column < Columns().Count())
            SetSelectedIndex(column);
    }
    TPreXDBGrid::mousePressEvent(event);
}

void TXDBGrid::wheelEvent(QWheelEvent* event)
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) {
        TPreXDBGrid::wheelEvent(event);
        return;
    }
    // Over an open data set the wheel moves the record instead of scrolling, one record an event
    // whatever the size of the turn: 120 goes to the prior one, -240 to the next one only. A
    // purely sideways turn moves nothing but is still accepted.
    const int delta = event->angleDelta().y();
    if (delta < 0)
        ds->Next();
    else if (delta > 0)
        ds->Prior();
    event->accept();
}
