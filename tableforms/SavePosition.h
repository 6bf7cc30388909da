#pragma once
// Brings a data set to a given record at the moment the window that shows
// it is first shown: a lookup opens on the record of the current value.
// The record is named by a bookmark or by the values of a unique index.
// The object watches the window's show event; released before the window
// shows, it gives everything back and moves nothing.
#include "platform/db/DataSet.h"

#include <QObject>
#include <QVariant>

#include <functional>
#include <optional>

class TXTable;

class TSavePosition : public QObject {
public:
    TSavePosition(TDataSet* dataSet, QObject* form);
    // The bookmark given, or the current record's when none is.
    TSavePosition(TDataSet* dataSet, QObject* form, std::optional<TBookmark> bookmark);
    // The values of the table's last unique index.
    TSavePosition(TDataSet* dataSet, QObject* form, TXTable& table);
    ~TSavePosition() override;

    void SaveKeys(TXTable& table);
    void Restore();
    void Release();
    bool Done() const { return m_done; }

    // Set by a creator that names the record itself.
    QString KeyFieldNames;
    QVariant KeyValue;
    std::function<void()> OnRestored;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Forget();

    std::optional<TBookmark> m_bookmark;
    QObject* m_form = nullptr;
    TDataSet* m_dataSet = nullptr;
    bool m_done = false;
};
