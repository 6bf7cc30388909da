#pragma once
// Pickers that the value dialog offers on F7 and that later folders lend:
// the calendar, the accounting month and quarter pickers, and the
// reference-book choice of a table field. Each is optional: without it F7
// does nothing.
#include "common/NullDate.h"
#include "common/Service.h"

#include <QPoint>
#include <QString>

class QWidget;
class TTblField;

class IDatePicker {
public:
    static QString ServiceName() { return QStringLiteral("Календарь"); }
    virtual ~IDatePicker() = default;
    // Shows the calendar at the point; true with the chosen date.
    virtual bool PickDate(QWidget* owner, const QPoint& at, TNullDate& date) = 0;
};

class IPeriodPicker {
public:
    static QString ServiceName() { return QStringLiteral("Выбор отчетного периода"); }
    virtual ~IPeriodPicker() = default;
    // Both work on "yyyymm" texts; the quarter picker on the quarter's first month.
    virtual bool PickMonth(QWidget* owner, QString& month) = 0;
    virtual bool PickQuarter(QWidget* owner, QString& firstMonth) = 0;
};

class IFieldValueChoice {
public:
    static QString ServiceName() { return QStringLiteral("Выбор значения поля"); }
    virtual ~IFieldValueChoice() = default;
    // Whether the field (bound to a data-set field) offers a choice.
    virtual bool HasChoice(const TTblField& field) = 0;
    // The lookup starting at the text; true with the chosen text.
    virtual bool LookupFieldValue(QWidget* owner, const TTblField& field, QString& text) = 0;
};
