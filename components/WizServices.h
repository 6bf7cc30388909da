#pragma once
// The windows the wizard library's offered interfaces open, lent by the
// window folders at start-up.
#include <QString>
#include <QStringList>

class TTblField;
class TTblInfo;

namespace TalvekComponent {

class IWizardWindows {
public:
    static QString ServiceName() { return QStringLiteral("Окна интерфейсов мастеров"); }
    virtual ~IWizardWindows() = default;
    // The field chooser over the description, no owner, nothing preselected;
    // null when cancelled.
    virtual TTblField* SelectTableField(const TTblInfo& info) = 0;
    // The viewer window: the text, and the list whose entries find their
    // place in it; modal.
    virtual void ShowView(const QString& caption, const QString& text, const QStringList& list) = 0;
    // "Шаблоны отчетов" with the alias preselected; true and the chosen alias
    // on OK.
    virtual bool SelectReport(const QString& first, const QString& second, const QString& caption, QString& alias) = 0;
    // With save the font's text form is stored under the key; without it a
    // stored one replaces it.
    virtual void SyncFontSetting(QString& font, const QString& key, const QString& description, bool save) = 0;
};

}  // namespace TalvekComponent
