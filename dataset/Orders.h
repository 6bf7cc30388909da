#pragma once
// The sort orders a user can pick for the rows of a table form: each is a
// list of fields with an optional direction word, held as an order text
// ("CODE;NAME DESC"). They come from the table-form description (part
// "ORDERS"), from the indexes of the table description (made on demand and
// hidden from lists) and from the user's own sorts in "CONFIG.DAT". A grid
// sort makes the temporary order "_TEMPSORT".
#include "common/Service.h"
#include "configbase/CfgRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class TDataSet;
class TField;
class TOrders;
class TTblIndex;
class TTblInfoBase;

// The order list window "Список сортировок", lent by the table-form
// windows: shown modally, it makes the chosen order current on OK. The
// owner is the calling window, or null.
class IOrderListWindow : public IHook<void, TOrders&, QObject*> {
public:
    static QString ServiceName() { return QStringLiteral("Список сортировок"); }
};

// The sort management window "Управление сортировками"; until a window
// lends it, managing the sorts shows nothing.
class IManageSortsWindow : public IHook<void, TOrders&, QObject*> {
public:
    static QString ServiceName() { return QStringLiteral("Управление сортировками"); }
    static constexpr bool Optional = true;
};

// Order names with a meaning of their own.
inline const QString OrderTempSort = QStringLiteral("_TEMPSORT");
inline const QString OrderUserSort = QStringLiteral("_USERSORT");

// Empties the list and fills it with one "name=direction" line per ";"
// piece of the text (every piece counts, empty ones too).
void ParseOrderText(const QString& text, QStringList& list);

class TOrder {
public:
    QString Caption;  // "Наименование сортировки"
    QString Name;     // the index name, "_TEMPSORT" or "_USERSORT"
    bool Default = false;    // "устанавливается по умолчанию"
    bool Visible = true;     // listed and counted; orders made from indexes are not
    bool IncSearch = false;  // "подстрочный поиск"
    uint8_t SearchMode = 0;  // 0 after every typed character, 1 after Enter
    const TTblIndex* Index = nullptr;  // the index the order was made from; not owned
    QByteArray RawData;      // the stored collection, when read with raw copies

    TOrder() = default;
    virtual ~TOrder() = default;
    TOrder(const TOrder&) = delete;
    TOrder& operator=(const TOrder&) = delete;

    // Caption, name, fields, the four flags and the index; not the raw copy.
    void Assign(const TOrder& other);
    // Caption and the four flags only: a form's settings laid over an order.
    void AssignSettings(const TOrder& other);

    QString GetOrderText() const;
    void SetOrderText(const QString& text);
    // "name=direction" lines.
    const QStringList& FieldList() const { return m_fields; }
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    // Empty outside the list.
    QString GetFieldName(int index) const;
    QString GetDirection(int index) const;
    // Whether a line names the field, whatever the letter case.
    bool HasField(const QString& name) const;
    void SetFromIndex(const TTblIndex& index);

    // Properties 1, 2, 3, 5 and 4 of a description's "ORDERS".
    static const TCfgRecordTable<TOrder>& Props();
    // Properties 1, 2 and 4 of a user sort.
    static const TCfgRecordTable<TOrder>& UserSortProps();

private:
    QStringList m_fields;
    mutable QString m_orderText;  // built on first request
};

class TOrders : public TCfgItems<TOrder> {
public:
    TOrder* Current = nullptr;
    // The order that was current before a grid sort made "_TEMPSORT" current.
    TOrder* Previous = nullptr;
    // Source of the orders made from indexes; not owned.
    const TTblInfoBase* TblInfo = nullptr;
    int UsableCount = 0;
    int UserSortCount = 0;

    // The items of the other; no order is current afterwards.
    void Assign(const TOrders& other);
    void Clear();
    void Delete(int index);

    // The part collectionName under the parent: one collection per order,
    // named by its name. With an owner, names without "." are read as
    // "OWNER.NAME" and written without the owner.
    void ReadFrom(TCustomConfigBase& base, int parentPart, bool keepRaw, const QString& owner,
                  const QString& collectionName);
    void WriteTo(TCustomConfigBase& base, int parentPart, const QString& owner, const QString& collectionName) const;

    // The user's sorts of a table form, in "CONFIG.DAT".
    void LoadUserSorts(const QString& formAlias);
    void SaveUserSorts(const QString& formAlias) const;

    // Empties the orders and makes one hidden order per index of the table.
    void SetTblInfo(const TTblInfoBase* info);
    TOrder* AddFromIndex(const TTblIndex* index);
    // Counts the usable orders and makes one current when none is; with
    // preferDefault the last usable default order wins. Returns Count().
    int Recount(bool preferDefault);
    TOrder* FindByName(const QString& name, bool fromIndexes);
    TOrder* FindByFields(const QString& orderText) const;

    // Whether the data set changed a field of the current order, asked
    // through the data set's own test of a changed field.
    bool OrderFieldChanged(TDataSet* dataSet, const std::function<bool(const TField&)>& fieldValueChanged) const;
    // The order list; whether the current order changed. A "_TEMPSORT"
    // order that was current leaves the collection once another is chosen.
    bool ChooseOrder(QObject* owner);
    // The sort management window; a current order it removed is replaced
    // by the usable default.
    void ManageSorts(QObject* owner);

private:
    void Forget(const TOrder* order);
};
