#pragma once
// The description of one stored query and its stored form in a query base
// (type "QR", "queries.dat" and further files). A query of the default group
// is a root part named by its alias; a query of any other group is a part
// named by its alias inside a part named by the group. The query's part
// holds, in this order:
//   "PROP"         the query's properties
//   "PARAMS"       one collection per parameter, named by it
//   "FIELDS"       one collection per result field, named by it in capitals
//   "COLUMNS"      the result window's columns, as table forms keep them
//   "TOOLBAR"      the result window's tool buttons, as table forms keep them
//   "MACROPARAMS"  one collection per macro parameter, "PARAM1", "PARAM2", ...
// A query is named by its full name: the alias alone for the default group,
// else group, "." and alias.
#include "configbase/CfgRecord.h"
#include "configbase/TfInfoBase.h"
#include "platform/db/DataSet.h"

#include <QByteArray>
#include <QPointer>
#include <QObject>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class TQuery;
class TQueryItem;
class TStoredProc;

// "Основная".
extern const QString DefaultQueryGroup;
// "TALVEK", the database of a new description.
extern const QString DefaultDatabaseAlias;

// Value type codes of parameters and fields: -1 unknown, 0 number, 1 text,
// 2 date, 3 logical, 4 integer, 5 money, 6 image.
QString QueryValueTypeName(int code);
int8_t FieldTypeToQueryType(TFieldType type);

QString QueryGroupOfFullName(const QString& fullName);
QString QueryAliasOfFullName(const QString& fullName);

// The errors the collections declare.
class EQueryParamsError : public Exception {
public:
    using Exception::Exception;
};
class EQueryFieldsError : public Exception {
public:
    using Exception::Exception;
};
class EMacroParamsError : public Exception {
public:
    using Exception::Exception;
};

class TQueryParam {
public:
    QString Name;
    int8_t Type = -1;
    int32_t Length = 0;
    int8_t Direction = 0;  // 0 input, 1 output, 2 both, 3 result
    QString Value;
    QString Description;
    bool Absent = false;   // not in the current text: neither stored nor passed on
    QByteArray RawData;

    void Assign(const TQueryParam& other);
    static const TCfgRecordTable<TQueryParam>& Props();

    // Sets a data set's parameter: its kind from the direction, its type and
    // value from the type code and the value text. A text that does not
    // convert raises EConvertError.
    void AssignToParam(TParam* param) const;
};

class TFieldDesc {
public:
    bool Absent = false;
    QString Name;
    bool Totals = false;
    bool Required = false;
    bool Unique = false;
    QString DefaultValue;
    QString Place;
    int8_t Type = -1;
    int32_t Precision = -1;
    QString Description;
    bool Searchable = true;
    QByteArray RawData;

    void Assign(const TFieldDesc& other);
    static const TCfgRecordTable<TFieldDesc>& Props();
};

class TMacroParam {
public:
    bool Absent = false;
    QString Value;
    QString Description;
    QByteArray RawData;

    void Assign(const TMacroParam& other);
    static const TCfgRecordTable<TMacroParam>& Props();
};

template <class T>
class TQueryItems : public TCfgItems<T> {
public:
    // The items not marked absent.
    int CountActive() const
    {
        int n = 0;
        for (const auto& item : *this)
            n += item->Absent ? 0 : 1;
        return n;
    }
};

class TQueryParams : public TQueryItems<TQueryParam> {
public:
    // The first parameter of the name, whatever its case (absent ones too).
    TQueryParam* FindParam(const QString& name) const;
    // Clears the list and adds name and parameter for each one not absent;
    // answers the count of the collection.
    int FillList(std::vector<std::pair<QString, TQueryParam*>>& list) const;
    // Clears the list and adds one parameter per one not absent.
    void CreateParams(TParams& params) const;
    // Each parameter of the list takes the value of the first one of its
    // name (whatever its case) that is not absent.
    void AssignValues(TParams& params) const;
};

class TQueryFields : public TQueryItems<TFieldDesc> {
public:
    TFieldDesc* FindField(const QString& name) const;
};

class TMacroParams : public TQueryItems<TMacroParam> {};

class TQueryInfoBase {
public:
    QString Alias;             // stored in capitals
    QString DbAlias;
    QString Group = DefaultQueryGroup;
    int8_t Kind = 0;           // 0 plain SQL, 1 stored procedure
    bool ReturnsDataSet = true;
    bool Editable = false;
    bool CachedUpdates = false;
    bool ReferenceBook = false;
    bool DrawTree = false;
    bool LiveResult = false;
    int32_t KeyField = 1;
    int32_t GroupField = 2;
    int32_t DisplayField = 3;
    QString Heading1 = QStringLiteral("Все");
    QString Heading2 = QStringLiteral("Основные");
    QString TopGroupCode;
    QString DesignationSeparator;
    QString TreeQuery;
    int32_t FixedColumns = 0;
    QString Caption;
    QString SQL;
    QString ModifySQL;
    QString InsertSQL;
    QString DeleteSQL;
    TQueryParams Params;
    TQueryFields Fields;
    TTfColumns Columns;
    TTfToolBar ToolBar;
    TMacroParams MacroParams;
    QString ProcName;
    QString EditForm;
    // Kept as they are stored; their meaning is their writers'.
    QString Text100;
    QString Text101;
    QString Text102;
    QString ChangedBy;
    QString ChangedAt;
    int32_t ExcelAccess = 0;
    int32_t DbfAccess = 0;
    QString ExcelAccessList;
    QString DbfAccessList;
    QString ReportTemplates;
    QByteArray RawData;        // "PROP" as stored, when read with raw copies

    TQueryInfoBase() = default;
    TQueryInfoBase(const TQueryInfoBase& other) { Assign(other); }
    TQueryInfoBase& operator=(const TQueryInfoBase&) = delete;
    virtual ~TQueryInfoBase() = default;

    // Every field but the raw copies.
    virtual void Assign(const TQueryInfoBase& other);

    // The collection "PROP".
    static const TCfgRecordTable<TQueryInfoBase>& Props();
};

class TQueryInfo : public TQueryInfoBase {
public:
    // The catalogue entry the description belongs to; not copied by Assign.
    std::weak_ptr<TQueryItem> Item;
    bool Flag = false;
    QString WindowCaption;          // the result window's caption when not empty
    QPointer<QObject> ResultWindow; // the result window open for it

    TQueryInfo() = default;
    // A copy that also belongs to the source's entry.
    TQueryInfo(const TQueryInfo& other);

    // The base fields from any description, the own ones from a TQueryInfo.
    void Assign(const TQueryInfoBase& other) override;

    // Group, "." and alias (also for the default group).
    QString GetFullName() const;
    // Alias, " (", caption, ")".
    QString GetListText() const;

    // Fills the description from an open alias part: "PROP" when present,
    // then the five item parts (each emptied first).
    void ReadPart(TCustomConfigBase& base, int part, bool keepRaw);
    // Writes the description into an open alias part.
    void WritePart(TCustomConfigBase& base, int part) const;
    // Reads the query of the full name; false with the name of the part
    // that is missing.
    bool ReadFromBase(TCustomConfigBase& base, const QString& fullName, QString& missing, bool keepRaw);
    // As ReadFromBase, raising ECfgBase_NoPart.
    void LoadFromBase(TCustomConfigBase& base, const QString& fullName, bool keepRaw);
    // Reads the query whose parts are given (an empty group: the root).
    void LoadFromParts(TCustomConfigBase& base, const QString& group, const QString& alias, bool keepRaw);
    // Writes the description at the place of its group and alias; negative
    // (nothing written) when the store gives no part.
    int SaveToBase(TCustomConfigBase& base) const;
    // Removes the description's part; a group part left empty goes too.
    void DeleteFromBase(TCustomConfigBase& base) const;
    // Lets go every raw copy a reading kept.
    void FreeRawData();

    // The group part a description is stored in; empty for the root.
    QString StoredGroup() const;

    // A new data set prepared from the description (a stored procedure or a
    // query); none for a procedure without a name. The caller owns it.
    std::unique_ptr<TDataSet> CreateDataSet(const QStringList* macroValues = nullptr) const;
    // Prepares a query: the text (a procedure's call text for a stored
    // procedure), the macros and the parameter values.
    void PrepareDataSet(TQuery* dataSet, const QStringList* macroValues = nullptr) const;
    void PrepareStoredProc(TStoredProc* dataSet) const;
    // The text that calls the stored procedure on a server of the kind
    // ("ORACLE", "MSSQL", "INTERBASE", ...).
    QString StoredProcCallText(const QString& serverKind) const;

    // The parameter list from the SQL text or the stored procedure.
    void RefreshParams();
    // The parameter list from the server's procedure; false when it has none.
    bool RefreshStoredProcParams();
    // The field list from the result set.
    void RefreshFields();
    // Prepares the data set and, when the user agrees, runs it.
    void TestRun() const;
};

// The text with the macro values put in: line i of the given values when it
// is there and not empty, else the value of the i-th macro parameter not
// absent; an empty value is one blank.
QString ApplyQueryMacros(const QString& sql, const TMacroParams& macros, const QStringList* values);
// Puts value k at the k-th "%s" (or "%S") and at every "%k:s"; "%%" stays a
// "%". A value is text as it is, never read for macros again. Places beyond
// the values stay as written.
QString FormatQueryMacros(const QString& text, const QStringList& values, int count);
