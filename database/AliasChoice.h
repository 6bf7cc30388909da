#pragma once
// What the alias chooser of the table-kept kinds does, without its window:
// the two engine aliases remembered per kind section of "upgr_cfg.ini", the
// checks of the choice and the table names handed to the master.
#include "workbench/MasterKinds.h"

#include <QString>
#include <QStringList>

class TAliasChoice {
public:
    explicit TAliasChoice(MasterKind kind) : Kind(kind) {}

    // The kind's section of "upgr_cfg.ini" (the lock kinds share one) and its table.
    QString Section() const;
    static QString KindTable(MasterKind kind);

    // On show: the stored aliases go into the settings object; the engine's
    // aliases, sorted, and which of them each side selects (-1: none).
    void Load();
    QStringList Aliases;
    int NewIndex = -1;
    int CurIndex = -1;
    bool ViewDiff = false;

    enum TCheck { Ok, NoNewAlias, NoCurAlias, SameAlias };
    static TCheck Check(const QString& newAlias, const QString& curAlias);
    static QString CheckMessage(TCheck check);

    // On OK: table names by each alias's database type, then the settings
    // file and the settings object. An unknown alias raises before anything
    // is stored.
    void Accept(const QString& newAlias, const QString& curAlias, bool viewDiff);

    MasterKind Kind;
};

// Index of the entry equal to the text without regard to case, searched
// from the last entry; -1 when none.
int FindAliasIndex(const QStringList& list, const QString& alias);
