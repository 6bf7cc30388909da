/*
 * Works out how a table form's columns and rows are shown in a grid: widths in characters, formats
 * and edit masks, visibility, left-to-right order, and the temporary sort set by text. Most
 * functions are pure calculations on the values passed in. The exceptions read the configured
 * default width, change a column's layout fields, or switch the current order of an order
 * collection. Negative layout values stand for "nothing saved", and resetting the columns restores
 * that state, so column placement falls back to collection order.
 */
#include "tableforms/TfGridLayout.h"

#include "common/NullDate.h"
#include "configbase/TfInfoBase.h"
#include "common/ConfigAccess.h"
#include "dataset/Orders.h"

#include <QDate>

#include <algorithm>

// Zero passes through and later means no limit, while 1 to 49 are raised: 0 gives 0, 49 gives 50,
// 80 stays 80.
int TfDefaultColumnWidth(bool read, int value)
{
    if (!read || value < 0 || (value > 0 && value < 50))
        return 50;
    return value;
}

int ReadTfDefaultColumnWidth()
{
    int value = 0;
    bool read = false;
    try {
        read = ReadConfigInteger(QStringLiteral("kfg_DefColWidth"), value);
    } catch (const std::exception&) {
        // A failed read counts as no value, so the form still opens its columns with 50.
        read = false;
    }
    return TfDefaultColumnWidth(read, value);
}

// The description's own width wins; otherwise the default only caps longer fields. With a default
// of 50, a field of 80 characters gives 50 and one of 30 gives -1, no width imposed.
int TfColumnDisplayChars(int descriptionWidth, int defaultWidth, int fieldChars)
{
    if (descriptionWidth >= 1)
        return descriptionWidth;
    if (defaultWidth > 0 && fieldChars > defaultWidth)
        return defaultWidth;
    return -1;
}

TTfColumnFormats TfColumnFormats(const TTfColumn& column, bool numberField, bool dateField,
                                 const QString& shortDateFormat)
{
    TTfColumnFormats f;
    if (numberField) {
        // Three empty sections format nothing: left empty, the field's own
        // text is drawn without a look at the format.
        if (!column.DisplayFormat.isEmpty() || !column.NegativeFormat.isEmpty() || !column.NullFormat.isEmpty())
            f.DisplayFormat = column.DisplayFormat + u';' + column.NegativeFormat + u';' + column.NullFormat;
        f.EditFormat = column.EditFormat;
        // Thousands separators can't be typed back, so the derived edit format drops them:
        // "#,##0.00" becomes "###0.00".
        if (f.EditFormat.isEmpty() && !column.DisplayFormat.isEmpty())
            f.EditFormat = QString(column.DisplayFormat).remove(u',');
        return f;
    }
    // For fields other than numbers the same EditFormat serves as an input mask.
    f.EditMask = column.EditFormat;
    if (dateField) {
        f.DisplayFormat = column.DisplayFormat;
        if (column.EditFormat.isEmpty())
            f.EditMask = shortDateFormat.contains(QLatin1String("yyyy"), Qt::CaseInsensitive)
                             ? QStringLiteral("##.##.####")
                             : QStringLiteral("##.##.##");
    }
    return f;
}

bool TfColumnShown(const TTfColumn& column, bool choiceOnly, bool hasField)
{
    if (!hasField)
        return false;
    // A choice list heeds its own flag alone; hiding a column in the layout does not affect it.
    if (choiceOnly)
        return column.LookupVisible;
    return !column.HiddenInEdit && column.LayoutHidden <= 0;
}

// Returns column indexes in display order, each exactly once. Saved {2, -1, 0} gives 2, 1, 0: the
// unsaved column 1 fills the gap at position 1.
std::vector<int> TfPlaceColumns(const std::vector<int>& savedPositions)
{
    const int count = int(savedPositions.size());
    const int last = savedPositions.empty() ? -1 : *std::max_element(savedPositions.begin(), savedPositions.end());
    std::vector<int> order;
    if (last < 0) {
        for (int i = 0; i < count; ++i)
            order.push_back(i);
        return order;
    }
    std::vector<int> places(size_t(last) + 1, -1);
    std::vector<bool> placed(size_t(count), false);
    for (int i = 0; i < count; ++i) {
        const int position = savedPositions[size_t(i)];
        // The first column claiming a position keeps it; a duplicate is left for the end.
        if (position >= 0 && places[size_t(position)] < 0) {
            places[size_t(position)] = i;
            placed[size_t(i)] = true;
        }
    }
    int next = 0;
    for (int& place : places) {
        if (place >= 0)
            continue;
        while (next < count && savedPositions[size_t(next)] >= 0)
            ++next;
        if (next >= count)
            break;
        place = next;
        placed[size_t(next)] = true;
        ++next;
    }
    for (int place : places)
        if (place >= 0)
            order.push_back(place);
    // Duplicates and unsaved columns that found no gap follow in collection order.
    for (int i = 0; i < count; ++i)
        if (!placed[size_t(i)])
            order.push_back(i);
    return order;
}

void TfHideColumn(TTfColumn& column)
{
    column.LayoutHidden = 1;
    column.GridColumn = nullptr;
}

bool TfResetColumns(TTfColumns& columns)
{
    bool changed = false;
    for (int i = 0; i < columns.Count(); ++i) {
        TTfColumn* c = columns.GetItem(i);
        // Width and position 0 count as saved, since only negative values mean unset.
        if (c->LayoutHidden > 0 || c->LayoutWidth >= 0 || c->LayoutPosition >= 0) {
            c->LayoutHidden = 0;
            c->LayoutWidth = -1;
            c->LayoutPosition = -1;
            changed = true;
        }
    }
    return changed;
}

void ApplyTitleSort(TOrders& orders, const QString& sortText)
{
    TOrder* temp = orders.FindByName(OrderTempSort, false);
    if (sortText.isEmpty()) {
        if (!temp)
            return;
        // Taken before the deletion, so the return target does not depend on what Delete does to
        // the collection.
        TOrder* before = orders.Previous;
        orders.Delete(orders.IndexOf(temp));
        orders.Current = before;
        orders.Previous = nullptr;
        return;
    }
    if (!temp) {
        // Remembered only when the temporary order is created; sorting again must not overwrite it
        // with the temporary order itself.
        orders.Previous = orders.Current;
        temp = orders.Add();
        temp->Name = temp->Caption = OrderTempSort;
    }
    temp->SetOrderText(sortText);
    orders.Current = temp;
}

QString CompleteDateText(const QString& text)
{
    QString trimmed = text.trimmed();
    // The day mask keeps the separators of the sections left empty: "1.2."
    // is "1.2", the separators alone are no date at all.
    if (!trimmed.isEmpty() &&
        std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c == u'.' || c == u' ' || c == u'_'; }))
        return QString();
    while (trimmed.endsWith(u'.'))
        trimmed.chop(1);
    // Ten characters already make a full dd.mm.yyyy, so the text goes back as typed, untrimmed.
    if (trimmed.isEmpty() || trimmed.size() >= 10)
        return text;
    bool ok = true;
    TNullDate date = TextToNullDate(trimmed, &ok);
    // Day and month alone fall in the current year.
    if (!ok && trimmed.count(u'.') == 1 && !trimmed.endsWith(u'.'))
        date = TextToNullDate(trimmed + u'.' + QString::number(QDate::currentDate().year()), &ok);
    // A text that reads as no date stays for the field's own check: an
    // empty date would drop what was typed without a word.
    if (!ok || date.IsNull())
        return text;
    return NullDateToText(date);
}
