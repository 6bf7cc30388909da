/*
 * Computes what a reference-book window shows and allows, from plain values. The detail pane is
 * set up in order: alias lists are split into pairs, the pairs fill the restriction's field slots,
 * and the master row's texts fill its value slots. When the master row changes, UpdateDetailValues
 * alone is enough, because the field names stay the same.
 */
#include "tableforms/LookupLogic.h"

#include "tables/RestrictInfo.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

namespace {
const QString FilterMark = QStringLiteral(" (фильтр)");
}

QString LookupCaption(const QString& formCaption, const TRestrictInfo& restriction)
{
    QString caption = formCaption;
    if (restriction.NumKeyVals > 0)
        caption.replace(u'@', restriction.KeyVals[0]);
    return QStringLiteral("Справочник: ") + caption;
}

QString FilterCaption(const QString& caption, bool filtered)
{
    // The ending is tested first, so repeated calls neither double the mark nor cut other caption
    // text.
    if (filtered)
        return caption.endsWith(FilterMark) ? caption : caption + FilterMark;
    return caption.endsWith(FilterMark) ? caption.chopped(FilterMark.size()) : caption;
}

TLookupRights LookupRightsOf(int access)
{
    TLookupRights r;
    // Access 3 keeps editing; 5 takes it away and gives the screen form its viewing caption; 7
    // hides the screen form too.
    if (access >= 4) {
        r.EditEnabled = false;
        r.EditItemVisible = false;
    }
    if (access >= 6)
        r.ScreenFormVisible = false;
    else if (access >= 4)
        r.ScreenFormCaption = QStringLiteral("Просмотр в экранной форме");
    r.AuthorizeRecords = (access & 1) != 0;
    return r;
}

bool SavedPlacementFits(const QRect& saved, const QSize& screen)
{
    // On a screen 1000 high a top of 899 fits and 900 does not.
    return saved.left() >= 0 && saved.left() < screen.width() && saved.top() >= 0
           && saved.top() < 0.9 * screen.height();
}

QRect PlacementOnScreen(const QRect& saved, const QSize& current, const QSize& screen)
{
    QRect r = saved;
    if (r.width() > screen.width())
        r.setWidth(current.width());
    if (r.height() > 0.9 * screen.height())
        r.setHeight(current.height());
    return r;
}

int FixedColumnsAfter(int fixed, int column)
{
    // With 3 frozen, column 1 leaves 1, while column 5 gives 6, itself included.
    return column < fixed ? column : column + 1;
}

std::vector<TDetailKeyPair> DetailKeyPairs(const QString& masterAliases, const QString& detailAliases)
{
    const QStringList master = masterAliases.split(u';');
    const QStringList detail = detailAliases.split(u';');
    std::vector<TDetailKeyPair> pairs;
    // The MaxKeys bound also limits the slots that the pairs later fill in the restriction.
    for (qsizetype i = 0; i < master.size() && i < detail.size() && i < TRestrictInfo::MaxKeys; ++i)
        pairs.push_back({master[i].trimmed(), detail[i].trimmed()});
    return pairs;
}

void FillDetailRestriction(TRestrictInfo& restriction, const std::vector<TDetailKeyPair>& pairs,
                           const TTblInfo& detailTable, const TXTable& master)
{
    for (size_t i = 0; i < pairs.size(); ++i) {
        restriction.KeyFields[i] = detailTable.GetFieldName(pairs[i].DetailAlias);
        restriction.NumKeyFields = int(i) + 1;
    }
    UpdateDetailValues(restriction, pairs, master);
}

void UpdateDetailValues(TRestrictInfo& restriction, const std::vector<TDetailKeyPair>& pairs, const TXTable& master)
{
    for (size_t i = 0; i < pairs.size(); ++i) {
        restriction.KeyVals[i] = master.FieldByAlias(pairs[i].MasterAlias)->AsString();
        // The count grows with the slots, so if the second alias raises, one value is counted.
        restriction.NumKeyVals = int(i) + 1;
    }
}

QString MemoLookupText(const TXTable& dataSet, const QStringList& fieldNames)
{
    QString text;
    for (const QString& name : fieldNames) {
        const TField* field = name.trimmed().isEmpty() ? nullptr : dataSet.FindField(name.trimmed());
        if (!field)
            continue;
        // Testing the text, not the index, means empty leading fields leave no blank line, while
        // an empty field further down does.
        if (!text.isEmpty())
            text += u'\n';
        text += field->AsString();
    }
    return text;
}
