#pragma once
// The totals of a table form: named formulas over the columns of its table,
// each with its number formats and one result per filter the user can
// total under. The table-form description keeps them in its part "TOTALS".
#include "configbase/CfgRecord.h"

#include <QByteArray>
#include <QString>

#include <array>

// Filter kinds of a calculation: none ("Нет"), the data set's current filter
// ("Текущий"), the totals' own filter ("Другой").
enum : uint8_t { TotalsNoFilter = 0, TotalsCurrentFilter = 1, TotalsOwnFilter = 2 };

class TXTotal {
public:
    int32_t Number = 0;       // the key: its collection is named by it
    QString Name;             // "Название итога"
    QString Expression;       // "Вычисляемое выражение"; empty: a separator ("-") or a heading
    QString MainFormat;       // "Основной"
    QString ZeroFormat;       // "Для нулевого значения"
    QString NegativeFormat;   // "Для отриц. значений"
    QByteArray RawData;       // the stored collection, when read with raw copies

    TXTotal() = default;
    virtual ~TXTotal() = default;
    TXTotal(const TXTotal&) = delete;
    TXTotal& operator=(const TXTotal&) = delete;

    // The five texts only.
    void Assign(const TXTotal& other);

    double GetValue(uint8_t kind) const { return m_results[Kind(kind)]; }
    void SetValue(uint8_t kind, double value) { m_results[Kind(kind)] = value; }
    // Main, negative and zero format joined by ";", or "#.####" when all are empty.
    QString NumberFormat() const;

    static const TCfgRecordTable<TXTotal>& Props();

private:
    static size_t Kind(uint8_t kind) { return kind < 3 ? kind : 0; }
    std::array<double, 3> m_results{};
};

class TXTotals : public TCfgItems<TXTotal> {
public:
    bool RecordLoop = false;  // always total by a loop over the records
    bool Abort = false;       // set by the window's abort button
    uint8_t FilterKind = TotalsNoFilter;

    // The items of the other, renumbered by position.
    void Assign(const TXTotals& other);

    // The part collectionName under the parent: one collection per total,
    // named by its number in decimal.
    void ReadFrom(TCustomConfigBase& base, int parentPart, bool keepRaw, const QString& collectionName);
    void WriteTo(TCustomConfigBase& base, int parentPart, const QString& collectionName) const;

    int GetCount(uint8_t kind) const { return m_counts[Kind(kind)]; }
    void SetCount(uint8_t kind, int count) { m_counts[Kind(kind)] = count; }
    // True while the kind holds no results.
    bool GetNoData(uint8_t kind) const { return m_noData[Kind(kind)]; }
    void SetNoData(uint8_t kind, bool value) { m_noData[Kind(kind)] = value; }

private:
    static size_t Kind(uint8_t kind) { return kind < 3 ? kind : 0; }
    std::array<bool, 3> m_noData{true, true, true};
    std::array<int, 3> m_counts{};
};

// The number a total's collection name begins with: blanks, a sign and the
// leading digits; 0 when it does not begin with a number.
int32_t LeadingNumber(const QString& text);
