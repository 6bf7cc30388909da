/*
 * Prints a table form's document through the IDocumentPrint service.
 */
#include "tableformswin/TfPrint.h"

#include "common/Service.h"
#include "dataset/XTableError.h"
#include "tableforms/DocumentPrint.h"
#include "tables/XTable.h"

bool PrintTableFormDocument(TTfInfo& info, TXTable& dataSet, int rowScope)
{
    // Bof and Eof together mean there is no row to print, so this raises an error.
    if (dataSet.Bof() && dataSet.Eof())
        throw EXTableError::Res(QString(), XTS_NoVisibleRow);
    return TService<IDocumentPrint>::Get().PrintDocument(info, &dataSet, 1, true,
                                                         rowScope == 2 ? dpEachRow : dpCurrentRow);
}
