#pragma once
// The small modal dialog that asks for one typed value (integer, number,
// text or period code, date, logical), optionally with a second value to
// search for.
#include "common/Service.h"
#include "common/MValue.h"
#include "controls/KGetForm.h"

class QGroupBox;
class QLabel;
class TGetButton;
class TTblField;

class TInpAll : public TKGetForm {
    Q_OBJECT
public:
    explicit TInpAll(QWidget* parent = nullptr);

    QGroupBox* InputBox;
    TGetEdit* geValue;
    QLabel* lbValue;
    QLabel* DescLabel;
    QWidget* BottomPanel;
    TGetButton* OkButton;
    TGetButton* CancelButton;
    TGetButton* HelpButton;
    QLabel* lbFilter;
    TGetEdit* geFilter;

    const TTblField* Field = nullptr;
    bool Search = false;
    int HelpContext = 0;

    // Sets the edit up for the kind (0 integer, 1 number, 2 text or period,
    // 3 date, 4 logical) and the label.
    void SetupKind(TGetEdit* edit, int kind, const QString& valueLabel, const QString& description,
                   const QString& groupCaption, bool filterRow);
    // The layout step of the first showing.
    void FormShow();

    void geValueF7(QObject* sender, TF7Info& info);
    void geFieldF7(QObject* sender, TF7Info& info);
    void geMonthF7(QObject* sender, TF7Info& info);
    void geMonthValid(QObject* sender, TValidInfo& info);
    void geQuartF7(QObject* sender, TF7Info& info);
    void geQuartValid(QObject* sender, TValidInfo& info);
    void HelpButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_shown = false;
    bool QuartersAllowed() const;
};

int AskValueEx(const QString& caption, const QString& description, TMValue& value, bool password, bool search,
               const TTblField* field, const QString& valueLabel, const QString& okCaption,
               const QString& groupCaption, int helpContext, int kind, TMValue& secondValue);
int AskValue(const QString& caption, const QString& description, TMValue& value, bool password = false,
             const TTblField* field = nullptr, const QString& valueLabel = QString(),
             const QString& okCaption = QString(), const QString& groupCaption = QString(), int helpContext = 0,
             int kind = 2);

// Runs on the dialog just before it is shown modally (tests look at it and
// answer it); nobody lends it in the program.
class IInpAllHook : public IHook<void, TInpAll*> {
public:
    static QString ServiceName() { return QStringLiteral("Просмотр окна ввода значения"); }
    static constexpr bool Optional = true;
};
