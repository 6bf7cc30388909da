/*
 * Drops a list of values from a reference book under a grid cell and puts the picked one into the
 * cell's editor. The editor calls SetLookup whenever its contents are refreshed. Typed text then
 * goes through the request timer to MakeSource, and the worker's rows come back to
 * ShowSuggestions, which fills the list and places it. Keys and mouse releases end in CloseUp,
 * which calls OnChoose only for an accepted row, and the editor's Choose copies that row's text.
 * The list never has the focus, so the editor has to pass keys on to it.
 */
#include "controls/LookupListBox.h"

#include "configbase/TblInfoBase.h"
#include "platform/db/DataSet.h"
#include "queries/AutoComplete.h"
#include "tableforms/SuggestCondition.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

// A configured count of zero or less becomes one row, so PlaceList always gets a usable limit.
TLookupListBox::TLookupListBox(QWidget* parent)
    : QListWidget(parent), m_rowLimit(std::max(1, SuggestSettings().Count)), m_anchor(parent)
{
    // A pop-up of its own that never takes the focus from the editor.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves would arrive only while a button is held, and mouseMoveEvent could
    // not follow the pointer.
    setMouseTracking(true);
    setUniformItemSizes(true);
    // These handlers capture this. They run on the user-interface thread, because the worker's
    // results are queued to it.
    m_requests.MakeSource = [this] { return MakeSource(); };
    m_requests.OnShow = [this](const QStringList& rows) { ShowSuggestions(rows); };
    m_requests.OnClose = [this] { CloseUp(false); };
    m_requests.OnError = [this](const QString& error) { m_lastError = error; };
    if (parent)
        connect(parent, &QObject::destroyed, this, [this] { m_anchor = nullptr; });
}

// Raises the abandon flag of a running request, so a result already queued for this list is
// dropped on arrival.
TLookupListBox::~TLookupListBox() { m_requests.CancelSuggest(); }

bool TLookupListBox::SetLookup(TXTable* table, const TTblField* field)
{
    // The old lookup is wiped before any test. Each early return therefore leaves the names empty,
    // which MakeSource takes as nothing to suggest.
    m_tblInfo.reset();
    m_databaseName.clear();
    m_tableName.clear();
    m_resultField.clear();
    m_extraCondition.clear();
    m_params.clear();
    if (!table || !field || !CanAutoComplete(field))
        return false;
    const TTfItemPtr form = GlobalTfMan().FindItem(field->LookupForm);
    if (!form)
        return false;
    std::shared_ptr<TTblInfo> reference = GlobalTblMan().GetTblInfo(form->TblAlias);
    if (!reference)
        return false;
    const TTblField* looked = reference->FindField(field->LookupField);
    if (!looked)
        return false;
    TTfInfo info;
    TTfInfo* formInfo = nullptr;
    try {
        GlobalTfMan().LoadTfInfo(form->Alias, info, false, false, false);
        // Set only after the load has returned, so a half-filled info is not used: after an
        // exception BuildSuggestCondition gets null.
        formInfo = &info;
    } catch (const std::exception&) {
        // A form whose description cannot be read restricts nothing.
    }
    const TSuggestCondition condition = BuildSuggestCondition(*table, *field, formInfo, reference.get());
    if (condition.Refused)
        return false;
    m_databaseName = reference->DbAlias;
    m_tableName = reference->TableName;
    m_resultField = looked->FieldName;
    m_extraCondition = condition.Sql;
    m_params = condition.Params;
    // Shared ownership keeps the reference's description alive for MakeSource, which passes it on
    // as a bare pointer.
    m_tblInfo = reference;
    return true;
}

// Called by StartSuggest for each request that has a text. Null makes StartSuggest give up without
// starting a thread, so a failing Init only leaves its message in m_lastError.
std::unique_ptr<IXAutoComplete> TLookupListBox::MakeSource()
{
    if (m_databaseName.isEmpty() || m_tableName.isEmpty() || m_resultField.isEmpty())
        return nullptr;
    auto source = std::make_unique<TThreadLookupAutoComplete>();
    try {
        // The counter gives each request of this list its own session name: SuggestThread1,
        // SuggestThread2 and so on.
        source->Init(m_tblInfo.get(), QStringLiteral("SuggestThread") + QString::number(++m_threadNo),
                     m_databaseName, m_tableName, m_resultField, m_extraCondition, m_params);
    } catch (const std::exception& e) {
        m_lastError = QString::fromUtf8(e.what());
        return nullptr;
    }
    return source;
}

void TLookupListBox::ShowSuggestions(const QStringList& rows)
{
    // The rows must be in place before DropDown, which takes the height from count(). An empty
    // result still shows a list one row high: 1 * 11 + 4 = 15 pixels.
    clear();
    addItems(rows.mid(0, m_rowLimit));
    DropDown();
}

void TLookupListBox::DropDown()
{
    // The anchor becomes null when the parent is destroyed; there is then no place to show the
    // list.
    if (!m_anchor)
        return;
    // The list is a window of its own, so its geometry needs screen coordinates, not those of the
    // anchor's parent.
    const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    const QScreen* screen = m_anchor->screen() ? m_anchor->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const TListPlacement p = PlaceList(anchor, count(), m_rowLimit, ItemHeight, work);
    for (int i = 0; i < count(); ++i)
        item(i)->setSizeHint(QSize(anchor.width() - 4, ItemHeight));
    setGeometry(anchor.left(), p.Top, anchor.width(), p.Height);
    show();
    m_dropped = true;
}

void TLookupListBox::CloseUp(bool accept)
{
    // Done even when no list is showing; otherwise a waiting timer or a running request could open
    // it after the close.
    m_requests.Timer().stop();
    m_requests.CancelSuggest();
    if (!m_dropped)
        return;
    // Read before hiding and handed on last: OnChoose runs when m_dropped is already false. The
    // items stay, because Choose reads currentItem() again.
    const QString chosen = currentItem() ? currentItem()->text() : QString();
    hide();
    m_dropped = false;
    if (accept && !chosen.isEmpty() && OnChoose)
        OnChoose(this);
}

void TLookupListBox::HandleKey(int& key, Qt::KeyboardModifiers modifiers)
{
    if (!m_dropped || (modifiers & Qt::AltModifier))
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // With no current row this only closes the list, yet the key is still consumed and does
        // not reach the grid.
        CloseUp(true);
        key = 0;
    } else if (key == Qt::Key_Escape) {
        CloseUp(false);
        key = 0;
    }
}

void TLookupListBox::mouseMoveEvent(QMouseEvent* event)
{
    // Hovering makes a row current, so Enter takes the row last pointed at. Over empty space the
    // current row stays.
    if (QListWidgetItem* at = itemAt(event->position().toPoint()))
        setCurrentItem(at);
    QListWidget::mouseMoveEvent(event);
}

void TLookupListBox::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class handles the release first, while the list is still visible. Releasing
    // outside, after dragging off the list, closes it without a choice.
    QListWidget::mouseReleaseEvent(event);
    CloseUp(rect().contains(event->position().toPoint()));
}

// ---------------------------------------------------------------- editor

TXDBGridLookupInplaceEditor::TXDBGridLookupInplaceEditor(TXCustomDBGrid* grid, QWidget* parent)
    : TXInplaceEdit(grid, parent), m_dbGrid(grid), m_list(new TLookupListBox(this))
{
    m_list->OnChoose = [this](TLookupListBox*) { Choose(); };
    // textEdited comes from the user's edits only, not from setText, so loading a cell or taking a
    // row starts no request.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { m_list->SetText(text); });
}

void TXDBGridLookupInplaceEditor::UpdateContents()
{
    TField* field = m_dbGrid->GetSelectedField();
    auto* table = dynamic_cast<TXTable*>(m_dbGrid->DataSet());
    // A null from FindField goes into SetLookup too, where it clears the lookup of the previous
    // cell.
    if (field && table)
        if (const TTblInfoBase* info = table->GetTblInfo())
            m_list->SetLookup(table, info->FindField(field->FieldName()));
    TXInplaceEdit::UpdateContents();
}

void TXDBGridLookupInplaceEditor::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    // The list sees the key first, so Enter or Escape on a dropped list does not also act on the
    // cell.
    m_list->HandleKey(key, event->modifiers());
    if (key == 0) {
        event->accept();
        return;
    }
    // The list cannot get these keys itself, as it has no focus. While it is closed they go to the
    // base editor as usual.
    if (m_list->Dropped() && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                              key == Qt::Key_PageDown)) {
        QKeyEvent copy(event->type(), key, event->modifiers(), event->text());
        QApplication::sendEvent(m_list, &copy);
        event->accept();
        return;
    }
    TXInplaceEdit::keyPressEvent(event);
}

void TXDBGridLookupInplaceEditor::focusOutEvent(QFocusEvent* event)
{
    // The list's own window taking the activation is no leaving.
    if (QApplication::activeWindow() != m_list)
        m_list->CloseUp(false);
    TXInplaceEdit::focusOutEvent(event);
}

void TXDBGridLookupInplaceEditor::Choose()
{
    QListWidgetItem* chosen = m_list->currentItem();
    // The text stays as typed when no row is current or CanEditModify refuses.
    if (!chosen || chosen->text().isEmpty() || !m_dbGrid->CanEditModify())
        return;
    setText(chosen->text());
    SetTyped(true);
}

// Makes the same CanAutoComplete test as SetLookup, but SetLookup may still refuse later, for
// example when the form or the reference is not found. The editor then works without a list.
bool UsesSuggestions(TDataSet* dataSet, const TField* field)
{
    auto* table = dynamic_cast<TXTable*>(dataSet);
    if (!SuggestSettings().On || !table || !field)
        return false;
    const TTblInfoBase* info = table->GetTblInfo();
    return info && CanAutoComplete(info->FindField(field->FieldName()));
}
