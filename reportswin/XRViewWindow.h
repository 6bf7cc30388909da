#pragma once
// A report opened by name: its template read from the catalogue, built, and
// its records shown in a window of their own through the report view.
#include "common/WindowOpeners.h"

#include <QDialog>

#include <memory>

class TBrowseView;
class TXRBrowse;
class TXReport;

class TReportViewWindow : public QDialog {
public:
    explicit TReportViewWindow(std::unique_ptr<TXReport> report, QWidget* parent = nullptr);
    ~TReportViewWindow() override;
    TXRBrowse& Browse() { return *m_browse; }
    TBrowseView& View() { return *m_view; }

private:
    std::unique_ptr<TXReport> m_report;
    std::unique_ptr<TXRBrowse> m_browse;
    TBrowseView* m_view = nullptr;
};

// The opener of the kind "отчет": by the template's alias, in a window or modal.
TOpenResult OpenReportView(const TOpenRequest& request, TOpenScope& scope);
