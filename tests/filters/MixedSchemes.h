#pragma once
// Schemes of many items over three fields, as a generated or imported one
// holds them, that every row passes: whole numbers ID and N from 0 to
// 99,999 and texts S of "K" and six digits. Either "не равно" with every
// seventh item "больше" (the numbers), or every operator of the dialog in
// turn, negated or not, over all three fields.
#include "CondTestUtils.h"
#include "filters/CondGroup.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace mixedschemes {

inline TCondItem* AddSchemeItem(TCondGroup& group, const QString& field, uint8_t op, uint8_t kind,
                                const QString& value, bool negated = false, const QString& rangeEnd = QString())
{
    return AddCond(group, field, op, {value}, {rangeEnd}, negated, kind);
}

// "не равно" a value no row holds, every seventh item "больше" one below
// every row, over ID, N and S in turn.
inline void AddGreaterAmongNotEqual(TCondGroup& group, int items)
{
    const QStringList fields = {"ID", "N", "S"};
    for (int i = 0; i < items; ++i) {
        const QString field = fields[i % 3];
        const bool text = field == "S";
        if (i % 7 == 6)
            AddSchemeItem(group, field, coGreater, text ? vkText : vkNumber,
                          text ? QString("A%1").arg(i) : QString::number(-1 - i));
        else
            AddSchemeItem(group, field, coEqual, text ? vkText : vkNumber,
                          text ? QString("X%1").arg(i) : QString::number(100000 + i), true);
    }
}

// Every operator in turn, each written so that every row passes it.
inline void AddEveryOperator(TCondGroup& group, int items)
{
    using TMake = std::function<void(TCondGroup&, int)>;
    const auto number = [](const QString& field) {
        return std::vector<TMake>{
            [=](TCondGroup& g, int k) { AddSchemeItem(g, field, coEqual, vkNumber, QString::number(100000 + k), true); },
            [=](TCondGroup& g, int k) { AddSchemeItem(g, field, coGreater, vkNumber, QString::number(-1 - k)); },
            [=](TCondGroup& g, int k) { AddSchemeItem(g, field, coLess, vkNumber, QString::number(100000 + k)); },
            [=](TCondGroup& g, int k) { AddSchemeItem(g, field, coGreaterEqual, vkNumber, QString::number(-k)); },
            [=](TCondGroup& g, int k) { AddSchemeItem(g, field, coLessEqual, vkNumber, QString::number(99999 + k)); },
            [=](TCondGroup& g, int k) {
                AddSchemeItem(g, field, coGreater, vkNumber, QString::number(99999 + k), true);
            },
            [=](TCondGroup& g, int k) { AddSchemeItem(g, field, coLess, vkNumber, QString::number(-k), true); },
            [=](TCondGroup& g, int k) {
                AddSchemeItem(g, field, coRange, vkNumber, QString::number(-k), false, QString::number(99999 + k));
            },
            [=](TCondGroup& g, int k) {
                AddSchemeItem(g, field, coRange, vkNumber, QString::number(200000 + 3 * k), true,
                              QString::number(200001 + 3 * k));
            },
        };
    };
    std::vector<TMake> makes = number("ID");
    for (const TMake& m : number("N"))
        makes.push_back(m);
    const QString s = "S";
    const std::vector<TMake> texts = {
        [=](TCondGroup& g, int k) { AddSchemeItem(g, s, coEqual, vkText, QString("X%1").arg(k), true); },
        [=](TCondGroup& g, int k) { AddSchemeItem(g, s, coLiteralEqual, vkText, QString("k%1").arg(k), true); },
        [=](TCondGroup& g, int k) { AddSchemeItem(g, s, coGreater, vkText, QString("A%1").arg(k)); },
        [=](TCondGroup& g, int k) { AddSchemeItem(g, s, coLess, vkText, QString("Z%1").arg(k)); },
        [=](TCondGroup& g, int k) { AddSchemeItem(g, s, coGreaterEqual, vkText, QString("B%1").arg(k)); },
        [=](TCondGroup& g, int k) { AddSchemeItem(g, s, coLessEqual, vkText, QString("Y%1").arg(k)); },
        [=](TCondGroup& g, int k) { AddSchemeItem(g, s, coRange, vkText, QString("A%1").arg(k), false, "Z"); },
        [=](TCondGroup& g, int k) {
            AddSchemeItem(g, s, coRange, vkText, QString("M%1").arg(k), true, QString("M%1").arg(k + 1));
        },
        [=](TCondGroup& g, int k) { AddSchemeItem(g, s, coBeginsWith, vkText, k % 2 ? "k" : "K0"); },
        [=](TCondGroup& g, int k) { AddSchemeItem(g, s, coBeginsWith, vkText, QString("Q%1").arg(k), true); },
        [=](TCondGroup& g, int k) { AddSchemeItem(g, s, coEndsWith, vkText, QString("Q%1").arg(k), true); },
        [=](TCondGroup& g, int k) { AddSchemeItem(g, s, coContains, vkText, k % 2 ? "0" : "k0"); },
        [=](TCondGroup& g, int k) { AddSchemeItem(g, s, coContains, vkText, QString("Q%1").arg(k), true); },
        [=](TCondGroup& g, int k) {
            AddSchemeItem(g, s, coIn, vkText, QString("Q%1, K%2 R").arg(k).arg(k, 5, 10, QLatin1Char('0')), true);
        },
        [=](TCondGroup& g, int k) {
            AddSchemeItem(g, s, coLike, vkText, QString("QWE%1").arg(k % 10000, 4, 10, QLatin1Char('0')), true);
        },
    };
    for (const TMake& m : texts)
        makes.push_back(m);
    for (int i = 0; i < items; ++i)
        makes[size_t(i) % makes.size()](group, i);
}

}  // namespace mixedschemes
