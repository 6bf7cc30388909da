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
    // FileName names a file that does not exist yet (or one to be replaced):
    // a new workbook is saved under it. The export dialog sets it, and the
    // report reads it to know whether the workbook's sheets are offered and
    // whether the fresh workbook's first sheet goes once the report's sheet
    // is added.
    bool NewFile = false;

    // Saves the workbook under FileName; false when nothing was saved (no
    // name, a refused extension, an existing workbook neither opened nor
    // to be replaced, a failed write), the reason told in a message box.
    bool Save() override;
    void Open();
    void OpenFile(const QString& name);
    // A fresh workbook in place of one opened from a file, for a new file
    // chosen after an existing one.
    void NewWorkbook();
    void Show();

    // The report's sheet. The workbook is new until the report's first
    // sheet is in it: a new file, or none opened.
    bool IsNewWorkbook() const override { return m_fresh && (NewFile || Sheet->OpenedFile().isEmpty()); }
    int SheetCount() override { return Sheet->GetSheetCount(); }
    QString SheetName(int position) override { return Sheet->GetSheetName(position); }
    void ActivateSheet(int position) override { Sheet->ActivateSheet(position); }
    void AddSheets(int position, int count) override { Sheet->AddSheets(position, count); }
    void DeleteSheets(int position, int count) override { Sheet->DeleteSheets(position, count); }
    void RenameSheet(int position, const QString& name) override { Sheet->RenameSheet(position, name); }
    void ClearSheet() override { Sheet->ClearSheet(); }
    void SetStart(int firstRow, int firstColumn) override;
    void SetColumnCount(int count) override { m_columns = count; }
    void SetMargins(double left, double right, double top, double bottom) override;
    void SetLandscape(bool landscape) override { Sheet->SetOrientation(landscape); }
    void SetPrintGridlines(bool print) override { Sheet->SetPrintGridlines(print); }
    void SetPageHeader(const QString& text) override { Sheet->SetPageHeader(text); }
    void SetPageFooter(const QString& text) override { Sheet->SetPageFooter(text); }
    void AddPageBreak(int row) override { Sheet->AddPageBreak(row); }
    void SetColumnWidth(int column, double width) override { Sheet->SetColumnWidth(column, width); }
    void SelectRange(int row1, int column1, int row2, int column2) override
    {
        Sheet->SelectRange(row1, column1, row2, column2);
    }
    void SetFont(const QString& face, int pointSize, bool bold, bool italic, bool underline) override
    {
        Sheet->SetFont(face, pointSize, bold, italic, underline);
    }
    void SetBorders(int all, int left, int right, int top, int bottom) override
    {
        Sheet->SetBorders(all, left, right, top, bottom);
    }
    void SetAlignment(int horizontal, bool wrap, int vertical, bool rotated) override
    {
        Sheet->SetAlignment(horizontal, wrap, vertical, rotated ? 1 : 0);
    }
    void HighlightRange() override { Sheet->HighlightRange(); }
    void SetNumberFormat(const QString& format) override { Sheet->SetNumberFormat(format); }
    void SetAmountFormat() override { Sheet->SetAmountFormat(); }
    void SetIntegerFormat() override { Sheet->SetIntegerFormat(); }
    void PutValue(const QString& text, const QString& format) override { Sheet->PutValue(text, format); }
    void PutNumber(double value) override;
    void PutDate(const TNullDate& date, const QString& format) override;
    void Finish() override { Sheet->Finish(); }
    QString OutputFileName() const override { return FileName; }
    void SetOutputFileName(const QString& name) override;
    void OpenOutputFile(bool replace) override;
    // Shows the workbook, unless its save was refused, and lets it go.
    void ShowAndRelease() override;
    void Quit() override { Sheet->QuitExcel(); }

private:
    bool m_fresh = true;
    bool m_saveRefused = false;  // a save failed: nothing is built again
    int m_columns = 0;
};
