/*
 * Holds the item list of the local menu, works out the item states for one opening of it, and does
 * two table jobs that go with it: finding the field to clear and deleting marked rows. The item
 * list and the state hash are tied by the names in TfCtlItem, which serve as item names in one and
 * as keys in the other. The state function sees nothing but its input struct, so the caller
 * gathers the facts about grid, editor and table beforehand. The two table functions work directly
 * on the data set they are given, and the deletion also takes the keys it deletes off the mark
 * list.
 */
#include "tableforms/TfCtlMenu.h"

#include "configbase/TfInfoBase.h"
#include "tableforms/InsList.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

#include <optional>

namespace {
// The three flags are positional: hidden, invisible, noHandler. A row that needs a later one must
// spell out those before it, as Memo does with false, true to be invisible without being hidden.
TTfCtlMenuItem Item(const QString& name, const QString& caption, const QString& shortcut = {},
                    const QString& tail = {}, bool hidden = false, bool invisible = false, bool noHandler = false)
{
    return TTfCtlMenuItem{name, caption, shortcut, tail, hidden, invisible, noHandler};
}
} // namespace

// The list is built on the first call and shared from then on, so references and pointers into it
// stay good for later calls.
const std::vector<TTfCtlMenuItem>& TfCtlMenuItems()
{
    using namespace TfCtlItem;
    const QString closed = QStringLiteral("эта операция закрыта");
    const QString search = QStringLiteral("поиск записей закрыт");
    const QString adding = QStringLiteral("добавлять строки нельзя");
    static const std::vector<TTfCtlMenuItem> items = {
        Item(FixColumn, QStringLiteral("Фиксация колонки"), QStringLiteral("Alt+F2")),
        Item(Lookup, QStringLiteral("Справочник..."), QStringLiteral("F7"), QStringLiteral("выбор из справочника закрыт")),
        Item(Search, QStringLiteral("Поиск..."), QStringLiteral("F5"), search),
        Item(SearchNext, QStringLiteral("Поиск следующего"), QStringLiteral("Alt+F5"), search),
        Item(PrefixSearch, QStringLiteral("Подстрочный поиск"), QStringLiteral("Ctrl+F")),
        Item(Filter, QStringLiteral("Фильтр..."), QStringLiteral("F6"), QStringLiteral("фильтр менять нельзя")),
        Item(Sort, QStringLiteral("Сортировка..."), QStringLiteral("Ctrl+O"), QStringLiteral("сортировку менять нельзя")),
        Item(ManageSorts, QStringLiteral("Управление сортировками...")),
        Item(Totals, QStringLiteral("Подсчет итогов..."), QStringLiteral("F2"), QStringLiteral("подсчет итогов закрыт")),
        Item(ScrForm, QStringLiteral("Экранная форма..."), QStringLiteral("F9"), closed),
        Item(CondDraw, QStringLiteral("Раскраска строк"), QStringLiteral("Ctrl+D"), closed),
        Item(QStringLiteral("-"), QStringLiteral("-")),
        Item(Cut, QStringLiteral("Вырезать"), QStringLiteral("Shift+Del")),
        Item(Copy, QStringLiteral("Копировать"), QStringLiteral("Ctrl+Ins")),
        Item(Paste, QStringLiteral("Вставить"), QStringLiteral("Shift+Ins")),
        Item(Del, QStringLiteral("Удалить"), QStringLiteral("Del"), closed),
        Item(CopyField, QStringLiteral("Скопировать поле"), QStringLiteral("F3"), closed),
        Item(FillColumn, QStringLiteral("Заполнить колонку..."), QStringLiteral("Alt+F3"), closed, true),
        Item(Replace, QStringLiteral("Найти и заменить..."), QStringLiteral("Ctrl+H"), closed, true),
        Item(CopyRecord, QStringLiteral("Новая из текущей"), QStringLiteral("Ctrl+F3"), closed, true),
        Item(InsertRow, QStringLiteral("Вставить строку"), QStringLiteral("Ctrl+I"), adding),
        Item(AppendRow, QStringLiteral("Добавить строку"), QStringLiteral("Ctrl+N"), adding),
        Item(DeleteRow, QStringLiteral("Удалить строку"), QStringLiteral("F4"), QStringLiteral("удалять строки нельзя")),
        Item(Save, QStringLiteral("Сохранить изменения"), QStringLiteral("Ctrl+S"), closed),
        Item(Cancel, QStringLiteral("Отменить изменения"), QStringLiteral("ESC"), closed),
        Item(Refresh, QStringLiteral("Обновить таблицу"), QStringLiteral("Ctrl+R"), closed),
        Item(QStringLiteral("MarkRow"), QStringLiteral("Отметить строку"), QStringLiteral("Ins"), QString(), true, false, true),
        // The first letter is the Latin capital C, as the item was always named.
        Item(QStringLiteral("UnmarkAll"), QStringLiteral("Cнять все отметки"), QStringLiteral("Alt+Ins"), QString(), true,
         false, true),
        Item(QStringLiteral("Colors"), QStringLiteral("Настройка цветов"), QStringLiteral("Ctrl+F9"), QString(), true, false,
         true),
        Item(Memo, QStringLiteral("Многострочный текст..."), QStringLiteral("Shift+F9"), closed, false, true),
        Item(File, QStringLiteral("Файл..."), QStringLiteral("Ctrl+F8"), closed, false, true),
    };
    return items;
}

// Exact, case-sensitive search from the top; null for an unknown name. The separator is an item
// like the others, so "-" finds it.
const TTfCtlMenuItem* FindTfCtlMenuItem(const QString& name)
{
    for (const TTfCtlMenuItem& item : TfCtlMenuItems())
        if (item.Name == name)
            return &item;
    return nullptr;
}

QHash<QString, TTfCtlItemState> TfCtlPopupState(const TTfCtlPopupInput& in)
{
    using namespace TfCtlItem;
    QHash<QString, TTfCtlItemState> s;
    // The last column cannot be fixed: with 5 columns the indexes 0 to 3 qualify and 4 does not,
    // and a single column gives nothing to fix.
    const bool fixable = in.ColumnSelected && in.SelectedIndex >= 0 && in.SelectedIndex < in.ColumnCount - 1;
    // The tick shows that the column is already inside the fixed part: with 2 fixed columns,
    // indexes 0 and 1 are ticked.
    s[FixColumn] = {fixable, true, fixable && in.SelectedIndex < in.FixedColumns, {}};
    s[Search] = {in.HasSearch, true, false, {}};
    s[SearchNext] = {in.CanSearchNext, true, false, {}};
    s[Filter] = {in.CanFilter, true, false, {}};
    s[Sort] = {in.CanSort, true, false, {}};
    s[Totals] = {in.HasTotals, true, false, {}};
    s[ScrForm] = {in.HasScrForm, true, false, {}};
    // False while the cell editor is open, so Del means either editing text or clearing the field,
    // not both at once.
    const bool clearable = !in.GridReadOnly && !in.EditorMode && in.Clearable;
    s[Cut] = {in.EditorMode && in.EditorSelection, in.EditorMode, false, {}};
    s[Copy] = s[Cut];
    s[Paste] = {in.EditorMode && in.ClipboardText, in.EditorMode, false, {}};
    // With neither an open editor nor a clearable field the item is just invisible, and its
    // caption stays empty, which leaves the old one in place.
    TTfCtlItemState del{true, in.EditorMode || clearable, false, {}};
    if (in.EditorMode)
        del.Caption = in.EditorSelection ? QStringLiteral("Удалить выделенное") : QStringLiteral("Удалить символ");
    else if (clearable)
        del.Caption = QStringLiteral("Очистить поле");
    s[Del] = del;
    // The row commands disappear while the cell editor is open. The true in the first place is a
    // filler, since KeepEnabled tells the caller not to apply it. Without GridEditing the three
    // get no entry at all.
    if (in.GridEditing)
        for (const QString& row : {InsertRow, AppendRow, DeleteRow})
            s[row] = {true, !in.EditorMode, false, {}, true};
    return s;
}

TField* TfCtlClearableField(TXTable& table, TField* selected, bool columnReadOnly)
{
    const TTblField* field = selected ? table.GetTblField(selected) : nullptr;
    if (!field)
        return nullptr;
    const TTblInfo& info = table.WorkingTblInfo();
    const TTblField* target = nullptr;
    // The decoding column itself holds no data, so the field it decodes is the target. The working
    // description's own search goes first and the base class search is the fallback.
    if (field->ColumnKind == 3) {
        if (columnReadOnly || table.ReadOnly)
            return nullptr;
        target = info.FindField(field->DecodedField.Text());
        if (!target)
            target = info.TTblInfoBase::FindField(field->DecodedField.Text());
    } else if (field->ColumnKind == 2 && field->LookupLink == 1) {
        if (table.ReadOnly)
            return nullptr;
        target = info.FindField(field->LookupOwnKeys.Text());
        if (!target)
            target = info.TTblInfoBase::FindField(field->LookupOwnKeys.Text());
    }
    // Other column kinds arrive here without a target and give null. A target with no column on
    // the form passes, as there is no read-only flag to heed.
    if (!target || (target->FormColumn && target->FormColumn->ReadOnly))
        return nullptr;
    return table.FindField(target->FieldName);
}

void DeleteMarkedRecords(TXTable& table, TInsList& marked)
{
    table.DisableControls();
    struct TEnable {
        TXTable& t;
        ~TEnable() { t.EnableControls(); }
    } enable{table};
    // The field object follows the cursor, so key->AsString() gives the key of whichever record is
    // current at that moment.
    TField* key = table.FieldByName(marked.KeyFieldName());
    std::optional<TBookmark> back;
    if (!marked.IsKeyMarked(key->AsString()))
        back = table.GetBookmark();
    // Deletion walks the whole set from the top. With records A B C D, B and C marked and B
    // current, A is passed over, B and C go, and D becomes the record to return to.
    table.First();
    while (!table.Eof() && marked.Count() > 0) {
        const QString value = key->AsString();
        if (!marked.IsKeyMarked(value)) {
            table.Next();
            continue;
        }
        // Delete leaves the cursor on the following record, so no Next is needed here; one would
        // skip a record. The key was read beforehand, and the mark is dropped only after the
        // deletion went through.
        table.Delete();
        marked.ToggleKey(value);
        if (!back && !table.Eof() && !marked.IsKeyMarked(key->AsString()))
            back = table.GetBookmark();
    }
    // Without a bookmark, as when the deleted records were the last ones, the cursor stays where
    // the loop left it.
    if (back && table.BookmarkValid(*back))
        table.GotoBookmark(*back);
}
