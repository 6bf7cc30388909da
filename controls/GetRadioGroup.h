#pragma once
// A captioned group of exclusive choices whose clicks pass OnValid.
#include "controls/GetEdit.h"

#include <QGroupBox>

class QButtonGroup;
class QGridLayout;

class TGetRadioGroup : public QGroupBox, public IGetControl {
    Q_OBJECT
public:
    explicit TGetRadioGroup(const QString& caption = QString(), QWidget* parent = nullptr);
    TValidEvent OnValid;
    bool Validated = false;

    void SetItems(const QStringList& items);
    QStringList Items() const { return m_items; }
    int Count() const { return static_cast<int>(m_items.size()); }
    void SetColumns(int columns);
    int ItemIndex() const { return m_index; }
    // Selects without validation; the saved index follows.
    void SetItemIndex(int index);
    // A click on an item as the user gives it.
    void ClickItem(int index);
    qintptr GetMessage(quint32, qintptr, qintptr) override { return 0; }

signals:
    void Clicked(int index);

private:
    QButtonGroup* m_group;
    QGridLayout* m_layout;
    QStringList m_items;
    int m_columns = 1;
    int m_index = -1;
    int m_saved = -1;
    void Rebuild();
    void ShowIndex();
};
