#pragma once
// The translator table "TABTRAN": the installation's own functions for every
// formula. A row computes its value by a formula over its arguments, by a
// registered gathering function over a table, or by a stored query. One
// global scope reads the table on every lookup; only the gathering
// functions found are kept.
#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"

#include <QString>
#include <QStringList>

#include <memory>

class TServFilter;
class TXTable;

// The row data a translator function needs when it runs.
class TEvInfoIdTabTrn {
public:
    TEvInfoIdTabTrn();
    ~TEvInfoIdTabTrn();
    TEvInfoIdTabTrn(const TEvInfoIdTabTrn&) = delete;
    TEvInfoIdTabTrn& operator=(const TEvInfoIdTabTrn&) = delete;

    QString SborTable;
    QString SborFunc;
    QString SborIndex;
    QString SqlName;
    QString SqlPrmIsVal;
    QString SqlDatFile;
    QString Options;
    quint8 DoSum = 0;
    QStringList SqlPrmNames;   // the non-empty names, in column order
    QStringList SqlPrmValues;  // the value text of each name kept
    QStringList SborInd;       // 6 key formulas
    QStringList SborSql;       // 6 SQL condition pieces
    QStringList SborJfpk;      // 6 formula condition pieces

    // While a gathering call runs: the table SBORTABLE names, opened empty
    // through its server filter "1=2", and that filter (owned by the table).
    // The gathering functions may put other tables here for the length of a
    // call; the one the identifier opened is OwnGatherTable.
    TXTable* GatherTable = nullptr;
    TServFilter* GatherFilter = nullptr;
    std::unique_ptr<TXTable> OwnGatherTable;
};

// One function of the translator table.
class TEvIdTabTran : public TEvIdMemFml {
public:
    TEvIdTabTran(const TEvSId& latinName, const TEvSId& localName, quint8 type, const QString& formula,
                 const QString& description, TEvGroup group);
    ~TEvIdTabTran() override;

    void Calculate(Calc_Value& result, TEvCallArgs& args, int depth, TEvaluate* caller) override;
    bool IsHidden() const override;

    std::unique_ptr<TEvInfoIdTabTrn> Info;

private:
    void Gather(Calc_Value& result, TEvCallArgs& args, int depth, TEvaluate* caller);
    void RunFormula(Calc_Value& result, TEvCallArgs& args, int depth, TEvaluate* caller);

    // The formula's evaluator, compiled once for the caller that holds this
    // identifier in its kept program, and its argument values.
    struct TFormulaRun;
    std::unique_ptr<TFormulaRun> m_run;
};

// The scope over the table: name "TABTRAN", caption "Таблица транслятора".
class TEvIdsTabTran : public TEvIds {
public:
    TEvIdsTabTran();
    ~TEvIdsTabTran() override;

    void Add(TEvId*) override {}
    bool MakesTempIds() const override { return true; }
    TEvId* First() override;
    TEvId* Next() override;
    qint16 GetPriority() const override { return 200; }
    TEvId* Find(const TEvSId& name) override;

    // Re-reads an open table in place, keeping the current row.
    void Requery();
    TXTable* TabTable() const { return m_table.get(); }

private:
    void OpenTable();
    TEvIdTabTran* CurrentId();

    std::unique_ptr<TXTable> m_table;
};

// The result type of a type letter: C, M text; D date; I, N number;
// L logical; anything else, lower case included, 7.
quint8 TabTranTypeOfLetter(const QString& text);

// The option character at the 1-based position, empty beyond the end.
QString GetOptionChar(const QString& text, int position);
// The text blank-padded or cut to 10 characters with the character at the
// position set to the value's first one; an empty value or "0" a blank.
QString SetOptionChar(const QString& text, int position, const QString& value);

// Re-reads the global translator-table scope after the table was edited.
void RefreshTabTran();

// Start-up and shut-down: the global translator-table scope, the registry
// of gathering functions with the built-in three, and the cache of the
// functions found.
void CreateTabTranScope();
void DestroyTabTranScope();
