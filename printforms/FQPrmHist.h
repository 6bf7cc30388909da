#pragma once
// "История значений": the remembered values of one parameter, from which
// the user picks one.
#include "printforms/ParamHistory.h"

#include <QDialog>

class QTreeWidget;
class QPushButton;

class TFQPrmHist : public QDialog {
    Q_OBJECT
public:
    explicit TFQPrmHist(QWidget* owner = nullptr);

    int OpenParamPart(int kind, const QString& owner) { return History.OpenParamPart(kind, owner); }
    int GetCount() const { return History.GetCount(); }
    bool LoadHistory(int kind, const QString& owner, const QString& param);
    bool SaveHistory(int kind, const QString& owner, const QString& param)
    {
        return History.SaveHistory(kind, owner, param);
    }
    void RemoveValue(const QString& value) { History.RemoveValue(value); }
    bool AddValue(int kind, const QString& owner, const QString& param, const QString& value)
    {
        return History.AddValue(kind, owner, param, value);
    }
    // The chosen value, or the given one when nothing was chosen; trimmed.
    // An empty history shows no window.
    QString PickValue(const QString& value);
    QString GetLastValue() const { return History.GetLastValue(); }

    // The lines shown, filled from the history.
    void FillList();

    TParamHistory History;
    QTreeWidget* HistoryList;
    QPushButton* Button1;
    QPushButton* Button2;
};
