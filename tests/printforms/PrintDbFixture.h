#pragma once
// A print test on a real embedded Firebird: GOODS made as the new
// description has it, a PDF test printer at 600 dpi, the evaluator's scopes
// and a scratch folder; the catalogues the test loaded go at the end.
#include "../tables/StructureFixture.h"
#include "../queries/CatalogueFiles.h"

#include "evaluator/Evaluate.h"
#include "printforms/PageSetupTestUtil.h"

#include <QTemporaryDir>

class TPrintDbFixture : public TStructureFixture {
protected:
    TPrintDbFixture()
    {
        TWizPrinter::SetScreenResolution(96, 96);
        SetAppPrinter(nullptr);
        printers.File = Dir.filePath(QStringLiteral("out.pdf"));
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        // GOODS as New describes it: ID, NAME, QTY, NOTE
        TInterbaseStoredObject object(&New, false);
        object.SetInitModes(0x422);
        EXPECT_TRUE(object.CreateTable(true, true, true, 1));
    }
    ~TPrintDbFixture() override
    {
        FreeGlobalTfMan();
        FreeGlobalTblMan();
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
        SetAppPrinter(nullptr);
        TWizPrinter::SetScreenResolution(0, 0);
    }

    QTemporaryDir Dir;
    TTestPrinters printers;
    TPageSetupRounding rounding;
    TServiceScope<IRoundingSwitch> roundingScope{&rounding};
    TServiceScope<IPrinterSystem> printersScope{&printers};
};
