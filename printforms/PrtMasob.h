#pragma once
// The row lists of a print run: arrays of common places that stand for the
// rows of another table (the lines of an invoice), each named, able to open
// a data set over its table form or table; and the run's named collection
// of them.
#include "common/KList.h"
#include "screenforms/MasOb.h"

#include <QString>

#include <memory>

class TTfInfo;
class TXTable;

class TPrtMasob : public TMasOb {
public:
    TPrtMasob();
    // Name and the two extra texts come along; the table alias and the data
    // set do not.
    TPrtMasob(const TPrtMasob& other);
    TPrtMasob(const QString& baseName, const QString& name, const QString& extra1, const QString& extra2);
    ~TPrtMasob() override;

    // A data set over the table form (TfAlias) or, without one, over the
    // table TableAlias, bound to the array; opened when asked. The array
    // owns it. On failure nothing is kept and the error passes on.
    void OpenDataSet(bool open);
    // Formulas that ask for the prefix name the places by the table alias.
    QString PrintPrefix() const override { return TableAlias; }

    QString Name;
    QString Extra1;
    QString Extra2;
    QString TableAlias;
    QString Extra3;
    // Made by OpenDataSet; lives as long as the data set configured from it.
    TTfInfo* TfInfo = nullptr;

private:
    std::unique_ptr<TTfInfo> m_tfInfo;
    std::unique_ptr<TXTable> m_dataSet;
};

// The arrays of one run; it frees every array it still holds.
class TTovsList : public TTList<TPrtMasob> {
public:
    TTovsList() : TTList<TPrtMasob>(false) {}
    ~TTovsList() override { ClearOwned(); }

    // The first array of exactly that name (case counts), or null.
    TPrtMasob* FindByName(const QString& name) const;
};
