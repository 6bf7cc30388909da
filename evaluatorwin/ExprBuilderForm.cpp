/*
 * Shows the formula builder dialog and joins its widgets to a TExprBuilderModel, which does the
 * work on the text. The insert buttons, the function lists and the tree go through Insert(): it
 * hands the edit's text and selection to the model, lets the model act and shows the result. The
 * search field doubles as a place for short prompts, and m_prompting guards it while it holds one.
 * The functions at the end run the dialog, either built for one call or kept by a THoldExprBuilder
 * for the next.
 */
#include "evaluatorwin/ExprBuilderForm.h"

#include "common/MessageBox.h"
#include "common/Service.h"
#include "common/TextUtils.h"
#include "commonwin/Help.h"
#include "controls/GetComboBox.h"
#include "evaluator/FormulaBuilder.h"
#include "platform/ProgramLocale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QAbstractItemView>
#include <QApplication>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>

namespace {

// The button takes no focus, so a click leaves the formula edit's caret and selection as they were
// for Insert() to read.
QToolButton* Tool(QWidget* parent, const QString& caption, const QString& hint, int x, int y, int w = 25)
{
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setToolTip(hint);
    b->setGeometry(x, y, w, 19);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* Label(QWidget* parent, const QString& text, int x, int y, int w, int h = 15)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

// A standard-function list that says when it drops down.
class TFunctionList : public TGetComboBox {
public:
    using TGetComboBox::TGetComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override
    {
        if (OnDropDown)
            OnDropDown();
        TGetComboBox::showPopup();
    }
};

// The name of the language comes from the program's locale, cut to 100 characters; a locale
// without a native name gets the general wording.
QString LanguageHint()
{
    const QString language = ProgramLocale().nativeLanguageName().left(100);
    if (language.isEmpty())
        return QStringLiteral("Перевод имен в формуле на локализованный язык");
    return QStringLiteral("Перевод имен в формуле на ") + language + QStringLiteral(" язык");
}

}  // namespace

TExprBuilder::TExprBuilder(TEvaluate& evaluator, qint16 expectedType, const TFormulaArgTypes& argTypes)
    : TKGetForm(nullptr)
{
    // The language of names comes from the setting shared by the whole run.
    const bool latin = TransLangLatin();
    // The model comes before the widgets: the window caption, the argument hints and the dialog
    // height are asked of it while they are built.
    m_model = std::make_unique<TExprBuilderModel>(evaluator, expectedType, argTypes, latin);
    setWindowTitle(m_model->Caption(QStringLiteral("Конструктор формул")));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The window is laid out in fixed pixels; its texts take the small
    // dialog size those were measured for, so that no caption is cut.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    auto* functions = new QGroupBox(QStringLiteral("Стандартные функции"), this);
    functions->setGeometry(4, 0, 297, 100);
    const char* captions[4] = {"Строковые:", "Числовые:", "Даты:", "Логические:"};
    // The place in the box is i, while captions and cbLists go by the kind. So i = 2 puts the
    // logical list at x = 8, y = 56, and i = 3 the date list at x = 153, y = 56.
    const int order[4] = {TExprBuilderModel::lkText, TExprBuilderModel::lkNumber, TExprBuilderModel::lkLogical,
                          TExprBuilderModel::lkDate};
    for (int i = 0; i < 4; ++i) {
        const int kind = order[i];
        const int x = 8 + (i % 2) * 145, y = 16 + (i / 2) * 40;
        Label(functions, QString::fromUtf8(captions[kind]), x, y, 135);
        auto* list = new TFunctionList(functions);
        list->setGeometry(x, y + 16, 135, 21);
        // Name and description side by side when dropped down, the name alone when closed.
        list->MultiColumn = true;
        list->SetColumnSep(QStringLiteral("="));
        list->ColumnsView = QStringLiteral("0");
        list->ColumnsWidths = QStringLiteral("80");
        list->DroppedWidth = 300;
        cbLists[kind] = list;
        // Dropping the list down again ends the help state, so that the next chosen line is
        // inserted.
        list->OnDropDown = [this, list] {
            if (m_helpCombo == list)
                m_helpCombo = nullptr;
        };
        // A chosen line is inserted, never kept as the list's value.
        list->OnValid = [this, list](QObject*, TValidInfo& info) {
            info.Apply = false;
            // Help was asked for a line of this list, so the validation is not a choice to insert.
            if (m_helpCombo == list)
                return;
            const QString name = info.Value.AsString().section(u'=', 0, 0);
            // The insertion waits until the validation has returned to the event loop. The name is
            // captured by value, because info no longer exists by then.
            QTimer::singleShot(0, this, [this, name] {
                Insert([name](TExprBuilderModel& m) { m.InsertByName(name, true); });
            });
        };
        // Keys pressed in the dropped list go to its view, so F1 has to be caught there.
        list->view()->installEventFilter(this);
    }

    gbOk = new QPushButton(QStringLiteral("OK"), this);
    gbOk->setGeometry(311, 5, 75, 25);
    gbOk->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setGeometry(311, 38, 75, 25);
    auto* help = new QPushButton(QStringLiteral("Справка"), this);
    help->setGeometry(311, 71, 75, 25);
    connect(gbOk, &QPushButton::clicked, this, &TExprBuilder::accept);
    connect(cancel, &QPushButton::clicked, this, &TExprBuilder::reject);
    connect(help, &QPushButton::clicked, this, &TExprBuilder::HelpClick);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] {
        // With a list dropped down, F1 belongs to the line under the cursor, which eventFilter()
        // handles through ListHelp().
        for (TGetComboBox* list : cbLists)
            if (list->Dropped())
                return;
        HelpClick();
    });

    BuildButtons(this);
    pBottom = new QWidget(this);
    pBottom->setGeometry(4, 166, 384, 260);
    BuildLower(pBottom);

    pArgs = new QWidget(this);
    pArgs->setGeometry(3, 165, 222, 19);
    pArgs->hide();
    const int args = argTypes.Count();
    // Five buttons are made whatever the number of arguments, and those beyond it are disabled:
    // with two argument types @1 and @2 can be inserted. The last button starts at 176 and ends at
    // 219, inside the panel's 222 pixels.
    for (int k = 1; k <= 5; ++k) {
        sbArg[k - 1] = Tool(pArgs, QStringLiteral("Арг %1").arg(k), m_model->ArgHint(k), (k - 1) * 44, 0, 43);
        sbArg[k - 1]->setEnabled(k <= args);
        connect(sbArg[k - 1], &QToolButton::clicked, this,
                [this, k] { Insert([k](TExprBuilderModel& m) { m.InsertText(QStringLiteral("@%1").arg(k)); }); });
    }
    if (args > 0) {
        pArgs->show();
        // The argument row lies where the lower part begins, so that part moves down by 20 pixels,
        // from 166 to 186.
        pBottom->move(pBottom->x(), pBottom->y() + 20);
    }
    setFixedSize(390, m_model->DialogHeight());

    OnValid = [this](QObject*, TValidInfo&) {
        // Commit() works on the model's copy of the text, so the current content of the edit is
        // handed over first.
        m_model->SetEdit(eFormula->text(), eFormula->cursorPosition(), 0);
        m_model->Commit();
    };
    // Setting the box from code emits no clicked signal, so the shared language setting is not
    // stored again here.
    cbEnglish->setChecked(latin);
    sbTranslate->setToolTip(latin ? QStringLiteral("Перевод имен в формуле на латиницу") : LanguageHint());
    FillStandardFunctions();
    if (m_model->HasTree())
        FillTreeWidget();
    else
        // The compact dialog ends above the tree: no half of its frame shows.
        for (QGroupBox* box : pBottom->findChildren<QGroupBox*>())
            box->hide();
    m_promptTimer = new QTimer(this);
    m_promptTimer->setSingleShot(true);
    connect(m_promptTimer, &QTimer::timeout, this, &TExprBuilder::EndFindPrompt);
    // The signal reports focus changes of the whole application; those outside this dialog must
    // not touch its default button.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && isAncestorOf(now))
            UpdateDefaultButton(now);
    });
    // Loading the text comes last, since it needs the edit, the buttons and the model all in
    // place.
    Reload(evaluator.GetText());
}

void TExprBuilder::HelpClick()
{
    // Group lines have no parent and give an empty name. When the model has no reference for the
    // name, the general help page opens.
    QTreeWidgetItem* item = tvFuncs->currentItem();
    const QString name = item && item->parent() ? item->data(0, Qt::UserRole).toString() : QString();
    const QString reference = m_model->HelpReference(name, HelpFileName());
    if (reference.isEmpty())
        OpenHtmlHelp(this, QStringLiteral("..\\HELP\\DOZOVE.chm"), HH_HELP_CONTEXT, 10000);
    else
        ShowHelpTopic(this, reference);
}

void TExprBuilder::ListHelp(TGetComboBox* list)
{
    const QModelIndex line = list->view()->currentIndex();
    if (!line.isValid())
        return;
    // The position in cbLists is the kind the model expects, which is why the constructor stores
    // the lists by kind.
    const int kind = int(std::find(std::begin(cbLists), std::end(cbLists), list) - std::begin(cbLists));
    const QString reference =
        m_model->StandardHelpReference(kind, list->itemText(line.row()).section(u'=', 0, 0));
    if (reference.isEmpty())
        return;
    // The mark is set before the help opens, so that a validation of this list caused meanwhile
    // does not insert the line.
    m_helpCombo = list;
    ShowHelpTopic(this, reference);
}

// Enter presses the default button of a dialog, so the default follows the focus: in the tree it
// adds the chosen name, in the search fields no button has it, and elsewhere it confirms the
// dialog.
void TExprBuilder::UpdateDefaultButton(QWidget* focused)
{
    if (focused == tvFuncs || tvFuncs->isAncestorOf(focused)) {
        bAdd->setDefault(true);
        gbOk->setDefault(false);
    } else if (focused == eFindVal || focused == cbFindSign) {
        // Enter belongs to the search there.
        bAdd->setDefault(false);
        gbOk->setDefault(false);
    } else {
        bAdd->setDefault(false);
        gbOk->setDefault(true);
    }
}

TExprBuilder::~TExprBuilder() = default;

// Serves four kinds of watched widget: the search field and its match box for Enter, the list
// views for F1, and the formula edit for focus changes. Returning true ends the handling of a key,
// and what is not taken goes on to the base class.
bool TExprBuilder::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Masking leaves out the keypad flag, so Enter on the number pad counts as pressed without
        // modifiers.
        const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if ((watched == eFindVal || watched == cbFindSign) &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
            if (!eFindVal->hasFocus())
                eFindVal->setFocus();
            // The first Enter searches from the start, because a change of the text has disabled
            // the next button. Further ones go on from the last find, and Ctrl+Enter starts over.
            // The key is swallowed even when no search runs, so it cannot confirm the dialog.
            if (FindBtn->isEnabled() && !m_prompting)
                Search(!FindNextBtn->isEnabled() || mods == Qt::ControlModifier);
            return true;
        }
        if (key->key() == Qt::Key_F1 && mods == Qt::NoModifier)
            for (TGetComboBox* list : cbLists)
                if (watched == list->view()) {
                    ListHelp(list);
                    return true;
                }
    }
    if (watched == eFormula && event->type() == QEvent::FocusOut) {
        // The caret is kept in a static member and so outlives this window.
        TFormulaCaretMemory::Position = eFormula->cursorPosition();
    } else if (watched == eFormula && event->type() == QEvent::FocusIn) {
        // After the edit's own focus handling, which may select everything.
        QTimer::singleShot(0, this, [this] {
            m_model->SetEdit(eFormula->text(), eFormula->cursorPosition(), 0);
            m_model->Enter();
            if (m_model->Selection() > 0)
                eFormula->setSelection(m_model->Caret(), m_model->Selection());
            else
                eFormula->setCursorPosition(m_model->Caret());
        });
    }
    return TKGetForm::eventFilter(watched, event);
}

void TExprBuilder::accept()
{
    // When Request() refuses, the dialog stays open with the formula as it is.
    if (Request(3))
        TKGetForm::accept();
}

void TExprBuilder::BuildButtons(QWidget* parent)
{
    struct TButton {
        const char* Caption;
        const char* Hint;
        const char* Text;
    };
    const TButton row1[] = {{"+", "Сложение", "+"},       {"-", "Вычитание", "-"},
                            {"*", "Умножение", "*"},      {"/", "Деление", "/"},
                            {"%", "Остаток от деления", "%"}, {"<", "Меньше", "<"},
                            {">", "Больше", ">"},         {"<=", "Меньше или равно", "<="},
                            {">=", "Больше или равно", ">="}, {"=", "Равно", "="},
                            {"!=", "Не равно", "!="},     {"!", "Логическое Не", "!"},
                            {"&", "Логическое \"И\"", "&"}, {"|", "Логическое \"ИЛИ\"", "|"}};
    // Fourteen buttons at a step of 27 begin at 4; the last one starts at 355 and ends at 380,
    // inside the dialog's 390 pixels.
    int x = 4;
    for (const TButton& b : row1) {
        const QString text = QString::fromUtf8(b.Text);
        auto* button = Tool(parent, QString::fromUtf8(b.Caption), QString::fromUtf8(b.Hint), x, 104);
        // A single & in a button's text marks a shortcut letter and would not be shown. The text
        // to insert stays a single one.
        if (text == u'&')
            button->setText(QStringLiteral("&&"));
        connect(button, &QToolButton::clicked, this, [this, text] { Insert([text](auto& m) { m.InsertText(text); }); });
        x += 27;
    }
    x = 4;
    for (int d = 0; d <= 9; ++d) {
        const QString digit = QString::number(d);
        auto* button = Tool(parent, digit, QString(), x, 124, 19);
        connect(button, &QToolButton::clicked, this,
                [this, digit] { Insert([digit](auto& m) { m.InsertText(digit); }); });
        x += 21;
    }
    connect(Tool(parent, QStringLiteral("."), QStringLiteral("Десятичная точка"), x, 124, 19), &QToolButton::clicked,
            this, [this] { Insert([](auto& m) { m.InsertText(QStringLiteral(".")); }); });
    // After ten digits at a step of 21 the point stands at 214 and the brackets start at 237, so
    // MAX at 350 ends at 380.
    x += 23;
    connect(Tool(parent, QStringLiteral("( )"), QStringLiteral("Круглые скобки"), x, 124), &QToolButton::clicked, this,
            [this] { Insert([](auto& m) { m.InsertPair(u'(', u')'); }); });
    connect(Tool(parent, QStringLiteral("[ ]"), QStringLiteral("Квадратные скобки"), x + 27, 124),
            &QToolButton::clicked, this, [this] { Insert([](auto& m) { m.InsertPair(u'[', u']'); }); });
    connect(Tool(parent, QStringLiteral("\"\""), QStringLiteral("Символьная константа"), x + 54, 124),
            &QToolButton::clicked, this, [this] { Insert([](auto& m) { m.InsertPair(u'"', u'"'); }); });
    connect(Tool(parent, QStringLiteral("MIN"), QStringLiteral("Минимум"), x + 81, 124, 30), &QToolButton::clicked, this,
            [this] { Insert([](auto& m) { m.InsertMinMax(QStringLiteral("MIN")); }); });
    connect(Tool(parent, QStringLiteral("MAX"), QStringLiteral("Максимум"), x + 113, 124, 30), &QToolButton::clicked,
            this, [this] { Insert([](auto& m) { m.InsertMinMax(QStringLiteral("MAX")); }); });

    connect(Tool(parent, QStringLiteral("ЕСЛИ"), QStringLiteral("Условное выражение"), 4, 144, 40),
            &QToolButton::clicked, this, [this] { Insert([](auto& m) { m.InsertIf(); }); });
    connect(Tool(parent, QStringLiteral("ИСТИНА"), QStringLiteral("Логическое значение \"ИСТИНА\""), 46, 144, 50),
            &QToolButton::clicked, this, [this] { Insert([](auto& m) { m.InsertBoolean(true); }); });
    connect(Tool(parent, QStringLiteral("ЛОЖЬ"), QStringLiteral("Логическое значение \"ЛОЖЬ\""), 98, 144, 40),
            &QToolButton::clicked, this, [this] { Insert([](auto& m) { m.InsertBoolean(false); }); });
    struct TKeyButton {
        const char* Caption;
        const char* Hint;
        int Key;
        int Width;
    } keys[] = {{"<=", "Удалить символ слева", Qt::Key_Backspace, 25}, {"<-", "На символ влево", Qt::Key_Left, 25},
                {"->", "На символ вправо", Qt::Key_Right, 25},      {"Начало", "В начало формулы", Qt::Key_Home, 42},
                {"Конец", "В конец формулы", Qt::Key_End, 38}};
    // The five widths make 155 and their gaps 10, so the undo button stands at 307 and the
    // translate button from 334 to 386.
    x = 142;
    for (const TKeyButton& k : keys) {
        const int key = k.Key;
        connect(Tool(parent, QString::fromUtf8(k.Caption), QString::fromUtf8(k.Hint), x, 144, k.Width),
                &QToolButton::clicked, this, [this, key] {
                    // The edit receives the key as if typed and applies its own rules, such as
                    // Backspace deleting a selection. sendEvent() does not take ownership, so the
                    // event can live on the stack.
                    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                    eFormula->setFocus();
                    QCoreApplication::sendEvent(eFormula, &press);
                });
        x += k.Width + 2;
    }
    sbUndo = Tool(parent, QStringLiteral("↶"), QStringLiteral("Отменить действие"), x, 144);
    sbUndo->setEnabled(false);
    // The row ends inside the dialog's 390 pixels.
    sbTranslate = Tool(parent, QStringLiteral("Перевод"), LanguageHint(), x + 27, 144, 52);
    sbTranslate->setEnabled(false);
}

void TExprBuilder::BuildLower(QWidget* parent)
{
    eFormula = new QLineEdit(parent);
    eFormula->setGeometry(0, 4, 335, 21);
    eFormula->setMaxLength(255);
    eFormula->installEventFilter(this);
    sbCheck = Tool(parent, QStringLiteral("✓"), QString(), 340, 4, 25);
    lMsg = Label(parent, QString(), 4, 28, 361, 25);
    lMsg->setWordWrap(true);
    auto* box = new QGroupBox(QStringLiteral("Функции и переменные"), parent);
    box->setGeometry(0, 55, 384, 202);
    tvFuncs = new QTreeWidget(box);
    tvFuncs->setGeometry(4, 15, 213, 155);
    tvFuncs->setHeaderHidden(true);
    cbEnglish = new QCheckBox(QStringLiteral("в латинском варианте"), box);
    cbEnglish->setGeometry(222, 15, 158, 17);
    bAdd = new QPushButton(QStringLiteral("&Добавить в формулу"), box);
    bAdd->setGeometry(222, 34, 158, 23);
    // Stays disabled until ShowInfo() finds an identifier, not a group, to be the current line.
    bAdd->setEnabled(false);
    Label(box, QStringLiteral("Имя:"), 222, 62, 40);
    lName = Label(box, QString(), 262, 62, 118);
    Label(box, QStringLiteral("Тип:"), 222, 78, 40);
    lType = Label(box, QString(), 262, 78, 118);
    lDescrLabel = Label(box, QStringLiteral("Описание:"), 222, 94, 158);
    lDescr = Label(box, QString(), 222, 110, 158, 60);
    lDescr->setWordWrap(true);
    lDescr->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label(box, QStringLiteral("Поиск"), 4, 176, 34);
    cbFindSign = new QComboBox(box);
    cbFindSign->addItems({QStringLiteral("Равно"), QStringLiteral("Начинается с"), QStringLiteral("Включает в себя")});
    // The index of the item goes to the model's Find() as the kind of match, so the order of the
    // three texts must agree with it.
    cbFindSign->setCurrentIndex(2);
    cbFindSign->setGeometry(40, 174, 110, 21);
    eFindVal = new QLineEdit(box);
    eFindVal->setPlaceholderText(QStringLiteral("Введите текст для поиска"));
    eFindVal->setGeometry(154, 174, 170, 21);
    eFindVal->installEventFilter(this);
    cbFindSign->installEventFilter(this);
    FindBtn = Tool(box, QStringLiteral("⌕"), QStringLiteral("Поиск сначала"), 328, 174);
    FindNextBtn = Tool(box, QStringLiteral("»"), QStringLiteral("Поиск следующего"), 355, 174);
    FindBtn->setEnabled(false);
    FindNextBtn->setEnabled(false);

    // The signal comes for edits by the user but not for setText(), so texts written by
    // ShowModelEdit() do not come back through here.
    connect(eFormula, &QLineEdit::textEdited, this, [this] {
        lMsg->clear();
        m_model->SetEdit(eFormula->text(), eFormula->cursorPosition(), 0);
        sbUndo->setEnabled(eFormula->isUndoAvailable());
        sbTranslate->setEnabled(!eFormula->text().isEmpty());
        UpdateCheckState();
    });
    connect(sbUndo, &QToolButton::clicked, eFormula, &QLineEdit::undo);
    connect(sbCheck, &QToolButton::clicked, this, [this] {
        m_model->SetEdit(eFormula->text(), eFormula->cursorPosition(), 0);
        const TExprBuilderModel::TCheckResult r = m_model->Check();
        QPalette black = lMsg->palette();
        black.setColor(QPalette::WindowText, Qt::black);
        lMsg->setPalette(black);
        lMsg->setText(r.Message);
        // A negative position means there is no place to show, and the caret stays.
        if (r.ErrorPosition >= 0)
            eFormula->setCursorPosition(r.ErrorPosition);
        eFormula->setFocus();
    });
    connect(sbTranslate, &QToolButton::clicked, this, [this] {
        m_model->SetEdit(eFormula->text(), eFormula->cursorPosition(), 0);
        QStringList remarks;
        const TExprBuilderModel::TCheckResult r = m_model->Translate(&remarks);
        lMsg->setText(r.Message);
        if (r.ErrorPosition >= 0) {
            eFormula->setCursorPosition(r.ErrorPosition);
        } else if (!eFormula->text().isEmpty()) {
            // The remarks are shown while the edit still has the old formula; the translated one
            // replaces it after the message is closed.
            if (!remarks.isEmpty())
                ShowWarningMessage(QStringLiteral("Перевод выполнен успешно, но есть следующие замечания:\n\n") +
                                   remarks.join(u'\n'));
            ShowModelEdit();
        }
        eFormula->setFocus();
    });
    connect(cbEnglish, &QCheckBox::clicked, this, [this](bool on) {
        StoreTransLang(on);
        // The model has to know the language before ShowInfo() and FillStandardFunctions() ask it
        // for names again.
        m_model->SetLatin(on);
        sbTranslate->setToolTip(on ? QStringLiteral("Перевод имен в формуле на латиницу") : LanguageHint());
        ShowInfo();
        FillStandardFunctions();
    });
    connect(tvFuncs, &QTreeWidget::currentItemChanged, this, [this] { ShowInfo(); });
    // Shared by the button and the double click. A double click can also hit a group line, which
    // has no parent and inserts nothing.
    const auto add = [this] {
        QTreeWidgetItem* item = tvFuncs->currentItem();
        if (!item || !item->parent())
            return;
        const QString name = item->data(0, Qt::UserRole).toString();
        Insert([name](TExprBuilderModel& m) { m.InsertByName(name, false); });
    };
    connect(tvFuncs, &QTreeWidget::itemDoubleClicked, this, add);
    connect(bAdd, &QPushButton::clicked, this, add);
    // This signal comes for setText() too, which is why the prompts write to the field under a
    // signal blocker. A real change disables the next button, so the following search starts from
    // the first node.
    connect(eFindVal, &QLineEdit::textChanged, this, [this](const QString& text) {
        FindBtn->setEnabled(!IsEmptyValue(text));
        FindNextBtn->setEnabled(false);
    });
    connect(FindBtn, &QToolButton::clicked, this, &TExprBuilder::FindClick);
    connect(FindNextBtn, &QToolButton::clicked, this, [this] {
        // During a prompt the field holds the prompt's words, and a search would take them for the
        // text to find.
        if (!m_prompting)
            Search(false);
    });
}

// Puts a formula into the dialog, at its building and again when a held window is reused. The
// caret is first placed at the end; Enter() may then set another caret or a selection, which is
// shown after it.
void TExprBuilder::Reload(const QString& text)
{
    m_model->SetEdit(text, int(text.size()), 0);
    ShowModelEdit();
    m_model->Enter();
    eFormula->setCursorPosition(m_model->Caret());
    if (m_model->Selection() > 0)
        eFormula->setSelection(m_model->Caret(), m_model->Selection());
    sbTranslate->setEnabled(!text.isEmpty());
    eFormula->setFocus();
    UpdateCheckState();
}

void TExprBuilder::Insert(const std::function<void(TExprBuilderModel&)>& act)
{
    // With a selection the cursor may stand at either end, so the start is asked for separately:
    // with BC selected in A+BC the model gets start 2 and length 2. Without a selection
    // selectionStart() would give -1.
    const int start = eFormula->hasSelectedText() ? eFormula->selectionStart() : eFormula->cursorPosition();
    m_model->SetEdit(eFormula->text(), start, int(eFormula->selectedText().size()));
    act(*m_model);
    ShowModelEdit();
    eFormula->setFocus();
    UpdateCheckState();
}

void TExprBuilder::ShowModelEdit()
{
    // The text goes first, because setText() moves the cursor to the end and drops the selection.
    eFormula->setText(m_model->Text());
    if (m_model->Selection() > 0)
        eFormula->setSelection(m_model->Caret(), m_model->Selection());
    else
        eFormula->setCursorPosition(m_model->Caret());
    sbTranslate->setEnabled(!m_model->Text().isEmpty());
}

void TExprBuilder::UpdateCheckState()
{
    // A formula the model already holds for correct needs no check, so the button is enabled for
    // the others.
    sbCheck->setEnabled(!m_model->IsCorrect());
    sbCheck->setToolTip(m_model->CheckHint());
}

void TExprBuilder::FillStandardFunctions()
{
    for (int kind = 0; kind < 4; ++kind) {
        TGetComboBox* list = cbLists[kind];
        // Filling selects the first line: no choice of the user.
        const QSignalBlocker quiet(list);
        list->clear();
        list->addItems(m_model->StandardLines(kind));
        // No current line leaves the closed list blank.
        list->setCurrentIndex(-1);
    }
}

// A node of kind 1 opens a group and the nodes after it become its children; nodes before the
// first group are left out. The name for the model is kept apart from the text shown. Other
// methods tell an identifier from a group by its having a parent.
void TExprBuilder::FillTreeWidget()
{
    tvFuncs->clear();
    QTreeWidgetItem* group = nullptr;
    for (const TExprBuilderModel::TNode& node : m_model->Nodes()) {
        if (node.Kind == 1) {
            group = new QTreeWidgetItem(tvFuncs, {node.Text});
        } else if (group) {
            auto* item = new QTreeWidgetItem(group, {node.Text});
            item->setData(0, Qt::UserRole, node.Name);
        }
    }
}

void TExprBuilder::ShowInfo()
{
    QTreeWidgetItem* item = tvFuncs->currentItem();
    const bool identifier = item && item->parent();
    bAdd->setEnabled(identifier);
    // For a group or no current line the model is asked with an empty name, and its answer
    // replaces the details of the line shown before.
    const TExprBuilderModel::TIdInfo info =
        m_model->IdentifierInfo(identifier ? item->data(0, Qt::UserRole).toString() : QString());
    lName->setText(info.Name);
    lType->setText(info.Type);
    lDescr->setText(info.Description);
    lDescrLabel->setText(info.DescriptionLabel);
}

void TExprBuilder::FindClick()
{
    if (m_prompting)
        return;
    if (IsEmptyValue(eFindVal->text())) {
        eFindVal->setFocus();
        {
            // The field is emptied before the prompt saves its content, so an empty field comes
            // back when the prompt ends after two seconds.
            const QSignalBlocker quiet(eFindVal);
            eFindVal->clear();
        }
        ShowFindPrompt(QStringLiteral("Введите текст здесь"), Qt::darkGreen, 2000);
        return;
    }
    Search(true);
}

void TExprBuilder::ShowFindPrompt(const QString& text, const QColor& color, int ms)
{
    // A prompt may follow another without the field being restored between them, as when the
    // search notice gives way to the one for nothing found. The user's text is therefore saved by
    // the first one alone.
    if (!m_prompting) {
        m_keptFindText = eFindVal->text();
        m_keptCursor = eFindVal->cursorPosition();
    }
    m_prompting = true;
    QPalette palette = eFindVal->palette();
    palette.setColor(QPalette::Text, color);
    eFindVal->setPalette(palette);
    // Read-only hides the caret and keeps typing out of the prompt.
    eFindVal->setReadOnly(true);
    {
        const QSignalBlocker quiet(eFindVal);
        eFindVal->setText(text);
    }
    // With ms = 0 the prompt stays until EndFindPrompt() is called or a later prompt starts the
    // timer.
    if (ms > 0)
        m_promptTimer->start(ms);
}

void TExprBuilder::EndFindPrompt()
{
    if (!m_prompting)
        return;
    m_promptTimer->stop();
    m_prompting = false;
    // An empty palette removes the prompt's colour and lets the field inherit its normal one
    // again.
    eFindVal->setPalette(QPalette());
    eFindVal->setReadOnly(false);
    {
        const QSignalBlocker quiet(eFindVal);
        eFindVal->setText(m_keptFindText);
    }
    // The cursor is restored after the text, since setText() has moved it to the end.
    eFindVal->setCursorPosition(m_keptCursor);
    FindBtn->setEnabled(!IsEmptyValue(m_keptFindText));
}

void TExprBuilder::Search(bool restart)
{
    if (restart)
        m_findPosition = 0;
    // The text is read before the prompt overwrites the field.
    const QString text = eFindVal->text();
    ShowFindPrompt(QStringLiteral("Поиск..."), Qt::blue, 0);
    // Lets the prompt be painted before the search blocks the event loop. User input is held back,
    // so no second search or closing of the dialog by the user can start inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    int found = -1;
    try {
        found = m_model->Find(text, cbFindSign->currentIndex(), m_findPosition);
    } catch (const std::exception& e) {
        // After the message found is still -1, so a failed search ends like one without a match.
        ShowExceptionMessage(&e);
    }
    if (found < 0) {
        FindNextBtn->setEnabled(false);
        ShowFindPrompt(QStringLiteral("Не найдено"), Qt::red, 1000);
        return;
    }
    EndFindPrompt();
    // The next search begins behind the node found; after a miss the position stays unchanged.
    m_findPosition = found + 1;
    // Nodes stand in the tree in the model's order.
    int index = 0;
    // Turns the flat node number into a tree line, counting a group and then its children. With
    // groups of 2 and 3 children and found = 5, the first group covers 0 to 2, the second is 3 and
    // its children begin at 4, so child 1 is chosen.
    for (int g = 0; g < tvFuncs->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tvFuncs->topLevelItem(g);
        if (index++ == found) {
            tvFuncs->setCurrentItem(group);
            break;
        }
        if (found < index + group->childCount()) {
            tvFuncs->setCurrentItem(group->child(found - index));
            break;
        }
        index += group->childCount();
    }
    tvFuncs->scrollToItem(tvFuncs->currentItem());
    tvFuncs->horizontalScrollBar()->setValue(0);
    // Going on makes sense while nodes remain: with 7 nodes a find at 6 moves the position to 7
    // and disables the button.
    FindNextBtn->setEnabled(m_findPosition < int(m_model->Nodes().size()));
}

namespace {

// Runs the dialog and tells whether it was confirmed; an exception is shown and counts as a
// cancel. Without a holder the window is destroyed on return.
bool RunBuilder(THoldExprBuilder* hold, TEvaluate& evaluator, const TFormulaArgTypes& argTypes, int expectedType,
                const QString& caption)
{
    try {
        std::unique_ptr<TExprBuilder> own;
        TExprBuilder* dialog = hold ? hold->Window() : nullptr;
        if (dialog) {
            // A held window gets just the new text; its expected type and argument types remain
            // those it was built with.
            dialog->Reload(evaluator.GetText());
        } else {
            own = std::make_unique<TExprBuilder>(evaluator, qint16(expectedType), argTypes);
            // The plain pointer is taken before the window may pass to the holder, which leaves
            // own empty.
            dialog = own.get();
            if (hold)
                hold->Hold(std::move(own));
        }
        // With an empty caption a window keeps the title it has, for a new one the title the model
        // gave it.
        if (!caption.isEmpty())
            dialog->setWindowTitle(caption);
        return dialog->exec() == QDialog::Accepted;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

// Lends the dialog to code that knows just the IFormulaBuilder interface. The object passed in is
// not used, and a new window is built for each call.
class TFormulaBuilderLender : public IFormulaBuilder {
public:
    bool EditFormula(TEvaluate& evaluator, QObject*, const QString& caption) override
    {
        return RunBuilder(nullptr, evaluator, TFormulaArgTypes(), 7, caption);
    }
    bool EditFormulaOfType(TEvaluate& evaluator, QObject*, const QString& caption, int expectedType,
                           const TFormulaArgTypes& argTypes) override
    {
        return RunBuilder(nullptr, evaluator, argTypes, expectedType, caption);
    }
};

TFormulaBuilderLender g_builder;

}  // namespace

// Without a holder the window lives for this one call; EditFormulaIn() with a holder keeps it for
// later ones.
bool EditFormula(TEvaluate& evaluator, int expectedType, const QString& caption)
{
    return EditFormulaIn(nullptr, evaluator, expectedType, caption);
}

bool EditFormulaIn(THoldExprBuilder* hold, TEvaluate& evaluator, int expectedType, const QString& caption)
{
    return RunBuilder(hold, evaluator, TFormulaArgTypes(), expectedType, caption);
}

bool EditFormulaWithObject(TEvaluate& evaluator, const TFormulaArgTypes& argTypes, int expectedType)
{
    return EditFormulaWithObjectIn(nullptr, evaluator, argTypes, expectedType);
}

bool EditFormulaWithObjectIn(THoldExprBuilder* hold, TEvaluate& evaluator, const TFormulaArgTypes& argTypes,
                             int expectedType)
{
    return RunBuilder(hold, evaluator, argTypes, expectedType, QString());
}

// The service gets a pointer to the one static object, and ReleaseFormulaBuilder() must name the
// same object to take it back.
void RegisterFormulaBuilder()
{
    TService<IFormulaBuilder>::Register(&g_builder);
}

void ReleaseFormulaBuilder()
{
    TService<IFormulaBuilder>::Unregister(&g_builder);
}
