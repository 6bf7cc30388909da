#pragma once
// What the formula builder ("Конструктор формул") does, without its widgets:
// the edited text with its caret, the insertions, the checks, the name
// translation, the standard-function lists, the tree of the scopes'
// identifiers and the search in it.
//
// The caller's evaluator is not touched while the user edits: checks and
// translation run in a working evaluator that borrows its scopes, so that a
// cancelled dialog leaves text, flags and result type exactly as they were.
// Commit() stores the text and the result type of the last compilation.
#include "evaluator/Evaluate.h"
#include "evaluator/FormulaBuilder.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>


class TDescript;

// "cfg_translang", the builder's language of names for the whole run: 0
// the localised names, any other value the Latin ones. Read from the
// declaration's cached value; stored for the current operator.
TDescript& TransLangDescript();
bool TransLangLatin();
void StoreTransLang(bool latin);

// Caret position and selection length of the formula edit, shared by every
// builder window for the whole run; -1 until a window remembers them.
struct TFormulaCaretMemory {
    static inline int Position = -1;
    static inline int Selection = -1;
};

class TExprBuilderModel {
public:
    // Kinds of the standard-function lists, as the groups' kinds number them.
    enum TListKind { lkText = 0, lkNumber = 1, lkDate = 2, lkLogical = 3 };
    // Modes of the tree search, as the search list orders them.
    enum TFindMode { fmEqual = 0, fmStartsWith = 1, fmContains = 2 };

    struct TCheckResult {
        QString Message;
        int ErrorPosition = -1;  // 0-based caret position of the error; -1 none
    };
    struct TIdInfo {
        QString Name, Type, Description;
        QString DescriptionLabel = QStringLiteral("Описание:");
    };
    struct TNode {
        QString Text;
        QString Name;  // display name of an identifier; empty for a group
        int Kind = 1;  // 1 group, 2 identifier
        int Weight = 0;
        int Parent = -1;  // index of the group node; -1 for a group
    };

    TExprBuilderModel(TEvaluate& evaluator, qint16 expectedType, const TFormulaArgTypes& argTypes, bool latin);
    ~TExprBuilderModel();
    TExprBuilderModel(const TExprBuilderModel&) = delete;
    TExprBuilderModel& operator=(const TExprBuilderModel&) = delete;

    qint16 ExpectedType() const { return m_expectedType; }
    const TFormulaArgTypes& ArgTypes() const { return m_argTypes; }
    // The caption: the given one, with the expected type named unless any type goes.
    QString Caption(const QString& base) const;
    // "Первый аргумент: Числовой" and so on; empty for an argument not in use.
    QString ArgHint(int k) const;
    // True when the scopes hold something for the tree; otherwise the dialog is compact.
    bool HasTree() const { return m_hasOtherScopes; }
    int DialogHeight() const;

    // The edit.
    const QString& Text() const { return m_text; }
    int Caret() const { return m_caret; }
    int Selection() const { return m_selection; }
    void SetEdit(const QString& text, int caret, int selection);
    void Enter();
    void Leave();

    bool Latin() const { return m_latin; }
    void SetLatin(bool latin) { m_latin = latin; }
    QString DisplayName(const TEvId& id) const;

    // Replaces the selection; selectStart is 1-based in text, negative for the caret after it.
    void InsertText(const QString& text, int selectStart = -1, int selectLength = -1);
    // The pair around the selection, or with the caret between them.
    void InsertPair(QChar open, QChar close);
    void InsertCall(const TEvId& id);
    // False when nothing of that name is known.
    bool InsertByName(const QString& name, bool fromBaseFunctions);
    void InsertMinMax(const QString& name);
    void InsertIf();
    void InsertBoolean(bool value);

    // The silent check after every change: true when the formula is correct.
    bool CheckSilently();
    bool IsCorrect() const { return m_correct; }
    QString CheckHint() const;
    // The check command; other exceptions than the evaluator's pass on.
    TCheckResult Check();
    // Translates the names to the current language; remarks come in remarks.
    TCheckResult Translate(QStringList* remarks);

    // "name=description" lines of one standard-function list.
    QStringList StandardLines(int kind) const;

    const std::vector<TNode>& Nodes() const { return m_nodes; }
    TIdInfo IdentifierInfo(const QString& name) const;
    // The index of the first node from `from` on that matches, -1 when none.
    int Find(const QString& text, int mode, int from) const;
    static bool MatchFindWords(const QStringList& words, const QString& text, int mode);
    static QString HelpTopic(const TEvId& id);
    // The help reference "topic@file" for an identifier of the tree, with the
    // program's help file when the topic names none; empty when there is no
    // topic or its file lies outside the help folder.
    QString HelpReference(const QString& name, const QString& programHelpFile) const;
    // F1 on a standard-function list of the kind: the list's prefix and the
    // function's Latin name (else its localised one) in the builder's help
    // file; empty when the name is unknown.
    QString StandardHelpReference(int kind, const QString& name) const;

    // OK: the text and the static type of the formula go to the caller's evaluator.
    void Commit();

private:
    void FillTree();
    void Compile();  // raises EEvExcept
    TEvId* Lookup(const QString& name) const;

    TEvaluate& m_caller;
    TEvaluate m_work;
    qint16 m_expectedType;
    TFormulaArgTypes m_argTypes;
    bool m_latin;
    TEvIds* m_argScope = nullptr;
    bool m_hasOtherScopes = false;
    QString m_text;
    int m_caret = 0;
    int m_selection = 0;
    bool m_correct = true;
    quint8 m_lastType = 7;
    std::vector<TNode> m_nodes;
};
