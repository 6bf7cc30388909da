#pragma once
// "Управление сортировками": what the window decides, apart from its
// widgets. A temporary order ("_TEMPSORT") is kept as a named user sort
// ("_USERSORT"); user sorts are renamed, one of them marked as the default,
// or deleted. Orders of the description are listed but stay as they are.
#include <QString>
#include <QStringList>

#include <vector>

class TOrder;
class TOrders;

class TManageSorts {
public:
    explicit TManageSorts(TOrders& orders);

    // Add mode while a temporary order waits to be kept; edit mode after.
    bool EditMode() const { return m_editMode; }
    // The orders listed, by name; the selected line, -1 for none.
    QStringList Lines() const;
    int Selected() const { return m_selected; }
    TOrder* SelectedOrder() const;
    bool OrdersEnabled() const { return m_temp == nullptr; }
    TOrder* TempOrder() const { return m_temp; }

    // The editing controls: default box, name, "Добавить"/"Изменить",
    // "Удалить"; each enabled as the one before it.
    bool EditingEnabled() const;
    // The captions of the fields the shown order sorts by, for those the
    // table describes with a caption.
    QStringList FieldCaptions() const { return m_fields; }
    // The name and default mark shown for the selected order.
    QString Name() const { return m_name; }
    bool Default() const { return m_default; }

    void Select(int row);
    // The button of the name: adds the temporary order or renames the
    // selected one. An empty answer on success, else the message refused.
    QString Apply(const QString& name, bool isDefault);
    // Deletes the selected order.
    void DeleteSelected();

private:
    TOrders& m_orders;
    std::vector<TOrder*> m_lines;
    TOrder* m_temp = nullptr;
    int m_selected = -1;
    bool m_editMode = false;
    QStringList m_fields;
    QString m_name;
    bool m_default = false;

    void ShowFields(const TOrder* order);
    void SwitchToEdit();
    QString CheckName(const QString& name, const TOrder* named) const;
    void ApplyDefault(TOrder* order, bool isDefault);
};
