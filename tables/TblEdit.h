#pragma once
// The table editor without its widgets: the checks of a field, an index and
// the table page in their fixed order, what the controls enable for a field
// type or a server type, and the working copy that is saved only on request.
#include "tables/TblInfo.h"

#include <QString>

#include <functional>
#include <memory>

class TTblMan;

// The control a refused check focuses.
enum class TTblEditControl {
    None,
    TblAlias,
    TblName,
    DbAlias,
    FieldName,
    FieldAlias,
    LookupGroup,
    DefaultValue,
    FieldType,
    IndexName,
};

// The answer of a check: the box to show and the control to focus.
struct TTblEditCheck {
    enum Box { NoBox, Error, Information, WarningOkCancel };
    bool Ok = true;
    Box Kind = NoBox;
    QString Title;
    QString Message;
    TTblEditControl Control = TTblEditControl::None;

    static TTblEditCheck Passed() { return {}; }
    static TTblEditCheck Fail(Box kind, const QString& title, const QString& message, TTblEditControl control)
    {
        return {false, kind, title, message, control};
    }
};

// The default buttons of the field page.
enum class TFieldDefaultKind { None, Value, Date, Author, Unique };

// The stored marker texts of the default kinds.
QString DefaultMarker(TFieldDefaultKind kind);
// The kind a stored default stands for ("есть" for any other non-empty text).
TFieldDefaultKind DefaultKindOf(const TTblField& field);

// "Числовой", "Символьный", "Дата", "Логический", "Специальный"; empty otherwise.
QString FieldTypeText(int fieldType);

// What the field page enables for a type and subtype.
struct TFieldTypeUi {
    bool LengthEnabled = true;
    bool DecimalsVisible = true;
    bool DecimalsEnabled = true;
    bool MemoVisible = false;
    bool SubtypeEnabled = true;
    bool AuthorEnabled = false;
    bool DateEnabled = false;
    bool UniqueEnabled = false;
    QString DateCaption = QStringLiteral("дата");
};
TFieldTypeUi ApplyFieldType(int fieldType, int subType);

// The field page's contents as typed.
struct TFieldPageInput {
    QString Caption;
    QString Alias;
    QString FieldName;
    QString Group;
    int FieldType = 1;
    int SubType = 0;
    QString LengthText;
    QString DecimalsText;
    bool NotNull = false;
    bool CanBeFake = true;
    bool Memo = false;
    TFieldDefaultKind Default = TFieldDefaultKind::None;
    QString DefaultText;
    bool ChangedVal = false;
    int LookupType = 0;
    QString LookupGroupText;
    int UniqueMode = 0;
    QString UniqueMessage;
    bool UniqueTrim = false;
    bool HasValueList = false;
    QString ValueList;
    bool RangeCheck = false;
    QString RangeFrom;
    QString RangeTo;
    QString RangeMessage;
    bool VerifyCheck = false;
    QString VerifyExpr;
    QString VerifyMessage;
    bool NoRename = false;
    bool NoRetype = false;
    bool NoResize = false;
    bool NoHistory = false;

    // The field as the page shows it.
    static TFieldPageInput Of(const TTblField& field);
};

// The checks of the field page in order; the name goes upper case, an empty
// alias takes the name, and a date default where none fits becomes "нет" —
// all written back into the input.
TTblEditCheck CheckField(const TTblInfoBase& info, const TTblField* current, TFieldPageInput& input);
// CheckField, then the input into the field; false leaves the field as it was.
TTblEditCheck StoreField(const TTblInfoBase& info, TTblField& field, TFieldPageInput& input);

// The index page's contents as typed.
struct TIndexPageInput {
    QString Name;
    QString Caption;
    QString KeyFields;
    QString IndexFile;
    int KeyKind = 0;  // 0 list of fields, 1 expression, -1 nothing chosen
    bool Primary = false;
    bool Unique = false;
    QString UniqueMessage;
    bool CaseInsensitive = false;
    bool NoOpen = false;

    static TIndexPageInput Of(const TTblIndex& index, int serverType);
};
TTblEditCheck CheckIndex(const TTblInfoBase& info, const TTblIndex* current, TIndexPageInput& input);
TTblEditCheck StoreIndex(const TTblInfoBase& info, TTblIndex& index, TIndexPageInput& input);
// "Уже есть первичный индекс!" when another index is primary.
TTblEditCheck CheckPrimaryIndex(const TTblInfoBase& info, const TTblIndex* current);

// What the index page enables for the selected server type (-1 none).
struct TIndexPageUi {
    bool FileEnabled = true;
    bool KeyKindEnabled = true;
    bool CaseEnabled = true;
};
TIndexPageUi IndexPageUi(int serverType);

// The two index-creation boxes and the stored mode.
int IndexModeOf(bool atOpening, bool atCreation);
bool IndexModeAtOpening(int mode);
bool IndexModeAtCreation(int mode);

// The type before " - [" of a shown table type; empty otherwise.
QString AliasOfDisplayText(const QString& text);
// " - [caption]" of the table's field, " - [???]" when it has none.
QString FormatFieldCaptionSuffix(const TTblInfoBase& table, const QString& fieldName);

// The server type choices for a database alias.
struct TDbmsChoice {
    int Code;
    QString Text;
};
struct TDbmsList {
    std::vector<TDbmsChoice> Items;
    bool StandardAlias = false;
    int Selected = -1;  // the code, -1 none
};
// What the database engine knows of an alias: whether it is known, its
// driver type and, for the main base of a non-native driver, the server kind.
struct TDbAliasFacts {
    bool Known = false;
    QString DriverType;
    QString ServerKind;  // "MSSQL", "INTERBASE", ...; empty: use DriverType
};
TDbmsList FillDbmsList(const TDbAliasFacts& facts, int selected);
// 3, 4, 5 or 7 for a server kind name; -1 otherwise. "INTRBASE" is InterBase too.
int ServerTypeOfKind(const QString& kind);

// The table page as typed.
struct TTblPageInput {
    QString Alias;
    QString TypeText;
    QString Caption;
    QString DbAlias;
    QString TableName;
    int ServerType = -1;
    bool IndexAtOpening = false;
    bool IndexAtCreation = false;
    bool AutoCreate = false;
    int RefreshAfterSave = 0;
    bool RefreshBeforeEdit = false;
    QString HistoryAlias;
    QString HistoryKeyFields;
    QString HistoryDateField;
    int HistoryMode = 0;
};

// The table editor's working copy and its change record.
class TTblEditor {
public:
    explicit TTblEditor(TTblMan* man);

    TTblInfo& Info() { return m_info; }
    const TTblInfo& Info() const { return m_info; }
    TTblMan* Man() const { return m_man; }

    // Takes the description to edit; unsaved changes exactly when it is new.
    void Load(const TTblInfo& info);

    bool Changed() const { return m_changed; }
    void MarkChanged() { m_changed = true; }
    bool Saved() const { return m_saved; }

    // Whether a database name is known to the engine; by default the session's list.
    std::function<bool(const QString&)> IsKnownDatabase;

    TTblEditCheck CheckTableAlias(QString& alias) const;
    TTblEditCheck CheckTableName(QString& tableName, bool autoCreate) const;
    // A warning to be answered: OK accepts, cancel refuses.
    TTblEditCheck CheckDatabase(QString& dbAlias) const;
    void StoreTablePage(const TTblPageInput& page);
    // The catalogue save; its errors pass to the caller.
    void Save();

    // The CREATE TABLE statement of the working copy, or the error's text.
    struct TScript {
        bool Ok;
        QString Text;
    };
    TScript BuildScript() const;

private:
    TTblMan* m_man;
    TTblInfo m_info;
    bool m_changed = false;
    bool m_saved = false;
};
