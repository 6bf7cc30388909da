/*
 * Supplies the component libraries with the program's own windows and functions: help, the table
 * field chooser, a text and list viewer, the report chooser, font settings and documents fetched
 * by identifier. Each is an implementation of an interface, held in a file-level object and
 * registered by address with TService. ReleaseComponentServices unregisters those same addresses,
 * so the two functions are used as a pair around the libraries' work.
 */
#include "app/ComponentServices.h"

#include "common/Service.h"
#include "commonwin/Help.h"
#include "components/Component.h"
#include "components/FastReport.h"
#include "components/Quarnel.h"
#include "documents/DocumentFiles.h"
#include "components/WizHost.h"
#include "components/WizServices.h"
#include "adminwin/ConfigFonts.h"
#include "common/MessageBox.h"
#include "querieswin/QuerySmallWindows.h"
#include "tableformswin/TfReportList.h"
#include "tableswin/TblFieldChooser.h"

#include <QApplication>
#include <QFont>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

// The help window belongs to the desktop: no owner.
class TComponentHelp : public TalvekComponent::IComponentHelp {
public:
    bool OpenHelp(const QString& file, int command, qint64 data) override
    {
        return OpenHtmlHelp(nullptr, file, command, data);
    }
};

TComponentHelp g_help;

// The windows the wizard library's interfaces open.
class TWizardWindows : public TalvekComponent::IWizardWindows {
public:
    TTblField* SelectTableField(const TTblInfo& info) override { return ::SelectTableField(info, nullptr, QString()); }
    void ShowView(const QString& caption, const QString& text, const QStringList& list) override
    {
        // The window lives on the stack and exec blocks until it is closed, so the caller's text
        // and list need to last only for this call. An empty caption keeps the window's own title.
        TfrmView view;
        if (!caption.isEmpty())
            view.setWindowTitle(caption);
        view.Memo->setPlainText(text);
        view.List->addItems(list);
        view.Memo->moveCursor(QTextCursor::Start);
        if (view.List->count() > 0)
            view.List->setCurrentRow(0);
        view.exec();
    }
    bool SelectReport(const QString& first, const QString& second, const QString& caption, QString& alias) override
    {
        // The chooser "Шаблоны отчетов" shows its own errors.
        try {
            return EditReportTemplateList(QApplication::activeWindow(), alias, first, second, caption);
        } catch (const std::exception& e) {
            // A standard exception ends here and the caller sees false, so it does not travel on
            // into the library that asked for the report.
            ShowExceptionMessage(&e);
            return false;
        }
    }
    void SyncFontSetting(QString& font, const QString& key, const QString& description, bool save) override
    {
        // The caller keeps the font as text, while the setting is handled as a QFont. Empty text
        // starts from the application's default font. The text is rewritten after the call in
        // every case, so a font that came in empty goes back filled.
        QFont record;
        if (!font.isEmpty())
            record.fromString(font);
        SyncFontRecordSetting(record, key, description, save);
        font = record.toString();
    }
};

TWizardWindows g_wizardWindows;

// Attached documents of the file server come through the file-server module.
TFunctionHook<IDocumentServerFetch> g_documentFetch{
    [](const QString& id, int& code) { return TheQuarnel().GetFile(id, code); }};

}  // namespace

void RegisterComponentServices()
{
    TService<TalvekComponent::IComponentHelp>::Register(&g_help);
    TService<TalvekComponent::IWizardWindows>::Register(&g_wizardWindows);
    TalvekComponent::RegisterWizardHost();
    TService<IDocumentServerFetch>::Register(&g_documentFetch);
}

void ReleaseComponentServices()
{
    TService<TalvekComponent::IComponentHelp>::Unregister(&g_help);
    TService<TalvekComponent::IWizardWindows>::Unregister(&g_wizardWindows);
    TService<IDocumentServerFetch>::Unregister(&g_documentFetch);
    TalvekComponent::ReleaseWizardHost();
    FreeFastReportVariables();
}
