/*
 * Supplies the tables, captions and SQL for lock objects and their parameters, while TLockMaster
 * does the loading, pairing and committing. The methods only build statement text; none of them
 * runs a query. They share one field order: object code, name and subcode, then parameter code,
 * name, key parameter, function and DLL. The select list, captions, column table and insert all
 * follow that order and must change together. A single static instance serves both the menu entry
 * and the registration.
 */
#include "masters/LockObjMaster.h"

namespace {
// The parameter table is looked up by name in the same version tables as the object table, so both
// come from the same version.
QString Params(const TVersionTables& t) { return t.Named(QStringLiteral("LOCKSPRM")); }

// Columns of a parameter's leaves 1 to 4.
const char* const LeafColumns[] = {"PRMCODE", "PRMNAME", "KEYPARM", "FUNCNAME", "DLLNAME"};

// Kept local to this file; callers reach it through LockObjMaster as a TLockMaster.
class TLockObjMaster final : public TLockMaster {
public:
    TLockObjMaster();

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
};

// The three property captions match object fields 0 to 2, and the five leaf captions match element
// fields 0 to 4. The closing 3 and 5 tell the reader how to split a row: columns 0 to 2 belong to
// the object, 3 to 7 to the parameter.
TLockObjMaster::TLockObjMaster()
    : TLockMaster(LockObj, QStringLiteral("Мастер объектов блокировки"),
                  {{QStringLiteral("Идентификатор"), QStringLiteral("Название объекта"), QStringLiteral("Псевдогруппа")},
                   QStringLiteral("Параметры"),
                   QStringLiteral("Параметров - "),
                   {QStringLiteral("Код параметра"), QStringLiteral("Название параметра"),
                    QStringLiteral("Ключевой параметр"), QStringLiteral("Название функции сравнения"),
                    QStringLiteral("DLL, где хранится функция")},
                   QStringLiteral("Объект - '"),
                   QStringLiteral("'. Параметров - "),
                   QStringLiteral("'. Параметр - '"),
                   3,
                   5})
{
}

// The left join keeps objects that have no parameters. Ordering by object code keeps an object's
// rows together, as the reader requires; ordering by parameter code gives both versions the same
// sequence, so a position-by-position comparison works.
QString TLockObjMaster::LoadSql(const TVersionTables& t) const
{
    return QStringLiteral("Select a1.OBJCODE, a1.OBJNAME, a1.SUBCODE, a2.PRMCODE, a2.PRMNAME, a2.KEYPARM, "
                          "a2.FUNCNAME, a2.DLLNAME From ") +
           t.Chosen + QStringLiteral(" a1 Left Join ") + Params(t) +
           QStringLiteral(" a2 On a1.OBJCODE = a2.OBJCODE Order By a1.OBJCODE, a2.PRMCODE");
}

QString TLockObjMaster::InsertObjectSql(const TVersionTables& t, const TLockObject& o) const
{
    return QStringLiteral("Insert Into ") + t.Chosen + QStringLiteral(" (OBJCODE, OBJNAME, SUBCODE) Values (") +
           SqlText(o.Fields.at(0)) + QLatin1Char(',') + SqlText(o.Fields.at(1)) + QLatin1Char(',') + SqlText(o.Fields.at(2)) + QLatin1Char(')');
}

QString TLockObjMaster::InsertElementSql(const TVersionTables& t, const QString& objectCode,
                                         const TLockElement& e) const
{
    QString sql = QStringLiteral("Insert Into ") + Params(t) +
                  QStringLiteral(" (OBJCODE, PRMCODE, PRMNAME, KEYPARM, FUNCNAME, DLLNAME) Values (") +
                  SqlText(objectCode);
    // Fields are appended in stored order without naming them, so they must match the column list:
    // the object code plus five fields fill its six columns. An element with more or fewer fields
    // would make the statement invalid.
    for (const QString& f : e.Fields)
        sql += QStringLiteral(",") + SqlText(f);
    return sql + QStringLiteral(")");
}

QString TLockObjMaster::DeleteElementsSql(const TVersionTables& t, const QString& objectCode) const
{
    // Without a condition on PRMCODE this clears all parameters of the object, ready for a rewrite
    // or as part of deleting the object.
    return QStringLiteral("Delete From ") + Params(t) + QStringLiteral(" Where OBJCODE = ") + SqlText(objectCode);
}

// The code appears only in the condition, so the update cannot move a row to another code.
QString TLockObjMaster::UpdateObjectSql(const TVersionTables& t, const TLockObject& o) const
{
    return QStringLiteral("Update ") + t.Chosen + QStringLiteral(" Set OBJNAME = ") + SqlText(o.Fields.at(1)) +
           QStringLiteral(", SUBCODE = ") + SqlText(o.Fields.at(2)) + QStringLiteral(" Where OBJCODE = ") +
           SqlText(o.Code());
}

QString TLockObjMaster::UpdateObjectFieldSql(const TVersionTables& t, const TLockObject& o, int position) const
{
    // Any position other than 1 falls to SUBCODE. Replace deals with the code at 0 and the group
    // at 3 before calling, which leaves 1 and 2.
    const QString column = position == 1 ? QStringLiteral("OBJNAME") : QStringLiteral("SUBCODE");
    return QStringLiteral("Update ") + t.Chosen + QStringLiteral(" Set ") + column + QStringLiteral(" = ") +
           SqlText(o.Fields.at(position)) + QStringLiteral(" Where OBJCODE = ") + SqlText(o.Code());
}

// Sets the four fields after the code in one statement; both codes in the condition limit it to
// this object's parameter.
QString TLockObjMaster::UpdateElementSql(const TVersionTables& t, const QString& objectCode,
                                         const TLockElement& e) const
{
    return QStringLiteral("Update ") + Params(t) + QStringLiteral(" Set PRMNAME = ") + SqlText(e.Fields.at(1)) +
           QStringLiteral(",KEYPARM = ") + SqlText(e.Fields.at(2)) + QStringLiteral(",FUNCNAME = ") +
           SqlText(e.Fields.at(3)) + QStringLiteral(",DLLNAME = ") + SqlText(e.Fields.at(4)) +
           QStringLiteral(" Where OBJCODE = ") + SqlText(objectCode) + QStringLiteral(" And PRMCODE = ") +
           SqlText(e.Code());
}

QString TLockObjMaster::UpdateElementFieldSql(const TVersionTables& t, const QString& objectCode,
                                              const TLockElement& e, int position) const
{
    // Position 0 is the code, which is equal on both sides, and Replace takes the empty text as
    // nothing to write. The upper bound keeps the index inside LeafColumns. Position 3, for
    // example, writes field 3 to FUNCNAME.
    if (position < 1 || position > 4)
        return QString();
    return QStringLiteral("Update ") + Params(t) + QStringLiteral(" Set ") + QLatin1String(LeafColumns[position]) +
           QStringLiteral(" = ") + SqlText(e.Fields.at(position)) + QStringLiteral(" Where OBJCODE = ") +
           SqlText(objectCode) + QStringLiteral(" And  PRMCODE = ") + SqlText(e.Code());
}

QStringList TLockObjMaster::DeleteObjectSql(const TVersionTables& t, const TLockObject& o) const
{
    QStringList sql{QStringLiteral("Delete From ") + t.Chosen + QStringLiteral(" Where OBJCODE = ") +
                    SqlText(o.Code())};
    // The second statement is added only when the object in memory has parameters, so an object
    // without them costs a single delete.
    if (!o.Elements.empty())
        sql << DeleteElementsSql(t, o.Code());
    return sql;
}

QString TLockObjMaster::DeleteElementSql(const TVersionTables& t, const QString& objectCode,
                                         const TLockElement& e) const
{
    // Both codes are needed: a parameter with the same code under another object must stay.
    return QStringLiteral("Delete From ") + Params(t) + QStringLiteral(" Where OBJCODE = ") + SqlText(objectCode) +
           QStringLiteral(" And PRMCODE = ") + SqlText(e.Code());
}

}  // namespace

TLockMaster& LockObjMaster()
{
    // Built on the first call and kept until the program ends, which the descriptor needs because
    // it holds a pointer to the master.
    static TLockObjMaster master;
    return master;
}

void UpgradeLockObj()
{
    LockObjMaster().Upgrade();
}

TKindList LockObjMasterKinds()
{
    // Takes menu place 1 within the group the lock masters share, and leaves ReleasesHidden off.
    return {LockObjMaster().Describe(QStringLiteral("Мастер объектов блокировок"), QStringLiteral("miLockObj"), 1, false)};
}
