#pragma once
// "Заполнение параметров": asks the values of a template's free parameters
// before a run, one row a parameter whose ask flag is set, starting from
// the latest remembered values.
#include "controls/KGetForm.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QScrollArea;
class TAnyParams;
class TGetButton;
class TGetEdit;
class QPushButton;

class TFAskAnyParams : public TKGetForm {
    Q_OBJECT
public:
    class TParamPanel : public QFrame {
    public:
        TParamPanel(QWidget* parent);
        QLabel* Label;
        TGetEdit* Edit;
        qint16 ParamIndex = 0;
        // The user or the history gave the edit a value.
        bool Entered = false;
    };

    TFAskAnyParams(TAnyParams& list, const QString& title, QWidget* parent = nullptr);

    virtual void StoreValues();
    virtual void FillRows();

    int RowCount() const { return int(Rows.size()); }
    TParamPanel* Row(int i) const { return Rows.at(std::size_t(i)); }
    // The row whose edit last had the focus, or null.
    TParamPanel* CurrentRow() const;
    void SetCurrentEdit(TGetEdit* edit);
    void btnHistoryClick();
    bool HistoryOn() const { return m_historyOn; }

    QWidget* BottomPanel;
    TGetButton* btnOK;
    TGetButton* btnCancel;
    QLabel* lDescr;
    QPushButton* btnHistory;
    QScrollArea* ScrollBox1;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<TParamPanel*> Rows;
    std::vector<int> m_rowMap;
    TAnyParams& m_list;
    QString m_title;
    bool m_historyOn;
    TGetEdit* m_current = nullptr;
    QWidget* m_rowsHost;
    bool m_shown = false;
    std::function<void()> m_placeFixed;

    TParamPanel* AddRow(const QString& label, const TMValue& value);
    void SyncHistory(bool save);
    void PlaceRows();
};

// The stored text of a history value made into a value of the edit's type.
TMValue HistoryValueOfType(const QString& text, int type);
