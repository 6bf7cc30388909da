#pragma once
// What the table-form members of "SQL" objects ask of folders above this
// one: the print run of print forms and the full path of a document file. The upper folders lend them at start-up.
#include "common/Service.h"

#include <QString>
#include <QStringList>


class TDataSet;
class TXTable;

// One print of a print form over the current record of a data set, asked
// by "PrintForm" and "MakeForm".
struct TProcedurePrint {
    TDataSet* DataSet = nullptr;
    QString Alias;
    bool MakeFile = false;
    int Copies = 0;             // "PrintForm": 0 or more previews, below 0 prints -Copies
    QString OutputFile;         // "MakeForm": the path to write; the run leaves the one it wrote
    QString RefreshMode;        // "0" none, "1" forced, "2" as the table and "kfg_PFRefresh" say
    const QStringList* Params = nullptr;  // lines name=value, or none
    QStringList* Protocol = nullptr;      // "MakeForm": the protocol list, or none
};

// The print run of print forms (printforms/).
class IProcedurePrintRun {
public:
    static QString ServiceName() { return QStringLiteral("Печать печатных форм из процедур"); }
    virtual ~IProcedurePrintRun() = default;
    // An extension (without its point) of a document the print forms can
    // make; otherwise false with the message saying why.
    virtual bool CheckDocumentType(const QString& extension, QString& message) = 0;
    // Builds the places over the data set, loads the template, applies the
    // parameters and runs it; errors of "PrintForm" propagate, those of the
    // "MakeForm" run are shown.
    virtual void Run(TProcedurePrint& print) = 0;
};

// The full path of a document file named by a procedure: a name without a
// folder goes into the folder of the configuration parameter given (empty:
// "cfg_p_rab"). False when no path can be made.
class IDocumentPathResolver : public IHook<bool, const QString& /*fileName*/, const QString& /*folderParam*/,
                                           QString& /*fullPath*/> {
public:
    static QString ServiceName() { return QStringLiteral("Путь к файлу документа"); }
};
