/*
 * Holds the state behind the window that manages sorts: the visible orders listed, the selected
 * line, and a temporary order waiting for a name. With such an order it starts in add mode, and a
 * successful Apply turns the order into a user sort and moves on to edit mode; without one it
 * starts in edit mode. The pointers kept here refer to orders owned by the TOrders passed in, so
 * that list must outlive this object and must not lose orders by another route meanwhile.
 */
#include "dataset/ManageSorts.h"

#include "configbase/TblInfoBase.h"
#include "dataset/Orders.h"

TManageSorts::TManageSorts(TOrders& orders) : m_orders(orders)
{
    for (const auto& order : orders) {
        if (!order->Visible || order->FieldCount() == 0)
            continue;
        // Only the first visible temporary order is taken as the one to keep; a further one would
        // be listed as a line.
        if (order->Name == OrderTempSort && !m_temp) {
            m_temp = order.get();
            ShowFields(m_temp);
        } else {
            m_lines.push_back(order.get());
        }
    }
    if (OrdersEnabled()) {
        m_selected = m_lines.empty() ? -1 : 0;
        SwitchToEdit();
    }
}

QStringList TManageSorts::Lines() const
{
    QStringList lines;
    for (const TOrder* order : m_lines)
        lines << order->Caption;
    return lines;
}

TOrder* TManageSorts::SelectedOrder() const
{
    return m_selected >= 0 && m_selected < int(m_lines.size()) ? m_lines[size_t(m_selected)] : nullptr;
}

bool TManageSorts::EditingEnabled() const
{
    // Add mode always allows editing. In edit mode only user sorts qualify; Apply and
    // DeleteSelected do not ask this themselves, so the window has to.
    if (!m_editMode)
        return true;
    const TOrder* order = SelectedOrder();
    return order && order->Name == OrderUserSort;
}

void TManageSorts::ShowFields(const TOrder* order)
{
    m_fields.clear();
    if (!order)
        return;
    for (int i = 0; i < order->FieldCount(); ++i) {
        // Fields without a caption are left out, so positions in m_fields need not match those in
        // the order.
        const TTblField* field = m_orders.TblInfo ? m_orders.TblInfo->FindField(order->GetFieldName(i)) : nullptr;
        if (field && !field->Caption.isEmpty())
            m_fields << field->Caption;
    }
}

void TManageSorts::SwitchToEdit()
{
    m_editMode = true;
    Select(m_selected);
}

void TManageSorts::Select(int row)
{
    // Any row outside the list becomes -1, which empties the name, the default mark and the fields
    // shown.
    m_selected = row >= 0 && row < int(m_lines.size()) ? row : -1;
    const TOrder* order = SelectedOrder();
    m_name = order ? order->Caption : QString();
    m_default = order && order->Default;
    ShowFields(order);
}

QString TManageSorts::CheckName(const QString& name, const TOrder* named) const
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Укажите название сортировки");
    // The order being renamed is skipped, so it may keep its name or change only its case.
    // Captions must differ because SaveUserSorts stores each user sort under its caption.
    for (const TOrder* order : m_lines)
        if (order != named && order->Caption.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Сортировка с таким именем уже существует");
    return QString();
}

void TManageSorts::ApplyDefault(TOrder* order, bool isDefault)
{
    order->Default = isDefault;
    if (!isDefault)
        return;
    // At most one user sort stays the default; marks on the orders of the description are not
    // touched.
    for (TOrder* other : m_lines)
        if (other != order && other->Name == OrderUserSort)
            other->Default = false;
}

QString TManageSorts::Apply(const QString& name, bool isDefault)
{
    if (!m_editMode) {
        if (!m_temp)
            return QString();
        // Any other order with the same fields, wherever the temporary one
        // stands in the list.
        for (const auto& order : m_orders)
            if (order.get() != m_temp && order->FieldList() == m_temp->FieldList())
                return QStringLiteral("Сортировка с такими полями уже существует: ") + order->Caption;
        // Both refusals come before any change, so the temporary order goes on waiting after
        // either.
        if (QString refused = CheckName(name, nullptr); !refused.isEmpty())
            return refused;
        TOrder* kept = m_temp;
        kept->Caption = name;
        // The new name is what makes SaveUserSorts write the order; under the temporary name it
        // would be passed over.
        kept->Name = OrderUserSort;
        m_temp = nullptr;
        m_fields.clear();
        m_lines.push_back(kept);
        m_selected = int(m_lines.size()) - 1;
        ApplyDefault(kept, isDefault);
        SwitchToEdit();
        return QString();
    }
    TOrder* order = SelectedOrder();
    if (!order)
        return QString();
    if (QString refused = CheckName(name, order); !refused.isEmpty())
        return refused;
    order->Caption = name;
    ApplyDefault(order, isDefault);
    Select(m_selected);
    return QString();
}

void TManageSorts::DeleteSelected()
{
    TOrder* order = SelectedOrder();
    if (!order)
        return;
    // The line goes first, because Delete ends the order it points to. Delete also clears Current
    // and Previous if they refer to it.
    m_lines.erase(m_lines.begin() + m_selected);
    m_orders.Delete(m_orders.IndexOf(order));
    m_selected = -1;
    Select(-1);
}
