#pragma once
// The document print of a table form: the print templates its description
// lists, printed from the current row or once per row. The print forms come
// later in the build and lend it at start-up.
#include "common/Service.h"

#include <QString>

class TTfInfo;
class TXTable;

// Kinds of a document print.
enum : int {
    dpAsk = 0,       // ask: one document, or one per marked or filtered row
    dpCurrentRow = 1,
    dpEachRow = 2,   // one per row: the marked rows when some are marked
    dpPrintNow = 3,  // the current row, printed at once
};

class IDocumentPrint {
public:
    static QString ServiceName() { return QStringLiteral("Печать документа по шаблону"); }
    virtual ~IDocumentPrint() = default;
    // Lets the user choose one of the form's templates and prints it; true
    // when a document was run. Copies -n ask the number, proposing n;
    // refresh checks the current row on the server first. The data set may
    // be absent.
    virtual bool PrintDocument(TTfInfo& info, TXTable* dataSet, int copies, bool refresh, int kind) = 0;
};
