/*
 * Turns header items that name a query into one column per row of that query. The walk over a
 * level is recursive: each row's key is added to the keys inherited from the parent, and the
 * collected set goes down to the sublevel or, at a leaf, into the column. Those keys and the
 * report's parameters also supply the parameters of nested queries. The first row reuses the
 * designed item, and later rows get clones marked as generated, which the walk passes over.
 */
#include "reports/XRCrossColumns.h"

#include "common/MessageBox.h"
#include "common/NullDate.h"
#include "common/SysUtils.h"
#include "platform/db/DataSet.h"
#include "queries/QueryInfo.h"
#include "reports/XRInfo.h"
#include "reports/XRParams.h"
#include "reports/XReport.h"

#include <cmath>
#include <memory>

namespace {

// Sets a query parameter from a text by the description's type.
void SetParamFromText(TParam& param, int type, const QString& text)
{
    switch (type) {
    case 0: param.SetValue(StrToFloat(text.trimmed())); break;
    case 2: param.SetValue(QVariant::fromValue(TNullDate(text).AsDateTime())); break;
    case 4: param.SetValue(StrToInt(text.trimmed())); break;
    // Currency is rounded to four decimals: 12.34567 becomes 123456.7, then 123457, then 12.3457.
    case 5: param.SetTyped(ftCurrency, std::round(StrToFloat(text.trimmed()) * 10000.0) / 10000.0); break;
    default: param.SetValue(text);
    }
}

void SetParamFromKey(TParam& param, int type, const TMValue& value)
{
    switch (type) {
    case 0: param.SetValue(value.AsFloat()); break;
    case 2: param.SetValue(QVariant::fromValue(value.AsDate().AsDateTime())); break;
    case 4: param.SetValue(value.AsInteger()); break;
    case 5: param.SetTyped(ftCurrency, value.AsCurrency().ToDouble()); break;
    default: param.SetValue(value.AsString());
    }
}

// Names match without regard to case and the first match wins; a null key set, as at the top
// level, finds nothing.
const TXColumnKey* FindKey(const TXColumnKeys* keys, const QString& name)
{
    if (!keys)
        return nullptr;
    for (int i = 0; i < keys->Count(); ++i)
        if (keys->Items(i)->Name.compare(name, Qt::CaseInsensitive) == 0)
            return keys->Items(i);
    return nullptr;
}

QString CrossErrorText(const std::exception& e)
{
    const auto* own = dynamic_cast<const Exception*>(&e);
    return own ? own->Message() : QString::fromUtf8(e.what());
}

}  // namespace

TXRHeaderItem* CloneHeaderItem(TXReport&, TXRHeaderItem& item)
{
    TXRHeaderLevel* level = item.Level();
    // The clone goes directly behind its source, so columns keep the row order of the query.
    TXRHeaderItem* clone = level->InsertItem(item.Index() + 1);
    clone->Generated = true;
    clone->CopyFrom(item, false, true);
    return clone;
}

bool ExpandQueryColumns(TXRHeaderLevel& level, TXReport& report, TDataSet* source, const TXColumnKeys* parentKeys)
{
    TXRInfo& info = report.Template();
    // Count is read anew on each pass because expanding an item inserts clones into this same
    // level.
    for (int index = 0; index < level.Count(); ++index) {
        TXRHeaderItem* item = level.GetItem(index);
        if (item->Generated)
            continue;
        if (item->CrossQueryAlias.isEmpty() || item->CrossKeyField.isEmpty()) {
            info.EvaluateCaptionFormula(*item, nullptr, nullptr);
            if (item->SubLevel) {
                if (!ExpandQueryColumns(*item->SubLevel, report, source, parentKeys))
                    return false;
            } else if (parentKeys) {
                // A leaf without a query of its own still belongs to the parent's row, so it takes
                // over the parent's keys unchanged.
                CopyColumnKeys(item->GetColumn()->Keys, *parentKeys);
            }
            continue;
        }

        TRepQueryInfo querySource;
        std::unique_ptr<TDataSet> query =
            querySource.CreateDataSet(item->CrossQueryAlias, item->CrossQueryPath, nullptr, nullptr);
        if (!query)
            return false;
        QString context;
        try {
            context = QStringLiteral(",\nключевое поле для выбора колонки");
            TField* keyField = nullptr;
            // Without an active source the key field stays null, and the keys are built with the
            // field name alone.
            if (source && source->Active()) {
                keyField = source->FindField(item->CrossKeyField);
                if (!keyField)
                    throw Exception(QStringLiteral("Поле '%1' не найдено").arg(item->CrossKeyField));
            }
            if (auto* sql = dynamic_cast<TQuery*>(query.get())) {
                const TQueryInfo* description = querySource.Description();
                TParams& params = sql->Params();
                for (int p = 0; p < params.Count(); ++p) {
                    TParam& param = *params.Items(p);
                    context = QStringLiteral(",\nпараметр запроса с именем ") + param.Name();
                    const TQueryParam* described = description ? description->Params.FindParam(param.Name()) : nullptr;
                    if (!described || described->Absent)
                        continue;
                    // A report parameter takes precedence over a parent key of the same name. A
                    // described parameter found in neither place ends the expansion through the
                    // handler below.
                    if (const TXRParam* own = info.Params.FindParam(param.Name()))
                        SetParamFromText(param, described->Type, own->Value);
                    else if (const TXColumnKey* key = FindKey(parentKeys, param.Name()))
                        SetParamFromKey(param, described->Type, key->Value);
                    else
                        throw Exception(QStringLiteral("Не найдено значение для параметра"));
                }
            }
            // From here on an error no longer concerns the key field or a parameter, so the
            // message must not name one.
            context.clear();
            query->Open();

            TXRHeaderItem* current = item;
            TXRHeaderItem* emptyKeyItem = nullptr;
            bool firstPass = true;
            // The first pass runs even for an empty result, leaving the designed item with one
            // undefined key flagged 1. Three rows give the designed item plus two clones.
            while (firstPass || !query->Eof()) {
                if (!firstPass)
                    current = CloneHeaderItem(report, *current);
                // Starting from a copy of the parent's keys lets a leaf under two nested queries
                // carry both keys, while sibling rows don't see each other's.
                TXColumnKeys keys;
                if (parentKeys)
                    CopyColumnKeys(keys, *parentKeys);
                const bool atEnd = query->Eof();
                const TMValue value = !atEnd && query->FieldCount() > 0 ? TMValue(*query->Fields(0)) : TMValue();
                keys.Add(new TXColumnKey(item->CrossKeyField, keyField, value, atEnd ? 1 : 0));
                info.EvaluateCaptionFormula(*current, &querySource, query.get());
                if (current->SubLevel)
                    ExpandQueryColumns(*current->SubLevel, report, source, &keys);
                else
                    CopyColumnKeys(current->GetColumn()->Keys, keys);
                // A null or blank key is remembered here and moved after the loop, when the last
                // place is known; if several rows have one, the last of them counts.
                if (value.Null || value.AsString().trimmed().isEmpty())
                    emptyKeyItem = current;
                firstPass = false;
                if (atEnd)
                    break;
                query->Next();
            }
            query->Close();
            // The column of empty keys comes last.
            if (emptyKeyItem && emptyKeyItem != current) {
                emptyKeyItem->SetIndex(current->Index());
                // With items at 2 to 4 and the empty key at 2, the move puts it at 4 and shifts
                // the former last item to 3. Following the moved item makes the walk resume at 5;
                // otherwise it could meet the designed item, which isn't marked as generated, and
                // expand it again.
                current = emptyKeyItem;
            }
            index = current->Index();
        } catch (const std::exception& e) {
            // An exception with an empty text is not shown but still yields false. Clones inserted
            // before the error stay in the level.
            const QString message = CrossErrorText(e);
            if (!message.isEmpty())
                ShowMessageBox(QStringLiteral("Ошибка при обработке запроса ") + item->CrossQueryAlias + context +
                                   QStringLiteral(":\n") + message,
                               QString(), MB_ICONHAND);
            return false;
        }
    }
    return true;
}
