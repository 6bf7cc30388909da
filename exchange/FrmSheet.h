#pragma once
// The report printer's Excel export target: the worksheet wrapper it fills
// and the workbook file the report goes to.
#include "exchange/OleSheet.h"
#include "reports/XReport.h"

#include <QString>

#include <memory>

class TfrmSheet : public TXRSheet {
public:
    TfrmSheet();
    ~TfrmSheet() override;
    TfrmSheet(const TfrmSheet&) = delete;
    TfrmSheet& operator=(const TfrmSheet&) = delete;

    std::unique_ptr<TOleSheet> Sheet;
    QString FileName;
    // FileName names a file that does not exist yet.
    bool NewFile = false;

    // Saves the workbook under FileName; false when nothing was saved (no
    // name, a refused extension, an existing workbook that is not this one,
    // a failed write), the reason told in a message box.
    bool Save();
    void Open();
    void OpenFile(const QString& name);
    void Show();
};
