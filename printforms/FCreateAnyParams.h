#pragma once
// "Параметры": defines the free parameters of a template. The list is
// changed in place as the user works.
#include "controls/KGetForm.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class TAnyParams;
class TGetButton;
class TGetEdit;
class QPushButton;

class TFCreateAnyParams : public TKGetForm {
    Q_OBJECT
public:
    explicit TFCreateAnyParams(TAnyParams& list, QWidget* parent = nullptr);

    void bnNewClick();
    void bnDeleteClick();
    void lbParamListClick();
    // Refuses a name another parameter has with "Параметр с таким именем уже существует".
    void edParamNameValid(const QString& name);
    void cbParamTypeValid(int index);
    void edDefaultValueValid(const TMValue& value);
    void edParamDescChange(const QString& text);
    bool Modified() const { return m_modified; }

    QGroupBox* gbParamList;
    QListWidget* lbParamList;
    QGroupBox* gbParamProps;
    TGetEdit* edParamName;
    QComboBox* cbParamType;
    TGetEdit* edDefaultValue;
    QLineEdit* edParamDesc;
    QPushButton* bnNew;
    QPushButton* bnDelete;
    TGetButton* bnOk;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TAnyParams& m_list;
    bool m_modified = false;
    bool m_loading = false;

    void ShowParam();
    void EnableProps(bool on);
    void SetModified(bool on);
};
