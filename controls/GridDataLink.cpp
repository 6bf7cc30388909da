/*
 * Holds the grid logic that needs no window: which field stands behind a column, which rows are
 * selected, how a cell is edited and what its text becomes. The selection is a sorted map from a
 * key text to the values that find the record again. The cursor record and the shown rows build
 * that text alike, so one lookup tells whether a row is selected. Editor keys and characters are
 * judged by the grid's hooks, and cell text is parsed into a field value or refused with an
 * exception.
 */
#include "controls/GridDataLink.h"

#include "common/ConvertTexts.h"
#include "common/SysUtils.h"
#include "controls/GridColumns.h"
#include "platform/db/DataSet.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

// ------------------------------------------------------------ field map

bool TXGridDataLink::AddMapping(const QString& fieldName)
{
    constexpr size_t limit = 268435455;
    if (m_map.size() >= limit)
        throw EGridError(QStringLiteral("Grid requested to display more than 256 columns"));
    int index = -1;
    // Without a data set the name still takes a position, mapped to -1, so that positions keep
    // following the order of the calls.
    if (DataSet) {
        const TField* f = SparseMap ? DataSet->FindField(fieldName) : DataSet->FieldByName(fieldName);
        index = f ? f->Index() : -1;
    }
    m_map.push_back(index);
    return true;
}

int TXGridDataLink::GetMappedIndex(int position) const
{
    return position >= 0 && position < int(m_map.size()) ? m_map[size_t(position)] : -1;
}

TField* TXGridDataLink::GetField(int position) const
{
    const int index = GetMappedIndex(position);
    return DataSet && index >= 0 && index < DataSet->FieldCount() ? DataSet->Fields(index) : nullptr;
}

bool TXGridDataLink::DefaultFields() const
{
    // Only a sparse map with a gap gives false: with SparseMap on, 0, -1, 2 is false and 0, 1, 2
    // is true.
    return !(SparseMap && std::find(m_map.begin(), m_map.end(), -1) != m_map.end());
}

// -------------------------------------------------------- selected rows

namespace {

QVariantList KeyValuesOf(TDataSet* ds, const QStringList& names, int row)
{
    QVariantList values;
    for (const QString& n : names) {
        const TField* f = ds->FieldByName(n);
        values << (row < 0 ? f->Value() : ds->ViewValue(row, f));
    }
    return values;
}

// The separator keeps the pair "ab", "c" apart from "a", "bc", and a null gets a mark of its own
// so that it differs from an empty string.
QString KeyTextOf(const QVariantList& values)
{
    QStringList parts;
    for (const QVariant& v : values)
        parts << (v.isNull() ? QStringLiteral("\x01") : v.toString());
    return parts.join(QChar(0x1f));
}

}  // namespace

void TXBookmarkList::SetDataSet(TDataSet* dataSet, const QString& keyFields)
{
    m_dataSet = dataSet;
    m_keyFields = keyFields;
    Clear();
}

void TXBookmarkList::Clear()
{
    const bool had = !m_keys.empty();
    m_keys.clear();
    if (had && OnChanged)
        OnChanged();
}

QString TXBookmarkList::Items(int index) const
{
    auto it = m_keys.begin();
    std::advance(it, index);
    return it->first;
}

QString TXBookmarkList::CurrentKey() const
{
    if (!m_dataSet || !m_dataSet->Active() || m_dataSet->IsEmpty())
        return {};
    // Without key fields the bookmark is the key: 12 gives "#12". RowKey must build the same text,
    // or a row selected through the cursor would not show as selected.
    if (m_keyFields.isEmpty())
        return QStringLiteral("#") + QString::number(m_dataSet->GetBookmark());
    return KeyTextOf(KeyValuesOf(m_dataSet, m_keyFields.split(u';', Qt::SkipEmptyParts), -1));
}

QString TXBookmarkList::RowKey(int row) const
{
    if (!m_dataSet || !m_dataSet->Active())
        return {};
    if (m_keyFields.isEmpty()) {
        const TBookmark bm = m_dataSet->ViewBookmark(row);
        return bm ? QStringLiteral("#") + QString::number(bm) : QString();
    }
    return KeyTextOf(KeyValuesOf(m_dataSet, m_keyFields.split(u';', Qt::SkipEmptyParts), row));
}

bool TXBookmarkList::RowSelected(int row) const
{
    // The record being inserted is no selected row, whatever its key reads.
    if (m_keys.empty() || !m_dataSet || !m_dataSet->Active() || !m_dataSet->ViewBookmark(row))
        return false;
    return IsSelected(RowKey(row));
}

void TXBookmarkList::CheckActive() const
{
    if (!m_dataSet || !m_dataSet->Active())
        throw EGridError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

bool TXBookmarkList::GetCurrentRowSelected() const
{
    CheckActive();
    return IsSelected(CurrentKey());
}

void TXBookmarkList::SetCurrentRowSelected(bool on)
{
    CheckActive();
    const QString key = CurrentKey();
    if (key.isEmpty())
        return;
    // The values are kept beside the key because Locate needs them with their types, which the
    // joined text no longer holds.
    if (on) {
        if (m_keyFields.isEmpty())
            m_keys[key] = {m_dataSet->GetBookmark()};
        else
            m_keys[key] = KeyValuesOf(m_dataSet, m_keyFields.split(u';', Qt::SkipEmptyParts), -1);
    } else {
        m_keys.erase(key);
    }
    if (OnChanged)
        OnChanged();
}

bool TXBookmarkList::Find(const QString& key, int& index) const
{
    auto it = m_keys.lower_bound(key);
    // A miss still gives a place: with keys "#1" and "#3", asking for "#2" returns false and sets
    // the index to 1.
    index = int(std::distance(m_keys.begin(), it));
    return it != m_keys.end() && it->first == key;
}

int TXBookmarkList::IndexOf(const QString& key) const
{
    int index = -1;
    return Find(key, index) ? index : -1;
}

int TXBookmarkList::Insert(const QString& key)
{
    int index = -1;
    // A key already listed keeps its stored values; assigning an empty list to it would wipe what
    // Locate positions by.
    if (!Find(key, index)) {
        m_keys[key] = {};
        Find(key, index);
    }
    return index;
}

bool TXBookmarkList::Remove(const QString& key) { return m_keys.erase(key) > 0; }

// Moves the data set's cursor on success, so Delete and Refresh note their place before they call
// it.
bool TXBookmarkList::Locate(const QString& key) const
{
    auto it = m_keys.find(key);
    if (it == m_keys.end())
        return false;
    if (m_keyFields.isEmpty()) {
        const TBookmark bm = it->second.value(0).toLongLong();
        if (!m_dataSet->BookmarkValid(bm))
            return false;
        m_dataSet->GotoBookmark(bm);
        return true;
    }
    return m_dataSet->Locate(m_keyFields, it->second);
}

void TXBookmarkList::Delete()
{
    CheckActive();
    TDataSet* ds = m_dataSet;
    const QString current = CurrentKey();
    QVariantList currentValues;
    TBookmark currentMark = ds->GetBookmark();
    if (!m_keyFields.isEmpty())
        currentValues = KeyValuesOf(ds, m_keyFields.split(u';', Qt::SkipEmptyParts), -1);
    auto restore = [&] {
        if (m_keyFields.isEmpty()) {
            if (ds->BookmarkValid(currentMark))
                ds->GotoBookmark(currentMark);
        } else if (!current.isEmpty()) {
            ds->Locate(m_keyFields, currentValues);
        }
    };
    ds->DisableControls();
    try {
        while (!m_keys.empty()) {
            // Last by text, not by data order: "#9" is taken before "#10".
            const QString key = std::prev(m_keys.end())->first;
            if (Locate(key))
                ds->Delete();
            // Erased even when no record was found, or the loop would never end. If the record's
            // deletion throws, this is not reached, and that key stays selected with the remaining
            // ones.
            m_keys.erase(key);
        }
        restore();
    } catch (...) {
        restore();
        ds->EnableControls();
        if (OnChanged)
            OnChanged();
        throw;
    }
    ds->EnableControls();
    if (OnChanged)
        OnChanged();
}

bool TXBookmarkList::Refresh()
{
    if (m_keys.empty() || !m_dataSet || !m_dataSet->Active())
        return false;
    const TBookmark here = m_dataSet->GetBookmark();
    // Lost keys are gathered first, since erasing the entry being visited would break the loop
    // over the map.
    std::vector<QString> gone;
    m_dataSet->DisableControls();
    try {
        for (const auto& [key, values] : m_keys)
            if (!Locate(key))
                gone.push_back(key);
        if (m_dataSet->BookmarkValid(here))
            m_dataSet->GotoBookmark(here);
    } catch (...) {
        m_dataSet->EnableControls();
        throw;
    }
    m_dataSet->EnableControls();
    for (const QString& key : gone)
        m_keys.erase(key);
    if (!gone.empty() && OnChanged)
        OnChanged();
    return !gone.empty();
}

void TXBookmarkList::LinkActive(bool on)
{
    Clear();
    m_linkActive = on;
}

// ----------------------------------------------------------- edit style

TEditStyle ChooseEditStyle(const TEditStyleFacts& f)
{
    // The order of the tests decides. The ellipsis wins even without a field. A lookup that may
    // not be changed falls through to the pick list test, which looks at the column's read-only
    // state but not the grid's.
    if (f.ButtonStyle == cbsEllipsis)
        return esEllipsis;
    if (f.ButtonStyle == cbsNone || !f.HasField)
        return esSimple;
    if (f.LookupKeyModifiable && !(f.ColumnReadOnlyAssigned && f.ColumnReadOnly) && !f.GridReadOnly)
        return esDataList;
    if (!f.PickListEmpty && !f.ColumnReadOnly)
        return esPickList;
    return esSimple;
}

// ----------------------------------------------------------- editor keys

TEditKeyRoute RouteEditKey(int key, Qt::KeyboardModifiers mods, bool caretAtLeft, bool caretAtRight,
                           const TEditHooks& hooks)
{
    const Qt::KeyboardModifiers shifts = mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape: return ekToGrid;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return (mods & Qt::AltModifier) ? ekToEdit : ekToGrid;
    case Qt::Key_Left:
    case Qt::Key_Home:
        // The arrow leaves the cell only when the editor is always shown; otherwise it moves
        // within the text even at its edge.
        return hooks.AlwaysShowEditor && ((mods & Qt::ControlModifier) || caretAtLeft) ? ekToGrid : ekToEdit;
    case Qt::Key_Right:
    case Qt::Key_End:
        return hooks.AlwaysShowEditor && ((mods & Qt::ControlModifier) || caretAtRight) ? ekToGrid : ekToEdit;
    case Qt::Key_Insert:
        if (shifts == Qt::NoModifier)
            return ekToGrid;
        if (shifts == Qt::ShiftModifier && !hooks.CanEditModify2(22))
            return ekDropped;
        return ekToEdit;
    case Qt::Key_Delete:
        // Shift+Delete needs two consents, 24 here and 7 below. Ctrl+Delete asks only for 7, and
        // Alt+Delete goes to the editor unasked.
        if (shifts == Qt::ShiftModifier && !hooks.CanEditModify2(24))
            return ekDropped;
        if (shifts != Qt::AltModifier && !hooks.CanEditModify2(7))
            return ekDropped;
        return ekToEdit;
    default: return ekToEdit;
    }
}

int FilterEditChar(int ch, const TEditHooks& hooks, bool* beep)
{
    if (beep)
        *beep = false;
    if (hooks.CanEditInput && !hooks.CanEditInput())
        return 0;
    if (hooks.TranslateEditKey)
        ch = hooks.TranslateEditKey(ch);
    if (ch >= 32 && hooks.CanEditAcceptKey && !hooks.CanEditAcceptKey(ch)) {
        if (beep)
            *beep = true;
        return 0;
    }
    // The character is judged after translation. Of the control codes only backspace, paste and
    // cut ask for leave to modify; another, such as 3 for Ctrl+C, passes on. Enter, Tab and Escape
    // are swallowed below.
    if ((ch == 8 || ch == 22 || ch == 24 || ch >= 32) && hooks.CanEditModify2 && !hooks.CanEditModify2(ch))
        return 0;
    if (ch == 13 || ch == 9 || ch == 27)
        return 0;
    return ch;
}

QString DateEditText(const QString& text)
{
    const QString t = text.trimmed();
    // Trimming the blank mask leaves a separator, two spaces and a separator, hence the four
    // characters. A partly filled "01.  .    " trims to six and is returned unchanged.
    if (t.size() == 4 && t[0] == t[3] && t[1] == u' ' && t[2] == u' ')
        return QString();
    return text;
}

QVariant CellTextValue(int fieldType, int size, const QString& text, const QString& caption)
{
    const auto type = TFieldType(fieldType);
    const QString t = text.trimmed();
    // Builds the exception without throwing it; the caller throws the result.
    const auto refuse = [&](const QString& what) {
        return EDatabaseError(QStringLiteral("Поле \"%1\": %2").arg(caption, what));
    };
    const auto notA = [&](const QString& kind) {
        return refuse(QStringLiteral("'%1' не является %2.").arg(text, kind));
    };
    if (type == ftString || type == ftMemo) {
        if (type == ftString && size > 0 && text.size() > size)
            throw refuse(QStringLiteral("текст длиннее %1 символов.").arg(size));
        return text;
    }
    if (t.isEmpty())
        return QVariant();
    switch (type) {
    case ftDate:
    case ftDateTime: {
        // A time part is optional and means midnight when left out. A date field accepts one too
        // but drops it below.
        QDateTime dt = QDateTime::fromString(t, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(t, QStringLiteral("dd.MM.yyyy")), QTime(0, 0));
        if (!dt.isValid() || !dt.date().isValid())
            throw refuse(NotADateText(text) + u'.');
        return type == ftDate ? QVariant(dt.date()) : QVariant(dt);
    }
    case ftTime: {
        QTime time = QTime::fromString(t, QStringLiteral("hh:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(t, QStringLiteral("hh:mm"));
        if (!time.isValid())
            throw notA(QStringLiteral("временем"));
        return time;
    }
    case ftSmallint:
    case ftInteger:
    case ftLargeint: {
        bool ok = false;
        const qlonglong v = t.toLongLong(&ok);
        // Narrowing must give the number back: 40000 as a qint16 becomes -25536, so a small
        // integer field refuses it.
        const bool fits = ok && (type == ftLargeint || (type == ftInteger ? v == qint32(v) : v == qint16(v)));
        if (!fits)
            throw refuse(NotAnIntegerText(text) + u'.');
        return type == ftLargeint ? QVariant(v) : QVariant(int(v));
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        QString n = t;
        // Both the set separator and a comma become a point, so "1,5" reads as 1.5. Grouped digits
        // fail: "1.234,5" turns into "1.234.5".
        n.replace(FormatSettings().DecimalSeparator, u'.');
        n.replace(u',', u'.');
        bool ok = false;
        const double d = n.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            throw refuse(NotANumberText(text) + u'.');
        return d;
    }
    default: return text;
    }
}

int TPickListSearch::Key(QChar ch, qint64 nowMs, const QStringList& items)
{
    if (ch == u'\b' || ch == QChar(27)) {
        m_text.clear();
        m_last = nowMs;
        return -1;
    }
    // The pause is measured from the previous key. With "Red" and "Rose", "r" at 0 ms gives 0 and
    // "o" at 500 ms gives 1; another "o" at 2500 ms starts anew and finds nothing.
    if (m_last < 0 || nowMs - m_last >= 2000)
        m_text.clear();
    m_last = nowMs;
    if (m_text.size() < 32)
        m_text += ch;
    for (int i = 0; i < items.size(); ++i)
        if (items[i].startsWith(m_text, Qt::CaseInsensitive))
            return i;
    return -1;
}
