/*
 * Turns the field descriptions of a stored query into typed identifiers for formulas, carrying no
 * values.
 */
#include "queries/QueryFieldScope.h"

#include "evaluator/EvIds.h"
#include "evaluator/RecordScopes.h"
#include "queries/QueryInfo.h"

std::unique_ptr<TEvIdsBF> MakeQueryFieldScope(const TQueryInfoBase& query, bool numbersOnly, int group)
{
    auto scope = std::make_unique<TEvIdsBF>(QString(), QString());
    bool any = false;
    for (const auto& field : query.Fields) {
        const int code = field->Type;
        if (code == 6)
            continue;
        if (numbersOnly && code != 5 && code != 0 && code != 4 && quint8(code) != 255)
            continue;
        QString text = field->Description;
        // A description has to fit one line: "a\r\nb" becomes "a b".
        text.replace(u'\n', u' ').remove(u'\r');
        scope->Add(new TEvIdMem(TEvSId(field->Name), TEvSId(), quint8(ValueTypeOfTblFieldType(code, true)),
                                TEvCallback(), text, TEvGroup(query.Caption, 4, group)));
        any = true;
    }
    // Null tells the caller that no field passed the tests above, instead of handing over an empty
    // scope.
    if (!any)
        return nullptr;
    return scope;
}
