/*
 * Keeps the main menu as a tree of levels and items, builds it from several prioritised
 * configuration files and writes it back to them. A level owns its items through m_list, while
 * m_shown holds bare pointers to those on display in menu order. Load reads the registered files
 * into a separate tree through LoadPart, then Merge picks what shows and fills in positions,
 * SortItems orders the levels, and TakeFrom swaps the result in. Save goes the other way: it
 * rebuilds the menu part of the writable files, and SavePart uses an item's FileName to decide
 * where it belongs. Paths, parents and lookups climb through the level links, so an item must be
 * adopted by a level before they work.
 */
#include "admin/MenuAdmin.h"

#include <unordered_map>

#include "admin/AdmUser.h"
#include "common/PlatformInfo.h"
#include "common/TextUtils.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/DatOpen.h"
#include "database/DatCatalogue.h"
#include "database/DatFilePath.h"

#include <QRegularExpression>
#include <QVariant>

#include <algorithm>
#include <unordered_map>

namespace {

const QString kMenuTypeCode = QStringLiteral("ME");
const QString kMenuPart = QStringLiteral("MNUADM");
const QString kFrame = QStringLiteral("__SUBMNU__");
const QString kNoAction = QStringLiteral("нет действий");

// A stable sort that stays within the range whatever the comparison says:
// items without a position compare equal to every other.
template <class T, class Less>
void StableInsertionSort(std::vector<T>& items, Less less)
{
    // Only a strictly smaller value moves left, so equal items keep their order. An item without a
    // position acts as a barrier: with positions 5, empty, 1 the 1 meets the empty one first,
    // compares equal and stays last.
    for (size_t i = 1; i < items.size(); ++i) {
        T value = std::move(items[i]);
        size_t j = i;
        while (j > 0 && less(value, items[j - 1])) {
            items[j] = std::move(items[j - 1]);
            --j;
        }
        items[j] = std::move(value);
    }
}

bool Shown(const std::vector<TCustMenuItem*>& shown, const TCustMenuItem* item)
{
    return std::find(shown.begin(), shown.end(), item) != shown.end();
}

// The slot is a local static, so it exists from the first call on, whichever source file asks
// first during start-up.
std::unique_ptr<TMenuAdmin>& MenuAdminSlot()
{
    static std::unique_ptr<TMenuAdmin> slot;
    return slot;
}

} // namespace

QString SystemProcedureCaption(int number)
{
    // The index is the number stored in menu items, so entries must not move. The empty texts at
    // 31 and 32 keep 33 and the later ones in place, and the array size ties the table to
    // MaxSystemProcedure.
    static const char* const captions[MaxSystemProcedure + 1] = {
        "<нет>",
        "Администратор меню",
        "Мастер таблиц",
        "Мастер табличных форм",
        "Настройка печати",
        "MDI-каскад",
        "MDI-вертикальная мозаика",
        "MDI-горизонтальная мозаика",
        "MDI-закрыть все окна",
        "Завершить приложение",
        "Смена пароля",
        "Список пользователей",
        "Мастер экранных форм",
        "Мастер печатных форм",
        "Упаковка таблиц DBASE",
        "Мастер отчетов",
        "Менеджер типов таблиц",
        "Мастер запросов",
        "Мастер бизнес-процедур",
        "Надстройки",
        "Календарь",
        "Калькулятор",
        "Смена пользователя",
        "Подготовительно-заключительные операции",
        "Хранимые процедуры",
        "Триггеры",
        "Проверка первичных индексов",
        "Импорт КЛАДР",
        "Запросы, общие для всех задач",
        "Смена БД",
        "Менеджер ролей",
        "",
        "",
        "Конфигурирование метаданных в БД",
        "Настройка протоколирования",
        "Удаление временных таблиц",
        "Смена филиала",
        "Окружение ERP-ТАЛВЕК",
    };
    return number >= 0 && number <= MaxSystemProcedure ? QString::fromUtf8(captions[number]) : QString();
}

QString AliasFromListText(const QString& text)
{
    // Both brackets act as separators and the first non-empty piece wins: "SALES [Monthly sales]"
    // splits into "SALES ", "Monthly sales" and an empty piece, which gives "SALES".
    static const QRegularExpression brackets(QStringLiteral("[\\[\\]]"));
    for (const QString& word : text.split(brackets))
        if (!word.isEmpty())
            return word.trimmed();
    return QString();
}

// ---------------------------------------------------------------------------
// An item

TCustMenuItem::~TCustMenuItem() = default;

// The parent is reached through the level, not stored. It is null on the top level and for an item
// no level holds, and that is what ends the upward walks.
TCustMenuItem* TCustMenuItem::Parent() const
{
    return m_level ? m_level->Owner() : nullptr;
}

// The stored item in the order it is written.
const TCfgRecordTable<TCustMenuItem>& TCustMenuItem::Props()
{
    using S = TCfgStore;
    using T = TCustMenuItem;
    // Reading, writing and copying share this one table, so a field added here takes part in all
    // three. The hooks of 101 and 103 look at ToolPanel and GlyphData, and so rely on rows 100 and
    // 102 standing before them.
    static const TCfgRecordTable<T> table{
        {10, S::Str, &T::Caption},
        {11, S::Str, &T::MergePrefix},
        {20, S::Str, &T::ShortCut},
        {30, S::Short, &T::ActionKind},
        {40, S::Str, &T::TableFormAlias},
        {45, S::Str, &T::ReportAlias},
        {46, S::Str, &T::QueryText},
        {47, S::Str, &T::ProcedureText},
        {50, S::Str, &T::ActivatorName},
        {60, S::Str, &T::ActivatorParam},
        {61, S::Str, &T::AddInModule},
        {62, S::Str, &T::AddInFunction},
        {70, S::Long, &T::SystemProcedure,
         [](TCfgProps& p, T& t) {
             // A number outside 0 to 37, say 50, becomes 0, which GetActionText then reports as an
             // item without an action.
             if (p.Long(70, t.SystemProcedure) && (t.SystemProcedure < 0 || t.SystemProcedure > MaxSystemProcedure))
                 t.SystemProcedure = 0;
         }},
        {80, S::Bool, &T::NoDelete},
        {90, S::Bool, &T::WindowMenu},
        {100, S::Long, &T::ToolPanel},
        // A button on no panel has no place on it.
        {101, S::Long, &T::ToolPosition,
         [](TCfgProps& p, T& t) {
             if (t.ToolPanel < 0)
                 t.ToolPosition = 0;
             else
                 p.Long(101, t.ToolPosition);
         }},
        // An item without a picture has no picture variants either.
        {102, S::Binary, &T::GlyphData,
         [](TCfgProps& p, T& t) {
             // Reading into a local and assigning in both cases clears the old picture when none
             // is stored, for instance when a submenu's properties are read a second time.
             QByteArray data;
             t.GlyphData = p.Binary(102, data) ? data : QByteArray();
         }},
        {103, S::Long, &T::NumGlyphs,
         [](TCfgProps& p, T& t) {
             // The field starts as 1 in a new item, so it has to be set to 0 explicitly here.
             if (t.GlyphData.isEmpty())
                 t.NumGlyphs = 0;
             else
                 p.Long(103, t.NumGlyphs);
         }},
        {300, S::Str, &T::Path},
        {301, S::Str, &T::Position},
        {302, S::Bool, &T::Hidden},
    };
    return table;
}

void TCustMenuItem::ReadProperties(TCustomConfigBase& base, int collection)
{
    TCfgProps p(base, collection);
    ReadRecord(Props(), p, *this);
}

void TCustMenuItem::WriteProperties(TCustomConfigBase& base, int collection) const
{
    TCfgProps p(base, collection);
    WriteRecord(Props(), p, *this);
}

// The table covers the stored fields; those outside it are copied by hand below, so a new unstored
// field has to be added here as well. The level link and the submenu stay the target's own.
void TCustMenuItem::AssignProperties(const TCustMenuItem& other)
{
    if (&other == this)
        return;
    AssignRecord(Props(), *this, other);
    Code = other.Code;
    FileName = other.FileName;
    Priority = other.Priority;
    ReadOnly = other.ReadOnly;
    MergeState = other.MergeState;
    EditorNode = other.EditorNode;
}

void TCustMenuItem::Assign(const TCustMenuItem& other)
{
    // Without this test the reset below would destroy the submenu that is about to be copied.
    if (&other == this)
        return;
    AssignProperties(other);
    SubItems.reset();
    if (other.SubItems) {
        // The new level names this item as its owner, not the source item, so parents and paths
        // within the copy stay inside the copy.
        SubItems = std::make_unique<TCustMenuItems>(this);
        SubItems->Assign(*other.SubItems);
    }
}

// The result is more than display text: SameAction and the merge compare it to decide whether two
// items are the same. Rewording it for some kinds, or leaving out a parameter, changes which items
// replace one another.
QString TCustMenuItem::GetActionText() const
{
    // A submenu counts as having no action whatever its ActionKind says, so submenus are told
    // apart by caption and parent.
    if ((ActionKind == makSystemProcedure && SystemProcedure <= 0) || SubItems)
        return kNoAction;
    QString text;
    switch (ActionKind) {
    case makSystemProcedure: text = QStringLiteral("системная процедура ") + SystemProcedureCaption(SystemProcedure); break;
    case makTableForm: text = QStringLiteral("табличная форма ") + TableFormAlias; break;
    case makActivator:
        text = QStringLiteral("активатор ") + ActivatorName + QStringLiteral("\nпараметр - ") + ActivatorParam;
        break;
    case makReport: text = QStringLiteral("отчет ") + ReportAlias; break;
    case makQuery: text = QStringLiteral("запрос ") + AliasFromListText(QueryText); break;
    case makProcedure: text = QStringLiteral("процедура ") + AliasFromListText(ProcedureText); break;
    case makAddIn:
        text = QStringLiteral("надстройка ") + AddInModule + QStringLiteral("\nфункция - ") + AddInFunction;
        break;
    default: return QStringLiteral("Неизвестный тип действия");
    }
    return QStringLiteral("Тип объекта - ") + text;
}

QString TCustMenuItem::GetParentPath() const
{
    // "\A\B" gives "\A"; "\A" has its last backslash at 0, leaves nothing and gives the word for
    // none, as does a path with no backslash.
    const qsizetype slash = Path.lastIndexOf(QLatin1Char('\\'));
    const QString parent = slash < 0 ? QString() : Path.left(slash);
    return parent.isEmpty() ? QStringLiteral("Нет") : parent;
}

bool TCustMenuItem::SameAction(const TCustMenuItem& other) const
{
    const QString text = GetActionText();
    if (text != other.GetActionText())
        return false;
    // Items without an action share one text, so their captions must decide. TActionKey holds the
    // same rule for Merge, and the two have to change together.
    if (text == kNoAction && Caption != other.Caption)
        return false;
    return GetParentPath() == other.GetParentPath();
}

bool TCustMenuItem::CodeInAncestors(const TCustMenuItem* item) const
{
    for (const TCustMenuItem* p = item; p; p = p->Parent())
        if (p->Code == Code)
            return true;
    return false;
}

// The ancestors are included so that the whole way down to the item is saved in the same file as
// the item itself. The priority is read from the file once, before the walk.
void TCustMenuItem::SetFileAndPriority(TCustMenuItem* item, const QString& fileName)
{
    const int priority = TDatFilePath::ReadFilePriority(fileName);
    for (TCustMenuItem* p = item; p; p = p->Parent()) {
        p->FileName = fileName;
        p->Priority = priority;
    }
}

// ---------------------------------------------------------------------------
// A level

TCustMenuItems::~TCustMenuItems() = default;

TCustMenuItem* TCustMenuItems::GetItem(int index) const
{
    return index >= 0 && index < Count() ? m_shown[static_cast<size_t>(index)] : nullptr;
}

void TCustMenuItems::SetItem(int index, const TCustMenuItem& source)
{
    if (TCustMenuItem* item = GetItem(index))
        item->Assign(source);
}

int TCustMenuItems::IndexOf(const TCustMenuItem* item) const
{
    const auto it = std::find(m_shown.begin(), m_shown.end(), item);
    return it == m_shown.end() ? -1 : static_cast<int>(it - m_shown.begin());
}

TCustMenuItem* TCustMenuItems::GetListItem(int index) const
{
    return index >= 0 && index < ListCount() ? m_list[static_cast<size_t>(index)].get() : nullptr;
}

void TCustMenuItems::Clear()
{
    m_shown.clear();
    m_list.clear();
}

// The returned pointer stays valid while the list grows, because the vector moves the owning
// pointers and not the items. Code that needs the parent or the path must run after this call.
TCustMenuItem* TCustMenuItems::Adopt(std::unique_ptr<TCustMenuItem> item, bool show)
{
    item->m_level = this;
    TCustMenuItem* raw = item.get();
    m_list.push_back(std::move(item));
    if (show)
        m_shown.push_back(raw);
    return raw;
}

void TCustMenuItems::Show(TCustMenuItem* item)
{
    if (!Shown(m_shown, item))
        m_shown.push_back(item);
}

// The new item has no code, path or position yet. The caller supplies the code, which SavePart
// uses as the name of the stored entry; Merge assigns an index to a shown item whose position is
// empty.
TCustMenuItem* TCustMenuItems::AddItem(const QString& fileName, bool useWorkingFile)
{
    auto item = std::make_unique<TCustMenuItem>();
    if (useWorkingFile) {
        TDatFilePath* paths = GetDatFilePaths();
        item->Priority = paths->GetUserPriority();
        item->FileName = paths->GetDatFile(QStringLiteral("ADMIN.DAT"), item->Priority);
    } else {
        item->FileName = fileName.isEmpty() ? DefaultFile : fileName;
        item->Priority = 0;
    }
    return Adopt(std::move(item), true);
}

void TCustMenuItems::DeleteItem(TCustMenuItem* item)
{
    // The bare pointer leaves the menu order before the item is destroyed together with its
    // submenu. An item this level does not hold matches nothing, and nothing changes.
    std::erase(m_shown, item);
    std::erase_if(m_list, [item](const auto& owned) { return owned.get() == item; });
}

std::unique_ptr<TCustMenuItem> TCustMenuItems::TakeItem(TCustMenuItem* item)
{
    const auto it = std::find_if(m_list.begin(), m_list.end(), [item](const auto& owned) { return owned.get() == item; });
    if (it == m_list.end())
        return nullptr;
    std::unique_ptr<TCustMenuItem> taken = std::move(*it);
    m_list.erase(it);
    std::erase(m_shown, item);
    // Until InsertItem adopts it again the item has no parent. Its Path still names the old place,
    // since neither method recomputes it.
    taken->m_level = nullptr;
    return taken;
}

TCustMenuItem* TCustMenuItems::InsertItem(std::unique_ptr<TCustMenuItem> item, int index)
{
    TCustMenuItem* raw = Adopt(std::move(item), false);
    // The index is clamped to the count before insertion, so a value of Count() or more puts the
    // item last. In the item list it goes to the end regardless, and its Position is not touched.
    index = std::clamp(index, 0, Count());
    m_shown.insert(m_shown.begin() + index, raw);
    return raw;
}

void TCustMenuItems::MoveShownItem(int from, int to)
{
    const int n = Count();
    if (from >= 0 && from < n && to >= 0 && to < n && from != to) {
        TCustMenuItem* item = m_shown[static_cast<size_t>(from)];
        // The target is the final index, counted after the removal: moving 0 to 2 in A B C D
        // leaves B C D and then gives B C A D.
        m_shown.erase(m_shown.begin() + from);
        m_shown.insert(m_shown.begin() + to, item);
    }
    // The renumbering also runs when the move was refused or had no effect. Duplicates that are
    // not shown keep their old positions.
    for (int i = 0; i < n; ++i)
        m_shown[static_cast<size_t>(i)]->Position = QString::number(i);
}

void TCustMenuItems::Assign(const TCustMenuItems& other)
{
    if (&other == this)
        return;
    Clear();
    DefaultFile = other.DefaultFile;
    // The full item list is copied, hidden duplicates included, and nothing is marked as shown.
    // Merge then works out the visible items again from the priorities.
    for (const auto& source : other.m_list) {
        auto copy = std::make_unique<TCustMenuItem>(this);
        copy->Assign(*source);
        Adopt(std::move(copy), false);
    }
    Merge();
    SortItems();
}

void TCustMenuItems::TakeFrom(TCustMenuItems& other)
{
    if (&other == this)
        return;
    // The items held so far are destroyed here, so pointers to them obtained earlier are no longer
    // valid. The level keeps its own owner; only the contents change hands.
    m_list = std::move(other.m_list);
    m_shown = std::move(other.m_shown);
    DefaultFile = other.DefaultFile;
    other.m_list.clear();
    other.m_shown.clear();
    // The items still point to the level they came from, and Parent() and Top() would climb into
    // it without this update.
    for (const auto& item : m_list)
        item->m_level = this;
}

TCustMenuItems* TCustMenuItems::Top()
{
    TCustMenuItems* level = this;
    // The climb stops at a level without an owner, or at one whose owner is not in a level yet.
    // LoadPart therefore adopts a submenu before loading its items.
    while (level->m_owner && level->m_owner->m_level)
        level = level->m_owner->m_level;
    return level;
}

const TCustMenuItems* TCustMenuItems::Top() const
{
    return const_cast<TCustMenuItems*>(this)->Top();
}

QString TCustMenuItems::MakePath(const TCustMenuItem* item)
{
    QString path;
    // Codes are put in front while climbing, so B inside A gives "\A\B". A null item gives an
    // empty path, which lets LoadPart build top-level paths in the same way.
    for (const TCustMenuItem* p = item; p; p = p->Parent())
        path.prepend(QLatin1Char('\\') + p->Code);
    return path;
}

TCustMenuItem* TCustMenuItems::FindByPathBelow(const QString& path) const
{
    // The search covers shown items, each submenu being searched before the next sibling. A
    // duplicate taken out of the menu is not found.
    for (TCustMenuItem* item : m_shown) {
        if (item->Path == path)
            return item;
        if (item->SubItems)
            if (TCustMenuItem* found = item->SubItems->FindByPathBelow(path))
                return found;
    }
    return nullptr;
}

TCustMenuItem* TCustMenuItems::FindByPath(const QString& path) const
{
    return Top()->FindByPathBelow(path);
}

TCustMenuItem* TCustMenuItems::FindByCode(const QString& code) const
{
    for (TCustMenuItem* item : m_shown) {
        // The stored code is trimmed but the argument is not, so callers should pass it without
        // surrounding spaces.
        if (item->Code.trimmed() == code)
            return item;
        if (item->SubItems)
            if (TCustMenuItem* found = item->SubItems->FindByCode(code))
                return found;
    }
    return nullptr;
}

bool TCustMenuItems::CanDeleteAll() const
{
    // This walks the item list, so a protected duplicate that is not shown also prevents deletion.
    // An empty level can be deleted.
    for (const auto& item : m_list)
        if (item->NoDelete || (item->SubItems && !item->SubItems->CanDeleteAll()))
            return false;
    return true;
}

void TCustMenuItems::ApplyStoredPosition(TCustMenuItem* item)
{
    const int from = IndexOf(item);
    if (from < 0 || item->Position.isEmpty())
        return;
    const int to = DatIntegerValue(item->Position);
    if (to < 0 || to >= Count())
        return;
    // The other items shift but keep their Position texts. A position outside the level leaves the
    // order as it is, and one that is not a number raises an error.
    m_shown.erase(m_shown.begin() + from);
    m_shown.insert(m_shown.begin() + to, item);
}

QString TCustMenuItems::PreviousCaption(const TCustMenuItem* item) const
{
    const int index = IndexOf(item);
    // The first item (index 0) and one that is not shown (index -1) both give an empty caption.
    return index > 0 ? m_shown[static_cast<size_t>(index - 1)]->Caption : QString();
}

void TCustMenuItems::SwapItems(TCustMenuItem* a, TCustMenuItem* b)
{
    // Exchanging only the pointers would not last, because the next sort goes by Position. Giving
    // both items the same file and priority stores the exchange in one place.
    std::swap(a->Position, b->Position);
    TDatFilePath* paths = GetDatFilePaths();
    const int working = paths->GetUserPriority();
    const QString workingFile = paths->GetDatFile(QStringLiteral("ADMIN.DAT"), working);
    for (TCustMenuItem* item : {a, b}) {
        item->FileName = workingFile;
        item->Priority = working;
    }
    const auto at = [this](const TCustMenuItem* item) {
        return std::find_if(m_list.begin(), m_list.end(), [item](const auto& owned) { return owned.get() == item; });
    };
    // This exchanges the owning pointers and not the items, so bare pointers to either one stay
    // valid.
    if (const auto ia = at(a), ib = at(b); ia != m_list.end() && ib != m_list.end())
        std::iter_swap(ia, ib);
    const int sa = IndexOf(a);
    const int sb = IndexOf(b);
    if (sa >= 0 && sb >= 0)
        std::swap(m_shown[static_cast<size_t>(sa)], m_shown[static_cast<size_t>(sb)]);
}

int TCustMenuItems::CompareItems(const TCustMenuItem& a, const TCustMenuItem& b)
{
    // This makes the comparison intransitive: 5 equals empty and empty equals 1, yet 1 is less
    // than 5. std::sort requires a consistent order, so the levels use StableInsertionSort.
    if (a.Position.isEmpty() || b.Position.isEmpty())
        return 0;
    // Positions are compared as numbers, so "9" comes before "10", which a text comparison would
    // reverse.
    const int pa = DatIntegerValue(a.Position);
    const int pb = DatIntegerValue(b.Position);
    if (pa != pb)
        return pa < pb ? -1 : 1;
    if (a.Priority != b.Priority)
        return a.Priority < b.Priority ? -1 : 1;
    return CompareTextNoCase(a.Caption, b.Caption);
}

void TCustMenuItems::CheckPositions() const
{
    // A position that is not a number fails before anything moves.
    for (const auto& item : m_list)
        if (!item->Position.isEmpty())
            DatIntegerValue(item->Position);
}

namespace {

// What makes items stand for one another (`TCustMenuItem::SameAction`),
// worked out once per item: a level compares every item with every other.
struct TActionKey {
    QString Text;
    QString Caption;  // only for items without an action
    QString Parent;
    bool operator==(const TActionKey&) const = default;
};

// The keys are computed on first request and then reused, so they hold only while action, caption
// and path stay unchanged. Merge alters none of these and keeps the cache just for its own run.
class TActionKeys {
public:
    const TActionKey& Of(const TCustMenuItem* item)
    {
        // A reference into an unordered_map survives later insertions, so Merge can compare the
        // results of two calls in one expression even when the second adds an entry.
        auto [at, added] = m_keys.try_emplace(item);
        if (added) {
            at->second.Text = item->GetActionText();
            if (at->second.Text == kNoAction)
                at->second.Caption = item->Caption;
            at->second.Parent = item->GetParentPath();
        }
        return at->second;
    }

private:
    std::unordered_map<const TCustMenuItem*, TActionKey> m_keys;
};

}  // namespace

// Works in three steps: settle which items show, place them by their stored positions, then do the
// same for the submenus shown. It can run on a freshly loaded level, where everything shows, and
// on a copied one, where nothing does.
void TCustMenuItems::Merge()
{
    std::vector<TCustMenuItem*> order;
    order.reserve(m_list.size());
    for (const auto& item : m_list)
        order.push_back(item.get());
    TActionKeys keys;

    // Of the items that stand for one another the ones of the highest
    // priority show; equal priorities all stay.
    for (TCustMenuItem* x : order) {
        // Separators without an action under one parent share text, caption and parent, so
        // comparing keys would treat them as duplicates of each other. Comparing codes keeps them
        // apart.
        const bool separator = x->Caption == QLatin1String("-");
        bool duplicated = false;
        bool higher = false;
        std::vector<TCustMenuItem*> lower;
        for (TCustMenuItem* y : m_shown) {
            if (y == x || !(separator ? x->Code == y->Code : keys.Of(x) == keys.Of(y)))
                continue;
            duplicated = true;
            // Take A of priority 1 and B of priority 5, both shown after a load. On A's turn B is
            // higher and nothing changes; on B's turn A is collected as lower and removed, and B
            // stays.
            if (y->Priority > x->Priority)
                higher = true;
            else if (y->Priority < x->Priority)
                lower.push_back(y);
        }
        // Below a higher copy the item shows no more once that copy comes.
        // Equal priorities both show, also when the level is built anew
        // from an item list (a copy starts with nothing shown).
        if (!higher) {
            // The lower copies were collected first because removing them inside the loop above
            // would change m_shown while it is being walked.
            for (TCustMenuItem* y : lower)
                std::erase(m_shown, y);
            Show(x);
        }
        // A state already settled is kept. A copied item brings the state of its source, and while
        // a copy's m_shown is still filling up, a duplicate might not be there to be noticed.
        if (x->MergeState == 0)
            x->MergeState = duplicated ? 2 : 1;
    }

    const auto positioned = std::count_if(m_shown.begin(), m_shown.end(),
                                          [](const TCustMenuItem* item) { return !item->Position.isEmpty(); });
    if (positioned > 0) {
        CheckPositions();
        // Sorting the list lets the loop below place items in ascending order, so a later
        // insertion does not push an earlier one off its index. It also changes the order in which
        // SavePart writes the items.
        if (positioned > 1)
            StableInsertionSort(m_list, [](const auto& a, const auto& b) { return CompareItems(*a, *b) < 0; });
        for (const auto& owned : m_list) {
            TCustMenuItem* item = owned.get();
            const int from = IndexOf(item);
            if (from < 0 || item->Position.isEmpty())
                continue;
            const int to = DatIntegerValue(item->Position);
            // With three items shown, positions 0 to 2 are applied; an item with position 7 stays
            // where it is.
            if (to < 0 || to >= Count())
                continue;
            // Shown as A, B, C with positions 2, 0, 1 they are handled as B, C, A: the order
            // becomes B A C, then B C A, and A is already in place.
            m_shown.erase(m_shown.begin() + from);
            m_shown.insert(m_shown.begin() + to, item);
        }
    }
    // Items without a position take the index they ended up at. From here on the shown items all
    // have one, which gives SortItems a consistent comparison.
    for (int i = 0; i < Count(); ++i)
        if (m_shown[static_cast<size_t>(i)]->Position.isEmpty())
            m_shown[static_cast<size_t>(i)]->Position = QString::number(i);
    for (TCustMenuItem* item : m_shown)
        if (item->SubItems)
            item->SubItems->Merge();
}

void TCustMenuItems::SortItems()
{
    // Runs after Merge, when shown items have positions. Two with the same position are ordered by
    // ascending priority, then by caption.
    if (m_shown.empty())
        return;
    CheckPositions();
    StableInsertionSort(m_shown, [](const TCustMenuItem* a, const TCustMenuItem* b) { return CompareItems(*a, *b) < 0; });
    for (TCustMenuItem* item : m_shown)
        if (item->SubItems)
            item->SubItems->SortItems();
}

// Adds the contents of one stored part to this level and calls itself for submenus. It runs once
// per menu file on the same tree, so items from earlier files may already be present.
void TCustMenuItems::LoadPart(TCustomConfigBase& base, int part, int priority, const QString& fileName)
{
    struct TChild {
        QString Name;
        bool IsPart;
        bool IsCollection;
    };
    std::vector<TChild> children;
    {
        QString name;
        TCfgSearchRec rec;
        // The names are gathered before anything is opened, so this search is finished when the
        // nested searches on the same base begin.
        for (bool found = base.FindFirst(part, name, rec); found; found = base.FindNext(part, name, rec))
            children.push_back({name, rec.IsPart, rec.IsCollection});
    }
    const QString file = fileName.isEmpty() ? DefaultFile : fileName;
    const bool readOnly = base.IsReadOnly();
    auto newItem = [&](const QString& code) {
        auto item = std::make_unique<TCustMenuItem>();
        item->FileName = file;
        item->Priority = priority;
        item->Code = code;
        item->ReadOnly = readOnly;
        return item;
    };

    for (const TChild& child : children) {
        if (child.IsCollection) {
            TCfgHandle coll(base, base.OpenCollection(part, child.Name, false), true);
            if (!coll.IsValid())
                continue;
            // On the top level there is no owner to receive the properties, so a collection of
            // this name is loaded there like an ordinary item.
            if (m_owner && child.Name.compare(kFrame, Qt::CaseInsensitive) == 0) {
                // The submenu item's own properties, when it is of this file.
                if (m_owner->FileName == fileName) {
                    m_owner->ReadProperties(base, coll.Get());
                    // Reading the properties also replaced Path with the stored text. It is
                    // computed again so that it matches the item's real place in the tree.
                    m_owner->Path = MakePath(m_owner);
                }
            } else {
                std::unique_ptr<TCustMenuItem> item = newItem(child.Name);
                item->ReadProperties(base, coll.Get());
                // A leaf goes into the submenu that the owner's path leads to, and into this level
                // when the search finds none or one without a level.
                TCustMenuItems* level = this;
                if (m_owner)
                    if (TCustMenuItem* owner = FindByPath(m_owner->Path); owner && owner->SubItems)
                        level = owner->SubItems.get();
                TCustMenuItem* added = level->Adopt(std::move(item), true);
                added->Path = MakePath(added);
            }
        }
        if (child.IsPart) {
            TCfgHandle sub(base, base.OpenPart(part, child.Name, false), false);
            if (!sub.IsValid())
                continue;
            // A submenu opens with its own properties; anything else is no submenu.
            QString first;
            TCfgSearchRec rec;
            if (!base.FindFirst(sub.Get(), first, rec) || !rec.IsCollection ||
                first.compare(kFrame, Qt::CaseInsensitive) != 0)
                continue;
            std::unique_ptr<TCustMenuItem> item = newItem(child.Name);
            {
                TCfgHandle frame(base, base.OpenCollection(sub.Get(), first, false), true);
                if (!frame.IsValid())
                    continue;
                // The braces end the frame handle's life before LoadPart walks the same part and
                // opens the frame again.
                item->ReadProperties(base, frame.Get());
            }
            // The item is in no level yet, so MakePath on it would give its own code alone. Built
            // from the owner, code B under "\A" gives "\A\B".
            item->Path = MakePath(m_owner) + QLatin1Char('\\') + item->Code;
            if (TCustMenuItem* existing = FindByPath(item->Path)) {
                // The same submenu from an earlier file: one submenu with the
                // items of both, its properties from the higher priority.
                if (existing->Priority < priority)
                    existing->AssignProperties(*item);
                // The item found can be a leaf, when the same path was loaded earlier as a plain
                // item. It then becomes a submenu.
                if (!existing->SubItems)
                    existing->SubItems = std::make_unique<TCustMenuItems>(existing);
                existing->SubItems->LoadPart(base, sub.Get(), priority, fileName);
            } else {
                item->SubItems = std::make_unique<TCustMenuItems>(item.get());
                // Adoption has to come before loading the children. Until then Top() would stop at
                // the new submenu, and the paths of its items would lack the levels above it.
                TCustMenuItem* added = Adopt(std::move(item), true);
                added->SubItems->LoadPart(base, sub.Get(), priority, fileName);
            }
        }
    }
}

bool TCustMenuItems::HoldsItemsOf(const QString& fileName) const
{
    // The item list is searched at any depth, so a duplicate hidden by the merge still causes its
    // submenu to be written.
    for (const auto& item : m_list)
        if (item->FileName == fileName || (item->SubItems && item->SubItems->HoldsItemsOf(fileName)))
            return true;
    return false;
}

// If submenu S belongs to file A and its item X to file B, saving B writes the frame of S and X
// inside it, while saving A writes S without X. Walking the item list keeps hidden duplicates in
// their files.
void TCustMenuItems::SavePart(TCustomConfigBase& base, int part, const QString& fileName) const
{
    for (const auto& item : m_list) {
        // A submenu of another file is written as its frame where it holds
        // items of this file, so that they keep their place.
        const bool own = item->FileName == fileName;
        if (!own && !(item->SubItems && item->SubItems->HoldsItemsOf(fileName)))
            continue;
        if (item->SubItems) {
            TCfgHandle sub(base, base.OpenPart(part, item->Code, true), false);
            RequireHandle(sub.Get(), QStringLiteral("оглавление"), item->Code);
            {
                // The frame must be the first entry created in the part, because LoadPart accepts
                // a part as a submenu only when its first child is this collection.
                TCfgHandle frame(base, base.OpenCollection(sub.Get(), kFrame, true), true);
                RequireHandle(frame.Get(), QStringLiteral("коллекцию"), kFrame);
                item->WriteProperties(base, frame.Get());
            }
            item->SubItems->SavePart(base, sub.Get(), fileName);
        } else {
            TCfgHandle coll(base, base.OpenCollection(part, item->Code, true), true);
            RequireHandle(coll.Get(), QStringLiteral("коллекцию"), item->Code);
            item->WriteProperties(base, coll.Get());
        }
    }
}

// ---------------------------------------------------------------------------
// The menu administration

TMenuAdmin::TMenuAdmin() = default;

TMenuAdmin::~TMenuAdmin() = default;

void TMenuAdmin::SetMainFile(const QString& fileName, int priority)
{
    MainFile = AddDatFileLine(Files, fileName, priority);
}

QString TMenuAdmin::FileByPriority(int priority) const
{
    for (const QString& line : Files)
        if (DatLinePriority(line) == priority)
            return DatLineFile(line);
    return QString();
}

void TMenuAdmin::SetItems(const TCustMenuItems& level)
{
    // The copy is complete before the current items are replaced, so the level passed in may be
    // the one GetItems returned.
    TCustMenuItems copy;
    copy.Assign(level);
    m_items.TakeFrom(copy);
    // The tree given replaces the whole menu, so an earlier failed load no longer blocks the save
    // that follows.
    m_loadFailure.clear();
    Save();
    BuildMainMenu();
}

void TMenuAdmin::Load(bool reloadRights)
{
    try {
        if (UsePriorities)
            SystemPriority = GetDatFilePaths()->GetSystemPriority();
        if (Files.isEmpty())
            Files << DatFileLine(MainFile, 0);

        // Everything is read aside: the menu in use changes only when every
        // file was read and merged.
        TCustMenuItems fresh;
        // Starting at -1 lets a file of priority 0 supply the default name. Among equal priorities
        // the first one registered keeps it.
        int highest = -1;
        for (const QString& line : Files) {
            const QString file = DatLineFile(line);
            TConfigBase base;
            OpenDatFile(base, file, {.Kind = kMenuTypeCode});
            TCfgHandle menu(base, base.OpenPart(-1, kMenuPart, AdmUser().NewDatFile && !base.IsReadOnly()),
                            false);
            const int priority = DatLinePriority(line);
            if (priority > highest) {
                highest = priority;
                fresh.DefaultFile = file;
            }
            // A file without a menu part adds no items, but it has already been considered for the
            // default file above.
            if (menu.IsValid())
                fresh.LoadPart(base, menu.Get(), priority, file);
            menu.Close();
            base.Close();
        }
        // Merge must come first, since it gives positions to the shown items that have none and
        // SortItems orders by them.
        fresh.Merge();
        fresh.SortItems();
        m_items.TakeFrom(fresh);
        MainFile = m_items.DefaultFile;
        m_loadFailure.clear();
    } catch (const Exception& e) {
        // An empty text means the load succeeded, so an error without a message is recorded as "-"
        // to keep Save refused.
        m_loadFailure = e.Message().isEmpty() ? QStringLiteral("-") : e.Message();
        throw;
    }
    if (reloadRights)
        AdmUser().LoadMenuRights();
}

// Goes over the files three times: choose those in the priority range, check that they open and
// can be written, then write. The rights are saved last.
void TMenuAdmin::Save()
{
    // The items of a file that was not read would be erased from it.
    if (!m_loadFailure.isEmpty())
        throw Exception(QStringLiteral("Меню загружено не полностью. Сохранение меню невозможно."));

    QStringList targets;
    for (const QString& line : Files) {
        const QString file = DatLineFile(line);
        if (UsePriorities) {
            // A file that does not open fails the save: read as priority 0 it
            // would be skipped and the save reported done.
            TConfigBase base;
            OpenDatFile(base, file, {.Kind = kMenuTypeCode, .CheckKind = false, .ReadOnly = true});
            uint8_t own = 0;
            // The priority comes from the file's header and not from its line in Files, and counts
            // as 0 when none can be read. With a writable priority of 2 and a user priority of 5,
            // files from 2 to 5 would be kept.
            const int priority = base.GetPriority(own) ? own : 0;
            base.Close();
            TDatFilePath* paths = GetDatFilePaths();
            if (priority < paths->GetWritablePriority() || priority > paths->GetUserPriority())
                continue;
        }
        targets << file;
    }
    const int threshold = GetReadOnlyThreshold(UsePriorities);
    const TDatOpenMode mode{.Kind = kMenuTypeCode, .CheckKind = false, .Threshold = threshold};
    // Every file must open before any is written; one opened read-only is
    // not written.
    QStringList writable;
    for (const QString& file : targets) {
        TConfigBase base;
        OpenDatFile(base, file, mode);
        if (!base.IsReadOnly())
            writable << file;
        base.Close();
    }
    for (const QString& file : writable) {
        TConfigBase base;
        OpenDatFile(base, file, mode);
        // The old menu part is dropped and built anew, so items deleted or moved to another file
        // disappear from this one.
        base.DeletePart(-1, kMenuPart);
        TCfgHandle menu(base, base.OpenPart(-1, kMenuPart, true), false);
        RequireHandle(menu.Get(), QStringLiteral("оглавление"), kMenuPart);
        // SavePart compares this text with FileName exactly. Load took the names from the same
        // lines through DatLineFile, so the two agree.
        m_items.SavePart(base, menu.Get(), file);
        menu.Close();
        base.Close();
    }
    if (!NoRightsSave)
        AdmUser().SaveMenuRights();
}

QString TMenuAdmin::NewItemCode()
{
    return NewGuidText();
}

// ---------------------------------------------------------------------------

TMenuAdmin& GlobalMenuAdmin()
{
    std::unique_ptr<TMenuAdmin>& slot = MenuAdminSlot();
    // After FreeGlobalMenuAdmin the next call makes a new, empty object, so references obtained
    // before the release must not be kept.
    if (!slot)
        slot = std::make_unique<TMenuAdmin>();
    return *slot;
}

void FreeGlobalMenuAdmin()
{
    MenuAdminSlot().reset();
}
