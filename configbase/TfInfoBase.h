#pragma once
// The data of one table-form description as the configuration base keeps it:
// the form's settings, its columns, tool buttons, group trees and calendar.
// The full description of the table-form subsystem derives from TTfInfoBase.
//
// Stored form, under the parent part, a part named by the alias:
//   "PROPERTY"  the form's settings and the first group tree
//   "TREES"     the further trees, collections "1", "2", ...
//   "COLUMNS"   one collection per column, named by the column key
//   "TOOLBAR"   one collection per tool button, named by its identifier
// What a user changes in the window is kept apart, per user, in CONFIG.DAT.
#include "configbase/StoredImageKey.h"
#include "configbase/TblInfoBase.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class TXColumn;        // a grid column of the grid controls
class TLayoutCondGroup;
class TLayoutGrid;

class TCalendarInfo {
public:
    QString DateField;
    int32_t CalendarSetting = 0;
    bool CalendarShown = true;
};

// Taken from the slab like table fields: a load of the form catalogue reads
// them all at once and they go together.
class TTfColumn : public TSlabAllocated {
public:
    // Texts and numbers apart, as in a table field: flags between texts
    // would each cost a word of padding.
    QString Caption;
    QString FieldName;
    QString Formula;
    QString LookupTable;
    QString KeyFields;
    QString LookupKeyFields;
    QString LookupResultField;
    QString HyperlinkForm;
    QString RangeFrom;
    QString RangeTo;
    QString RangeMessage;
    QString VerifyExpr;
    QString VerifyMessage;
    QString UniqueMessage;
    QString Title;
    QString DisplayFormat;
    QString NullFormat;
    QString NegativeFormat;
    QString EditFormat;
    QString LookupForm;
    QString LookupField;
    QString LookupRestrict;
    QString LookupFilter;
    QString LookupMessage;
    QString LookupCaption;
    QString LookupServerFilter;
    QString CalcName;
    TImportedLookups ImportedLookups;
    int32_t ResultLength = 0;
    int32_t Width = 0;
    int32_t LookupGroup = 0;
    uint8_t ColumnKind = 0; // 0 table field, 1 calculated, 2 calculated by a table, 3 decoding of a field
    uint8_t ResultType = 0;
    uint8_t UniqueCheck = 0;
    uint8_t Alignment = 0;
    uint8_t TitleAlignment = 2;
    uint8_t LookupSource = 0;
    uint8_t LookupLink = 0;
    uint8_t LookupPrefix = 0;
    uint8_t LookupRestrictCheck = 0;
    uint8_t LookupFilterCheck = 0;
    uint8_t LookupServerFilterCheck = 0;
    uint8_t LookupHideEdit = 0;
    bool ReadOnly = false;
    bool HyperlinkToCard = false;
    bool RangeCheck = false;
    bool VerifyCheck = false;
    bool UniqueTrim = false;
    bool LookupVisible = false;
    bool HiddenInEdit = false;
    bool LongTextAsHint = false;
    bool LookupAutoFill = false;
    bool LookupEvent = false;
    bool ChangeEvent = false;
    bool ValidateEvent = false;
    bool CalcEvent = false;
    bool ProcLookupEvent = false;
    bool ProcChangeEvent = false;
    bool ProcValidateEvent = false;
    bool ProcHyperlinkEvent = false;

    // Not stored in the description.
    int32_t LayoutPosition = -1;    // the user's layout, kept in CONFIG.DAT
    int32_t LayoutWidth = -1;
    int32_t LayoutHidden = -1;
    TXColumn* GridColumn = nullptr; // bound while the form is shown
    // The key of the stored collection, when read with keepRaw: a column
    // image is only ever compared.
    TStoredImageKey RawData;

    TTfColumn() = default;
    virtual ~TTfColumn() = default;
    TTfColumn(const TTfColumn&) = delete;
    TTfColumn& operator=(const TTfColumn&) = delete;

    void Assign(const TTfColumn& other);
    // CalcName, or "X_CALC" and n when it is empty.
    QString GetCalcName(int n) const;
    // FieldName, or for a column of another kind than 0 without one, its calculated name.
    QString GetColumnName(int n) const;

    void Read(TCfgProps& props, const QString& key);
    void Write(TCfgProps& props) const;
    // The stored collection of a column (its key is the collection's name).
    static const TCfgRecordTable<TTfColumn>& Props();
};

class TTfColumns : public TCfgItems<TTfColumn> {
public:
    // The key under which each column is stored, in column order: a
    // table-field column by its field, a calculated one by its calculated
    // name, a decoding one as "DICT" + number + "_" + field.
    QStringList Keys() const;
};

class TTfToolItem {
public:
    QString ButtonId;
    QString Hint;
    bool Hidden = false;
    QString Action;
    QString DetailForm;
    QString MasterKey;
    QString DetailKey;
    QString DetailCaption;
    bool DetailReadOnly = false;
    bool InheritReadOnly = false;
    bool HideWhenReadOnly = false;
    QByteArray Glyph;
    int32_t GlyphCount = 1;
    int32_t Origin = 2; // 0 from the table type, 1 from the type and changed, 2 the form's own
    bool LocalMenu = false;
    uint16_t HotKey = 0;
    QByteArray RawData;

    TTfToolItem() = default;
    virtual ~TTfToolItem() = default;
    TTfToolItem(const TTfToolItem&) = delete;
    TTfToolItem& operator=(const TTfToolItem&) = delete;

    void Assign(const TTfToolItem& other);
    void Read(TCfgProps& props);
    void Write(TCfgProps& props) const;
    static const TCfgRecordTable<TTfToolItem>& Props();
};

class TTfToolBar : public TCfgItems<TTfToolItem> {
public:
    // The button whose identifier equals the text whatever the letter case.
    TTfToolItem* FindItem(const QString& id) const;
    // Appends a copy of every button of the other bar whose identifier this
    // one lacks; returns the other's count.
    int Merge(const TTfToolBar& other);
    // One collection per button under the part (also the table types' "TFTOOLBAR").
    void ReadFromPart(TCustomConfigBase& base, int part, bool keepRaw = false);
    void WriteToPart(TCustomConfigBase& base, int part) const;
};

class TTreeInfoItems;

class TTreeInfoItem {
public:
    bool Off = false;
    QString TreeName;
    QString LayoutText; // kept with the user's layout in CONFIG.DAT
    uint8_t Mode = 1;   // 0 no grouping, 1 groups in the table itself, 2 groups in a table of their own
    QString CodeField;
    QString GroupRefField;
    QString NameField;
    QString AllGroupsCaption = QStringLiteral("Все группы");
    QString ByGroupsCaption = QStringLiteral("По группам");
    int32_t StartGroup = 0;
    bool GroupingMode = false;
    bool CodeFilter = false;
    QString TopGroupCode;
    QString ExtCondition;
    QString GroupFlagField;
    QString FullPathField;
    QString DupCodeMessage;
    QString GroupMessage;
    bool UpdatePath = false;
    QString GroupTable;
    QString GroupCodeFields;
    QString KindField;
    uint8_t FilterMode = 0;
    // Editing and dragging of groups allowed; the editor's boxes show the
    // opposites ("Запрет ...").
    bool AllowAddEdit = false;
    bool AllowMove = true;

    TTreeInfoItem() = default;
    virtual ~TTreeInfoItem() = default;
    TTreeInfoItem(const TTreeInfoItem&) = delete;
    TTreeInfoItem& operator=(const TTreeInfoItem&) = delete;

    bool GetDefaultNormal() const { return m_defaultNormal; }
    bool GetDefaultLookup() const { return m_defaultLookup; }
    // Setting a default clears the same mark on every other tree of the collection.
    void SetDefaultNormal(bool value);
    void SetDefaultLookup(bool value);

    void Assign(const TTreeInfoItem& other);
    void Read(TCfgProps& props);
    void Write(TCfgProps& props) const;
    static const TCfgRecordTable<TTreeInfoItem>& Props();

private:
    friend class TTreeInfoItems;
    TTreeInfoItems* m_owner = nullptr;
    bool m_defaultNormal = false;
    bool m_defaultLookup = false;
};

class TTreeInfoItems : public TCfgItems<TTreeInfoItem> {
public:
    TTreeInfoItem* GetDefaultTree() const;
    TTreeInfoItem* GetDefaultLookupTree() const;

protected:
    void ItemAdded(TTreeInfoItem* item) override { item->m_owner = this; }
};

// How a table-form description is read.
struct TTfReadOptions {
    bool KeepRaw = false; // keep each column's and button's stored bytes
};

class TTfInfoBase {
public:
    TTreeInfoItem* CurrentTree = nullptr;
    uint8_t Modified = 1;
    uint8_t WindowState = 0;
    int32_t ChildLeft = -1, ChildTop = -1, ChildWidth = -1, ChildHeight = -1;
    int32_t FormLeft = -1, FormTop = -1, FormWidth = -1, FormHeight = -1;
    int32_t LookupLeft = -1, LookupTop = -1, LookupWidth = -1, LookupHeight = -1;
    int32_t TreePanelWidth = -1;
    int32_t DetailPanelHeight = -1;
    int32_t CalendarPageShown = 0;
    // The user's number of frozen columns; -1 when it is the description's own.
    int32_t SavedFixedColumns = -1;
    QString Alias;
    QString Caption;
    QString TblAlias;
    uint8_t CanLookup = 0;
    bool LoadAllFields = true;
    bool FilterAllColumns = false;
    int32_t FixedColumns = 0;
    QString ScreenForms;
    QString PrintForms;
    QString ReportTemplates;
    QString HelpId;
    bool TotalsByLoop = false;
    TTfColumns Columns;
    TTfToolBar ToolBar;
    TTreeInfoItems Trees;
    QString DetailForm;
    QString DetailMasterFields;
    QString DetailKeyFields;
    QString DetailCaption;
    QString MemoField;
    QString MemoCaption;
    QString ChangedBy;
    QString ChangedAt;
    TCalendarInfo Calendar;
    bool LookupCompat = true;
    int32_t ExcelAccess = 0;
    int32_t DbfAccess = 0;
    QString ExcelAccessList;
    QString DbfAccessList;
    int32_t CsvAccess = 0;
    QString CsvAccessList;
    int32_t FilterFlags = 0;

    TTfInfoBase() = default;
    virtual ~TTfInfoBase() = default;
    TTfInfoBase(const TTfInfoBase&) = delete;
    TTfInfoBase& operator=(const TTfInfoBase&) = delete;

    void Assign(const TTfInfoBase& other);

    // Columns of a kind other than 0 answer to their calculated names,
    // counted from 1 among them; the others to their field names.
    TTfColumn* FindColumn(const QString& name) const;
    TTfColumn* FindColumnByField(const TXColumn* gridColumn) const;
    // The key under which each column is stored, in column order.
    QStringList ColumnKeys() const;

    void SetCurrentTree(TTreeInfoItem* tree) { CurrentTree = tree; }
    TTreeInfoItem* GetCurrentTree() const { return CurrentTree; }
    // The tree the tree settings act on: the current one, else the default one.
    TTreeInfoItem* GetSelectedTree() const;

    int GetTreeMode() const;
    void SetTreeMode(int value);
    QString GetDefaultGroup() const;
    void SetDefaultGroup(const QString& value);
#define TF_TREE_SETTING(Type, Name) \
    Type GetTree##Name() const;     \
    void SetTree##Name(Type value);
    TF_TREE_SETTING(QString, CodeField)
    TF_TREE_SETTING(QString, GroupRefField)
    TF_TREE_SETTING(QString, NameField)
    TF_TREE_SETTING(QString, AllGroupsCaption)
    TF_TREE_SETTING(QString, ByGroupsCaption)
    TF_TREE_SETTING(int32_t, StartGroup)
    TF_TREE_SETTING(bool, GroupingMode)
    TF_TREE_SETTING(bool, CodeFilter)
    TF_TREE_SETTING(QString, TopGroupCode)
    TF_TREE_SETTING(QString, ExtCondition)
    TF_TREE_SETTING(QString, GroupFlagField)
    TF_TREE_SETTING(QString, FullPathField)
    TF_TREE_SETTING(QString, DupCodeMessage)
    TF_TREE_SETTING(QString, GroupMessage)
    TF_TREE_SETTING(bool, UpdatePath)
    TF_TREE_SETTING(QString, GroupTable)
    TF_TREE_SETTING(QString, GroupCodeFields)
    TF_TREE_SETTING(QString, KindField)
    TF_TREE_SETTING(uint8_t, FilterMode)
    TF_TREE_SETTING(bool, AllowAddEdit)
    TF_TREE_SETTING(bool, AllowMove)
#undef TF_TREE_SETTING

    // Reads the base part of the description stored under the part named by
    // the alias below parentPart; false when that part or "PROPERTY" is absent.
    bool ReadFromBase(TCustomConfigBase& base, int parentPart, const QString& alias,
                      const TTfReadOptions& options = {});
    // Writes it under the part named by Alias; "TREES", "COLUMNS" and
    // "TOOLBAR" are written anew in list order.
    void WriteToBase(TCustomConfigBase& base, int parentPart);

    // The user's layout of the form's window, kept in CONFIG.DAT (TfLayout.cpp).
    // Loading fills the description, the filter group and the colouring
    // groups; an embedded form passes the two keys of its place.
    static void LoadGridLayout(TTfInfoBase& info, TLayoutCondGroup* filter,
                               std::array<std::unique_ptr<TLayoutCondGroup>, 16>* colors,
                               const QString& firstKey = QString(), const QString& secondKey = QString());
    static void SaveGridLayout(TTfInfoBase& info, TLayoutGrid& grid, const QString& firstKey = QString(),
                               const QString& secondKey = QString());

    // The "PROPERTY" collection around the first group tree it holds.
    static const TCfgRecordTable<TTfInfoBase>& PropsBeforeTrees();
    static const TCfgRecordTable<TTfInfoBase>& PropsAfterTrees();

protected:
    // What is read and written inside the description's part: the
    // "PROPERTY" collection (settings, trees, settings) and then the item
    // parts. A fuller description puts its own members in between.
    virtual void ReadProperties(TCustomConfigBase& base, int part, TCfgProps& props, const TTfReadOptions& options);
    virtual void WriteProperties(TCustomConfigBase& base, int part, TCfgProps& props);
    virtual void ReadItemParts(TCustomConfigBase& base, int part, const TTfReadOptions& options);
    virtual void WriteItemParts(TCustomConfigBase& base, int part);

    void ReadTrees(TCustomConfigBase& base, int part, TCfgProps& props);
    void WriteTrees(TCustomConfigBase& base, int part, TCfgProps& props) const;
};

// The column and tool-button parts under a parent part, one collection per
// item: the table-form descriptions keep them as "COLUMNS" and "TOOLBAR",
// the query descriptions and the table types under names of their own.
// Reading clears the collection first; writing rewrites the part.
// Column images are kept as keys, Latin letters folded or as they are.
void ReadTfColumns(TTfColumns& columns, TCustomConfigBase& base, int parentPart, bool keepRaw,
                   const QString& partName, TStoredImageKey::TLetters letters);
void WriteTfColumns(const TTfColumns& columns, TCustomConfigBase& base, int parentPart, const QString& partName);
void ReadTfToolBar(TTfToolBar& buttons, TCustomConfigBase& base, int parentPart, bool keepRaw,
                   const QString& partName);
void WriteTfToolBar(const TTfToolBar& buttons, TCustomConfigBase& base, int parentPart, const QString& partName);

// The base record of table-type descriptions: ten texts, of which the
// table-type catalogue stores 1 to 4, 9 and 10 in one collection per type.
class TTTypeInfoBase {
public:
    std::array<QString, 10> Texts; // Texts[0] is text 1, the type's name

    TTTypeInfoBase() = default;
    virtual ~TTTypeInfoBase() = default;

    void Read(TCfgProps& props);
    void Write(TCfgProps& props) const;
};
