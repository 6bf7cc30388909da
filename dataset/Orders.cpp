/*
 * Manages the sort orders of a table, turning order text into lists of fields with directions and
 * back, and storing orders in the configuration base. Orders come from a stored description
 * (ReadFrom), from the table's indexes (SetTblInfo, FindByName) and from the user's own sorts in
 * the configuration file (LoadUserSorts). Current and Previous are plain pointers to orders in the
 * list, so deleting or clearing orders resets them. Recount then counts the usable orders and
 * picks a current one where none is set.
 */
#include "dataset/Orders.h"

#include "common/MiscUtils.h"
#include "configbase/ConfigBase.h"
#include "configbase/TblInfoBase.h"
#include "configbase/TfLayout.h"
#include "platform/db/DataSet.h"

#include <QCoreApplication>

namespace {

void RequireHandle(int handle, const QString& name)
{
    // A negative handle means that the entry could not be opened or made; throwing stops the write
    // there.
    if (handle < 0)
        throw EConfigBase(QStringLiteral("Не удалось создать '") + name + QLatin1Char('\''));
}

QString EntryName(const QString& line)
{
    return line.section(QLatin1Char('='), 0, 0);
}

// The order text, property 4, read into the field list.
void ReadOrderText(TCfgProps& p, TOrder& o)
{
    QString text;
    p.Str(4, text);
    o.SetOrderText(text);
}

void WriteOrderText(TCfgProps& p, const TOrder& o)
{
    p.WStr(4, o.GetOrderText());
}

} // namespace

// Each piece becomes "field=direction", cut at its first blank: "NAME; DATE DESC" gives "NAME="
// and "DATE=DESC". Empty pieces are kept, so an empty text gives the single entry "=".
void ParseOrderText(const QString& text, QStringList& list)
{
    list.clear();
    for (const QString& raw : text.split(QLatin1Char(';'))) {
        const QString piece = raw.trimmed();
        const qsizetype blank = piece.indexOf(QLatin1Char(' '));
        list << (blank < 0 ? piece + QLatin1Char('=') : piece.left(blank) + QLatin1Char('=') + piece.mid(blank + 1));
    }
}

// ---------------------------------------------------------------------------

void TOrder::Assign(const TOrder& other)
{
    if (&other == this)
        return;
    AssignSettings(other);
    Name = other.Name;
    // The fields travel as text and are parsed afresh. Index is copied as a pointer only, so both
    // orders refer to the same index.
    SetOrderText(other.GetOrderText());
    Index = other.Index;
}

// Leaves the name, the fields and the index alone, so an order can take over another's settings
// and still sort as before.
void TOrder::AssignSettings(const TOrder& other)
{
    Caption = other.Caption;
    Default = other.Default;
    Visible = other.Visible;
    IncSearch = other.IncSearch;
    SearchMode = other.SearchMode;
}

QString TOrder::GetOrderText() const
{
    // The text is built on first asking and kept until SetOrderText. Built text is normalised:
    // what was set as "NAME; DATE DESC" comes back as "NAME;DATE DESC".
    if (!m_orderText.isEmpty())
        return m_orderText;
    QString text;
    for (int i = 0; i < FieldCount(); ++i) {
        if (i > 0)
            text += QLatin1Char(';');
        text += GetFieldName(i);
        const QString direction = GetDirection(i);
        if (!direction.isEmpty())
            text += QLatin1Char(' ') + direction;
    }
    m_orderText = text;
    return text;
}

void TOrder::SetOrderText(const QString& text)
{
    // The kept text must go, or GetOrderText would still answer with the former fields.
    m_orderText.clear();
    ParseOrderText(text, m_fields);
}

QString TOrder::GetFieldName(int index) const
{
    return index >= 0 && index < FieldCount() ? EntryName(m_fields[index]) : QString();
}

QString TOrder::GetDirection(int index) const
{
    if (index < 0 || index >= FieldCount())
        return QString();
    const QString& line = m_fields[index];
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

bool TOrder::HasField(const QString& name) const
{
    for (const QString& line : m_fields)
        if (EntryName(line).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TOrder::SetFromIndex(const TTblIndex& index)
{
    // Only the address is kept, so the index must outlive the order.
    Index = &index;
    // A caption already given survives while the key fields stay the same. The comparison needs
    // the old fields, so it must come before SetOrderText.
    if (index.KeyFields != GetOrderText() || Caption.isEmpty())
        Caption = index.Caption;
    Name = index.IndexName;
    SetOrderText(index.KeyFields);
}

const TCfgRecordTable<TOrder>& TOrder::Props()
{
    using S = TCfgStore;
    // The numbers are the property numbers in the store, and the place in this list matters too:
    // UserSortProps picks entries by position, so new ones belong at the end.
    static const TCfgRecordTable<TOrder> table{
        {1, S::Str, &TOrder::Caption},
        // The flags are written as numbers and read as truth values.
        {2, S::Short, {}, [](TCfgProps& p, TOrder& o) { p.Bool(2, o.Default); },
         [](TCfgProps& p, const TOrder& o) { p.WShort(2, o.Default ? 1 : 0); }},
        {3, S::Short, {}, [](TCfgProps& p, TOrder& o) { p.Bool(3, o.IncSearch); },
         [](TCfgProps& p, const TOrder& o) { p.WShort(3, o.IncSearch ? 1 : 0); }},
        {5, S::Short, &TOrder::SearchMode},
        {4, S::Str, {}, ReadOrderText, WriteOrderText},
    };
    return table;
}

const TCfgRecordTable<TOrder>& TOrder::UserSortProps()
{
    const TCfgRecordTable<TOrder>& all = Props();
    // Positions 0, 1 and 4 are the caption, the default flag and the order text. Search settings
    // are therefore not stored for a user sort.
    static const TCfgRecordTable<TOrder> table{all[0], all[1], all[4]};
    return table;
}

// ---------------------------------------------------------------------------

void TOrders::Forget(const TOrder* order)
{
    // Must run while the order still exists, before the list drops it.
    if (Current == order)
        Current = nullptr;
    if (Previous == order)
        Previous = nullptr;
}

void TOrders::Assign(const TOrders& other)
{
    if (&other == this)
        return;
    TCfgItems<TOrder>::Assign(other);
    // The other list's Current refers to an order of that list, so it cannot be carried over.
    Current = Previous = nullptr;
}

void TOrders::Clear()
{
    TCfgItems<TOrder>::Clear();
    Current = Previous = nullptr;
}

void TOrders::Delete(int index)
{
    // The pointer is fetched and forgotten first; after the deletion there would be nothing left
    // to compare with.
    Forget(GetItem(index));
    TCfgItems<TOrder>::Delete(index);
}

void TOrders::ReadFrom(TCustomConfigBase& base, int parentPart, bool keepRaw, const QString& owner,
                       const QString& collectionName)
{
    // Cleared before the part is opened, so a missing part leaves an empty list. The last argument
    // of TCfgHandle is false for parts and folders and true for collections throughout.
    Clear();
    TCfgHandle part(base, base.OpenPart(parentPart, collectionName, false), false);
    if (!part.IsValid())
        return;
    for (const QString& name : ListChildren(base, part.Get(), true)) {
        // The order is added before its collection is opened, so one that cannot be opened still
        // stays in the list with its name and caption.
        TOrder* order = Add();
        order->Name = owner.isEmpty() ? name : QualifyName(name, owner);
        order->Caption = name;
        TCfgHandle coll(base, base.OpenCollection(part.Get(), name, false), true);
        if (!coll.IsValid())
            continue;
        if (keepRaw)
            order->RawData = ReadRawCollection(base, coll.Get());
        TCfgProps p(base, coll.Get());
        ReadRecord(TOrder::Props(), p, *order);
    }
}

void TOrders::WriteTo(TCustomConfigBase& base, int parentPart, const QString& owner,
                      const QString& collectionName) const
{
    // The part is rebuilt from nothing; otherwise orders deleted from the list would stay in the
    // store.
    base.DeletePart(parentPart, collectionName);
    TCfgHandle part(base, base.OpenPart(parentPart, collectionName, true), false);
    RequireHandle(part.Get(), collectionName);
    for (const auto& order : m_items) {
        // User sorts belong to a form and are written by SaveUserSorts; a temporary order is not
        // stored at all.
        if (order->Name == OrderTempSort || order->Name == OrderUserSort)
            continue;
        // Only the stored name loses the owner: the order in hand keeps the
        // name it was read with.
        const QString name = owner.isEmpty() ? order->Name : StripOwnerPrefix(order->Name);
        TCfgHandle coll(base, base.OpenCollection(part.Get(), name, true), true);
        RequireHandle(coll.Get(), name);
        TCfgProps p(base, coll.Get());
        WriteRecord(TOrder::Props(), p, *order);
    }
}

namespace {

// "TFORMS\<alias>\USER_SORT\" in an open "CONFIG.DAT", made when missing.
int OpenUserSortFolder(TConfigBase& base, const QString& formAlias)
{
    const QString path = QStringLiteral("TFORMS\\") + formAlias + QStringLiteral("\\USER_SORT\\");
    const int folder = base.OpenPath(-1, path, false, true);
    RequireHandle(folder, path);
    return folder;
}

} // namespace

void TOrders::LoadUserSorts(const QString& formAlias)
{
    TConfigBase base;
    TCfgBaseOpen open(base, GetConfigDatName(), true, QString());
    // A base that cannot be opened leaves the orders as they are, with no error raised. The sorts
    // are added to those present, so loading twice without Clear would list them twice.
    if (!open)
        return;
    TCfgHandle folder(base, OpenUserSortFolder(base, formAlias), false);
    TCfgHandle part(base, base.OpenPart(folder.Get(), OrderUserSort, true), false);
    RequireHandle(part.Get(), OrderUserSort);
    for (const QString& name : ListChildren(base, part.Get(), true)) {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), name, false), true);
        if (!coll.IsValid())
            continue;
        TOrder* order = Add();
        // All user sorts share this name; the caption tells them apart.
        order->Name = OrderUserSort;
        TCfgProps p(base, coll.Get());
        ReadRecord(TOrder::UserSortProps(), p, *order);
        // If several are marked as default, the last one read becomes current; if none is, Current
        // stays as it was.
        if (order->Default)
            Current = order;
    }
}

void TOrders::SaveUserSorts(const QString& formAlias) const
{
    TConfigBase base;
    TCfgBaseOpen open(base, GetConfigDatName(), true, QString());
    if (!open)
        return;
    TCfgHandle folder(base, OpenUserSortFolder(base, formAlias), false);
    // Deleted and written again whole, so removed or renamed sorts leave no old entry behind.
    base.DeletePart(folder.Get(), OrderUserSort);
    TCfgHandle part(base, base.OpenPart(folder.Get(), OrderUserSort, true), false);
    RequireHandle(part.Get(), OrderUserSort);
    for (const auto& order : m_items) {
        if (order->Name != OrderUserSort)
            continue;
        // The caption is the key of the entry, so two user sorts with the same caption would end
        // up in one. TManageSorts refuses such names.
        TCfgHandle coll(base, base.OpenCollection(part.Get(), order->Caption, true), true);
        RequireHandle(coll.Get(), order->Caption);
        TCfgProps p(base, coll.Get());
        WriteRecord(TOrder::UserSortProps(), p, *order);
    }
}

void TOrders::SetTblInfo(const TTblInfoBase* info)
{
    TblInfo = info;
    // This drops every order, user sorts included, so LoadUserSorts has to come after it. The
    // table description is kept by address and must outlive its use here.
    Clear();
    if (!info)
        return;
    for (const auto& index : info->Indexes)
        AddFromIndex(index.get());
}

TOrder* TOrders::AddFromIndex(const TTblIndex* index)
{
    if (!index)
        return nullptr;
    TOrder* order = Add();
    order->SetFromIndex(*index);
    // The primary index gives the default order. Orders made from indexes are hidden: Recount
    // passes over them and TManageSorts does not list them.
    order->Default = index->Primary;
    order->Visible = false;
    return order;
}

int TOrders::Recount(bool preferDefault)
{
    UsableCount = 0;
    UserSortCount = 0;
    for (const auto& order : m_items) {
        if (!order->Visible || order->FieldCount() == 0)
            continue;
        ++UsableCount;
        // Takes the first usable order when none is current, and with preferDefault moves on to a
        // marked one. For A, B (default) and C with no current order, false gives A and true gives
        // B. A current order that is already set stays unless preferDefault finds a marked one.
        if (!Current || (preferDefault && order->Default))
            Current = order.get();
        if (order->Name == OrderUserSort)
            ++UserSortCount;
    }
    // The answer counts all orders, hidden ones too; the usable ones are in UsableCount.
    return Count();
}

TOrder* TOrders::FindByName(const QString& name, bool fromIndexes)
{
    for (const auto& order : m_items)
        if (order->Name == name)
            return order.get();
    // This may add to the list. The new order takes the index's name, so the next search for it
    // ends in the loop above.
    if (fromIndexes && TblInfo)
        return AddFromIndex(TblInfo->Indexes.FindByName(name));
    return nullptr;
}

TOrder* TOrders::FindByFields(const QString& orderText) const
{
    QStringList wanted;
    // Parsing first makes blanks after the semicolons irrelevant: "NAME; DATE" finds "NAME;DATE".
    // The sequence of fields and their letter case must still match.
    ParseOrderText(orderText, wanted);
    for (const auto& order : m_items)
        if (order->FieldList() == wanted)
            return order.get();
    return nullptr;
}

bool TOrders::OrderFieldChanged(TDataSet* dataSet, const std::function<bool(const TField&)>& fieldValueChanged) const
{
    if (!Current || !dataSet || !fieldValueChanged)
        return false;
    for (int i = 0; i < Current->FieldCount(); ++i) {
        const TField* field = dataSet->FindField(Current->GetFieldName(i));
        // Fields of the order that the data set lacks are passed over; one changed field is
        // enough, as the row may then belong elsewhere.
        if (field && fieldValueChanged(*field))
            return true;
    }
    return false;
}

bool TOrders::ChooseOrder(QObject* owner)
{
    // The window's answer is read from Current, so picking the same order again counts as no
    // change and gives false.
    TOrder* remembered = Current;
    TService<IOrderListWindow>::Get().Call(*this, owner);
    QCoreApplication::processEvents();
    if (Current == remembered)
        return false;
    if (remembered && remembered->Caption == OrderTempSort)
        Delete(IndexOf(remembered));
    return true;
}

void TOrders::ManageSorts(QObject* owner)
{
    // With no such window registered, the check of Current below still runs.
    if (IManageSortsWindow* window = TService<IManageSortsWindow>::Find())
        window->Call(*this, owner);
    QCoreApplication::processEvents();
    // Deleting the current order in the window clears Current, so another is picked here,
    // preferably the one marked as default. With no usable order left, Current stays null.
    if (!Current || IndexOf(Current) < 0) {
        Current = nullptr;
        Recount(true);
    }
}
