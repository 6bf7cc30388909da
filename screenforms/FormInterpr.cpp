/*
 * Reads a form stream into live controls and holds rules for an open form, such as its size
 * limits, the opening order of its grids and its stored window place. The tree reader goes over
 * the same bytes twice: BuildElement creates and places the controls and records them in
 * m_created, and ApplyElement takes them from there by position to set their properties. Both
 * passes must therefore visit the elements in one order, parent before children. Tab orders are
 * held back until the second pass is over. The grid order first cuts circles of masters, then
 * swaps grids until none stands before its master.
 */
#include "screenforms/FormInterpr.h"

#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "configbase/TfLayout.h"

#include <algorithm>

// Reads the form's own header and properties. An empty value ends the property loop, and codes not
// listed here are read and dropped.
TFormElement ReadFormElement(TFWReader& reader)
{
    TFormElement form;
    reader.BeginGroup(true);
    form.Header = reader.ReadElement();
    TFWObjectReader* props = reader.GetObjectReader();
    for (TPropValue value = props->ReadProp(); !value.IsEmpty(); value = props->ReadProp()) {
        switch (value.Code) {
        case fpCentred: form.Centred = VarToBool(value.Value); break;
        case fpMinWidth: form.Limits.MinWidth = VarToInteger(value.Value); break;
        case fpMinHeight: form.Limits.MinHeight = VarToInteger(value.Value); break;
        case fpMaxWidth: form.Limits.MaxWidth = VarToInteger(value.Value); break;
        case fpMaxHeight: form.Limits.MaxHeight = VarToInteger(value.Value); break;
        case fpEventProcedure: form.EventProcedure = VarToString(value.Value); break;
        default: break;
        }
    }
    props->SkipProps();
    reader.EndGroup();
    return form;
}

// A negative minimum width is enough by itself. Otherwise both directions must be fixed: 400/400
// by 300/300 gives true, while 400/400 by 300/0 gives false.
bool HasDialogBorder(const TFormSizeLimits& limits)
{
    if (limits.MinWidth < 0)
        return true;
    return limits.MinWidth != 0 && limits.MinWidth == limits.MaxWidth && limits.MinHeight != 0 &&
           limits.MinHeight == limits.MaxHeight;
}

QString PropertyErrorText(const QString& elementName, const QString& message)
{
    return QStringLiteral("Ошибка в элементе ") + elementName + QStringLiteral(":\n") + message;
}

// Moves or stretches a control by the change in size of what it follows, and returns only the
// stretched part. With KeptWidth 100 and dx 20, a stretching control becomes 120 wide and returns
// X 20; a moving one shifts Left by 20 and leaves X at its default. A stretch flag without its
// follow flag does nothing.
TFormCtl::TStretch TFormCtl::Follow(TCtlGeometry& geometry, qint32 dx, qint32 dy)
{
    TStretch stretch;
    if (Anchors & faFollowHorz) {
        if (Anchors & faStretchHorz) {
            // The width builds on KeptWidth, not on geometry.Width, so a width set there by other
            // code is overwritten.
            KeptWidth += dx;
            geometry.Width = KeptWidth;
            stretch.X = dx;
        } else {
            geometry.Left += dx;
        }
    }
    if (Anchors & faFollowVert) {
        if (Anchors & faStretchVert) {
            KeptHeight += dy;
            geometry.Height = KeptHeight;
            stretch.Y = dy;
        } else {
            geometry.Top += dy;
        }
    }
    return stretch;
}

// An item without a given order takes its position in the list. Three items of which only the last
// has an order, 0, get 0, 1, 0 and end up as first, third, second, since the stable sort keeps
// equals in place.
void SortTabItems(std::vector<TTabItem>& items)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].Given)
            items[i].Order = qint16(i);
    std::stable_sort(items.begin(), items.end(),
                     [](const TTabItem& a, const TTabItem& b) { return a.Order < b.Order; });
}

bool TFormTreeReader::Read()
{
    // Taken before the group is opened, so that pass 2 can open the same group again.
    const qint64 start = m_reader.Stream().GetPos();
    if (!m_reader.BeginGroup(false))
        return false;

    // Pass 1: create and place every control.
    TParentsProps pages;
    for (TParentProp page = m_reader.ReadParentProp(); !page.IsEmpty(); page = m_reader.ReadParentProp())
        pages.Add(page);
    // EndGroup serves as the loop test: while it answers false, another element follows.
    while (!m_reader.EndGroup())
        BuildElement(nullptr, pages);

    // Pass 2: the properties, over the same bytes.
    m_reader.Stream().Seek(start);
    m_reader.BeginGroup(true);
    SkipPages();
    size_t tabCounter = 0;
    while (!m_reader.EndGroup())
        ApplyElement(tabCounter);

    // Applied in order, so a control set later may push an earlier one back.
    std::vector<TTabItem> sorted = m_tabs;
    // A copy is sorted, so m_tabs keeps the order of creation.
    SortTabItems(sorted);
    for (const TTabItem& item : sorted)
        item.Control->ApplyProperty(TPropValue(fpTabOrder, Variant(int(item.Order))));
    return true;
}

// Pass 1 has already used the pages; they are read again only to bring the stream to the first
// element.
void TFormTreeReader::SkipPages()
{
    while (!m_reader.ReadParentProp().IsEmpty()) {
    }
}

void TFormTreeReader::BuildElement(TCreateCtl* container, const TParentsProps& pages)
{
    const TPropHeader header = m_reader.ReadElement();
    // Properties are passed over in this pass, but the page index behind them is needed to place
    // the control.
    m_reader.GetObjectReader()->SkipProps();
    const qint32 pageIndex = m_reader.GetObjectReader()->ReadInt();
    // Top-level controls go on the window whatever page they name.
    const TParentProp page = container && pageIndex >= 0 ? pages.Get(pageIndex) : TParentProp();

    TCreateCtl* control = m_factory.CreateElement(header.ClassName, header.Name);
    // CreateElement throws for an unknown class; a creator that returned null ends here with the
    // same message.
    if (!control)
        throw EFWException(QStringLiteral("Неверный тип элемента: '") + header.ClassName + QLatin1Char('\''));
    // Recorded before the children are read, which gives the parent-first order that ApplyElement
    // relies on.
    m_created.push_back(control);
    m_host.PlaceControl(*control, container, page);
    const bool windowed = !control->IsWindowless();
    if (windowed)
        m_tabs.push_back(TTabItem{control});
    // CreateControl expects the bounds to be set already.
    control->SetBounds(header.Bounds);
    control->CreateControl(header.Name);

    // The tests run left to right, so a child group is opened only for a windowed control whose
    // host lets it hold children.
    if (windowed && m_host.HoldsChildren(*control) && m_reader.BeginGroup(false)) {
        TParentsProps childPages;
        for (TParentProp child = m_reader.ReadParentProp(); !child.IsEmpty(); child = m_reader.ReadParentProp()) {
            // Each page is opened before any child is built, because children are placed by an
            // index into these pages.
            m_host.OpenPage(*control, child);
            childPages.Add(child);
        }
        while (!m_reader.EndGroup())
            BuildElement(control, childPages);
    }
}

// Applies the stored values one by one. A tab order goes into the tab entry instead of the
// control, to be applied when all orders are known.
void TFormTreeReader::ApplyProperties(TCreateCtl& control, TTabItem* tab)
{
    TFWObjectReader* props = m_reader.GetObjectReader();
    for (TPropValue value = props->ReadProp(); !value.IsEmpty(); value = props->ReadProp()) {
        if (tab && value.Code == fpTabOrder) {
            tab->Order = qint16(VarToInteger(value.Value));
            tab->Given = true;
            continue;
        }
        // A value the control refuses is reported and the next one is read, so one bad property
        // does not stop the form. Errors in reading the stream itself are outside this block and
        // do stop it.
        try {
            control.ApplyProperty(value);
        } catch (const Exception& e) {
            m_host.ShowPropertyError(PropertyErrorText(control.Name, e.Message()));
        } catch (const std::exception& e) {
            m_host.ShowPropertyError(PropertyErrorText(control.Name, QString::fromUtf8(e.what())));
        }
    }
}

// Second visit to an element, with its children after it. The counter is shared by reference
// through the recursion, so it runs over the whole tree and not over one level.
void TFormTreeReader::ApplyElement(size_t& tabCounter)
{
    const TPropHeader header = m_reader.ReadElement();
    // The elements come in the order pass 1 created them; by position rather
    // than by name, so two elements of one name each get their own values.
    TCreateCtl* control = m_next < m_created.size() ? m_created[m_next++] : nullptr;
    // Catches the two passes falling out of step, before values reach the wrong control.
    if (!control || control->Name != header.Name)
        throw EFWException(QStringLiteral("Ошибка при чтении свойства"));
    auto* formCtl = dynamic_cast<TFormCtl*>(control);
    if (formCtl)
        formCtl->BeforeProperties();

    const bool windowed = !control->IsWindowless();
    // Pass 1 made one entry per windowed element in this same order.
    TTabItem* tab = windowed && tabCounter < m_tabs.size() ? &m_tabs[tabCounter] : nullptr;
    ApplyProperties(*control, tab);
    // Advanced before the children are visited, as pass 1 added the parent's entry before theirs.
    if (windowed)
        ++tabCounter;
    m_reader.EndGroup();
    // The page index did its work in pass 1 and is read here only to move past it.
    m_reader.GetObjectReader()->ReadInt();

    // CreateElement left the control hidden; it is shown once its properties are in place, and
    // AfterProperties runs on a visible control.
    control->SetVisible(true);
    if (formCtl)
        formCtl->AfterProperties();

    if (windowed && m_reader.BeginGroup(false)) {
        SkipPages();
        while (!m_reader.EndGroup())
            ApplyElement(tabCounter);
    }
}

// Fits a window rectangle into the limits, where 0 means no limit. Limits apply to the client
// area, so the frame is taken off before the test and added to the result: with a frame of 16, a
// width of 316 and a minimum of 400, the new width is 416.
void ApplySizeLimits(const TFormSizeLimits& limits, qint32 frameWidth, qint32 frameHeight, int edge, TFWRect& rect)
{
    const auto fit = [](qint32 minimum, qint32 maximum, qint32 client, qint32 frame, qint32& size) {
        if (maximum != 0 && maximum < client)
            size = maximum + frame;
        else if (minimum != 0 && minimum > client)
            size = minimum + frame;
        else
            return false;
        return true;
    };
    qint32 width = 0;
    if (fit(limits.MinWidth, limits.MaxWidth, rect.Width() - frameWidth, frameWidth, width)) {
        // For these edges the right side stays put and the left one moves; for the others it is
        // the reverse.
        if (edge == 1 || edge == 4 || edge == 7)
            rect.Left = rect.Right - width;
        else
            rect.Right = rect.Left + width;
    }
    qint32 height = 0;
    if (fit(limits.MinHeight, limits.MaxHeight, rect.Height() - frameHeight, frameHeight, height)) {
        // Here the bottom stays put and the top moves.
        if (edge == 3 || edge == 4 || edge == 5)
            rect.Top = rect.Bottom - height;
        else
            rect.Bottom = rect.Top + height;
    }
}

TGridOpenOrder::TItem* TGridOpenOrder::Find(std::vector<TItem>& items, const QString& place) const
{
    for (TItem& item : items)
        if (item.Place == place)
            return &item;
    return nullptr;
}

// Each missing master is reported and then cleared, so that grid counts as having none and is not
// reported again.
void TGridOpenOrder::CheckMasters(std::vector<TItem>& items) const
{
    for (TItem& item : items)
        if (!item.Master.isEmpty() && !Exists(item.Master)) {
            MasterMissing(item.Place);
            item.Master.clear();
        }
}

// Climbs the masters of a with b held fixed, then those of b if that gave nothing. The result is
// -1 when a stands somewhere below b, and 0 when no link is found. If C has master B and B has
// master A, comparing C with A climbs to B, finds A as its master and returns -1.
int TGridOpenOrder::CompareChain(std::vector<TItem>& items, const QString& a, const QString& b, QStringList seenA,
                                 QStringList seenB) const
{
    // A master met again along one side closes a circle: no order there.
    const auto circle = [this](const QString& place) {
        if (!m_cycleTold && MasterCycle) {
            m_cycleTold = true;
            MasterCycle(place);
        }
        return 0;
    };
    int result = 0;
    TItem* itemA = Find(items, a);
    if (itemA && !itemA->Master.isEmpty()) {
        if (itemA->Master == b)
            return -1;
        if (!Exists(itemA->Master)) {
            MasterMissing(itemA->Place);
            itemA->Master.clear();
        } else if (seenA.contains(itemA->Master)) {
            result = circle(itemA->Master);
        } else {
            // The lists are passed by value, so places added while climbing here do not count as
            // seen in other branches.
            seenA << itemA->Master;
            result = CompareChain(items, itemA->Master, b, seenA, seenB);
        }
    }
    TItem* itemB = Find(items, b);
    // Two grids under one master M give 1 in either order, since the first side climbs to M and
    // the other is then found below it. Sort acts on -1 alone, so such grids are not swapped with
    // each other.
    if (result == 0 && itemB && !itemB->Master.isEmpty()) {
        if (itemB->Master == a)
            return 1;
        if (!Exists(itemB->Master)) {
            MasterMissing(itemB->Place);
            itemB->Master.clear();
        } else if (seenB.contains(itemB->Master)) {
            result = circle(itemB->Master);
        } else {
            seenB << itemB->Master;
            result = CompareChain(items, a, itemB->Master, seenA, seenB);
        }
    }
    return result;
}

int TGridOpenOrder::Compare(std::vector<TItem>& items, size_t a, size_t b) const
{
    QStringList seenA{items[a].Place}, seenB{items[b].Place};
    return CompareChain(items, items[a].Place, items[b].Place, seenA, seenB);
}

void TGridOpenOrder::BreakCircles(std::vector<TItem>& items) const
{
    // A grid whose chain of masters comes back to it is unordered.
    std::vector<size_t> circled;
    for (size_t i = 0; i < items.size(); ++i) {
        QStringList seen{items[i].Place};
        // The climb also ends at a master that is not in the list, where Find gives null.
        for (TItem* item = &items[i]; item && !item->Master.isEmpty(); item = Find(items, item->Master)) {
            if (item->Master == items[i].Place) {
                circled.push_back(i);
                break;
            }
            if (seen.contains(item->Master))
                break;  // a circle further on, not through this grid
            seen << item->Master;
        }
    }
    // Masters are cleared only after all circles are found. With A under B and B under A, both are
    // cut; clearing A at once would hide the circle from B and leave it under A.
    for (size_t i : circled) {
        if (!m_cycleTold && MasterCycle) {
            m_cycleTold = true;
            MasterCycle(items[i].Place);
        }
        items[i].Master.clear();
    }
}

void TGridOpenOrder::Sort(std::vector<TItem>& items) const
{
    // Allows one circle message per sort, however many circles there are.
    m_cycleTold = false;
    BreakCircles(items);
    const size_t count = items.size();
    // Bounded: comparisons that are not an order must not spin for ever.
    for (size_t pass = 0; pass <= count * count; ++pass) {
        bool swapped = false;
        for (size_t i = 0; i + 1 < count; ++i)
            for (size_t j = i + 1; j < count; ++j)
                if (Compare(items, i, j) == -1) {
                    std::swap(items[i], items[j]);
                    swapped = true;
                    // Follows the grid just moved down, so the same pass can carry it past further
                    // masters. From C, B, A, with C under B and B under A, the first pass gives B,
                    // A, C and the second A, B, C.
                    i = j;
                    if (i + 1 >= count)
                        break;
                }
        if (!swapped)
            return;
    }
}

// The first condition that holds decides: a test of a new record is logged as a test, and a new
// read-only one as new.
QString FormOpenLogText(const QString& alias, bool testMode, bool inserting, bool readOnly)
{
    QString text = QStringLiteral("Псевдоним ") + (alias.isEmpty() ? QStringLiteral("неизвестен") : alias);
    if (testMode)
        text += QStringLiteral(", тест формы");
    else if (inserting)
        text += QStringLiteral(", новая запись");
    else if (readOnly)
        text += QStringLiteral(", только чтение");
    else
        text += QStringLiteral(", редактирование");
    return text;
}

namespace {

QString LayoutPath(const QString& alias) { return QStringLiteral("SFORMS\\") + alias + u'\\'; }
const QString kLayoutCollection = QStringLiteral("LAYOUT");

}  // namespace

// Returns an empty layout when the base, the form's part or its collection cannot be opened, so
// the caller need not tell these cases apart.
TFormLayout LoadFormLayout(const QString& alias)
{
    TFormLayout layout;
    TConfigBase base;
    TCfgBaseOpen open(base, GetConfigDatName(), false, QStringLiteral("CO"));
    if (!open)
        return layout;
    TCfgHandle part(base, base.OpenPath(-1, LayoutPath(alias), false, false), false);
    if (!part.IsValid())
        return layout;
    TCfgHandle coll(base, base.OpenCollection(part.Get(), kLayoutCollection, false), true);
    if (!coll.IsValid())
        return layout;
    TCfgProps p(base, coll.Get());
    // A property that is absent leaves its member unset, which keeps a stored 0 apart from nothing
    // stored.
    const auto read = [&p](int number, std::optional<qint32>& member) {
        int32_t value = 0;
        if (p.Long(number, value))
            member = value;
    };
    // Written as 32 bits, read back as 16.
    int32_t state = 0;
    if (p.ShortInt(10, state))
        layout.State = qint16(state);
    // These numbers must stay the same as those in SaveFormLayout.
    read(20, layout.Left);
    read(30, layout.Top);
    read(40, layout.Width);
    read(50, layout.Height);
    return layout;
}

// Stores the window state and, for a normal window only, its place. When the base, part or
// collection cannot be opened, it returns without a message.
void SaveFormLayout(const QString& alias, qint32 state, const TFWRect& place, bool withSize)
{
    TConfigBase base;
    TCfgBaseOpen open(base, GetConfigDatName(), true, QStringLiteral("CO"));
    if (!open)
        return;
    TCfgHandle part(base, base.OpenPath(-1, LayoutPath(alias), false, true), false);
    if (!part.IsValid())
        return;
    TCfgHandle coll(base, base.OpenCollection(part.Get(), kLayoutCollection, true), true);
    if (!coll.IsValid())
        return;
    TCfgProps p(base, coll.Get());
    p.WLong(10, state);
    // In any other state the place is not written, so one stored earlier stays as it was.
    if (state != flsNormal)
        return;
    p.WLong(20, place.Left);
    p.WLong(30, place.Top);
    // Without the size, a width and height stored earlier are likewise left alone.
    if (withSize) {
        p.WLong(40, place.Width());
        p.WLong(50, place.Height());
    }
}

// Moves a window only if it lies wholly off the screen; one that overlaps it even slightly is
// returned unchanged. Touching edges count as off. On a screen of 1000 by 800 from 0,0, a 300 by
// 200 window at 1200,100 moves to 700,100.
TFWRect PullOntoScreen(const TFWRect& place, const TFWRect& screen)
{
    const bool apart = place.Right <= screen.Left || place.Left >= screen.Right || place.Bottom <= screen.Top ||
                       place.Top >= screen.Bottom;
    if (!apart)
        return place;
    // Cutting the size first keeps the upper bounds below from falling under the lower ones, which
    // std::clamp requires.
    const qint32 width = std::min(place.Width(), screen.Width());
    const qint32 height = std::min(place.Height(), screen.Height());
    const qint32 left = std::clamp(place.Left, screen.Left, screen.Right - width);
    const qint32 top = std::clamp(place.Top, screen.Top, screen.Bottom - height);
    return TFWRect{left, top, left + width, top + height};
}

bool AskToSaveOnCancel(bool closeSFormSetting, const QString& tableFormModes)
{
    return closeSFormSetting && !tableFormModes.contains(u'E');
}

// A binding with a carriage return is kept whole. Otherwise the text before the first bracket is
// the command: "Save [F2]" gives "Save", while "Save" alone gives an empty text.
QString ButtonCommandText(const QString& binding)
{
    if (binding.contains(QChar(13)))
        return binding;
    const qsizetype bracket = binding.indexOf(u'[');
    return bracket < 0 ? QString() : binding.left(bracket).trimmed();
}

// Base names matter only for a read-only form. They are compared with letter case, "COD1" as a
// prefix and the others in full; any other name allows no keys.
int AllowedF7Keys(const QString& baseName, bool readOnly)
{
    if (!readOnly)
        return f7kAll;
    if (baseName == QStringLiteral("N_DOG_M"))
        return f7kCtrl | f7kAlt;
    if (baseName.startsWith(QStringLiteral("COD1")) || baseName == QStringLiteral("N_OSN"))
        return f7kAlt;
    return 0;
}
