/*
 * Holds a data set's controls off from construction until the watched form receives its show
 * event, then moves to the remembered record and turns them on again. The record comes from a
 * bookmark, from key values read by SaveKeys, or from the public key fields. Restore and Release
 * both end in Forget and set m_done, so the work happens once; only Restore moves the data set.
 */
#include "tableforms/SavePosition.h"

#include "tables/TblInfo.h"
#include "tables/XTable.h"

#include <QEvent>

TSavePosition::TSavePosition(TDataSet* dataSet, QObject* form)
{
    if (!dataSet || !form) {
        m_done = true;
        return;
    }
    m_dataSet = dataSet;
    m_form = form;
    m_dataSet->DisableControls();
    m_form->installEventFilter(this);
}

TSavePosition::TSavePosition(TDataSet* dataSet, QObject* form, std::optional<TBookmark> bookmark)
    : TSavePosition(dataSet, form)
{
    // The delegated constructor has already finished, so an exception from here on still runs the
    // destructor, which turns the controls back on.
    if (m_done)
        return;
    if (bookmark)
        m_bookmark = bookmark;
    else if (dataSet->Active())
        m_bookmark = dataSet->GetBookmark();
}

TSavePosition::TSavePosition(TDataSet* dataSet, QObject* form, TXTable& table) : TSavePosition(dataSet, form)
{
    if (!m_done)
        SaveKeys(table);
}

TSavePosition::~TSavePosition()
{
    // Destruction without a prior Release still moves the data set, but the callback is dropped so
    // that it does not run for a dying object.
    OnRestored = nullptr;
    Restore();
}

void TSavePosition::SaveKeys(TXTable& table)
{
    const TTblInfoBase* info = table.GetTblInfo();
    for (int i = info->Indexes.Count() - 1; i >= 0; --i) {
        const TTblIndex* index = info->Indexes.GetItem(i);
        if (!index->Unique)
            continue;
        const QStringList names = index->KeyFields.split(u';', Qt::SkipEmptyParts);
        QVariantList values;
        QStringList kept;
        for (const QString& name : names) {
            values << table.FieldByName(name.trimmed())->Value();
            kept << name.trimmed();
        }
        KeyFieldNames = kept.join(u';');
        // One key field is kept as a plain value and several as a list; Restore wraps the plain
        // one again for Locate.
        KeyValue = values.size() == 1 ? values.front() : QVariant(values);
        return;
    }
}

void TSavePosition::Restore()
{
    if (m_done)
        return;
    if (m_dataSet) {
        try {
            if (m_bookmark) {
                const TBookmark bookmark = *m_bookmark;
                m_bookmark.reset();
                if (m_dataSet->Active() && m_dataSet->BookmarkValid(bookmark))
                    m_dataSet->GotoBookmark(bookmark);
            }
            // Runs after the bookmark, so when both are set and the key is found, the key decides
            // the final record.
            if (!KeyFieldNames.isEmpty()) {
                const QString names = KeyFieldNames;
                KeyFieldNames.clear();
                const QVariantList values =
                    KeyValue.typeId() == QMetaType::QVariantList ? KeyValue.toList() : QVariantList{KeyValue};
                m_dataSet->Locate(names, values, 0);
            }
        } catch (const std::exception&) {
            // A record no longer there leaves the data set where it is.
        }
    }
    m_bookmark.reset();
    KeyFieldNames.clear();
    Forget();
    // Set before the callback, so Done() is already true there and a further Restore returns at
    // once.
    m_done = true;
    if (OnRestored)
        OnRestored();
}

void TSavePosition::Release()
{
    m_bookmark.reset();
    KeyFieldNames.clear();
    Forget();
    m_done = true;
}

void TSavePosition::Forget()
{
    if (m_form) {
        m_form->removeEventFilter(this);
        m_form = nullptr;
    }
    if (m_dataSet) {
        m_dataSet->EnableControls();
        m_dataSet = nullptr;
    }
}

bool TSavePosition::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form && event->type() == QEvent::Show)
        Restore();
    // The event is not consumed: the form goes on to handle its own show event, with the data set
    // already placed.
    return false;
}
