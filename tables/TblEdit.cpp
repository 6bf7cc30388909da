/*
 * Moves table, field and index descriptions to and from the values of editing pages, checking them
 * on the way. For fields and indexes, Of fills a page input from the description and the Store
 * function runs the matching check before it writes anything back. The checks take their input by
 * reference and normalise it, so the caller sees trimmed or upper-cased names even after a
 * failure. TTblEditor holds a working copy of one table description: Load fills it, StoreTablePage
 * changes it and Save hands it to the table manager. The table page's checks are separate calls
 * that StoreTablePage does not make itself.
 */
#include "tables/TblEdit.h"

#include "common/MiscUtils.h"
#include "common/PlatformInfo.h"
#include "common/TextUtils.h"
#include "database/ServerStoredObject.h"
#include "platform/db/Database.h"
#include "tables/TblFieldTypes.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <exception>

namespace {

const QString kError = QStringLiteral("Ошибка");

TTblEditCheck FieldError(const QString& text, TTblEditControl control)
{
    return TTblEditCheck::Fail(TTblEditCheck::Error, kError, text, control);
}

// Text that is empty, not a whole number or too large for an int gives 0 without an error, so
// "12a" is stored as 0.
int WholeNumber(const QString& text)
{
    bool ok = false;
    const int value = TrimText(text).toInt(&ok);
    return ok ? value : 0;
}

bool SubtypeListed(int fieldType, int subType)
{
    // A type without a subtype table has no listed subtypes. The table itself ends at an entry
    // whose Text is null.
    const TCodeText* table = FieldSubtypeTable(fieldType);
    if (!table)
        return false;
    for (; table->Text; ++table)
        if (table->Code == subType)
            return true;
    return false;
}

// These codes are the values held in FieldType of a description, so they must not be renumbered.
constexpr int kTypeNumeric = 0;
constexpr int kTypeChar = 1;
constexpr int kTypeDate = 2;
constexpr int kTypeLogical = 3;
constexpr int kTypeSpecial = 4;
constexpr int kSubtypeGuid = 136;

} // namespace

// These strings are stored in DefaultValue itself and recognised again by exact comparison in
// DefaultKindOf. Changing a text, even its tabs, would turn stored markers into ordinary values.
QString DefaultMarker(TFieldDefaultKind kind)
{
    switch (kind) {
    case TFieldDefaultKind::Date: return QStringLiteral("\t<дата>\t");
    case TFieldDefaultKind::Author: return QStringLiteral("\t<пользователь>\t");
    case TFieldDefaultKind::Unique: return QStringLiteral("\t<уник>\t");
    // None and Value both give an empty string; StoreField relies on this to clear the stored
    // value when there is no default.
    default: return {};
    }
}

TFieldDefaultKind DefaultKindOf(const TTblField& field)
{
    // The flag decides first, so text left in DefaultValue does not count while it is off.
    if (!field.HasDefault)
        return TFieldDefaultKind::None;
    // The whole string must match: the date marker with its tabs gives Date, the same word without
    // them gives Value.
    for (auto kind : {TFieldDefaultKind::Date, TFieldDefaultKind::Author, TFieldDefaultKind::Unique})
        if (field.DefaultValue == DefaultMarker(kind))
            return kind;
    return TFieldDefaultKind::Value;
}

QString FieldTypeText(int fieldType)
{
    switch (fieldType) {
    case kTypeNumeric: return QStringLiteral("Числовой");
    case kTypeChar: return QStringLiteral("Символьный");
    case kTypeDate: return QStringLiteral("Дата");
    case kTypeLogical: return QStringLiteral("Логический");
    case kTypeSpecial: return QStringLiteral("Специальный");
    default: return {};
    }
}

// Works out the page state from type and subtype alone. Flags not set here keep the defaults of
// TFieldTypeUi. StoreField calls it too, so a change here also affects what is stored.
TFieldTypeUi ApplyFieldType(int fieldType, int subType)
{
    TFieldTypeUi ui;
    ui.LengthEnabled = fieldType != kTypeDate && fieldType != kTypeLogical;
    if (fieldType == kTypeLogical) {
        ui.DecimalsVisible = true;
        ui.DecimalsEnabled = false;
        ui.MemoVisible = false;
        ui.SubtypeEnabled = false;
    } else {
        // The memo box and the decimals share one condition, so one of them shows and the other
        // does not. Type 4 with subtype 133 shows the memo box, with 134 the decimals.
        const bool memoKind = fieldType == kTypeChar || (fieldType == kTypeSpecial && (subType == 133 || subType == 135));
        ui.MemoVisible = memoKind;
        ui.DecimalsVisible = !memoKind;
        // Decimals depend on the length as well: a date shows them disabled, because its length is
        // disabled.
        ui.DecimalsEnabled = !memoKind && ui.LengthEnabled;
        ui.SubtypeEnabled = true;
    }
    // The automatic defaults offered for each type. CheckField tests the same combinations on its
    // own, so the two have to be changed together.
    switch (fieldType) {
    case kTypeNumeric: ui.UniqueEnabled = true; break;
    case kTypeChar:
        ui.AuthorEnabled = ui.DateEnabled = ui.UniqueEnabled = true;
        ui.DateCaption = QStringLiteral("время");
        break;
    case kTypeDate: ui.DateEnabled = true; break;
    case kTypeSpecial:
        if (subType == kSubtypeGuid) {
            ui.DateEnabled = true;
            ui.DateCaption = QStringLiteral("RGUID");
        }
        break;
    default: break;
    }
    return ui;
}

TFieldPageInput TFieldPageInput::Of(const TTblField& field)
{
    TFieldPageInput in;
    in.Caption = field.Caption;
    in.Alias = field.Alias;
    in.FieldName = field.FieldName;
    in.Group = field.AccountGroup;
    in.FieldType = field.FieldType;
    in.SubType = field.SubType;
    // Numbers travel as text, so the page can hold unfinished input; StoreField turns them back
    // into numbers.
    in.LengthText = QString::number(field.Length);
    in.DecimalsText = QString::number(field.Decimals);
    in.NotNull = field.NotNull;
    in.CanBeFake = field.MayBeAbsent;
    in.Memo = field.IsMemo();
    in.Default = DefaultKindOf(field);
    // For the marker kinds DefaultText is not filled, which keeps the marker from appearing as a
    // value the user typed.
    if (in.Default == TFieldDefaultKind::Value)
        in.DefaultText = field.DefaultValue;
    in.ChangedVal = field.DefaultOnChange;
    in.LookupType = field.LookupLink;
    in.LookupGroupText = QString::number(field.LookupGroup);
    in.UniqueMode = field.UniqueCheck;
    in.UniqueMessage = field.UniqueMessage;
    in.UniqueTrim = field.UniqueTrim;
    in.HasValueList = field.HasValueList;
    in.ValueList = field.ValueList;
    in.RangeCheck = field.RangeCheck;
    in.RangeFrom = field.RangeFrom;
    in.RangeTo = field.RangeTo;
    in.RangeMessage = field.RangeMessage;
    in.VerifyCheck = field.VerifyCheck;
    in.VerifyExpr = field.VerifyExpr;
    in.VerifyMessage = field.VerifyMessage;
    in.NoRename = field.NoRename;
    in.NoRetype = field.NoRetype;
    in.NoResize = field.NoResize;
    in.NoHistory = field.NoHistory;
    return in;
}

// Stops at the first failure and names the control it concerns. The field passed as current is
// left out of the duplicate searches; with null no field is left out.
TTblEditCheck CheckField(const TTblInfoBase& info, const TTblField* current, TFieldPageInput& in)
{
    // Upper-cased before the duplicate search below, which compares exactly.
    in.FieldName = TrimText(in.FieldName).toUpper();
    if (in.FieldName.isEmpty())
        return FieldError(QStringLiteral("Не задано имя поля в таблице"), TTblEditControl::FieldName);
    if (!IsAsciiIdentifier(in.FieldName))
        return FieldError(QStringLiteral("Неверное имя поля"), TTblEditControl::FieldName);
    for (int i = 0; i < info.Fields.Count(); ++i) {
        const TTblField* other = info.Fields.GetItem(i);
        if (other != current && other->FieldName == in.FieldName)
            return FieldError(QStringLiteral("Такое имя поля уже есть"), TTblEditControl::FieldName);
    }
    in.Alias = TrimText(in.Alias);
    // A missing alias takes the field name and then goes through the same duplicate search as a
    // typed one.
    if (in.Alias.isEmpty())
        in.Alias = in.FieldName;
    if (!IsIdentifier(in.Alias))
        return FieldError(QStringLiteral("Неверный псевдоним поля"), TTblEditControl::FieldAlias);
    for (int i = 0; i < info.Fields.Count(); ++i) {
        const TTblField* other = info.Fields.GetItem(i);
        // Unlike the name, the alias keeps its case, so the comparison has to ignore it: "Total"
        // clashes with "TOTAL".
        if (other != current && other->Alias.compare(in.Alias, Qt::CaseInsensitive) == 0)
            return FieldError(QStringLiteral("Такой псевдоним поля уже есть"), TTblEditControl::FieldAlias);
    }
    // The group matters only with a lookup type set. An empty group passes and is stored as 0,
    // while "5x" is refused.
    if (in.LookupType != 0) {
        const QString group = TrimText(in.LookupGroupText);
        bool ok = true;
        if (!group.isEmpty())
            group.toInt(&ok, 10);
        if (!ok)
            return FieldError(QStringLiteral("Неверный номер группы"), TTblEditControl::LookupGroup);
    }
    // An empty value passes only when it is written on change and the field may be empty. With
    // ChangedVal and NotNull both set, the last bracket is false and the error is returned.
    if (in.Default == TFieldDefaultKind::Value && in.DefaultText.isEmpty() && !(in.ChangedVal && !in.NotNull))
        return FieldError(QStringLiteral("Не задано значение по умолчанию для текущего поля.\n\n"
                                         "Пустое значение по умолчанию можно задавать только,\n"
                                         "если оно записывается в поле при любом изменении,\n"
                                         "и только для полей, допускающих пустые значения.\n\n"
                                         "При добавлении новой записи все поля таблицы пусты\n"
                                         "и специальная настройка для их очистки не требуется"),
                          TTblEditControl::DefaultValue);
    const QString typeText = FieldTypeText(in.FieldType);
    // A GUID field accepts the Date kind although it is neither a date nor a text; ApplyFieldType
    // offers it there under its own caption.
    const bool guid = in.FieldType == kTypeSpecial && in.SubType == kSubtypeGuid;
    // An unsuitable date default is dropped silently, whereas the two kinds below are refused.
    // StoreField then sees None and switches the default off.
    if (in.Default == TFieldDefaultKind::Date && in.FieldType != kTypeDate && in.FieldType != kTypeChar && !guid)
        in.Default = TFieldDefaultKind::None;
    if (in.Default == TFieldDefaultKind::Author && in.FieldType != kTypeChar)
        return FieldError(QStringLiteral("Имя пользователя по умолчанию не может быть записано\nв поле с типом \"") +
                              typeText + QStringLiteral("\"."),
                          TTblEditControl::FieldType);
    if (in.Default == TFieldDefaultKind::Unique && in.FieldType != kTypeChar && in.FieldType != kTypeNumeric)
        return FieldError(QStringLiteral("Уникальное значение по умолчанию не может быть записано\nв поле с типом \"") +
                              typeText + QStringLiteral("\"."),
                          TTblEditControl::FieldType);
    return TTblEditCheck::Passed();
}

TTblEditCheck StoreField(const TTblInfoBase& info, TTblField& field, TFieldPageInput& in)
{
    // The field is passed as current so that it does not clash with itself. A failed check returns
    // before the first assignment, leaving the description untouched.
    TTblEditCheck check = CheckField(info, &field, in);
    if (!check.Ok)
        return check;
    field.Caption = in.Caption;
    field.Alias = in.Alias;
    field.FieldName = in.FieldName;
    field.AccountGroup = in.Group;
    field.FieldType = static_cast<uint8_t>(in.FieldType);
    // A logical field has no subtype and gets 0. For other types a subtype missing from the type's
    // table is stored as -1 cast to a byte, which is 255.
    if (in.FieldType == kTypeLogical)
        field.SubType = 0;
    else
        field.SubType = static_cast<uint8_t>(SubtypeListed(in.FieldType, in.SubType) ? in.SubType : -1);
    field.Length = WholeNumber(in.LengthText);
    field.Decimals = WholeNumber(in.DecimalsText);
    field.NotNull = in.NotNull;
    field.MayBeAbsent = in.CanBeFake;
    field.HasDefault = in.Default != TFieldDefaultKind::None;
    // Writing on change makes no sense without a default, so the flag is cleared along with it.
    field.DefaultOnChange = field.HasDefault && in.ChangedVal;
    // A typed value is stored as it is, another kind as its marker, and None as an empty string.
    field.DefaultValue = in.Default == TFieldDefaultKind::Value ? in.DefaultText : DefaultMarker(in.Default);
    const TFieldTypeUi ui = ApplyFieldType(in.FieldType, in.SubType);
    // A memo tick left over from an earlier type is dropped: after a switch from text to date
    // MemoVisible is false, whatever in.Memo says.
    field.SetMemo(ui.MemoVisible && in.Memo);
    field.UniqueCheck = static_cast<uint8_t>(in.UniqueMode);
    field.UniqueMessage = in.UniqueMessage;
    field.UniqueTrim = in.UniqueTrim;
    // A list switched on but left empty is no list.
    field.ValueList = in.ValueList;
    field.HasValueList = in.HasValueList && !in.ValueList.isEmpty();
    field.RangeCheck = in.RangeCheck;
    field.RangeFrom = in.RangeFrom;
    field.RangeTo = in.RangeTo;
    field.RangeMessage = in.RangeMessage;
    field.VerifyCheck = in.VerifyCheck;
    field.VerifyExpr = in.VerifyExpr;
    field.VerifyMessage = in.VerifyMessage;
    // Without a lookup type the group number already stored stays as it was.
    if (in.LookupType != 0)
        field.LookupGroup = WholeNumber(in.LookupGroupText);
    field.NoRename = in.NoRename;
    field.NoRetype = in.NoRetype;
    field.NoResize = in.NoResize;
    field.NoHistory = in.NoHistory;
    return check;
}

TIndexPageInput TIndexPageInput::Of(const TTblIndex& index, int serverType)
{
    TIndexPageInput in;
    in.Name = index.IndexName;
    in.Caption = index.Caption;
    in.KeyFields = index.KeyFields;
    in.IndexFile = index.IndexFile;
    // StoreIndex reads any value other than 0 back as an expression key.
    in.KeyKind = index.KeyIsExpression ? 1 : 0;
    in.Primary = index.Primary;
    // A primary index shows as unique even if its own flag is off; StoreIndex applies the same
    // rule when writing.
    in.Unique = index.Unique || index.Primary;
    in.UniqueMessage = index.UniqueMessage;
    // 255 stands for "none chosen" and counts as below the SQL types.
    in.CaseInsensitive = index.CaseInsensitive && static_cast<int8_t>(serverType) < 3;
    in.NoOpen = index.NoOpenWithout;
    return in;
}

TTblEditCheck CheckIndex(const TTblInfoBase& info, const TTblIndex* current, TIndexPageInput& in)
{
    in.Name = TrimText(in.Name);
    if (in.Name.isEmpty())
        return FieldError(QStringLiteral("Не задано имя индекса"), TTblEditControl::IndexName);
    // Stored names are compared exactly, so the new one must be upper-cased before the loop.
    in.Name = in.Name.toUpper();
    for (int i = 0; i < info.Indexes.Count(); ++i) {
        const TTblIndex* other = info.Indexes.GetItem(i);
        if (other != current && other->IndexName == in.Name)
            return FieldError(QStringLiteral("Имя индекса уже используется."), TTblEditControl::IndexName);
    }
    return TTblEditCheck::Passed();
}

TTblEditCheck StoreIndex(const TTblInfoBase& info, TTblIndex& index, TIndexPageInput& in)
{
    TTblEditCheck check = CheckIndex(info, &index, in);
    if (!check.Ok)
        return check;
    // Both checks come before the first write, so a refused index keeps its old settings. The
    // search for another primary runs only if this index is to be one.
    if (in.Primary) {
        check = CheckPrimaryIndex(info, &index);
        if (!check.Ok)
            return check;
    }
    index.IndexName = in.Name;
    index.Caption = in.Caption;
    index.IndexFile = in.IndexFile;
    index.KeyIsExpression = in.KeyKind != 0;
    index.KeyFields = in.KeyFields;
    index.Primary = in.Primary;
    index.Unique = in.Unique || in.Primary;
    index.NoOpenWithout = in.NoOpen;
    // An index that is not unique keeps the message it had, and the page's text is not taken over.
    if (index.Unique)
        index.UniqueMessage = in.UniqueMessage;
    index.CaseInsensitive = in.CaseInsensitive;
    return check;
}

TTblEditCheck CheckPrimaryIndex(const TTblInfoBase& info, const TTblIndex* current)
{
    for (int i = 0; i < info.Indexes.Count(); ++i) {
        const TTblIndex* other = info.Indexes.GetItem(i);
        // The index being edited is left out, so storing the existing primary index again passes.
        if (other != current && other->Primary)
            return TTblEditCheck::Fail(TTblEditCheck::Error, QStringLiteral("Мастер таблиц"),
                                       QStringLiteral("Уже есть первичный индекс!"), TTblEditControl::None);
    }
    return TTblEditCheck::Passed();
}

TIndexPageUi IndexPageUi(int serverType)
{
    TIndexPageUi ui;
    // Types 1 and 2 are the dBASE and FoxPro entries of FillDbmsList. Type 0 gets the case option
    // without the file and key kind, and types from 3 up get none of the three.
    const bool xbase = serverType == 1 || serverType == 2;
    ui.FileEnabled = xbase;
    ui.KeyKindEnabled = xbase;
    ui.CaseEnabled = serverType <= 2;
    return ui;
}

// Packs the two ticks into one number: both give 1, creation alone 2, opening alone 3, neither 0.
// The two functions below unpack it and must keep to the same numbers.
int IndexModeOf(bool atOpening, bool atCreation)
{
    if (atOpening && atCreation)
        return 1;
    if (atCreation)
        return 2;
    if (atOpening)
        return 3;
    return 0;
}

bool IndexModeAtOpening(int mode)
{
    // Mode 1 means both moments, so it has to appear in this test and in the one for creation.
    return mode == 1 || mode == 3;
}

bool IndexModeAtCreation(int mode)
{
    return mode == 1 || mode == 2;
}

QString AliasOfDisplayText(const QString& text)
{
    // Turns the bracket's index into a position from 1, with 0 for none. In "REE - [Name]" the
    // bracket has index 6, p is 7, and left(3) gives "REE", cutting off the " - " as well. Text
    // without a bracket or without an alias before it gives an empty string.
    const int p = static_cast<int>(text.indexOf(u'[')) + 1;
    if (p > 0 && p - 4 > 0)
        return text.left(p - 4);
    return {};
}

QString FormatFieldCaptionSuffix(const TTblInfoBase& table, const QString& fieldName)
{
    const TTblField* field = table.FindField(fieldName);
    // A name the table does not know still gives a suffix, with question marks in place of the
    // caption.
    return QStringLiteral(" - [") + (field ? field->Caption : QStringLiteral("???")) + QLatin1Char(']');
}

int ServerTypeOfKind(const QString& kind)
{
    const QString k = TrimText(kind).toUpper();
    if (k == QLatin1String("MSSQL"))
        return 3;
    // Both spellings lead to the same code.
    if (k == QLatin1String("INTERBASE") || k == QLatin1String("INTRBASE"))
        return 4;
    if (k == QLatin1String("SYBASE"))
        return 5;
    if (k == QLatin1String("ORACLE"))
        return 7;
    // The value -1 matches no entry of FillDbmsList, so nothing in the list is chosen for an
    // unknown kind.
    return -1;
}

TDbmsList FillDbmsList(const TDbAliasFacts& facts, int selected)
{
    TDbmsList list;
    auto add = [&list](int code, const char* text) { list.Items.push_back({code, QString::fromUtf8(text)}); };
    // With nothing known about the alias the list offers the three file formats and one general
    // SQL entry.
    if (!facts.Known) {
        add(0, "BDE-Paradox");
        add(1, "BDE-dBASE");
        add(2, "BDE-FoxPro");
        add(3, "SQL");
    } else if (facts.DriverType.compare(QLatin1String("STANDARD"), Qt::CaseInsensitive) == 0) {
        add(0, "BDE-Paradox");
        add(1, "BDE-dBASE");
        add(2, "BDE-FoxPro");
        list.StandardAlias = true;
    } else {
        add(3, "Microsoft SQL");
        add(4, "InterBase SQL");
        add(5, "SyBase SQL");
        add(6, "BDE SQL");
        add(7, "Oracle SQL");
        // For a server alias the choice follows from the alias and the caller's selection is
        // ignored, hence the early return. The driver type stands in when the server kind is
        // empty. Code 6 is offered but not chosen here, as ServerTypeOfKind does not return it.
        list.Selected = ServerTypeOfKind(facts.ServerKind.isEmpty() ? facts.DriverType : facts.ServerKind);
        return list;
    }
    // The kept choice stays selected when the new list offers it.
    for (const TDbmsChoice& c : list.Items)
        if (c.Code == selected)
            list.Selected = selected;
    // If the old choice is not offered, say 4 for a standard alias, Selected keeps the initial
    // value of TDbmsList.
    return list;
}

TTblEditor::TTblEditor(TTblMan* man) : m_man(man)
{
    // The lookup is a replaceable function, and CheckDatabase also copes with an empty one.
    IsKnownDatabase = [](const QString& name) { return TSession::Default().IsAlias(name); };
}

void TTblEditor::Load(const TTblInfo& info)
{
    // Editing works on this copy, so the description passed in is not touched by later changes.
    m_info.Assign(info);
    // A new description counts as changed from the start, even before anything is edited.
    m_changed = info.IsNew();
}

TTblEditCheck TTblEditor::CheckTableAlias(QString& alias) const
{
    alias = TrimText(alias);
    if (alias.isEmpty())
        return TTblEditCheck::Fail(TTblEditCheck::Error, kError, QStringLiteral("Не задан псевдоним таблицы."),
                                   TTblEditControl::TblAlias);
    // The edited table's own entry is skipped below. When the description belongs to no entry,
    // lock gives null and the alias is compared with all the listed tables.
    const auto self = m_info.Item.lock();
    for (const TTblItemPtr& item : m_man->GetItems().AllItems()) {
        if (item == self)
            continue;
        if (item->TblInfo->Alias.compare(alias, Qt::CaseInsensitive) == 0)
            return TTblEditCheck::Fail(TTblEditCheck::Information, QString(),
                                       QStringLiteral("Псевдоним '%1' уже используется.\nВведите другое имя!").arg(alias),
                                       TTblEditControl::TblAlias);
    }
    return TTblEditCheck::Passed();
}

TTblEditCheck TTblEditor::CheckTableName(QString& tableName, bool autoCreate) const
{
    tableName = TrimText(tableName);
    // An empty name passes, and so does any name for a table that is not created automatically,
    // because the clash concerns automatic creation.
    if (tableName.isEmpty() || !autoCreate)
        return TTblEditCheck::Passed();
    const auto self = m_info.Item.lock();
    for (const TTblItemPtr& item : m_man->GetItems().AllItems()) {
        if (item == self)
            continue;
        const TTblInfo& other = *item->TblInfo;
        // Two tables clash when both are created automatically and share name and database,
        // ignoring case. The database is the one in m_info, so an alias typed on the page but not
        // yet stored is not considered.
        if (other.AutoCreate && other.TableName.compare(tableName, Qt::CaseInsensitive) == 0 &&
            other.DbAlias.compare(m_info.DbAlias, Qt::CaseInsensitive) == 0)
            return TTblEditCheck::Fail(
                TTblEditCheck::Information, QString(),
                QStringLiteral("Имя таблицы '%1' уже используется.\nВведите другое имя, либо снимите флажок "
                               "\"Создавать таблицу в автоматическом режиме\"")
                    .arg(tableName),
                TTblEditControl::TblName);
    }
    return TTblEditCheck::Passed();
}

TTblEditCheck TTblEditor::CheckDatabase(QString& dbAlias) const
{
    dbAlias = TrimText(dbAlias);
    const QString title = QStringLiteral("Предупреждение");
    if (dbAlias.isEmpty())
        return TTblEditCheck::Fail(TTblEditCheck::WarningOkCancel, title, QStringLiteral("Не задана база данных"),
                                   TTblEditControl::DbAlias);
    // An unchanged alias passes even if the lookup does not know it, so an existing table can be
    // edited without its database being known. If the lookup function is empty, any other alias
    // brings the warning.
    if (dbAlias == m_info.DbAlias || (IsKnownDatabase && IsKnownDatabase(dbAlias)))
        return TTblEditCheck::Passed();
    return TTblEditCheck::Fail(TTblEditCheck::WarningOkCancel, title,
                               QStringLiteral("Неизвестная база данных '%1'").arg(dbAlias), TTblEditControl::DbAlias);
}

void TTblEditor::StoreTablePage(const TTblPageInput& page)
{
    m_info.Alias = TrimText(page.Alias);
    // The page supplies display text such as "REE - [Name]"; the part before the bracket is
    // stored.
    m_info.TableType = AliasOfDisplayText(page.TypeText);
    m_info.Caption = page.Caption;
    m_info.DbAlias = TrimText(page.DbAlias);
    m_info.TableName = TrimText(page.TableName);
    // Narrowed to a byte, so -1 for no choice becomes 255. TIndexPageInput::Of casts back to a
    // signed byte for that reason.
    m_info.ServerType = static_cast<uint8_t>(page.ServerType);
    m_info.IndexCreation = IndexModeOf(page.IndexAtOpening, page.IndexAtCreation);
    m_info.AutoCreate = page.AutoCreate;
    // A negative number is stored as 0.
    m_info.RefreshAfterSave = qMax(0, page.RefreshAfterSave);
    // For type REE refreshing before an edit is forced off, whatever the page says. TableType must
    // already be set from the page at this point.
    m_info.RefreshBeforeEdit =
        m_info.TableType.compare(QLatin1String("REE"), Qt::CaseInsensitive) == 0 ? false : page.RefreshBeforeEdit;
    m_info.HistoryAlias = TrimText(page.HistoryAlias);
    m_info.HistoryKeyFields = TrimText(page.HistoryKeyFields);
    m_info.HistoryDateField = TrimText(page.HistoryDateField);
    m_info.HistoryMode = page.HistoryMode;
    // The user and time are stamped on each call, even when the page brought no difference.
    GetUserAndTimeStamp(m_info.ChangedBy, m_info.ChangedAt);
}

void TTblEditor::Save()
{
    // The flags change after the call returns, so an exception from saving leaves the table marked
    // as changed.
    m_man->SaveTblInfo(m_info, true);
    m_saved = true;
    m_changed = false;
}

TTblEditor::TScript TTblEditor::BuildScript() const
{
    try {
        TXTable& table = m_man->GetWorkTable();
        // The work table belongs to the manager and may be open from earlier use, so it is closed
        // before it gets another description.
        table.Close();
        table.SetTblInfo(&m_info);
        TServerStoredObject* server = table.Server();
        // A missing server object is reported as a failed result with a text, in the same form as
        // an exception caught below, so the caller has one way to handle both.
        if (!server)
            return {false, QStringLiteral("Нет серверного объекта для таблицы")};
        return {true, server->BuildCreateTableSql(&m_info)};
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what())};
    }
}
