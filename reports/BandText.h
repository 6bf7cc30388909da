#pragma once
// The free-text bands of a report (title, report footer, page header and
// page footer): formulas between the template's two marker characters are
// replaced by their values. An error stops the expansion at its formula and
// carries the position in the whole band text.
#include "platform/Exception.h"

#include <QString>
#include <QStringList>

class TEvaluate;
class TEvConstMan;
class TXRInfo;
class TXReport;

class EBuildTextError : public Exception {
public:
    EBuildTextError(const QString& error, int position)
        : Exception(QStringLiteral("Ошибка при вычислении формулы:\n") + error), m_position(position)
    {
    }
    // Counted from 1 in the band text.
    int Position() const { return m_position; }

private:
    int m_position;
};

// The state of one expansion, shared by its nesting levels.
struct TExpandState {
    int Position = 1;  // counted from 1
    QString Error;
};

QString ExpandFormulas(const QString& text, TExpandState& state, TEvaluate& evaluator, QChar open, QChar close);
QString BuildMarkedText(const QStringList& lines, TEvaluate& evaluator, const TXRInfo& info, bool showErrors);
// Checks the band in the template editor: formulas parsed against the
// names the template knows, not computed.
QString BuildBandText(const QStringList& lines, TXRInfo& info, bool showErrors);
// The band of a report being printed or exported.
QString BuildReportBandText(const QStringList& lines, TXReport* report, bool showErrors);
QString NameAfterFirstDot(const QString& text);

// The page constants (REPORT_TITLE, PAGE_NUM, ...) declared in the manager:
// all seven, or the first count of them.
void AddPageConstants(TEvConstMan& constants, int count = 7);

// A text as a formula's text literal: in apostrophes; in double quotes when
// it holds an apostrophe and no double quote; else in apostrophes with each
// apostrophe doubled (the evaluator keeps such inner pairs as they stand).
QString QuoteFormulaText(const QString& text);
