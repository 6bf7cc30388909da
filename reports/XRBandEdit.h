#pragma once
// The band editor without its widgets: one header or footer line of a
// group edited on a working copy, its items tied to runs of report columns
// that never overlap. Only StoreLine writes to the real line.
#include "reports/XREditPages.h"
#include "reports/XRGroups.h"

#include <QString>

#include <memory>
#include <vector>

class TTblInfo;
class TXRInfo;

// The line's own settings as the window shows them (the switches as
// captioned: "печатать ..." and "не подводить ..." invert their fields).
struct TXRLineInput {
    QString ID;
    QString Name;
    bool Separators = false;
    bool Frame = true;
    bool TopLine = false;
    bool BottomLine = false;
    // Footer lines only.
    bool AllRecords = false;
    bool NoOneLine = false;
    bool NoEmpty = false;
    bool NoAtEnd = false;
    bool NoWhenZero = false;
};

// One item's controls.
struct TXRTotalItemInput {
    QString ID;
    QString Name;
    int Source = 0;  // 0 "колонка отчета", 1 "выражение"; -1 none
    QString Expression;
    int Method = 0;  // 0..4; -1 none
    int AlignCode = 0;
    QString Format;
    QString ZeroFormat;
    QString NegativeFormat;
    bool Round = false;
    QString DecimalsText;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
};

// Pages of the band editor and of its item.
enum class TXRBandPage { Line = 0, Items = 1, Special = 2 };
enum class TXRItemPage { Definition = 0, View = 1, Special = 2 };
enum class TXRBandControl { None, LineID, ItemID, Expression, Decimals, Text };

// A formula of an item checked against the group being edited: for a
// calculation over totals (mode 4) a copy of the group carrying the
// unsaved line lives in the template's groups while the scope lasts.
class TMakeTempGroup {
public:
    TMakeTempGroup(TXRInfo& info, const TXRGroup& group, const TXRTotalLine& workLine, int method);
    ~TMakeTempGroup();
    TMakeTempGroup(const TMakeTempGroup&) = delete;
    TMakeTempGroup& operator=(const TMakeTempGroup&) = delete;

    int Mode = 0;
    const TXRGroup* Group() const { return m_group; }

private:
    TXRGroup* m_group = nullptr;
};

class TXRBandEditModel {
public:
    TXRBandEditModel(TXRInfo& info, TXRGroup& group, TXRTotalLine& line, const TTblInfo* source, bool viewOnly);
    ~TXRBandEditModel();

    TXRInfo& Info;
    TXRGroup& Group;
    TXRTotalLine& Line;
    TXRTotalLine WorkLine;
    const TTblInfo* Source;
    bool ViewOnly;
    int PageIndex = 0;
    bool Changed = false;
    bool Loaded = false;
    TXRTotalItem* Current = nullptr;
    // The report's columns in tree order and the item occupying each.
    std::vector<TXRColumn*> Columns;
    std::vector<TXRTotalItem*> Occupant;

    // The working copy made from the line, the columns bound.
    void ShowLine();
    bool IsFooter() const { return Line.BandKind == 1; }
    QString Caption() const;
    TXRLineInput LineSettings() const;
    void MarkChanged();

    void FillColumns();
    void BindItemColumns();
    int ColumnIndex(const QString& name) const;
    int FirstIndex(const TXRTotalItem* item) const;
    int LastIndex(const TXRTotalItem* item) const;
    bool AnyColumnOccupied(int first, int last) const;
    void MarkColumns(int first, int last, TXRTotalItem* item);

    // The column buttons after a click on column n: "Присоединить",
    // "Освободить", "Добавить итог по колонке", "Вставить текстовый элемент".
    struct ColumnButtons {
        bool Attach = false;
        bool Release = false;
        bool Total = false;
        bool Text = false;
    };
    ColumnButtons ColumnClick(int n) const;
    // Column n joined to or released from the current item's span; false
    // (a beep) when that would overlap another item.
    bool ToggleColumn(int n, ColumnButtons* buttons = nullptr);

    TXRTotalItemInput ShowItem(const TXRTotalItem& item) const;
    // The shown item stored after its checks; true without a current item.
    TXRPageStore StoreItem(const TXRTotalItemInput& input);
    TXRPageStore StoreLine(const TXRLineInput& line, const TXRTotalItemInput* item);
    // Cancel: true when the window may close (nothing changed, stored, or
    // the changes given up).
    bool AskSave(const TXRLineInput& line, const TXRTotalItemInput* item, TXRPageStore* refusal = nullptr);

    // "Новый": appended, unchanged.
    TXRTotalItem* NewItem();
    // The item removed; the one to select next.
    TXRTotalItem* DeleteItem(TXRTotalItem* item, bool ask, bool* deleted = nullptr);
    // "Добавить итог по колонке" on column n.
    TXRTotalItem* CreateTotalByColumn(int n);
    // "Вставить текстовый элемент" on column n, before the text is asked.
    TXRTotalItem* CreateTextByColumn(int n);
    // The typed text made the item's formula literal; a text holding both
    // kinds of quote is refused with a box.
    bool SetItemText(TXRTotalItem* item, const QString& text);
    static QString TextItemName(const QString& text);
};
