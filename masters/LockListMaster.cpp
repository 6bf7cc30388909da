/*
 * Supplies the lock-settings master with its texts, its row reader and its SQL, while the
 * inherited Upgrade starts the run. Three tables take part: LOCKOPER holds operations, LOCKSOBJ
 * holds lockable objects, and the chosen table holds the settings that join an operation to an
 * object. ReadElement turns a joined row into five fields: code, name, mode, breaking flag and
 * formula. Those positions are then used by the captions, LeafValue and the update statements
 * alike. Most methods only build text; EnsureLockObject is the one that runs statements itself.
 */
#include "masters/LockListMaster.h"

#include "common/TextUtils.h"

namespace {
QString Operations(const TVersionTables& t) { return t.Named(QStringLiteral("LOCKOPER")); }
QString LockObjects(const TVersionTables& t) { return t.Named(QStringLiteral("LOCKSOBJ")); }

// The integers of a setting (mode, breaking flag) in decimal: only a number
// goes into a statement without apostrophes.
QString Int(const QString& value) { return QString::number(value.toInt()); }

// Position 0, the object code, has no assignment because it identifies the row in the Where
// clause. The empty result tells UpdateElementFieldSql that there is nothing to update.
QString Assignment(const TLockElement& e, int position)
{
    switch (position) {
    case 1: return QStringLiteral("OBJNAME = ") + SqlText(e.Fields.at(1));
    case 2: return QStringLiteral("LOCKREGIM = ") + Int(e.Fields.at(2));
    case 3: return QStringLiteral("BREAKABLE = ") + Int(e.Fields.at(3));
    case 4: return QStringLiteral("FORMULA = ") + SqlText(e.Fields.at(4));
    default: return QString();
    }
}
}  // namespace

// The five setting captions follow the field order of ReadElement. A new field needs its place in
// both, and in the position switches.
TLockListMaster::TLockListMaster()
    : TLockMaster(LockList, QStringLiteral("Мастер настроек блокировок"),
                  {{QStringLiteral("Код операции"), QStringLiteral("Название операции")},
                   QStringLiteral("Настройки"),
                   QStringLiteral("Объектов - "),
                   {QStringLiteral("Код объекта"), QStringLiteral("Название объекта"), QStringLiteral("Режим"),
                    QStringLiteral("Возможность нарушения"), QStringLiteral("Формула для названия")},
                   QStringLiteral("Операция - '"),
                   QStringLiteral("'. Объектов - "),
                   QStringLiteral("'. Объект - '"),
                   2,
                   5})
{
}

// Values outside 0 to 2 get the unknown-type text instead of failing, so unexpected data can still
// be displayed.
QString TLockListMaster::LockRegimText(int value)
{
    switch (value) {
    case 0: return QStringLiteral("только чтение");
    case 1: return QStringLiteral("модификация");
    case 2: return QStringLiteral("монопольный");
    default: return QStringLiteral("Неизвестный тип");
    }
}

QString TLockListMaster::BreakableText(int value)
{
    switch (value) {
    case 0: return QStringLiteral("возмножно");
    case 1: return QStringLiteral("невозможно");
    default: return QStringLiteral("Неизвестный тип");
    }
}

// Columns 0 and 1 belong to the operation, so the setting's fields start at column 2: field 2, the
// mode, comes from column 4.
std::optional<QStringList> TLockListMaster::ReadElement(const TKQuery& q) const
{
    const QString code = q.Fields(2)->AsString();
    // The left join yields a row even for an operation without settings, with NULL in the setting
    // columns. Such a row gives no element, so no blank setting appears.
    if (IsEmptyValue(code))
        return std::nullopt;
    // A NULL number is stored as "0", so a missing mode reads as "только чтение" and cannot be
    // told from a real 0.
    auto integer = [&q](int i) { return QString::number(q.Fields(i)->IsNull() ? 0 : q.Fields(i)->AsInteger()); };
    return QStringList{code, q.Fields(3)->AsString(), integer(4), integer(5), q.Fields(6)->AsString()};
}

// Only the mode and the breaking flag are turned into words; the stored field keeps its number,
// which the statements need. A mode of "1" is shown as "модификация".
QString TLockListMaster::LeafValue(const TLockElement& e, int position) const
{
    if (position == 2)
        return LockRegimText(e.Fields.at(2).toInt());
    if (position == 3)
        return BreakableText(e.Fields.at(3).toInt());
    return TLockMaster::LeafValue(e, position);
}

// The left join keeps operations that have no settings. Ordering by operation first keeps the rows
// of one operation together, and the column order is the one ReadElement counts on.
QString TLockListMaster::LoadSql(const TVersionTables& t) const
{
    return QStringLiteral("Select a1.OPERCODE, a1.OPERNAME, a2.OBJCODE, a2.OBJNAME, a2.LOCKREGIM, a2.BREAKABLE, "
                          "a2.FORMULA From ") +
           Operations(t) + QStringLiteral(" a1 Left Join ") + t.Chosen +
           QStringLiteral(" a2 On a1.OPERCODE = a2.OPERCODE Order By a1.OPERCODE, a2.OBJCODE");
}

// Writes the operation's own row only; its settings need InsertElementSql, one statement for each.
QString TLockListMaster::InsertObjectSql(const TVersionTables& t, const TLockObject& o) const
{
    return QStringLiteral("Insert Into ") + Operations(t) + QStringLiteral(" (OPERCODE, OPERNAME, SUBCODE) Values (") +
           SqlText(o.Code()) + QLatin1Char(',') + SqlText(o.Fields.at(1)) + QStringLiteral(",'0')");
}

QString TLockListMaster::CountLockObjectSql(const TVersionTables& t, const TLockElement& e) const
{
    return QStringLiteral("Select Count(*) From ") + LockObjects(t) + QStringLiteral(" Where OBJCODE = ") +
           SqlText(e.Code());
}

QString TLockListMaster::InsertLockObjectSql(const TVersionTables& t, const TLockElement& e) const
{
    return QStringLiteral("Insert Into ") + LockObjects(t) + QStringLiteral(" (OBJCODE, OBJNAME, SUBCODE) Values (") +
           SqlText(e.Code()) + QLatin1Char(',') + SqlText(e.Name()) + QStringLiteral(",'0')");
}

// The object's name is stored in the settings row too, besides its row in LOCKSOBJ. Both numbers
// pass through Int because they stand without apostrophes.
QString TLockListMaster::InsertElementSql(const TVersionTables& t, const QString& objectCode,
                                          const TLockElement& e) const
{
    return QStringLiteral("Insert Into ") + t.Chosen +
           QStringLiteral(" (OPERCODE, OBJCODE, OBJNAME, LOCKREGIM, BREAKABLE, FORMULA) Values (") +
           SqlText(objectCode) + QLatin1Char(',') + SqlText(e.Code()) + QLatin1Char(',') + SqlText(e.Name()) + QLatin1Char(',') + Int(e.Fields.at(2)) +
           QLatin1Char(',') + Int(e.Fields.at(3)) + QLatin1Char(',') + SqlText(e.Fields.at(4)) + QLatin1Char(')');
}

// Adds the object to LOCKSOBJ only if its code is not there yet. An existing row keeps its name,
// even when the setting carries another. Nothing is committed here, so the insert belongs to the
// caller's transaction.
void TLockListMaster::EnsureLockObject(TInstalledWork& w, const TVersionTables& t, const TLockElement& e) const
{
    if (w.Count(CountLockObjectSql(t, e)) == 0)
        w.Exec(InsertLockObjectSql(t, e));
}

// Covers all settings of one operation; DeleteElementSql narrows this to one object.
QString TLockListMaster::DeleteElementsSql(const TVersionTables& t, const QString& objectCode) const
{
    return QStringLiteral("Delete From ") + t.Chosen + QStringLiteral(" Where OPERCODE = ") + SqlText(objectCode);
}

QString TLockListMaster::UpdateObjectSql(const TVersionTables& t, const TLockObject& o) const
{
    return UpdateObjectFieldSql(t, o, 1);
}

// The position is ignored, as the name is the only operation field that gets updated; the code
// serves as the key. UpdateObjectSql can therefore reuse this statement for the whole operation.
QString TLockListMaster::UpdateObjectFieldSql(const TVersionTables& t, const TLockObject& o, int) const
{
    return QStringLiteral("Update ") + Operations(t) + QStringLiteral(" Set OPERNAME = ") + SqlText(o.Fields.at(1)) +
           QStringLiteral(" Where OPERCODE = ") + SqlText(o.Code());
}

// Writes the four fields besides the key. Both codes are needed in the condition, since one object
// can have settings under several operations.
QString TLockListMaster::UpdateElementSql(const TVersionTables& t, const QString& objectCode,
                                          const TLockElement& e) const
{
    return QStringLiteral("Update ") + t.Chosen + QStringLiteral(" Set OBJNAME = ") + SqlText(e.Name()) +
           QStringLiteral(",LOCKREGIM = ") + Int(e.Fields.at(2)) + QStringLiteral(",BREAKABLE = ") +
           Int(e.Fields.at(3)) + QStringLiteral(",FORMULA = ") + SqlText(e.Fields.at(4)) +
           QStringLiteral(" Where OPERCODE = ") + SqlText(objectCode) + QStringLiteral(" And OBJCODE = ") +
           SqlText(e.Code());
}

// An empty string means that no statement exists for this position. For position 2 with value "1"
// the text sets LOCKREGIM = 1 for the one row matching both codes.
QString TLockListMaster::UpdateElementFieldSql(const TVersionTables& t, const QString& objectCode,
                                               const TLockElement& e, int position) const
{
    const QString assignment = Assignment(e, position);
    if (assignment.isEmpty())
        return QString();
    return QStringLiteral("Update ") + t.Chosen + QStringLiteral(" Set ") + assignment +
           QStringLiteral(" Where OPERCODE = ") + SqlText(objectCode) + QStringLiteral(" And  OBJCODE = ") +
           SqlText(e.Code());
}

// Gives no statement for an operation without loaded settings. Otherwise one delete takes them
// all, and the row in LOCKOPER is not touched by it.
QStringList TLockListMaster::DeleteObjectSql(const TVersionTables& t, const TLockObject& o) const
{
    if (o.Elements.empty())
        return {};
    return {DeleteElementsSql(t, o.Code())};
}

QString TLockListMaster::DeleteElementSql(const TVersionTables& t, const QString& objectCode,
                                          const TLockElement& e) const
{
    return QStringLiteral("Delete From ") + t.Chosen + QStringLiteral(" Where OPERCODE = ") + SqlText(objectCode) +
           QStringLiteral(" And OBJCODE = ") + SqlText(e.Code());
}

TLockListMaster& LockListMaster()
{
    // One shared instance serves both UpgradeLockList and the kind's description.
    static TLockListMaster master;
    return master;
}

void UpgradeLockList()
{
    LockListMaster().Upgrade();
}

TKindList LockListMasterKinds()
{
    return {LockListMaster().Describe(QStringLiteral("Мастер настроек блокировок"), QStringLiteral("miLockList"), 2, false)};
}
