#pragma once
// Employees by personnel number ("KADRY"): a number checked or chosen, and
// the employee's data copied into the places of a group ("POL@FIO", ...).
#include "common/MValue.h"
#include "platform/db/DataSet.h"

#include <QString>

#include <memory>
#include <vector>

class TMasOb;

// One field of "KADRY" and the place (within a group) that receives it.
class TKIParam : public TParam {
public:
    TKIParam(const QString& fieldName, const QString& suffix) : TParam(fieldName), Suffix(suffix) {}
    QString Suffix;
};

// The fields an employee's record hands on: the six standing ones first,
// then every other field of the "KADRY" description under its alias. A
// missing description raises the catalogue's error.
class TKadryInfo {
public:
    TKadryInfo();
    void AddItem(const QString& fieldName, const QString& suffix);
    int Count() const { return int(m_items.size()); }
    TKIParam* GetItem(int index) const { return m_items.at(size_t(index)).get(); }
    TKIParam* FindBySuffix(const QString& suffix) const;
    // Raises "Нет элемента '<suffix>'".
    TMValue GetValue(const QString& suffix) const;

private:
    std::vector<std::unique_ptr<TKIParam>> m_items;
};

// The surname and the initials of the first name and patronymic.
QString ShortPersonName(const QString& surname, const QString& names);

// Chooses (choose) or checks the number, then fills the group's places (an
// empty group is "POL") and the list. Modes: in a choice above 3 nothing
// happens; in a check 0 offers to enter a new employee, 1 and -1 warn, 2
// and 3 are silent, 3 fills only empty places, a negative mode also writes
// the number into the group's TAB_N place and its field. The key source
// positions the choice (else the group's TAB_N place does).
bool PersonnelNumberLookup(QString& number, bool choose, TMasOb* places, const QString& group, int mode,
                           TKadryInfo* list, int setFlag, const TMValue* keySource);
