/*
 * Keeps the formula text, caret and selection of one editing session and recompiles the text in
 * m_work whenever it changes. The insertion methods build their text and hand it to InsertText,
 * which replaces the selection, updates the shared caret memory and runs the silent check.
 * Identifiers come from the scopes in m_work: the constructor flattens them once into the node
 * list, and later queries find them again by name through Lookup and must release what they get.
 * Type code 7 stands for "any type" as the expected type and for "no more arguments" in the
 * argument list. Commit finally compiles the text once more in the caller's evaluator, with the
 * argument scope lent to it for that moment.
 */
#include "evaluator/ExprBuilder.h"

#include "common/SysUtils.h"
#include "common/TextUtils.h"
#include "database/ConfigDB.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace {

const char* const ArgOrdinals[5] = {"Первый аргумент", "Второй аргумент", "Третий аргумент", "Четвертый аргумент",
                                    "Пятый аргумент"};

// InsertCall appends a running number to these words. Types without a word of their own fall back
// to "знач".
QString PlaceholderWord(int type)
{
    switch (type) {
    case 0: return QStringLiteral("число");
    case 1: return QStringLiteral("стр");
    case 2: return QStringLiteral("дата");
    case 3: return QStringLiteral("усл");
    default: return QStringLiteral("знач");
    }
}

QString TypeWord(int type)
{
    switch (type) {
    case 0: return QStringLiteral("Числовой");
    case 1: return QStringLiteral("Строка");
    case 2: return QStringLiteral("Дата");
    case 3: return QStringLiteral("Логический");
    default: return QStringLiteral("Неизвестный");
    }
}

// Only the first line of the description is shown, with a capital first letter. A description that
// is empty or begins with a line break gives the display name instead.
QString NodeText(const TEvId& id)
{
    QString line = id.GetDescription();
    const int cut = line.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (cut >= 0)
        line.truncate(cut);
    if (line.isEmpty())
        return id.GetDisplayName();
    return UpperText(line.left(1)) + line.mid(1);
}

}  // namespace

TDescript& TransLangDescript()
{
    // Created on the first call and shared from then on, so reading and storing go through the
    // same declaration object.
    static TDescript descript(QStringLiteral("cfg_translang"), QStringLiteral("Язык переменных транслятора"),
                              cfgInteger, true, QStringLiteral("0"));
    return descript;
}

bool TransLangLatin()
{
    int value = 0;
    ConfigDB().GetDescriptInteger(TransLangDescript(), value);
    return value != 0;
}

void StoreTransLang(bool latin)
{
    // The whole period of validity, its last day first (07.12.2095, 01.01.1900).
    ConfigDB().SetDescriptInteger(TransLangDescript(), latin ? 1 : 0, 1, TDateTime(71565.0), TDateTime(2.0));
}

// The first 7 closes the list, whatever follows it: types 0, 2, 7, 1, 7 count as two arguments.
int TFormulaArgTypes::Count() const
{
    int n = 0;
    while (n < 5 && Types[n] != 7)
        ++n;
    return n;
}

TExprBuilderModel::TExprBuilderModel(TEvaluate& evaluator, qint16 expectedType, const TFormulaArgTypes& argTypes,
                                     bool latin)
    : m_caller(evaluator), m_expectedType(expectedType), m_argTypes(argTypes), m_latin(latin)
{
    m_work.SetFlags(evaluator.GetFlags() | TEvaluate::efCompileOnly);
    m_work.UseTabTran(evaluator.UsesTabTran());
    const TEvaluate::TIdsList& list = evaluator.GetIdsList();
    // Only the pointers are handed over, each with its enabled state, so the caller's scopes must
    // outlive this model.
    for (int i = 0; i < list.Count(); ++i)
        m_work.AddIds(list.Items(i)->Ids, list.Items(i)->Enabled, false);
    // Set before the argument scope is added: a formula that has nothing but arguments gets no
    // tree and the compact dialog.
    m_hasOtherScopes = list.Count() > 0;
    const int args = m_argTypes.Count();
    if (args > 0) {
        auto* scope = new TEvIdsBF(QString(), QString());
        // The arguments are reachable in the formula as @1, @2 and so on, each with its declared
        // type, so the check knows the types without having values.
        for (int k = 0; k < args; ++k)
            scope->AddId(new TEvIdMem(QStringLiteral("@%1").arg(k + 1), TEvSId(), quint8(m_argTypes.Types[k]),
                                      TEvCallback(), QString()));
        // Kept because FillTree leaves this scope out of the tree and Commit lends it to the
        // caller. It has to be set before FillTree runs.
        m_argScope = m_work.AddIds(scope, true, true);
    }
    m_text = evaluator.GetText();
    m_caret = int(m_text.size());
    FillTree();
    CheckSilently();
}

TExprBuilderModel::~TExprBuilderModel() = default;

QString TExprBuilderModel::Caption(const QString& base) const
{
    if (m_expectedType == 7)
        return base;
    return base + QStringLiteral(". Возвращаемый тип: ") + ValueTypeName(m_expectedType, 0);
}

// k counts from 1; a number outside the arguments in use gives an empty hint.
QString TExprBuilderModel::ArgHint(int k) const
{
    if (k < 1 || k > m_argTypes.Count())
        return QString();
    return QString::fromUtf8(ArgOrdinals[k - 1]) + QStringLiteral(": ") + ValueTypeName(m_argTypes.Types[k - 1], 0);
}

int TExprBuilderModel::DialogHeight() const
{
    // With a tree and arguments this gives 426 + 25 = 451, without a tree but with arguments 245 +
    // 25 = 270.
    return (HasTree() ? 426 : 245) + (m_argTypes.Count() > 0 ? 25 : 0);
}

// A mere move of the caret does not compile again. The selection is cut to what lies behind the
// caret: in a text of 10 characters, caret 8 and selection 5 become 8 and 2.
void TExprBuilderModel::SetEdit(const QString& text, int caret, int selection)
{
    const bool changed = text != m_text;
    m_text = text;
    m_caret = std::clamp(caret, 0, int(text.size()));
    m_selection = std::clamp(selection, 0, int(text.size()) - m_caret);
    if (changed)
        CheckSilently();
}

void TExprBuilderModel::Enter()
{
    if (TFormulaCaretMemory::Selection < 0)
        TFormulaCaretMemory::Selection = 0;
    const int at = TFormulaCaretMemory::Position < 0 ? int(m_text.size()) : TFormulaCaretMemory::Position;
    // The remembered position may stem from another, longer formula, so it is limited to this
    // text; the selection is limited in the same way from the new caret on.
    m_caret = std::clamp(at, 0, int(m_text.size()));
    m_selection = std::clamp(TFormulaCaretMemory::Selection, 0, int(m_text.size()) - m_caret);
}

void TExprBuilderModel::Leave()
{
    TFormulaCaretMemory::Position = m_caret;
}

// The other language serves as fallback when the wanted name is empty, so an identifier with a
// single name is shown in either mode.
QString TExprBuilderModel::DisplayName(const TEvId& id) const
{
    const QString latin = id.GetName().GetText();
    const QString local = id.GetLocalName().GetText();
    if ((m_latin && !latin.isEmpty()) || local.isEmpty())
        return latin;
    return local;
}

void TExprBuilderModel::InsertText(const QString& text, int selectStart, int selectLength)
{
    const int at = m_caret;
    m_text.replace(at, m_selection, text);
    // selectStart is 1-based within the inserted text: inserted at 5 with selectStart 2, the caret
    // goes to 6, behind the first new character.
    m_caret = selectStart < 0 ? at + int(text.size()) : at + selectStart - 1;
    m_selection = selectLength < 0 ? 0 : selectLength;
    TFormulaCaretMemory::Position = m_caret;
    TFormulaCaretMemory::Selection = m_selection;
    CheckSilently();
}

// With a selection the caret ends behind the closing character. Without one, start 2 of a text of
// two characters puts it between them.
void TExprBuilderModel::InsertPair(QChar open, QChar close)
{
    if (m_selection > 0)
        InsertText(open + m_text.mid(m_caret, m_selection) + close);
    else
        InsertText(QString(open) + close, 2);
}

// For a function F with two numeric arguments the text is F(<число1>,<число2>). There open is 2
// and close is 9, so InsertText gets start 3 and length 8, which selects exactly "<число1>".
void TExprBuilderModel::InsertCall(const TEvId& id)
{
    const QString name = DisplayName(id);
    const int count = id.GetArgCount();
    if (count == 0) {
        InsertText(name);
        return;
    }
    // Each word has its own counter: a number, a string and a number give число1, стр1, число2.
    std::map<QString, int> counters;
    QStringList parts;
    for (int i = 0; i < count; ++i) {
        const TEvCallArg arg = id.GetArg(i);
        const QString word = PlaceholderWord(arg.GetType());
        const QString placeholder = QStringLiteral("<") + word + QString::number(++counters[word]) + u'>';
        parts << (arg.GetFlags() != 0 ? u'[' + placeholder + u']' : placeholder);
    }
    const QString text = name + u'(' + parts.join(u',') + u')';
    // The first argument, with its marks, is selected, so typing replaces it.
    const int open = int(name.size()) + 1;
    // An argument with flags is wrapped in square brackets, so its selection must run to "]";
    // stopping at ">" would leave the bracket behind when the user types.
    const QChar closeMark = text.at(open) == u'[' ? u']' : u'>';
    const int close = int(text.indexOf(closeMark, open));
    InsertText(text, open + 1, close - open + 1);
}

void TExprBuilderModel::InsertMinMax(const QString& name)
{
    // Start is the name's length plus 2, past the name and "(", and 7 is the length of "<знач1>".
    // For a name of three characters the selection starts at character 5.
    InsertText(name + QStringLiteral("(<знач1>,<знач2>)"), int(name.size()) + 2, 7);
}

void TExprBuilderModel::InsertIf()
{
    const QString name = m_latin ? QStringLiteral("IF") : QStringLiteral("ЕСЛИ");
    InsertText(name + QStringLiteral("(<усл>,<знач1>,<знач2>)"), int(name.size()) + 2, 5);
}

void TExprBuilderModel::InsertBoolean(bool value)
{
    if (m_latin)
        InsertText(value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    else
        InsertText(value ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ"));
}

// The result is null for an unknown name; otherwise the calling method has to pass it to
// TEvId::Release once it has finished reading from it.
TEvId* TExprBuilderModel::Lookup(const QString& name) const
{
    return m_work.FindId(name);
}

// The inserted name is the one for the current language, so it can differ from the name searched
// for. The identifier is released only after InsertCall has read its arguments.
bool TExprBuilderModel::InsertByName(const QString& name, bool fromBaseFunctions)
{
    if (name.isEmpty())
        return false;
    TEvId* id = nullptr;
    if (fromBaseFunctions) {
        if (TEvIdsBF* base = GetBaseFunctions())
            id = base->FindId(name);
    } else {
        id = Lookup(name);
    }
    if (!id)
        return false;
    InsertCall(*id);
    TEvId::Release(id);
    return true;
}

void TExprBuilderModel::Compile()
{
    m_work.SetText(m_text);
    m_work.SetFlags(m_work.GetFlags() | TEvaluate::efCompileOnly);
    m_work.CalculateSelf();
    // Reached only when CalculateSelf does not throw, so after a failed compilation m_lastType
    // still holds the type of the last successful one.
    m_lastType = m_work.GetResult().GetType();
}

// An empty formula counts as correct. Every exception is turned into "not correct" here, since
// this runs on each change of the text; unlike Check, it leaves caret and selection alone.
bool TExprBuilderModel::CheckSilently()
{
    if (m_text.isEmpty()) {
        m_correct = true;
        return true;
    }
    try {
        Compile();
        m_correct = m_expectedType == 7 || AreCompatibleValueTypes(m_expectedType, m_lastType);
    } catch (...) {
        m_correct = false;
    }
    return m_correct;
}

QString TExprBuilderModel::CheckHint() const
{
    return m_correct ? QStringLiteral("Ошибок нет") : QStringLiteral("Проверка: есть ошибки");
}

// An empty text gives an empty message. A wrong result type is reported without a position,
// because no single place in the text is to blame; only an EEvExcept moves the caret.
TExprBuilderModel::TCheckResult TExprBuilderModel::Check()
{
    TCheckResult result;
    if (m_text.isEmpty())
        return result;
    try {
        Compile();
        if (m_expectedType != 7 && !AreCompatibleValueTypes(m_expectedType, m_lastType))
            result.Message = QStringLiteral("Тип, возвращаемый формулой, должен быть: ") +
                             ValueTypeName(m_expectedType, 0);
        else
            result.Message = QStringLiteral("Ошибок нет");
    } catch (const EEvExcept& e) {
        result.Message = e.Message();
        result.ErrorPosition = std::clamp(e.Position(), 0, int(m_text.size()));
        m_caret = result.ErrorPosition;
        m_selection = 0;
    }
    return result;
}

// The names are translated in m_work, so m_text stays as it was when an error is reported. On
// success SetEdit takes the new text over, puts the caret at its end and checks it again if it
// changed.
TExprBuilderModel::TCheckResult TExprBuilderModel::Translate(QStringList* remarks)
{
    TCheckResult result;
    if (m_text.isEmpty())
        return result;
    m_work.SetText(m_text);
    const TEvError error = m_work.TranslateNames(m_latin, remarks);
    if (error.Code != 0) {
        result.Message = error.GetMessage();
        // Positions are 1-based here and the caret is 0-based: an error at 1 puts the caret at 0,
        // and a position of 0 is held at 0 as well.
        result.ErrorPosition = std::clamp(error.Position - 1, 0, int(m_text.size()));
        m_caret = result.ErrorPosition;
        m_selection = 0;
        return result;
    }
    SetEdit(m_work.GetText(), int(m_work.GetText().size()), 0);
    return result;
}

QStringList TExprBuilderModel::StandardLines(int kind) const
{
    QStringList lines;
    QStringList names;
    TEvIdsBF* base = GetBaseFunctions();
    if (!base)
        return lines;
    base->FirstId();
    while (TEvId* id = base->NextId()) {
        if (id->GetGroup().Kind != kind)
            continue;
        const QString name = DisplayName(*id);
        // Several identifiers can show the same name in the current language; the first one met
        // supplies the line, and case makes no difference.
        if (names.contains(name, Qt::CaseInsensitive))
            continue;
        names << name;
        lines << name + u'=' + id->GetDescription();
    }
    return lines;
}

// Works in three steps: collect the visible identifiers by group caption, sort groups and items,
// then write them out flat with each group node directly before its items. The Parent indices
// depend on that order, so the list must not be rearranged afterwards.
void TExprBuilderModel::FillTree()
{
    struct TGroup {
        QString Caption;
        int Weight = 0;
        std::vector<TNode> Items;
    };
    std::vector<TGroup> groups;
    // Holds indices and not pointers, because push_back may move the groups in memory. After the
    // sort below the indices no longer apply.
    std::map<QString, std::size_t> byCaption;
    const TEvaluate::TIdsList& list = m_work.GetIdsList();
    for (int i = 0; i < list.Count(); ++i) {
        TEvIds* scope = list.Items(i)->Ids;
        if (scope == m_argScope)
            continue;
        scope->FirstId();
        while (TEvId* id = scope->NextId()) {
            if (!id->IsHidden()) {
                const TEvGroup group = id->GetGroup();
                const QString caption = group.Name.isEmpty() ? QStringLiteral("Прочие") : group.Name;
                auto found = byCaption.find(caption);
                if (found == byCaption.end()) {
                    found = byCaption.emplace(caption, groups.size()).first;
                    groups.push_back(TGroup{caption, group.Weight, {}});
                }
                TGroup& g = groups[found->second];
                // A group weighs as much as its heaviest visible identifier, whichever comes
                // first.
                g.Weight = std::max(g.Weight, group.Weight);
                g.Items.push_back(TNode{NodeText(*id), id->GetDisplayName(), 2, 0, -1});
            }
            // Stands outside the test for hidden identifiers, so that hidden temporary ones are
            // released too. Scopes that do not make temporary identifiers keep theirs.
            if (scope->MakesTempIds())
                TEvId::Release(id);
        }
    }
    // Heavier groups first; identifiers sorted inside their own group only.
    std::stable_sort(groups.begin(), groups.end(), [](const TGroup& a, const TGroup& b) {
        if (a.Weight != b.Weight)
            return a.Weight > b.Weight;
        return CompareTextCase(a.Caption, b.Caption) < 0;
    });
    m_nodes.clear();
    for (TGroup& g : groups) {
        std::stable_sort(g.Items.begin(), g.Items.end(), [](const TNode& a, const TNode& b) {
            return CompareTextCase(a.Text, b.Text) < 0;
        });
        // Taken before the group node is appended, so it is that node's own index: a first group
        // with three items occupies 0 to 3, its items have Parent 0, and the next group is node 4.
        const int parent = int(m_nodes.size());
        m_nodes.push_back(TNode{g.Caption, QString(), 1, g.Weight, -1});
        for (TNode& item : g.Items) {
            item.Parent = parent;
            m_nodes.push_back(std::move(item));
        }
    }
}

// An unknown name comes back alone, with type and description empty. A known one is returned under
// its name in the current language.
TExprBuilderModel::TIdInfo TExprBuilderModel::IdentifierInfo(const QString& name) const
{
    TIdInfo info;
    if (name.isEmpty())
        return info;
    TEvId* id = Lookup(name);
    if (!id) {
        info.Name = name;
        return info;
    }
    info.Name = DisplayName(*id);
    info.Type = TypeWord(id->GetType());
    info.Description = id->GetDescription();
    if (!HelpTopic(*id).isEmpty())
        info.DescriptionLabel = QStringLiteral("Описание (см.справку):");
    TEvId::Release(id);
    return info;
}

// In the modes fmEqual and fmStartsWith one fitting word is enough; in fmContains every word must
// occur, in any order. Case is ignored, and a list without a non-empty word never matches.
bool TExprBuilderModel::MatchFindWords(const QStringList& words, const QString& text, int mode)
{
    const QString upper = UpperText(text);
    bool any = false;
    for (const QString& word : words) {
        if (word.isEmpty())
            continue;
        any = true;
        const QString w = UpperText(word);
        if (mode == fmEqual && w == upper)
            return true;
        if (mode == fmStartsWith && upper.startsWith(w))
            return true;
        if (mode == fmContains && !upper.contains(w))
            return false;
    }
    return mode == fmContains && any;
}

// The node at from is itself examined, so a search for the next hit has to start one behind the
// last one. Group nodes are passed over.
int TExprBuilderModel::Find(const QString& text, int mode, int from) const
{
    const QStringList words = TrimText(text).split(u' ', Qt::SkipEmptyParts);
    // A search of blanks finds nothing rather than everything.
    if (words.isEmpty())
        return -1;
    for (int i = std::max(from, 0); i < int(m_nodes.size()); ++i) {
        const TNode& node = m_nodes[std::size_t(i)];
        if (node.Kind != 2)
            continue;
        if (MatchFindWords(words, node.Name, mode))
            return i;
        TEvId* id = Lookup(node.Name);
        if (!id)
            continue;
        // Each field is tested on its own: in fmContains all words must occur in the same field,
        // not one in the name and another in the description.
        const bool match = MatchFindWords(words, id->GetName().GetText(), mode) ||
                           MatchFindWords(words, id->GetLocalName().GetText(), mode) ||
                           MatchFindWords(words, id->GetDescription(), mode);
        TEvId::Release(id);
        if (match)
            return i;
    }
    return -1;
}

// A topic set on the identifier wins, otherwise the Latin name serves. Latin names with a dot or
// "@" give none; HelpReference would take what follows an "@" for a file name.
QString TExprBuilderModel::HelpTopic(const TEvId& id)
{
    if (!id.GetHelpTopic().isEmpty())
        return id.GetHelpTopic();
    const QString latin = id.GetName().GetText();
    const QString local = id.GetLocalName().GetText();
    if (latin.isEmpty() || latin.contains(u'.') || latin.contains(u'@'))
        return QString();
    // Each configuration parameter has one topic, not one per name.
    if (latin.startsWith(QStringLiteral("PARAM")) && local.startsWith(QStringLiteral("ПАРАМЕТР_")) &&
        latin.mid(5) == local.mid(9))
        return QString();
    return latin;
}

QString TExprBuilderModel::HelpReference(const QString& name, const QString& programHelpFile) const
{
    TEvId* id = name.isEmpty() ? nullptr : Lookup(name);
    if (!id)
        return QString();
    QString reference = HelpTopic(*id);
    TEvId::Release(id);
    if (reference.isEmpty())
        return reference;
    if (!reference.contains(u'@'))
        return reference + u'@' + programHelpFile;
    // A topic from a description names its own file: only one in the help folder.
    const QString file = QDir::cleanPath(reference.section(u'@', 1).replace(u'\\', u'/'));
    const bool bare = !file.contains(u'/') && !file.startsWith(QStringLiteral(".."));
    const bool inHelp = file.startsWith(QStringLiteral("../help/"), Qt::CaseInsensitive) &&
                        !file.mid(8).contains(QStringLiteral(".."));
    return bare || inHelp ? reference : QString();
}

QString TExprBuilderModel::StandardHelpReference(int kind, const QString& name) const
{
    // Indexed by kind, so the order must follow TListKind; the range test below keeps the index
    // within the four entries. Kind 1 and a function ABS give the topic NUM_F_ABS.
    static const char* const prefixes[] = {"STR_F_", "NUM_F_", "DATE_F_", "BOOL_F_"};
    if (kind < lkText || kind > lkLogical || name.isEmpty())
        return QString();
    TEvId* id = Lookup(name);
    if (!id)
        return QString();
    QString topic = id->GetName().GetText();
    if (topic.isEmpty())
        topic = id->GetLocalName().GetText();
    TEvId::Release(id);
    return QString::fromLatin1(prefixes[kind]) + topic + QStringLiteral("@..\\HELP\\DOZOVE.chm");
}

// The text is handed over even if it does not compile: the exception is swallowed, and the flags
// and the list of scopes are restored in either case.
void TExprBuilderModel::Commit()
{
    m_caller.SetText(m_text);
    // The caller reads the static type from its result mark; its flags stay.
    const quint32 flags = m_caller.GetFlags();
    // Without this scope a formula that uses @1 would not compile in the caller, and no static
    // type would result.
    if (m_argScope)
        m_caller.AddIds(m_argScope, true, false);
    m_caller.SetFlags(flags | TEvaluate::efCompileOnly);
    try {
        m_caller.CalculateSelf();
    } catch (...) {
    }
    m_caller.SetFlags(flags);
    // m_work goes on using the scope after this, so it is only taken out of the caller's list.
    if (m_argScope)
        m_caller.RemoveIds(m_argScope, false);
}
