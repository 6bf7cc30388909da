#pragma once
// The windows of the report catalogue that the window library lends: the
// template editor "Описание шаблона отчета" and the template list "Мастер
// отчетов", both modal.
#include "common/Service.h"

#include <QString>
#include <QStringList>

class QObject;
class TReportMan;
class TXREditModel;

// How the list window is opened and what it chose.
struct TXRListRequest {
    // A chooser returns the aliases of the rows chosen with OK.
    bool Chooser = false;
    bool Multiple = false;
    bool ImportMode = false;
    // Filled on OK.
    QString SelectedAlias;
    QStringList ChosenAliases;
};

class IReportTemplateWindows {
public:
    static QString ServiceName() { return QStringLiteral("Окна шаблонов отчетов"); }
    virtual ~IReportTemplateWindows() = default;
    // The editor over the model's template; true when it closed with OK.
    virtual bool EditTemplate(QObject* owner, TXREditModel& model) = 0;
    // The list window over the catalogue; true when it closed with OK.
    virtual bool ShowList(QObject* owner, TReportMan& man, TXRListRequest& request) = 0;
};
