#pragma once
// The export and import dialogs that earlier folders open (the table-form
// window's CSV button, the system procedure "Импорт КЛАДР"): lent at
// start-up by the exchange windows.
#include "common/Service.h"

class TXTable;

// The CSV export of a table data set; true when the dialog ended.
class ICsvExportDialog : public IHook<bool, TXTable*> {
public:
    static QString ServiceName() { return QStringLiteral("Экспорт в CSV"); }
};

// The dialog of the address classifier's import.
class IKladrImportDialog : public IHook<void> {
public:
    static QString ServiceName() { return QStringLiteral("Импорт КЛАДР"); }
};
