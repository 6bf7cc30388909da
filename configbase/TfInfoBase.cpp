#include "configbase/TfInfoBase.h"

namespace {

const QString kNoTreeName = QStringLiteral("<нет наименования>");

void RequireHandle(int handle, const QString& what, const QString& name)
{
    if (handle < 0)
        throw EConfigBase(QStringLiteral("Не удалось создать ") + what + QStringLiteral(" '") + name
                          + QLatin1Char('\''));
}

} // namespace

// ---------------------------------------------------------------------------
// Columns

void TTfColumn::Assign(const TTfColumn& other)
{
    if (&other == this)
        return;
    Caption = other.Caption;
    ColumnKind = other.ColumnKind;
    FieldName = other.FieldName;
    ReadOnly = other.ReadOnly;
    Formula = other.Formula;
    ResultLength = other.ResultLength;
    ResultType = other.ResultType;
    LookupTable = other.LookupTable;
    KeyFields = other.KeyFields;
    LookupKeyFields = other.LookupKeyFields;
    LookupResultField = other.LookupResultField;
    HyperlinkForm = other.HyperlinkForm;
    HyperlinkToCard = other.HyperlinkToCard;
    RangeCheck = other.RangeCheck;
    RangeFrom = other.RangeFrom;
    RangeTo = other.RangeTo;
    RangeMessage = other.RangeMessage;
    VerifyCheck = other.VerifyCheck;
    VerifyExpr = other.VerifyExpr;
    VerifyMessage = other.VerifyMessage;
    UniqueCheck = other.UniqueCheck;
    UniqueMessage = other.UniqueMessage;
    UniqueTrim = other.UniqueTrim;
    Width = other.Width;
    Alignment = other.Alignment;
    Title = other.Title;
    TitleAlignment = other.TitleAlignment;
    LookupVisible = other.LookupVisible;
    HiddenInEdit = other.HiddenInEdit;
    LongTextAsHint = other.LongTextAsHint;
    DisplayFormat = other.DisplayFormat;
    NullFormat = other.NullFormat;
    NegativeFormat = other.NegativeFormat;
    EditFormat = other.EditFormat;
    LookupSource = other.LookupSource;
    LookupLink = other.LookupLink;
    LookupForm = other.LookupForm;
    LookupField = other.LookupField;
    LookupGroup = other.LookupGroup;
    LookupAutoFill = other.LookupAutoFill;
    LookupRestrict = other.LookupRestrict;
    LookupPrefix = other.LookupPrefix;
    LookupFilter = other.LookupFilter;
    LookupMessage = other.LookupMessage;
    LookupCaption = other.LookupCaption;
    LookupRestrictCheck = other.LookupRestrictCheck;
    LookupFilterCheck = other.LookupFilterCheck;
    LookupServerFilter = other.LookupServerFilter;
    LookupServerFilterCheck = other.LookupServerFilterCheck;
    LookupHideEdit = other.LookupHideEdit;
    ImportedLookups.Assign(other.ImportedLookups);
    LookupEvent = other.LookupEvent;
    ChangeEvent = other.ChangeEvent;
    ValidateEvent = other.ValidateEvent;
    CalcEvent = other.CalcEvent;
    ProcLookupEvent = other.ProcLookupEvent;
    ProcChangeEvent = other.ProcChangeEvent;
    ProcValidateEvent = other.ProcValidateEvent;
    ProcHyperlinkEvent = other.ProcHyperlinkEvent;
    CalcName = other.CalcName;
}

QString TTfColumn::GetCalcName(int n) const
{
    return CalcName.isEmpty() ? QStringLiteral("X_CALC") + QString::number(n) : CalcName;
}

QString TTfColumn::GetColumnName(int n) const
{
    if (ColumnKind != 0 && FieldName.trimmed().isEmpty())
        return GetCalcName(n);
    return FieldName;
}

void TTfColumn::Read(TCfgProps& p, const QString& key)
{
    p.Str(1, Caption);
    p.ShortByte(2, UniqueCheck);
    p.ShortByte(103, ColumnKind);
    p.Str(104, Formula);
    p.ShortByte(106, ResultType);
    p.Long(107, ResultLength);
    p.ShortBool(105, ReadOnly);
    p.Str(111, LookupTable);
    p.Str(112, KeyFields);
    p.Str(113, LookupKeyFields);
    p.Str(114, LookupResultField);

    switch (ColumnKind) {
    case 0: FieldName = key; break;
    case 3: {
        const qsizetype bar = key.indexOf(QLatin1Char('_'));
        FieldName = bar >= 0 ? key.mid(bar + 1) : QString();
        ReadOnly = !ReadOnly;
        break;
    }
    default: FieldName.clear(); break;
    }

    // The older single check setting overrides the two flags unless it is
    // the "not used" mark 255.
    int16_t check = 0;
    p.Short(201, check);
    p.Str(205, VerifyMessage);
    p.Str(206, RangeMessage);
    p.Str(207, UniqueMessage);
    p.Bool(210, UniqueTrim);
    p.Bool(208, RangeCheck);
    p.Bool(209, VerifyCheck);
    if (static_cast<uint8_t>(check) != 255) {
        RangeCheck = check == 1;
        VerifyCheck = check == 2;
    }
    p.Str(202, RangeFrom);
    p.Str(203, RangeTo);
    p.Str(204, VerifyExpr);
    p.Long(3, Width);
    p.ShortByte(4, Alignment);
    p.Str(5, Title);
    p.ShortByte(6, TitleAlignment);
    p.Bool(7, LookupVisible);
    p.Bool(15, HiddenInEdit);
    p.Str(308, DisplayFormat);
    p.Str(309, NullFormat);
    p.Str(310, NegativeFormat);
    p.Str(311, EditFormat);
    p.Bool(312, LongTextAsHint);
    p.ShortByte(8, LookupLink);
    p.ShortByte(17, LookupSource);
    p.Str(9, LookupForm);
    p.Str(10, LookupField);
    p.Long(11, LookupGroup);
    p.Bool(14, LookupAutoFill);
    p.Str(12, LookupRestrict);
    p.ShortByte(13, LookupPrefix);
    p.Str(16, LookupFilter);
    p.Str(42, LookupMessage);
    p.Str(18, LookupCaption);
    p.ShortByte(40, LookupRestrictCheck);
    p.ShortByte(41, LookupFilterCheck);
    p.Str(43, LookupServerFilter);
    p.ShortByte(44, LookupServerFilterCheck);
    p.ShortByte(45, LookupHideEdit);
    p.Bool(501, LookupEvent);
    p.Bool(502, ChangeEvent);
    p.Bool(503, ValidateEvent);
    p.Bool(505, CalcEvent);
    p.Str(504, CalcName);
    p.Bool(506, ProcLookupEvent);
    p.Bool(507, ProcChangeEvent);
    p.Bool(508, ProcValidateEvent);
    p.Bool(509, ProcHyperlinkEvent);
    p.Bool(510, HyperlinkToCard);
    p.Str(511, HyperlinkForm);
    ImportedLookups.Read(p);
}

void TTfColumn::Write(TCfgProps& p) const
{
    p.WStr(1, Caption);
    p.WShort(2, UniqueCheck);
    p.WShort(103, ColumnKind);
    p.WStr(104, Formula);
    p.WShort(106, ResultType);
    p.WLong(107, ResultLength);
    p.WShort(105, (ColumnKind == 3 ? !ReadOnly : ReadOnly) ? 1 : 0);
    p.WStr(111, LookupTable);
    p.WStr(112, KeyFields);
    p.WStr(113, LookupKeyFields);
    p.WStr(114, LookupResultField);
    p.WShort(201, -1); // 65535: the two flags below are in force
    p.WStr(202, RangeFrom);
    p.WStr(203, RangeTo);
    p.WStr(204, VerifyExpr);
    p.WStr(205, VerifyMessage);
    p.WStr(206, RangeMessage);
    p.WStr(207, UniqueMessage);
    p.WBool(208, RangeCheck);
    p.WBool(210, UniqueTrim);
    p.WBool(209, VerifyCheck);
    p.WLong(3, Width);
    p.WShort(4, Alignment);
    p.WStr(5, Title);
    p.WShort(6, TitleAlignment);
    p.WBool(7, LookupVisible);
    p.WBool(15, HiddenInEdit);
    p.WStr(308, DisplayFormat);
    p.WStr(309, NullFormat);
    p.WStr(310, NegativeFormat);
    p.WStr(311, EditFormat);
    p.WBool(312, LongTextAsHint);
    p.WShort(17, LookupSource);
    p.WShort(8, LookupLink);
    p.WStr(9, LookupForm);
    p.WStr(10, LookupField);
    p.WLong(11, LookupGroup);
    p.WBool(14, LookupAutoFill);
    p.WStr(12, LookupRestrict);
    p.WShort(13, LookupPrefix);
    p.WStr(16, LookupFilter);
    p.WStr(42, LookupMessage);
    p.WStr(18, LookupCaption);
    p.WShort(40, LookupRestrictCheck);
    p.WShort(41, LookupFilterCheck);
    p.WStr(43, LookupServerFilter);
    p.WShort(44, LookupServerFilterCheck);
    p.WShort(45, LookupHideEdit);
    p.WBool(501, LookupEvent);
    p.WBool(502, ChangeEvent);
    p.WBool(503, ValidateEvent);
    p.WBool(505, CalcEvent);
    p.WStr(504, CalcName);
    p.WBool(506, ProcLookupEvent);
    p.WBool(507, ProcChangeEvent);
    p.WBool(508, ProcValidateEvent);
    p.WBool(509, ProcHyperlinkEvent);
    p.WBool(510, HyperlinkToCard);
    p.WStr(511, HyperlinkForm);
    ImportedLookups.Write(p);
}

// ---------------------------------------------------------------------------
// Tool buttons

void TTfToolItem::Assign(const TTfToolItem& other)
{
    if (&other == this)
        return;
    ButtonId = other.ButtonId;
    Hint = other.Hint;
    Hidden = other.Hidden;
    Action = other.Action;
    DetailForm = other.DetailForm;
    MasterKey = other.MasterKey;
    DetailKey = other.DetailKey;
    DetailCaption = other.DetailCaption;
    DetailReadOnly = other.DetailReadOnly;
    InheritReadOnly = other.InheritReadOnly;
    HideWhenReadOnly = other.HideWhenReadOnly;
    Glyph = other.Glyph;
    GlyphCount = other.GlyphCount;
    Origin = other.Origin;
    LocalMenu = other.LocalMenu;
    HotKey = other.HotKey;
}

void TTfToolItem::Read(TCfgProps& p)
{
    p.Str(10, Hint);
    p.Bool(20, Hidden);
    p.Str(50, Action);
    p.Str(54, DetailForm);
    p.Str(55, MasterKey);
    p.Str(56, DetailKey);
    p.Str(57, DetailCaption);
    p.Bool(58, DetailReadOnly);
    QByteArray glyph;
    if (p.Binary(30, glyph) && !glyph.isEmpty())
        Glyph = glyph;
    p.Long(40, GlyphCount);
    if (!p.Long(51, Origin))
        Origin = 2;
    if (!p.Bool(52, LocalMenu))
        LocalMenu = false;
    p.ShortWord(53, HotKey);
    p.Bool(59, InheritReadOnly);
    p.Bool(70, HideWhenReadOnly);
}

void TTfToolItem::Write(TCfgProps& p) const
{
    // A button taken from the table type keeps only its own settings: the
    // full description fills the rest from the type when it is read.
    const bool fromType = Origin == 0;
    p.WLong(51, Origin);
    p.WStr(10, fromType ? QString() : Hint);
    p.WBool(20, Hidden);
    p.WStr(50, fromType ? QString() : Action);
    p.WStr(54, fromType ? QString() : DetailForm);
    p.WStr(55, fromType ? QString() : MasterKey);
    p.WStr(56, fromType ? QString() : DetailKey);
    p.WStr(57, fromType ? QString() : DetailCaption);
    if (fromType)
        p.WStr(58, QString());
    else
        p.WBool(58, DetailReadOnly);
    p.WBinary(30, fromType ? QByteArray() : Glyph);
    p.WLong(40, GlyphCount);
    p.WBool(52, LocalMenu);
    p.WShort(53, static_cast<int16_t>(HotKey));
    p.WBool(59, InheritReadOnly);
    p.WBool(70, HideWhenReadOnly);
}

TTfToolItem* TTfToolBar::FindItem(const QString& id) const
{
    for (const auto& item : m_items)
        if (QString::compare(item->ButtonId, id, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

int TTfToolBar::Merge(const TTfToolBar& other)
{
    if (&other == this)
        return Count();
    for (const auto& item : other.m_items)
        if (!FindItem(item->ButtonId))
            Add()->Assign(*item);
    return other.Count();
}

void TTfToolBar::ReadFromPart(TCustomConfigBase& base, int part, bool keepRaw)
{
    Clear();
    for (const QString& name : ListChildren(base, part, true)) {
        TCfgHandle coll(base, base.OpenCollection(part, name, false), true);
        if (!coll.IsValid())
            continue;
        TCfgProps p(base, coll.Get());
        TTfToolItem* item = Add();
        item->ButtonId = name;
        item->Read(p);
        if (keepRaw)
            item->RawData = ReadRawCollection(base, coll.Get());
    }
}

void TTfToolBar::WriteToPart(TCustomConfigBase& base, int part) const
{
    for (const auto& item : m_items) {
        TCfgHandle coll(base, base.OpenCollection(part, item->ButtonId, true), true);
        RequireHandle(coll.Get(), QStringLiteral("коллекцию"), item->ButtonId);
        TCfgProps p(base, coll.Get());
        item->Write(p);
    }
}

// ---------------------------------------------------------------------------
// Trees

void TTreeInfoItem::SetDefaultNormal(bool value)
{
    m_defaultNormal = value;
    if (value && m_owner)
        for (const auto& other : *m_owner)
            if (other.get() != this)
                other->m_defaultNormal = false;
}

void TTreeInfoItem::SetDefaultLookup(bool value)
{
    m_defaultLookup = value;
    if (value && m_owner)
        for (const auto& other : *m_owner)
            if (other.get() != this)
                other->m_defaultLookup = false;
}

void TTreeInfoItem::Assign(const TTreeInfoItem& other)
{
    if (&other == this)
        return;
    SetDefaultNormal(other.m_defaultNormal);
    SetDefaultLookup(other.m_defaultLookup);
    Off = other.Off;
    TreeName = other.TreeName;
    Mode = other.Mode;
    CodeField = other.CodeField;
    GroupRefField = other.GroupRefField;
    NameField = other.NameField;
    AllGroupsCaption = other.AllGroupsCaption;
    ByGroupsCaption = other.ByGroupsCaption;
    StartGroup = other.StartGroup;
    GroupingMode = other.GroupingMode;
    CodeFilter = other.CodeFilter;
    TopGroupCode = other.TopGroupCode;
    ExtCondition = other.ExtCondition;
    GroupFlagField = other.GroupFlagField;
    FullPathField = other.FullPathField;
    DupCodeMessage = other.DupCodeMessage;
    GroupMessage = other.GroupMessage;
    UpdatePath = other.UpdatePath;
    GroupTable = other.GroupTable;
    GroupCodeFields = other.GroupCodeFields;
    KindField = other.KindField;
    FilterMode = other.FilterMode;
    NoAddEdit = other.NoAddEdit;
    NoMove = other.NoMove;
}

void TTreeInfoItem::Read(TCfgProps& p)
{
    p.Bool(87, Off);
    if (!p.ShortByte(50, Mode))
        Mode = 0;
    p.Str(84, TreeName);
    if (TreeName.isEmpty())
        TreeName = kNoTreeName;
    p.Bool(85, m_defaultNormal);
    p.Bool(86, m_defaultLookup);
    p.Str(51, CodeField);
    p.Str(52, GroupRefField);
    p.Str(53, NameField);
    p.Str(54, AllGroupsCaption);
    p.Str(55, ByGroupsCaption);
    p.Long(56, StartGroup);
    p.Bool(57, GroupingMode);
    p.Bool(91, CodeFilter);
    p.Str(58, TopGroupCode);
    p.Str(59, ExtCondition);
    p.Str(60, GroupFlagField);
    p.Str(61, FullPathField);
    p.Str(62, DupCodeMessage);
    p.Str(63, GroupMessage);
    p.Bool(64, UpdatePath);
    p.Str(70, GroupTable);
    p.Str(71, GroupCodeFields);
    p.Str(69, KindField);
    if (!p.ShortByte(72, FilterMode))
        FilterMode = 0;
    p.Bool(73, NoAddEdit);
    p.Bool(74, NoMove);
}

void TTreeInfoItem::Write(TCfgProps& p) const
{
    p.WBool(87, Off);
    p.WShort(50, Mode);
    p.WStr(84, TreeName.trimmed());
    p.WBool(85, m_defaultNormal);
    p.WBool(86, m_defaultLookup);
    p.WStr(51, CodeField);
    p.WStr(52, GroupRefField);
    p.WStr(53, NameField);
    p.WStr(54, AllGroupsCaption);
    p.WStr(55, ByGroupsCaption);
    p.WLong(56, StartGroup);
    p.WBool(57, GroupingMode);
    p.WBool(91, CodeFilter);
    p.WStr(58, TopGroupCode);
    p.WStr(59, ExtCondition);
    p.WStr(60, GroupFlagField);
    p.WStr(61, FullPathField);
    p.WStr(62, DupCodeMessage);
    p.WStr(63, GroupMessage);
    p.WBool(64, UpdatePath);
    p.WStr(70, GroupTable);
    p.WStr(71, GroupCodeFields);
    p.WStr(69, KindField);
    p.WShort(72, FilterMode);
    p.WBool(73, NoAddEdit);
    p.WBool(74, NoMove);
}

TTreeInfoItem* TTreeInfoItems::GetDefaultTree() const
{
    for (const auto& tree : m_items)
        if (tree->GetDefaultNormal())
            return tree.get();
    for (const auto& tree : m_items)
        if (!tree->Off && tree->Mode != 0)
            return tree.get();
    return nullptr;
}

TTreeInfoItem* TTreeInfoItems::GetDefaultLookupTree() const
{
    for (const auto& tree : m_items)
        if (tree->GetDefaultLookup())
            return tree.get();
    for (const auto& tree : m_items)
        if (!tree->Off && tree->Mode != 0)
            return tree.get();
    return nullptr;
}

// ---------------------------------------------------------------------------
// The description

void TTfInfoBase::Assign(const TTfInfoBase& other)
{
    if (&other == this)
        return;
    Modified = other.Modified;
    Alias = other.Alias;
    Caption = other.Caption;
    TblAlias = other.TblAlias;
    CanLookup = other.CanLookup;
    LoadFormFieldsOnly = other.LoadFormFieldsOnly;
    FilterAllColumns = other.FilterAllColumns;
    FixedColumns = other.FixedColumns;
    ScreenForms = other.ScreenForms;
    PrintForms = other.PrintForms;
    ReportTemplates = other.ReportTemplates;
    HelpId = other.HelpId;
    TotalsByLoop = other.TotalsByLoop;
    CurrentTree = nullptr; // it pointed into the trees about to be replaced
    Columns.Assign(other.Columns);
    ToolBar.Assign(other.ToolBar);
    Trees.Assign(other.Trees);
    DetailForm = other.DetailForm;
    DetailMasterFields = other.DetailMasterFields;
    DetailKeyFields = other.DetailKeyFields;
    DetailCaption = other.DetailCaption;
    MemoField = other.MemoField;
    MemoCaption = other.MemoCaption;
    ChangedBy = other.ChangedBy;
    ChangedAt = other.ChangedAt;
    Calendar = other.Calendar;
    LookupCompat = other.LookupCompat;
    ExcelAccess = other.ExcelAccess;
    DbfAccess = other.DbfAccess;
    ExcelAccessList = other.ExcelAccessList;
    DbfAccessList = other.DbfAccessList;
    CsvAccess = other.CsvAccess;
    CsvAccessList = other.CsvAccessList;
    FilterFlags = other.FilterFlags;
}

TTfColumn* TTfInfoBase::FindColumn(const QString& name) const
{
    int n = 0;
    for (const auto& column : Columns) {
        if (column->ColumnKind != 0) {
            ++n;
            if (column->GetCalcName(n) == name)
                return column.get();
        } else if (column->FieldName == name) {
            return column.get();
        }
    }
    return nullptr;
}

TTfColumn* TTfInfoBase::FindColumnByField(const TXColumn* gridColumn) const
{
    if (!gridColumn)
        return nullptr;
    for (const auto& column : Columns)
        if (column->GridColumn == gridColumn)
            return column.get();
    return nullptr;
}

QStringList TTfInfoBase::ColumnKeys() const
{
    QStringList keys;
    int n = 0;
    for (const auto& column : Columns) {
        switch (column->ColumnKind) {
        case 1:
        case 2:
            ++n;
            keys << column->GetCalcName(n);
            break;
        case 3:
            n += 2;
            keys << QStringLiteral("DICT") + QString::number(n) + QLatin1Char('_') + column->FieldName;
            break;
        default:
            keys << column->FieldName;
            break;
        }
    }
    return keys;
}

TTreeInfoItem* TTfInfoBase::GetSelectedTree() const
{
    return CurrentTree ? CurrentTree : Trees.GetDefaultTree();
}

int TTfInfoBase::GetTreeMode() const
{
    if (Trees.Count() == 0)
        return 0;
    const TTreeInfoItem* tree = GetSelectedTree();
    if (!tree || tree->Off)
        return 0;
    return tree->Mode;
}

void TTfInfoBase::SetTreeMode(int value)
{
    TTreeInfoItem* tree = GetSelectedTree();
    if (!tree)
        tree = Trees.Add();
    tree->Mode = static_cast<uint8_t>(value);
}

QString TTfInfoBase::GetDefaultGroup() const
{
    const TTreeInfoItem* tree = GetSelectedTree();
    return tree ? tree->LayoutText : QString();
}

void TTfInfoBase::SetDefaultGroup(const QString& value)
{
    if (TTreeInfoItem* tree = GetSelectedTree())
        tree->LayoutText = value;
}

#define TF_TREE_SETTING_IMPL(Type, Name, Member)                 \
    Type TTfInfoBase::GetTree##Name() const                      \
    {                                                            \
        static const TTreeInfoItem defaults;                     \
        const TTreeInfoItem* tree = GetSelectedTree();           \
        return tree ? tree->Member : defaults.Member;            \
    }                                                            \
    void TTfInfoBase::SetTree##Name(Type value)                  \
    {                                                            \
        if (TTreeInfoItem* tree = GetSelectedTree())             \
            tree->Member = value;                                \
    }
TF_TREE_SETTING_IMPL(QString, CodeField, CodeField)
TF_TREE_SETTING_IMPL(QString, GroupRefField, GroupRefField)
TF_TREE_SETTING_IMPL(QString, NameField, NameField)
TF_TREE_SETTING_IMPL(QString, AllGroupsCaption, AllGroupsCaption)
TF_TREE_SETTING_IMPL(QString, ByGroupsCaption, ByGroupsCaption)
TF_TREE_SETTING_IMPL(int32_t, StartGroup, StartGroup)
TF_TREE_SETTING_IMPL(bool, GroupingMode, GroupingMode)
TF_TREE_SETTING_IMPL(bool, CodeFilter, CodeFilter)
TF_TREE_SETTING_IMPL(QString, TopGroupCode, TopGroupCode)
TF_TREE_SETTING_IMPL(QString, ExtCondition, ExtCondition)
TF_TREE_SETTING_IMPL(QString, GroupFlagField, GroupFlagField)
TF_TREE_SETTING_IMPL(QString, FullPathField, FullPathField)
TF_TREE_SETTING_IMPL(QString, DupCodeMessage, DupCodeMessage)
TF_TREE_SETTING_IMPL(QString, GroupMessage, GroupMessage)
TF_TREE_SETTING_IMPL(bool, UpdatePath, UpdatePath)
TF_TREE_SETTING_IMPL(QString, GroupTable, GroupTable)
TF_TREE_SETTING_IMPL(QString, GroupCodeFields, GroupCodeFields)
TF_TREE_SETTING_IMPL(QString, KindField, KindField)
TF_TREE_SETTING_IMPL(uint8_t, FilterMode, FilterMode)
TF_TREE_SETTING_IMPL(bool, DisableAddEdit, NoAddEdit)
TF_TREE_SETTING_IMPL(bool, DisableMove, NoMove)
#undef TF_TREE_SETTING_IMPL

void TTfInfoBase::ReadTrees(TCustomConfigBase& base, int part, TCfgProps& props)
{
    CurrentTree = nullptr;
    Trees.Clear();
    int16_t mode = 0;
    if (!props.Short(50, mode) || mode == 0)
        return;
    Trees.Add()->Read(props);
    TCfgHandle trees(base, base.OpenPart(part, QStringLiteral("TREES"), false), false);
    if (!trees.IsValid())
        return;
    for (const QString& name : ListChildren(base, trees.Get(), true)) {
        TCfgHandle coll(base, base.OpenCollection(trees.Get(), name, false), true);
        if (!coll.IsValid())
            continue;
        TCfgProps p(base, coll.Get());
        Trees.Add()->Read(p);
    }
}

void TTfInfoBase::WriteTrees(TCustomConfigBase& base, int part, TCfgProps& props) const
{
    base.DeletePart(part, QStringLiteral("TREES"));
    if (Trees.Count() == 0) {
        props.WLong(50, 0);
        return;
    }
    Trees.GetItem(0)->Write(props);
    if (Trees.Count() < 2)
        return;
    TCfgHandle trees(base, base.OpenPart(part, QStringLiteral("TREES"), true), false);
    RequireHandle(trees.Get(), QStringLiteral("оглавление"), QStringLiteral("TREES"));
    for (int i = 1; i < Trees.Count(); ++i) {
        const QString name = QString::number(i);
        TCfgHandle coll(base, base.OpenCollection(trees.Get(), name, true), true);
        RequireHandle(coll.Get(), QStringLiteral("коллекцию"), name);
        TCfgProps p(base, coll.Get());
        Trees.GetItem(i)->Write(p);
    }
}

bool TTfInfoBase::ReadFromBase(TCustomConfigBase& base, int parentPart, const QString& alias,
                               const TTfReadOptions& options)
{
    Alias = alias;
    TCfgHandle part(base, base.OpenPart(parentPart, alias, false), false);
    if (!part.IsValid())
        return false;
    {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), QStringLiteral("PROPERTY"), false), true);
        if (!coll.IsValid())
            return false;
        TCfgProps p(base, coll.Get());
        p.Str(1, Caption);
        p.Str(2, TblAlias);
        p.ShortByte(3, CanLookup);
        p.ShortInt(4, FixedColumns);
        p.Str(17, ScreenForms);
        p.Str(18, PrintForms);
        p.Str(19, HelpId);
        p.Bool(20, TotalsByLoop);
        p.Str(21, ReportTemplates);
        ReadTrees(base, part.Get(), p);
        p.Str(103, ChangedBy);
        p.Str(104, ChangedAt);
        p.Bool(105, LoadFormFieldsOnly);
        p.Bool(106, FilterAllColumns);
        p.Str(110, Calendar.DateField);
        p.Bool(111, LookupCompat);
        p.Str(112, DetailForm);
        p.Str(113, DetailMasterFields);
        p.Str(114, DetailKeyFields);
        p.Str(115, DetailCaption);
        p.Str(118, MemoField);
        p.Str(119, MemoCaption);
        p.Long(137, ExcelAccess);
        p.Long(138, DbfAccess);
        p.Str(139, ExcelAccessList);
        p.Str(140, DbfAccessList);
        p.Long(141, CsvAccess);
        p.Str(142, CsvAccessList);
        p.Long(151, FilterFlags);
    }
    Columns.Clear();
    {
        TCfgHandle columns(base, base.OpenPart(part.Get(), QStringLiteral("COLUMNS"), false), false);
        if (columns.IsValid()) {
            for (const QString& name : ListChildren(base, columns.Get(), true)) {
                TCfgHandle coll(base, base.OpenCollection(columns.Get(), name, false), true);
                if (!coll.IsValid())
                    continue;
                TCfgProps p(base, coll.Get());
                TTfColumn* column = Columns.Add();
                column->Read(p, name);
                if (options.KeepRaw)
                    column->RawData = ReadRawCollection(base, coll.Get());
            }
        }
    }
    ToolBar.Clear();
    {
        TCfgHandle toolbar(base, base.OpenPart(part.Get(), QStringLiteral("TOOLBAR"), false), false);
        if (toolbar.IsValid())
            ToolBar.ReadFromPart(base, toolbar.Get(), options.KeepRaw);
    }
    Modified = 0;
    return true;
}

void TTfInfoBase::WriteToBase(TCustomConfigBase& base, int parentPart)
{
    {
        const QStringList keys = ColumnKeys();
        for (int i = 0; i < Columns.Count(); ++i)
            Columns.GetItem(i)->ImportedLookups.CheckStorable(keys[i]);
    }
    TCfgHandle part(base, base.OpenPart(parentPart, Alias, true), false);
    RequireHandle(part.Get(), QStringLiteral("оглавление"), Alias);
    {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), QStringLiteral("PROPERTY"), true), true);
        RequireHandle(coll.Get(), QStringLiteral("коллекцию"), QStringLiteral("PROPERTY"));
        TCfgProps p(base, coll.Get());
        p.WStr(1, Caption);
        p.WStr(2, TblAlias);
        p.WShort(3, CanLookup);
        p.WShort(4, static_cast<int16_t>(FixedColumns));
        p.WStr(17, ScreenForms);
        p.WStr(18, PrintForms);
        p.WStr(19, HelpId);
        p.WBool(20, TotalsByLoop);
        p.WStr(21, ReportTemplates);
        WriteTrees(base, part.Get(), p);
        p.WStr(103, ChangedBy);
        p.WStr(104, ChangedAt);
        p.WBool(105, LoadFormFieldsOnly);
        p.WBool(106, FilterAllColumns);
        p.WStr(110, Calendar.DateField);
        p.WBool(111, LookupCompat);
        p.WStr(112, DetailForm);
        p.WStr(113, DetailMasterFields);
        p.WStr(114, DetailKeyFields);
        p.WStr(115, DetailCaption);
        p.WStr(118, MemoField);
        p.WStr(119, MemoCaption);
        p.WLong(137, ExcelAccess);
        p.WLong(138, DbfAccess);
        p.WStr(139, ExcelAccessList);
        p.WStr(140, DbfAccessList);
        p.WLong(141, CsvAccess);
        p.WStr(142, CsvAccessList);
        p.WLong(151, FilterFlags);
    }
    {
        base.DeletePart(part.Get(), QStringLiteral("COLUMNS"));
        TCfgHandle columns(base, base.OpenPart(part.Get(), QStringLiteral("COLUMNS"), true), false);
        RequireHandle(columns.Get(), QStringLiteral("оглавление"), QStringLiteral("COLUMNS"));
        const QStringList keys = ColumnKeys();
        for (int i = 0; i < Columns.Count(); ++i) {
            TCfgHandle coll(base, base.OpenCollection(columns.Get(), keys[i], true), true);
            RequireHandle(coll.Get(), QStringLiteral("коллекцию"), keys[i]);
            TCfgProps p(base, coll.Get());
            Columns.GetItem(i)->Write(p);
        }
    }
    {
        base.DeletePart(part.Get(), QStringLiteral("TOOLBAR"));
        TCfgHandle toolbar(base, base.OpenPart(part.Get(), QStringLiteral("TOOLBAR"), true), false);
        RequireHandle(toolbar.Get(), QStringLiteral("оглавление"), QStringLiteral("TOOLBAR"));
        ToolBar.WriteToPart(base, toolbar.Get());
    }
    Modified = 0;
}

// ---------------------------------------------------------------------------
// Table types

void TTTypeInfoBase::Read(TCfgProps& p)
{
    p.Str(0, Texts[0]);
    p.Str(1, Texts[1]);
    p.Str(2, Texts[2]);
    p.Str(3, Texts[3]);
    p.Str(103, Texts[8]);
    p.Str(104, Texts[9]);
}

void TTTypeInfoBase::Write(TCfgProps& p) const
{
    p.WStr(0, Texts[0]);
    p.WStr(1, Texts[1]);
    p.WStr(2, Texts[2]);
    p.WStr(3, Texts[3]);
    p.WStr(103, Texts[8]);
    p.WStr(104, Texts[9]);
}
