/*
 * Stands in for a real output sheet where a report component needs one but its output is of no
 * interest. Setters do nothing, and questions get fixed answers that do not depend on earlier
 * calls.
 */
#pragma once
// A sheet that takes every call and keeps nothing, for tests of the report
// component that only need one to exist.
#include "reports/XReport.h"

class TNullSheet : public TXRSheet {
public:
    // Together with SheetCount this describes a new workbook with a single sheet; adding or
    // deleting sheets does not change the count.
    bool IsNewWorkbook() const override { return true; }
    int SheetCount() override { return 1; }
    QString SheetName(int) override { return {}; }
    void ActivateSheet(int) override {}
    void AddSheets(int, int) override {}
    void DeleteSheets(int, int) override {}
    void RenameSheet(int, const QString&) override {}
    void ClearSheet() override {}
    void SetStart(int, int) override {}
    void SetColumnCount(int) override {}
    void SetMargins(double, double, double, double) override {}
    void SetLandscape(bool) override {}
    void SetPrintGridlines(bool) override {}
    void SetPageHeader(const QString&) override {}
    void SetPageFooter(const QString&) override {}
    void AddPageBreak(int) override {}
    void SetColumnWidth(int, double) override {}
    void SelectRange(int, int, int, int) override {}
    void SetFont(const QString&, int, bool, bool, bool) override {}
    void SetBorders(int, int, int, int, int) override {}
    void SetAlignment(int, bool, int, bool) override {}
    void HighlightRange() override {}
    void SetNumberFormat(const QString&) override {}
    void SetAmountFormat() override {}
    void SetIntegerFormat() override {}
    void PutValue(const QString&, const QString&) override {}
    void PutNumber(double) override {}
    void PutDate(const TNullDate&, const QString&) override {}
    void Finish() override {}
    // Stays empty even after SetOutputFileName, since the name given is dropped.
    QString OutputFileName() const override { return {}; }
    void SetOutputFileName(const QString&) override {}
    // Reports that nothing was saved, which is true here; a test that needs a successful save has
    // to override it.
    bool Save() override { return false; }
    void ShowAndRelease() override {}
    void Quit() override {}
};
