#pragma once
// The "Конструктор формул" dialog over TExprBuilderModel, and the builder
// lent to the folders that edit formulas.
#include "controls/KGetForm.h"
#include "evaluator/ExprBuilder.h"

#include <memory>

class QCheckBox;
class QColor;
class QComboBox;
class TGetComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;
class QWidget;

class TExprBuilder : public TKGetForm {
    Q_OBJECT
public:
    TExprBuilder(TEvaluate& evaluator, qint16 expectedType, const TFormulaArgTypes& argTypes);
    ~TExprBuilder() override;

    TExprBuilderModel& Model() { return *m_model; }
    QLineEdit* FormulaEdit() const { return eFormula; }
    QTreeWidget* Tree() const { return tvFuncs; }
    QToolButton* ArgButton(int k) const { return sbArg[k - 1]; }
    QToolButton* CheckButton() const { return sbCheck; }
    QLabel* MessageLine() const { return lMsg; }
    QCheckBox* EnglishBox() const { return cbEnglish; }
    QToolButton* TranslateButton() const { return sbTranslate; }
    // The standard-function lists by kind (text, number, date, logical).
    TGetComboBox* List(int kind) const { return cbLists[kind]; }
    QLineEdit* FindEdit() const { return eFindVal; }
    QComboBox* FindSign() const { return cbFindSign; }
    QToolButton* FindButton() const { return FindBtn; }
    QToolButton* FindNextButton() const { return FindNextBtn; }
    QPushButton* OkButton() const { return gbOk; }
    QPushButton* AddButton() const { return bAdd; }
    // The list on which F1 last opened help; it inserts nothing until it
    // drops down again.
    TGetComboBox* HelpCombo() const { return m_helpCombo; }
    // "Справка" and F1: the selected identifier's topic, else the builder's page.
    void HelpClick();
    // F1 on a dropped-down list, on its highlighted line.
    void ListHelp(TGetComboBox* list);
    // Puts a text into the edit, as a held window does when it is shown again.
    void Reload(const QString& text);
    // OK runs the dialog's validation, which stores the formula.
    void accept() override;

protected:
    // The caret of the formula edit is remembered for the next window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildButtons(QWidget* parent);
    void BuildLower(QWidget* parent);
    void FillTreeWidget();
    void FillStandardFunctions();
    void Insert(const std::function<void(TExprBuilderModel&)>& act);
    void ShowModelEdit();
    void UpdateCheckState();
    void ShowInfo();
    void Search(bool restart);
    void FindClick();
    // A coloured text in the search box for a while, the box's own text,
    // caret and selection coming back afterwards.
    void ShowFindPrompt(const QString& text, const QColor& color, int ms);
    void EndFindPrompt();
    void UpdateDefaultButton(QWidget* focused);

    std::unique_ptr<TExprBuilderModel> m_model;
    bool m_inserting = false;
    QLineEdit* eFormula = nullptr;
    QToolButton* sbCheck = nullptr;
    QToolButton* sbTranslate = nullptr;
    QToolButton* sbUndo = nullptr;
    QToolButton* sbArg[5] = {};
    QWidget* pArgs = nullptr;
    QWidget* pBottom = nullptr;
    QLabel* lMsg = nullptr;
    TGetComboBox* cbLists[4] = {};
    TGetComboBox* m_helpCombo = nullptr;
    QTreeWidget* tvFuncs = nullptr;
    QCheckBox* cbEnglish = nullptr;
    QPushButton* bAdd = nullptr;
    QPushButton* gbOk = nullptr;
    QLabel* lName = nullptr;
    QLabel* lType = nullptr;
    QLabel* lDescr = nullptr;
    QLabel* lDescrLabel = nullptr;
    QComboBox* cbFindSign = nullptr;
    QLineEdit* eFindVal = nullptr;
    QToolButton* FindBtn = nullptr;
    QToolButton* FindNextBtn = nullptr;
    int m_findPosition = 0;
    QTimer* m_promptTimer = nullptr;
    bool m_prompting = false;
    QString m_keptFindText;
    int m_keptCursor = 0;
};

// Holds one builder window for reuse; the window goes with the holder.
class THoldExprBuilder {
public:
    THoldExprBuilder() = default;
    THoldExprBuilder(const THoldExprBuilder&) = delete;
    THoldExprBuilder& operator=(const THoldExprBuilder&) = delete;
    TExprBuilder* Window() const { return m_window.get(); }
    void Hold(std::unique_ptr<TExprBuilder> window) { m_window = std::move(window); }

private:
    std::unique_ptr<TExprBuilder> m_window;
};

// Shows the builder modally; true after OK, which stores the text and the
// static type into the evaluator.
bool EditFormula(TEvaluate& evaluator, int expectedType, const QString& caption);
bool EditFormulaWithObject(TEvaluate& evaluator, const TFormulaArgTypes& argTypes, int expectedType);
// The same with a held window: a held one keeps the evaluator, types and tree
// of its first call and only takes the evaluator's text again.
bool EditFormulaIn(THoldExprBuilder* hold, TEvaluate& evaluator, int expectedType, const QString& caption);
bool EditFormulaWithObjectIn(THoldExprBuilder* hold, TEvaluate& evaluator, const TFormulaArgTypes& argTypes,
                             int expectedType);

void RegisterFormulaBuilder();
void ReleaseFormulaBuilder();
