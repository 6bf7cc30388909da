#pragma once
// What the condition dialogs do, without their widgets: the working copy of
// a condition group, the operator rows and the keys that move between them,
// the checks of typed values, and the saved settings (schemes) of a
// configuration-base file. The windows (tableswin/) sit thin over it and
// reach the conditions through the entries of CondDialogs.h.
#include "filters/CondGroup.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class TField;

// A value chooser the caller of a dialog may lend instead of the data set's.
class ILookupService {
public:
    virtual ~ILookupService() = default;
    virtual bool CanLookup(TField* field) = 0;
    // True when the user chose a value, whose text is returned.
    virtual bool Lookup(TField* field, QString& text) = 0;
};

// One operator row of the dialog, indexed by the operator code.
struct TCondOperatorRow {
    uint8_t Code;
    const char* RadioName; // empty: no row ("не равно" shows as negated "Равно")
    const char* Caption;
    bool HasEdit;
    bool TextOnly;
};
const std::array<TCondOperatorRow, 14>& CondOperatorRows();
// Operators that take several values and negation.
bool IsMultiValueOperator(int code);
// The row that Up (down false) or Down moves to: codes wrap from 0 to 13 and
// back, code 2 is skipped, and so are the text-only rows unless allowed.
int NextOperatorRow(int code, bool down, bool textRowsAllowed);
// The date mask of a field's date-and-time mask: every time part dropped.
QString DateMaskOf(const QString& mask);
// The mask of a date item's edits: the field's own made a date mask, or by
// the short date format when the field has none.
QString DateEditMask(const QString& fieldMask);

// A typed text checked into a value holder. An empty text (with the
// "Буквально равно" row on, only a text of length 0) clears the holder.
// A number or date that does not convert leaves the holder and answers
// false with the error text "Недопустимое значение". A date is normalised:
// normalized receives the text the edit should show.
bool ApplyValueText(const QString& text, uint8_t valueKind, bool literalRowEnabled, const QString& emptyMaskText,
                    TParam& holder, QString* normalized = nullptr);

// Schemes: the children of a section path of a configuration-base file.
class TCondDialog {
public:
    TCondDialog() = default;
    virtual ~TCondDialog() = default;
    TCondDialog(const TCondDialog&) = delete;
    TCondDialog& operator=(const TCondDialog&) = delete;

    TCondGroup* Target = nullptr;
    // The group on display: the working copy (owned), or in the colouring
    // window the selected setting.
    TCondGroup* Work = nullptr;
    std::unique_ptr<TCondGroup> OwnWork;
    TDataSet* DataSet = nullptr;
    ILookupService* LookupService = nullptr;
    QString FileName, Section, Caption;
    bool FilterDialog = false;
    bool NoTextOps = false;
    bool NoMemo = false;
    bool DefaultScheme = false;
    int32_t FilterMode = 0;
    int32_t ActiveCount = 0;
    int32_t ItemIndex = -1;
    QStringList Schemes;
    int SchemeIndex = -1;
    bool OnlyForSelectVisible = false;
    bool OnlyForSelect = false;
    std::function<void(bool)> OnApply;
    // The window ran OnApply itself (with its progress); else the entry
    // runs it after OK.
    bool Applied = false;
    std::function<int(TCondGroup&)> OnCheck;

    // The working copy of the target without the items the dialog cannot
    // offer (over a lookup field or a field the server does not compute);
    // with fillAnew every condition is off in the copy.
    void Fill(TCondGroup& target, bool fillAnew);
    // The scheme names of the section (file and section created when
    // missing), the target's scheme selected with its default mark.
    void ReadSchemes();
    QString SelectedScheme() const { return SchemeIndex >= 0 ? Schemes.value(SchemeIndex) : QString(); }
    void CountActive();

    // ---- an item on display
    // The operator of an item; a single-value operator keeps only the first
    // value, "не равно" becomes negated "равно".
    void SetOperator(TCondItem& item, int code);
    // On leaving an item: entries without a value go; an item left without
    // values is switched off.
    void CommitItem(TCondItem& item);
    void ClearAll();
    // Whether the row is offered for the item.
    bool RowEnabled(const TCondItem& item, int code, bool itemOff) const;

    // ---- schemes
    static void LoadScheme(const QString& name, const QString& fileName, const QString& section,
                           int32_t& activeCount, bool& defaultScheme, bool filterProps, TCondGroup& group);
    // Loads the selected scheme into the working copy.
    void SelSchema(int index);
    void SaveScheme(const QString& name, bool withItems);
    void DeleteScheme();
    // The default mark of the selected scheme written alone.
    void SetDefault(bool on);
    // Every scheme of the section replaced by those of another file's
    // section, in one save: a failure leaves the old ones. 0 done, 1 the
    // file has no such section (the message shown), 2 the user said no.
    int ImportSchemes(const QString& file);
    // The workplace's own "Config.dat": importing from it is refused.
    static bool IsOwnConfig(const QString& file);
    // Only-when-selecting follows what the working copy can be.
    void SyncOnlyForSelect();

    // ---- OK: false keeps the dialog open; result 1 confirmed, 2 cancelled.
    bool Confirm(int& result);
};
