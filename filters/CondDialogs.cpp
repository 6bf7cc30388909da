/*
 * Runs the condition dialogs for a group and brings the outcome back to the caller. ExecuteDialog
 * and EditColorSettings prepare a dialog object, hand it to the window service and turn an
 * Exception raised on the way into a message and a cancelled result. Edit is a short form of
 * ExecuteDialog, while ApplyScheme loads a stored scheme without any window. Interrupted decides
 * whether ExecuteDialog asks a question first, and CallbackInterval is set for as long as a filter
 * dialog and its apply step run.
 */
#include "filters/CondDialogs.h"

#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "filters/CondMatch.h"

namespace {

// The filtering run from a filter dialog yields this often (0: never).
int FilterCallbackInterval()
{
    int on = 0;
    // The count in cfg_FiltRecs matters only when the switch cfg_FiltCallbk can be read and is not
    // 0.
    if (!ReadConfigInteger(QStringLiteral("cfg_FiltCallbk"), on) || on == 0)
        return 0;
    int records = 0;
    ReadConfigInteger(QStringLiteral("cfg_FiltRecs"), records);
    return records;
}

} // namespace

bool TCondGroup::Edit(const QString& fileName, const QString& section, bool noTextOps, bool isFilter,
                      TDataSet* dataSet, ILookupService* lookupService)
{
    // Cleared first, so ExecuteDialog skips its question about an interrupted filtering.
    Interrupted = false;
    return ExecuteDialog(fileName, section, dataSet, {}, noTextOps, isFilter, {}, nullptr, lookupService) == IDOK;
}

int TCondGroup::ExecuteDialog(const QString& fileName, const QString& section, TDataSet* dataSet,
                              std::function<void(bool)> onApply, bool noTextOps, bool isFilter,
                              std::function<int(TCondGroup&)> onCheck, bool* onlyForSelect,
                              ILookupService* lookupService)
{
    ICondDialogs& dialogs = TService<ICondDialogs>::Get();
    bool fillAnew = false;
    // The question is left out when bit 0 of Options is set together with mode 2. A negative
    // choice returns with Interrupted still set, so the next call asks again; choice 1 opens the
    // dialog with every condition off.
    if (Interrupted && isFilter && !((Options & 1) && FilterMode == 2)) {
        const int choice = dialogs.AskInterrupted();
        if (choice < 0)
            return IDCANCEL;
        fillAnew = choice == 1;
    }
    try {
        TCondDialog dialog;
        {
            // The wait cursor covers the preparation only; this block ends before the window is
            // shown.
            TWaitCursor wait;
            Interrupted = false;
            if (isFilter) {
                CallbackInterval = FilterCallbackInterval();
                RecordCounter = 0;
            }
            // onlyForSelect works both ways: on entry it says whether the option is offered, and
            // after the dialog it receives the user's setting.
            dialog.OnlyForSelectVisible = isFilter && onlyForSelect && *onlyForSelect;
            dialog.LookupService = lookupService;
            dialog.DataSet = dataSet;
            dialog.FilterDialog = isFilter;
            if (isFilter)
                dialog.OnApply = std::move(onApply);
            dialog.OnCheck = std::move(onCheck);
            dialog.NoTextOps = noTextOps;
            dialog.Fill(*this, fillAnew);
            dialog.FilterMode = FilterMode;
            dialog.FileName = fileName;
            dialog.Section = section;
            // Comes last because it needs the target set by Fill as well as FilterDialog, FileName
            // and Section.
            dialog.ReadSchemes();
        }
        const int result = dialogs.ShowCondForm(dialog);
        // OnApply was handed over only for a filter, so other dialogs skip this. It has to run
        // before CallbackInterval returns to 0, or the filtering would not yield.
        if (result == IDOK && dialog.OnApply && !dialog.Applied)
            dialog.OnApply(true);
        CallbackInterval = 0;
        if (onlyForSelect)
            *onlyForSelect = dialog.OnlyForSelect;
        // Keeps the group's current mode in property 2 of the selected scheme, where LoadScheme
        // finds it. The scheme is opened without creating, so one that is not in the base is
        // passed over.
        const QString scheme = dialog.SelectedScheme();
        if (!scheme.isEmpty()) {
            TConfigBase base;
            TCfgBaseOpen open(base, fileName, true, QString());
            if (open) {
                TCfgHandle sectionPart(base, base.OpenPath(-1, section, false, true), false);
                TCfgHandle part(base, base.OpenPart(sectionPart.Get(), scheme, false), false);
                if (part.IsValid()) {
                    TCfgHandle coll(base, base.OpenCollection(part.Get(), QStringLiteral("__PROP_GROUP"), false),
                                    true);
                    if (coll.IsValid())
                        TCfgProps(base, coll.Get()).WLong(2, FilterMode);
                }
                part.Close();
                sectionPart.Close();
                base.Close();
            }
        }
        return result;
    } catch (const Exception& e) {
        CallbackInterval = 0;
        ShowExceptionMessage(&e);
        return IDCANCEL;
    }
}

void TCondGroup::ApplyScheme(const QString& schemeName, const QString& fileName, const QString& section)
{
    if (schemeName.trimmed().isEmpty()) {
        for (const auto& item : m_items) {
            item->Operator = coNone;
            item->Negated = false;
            item->Values.Clear();
        }
    } else {
        // Read into a copy: a value the conditions cannot compare leaves
        // the group as it was.
        TCondGroup read;
        read.Assign(*this);
        int32_t active = 0;
        bool isDefault = false;
        // The count and the mark are of no use here. A load that raises, or a value refused below,
        // leaves both the conditions and the name of this group unchanged.
        TCondDialog::LoadScheme(schemeName, fileName, section, active, isDefault, true, read);
        if (const QString why = RefusedValueText(read); !why.isEmpty())
            throw Exception(why);
        Assign(read);
    }
    Name = schemeName;
}

bool TCondGroup::EditColorSettings(const QString& fileName, const QString& section,
                                   std::array<std::unique_ptr<TCondGroup>, 16>& userGroups,
                                   std::array<std::unique_ptr<TCondGroup>, 16>* formGroups, TDataSet* dataSet,
                                   const TCondGroup* newItemsSource, bool* userColoringActive)
{
    try {
        TCondColorDialog dialog;
        {
            TWaitCursor wait;
            Interrupted = false;
            dialog.DataSet = dataSet;
            dialog.Caption = QStringLiteral("Настройки раскрашивания");
            dialog.FileName = fileName;
            dialog.Section = section;
            dialog.FormGroups = formGroups;
            dialog.UserGroups = &userGroups;
            dialog.ItemsSource = newItemsSource ? newItemsSource : this;
            dialog.UserColoringActive = userColoringActive;
            // The form's groups take precedence when given; otherwise the list is filled from the
            // user's.
            dialog.FillFrom(formGroups ? *formGroups : userGroups);
            if (dialog.Settings.empty()) {
                // The template's items, every one off.
                dialog.Remaining = std::make_unique<TCondGroup>();
                dialog.Remaining->Assign(*this);
                for (const auto& item : *dialog.Remaining) {
                    item->Operator = coNone;
                    item->Negated = false;
                }
                // With no setting to select, Work would point at nothing. Remaining belongs to the
                // dialog and lives as long as it does, so the plain pointer stays valid while the
                // window is open.
                dialog.Work = dialog.Remaining.get();
                dialog.ActiveCount = 0;
            }
        }
        return TService<ICondDialogs>::Get().ShowColorForm(dialog) == IDOK;
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}
