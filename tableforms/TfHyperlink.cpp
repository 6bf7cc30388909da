/*
 * Finds which record a hyperlink column points to and shows a card form modally for such keys.
 * TfCardLink turns the column's two key lists into field and value pairs; the modal service loads
 * the named form, puts the pairs it is given into the form's restriction and shows it. Callers
 * reach the service through TService, between RegisterTfModalForms and ReleaseTfModalForms.
 */
#include "tableforms/TfHyperlink.h"

#include "configbase/TfInfoBase.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfOpen.h"

#include <algorithm>

bool TfCardLink(const TTfColumn& column, const std::function<QString(const QString& alias)>& valueOf,
                TTfCardLink& link)
{
    link = {};
    if (column.ColumnKind != 2 || !column.HyperlinkToCard || column.HyperlinkForm.isEmpty())
        return false;
    const QStringList own = column.KeyFields.split(u';', Qt::SkipEmptyParts);
    const QStringList card = column.LookupKeyFields.split(u';', Qt::SkipEmptyParts);
    // Pairs go by position and stop at the shorter list: own keys "A;B;C" with card keys "X;Y"
    // give X the value of A and Y that of B, and C is not used.
    for (qsizetype i = 0; i < own.size() && i < card.size() && i < 4; ++i) {
        link.KeyFields << card[i].trimmed();
        link.KeyValues << valueOf(own[i].trimmed());
    }
    return !link.KeyValues.isEmpty();
}

namespace {
// The card form of the catalogue shown modally over the records of the key
// values, read-only for the reason.
class TTfModalForms : public ITfModalForms {
public:
    void ShowFormModal(const QString& alias, const QStringList& keyFields, const QStringList& keyValues,
                       const QString& viewReason) override
    {
        TTfMan& man = GlobalTfMan();
        TTfInfo info;
        man.LoadTfInfo(alias, info, false, true, true);
        TRestrictInfo& restriction = info.Restrict;
        // All slots are written after loading, so keys stored with the description do not stay
        // beside the passed ones.
        for (int i = 0; i < TRestrictInfo::MaxKeys; ++i) {
            restriction.KeyFields[size_t(i)] = i < keyFields.size() ? keyFields[i] : QString();
            restriction.KeyVals[size_t(i)] = i < keyValues.size() ? keyValues[i] : QString();
        }
        restriction.NumKeyFields = int32_t(std::min<qsizetype>(keyFields.size(), TRestrictInfo::MaxKeys));
        restriction.NumKeyVals = int32_t(std::min<qsizetype>(keyValues.size(), restriction.NumKeyFields));
        man.ShowFormModal(nullptr, info, false, viewReason, true, TTfOpenCaller::Any);
    }
};
TTfModalForms g_modalForms;
}  // namespace

void RegisterTfModalForms()
{
    TService<ITfModalForms>::Register(&g_modalForms);
}

void ReleaseTfModalForms()
{
    TService<ITfModalForms>::Unregister(&g_modalForms);
}
