/*
 * Supplies the tables, captions and SQL for operations and their parameters to the shared
 * TLockMaster logic. Statements are only put together here and are run and committed by the base
 * class. A parameter has just a code and a name, so with paired codes the name is the one thing
 * that can be written. For that reason a leaf replace uses the same update as a whole parameter.
 * Changing the select list means changing the captions and column counts with it.
 */
#include "masters/LockOperMaster.h"

namespace {
// Named takes the table from the version passed in, so a load reads the parameters of the same
// version as the operations.
QString OperParams(const TVersionTables& t) { return t.Named(QStringLiteral("LOCKOPRM")); }

// Differs from the base class's defaults only in LeafWritesElement; rows are read and leaves shown
// by the inherited methods.
class TLockOperMaster final : public TLockMaster {
public:
    TLockOperMaster();

    QString LoadSql(const TVersionTables& t) const override;
    QString InsertObjectSql(const TVersionTables& t, const TLockObject& o) const override;
    QString InsertElementSql(const TVersionTables& t, const QString& objectCode, const TLockElement& e) const override;
    QString DeleteElementsSql(const TVersionTables& t, const QString& objectCode) const override;
    QString UpdateObjectSql(const TVersionTables& t, const TLockObject& o) const override;
    QString UpdateObjectFieldSql(const TVersionTables& t, const TLockObject& o, int position) const override;
    QString UpdateElementSql(const TVersionTables& t, const QString& objectCode, const TLockElement& e) const override;
    QString UpdateElementFieldSql(const TVersionTables& t, const QString& objectCode, const TLockElement& e,
                                  int position) const override;
    QStringList DeleteObjectSql(const TVersionTables& t, const TLockObject& o) const override;
    QString DeleteElementSql(const TVersionTables& t, const QString& objectCode, const TLockElement& e) const override;

protected:
    // Either leaf writes the parameter's name.
    bool LeafWritesElement() const override { return true; }
};

// Captions stand in the order of the fields they show. The closing 3 and 2 split a row into
// columns 0 to 2 for the operation and 3 to 4 for the parameter.
TLockOperMaster::TLockOperMaster()
    : TLockMaster(LockOper, QStringLiteral("Мастер монопольных операций"),
                  {{QStringLiteral("Идентификатор"), QStringLiteral("Название операции"), QStringLiteral("Псевдогруппа")},
                   QStringLiteral("Параметры"),
                   QStringLiteral("Параметров - "),
                   {QStringLiteral("Код параметра"), QStringLiteral("Название параметра")},
                   QStringLiteral("Операция - '"),
                   QStringLiteral("'. Параметров - "),
                   QStringLiteral("'. Параметр - '"),
                   3,
                   2})
{
}

// Operations without parameters survive the left join with null parameter columns. The order by
// operation code is required by the row grouping in ReadVersion, and the parameter code fixes the
// order in which parameters are compared.
QString TLockOperMaster::LoadSql(const TVersionTables& t) const
{
    return QStringLiteral("Select a1.OPERCODE, a1.OPERNAME, a1.SUBCODE, a2.PRMCODE, a2.PRMNAME From ") + t.Chosen +
           QStringLiteral(" a1 Left Join ") + OperParams(t) +
           QStringLiteral(" a2 On a1.OPERCODE = a2.OPERCODE Order By a1.OPERCODE, a2.PRMCODE");
}

// Writes only the operation row; the base class inserts the parameters afterwards, before the same
// commit.
QString TLockOperMaster::InsertObjectSql(const TVersionTables& t, const TLockObject& o) const
{
    return QStringLiteral("Insert Into ") + t.Chosen + QStringLiteral(" (OPERCODE, OPERNAME, SUBCODE) Values (") +
           SqlText(o.Fields.at(0)) + QLatin1Char(',') + SqlText(o.Fields.at(1)) + QLatin1Char(',') + SqlText(o.Fields.at(2)) + QLatin1Char(')');
}

// The operation's code comes from the caller, since an element does not know which object it
// belongs to.
QString TLockOperMaster::InsertElementSql(const TVersionTables& t, const QString& objectCode,
                                          const TLockElement& e) const
{
    return QStringLiteral("Insert Into ") + OperParams(t) + QStringLiteral(" (OPERCODE, PRMCODE, PRMNAME) Values (") +
           SqlText(objectCode) + QLatin1Char(',') + SqlText(e.Code()) + QLatin1Char(',') + SqlText(e.Name()) + QLatin1Char(')');
}

// Removes the parameters of one operation but not its own row, so it serves a rewrite as well as a
// full delete.
QString TLockOperMaster::DeleteElementsSql(const TVersionTables& t, const QString& objectCode) const
{
    return QStringLiteral("Delete From ") + OperParams(t) + QStringLiteral(" Where OPERCODE = ") + SqlText(objectCode);
}

// Writes name and subcode together even if only one differs; the code is used just to find the
// row.
QString TLockOperMaster::UpdateObjectSql(const TVersionTables& t, const TLockObject& o) const
{
    return QStringLiteral("Update ") + t.Chosen + QStringLiteral(" Set OPERNAME = ") + SqlText(o.Fields.at(1)) +
           QStringLiteral(", SUBCODE = ") + SqlText(o.Fields.at(2)) + QStringLiteral(" Where OPERCODE = ") +
           SqlText(o.Code());
}

QString TLockOperMaster::UpdateObjectFieldSql(const TVersionTables& t, const TLockObject& o, int position) const
{
    // Only positions 1 and 2 arrive here from Replace, so everything that is not the name is the
    // subcode.
    const QString column = position == 1 ? QStringLiteral("OPERNAME") : QStringLiteral("SUBCODE");
    return QStringLiteral("Update ") + t.Chosen + QStringLiteral(" Set ") + column + QStringLiteral(" = ") +
           SqlText(o.Fields.at(position)) + QStringLiteral(" Where OPERCODE = ") + SqlText(o.Code());
}

// The name is the only column set. Both codes are in the condition, so a parameter of the same
// code in another operation keeps its name.
QString TLockOperMaster::UpdateElementSql(const TVersionTables& t, const QString& objectCode,
                                          const TLockElement& e) const
{
    return QStringLiteral("Update ") + OperParams(t) + QStringLiteral(" Set PRMNAME = ") + SqlText(e.Name()) +
           QStringLiteral(" Where OPERCODE = ") + SqlText(objectCode) + QStringLiteral(" And  PRMCODE = ") +
           SqlText(e.Code());
}

// The position is ignored and the result is never empty, so Replace runs the update for the code
// leaf too. LeafWritesElement returns true to match, and the whole element is copied in memory
// afterwards.
QString TLockOperMaster::UpdateElementFieldSql(const TVersionTables& t, const QString& objectCode,
                                               const TLockElement& e, int) const
{
    // Either leaf writes the parameter's name: the codes are equal.
    return UpdateElementSql(t, objectCode, e);
}

QStringList TLockOperMaster::DeleteObjectSql(const TVersionTables& t, const TLockObject& o) const
{
    QStringList sql{QStringLiteral("Delete From ") + t.Chosen + QStringLiteral(" Where OPERCODE = ") +
                    SqlText(o.Code())};
    // Goes by the parameters held in memory: an operation with none there gets one statement, any
    // other gets two.
    if (!o.Elements.empty())
        sql << DeleteElementsSql(t, o.Code());
    return sql;
}

QString TLockOperMaster::DeleteElementSql(const TVersionTables& t, const QString& objectCode,
                                          const TLockElement& e) const
{
    // Deletes a single parameter row; the operation and its other parameters are left alone.
    return QStringLiteral("Delete From ") + OperParams(t) + QStringLiteral(" Where OPERCODE = ") + SqlText(objectCode) +
           QStringLiteral(" And  PRMCODE = ") + SqlText(e.Code());
}

}  // namespace

TLockMaster& LockOperMaster()
{
    // One instance serves all callers, so the menu entry and the tree operations work on the same
    // loaded objects.
    static TLockOperMaster master;
    return master;
}

void UpgradeLockOper()
{
    LockOperMaster().Upgrade();
}

TKindList LockOperMasterKinds()
{
    // Menu place 0 goes with place 1 of the lock-objects master in the same group; unlike there,
    // ReleasesHidden is on.
    return {LockOperMaster().Describe(QStringLiteral("Мастер монопольных операций"), QStringLiteral("miLockOper"), 0, true)};
}
