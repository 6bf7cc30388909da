#pragma once
// The changes a master run made to the installed version, one record per
// command, and the part of the update protocol that lists them.
#include <QList>
#include <QString>
#include <QStringList>

class TUpgradeNode;

enum class TChangeAction { Added, ObjectReplaced, PropertyReplaced, Deleted };

struct TChangeRecord {
    TChangeAction What = TChangeAction::Added;
    // The captions of the node's ancestors, its object first; empty for an
    // object itself.
    QStringList Path;
    QString Text;

    // The object the change belongs to.
    const QString& Object() const { return Path.isEmpty() ? Text : Path.first(); }
    // "T/Поля/A: добавлен." for messages and tests.
    QString Describe() const;
};

// The protocol's word for an action ("добавлен.", "заменен объект.", ...).
QString ChangeActionText(TChangeAction action);

class TChangeList {
public:
    void Add(TChangeAction what, const TUpgradeNode* node);
    void Add(const TChangeRecord& record) { m_records.append(record); }
    int Count() const { return int(m_records.size()); }
    bool IsEmpty() const { return m_records.isEmpty(); }
    const TChangeRecord& At(int i) const { return m_records.at(i); }
    const TChangeRecord& Last() const { return m_records.last(); }
    // Drops the records after the first count (a command rolled back).
    void TruncateTo(int count);
    void Clear() { m_records.clear(); }
    // The record descriptions in order, for messages and tests.
    QStringList Describe() const;

    // The lines of the protocol that list the changes: one group per object
    // ("- NAME"), in the order of the objects' names without regard to case;
    // under it replaced properties first, then added and deleted elements,
    // each as its path below the object.
    QStringList ReportLines() const;

private:
    QList<TChangeRecord> m_records;
};
