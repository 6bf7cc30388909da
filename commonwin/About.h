#pragma once
// The About window: the module's name and version, the tool's version and,
// when asked, the external core module's version and servers.
#include "common/Service.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QToolButton;

// Lent by the external components once they are built: without them the
// About window leaves their labels empty.
class ICoreModuleTexts {
public:
    static QString ServiceName() { return QStringLiteral("Сведения о модуле ядра"); }
    static constexpr bool Optional = true;
    virtual ~ICoreModuleTexts() = default;
    // "major.minor.build" with flags and date; empty when not loaded.
    virtual QString CoreModuleVersion() = 0;
    virtual QString CoreServersText() = 0;
};

struct TAboutInfo {
    QString Module;
    QString Version;
};

// The tool's own version text.
inline const QString ToolVersionText = QStringLiteral("12.86.03.50 (07.03.2024)");

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* owner = nullptr);
    QLabel* lModule;
    QLabel* lVersion;
    QLabel* LibsLabel;
    QLabel* ServersLabel;
    QLabel* InstLabel;
    QToolButton* Avatar;
    QPushButton* OkButton;
};

// Shows the window modally under the wait message "Сбор данных о программе...".
void ShowAbout(const QString& module, const QString& version, bool withLibraries);

// The active MDI child of the form (of the application's main window when
// none is given); null when there is none.
QWidget* ActiveMdiChild(QWidget* form = nullptr);
