/*
 * Moves the user's layout of a table form between CONFIG.DAT and the description in memory.
 * Loading and saving build the same path under "TFORMS", so what one stores the other finds:
 * window places and panel sizes in one collection, a text per named group tree, and one collection
 * per column. Columns are matched by name on both sides, through one shared walk over the list.
 * Loading also takes the filter in use and the colouring groups, which saving here does not write.
 * Exceptions from either direction end in a message box and do not reach the caller.
 */
#include "configbase/TfLayout.h"

#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"

namespace {


// Names inside CONFIG.DAT. They are part of the stored form, so changing one leaves the layouts
// users already have unread.
const QString kTForms = QStringLiteral("TFORMS");
const QString kLayout = QStringLiteral("LAYOUT");
const QString kLayoutCols = QStringLiteral("LAYOUT_COLS");
const QString kTableFilter = QStringLiteral("TABLE_FILTER");
const QString kColorCond = QStringLiteral("COLOR_COND");
const QString kPropGroup = QStringLiteral("__PROP_GROUP");

// A tree "T1" keeps its text in the collection "T1_LAYOUT", beside "LAYOUT" in the same part.
QString TreeLayoutName(const TTreeInfoItem& tree)
{
    return tree.TreeName + QLatin1Char('_') + kLayout;
}

// The running number of a column's name: the columns of kind 1 met so far.
template <class F>
void ForEachColumnName(const TTfInfoBase& info, F&& f)
{
    // The number grows before the name is asked for, so kinds 0, 1, 0, 1 are passed 0, 1, 1, 2. A
    // second calculated column without a CalcName is thus "X_CALC2", and moving it ahead of the
    // first one changes the name its layout is stored under.
    int n = 0;
    for (const auto& column : info.Columns) {
        if (column->ColumnKind == 1)
            ++n;
        f(*column, column->GetColumnName(n));
    }
}

} // namespace


QString GetConfigDatName()
{
    return QStringLiteral("CONFIG.DAT");
}

// Path of an embedded form below "TFORMS": keys "A" and "B" with the alias "F" give
// "EFTF__A\F\B\". The same form therefore keeps a separate layout for each place it is embedded
// in.
QString MakeLayoutKey(const TTfInfoBase& info, const QString& firstKey, const QString& secondKey)
{
    return QStringLiteral("EFTF__") + firstKey + QLatin1Char('\\') + info.Alias + QLatin1Char('\\') + secondKey
           + QLatin1Char('\\');
}

// Fills the description step by step, and each missing part or collection is skipped, leaving its
// fields as they were. An exception midway keeps what was read before it. The trees and columns
// must already be in the description, since stored layouts are only matched to existing ones.
void TTfInfoBase::LoadGridLayout(TTfInfoBase& info, TLayoutCondGroup* filter,
                                 std::array<std::unique_ptr<TLayoutCondGroup>, 16>* colors,
                                 const QString& firstKey, const QString& secondKey)
{
    try {
        TConfigBase base;
        TCfgBaseOpen open(base, GetConfigDatName(), true, QStringLiteral("CO"));
        if (!open)
            return;
        // Both keys are needed; with just one of them the form's plain path is used, and
        // SaveGridLayout decides the same way.
        const bool embedded = !firstKey.isEmpty() && !secondKey.isEmpty();
        const QString plainPath = kTForms + QLatin1Char('\\') + info.Alias;
        // Held by pointer because an embedded form swaps it for the plain path before the
        // colouring is read.
        auto path = std::make_unique<TCfgHandle>(
            base, base.OpenPath(-1, embedded ? kTForms + QLatin1Char('\\') + MakeLayoutKey(info, firstKey, secondKey)
                                             : plainPath,
                                false, true),
            false);
        if (!path->IsValid())
            return;

        {
            TCfgHandle coll(base, base.OpenCollection(path->Get(), kLayout, false), true);
            if (coll.IsValid()) {
                TCfgProps p(base, coll.Get());
                int32_t fixed = -1;
                // A negative or unread number becomes -1, which means the description's own count
                // applies.
                info.SavedFixedColumns = p.Long(10, fixed) && fixed >= 0 ? fixed : -1;
                int16_t state = 0;
                // A state outside 0 to 2 is ignored and the present one stays.
                if (p.Short(20, state) && state >= 0 && state < 3)
                    info.WindowState = static_cast<uint8_t>(state);
                // Three sets of window bounds lie interleaved: 30 to 60 for the child window, 35
                // to 65 for the form's own window, 36 to 66 for the lookup window. All are read,
                // whichever window is about to open.
                p.Long(30, info.ChildLeft);
                p.Long(40, info.ChildTop);
                p.Long(50, info.ChildWidth);
                p.Long(60, info.ChildHeight);
                p.Long(35, info.FormLeft);
                p.Long(45, info.FormTop);
                p.Long(55, info.FormWidth);
                p.Long(65, info.FormHeight);
                p.Long(36, info.LookupLeft);
                p.Long(46, info.LookupTop);
                p.Long(56, info.LookupWidth);
                p.Long(66, info.LookupHeight);
                p.Long(67, info.DetailPanelHeight);
                p.Long(68, info.CalendarPageShown);
                p.Long(70, info.TreePanelWidth);
                p.Long(72, info.Calendar.CalendarSetting);
                p.Bool(73, info.Calendar.CalendarShown);
            }
        }

        for (const auto& tree : info.Trees) {
            if (tree->TreeName.isEmpty())
                continue;
            TCfgHandle coll(base, base.OpenCollection(path->Get(), TreeLayoutName(*tree), false), true);
            if (coll.IsValid())
                base.ReadString(coll.Get(), 71, tree->LayoutText);
        }

        {
            TCfgHandle cols(base, base.OpenPart(path->Get(), kLayoutCols, false), false);
            if (cols.IsValid()) {
                for (const QString& name : ListChildren(base, cols.Get(), true)) {
                    TTfColumn* found = nullptr;
                    // The walk does not stop at a match, so of two columns with the same name the
                    // later one gets the layout. A stored name that no column bears any more is
                    // passed over.
                    ForEachColumnName(info, [&](const TTfColumn& column, const QString& columnName) {
                        if (columnName == name)
                            found = const_cast<TTfColumn*>(&column);
                    });
                    if (!found)
                        continue;
                    TCfgHandle coll(base, base.OpenCollection(cols.Get(), name, false), true);
                    if (!coll.IsValid())
                        continue;
                    TCfgProps p(base, coll.Get());
                    p.Long(15, found->LayoutWidth);
                    p.Long(16, found->LayoutHidden);
                    p.Long(12, found->LayoutPosition);
                }
            }
        }

        if (filter && filter->GetActive()) {
            TCfgHandle settings(base, base.OpenPart(path->Get(), kTableFilter, false), false);
            if (settings.IsValid()) {
                for (const QString& name : ListChildren(base, settings.Get(), false)) {
                    // Looks for the first setting marked as in use; the handles on it go out of
                    // scope before the filter loads that setting by name.
                    bool inUse = false;
                    {
                        TCfgHandle setting(base, base.OpenPart(settings.Get(), name, false), false);
                        if (!setting.IsValid())
                            continue;
                        TCfgHandle group(base, base.OpenCollection(setting.Get(), kPropGroup, false), true);
                        if (group.IsValid())
                            base.ReadBool(group.Get(), 1, inUse);
                    }
                    if (inUse) {
                        filter->LoadFromConfig(base, settings.Get(), true, name);
                        // One setting at most is loaded, even if several are marked.
                        break;
                    }
                }
            }
        }

        // The colouring conditions belong to the form, wherever it is shown.
        if (embedded) {
            // Closed by hand because the new handle is created before the assignment destroys the
            // old one; otherwise both would be open at once.
            path->Close();
            path = std::make_unique<TCfgHandle>(base, base.OpenPath(-1, plainPath, false, true), false);
            if (!path->IsValid())
                return;
        }
        if (colors) {
            TCfgHandle conds(base, base.OpenPart(path->Get(), kColorCond, false), false);
            if (conds.IsValid()) {
                ILayoutCondGroups& groups = TService<ILayoutCondGroups>::Get();
                for (const QString& name : ListChildren(base, conds.Get(), false)) {
                    std::unique_ptr<TLayoutCondGroup> fresh = groups.NewCondGroup();
                    if (!fresh)
                        break;
                    // The group has to be loaded before its place is known, as the colour number
                    // is part of what it reads.
                    fresh->LoadFromConfig(base, conds.Get(), false, name);
                    const int number = fresh->GetColorNumber();
                    if (number < 1 || number > 16)
                        continue;
                    // Colour numbers run from 1 to 16 and the array from 0, so number 5 goes to
                    // entry 4. An existing group is assigned to rather than replaced, so pointers
                    // to it stay good; of two groups with one number the later wins.
                    auto& entry = (*colors)[static_cast<size_t>(number - 1)];
                    if (!entry)
                        entry = groups.NewCondGroup();
                    if (entry)
                        entry->Assign(*fresh);
                }
            }
        }
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
}

// Writes the layout from both sources: bounds, trees and hidden marks come from the description,
// while the frozen columns, widths and order are asked of the grid. The caller must have brought
// the description's fields up to date first.
void TTfInfoBase::SaveGridLayout(TTfInfoBase& info, TLayoutGrid& grid, const QString& firstKey,
                                 const QString& secondKey)
{
    try {
        {
            TConfigBase base;
            if (!base.Open(GetConfigDatName(), true, QString(), 0))
                return;
            {
                const QString path = firstKey.isEmpty() || secondKey.isEmpty()
                                         ? kTForms + QLatin1Char('\\') + info.Alias + QLatin1Char('\\')
                                         : kTForms + QLatin1Char('\\') + MakeLayoutKey(info, firstKey, secondKey);
                TCfgHandle part(base, base.OpenPath(-1, path, false, true), false);
                if (!part.IsValid())
                    return;

                {
                    TCfgHandle coll(base, base.OpenCollection(part.Get(), kLayout, true), true);
                    if (!coll.IsValid())
                        return;
                    TCfgProps p(base, coll.Get());
                    const int fixed = grid.GetFixedColumns();
                    // A count equal to the description's is stored as -1, so the form follows a
                    // later change of the description. With 2 in the description, 2 in the grid
                    // gives -1 and 3 gives 3.
                    p.WLong(10, fixed == info.FixedColumns ? -1 : fixed);
                    // Only the bounds of the window kind being saved are written; the collection
                    // is not cleared, so those of the other kinds keep their stored values.
                    switch (grid.GetWindowKind()) {
                    case TLayoutGrid::wkLookup:
                        p.WLong(36, info.LookupLeft);
                        p.WLong(46, info.LookupTop);
                        p.WLong(56, info.LookupWidth);
                        p.WLong(66, info.LookupHeight);
                        p.WLong(67, info.DetailPanelHeight);
                        break;
                    case TLayoutGrid::wkOwnWindow:
                        p.WLong(35, info.FormLeft);
                        p.WLong(45, info.FormTop);
                        p.WLong(55, info.FormWidth);
                        p.WLong(65, info.FormHeight);
                        p.WLong(68, info.CalendarPageShown);
                        break;
                    case TLayoutGrid::wkMdiChild:
                        p.WLong(20, info.WindowState);
                        p.WLong(30, info.ChildLeft);
                        p.WLong(40, info.ChildTop);
                        p.WLong(50, info.ChildWidth);
                        p.WLong(60, info.ChildHeight);
                        p.WLong(68, info.CalendarPageShown);
                        break;
                    }
                    p.WLong(70, info.TreePanelWidth);
                    p.WLong(72, info.Calendar.CalendarSetting);
                    // Without a date field the mark is not written, and an earlier stored one
                    // stays.
                    if (!info.Calendar.DateField.isEmpty())
                        p.WBool(73, info.Calendar.CalendarShown);
                }

                for (const auto& tree : info.Trees) {
                    if (tree->TreeName.isEmpty())
                        continue;
                    TCfgHandle coll(base, base.OpenCollection(part.Get(), TreeLayoutName(*tree), true), true);
                    if (coll.IsValid())
                        base.WriteString(coll.Get(), 71, tree->LayoutText);
                }

                // Rewritten from nothing, so columns dropped from the description leave no entries
                // and a column shown again loses its hidden mark.
                base.DeletePart(part.Get(), kLayoutCols);
                TCfgHandle cols(base, base.OpenPart(part.Get(), kLayoutCols, true), false);
                if (cols.IsValid()) {
                    ForEachColumnName(info, [&](const TTfColumn& column, const QString& name) {
                        if (name.isEmpty())
                            return;
                        TCfgHandle coll(base, base.OpenCollection(cols.Get(), name, true), true);
                        if (!coll.IsValid())
                            return;
                        TCfgProps p(base, coll.Get());
                        const bool hiddenByDescription = grid.IsColumnHiddenByDescription(column);
                        // Both -1 (nothing set by the user) and 0 count as shown.
                        const bool shown = !hiddenByDescription && column.LayoutHidden <= 0;
                        // The mark is stored only for a column the user hid; one hidden by the
                        // description gets an empty collection.
                        if (!hiddenByDescription && column.LayoutHidden > 0)
                            p.WLong(16, column.LayoutHidden);
                        // Width and place are taken only from a shown column that is bound to a
                        // grid column. For a hidden one neither is stored.
                        if (shown && column.GridColumn) {
                            const int width = grid.GetColumnOwnWidth(column.GridColumn);
                            if (width >= 0)
                                p.WLong(15, width);
                            // The position serves as a test only; the number stored is the
                            // column's index in the grid.
                            if (grid.GetColumnPosition(column.GridColumn) >= 0) {
                                const int index = grid.ColumnIndex(column.GridColumn);
                                if (index >= 0)
                                    p.WLong(12, index);
                            }
                        }
                    });
                }
            }
            // The handles above have gone out of scope by now, and the base is closed before the
            // grid saves its other layouts. The early returns above leave the whole method, so
            // those layouts are then not saved either.
            base.Close();
        }
        grid.SaveSlaveLayouts();
        grid.SaveMemoEditorLayouts();
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
}
