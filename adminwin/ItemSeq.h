#pragma once
// "Панели инструментов": the administrator puts the buttons of each tool
// panel in order. Positions change only on "ОК".
#include "admin/ToolPositions.h"

#include <QDialog>

class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;

class TfrmItemSeq : public QDialog {
    Q_OBJECT
public:
    TfrmItemSeq(QWidget* owner, TCustMenuItems& items);

    QListWidget* lbItems = nullptr;
    QGroupBox* rgPanels = nullptr;
    QRadioButton* rbUpper = nullptr;
    QRadioButton* rbLower = nullptr;
    QPushButton* bbUp = nullptr;
    QPushButton* bbDown = nullptr;
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;

    int ShownPanel() const;
    void ShowPanel(int panel);
    void MoveSelected(bool up);

private:
    void ShowPanelItems(int panel);
    void UpdateMoveButtons();
    TToolButtonOrder m_order;
};

// True when closed with "ОК" (the positions then renumbered).
bool EditToolButtonOrder(TCustMenuItems& items, QWidget* owner = nullptr);
