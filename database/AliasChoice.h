#pragma once
// What the alias chooser of the table-kept kinds does, without its window:
// the two engine aliases remembered per section of "upgr_cfg.ini", the
// checks of the choice and the table names handed to the master.
#include "common/Service.h"

#include <QString>
#include <QStringList>

class QWidget;

class TAliasChoice {
public:
    // The settings file ("upgr_cfg.ini"), the section the pair is kept in,
    // and the table both versions are read from.
    TAliasChoice(const QString& settingsFile, const QString& section, const QString& table)
        : m_settingsFile(settingsFile), m_section(section), m_table(table)
    {
    }

    QString Section() const { return m_section; }
    QString Table() const { return m_table; }

    // On show: the stored aliases; the engine's aliases, sorted, and which
    // of them each side selects (-1: none).
    void Load();
    bool Loaded = false;
    QString StoredNewAlias;
    QString StoredCurAlias;
    QStringList Aliases;
    int NewIndex = -1;
    int CurIndex = -1;
    bool ViewDiff = false;

    enum TCheck { Ok, NoNewAlias, NoCurAlias, SameAlias };
    static TCheck Check(const QString& newAlias, const QString& curAlias);
    static QString CheckMessage(TCheck check);

    // On OK: table names by each alias's database type, then the settings
    // file. An unknown alias raises before anything is stored.
    void Accept(const QString& newAlias, const QString& curAlias, bool viewDiff);
    bool Accepted = false;
    QString NewAlias;
    QString CurAlias;
    QString NewTableName;
    QString CurTableName;

private:
    QString m_settingsFile;
    QString m_section;
    QString m_table;
};

// A person picks the pair: the window library shows the chooser (true on
// OK, the choice accepted).
class IAliasChoiceRequest {
public:
    static QString ServiceName() { return QStringLiteral("Выбор псевдонимов BDE"); }
    virtual ~IAliasChoiceRequest() = default;
    virtual bool Ask(TAliasChoice& choice, const QString& caption, QWidget* owner) = 0;
};

// Asks for the pair. With no one to ask (no window library, automatic mode)
// the chooser's default answer: the stored pair when it passes the checks,
// as OK on the unchanged window would take it, otherwise none (false).
bool RequestAliasChoice(TAliasChoice& choice, const QString& caption, QWidget* owner = nullptr);

// Index of the entry equal to the text without regard to case, searched
// from the last entry; -1 when none.
int FindAliasIndex(const QStringList& list, const QString& alias);
