#pragma once
// A built report of the benches: lines of columns, every cell filled, built
// straight into the record store; the first column text, the others numbers.
#include "reports/XRInfo.h"
#include "reports/XReport.h"

#include <memory>

inline std::unique_ptr<TXReport> BuiltReport(int lines, int columns)
{
    TXRInfo info;
    for (int i = 0; i < columns; ++i) {
        TXRHeaderItem* item = info.HeaderRoot()->AddSubItem();
        item->Name = QStringLiteral("C%1").arg(i);
        item->Caption = QStringLiteral("Колонка %1").arg(i + 1);
        item->GetColumn()->ValueType = i == 0 ? 1 : 0;
    }
    auto report = std::make_unique<TXReport>();
    report->SetTemplate(info);
    report->OutputFormat = 0;
    report->AddStart();
    for (int n = 0; n < lines; ++n) {
        for (int c = 0; c < columns; ++c)
            report->Columns().GetItem(c)->Cell.Text =
                c == 0 ? QStringLiteral("Строка %1").arg(n) : QString::number(n * 10 + c);
        report->AddRecord();
    }
    report->AddFinish();
    return report;
}
