#pragma once
// A condition group as WHERE text for one server, or as the readable
// description that printed table forms and reports put into their headers.
//
// Every value goes into the text as a literal of the common formatter:
// numbers are read with the local decimal separator and written with ".",
// texts get their quotes doubled, dates take the "5-MAR-2024" form. A null
// field stands for a blank text, the number 0 or the empty date; an item
// whose substitute satisfies it takes the null rows too, so that the server
// selects the rows that the client test (CondMatch.h) accepts.
#include "common/DbmsKind.h"
#include "filters/CondGroup.h"

#include <QString>
#include <QStringList>

#include <memory>

class TTblInfoBase;

// A table-form column that shows a value of another table: the keys that
// link the tables (";"-separated) and the field of the linked table.
struct TLinkColumn {
    std::shared_ptr<const TTblInfoBase> MainInfo;
    std::shared_ptr<const TTblInfoBase> LinkedInfo;
    QString MainKeys;
    QString LinkKeys;
    QString ValueField;
};

// What a data set tells about names with a "." that its items carry. The
// table data set answers it; a data set that does not holds no such names.
class IServerFilterSource {
public:
    virtual ~IServerFilterSource() = default;
    // The joined table's alias and column in the query for a lookup column.
    virtual bool FindLookupColumn(const QString& name, QString& qualifiedColumn) const = 0;
    // Whether the table description's field is calculated over another table.
    virtual bool IsCalcFieldOverTable(const QString& name) const = 0;
    virtual bool HasTableForm() const = 0;
    // The table form's calculated column over another table of that name.
    virtual bool FindLinkColumn(const QString& name, TLinkColumn& column) const = 0;
};

// Server types of table descriptions as the builders know them.
constexpr int stMssql = skMssql;
constexpr int stInterbase = skInterbase;
constexpr int stOracle = skOracle;

QString BuildWhereText(const TCondGroup& group, int serverType, const QString& prefix, bool textMode,
                       bool resolveLookups);
// The group's WHERE text when the server takes it (ServerTakesCondition),
// else empty: the client's rows alone are tested then.
QString ServerWhereText(const TCondGroup& group, int serverType, const QString& prefix, bool resolveLookups);
QString BuildSqlText(const TCondItem& item, int serverType, const QString& fieldName, bool textMode,
                     bool resolveLookups);
// The item's SQL for one field with an expression in place of its column:
// what the server makes of a value of the column.
QString BuildSqlTextOver(const TCondItem& item, int serverType, const QString& fieldName, const QString& expression);
QString BuildDescription(const TCondItem& item, const QString& caption);
// The description when the group has conditions, else empty.
QString GetDescription(const TCondGroup& group);
inline QString GetOperatorName(int op) { return CondOperatorName(op); }

// Why a text value of the item cannot go to the server: a character the
// connection of its fields' data set cannot carry, named; empty when none.
QString UncarriedValueText(const TCondItem& item);

QString TrimFieldExpr(const TCondItem& item, int serverType, const QString& fieldExpr);
QString LikeEscape(const TCondItem& item, int serverType, const QString& value);

// One compared value of a linked table as a subquery over that table.
struct TLinkSubquery {
    QStringList MainKeys; // server column names of the main table
    QStringList LinkKeys; // of the linked table
    QString LinkedTable;
    QString Prefix;       // the main table's alias
    QString CountField;   // counted in the several-key form
};
enum : int { lnCompare = 0, lnIsNull = 1, lnIsNotNull = 2 };
QString BuildLinkSubquery(const TLinkSubquery& link, const QString& opText, const QString& fieldPart,
                          const QString& valueText, bool& includeNulls, bool negated, int nullMode);
