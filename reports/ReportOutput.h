#pragma once
// What the build and output of a report ask of the windows, the export
// library and the report's owner. The windows and the export library lend
// them at start-up; the two dialogs still to come are refused by name.
#include "common/Service.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QObject;
class TXReport;
class TXRSheet;
struct TXRSheetPreset;

// The output canvas the default bands are measured and drawn on; the
// printout lends it to the report while it prints.
class TXRBandCanvas {
public:
    virtual ~TXRBandCanvas() = default;
    // Without a device nothing is drawn and nothing can be measured.
    virtual bool HasHandle() const = 0;
    // The rectangle with its bottom set to hold the text word-wrapped
    // within its width.
    virtual QRect CalcText(const QString& text, const QRect& rect) = 0;
    virtual void DrawText(const QString& text, const QRect& rect) = 0;
    // A black filled rectangle.
    virtual void DrawBar(int x, int y, int width, int height) = 0;
};

// The report parameters dialog: true when the report may be built.
class IReportParamsRequest : public IHook<bool, TXReport&> {
public:
    static QString ServiceName() { return QStringLiteral("Окно параметров отчета"); }
};

// The print dialog of a built report (printing, preview, page range,
// copies, the data view); its result byte.
class IReportPrintDialog {
public:
    static QString ServiceName() { return QStringLiteral("Окно печати отчета"); }
    virtual ~IReportPrintDialog() = default;
    virtual uint8_t Show(TXReport& report, QObject* owner, uint8_t options) = 0;
};

// What the export dialog in report mode settles: it starts from the
// template's switches and the alias as file name.
struct TXRExcelChoice {
    bool Title = false;
    bool Footer = false;
    bool PageHeader = false;
    bool PageFooter = false;
    int32_t Row = 1;
    int32_t Column = 1;
    QString SheetName;
    bool ColumnHeadings = true;
    QString FileName;
    // The sheets offered: those of the existing workbook the dialog opened.
    QStringList Sheets;
};

// The export dialog "Экспорт в MS Excel" in its report mode; false when
// it was cancelled. The report's sheet is its target: the dialog names the
// target's file and tells whether it is new, and opens an existing
// workbook in it.
class IReportExcelDialog {
public:
    static QString ServiceName() { return QStringLiteral("Окно выгрузки отчета в MS Excel"); }
    virtual ~IReportExcelDialog() = default;
    virtual bool Ask(TXReport& report, TXRSheet& target, TXRExcelChoice& choice) = 0;
};

// A fresh workbook for an Excel output; the export library makes it.
class IReportSheetFactory : public IHook<std::unique_ptr<TXRSheet>> {
public:
    static QString ServiceName() { return QStringLiteral("Лист Excel отчета"); }
};

// What a window that asks for a report tells about itself: a table-form
// window or control the alias of its table data set, a table form's report
// window its table form's alias. A window that is none of them answers
// empty texts.
class IReportOwner {
public:
    virtual ~IReportOwner() = default;
    virtual QString ReportTableAlias() const { return {}; }
    virtual QString ReportTableFormAlias() const { return {}; }
};

// 0 standard, 1 Excel, 2 cancelled.
int AskReportFormat();
