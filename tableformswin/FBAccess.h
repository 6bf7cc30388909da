#pragma once
// "Настройка табличной формы": the access mode of a table-form feature and
// the users it names, chosen from the system's users.
#include "tableforms/AccessList.h"

#include <QDialog>

#include <functional>

class QListWidget;
class QPushButton;
class QRadioButton;
class QGroupBox;

class TFBAccess : public QDialog {
    Q_OBJECT
public:
    TFBAccess(const QString& caption, const QString& feature, int mode, const QString& listText,
              QWidget* owner = nullptr);

    int Mode() const;
    QString ListText() const { return m_model.ListText(); }

    QGroupBox* RGtype;
    QRadioButton* ModeBtn[2];
    QListWidget* LBalluser;
    QListWidget* LBseluser;
    QPushButton* SBAdd;
    QPushButton* SBremuv;
    QPushButton* HelpBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TAccessListModel m_model;
    QString m_listText;
    void Refill(QListWidget* from, int select);
    void Move(bool add);
};

// The chosen mode (0 black list, 1 white list) with the list text set to
// the users of "Список доступа", or -1 when cancelled (the list unchanged).
int EditAccessList(const QString& caption, const QString& feature, int mode, QString& listText);
