#pragma once
// The context panel: a small window opened next to where the user clicked
// that closes as soon as it loses the activation; the check-list filter on
// it, and the column chooser of a table-form grid run through it.
#include "controls/ContextController.h"

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TTfColumns;
class TXColumn;
class TXCustomDBGrid;

class TContextPanel : public QDialog {
    Q_OBJECT
public:
    explicit TContextPanel(QWidget* owner);
    bool CloseOnDeactivation = true;
    QFrame* PnlSize;
    QLabel* lblSize;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_sizing = false;
    QPoint m_grab;
};

class TContextFilter : public TContextPanel {
    Q_OBJECT
public:
    TContextFilter(QWidget* owner, const QString& caption, int left, int top);
    // Binds the controller and keeps the panel inside the screen.
    void SetController(TContextSimpleController* controller);
    int ResultCode() const { return m_result; }

    QFrame* PnlTop;
    QFrame* PnlBottom;
    QPushButton* btnCancel;
    QPushButton* btnOK;
    QFrame* PnlData;
    QCheckBox* ChkSelectAll;
    QProgressBar* prgbarLoad;
    QTreeWidget* TreeViewResults;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowItems();
    TContextSimpleController* m_controller = nullptr;
    int m_result = 3;
};

// The column chooser: true when the user confirmed; the description's
// run-time hidden marks then follow the check marks.
class TContextSimpleControllerService {
public:
    bool Execute(QWidget* owner, TXCustomDBGrid* grid, TXColumn* column, TTfColumns& description);

private:
    std::unique_ptr<TContextSimpleController> m_controller;
};
