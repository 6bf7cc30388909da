/*
 * Builds a two-column comparison dialog around a TWorkbench and runs it modally. RunUpgradeMaster
 * creates the window, lets the caller's function work on its bench, and shows the window only if
 * that function returns true. Buttons, pop-up items and shortcuts reach the bench through command
 * handlers looked up by id; the bench answers by changing its own fields, and Refresh copies those
 * into the controls. The constructor builds and wires everything, while FormShow finishes what
 * needs a window on screen: kept heights, the views' first sync and the bench's start. Closing
 * passes through closeEvent, where the bench may refuse, and the destructor takes the views down
 * before the trees they show.
 */
#include "workbench/fmUpgrade.h"

#include <algorithm>
#include <vector>

#include "workbench/CfgUpgrade.h"
#include "commonwin/CommandActions.h"
#include "commonwin/ModalRun.h"
#include "workbench/UpgradeTreeView.h"
#include "common/MessageBox.h"
#include "commonwin/WaitBox.h"
#include "commonwin/WindowPlacement.h"
#include "platform/Exception.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// The window's place and its tree parts' height, kept between runs.
const QString kPlacementValue = QStringLiteral("fmUpgrade");
const QString kTreeHeightsValue = QStringLiteral("fmUpgradeTrees");
const QString kMaximisedValue = QStringLiteral("fmUpgradeMaximized");

QLabel* BoldLabel(const QString& text, QWidget* parent, Qt::Alignment align = Qt::AlignHCenter)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

QLineEdit* ReadOnlyEdit(QWidget* parent, bool frame)
{
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setFrame(frame);
    return e;
}

// A path too long for its field shows its middle elided while the field has
// no focus: the file's name and what follows it (the priority of a
// configuration) stay in sight at any width. The whole text is the field's
// tool tip, and with the focus the field reads and copies as any other.
class TPathEdit : public QLineEdit {
public:
    explicit TPathEdit(QWidget* parent) : QLineEdit(parent)
    {
        setReadOnly(true);
        setFrame(false);
        // The tool tip follows the text by signal, so a plain setText on the field is enough to
        // keep both the same.
        connect(this, &QLineEdit::textChanged, this, &QWidget::setToolTip);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        // The same inset rectangle serves the fit test and the drawing, so text judged to fit is
        // measured against the room the shortened text would get.
        const QRect room = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).adjusted(2, 0, -2, 0);
        const QString whole = text();
        if (hasFocus() || fontMetrics().horizontalAdvance(whole) <= room.width()) {
            QLineEdit::paintEvent(event);
            return;
        }
        QPainter painter(this);
        // The base class paints nothing on this path, so the field's panel has to be drawn here
        // before the text.
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(room, Qt::AlignVCenter | Qt::AlignLeft, Shortened(whole, room.width()));
    }

private:
    // The folders give way first; then the beginning of the rest.
    QString Shortened(const QString& whole, int width) const
    {
        const QFontMetrics metrics = fontMetrics();
        // Either kind of slash ends the folders; the later one wins. For "D:/base/new/main.cfg" it
        // is at 11, giving the folders "D:/base/new/" and the tail "main.cfg". With no slash the
        // result is -1, and the tail is the whole text.
        const qsizetype slash = std::max(whole.lastIndexOf(QLatin1Char('/')), whole.lastIndexOf(QLatin1Char('\\')));
        const QString tail = whole.mid(slash + 1);
        // The tail is measured first and the folders get what remains: in a field 100 wide with a
        // tail of 60 they have 40. A tail wider than the field makes this negative, and the test
        // below then sends the text to the last return.
        const int left = width - metrics.horizontalAdvance(tail);
        if (slash >= 0 && left > metrics.horizontalAdvance(QStringLiteral("/…/"))) {
            const QString folders = metrics.elidedText(whole.left(slash + 1), Qt::ElideMiddle, left);
            if (folders != QStringLiteral("…"))
                return folders + tail;
        }
        // Reached when there are no folders, or when they would shrink to a bare ellipsis. The
        // text then loses its beginning, so its end still shows.
        return metrics.elidedText(whole, Qt::ElideLeft, width);
    }
};

// Makes a read-only text view without wrapping, so one line of text stays one line on screen. Both
// scroll bars are permanent, which keeps the visible area the same size whatever text is loaded.
QTextEdit* Pane(QWidget* parent)
{
    auto* t = new QTextEdit(parent);
    t->setReadOnly(true);
    t->setAcceptRichText(false);
    t->setLineWrapMode(QTextEdit::NoWrap);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return t;
}

void ApplyCounter(QLabel* l, const TCounterLabel& c)
{
    l->setText(c.Text);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c.Color);
    l->setPalette(p);
}

// Turns the bold ranges, each a start and a length, into one comparable string: {3, 5} and {10, 2}
// give "3:5,10:2". ApplyPane keeps it on the widget to notice a change of marks under unchanged
// text.
QString RangesKey(const TTextPane& pane)
{
    QStringList parts;
    for (const auto& r : pane.BoldRanges)
        parts << QString::number(r.first) + QLatin1Char(':') + QString::number(r.second);
    return parts.join(QLatin1Char(','));
}

// Refills a pane only when its text or marks changed: large texts are slow
// to lay out again.
void ApplyPane(QTextEdit* edit, const TTextPane& pane)
{
    const QString key = RangesKey(pane);
    // Both values are remembered as dynamic properties of the widget. On a new pane they are unset
    // and read as empty strings, so an empty text without marks returns here at once.
    if (edit->property("shownText").toString() == pane.Text && edit->property("bold").toString() == key)
        return;
    // The marks count CR LF as two characters; the document holds one
    // separator per line break.
    QString shown;
    shown.reserve(pane.Text.size());
    // Maps each position in the source text to its position in the shown text. The extra last
    // entry stands for the end, so a range that reaches the end of the text can be looked up too.
    std::vector<int> at(static_cast<std::size_t>(pane.Text.size()) + 1, 0);
    for (int i = 0; i < pane.Text.size(); ++i) {
        at[static_cast<std::size_t>(i)] = static_cast<int>(shown.size());
        const QChar ch = pane.Text.at(i);
        // The CR of a CR LF pair is dropped, and both characters map to the one line break. For
        // "ab", CR, LF, "cd" the map is 0 1 2 2 3 4 5, so a mark at 4 of length 2 covers 3 to 5 in
        // the shown text, the "cd". A lone CR becomes a line break of its own.
        if (ch == QLatin1Char('\r') && i + 1 < pane.Text.size() && pane.Text.at(i + 1) == QLatin1Char('\n'))
            continue;
        shown += ch == QLatin1Char('\r') ? QLatin1Char('\n') : ch;
    }
    at[static_cast<std::size_t>(pane.Text.size())] = static_cast<int>(shown.size());
    edit->setPlainText(shown);
    QTextCursor cursor(edit->document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // The count includes the document's closing paragraph separator, so length - 1 is the last
    // position a cursor can take. The checks below keep both ends of a selection within it.
    const int length = edit->document()->characterCount();
    for (const auto& r : pane.BoldRanges) {
        if (r.first < 0 || r.first >= pane.Text.size())
            continue;
        const int from = at[static_cast<std::size_t>(r.first)];
        const int to = at[static_cast<std::size_t>(std::min<qsizetype>(r.first + r.second, pane.Text.size()))];
        if (from >= length - 1)
            continue;
        cursor.setPosition(from);
        // The first setPosition drops the anchor and this one stretches the selection from it. At
        // least one character is taken, so a range of zero length, or one that covers only a
        // dropped CR, still marks something.
        cursor.setPosition(std::min(std::max(to, from + 1), length - 1), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(bold);
    }
    // The source text is stored, not the converted one, because the next call compares against the
    // source.
    edit->setProperty("shownText", pane.Text);
    edit->setProperty("bold", key);
}
}  // namespace

// Builds the controls, then the command handlers, then the bindings to buttons and signals, and
// ends with a first Refresh. The bench's signals are connected only near the end, when every
// control that Refresh writes to exists.
TfmUpgrade::TfmUpgrade(QWidget* owner, MasterKind kind)
    : QDialog(owner), m_bench(std::make_unique<TWorkbench>(kind))
{
    TWorkbench& wb = *m_bench;
    wb.Owner = this;
    setObjectName(QStringLiteral("fmUpgrade"));
    setWindowTitle(wb.Caption);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowContextHelpButtonHint);
    resize(647, 622);
    // Centred on the screen at its design size: a large screen does not
    // stretch it, a small one keeps its caption in sight.
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On a screen area of 1920 by 1040 from 0,0 the centre is 959,519; less half the size,
        // 323,311, the window goes to 636,208. On one of 640 by 480 the result would be -4,-72,
        // and the limits below turn it into 0,0.
        const QPoint at = area.center() - QPoint(width() / 2, height() / 2);
        move(std::max(at.x(), area.left()), std::max(at.y(), area.top()));
    }
    // The last run's place, when one is kept.
    RestoreWindowPlacement(this, kPlacementValue);
    // Anything but a single kept 1, an empty list included, leaves the window unmaximised. The
    // state is added after the normal place has been restored.
    if (RestoreWindowNumbers(kMaximisedValue, 1) == QList<int>{1})
        setWindowState(windowState() | Qt::WindowMaximized);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    auto* columns = new QHBoxLayout;
    root->addLayout(columns, 1);

    // Builds one side of the window. The control parameters are references to the window's
    // members, so the same code fills the left set and then the right one, each over its own tree.
    auto makeColumn = [this](const QString& title, QLabel*& label, QLineEdit*& path, TUpgradeTreeView*& tree,
                             TUpgradeTree& model, QSplitter*& splitter, QLineEdit*& obj, QTextEdit*& pane) {
        auto* col = new QWidget(this);
        auto* lay = new QVBoxLayout(col);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(2);
        label = BoldLabel(title, col);
        path = new TPathEdit(col);
        lay->addWidget(label);
        lay->addWidget(path);
        splitter = new QSplitter(Qt::Vertical, col);
        tree = new TUpgradeTreeView(model, splitter);
        auto* lower = new QWidget(splitter);
        auto* ll = new QVBoxLayout(lower);
        ll->setContentsMargins(0, 0, 0, 0);
        ll->setSpacing(1);
        obj = ReadOnlyEdit(lower, true);
        pane = Pane(lower);
        ll->addWidget(obj);
        ll->addWidget(pane, 1);
        // The order of adding fixes the indexes: the tree is part 0, the text part 1. The stretch
        // factors, the kept heights and the copying of sizes between the splitters all count on
        // it.
        splitter->addWidget(tree);
        splitter->addWidget(lower);
        splitter->setStretchFactor(0, 3);
        splitter->setStretchFactor(1, 2);
        splitter->setChildrenCollapsible(false);
        lay->addWidget(splitter, 1);
        return col;
    };
    QWidget* left = makeColumn(QStringLiteral("Новая версия"), laNew, edNewPath, tvNew, wb.NewTree(), RxSplitter1,
                               edObjNew, reNew);

    Panel4 = new QWidget(this);
    // The column width is read only after this call, here and again below, so a value set during
    // it is the one used. The right column and the buttons do not exist yet at this point.
    wb.WindowCreated();
    Panel4->setFixedWidth(wb.CommandColumnWidth);
    auto* mid = new QVBoxLayout(Panel4);
    mid->setContentsMargins(2, 0, 2, 0);
    mid->setSpacing(4);
    mid->addSpacing(36);
    auto command = [this, mid](const QString& text) {
        auto* b = new QPushButton(text, Panel4);
        b->setFixedWidth(90);
        b->setAutoDefault(false);
        // Without focus of their own these buttons leave the keyboard in the tree when clicked, so
        // its selection can be worked on further without going back to it.
        b->setFocusPolicy(Qt::NoFocus);
        mid->addWidget(b, 0, Qt::AlignHCenter);
        return b;
    };
    buAdd = command(QStringLiteral("Добавить ->"));
    buReplace = command(QStringLiteral("Заменить ->"));
    buMerge = command(QStringLiteral("Обновить ->"));
    buRaise = command(QStringLiteral("Дополнить ->"));
    buDelete = command(QStringLiteral("Удалить "));
    buExternal = command(QStringLiteral("Сравнить"));
    buExternal->setToolTip(QStringLiteral("Сравнить тексты внешней программой"));
    buMove = command(QStringLiteral("Перенести ->"));
    mid->addStretch(1);

    Panel12 = new QWidget(Panel4);
    auto* counters = new QGridLayout(Panel12);
    counters->setContentsMargins(0, 0, 0, 0);
    counters->setVerticalSpacing(1);
    counters->setHorizontalSpacing(2);
    // The next free grid row, shared by the three helpers below. Each takes the row and advances
    // it, so the order of their calls is the order on screen.
    int row = 0;
    auto caption = [&](const QString& text) {
        QLabel* l = BoldLabel(text, Panel12);
        counters->addWidget(l, row++, 0, 1, 2);
        return l;
    };
    // Holds the text label of the newest counter, since the helper returns only the number's
    // label. Label6 and Label10 must therefore be taken right after the counter they belong to,
    // before another one is made.
    QLabel* lastCaption = nullptr;
    auto counter = [&](const QString& text) {
        lastCaption = new QLabel(text, Panel12);
        counters->addWidget(lastCaption, row, 0);
        auto* v = new QLabel(QStringLiteral("0"), Panel12);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        counters->addWidget(v, row++, 1);
        return v;
    };
    caption(QStringLiteral("Новая"));
    caption(QStringLiteral("версия"));
    laNewAll = counter(QStringLiteral("Всего"));
    laNewNew = counter(QStringLiteral("Новых"));
    Label6 = lastCaption;
    caption(QStringLiteral("Обновляемая"));
    caption(QStringLiteral("версия"));
    laCurAll = counter(QStringLiteral("Всего"));
    laCurNew = counter(QStringLiteral("Новых"));
    Label10 = lastCaption;
    Label11 = caption(QStringLiteral("Различия"));
    laDiff = new QLabel(QStringLiteral("0"), Panel12);
    laDiff->setAlignment(Qt::AlignCenter);
    counters->addWidget(laDiff, row++, 0, 1, 2);
    auto legend = [&](NodeState state, const QString& text) {
        auto* line = new QWidget(Panel12);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(3);
        auto* pic = new QLabel(line);
        pic->setPixmap(TUpgradeTreeModel::StateIcon(state).pixmap(16, 16));
        h->addWidget(pic);
        h->addWidget(new QLabel(text, line), 1);
        counters->addWidget(line, row++, 0, 1, 2);
    };
    legend(nsNew, QStringLiteral("- новые"));
    legend(nsDiff, QStringLiteral("- различные"));
    mid->addWidget(Panel12);
    // The designed width fits the usual font; a wider font widens the
    // column just enough for the legend.
    Panel4->setFixedWidth(std::max(wb.CommandColumnWidth,
                                   Panel4->fontMetrics().horizontalAdvance(QStringLiteral("- различные")) + 30));

    QWidget* right = makeColumn(QStringLiteral("Обновляемая версия"), laCur, edCurPath, tvCur, wb.CurTree(),
                                RxSplitter2, edObjCur, reCur);
    laCur->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Only the outer columns stretch; the middle one keeps its fixed width, and the trees share
    // the added room equally.
    columns->addWidget(left, 1);
    columns->addWidget(Panel4);
    columns->addWidget(right, 1);

    auto* bar = new QHBoxLayout;
    auto barButton = [this, bar](const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        if (!hint.isEmpty())
            b->setToolTip(hint);
        // A stretch before each button and one after the last spread the row evenly: six buttons,
        // seven equal gaps.
        bar->addStretch(1);
        bar->addWidget(b);
        return b;
    };
    buProtocol = barButton(QStringLiteral("Протокол"), QStringLiteral("Протокол"));
    buProtDiffAll = barButton(QStringLiteral("Различия все"), QStringLiteral("Различия по всем объектам"));
    buProtDiffObj = barButton(QStringLiteral("Различия"), QStringLiteral("Различия по объекту"));
    buHideIdentical = barButton(QStringLiteral("Скрыть"), QStringLiteral("Скрыть одинаковые"));
    buExit = barButton(QStringLiteral("Выход"), QString());
    buHelp = barButton(QStringLiteral("Справка"), QString());
    bar->addStretch(1);
    root->addLayout(bar);

    pmTree = new QMenu(this);
    // The pop-up's commands, their keys working anywhere in the window.
    auto item = [this](const QString& id) {
        QAction* a = CommandAction(id);
        pmTree->addAction(a);
        addAction(a);
        return a;
    };
    miAdd = item(WbCmd::Add);
    miReplace = item(WbCmd::Replace);
    miMerge = item(WbCmd::Merge);
    miRaise = item(WbCmd::Raise);
    miDelete = item(WbCmd::Delete);
    miAddReplace = item(WbCmd::AddReplace);
    miJournal = item(WbCmd::Journal);

    for (TUpgradeTreeView* v : {tvNew, tvCur}) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& p) {
            // The selection and the disabled items must be settled before the menu opens. The
            // point is in the viewport's coordinates, which is why the viewport and not the view
            // maps it to the screen.
            PreparePopup(v, p);
            pmTree->popup(v->viewport()->mapToGlobal(p));
        });
    }
    connect(pmTree, &QMenu::aboutToHide, this, [this] {
        // The popup's own restrictions end with it; the shortcuts follow the buttons again.
        QTimer::singleShot(0, this, &TfmUpgrade::Refresh);
    });
    // The answer tells the view whether the bench used the key. A refresh follows only a key that
    // was taken, so ordinary keys cost no update of the controls.
    tvNew->OnKey = [this](int key, Qt::KeyboardModifiers m) {
        const bool taken = m_bench->TreeKeyDown(&m_bench->NewTree(), key, m);
        if (taken)
            Refresh();
        return taken;
    };
    tvCur->OnKey = [this](int key, Qt::KeyboardModifiers m) {
        const bool taken = m_bench->TreeKeyDown(&m_bench->CurTree(), key, m);
        if (taken)
            Refresh();
        return taken;
    };
    connect(tvNew, &TUpgradeTreeView::Entered, this, [this] {
        m_bench->NewTreeEntered();
        Refresh();
    });
    connect(tvCur, &TUpgradeTreeView::Entered, this, [this] {
        m_bench->CurTreeEntered();
        Refresh();
    });

    // One command for a button and its pop-up item; the workbench states
    // them, the window runs them.
    TCommandContext& commands = wb.Commands;
    const std::pair<const QString&, void (TWorkbench::*)()> plain[] = {
        {WbCmd::Add, &TWorkbench::AddCommand},
        {WbCmd::Replace, &TWorkbench::ReplaceCommand},
        {WbCmd::Merge, &TWorkbench::MergeCommand},
        {WbCmd::Raise, &TWorkbench::RaiseCommand},
        {WbCmd::Delete, &TWorkbench::DeleteCommand},
        {WbCmd::AddReplace, &TWorkbench::AddReplaceCommand},
        {WbCmd::Move, &TWorkbench::MoveCommand},
        {WbCmd::External, &TWorkbench::ExternalCompareCommand},
        {WbCmd::Protocol, &TWorkbench::ProtocolCommand},
        {WbCmd::HideIdentical, &TWorkbench::HideIdenticalCommand},
        {WbCmd::Exit, &TWorkbench::ExitCommand},
        {WbCmd::Help, &TWorkbench::HelpCommand},
    };
    for (const auto& [id, command] : plain)
        commands.SetHandler(id, [this, command] { Run(command); });
    // These commands share one bench method that takes an argument, so they cannot go through Run,
    // which calls methods without any. They show errors and refresh in the same manner.
    const std::pair<const QString&, TDiffSender> reports[] = {
        {WbCmd::DiffAll, TDiffSender::All},
        {WbCmd::DiffObject, TDiffSender::Object},
        {WbCmd::Journal, TDiffSender::Journal},
    };
    for (const auto& [id, sender] : reports)
        commands.SetHandler(id, [this, sender] {
            try {
                m_bench->DiffReportCommand(sender);
            } catch (const std::exception& e) {
                ShowExceptionMessage(this, &e);
            }
            Refresh();
        });
    // Bound once every handler above is set. The registration is kept in a member, so the commands
    // stay in the program's registry until the window goes.
    m_commands = ProgramCommands().Bind(commands);
    const std::pair<QPushButton*, const QString&> buttons[] = {
        {buAdd, WbCmd::Add},           {buReplace, WbCmd::Replace},
        {buMerge, WbCmd::Merge},       {buRaise, WbCmd::Raise},
        {buDelete, WbCmd::Delete},     {buExternal, WbCmd::External},
        {buMove, WbCmd::Move},         {buProtocol, WbCmd::Protocol},
        {buProtDiffAll, WbCmd::DiffAll}, {buProtDiffObj, WbCmd::DiffObject},
        {buHideIdentical, WbCmd::HideIdentical}, {buExit, WbCmd::Exit},
        {buHelp, WbCmd::Help},
    };
    for (const auto& [button, id] : buttons)
        BindCommandButton(button, id);
    // F1 works anywhere in the window, as "Справка" does.
    if (QAction* help = CommandAction(WbCmd::Help))
        addAction(help);
    connect(RxSplitter1, &QSplitter::splitterMoved, this, &TfmUpgrade::RxSplitter1PosChanged);
    connect(RxSplitter2, &QSplitter::splitterMoved, this, &TfmUpgrade::RxSplitter2PosChanged);

    connect(&wb, &TWorkbench::Changed, this, &TfmUpgrade::Refresh);
    // The bench names a tree, not a widget; its address picks the view. Any other pointer, null
    // included, moves no focus.
    connect(&wb, &TWorkbench::FocusRequested, this, [this](TUpgradeTree* tree) {
        if (tree == &m_bench->NewTree())
            tvNew->setFocus();
        else if (tree == &m_bench->CurTree())
            tvCur->setFocus();
    });
    // Goes through close(), so a close the bench itself asks for still passes MayClose in
    // closeEvent.
    connect(&wb, &TWorkbench::CloseRequested, this, [this] { close(); });
    Refresh();
}

// The views are children of the window, and Qt would delete them only after the members, when the
// bench and its trees are already gone; hence the deletion by hand. Among the members the bench is
// declared first and so destroyed last, after the registrations that refer to its commands.
TfmUpgrade::~TfmUpgrade()
{
    m_bench->ReleaseRun();
    // The views go before the trees they show.
    delete tvNew;
    delete tvCur;
    // A cleared tvNew is also the sign by which Refresh knows the window is being taken down and
    // returns at once.
    tvNew = tvCur = nullptr;
}

// Runs one bench command for a button, key or menu item. EAbort ends the command without a
// message, other standard exceptions are shown, and the controls are refreshed in each of these
// cases, since a command that failed midway may have changed some state.
void TfmUpgrade::Run(void (TWorkbench::*command)())
{
    try {
        (m_bench.get()->*command)();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    Refresh();
}

// Pulls the whole state afresh instead of tracking what changed, so it may be called at any time
// and repeatedly. It also lifts the pop-up's restrictions, which is why PreparePopup calls it
// before setting new ones.
void TfmUpgrade::Refresh()
{
    if (!tvNew)
        return;
    // The context is unbound before it is emptied, so the registry is not left holding one that is
    // being cleared.
    m_popupBound.Release();
    m_popupCommands.Clear();
    const TWorkbench& wb = *m_bench;
    setWindowTitle(wb.Caption);
    laNew->setText(wb.NewCaption);
    laCur->setText(wb.CurCaption);
    // Show long texts from their beginning, as the read-only edits did.
    for (auto [edit, text] : {std::pair{edNewPath, &wb.NewPathShown}, std::pair{edCurPath, &wb.CurPathShown},
                              std::pair{edObjNew, &wb.NewObjectShown}, std::pair{edObjCur, &wb.CurObjectShown}}) {
        edit->setText(*text);
        edit->setCursorPosition(0);
    }
    ApplyPane(reNew, wb.NewPane);
    ApplyPane(reCur, wb.CurPane);
    ApplyCounter(laNewAll, wb.NewTotal);
    ApplyCounter(laNewNew, wb.NewFresh);
    ApplyCounter(laCurAll, wb.CurTotal);
    ApplyCounter(laCurNew, wb.CurFresh);
    ApplyCounter(laDiff, wb.DiffCount);
    for (auto [label, state] : {std::pair{Label6, &wb.NewFreshCaption}, std::pair{Label10, &wb.CurFreshCaption},
                                std::pair{Label11, &wb.DiffCaption}}) {
        // ApplyCounter sets text and colour only. The weight is applied here for the three
        // captions, while the plain counts keep the font they were built with.
        ApplyCounter(label, *state);
        QFont font = label->font();
        font.setBold(state->Bold);
        label->setFont(font);
    }
}

void TfmUpgrade::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the window reappears, but the start belongs to the first.
    // The flag is set before the call, so a show event raised from within FormShow does not start
    // it again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfmUpgrade::FormShow()
{
    // Missing settings count as an ordinary user, who cannot shrink the window below 640 by 530; a
    // supervisor has no such limit.
    const bool admin = UpgradeSettings() && UpgradeSettings()->IsSupervisor;
    setMinimumSize(admin ? QSize(0, 0) : QSize(640, 530));
    // Works from the splitters' current sizes, so it waits for the window to be shown. The views
    // are then synced before the bench is told, so a signal raised by WindowShown meets views
    // already in step.
    RestoreTreeHeights();
    tvNew->SyncFromTree();
    tvCur->SyncFromTree();
    m_bench->WindowShown();
    Refresh();
}

void TfmUpgrade::PreparePopup(TUpgradeTreeView* view, const QPoint& pos)
{
    const QModelIndex index = view->indexAt(pos);
    // A click on empty space gives no valid index and leaves the selection as it was.
    if (index.isValid())
        view->setCurrentIndex(index);
    // Must come before the states are set: Refresh clears the pop-up's context and would undo
    // them.
    Refresh();
    // Add, replace, update, extend read the new tree's selection; delete the
    // installed tree's; the journal covers both. The restriction is a
    // context over the workbench's own, gone with the next refresh.
    const bool overNew = view == tvNew;
    QStringList off;
    if (overNew)
        off << WbCmd::Delete;
    else
        off << WbCmd::Add << WbCmd::Replace << WbCmd::Merge << WbCmd::Raise << WbCmd::AddReplace;
    for (const QString& id : off) {
        // Starts from the state now in force and changes only Enabled, so the rest of it carries
        // over into the overriding context.
        TCommandState state = ProgramCommands().State(id);
        state.Enabled = false;
        m_popupCommands.SetState(id, state);
    }
    m_popupBound = ProgramCommands().Bind(m_popupCommands);
}

void TfmUpgrade::RestoreTreeHeights()
{
    // Each tree part keeps its kept height as far as its column allows; the
    // two stay equal, as moving either splitter keeps them.
    const QList<int> heights = RestoreWindowNumbers(kTreeHeightsValue, 2);
    // Nothing kept, as on a first run: the heights the layout chose stay.
    if (heights.isEmpty())
        return;
    for (QSplitter* splitter : {RxSplitter1, RxSplitter2}) {
        const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
        // Leaves at least 20 to the text part where there is room: with a total of 400, a kept 500
        // becomes 380. The inner max keeps the upper bound from falling below the lower one, which
        // std::clamp does not allow; with a total of 30 both are 20. The first kept number serves
        // both columns.
        const int tree = std::clamp(heights.value(0), 20, std::max(20, total - 20));
        splitter->setSizes({tree, total - tree});
    }
}

void TfmUpgrade::RxSplitter1PosChanged()
{
    // Both tree parts stay equally high.
    RxSplitter2->setSizes(RxSplitter1->sizes());
}

void TfmUpgrade::RxSplitter2PosChanged()
{
    // QSplitter does not emit splitterMoved for sizes set from code, so the two handlers do not
    // call each other in turn.
    RxSplitter1->setSizes(RxSplitter2->sizes());
}

// Asks the bench first; an exception during the question counts as a refusal, and the window stays
// open.
void TfmUpgrade::closeEvent(QCloseEvent* event)
{
    bool may = true;
    try {
        may = m_bench->MayClose();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
        may = false;
    }
    if (may) {
        SaveWindowPlacement(this, kPlacementValue);
        SaveWindowNumbers(kTreeHeightsValue, {RxSplitter1->sizes().value(0), RxSplitter2->sizes().value(0)});
        SaveWindowNumbers(kMaximisedValue, {isMaximized() ? 1 : 0});
        // Ends the modal loop directly. Going through reject() would lead back to close() and into
        // this handler again. The place and heights are saved beforehand, while the window is
        // still on screen.
        QDialog::done(QDialog::Rejected);
        event->accept();
    } else {
        event->ignore();
    }
}

void TfmUpgrade::reject()
{
    // Esc and the title bar's close go through the close query too.
    close();
}

// The window exists but stays hidden while the given function prepares its bench. If that returns
// false or throws a standard exception, the window is destroyed without having been shown.
void RunUpgradeMaster(MasterKind kind, const TMasterRun& run)
{
    auto window = std::make_unique<TfmUpgrade>(QApplication::activeWindow(), kind);
    bool ok = false;
    try {
        ok = run(window->Bench());
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
    if (ok) {
        // The first Refresh ran before the preparation, so the controls are brought up to date
        // before the window appears.
        window->Refresh();
        ExecModal(*window);
    }
    TWaitBox box(QStringLiteral("Завершение операции"), {}, QApplication::activeWindow());
    // Destroyed by hand while the wait box is still up. Left to the end of the scope, the box,
    // declared later, would go first and the teardown would run without it.
    window.reset();
}
