/*
 * Keeps one shared set of default captions and rewrites the source-dependent ones in a set that
 * the caller owns.
 */
#include "tables/TblEditCaptions.h"

const TTblEditCaptions& TblEditCaptions()
{
    static const TTblEditCaptions captions;
    return captions;
}

void SetLookupCaptions(TTblEditCaptions& captions, int source)
{
    // Starting from the defaults wipes the label texts of the source set before. The two tab
    // captions are the exception: going from source 1 to 2 leaves "Выражение для типа документа"
    // on TabSheet3.
    const TTblEditCaptions& first = TblEditCaptions();
    captions.FldLookupTfLabel = first.FldLookupTfLabel;
    captions.FldLookupFieldLabel = first.FldLookupFieldLabel;
    if (source != 2) {
        // The query form keeps the option pages' captions it found.
        captions.TabSheet3 = first.TabSheet3;
        captions.TabSheet4 = first.TabSheet4;
    }
    if (source == 1) {
        captions.FldLookupTfLabel.clear();
        captions.FldLookupFieldLabel = QStringLiteral("Элемент массива общих мест:");
        captions.TabSheet3 = QStringLiteral("Выражение для типа документа");
        captions.TabSheet4 = QStringLiteral("Выражение для кода партнера");
    } else if (source == 2) {
        captions.FldLookupTfLabel = QStringLiteral("Псевдоним запросной формы:");
        captions.FldLookupFieldLabel = QStringLiteral("Поле связи в запросе:");
    }
}
