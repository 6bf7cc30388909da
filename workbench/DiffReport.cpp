// The differences report and the change journal of the two versions.
#include "workbench/CompareServices.h"
#include "workbench/NodeFlags.h"
#include "workbench/Workbench.h"
#include "workbench/WorkbenchUtils.h"
#include "commonwin/Progress.h"
#include "common/TextUtils.h"
#include "commonwin/WaitBox.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
// Section paths are kept for levels 0 to 7. The level is an index into the path lists, so both
// lists need this many entries.
constexpr int PathLevels = 8;

// One writer's state that lasts for the whole run: the last written
// section path and the flag that hides the rest of a link without a link.
struct TWriterState {
    QStringList LastPath = QStringList(PathLevels, QString());
    bool Skip = false;
};
// The report and the journal each keep their own state, so writing one never hides a heading or a
// line in the other. Both outlive a single call: the paths are cleared at each object line, the
// skip flag only in Pair.
TWriterState g_report;
TWriterState g_journal;

const QString Missing = QStringLiteral("<нет>");

QString Indent(int n) { return SpaceText(std::max(n, 0)); }

QString OrMissing(const QString& v) { return v.isEmpty() ? Missing : v; }

// Exact, case-sensitive match. The journal uses it to tell a section that lists entries from a
// changed property.
bool IsCollectionSection(const QString& t)
{
    static const QStringList names = {
        QStringLiteral("Поля"),       QStringLiteral("Индексы"),        QStringLiteral("События"),
        QStringLiteral("Колонки"),    QStringLiteral("Параметры"),      QStringLiteral("Макропараметры"),
        QStringLiteral("Кнопки"),     QStringLiteral("Условия"),        QStringLiteral("Итоги")};
    return names.contains(t);
}

// Lines of a value: each up to its line feed (a carriage return before it
// dropped), then the rest after the last line feed when not empty.
void ValueLines(const QString& value, const QString& indent, bool markSingle, QStringList& out)
{
    // An empty value still takes one line, so that neither side of a difference vanishes from the
    // output.
    if (value.isEmpty()) {
        out << indent + (markSingle ? QStringLiteral("<нет> <--->") : Missing);
        return;
    }
    const bool hasFeed = value.contains(QLatin1Char('\n'));
    int start = 0;
    for (int i = value.indexOf(QLatin1Char('\n')); i >= 0; i = value.indexOf(QLatin1Char('\n'), start)) {
        QString line = value.mid(start, i - start);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        out << indent + line;
        start = i + 1;
    }
    const QString rest = value.mid(start);
    // The arrow follows on the same line only when the value has no line feed; for a longer value
    // the caller writes it on a line of its own. A value "a\r\nb\n" gives the two lines "a" and
    // "b", with no empty third one.
    if (!rest.isEmpty())
        out << indent + rest + (markSingle && !hasFeed ? QStringLiteral(" <--->") : QString());
}
}  // namespace

// Writes the headings above a node that are not yet in force, by comparing its ancestors' texts
// with the last written path. After "Поля" / "F1", a level 3 node under "Поля" / "F2" gets just
// the line "F2", indented by 4 in the report and by 23 in the journal. Level 0 is left out, as the
// object has its own line. The node's own text is not written here either.
void TWorkbench::ReportSectionHeads(TUpgradeNode* node, QStringList& path, QStringList& report, bool journal,
                                    QStringList& lastPath)
{
    if (!node)
        return;
    const int level = std::min(node->Level(), PathLevels - 1);
    // Both lists are filled up to full length first, because the code below indexes them without
    // checking their size.
    while (path.size() < PathLevels)
        path.append(QString());
    while (lastPath.size() < PathLevels)
        lastPath.append(QString());
    for (TUpgradeNode* a = node->Parent(); a; a = a->Parent()) {
        if (a->Level() < PathLevels)
            path[a->Level()] = a->Text();
    }
    bool writing = false;
    for (int i = 1; i < level; ++i) {
        // From the first level that differs, all deeper headings are written too, even if their
        // text is the same: an equal name under another parent is another section.
        if (!writing && path[i] != lastPath[i])
            writing = true;
        if (!writing)
            continue;
        if (journal) {
            // A collection, or an entry directly inside one, is named plainly; any other level is
            // announced as a changed property.
            if (IsCollectionSection(path[i]) || IsCollectionSection(path[i - 1]))
                report << Indent(i * 4 + 15) + path[i];
            else
                report << Indent(i * 4 + 15) + QStringLiteral("изменено свойство ") + path[i];
        } else {
            report << Indent((i - 1) * 4) + path[i];
        }
        lastPath[i] = path[i];
    }
    // The levels from the node's own down are forgotten, so a later, deeper node writes its
    // headings there again instead of being taken as part of an old section.
    for (int i = std::max(level, 0); i < PathLevels; ++i)
        lastPath[i].clear();
}

namespace {
// The walk both writers share; the journal differs only in its lines.
struct TDiffWriter {
    TWorkbench& Wb;
    QStringList& Out;
    bool Journal;
    TWriterState& State;

    void Object(TUpgradeNode* c)
    {
        const QString line = c->Text() + CompareServices(Wb.RunKind()).ReportObjectSuffix(Wb, c);
        Out << (Journal ? Indent(13) + QStringLiteral("- ") + line : line);
        // A new object starts with no headings in force. Otherwise a section named as in the
        // object before, such as "Поля", would lose its heading.
        for (QString& p : State.LastPath)
            p.clear();
    }

    void Heads(TUpgradeNode* node)
    {
        QStringList path(PathLevels, QString());
        Wb.ReportSectionHeads(node, path, Out, Journal, State.LastPath);
    }

    // Writes one differing leaf. The value from n always stands to the left of the arrow and the
    // one from c to the right, in both the report and the journal.
    void Property(TUpgradeNode* n, TUpgradeNode* c)
    {
        const int l = c->Level();
        // A level 1 node has only the object above it, so there is no heading to write, and the
        // last path stays as it was.
        if (l != 1)
            Heads(c);
        // A text body is only named as different; its lines are not put into the output, and the
        // skip check below is not reached.
        if (l % 2 == 1 && IsTextBodyNode(c)) {
            Out << (Journal ? Indent(l * 4 + 15) + QStringLiteral("изменено свойство ") + c->Text()
                            : Indent((l - 1) * 4) + c->Text() + QStringLiteral(" - различны."));
            return;
        }
        TCompareServices& services = CompareServices(Wb.RunKind());
        // For such an entry the node's text is itself the value, so it is compared as it stands
        // and written without a name before it.
        const bool listEntry = services.ReportsOwnText(c);
        const QString d = listEntry ? c->Text() : Wb.GetSecondaryValue(c);
        const QString e = listEntry ? n->Text() : Wb.GetSecondaryValue(n);
        // This property is still written; the flag affects the nodes that Pair visits after it.
        if (services.StartsSkip(c, d, e))
            State.Skip = true;
        const QString arrow = Journal ? QStringLiteral(" -> ") : QStringLiteral(" <---> ");
        const int head = Journal ? l * 4 + 15 : (l - 1) * 4;
        // One line feed on either side is enough for the block form. At level 2 the name is
        // indented by 4 and the values by 8, in the journal by 23 and 27. With "x" against two
        // lines the report shows "x <--->" and then the two lines.
        if (d.contains(QLatin1Char('\n')) || e.contains(QLatin1Char('\n'))) {
            const int body = Journal ? l * 4 + 19 : l * 4;
            Out << Indent(head) + n->Text() + QLatin1Char(':');
            ValueLines(e, Indent(body), true, Out);
            if (e.contains(QLatin1Char('\n')))
                Out << Indent(body) + (Journal ? QStringLiteral("->") : QStringLiteral("<--->"));
            ValueLines(d, Indent(body), false, Out);
        } else if (listEntry) {
            Out << Indent(head) + OrMissing(e) + arrow + OrMissing(d);
        } else {
            Out << Indent(head) + n->Text() + QStringLiteral(": ") + OrMissing(e) + arrow + OrMissing(d);
        }
    }

    // Walks two matched nodes together. An object writes its line first, a pair without children
    // is written as a property, and any other pair writes nothing itself: its heading appears only
    // once something below it is reported. Differing children come first, then those found only
    // under n, then those found only under c.
    void Pair(TUpgradeNode* n, TUpgradeNode* c)
    {
        if (!n || !c)
            return;
        if (c->Level() == 0) {
            Object(c);
        } else if (!c->HasChildren() && !n->HasChildren()) {
            Property(n, c);
            return;
        }
        for (int i = 0; i < c->Count(); ++i) {
            TUpgradeNode* child = c->Child(i);
            if (child->State() != nsDiff)
                continue;
            // The flag is looked at anew for each differing child: the first one outside a
            // skippable section ends the hiding. While it holds, a child is passed over with its
            // whole subtree.
            if (!CompareServices(Wb.RunKind()).InSkippableSection(child))
                State.Skip = false;
            // A child without a counterpart gives null, which Pair ignores.
            if (!State.Skip)
                Pair(Wb.FindChildCounterpart(Wb.TreeOf(false), n, child), child);
        }
        // One line stands for the whole subtree of a one-sided child, so there is no descent into
        // it. The skip flag has no say here or in the next loop.
        for (int i = 0; i < n->Count(); ++i) {
            TUpgradeNode* child = n->Child(i);
            if (child->State() != nsNew)
                continue;
            Heads(child);
            Out << (Journal ? Indent(child->Level() * 4 + 15) + QStringLiteral("удалено: ") + child->Text()
                            : Indent((child->Level() - 1) * 4) + child->Text() + QStringLiteral(" <---> <отсутствует>"));
        }
        for (int i = 0; i < c->Count(); ++i) {
            TUpgradeNode* child = c->Child(i);
            if (child->State() != nsNew)
                continue;
            Heads(child);
            Out << (Journal ? Indent(child->Level() * 4 + 15) + QStringLiteral("добавлено: ") + child->Text()
                            : Indent((child->Level() - 1) * 4) + QStringLiteral("<отсутствует> <---> ") + child->Text());
        }
    }
};
}  // namespace

void TWorkbench::ReportObjectDiffs(TUpgradeNode* newNode, TUpgradeNode* curNode, QStringList& report)
{
    TDiffWriter{*this, report, false, g_report}.Pair(newNode, curNode);
}

void TWorkbench::JournalObjectDiffs(TUpgradeNode* newNode, TUpgradeNode* curNode, QStringList& report)
{
    TDiffWriter{*this, report, true, g_journal}.Pair(newNode, curNode);
}

// Fills the report from scratch and returns false only when the user stops a comparison; the
// caller then shows nothing. For a single object the result is true even if none is selected, and
// the report then holds just the header.
bool TWorkbench::BuildDiffReport(TDiffSender sender, QStringList& report)
{
    const bool journal = sender == TDiffSender::Journal;
    report = DiffHeader;
    std::vector<TUpgradeNode*> objects;
    if (sender == TDiffSender::Object) {
        if (TUpgradeNode* o = GetObjectNode(tvCur->Selected()))
            objects.push_back(o);
    } else {
        for (int i = 0; i < tvCur->RootCount(); ++i)
            objects.push_back(tvCur->Root(i));
    }
    const QString hyphens(75, QLatin1Char('-'));
    TCompareServices& services = CompareServices(Kind);
    bool any = false;
    for (TUpgradeNode* c : objects) {
        if (c->State() != nsDiff)
            continue;
        TUpgradeNode* n = FindChildCounterpart(tvNew, nullptr, c);
        if (!n)
            continue;
        any = true;
        std::vector<TUpgradeNode*> filled;
        const TKindTraits& traits = KindTraits(Kind);
        // The writers go by node states alone, so the object must be fully compared before they
        // run. Kinds with lazy content need this on every run, as what is loaded here is removed
        // again; for the others once per object name is enough.
        if (traits.LazyContent || (traits.ObjectLevel && !FullyCompared.contains(n->Text(), Qt::CaseInsensitive))) {
            WaitMessage(QStringLiteral("сравнение ") + TrimText(n->Text()), WAIT_STATUS);
            if (traits.LazyContent) {
                for (auto [object, markNew] : {std::pair{n, false}, std::pair{c, true}}) {
                    TUpgradeNode* content = services.LazyContentNode(*this, object);
                    // Only content loaded here is noted in filled, so nodes that already had
                    // children keep them after the report.
                    if (content && !content->HasChildren()) {
                        services.LoadLazyContent(*this, content, markNew);
                        filled.push_back(content);
                    }
                }
            }
            CompareNodes(tvNew, n, false, false, false, c, tvCur);
            // On a stop the loaded children go, and the name is not added to FullyCompared, so the
            // next run compares this object again.
            if (WaitClick().Stopped) {
                for (TUpgradeNode* form : filled)
                    form->Tree()->DeleteChildren(form);
                return false;
            }
            if (!traits.LazyContent)
                FullyCompared.append(n->Text());
        }
        if (journal)
            JournalObjectDiffs(n, c, report);
        else
            ReportObjectDiffs(n, c, report);
        if (!journal)
            report << hyphens;
        // This must wait until the writer is done, because it walks these children.
        for (TUpgradeNode* form : filled)
            form->Tree()->DeleteChildren(form);
    }
    // The lists of one-sided objects and the closing line about no differences belong to the
    // whole-tree report only.
    if (sender == TDiffSender::Object)
        return true;
    bool heading = false;
    for (int i = 0; i < tvNew->RootCount(); ++i) {
        TUpgradeNode* n = tvNew->Root(i);
        if (n->State() != nsNew)
            continue;
        // The heading comes with the first hit, so an empty list leaves neither a heading nor a
        // rule behind it.
        if (!heading)
            report << QStringLiteral("Отсутствуют в обновляемой версии:");
        heading = any = true;
        report << (journal ? Indent(13) + QStringLiteral("- ") + n->Text() + QStringLiteral(": описание удалено")
                           : n->Text());
    }
    if (heading)
        report << hyphens;
    heading = false;
    for (int i = 0; i < tvCur->RootCount(); ++i) {
        TUpgradeNode* c = tvCur->Root(i);
        if (c->State() != nsNew)
            continue;
        if (!heading)
            report << QStringLiteral("Отсутствуют в новой версии:");
        heading = any = true;
        report << (journal ? Indent(13) + QStringLiteral("- ") + c->Text() + QStringLiteral(": новое описание")
                           : c->Text());
    }
    if (heading)
        report << hyphens;
    if (!any)
        report << QStringLiteral("Различий не выявлено.");
    return true;
}

void TWorkbench::DiffReportCommand(TDiffSender sender)
{
    TNotifyEvent onCancel;
    // Only kinds compared at object level get a cancel handler and its question; for the others
    // the handler stays empty.
    if (KindTraits(Kind).ObjectLevel) {
        onCancel = WaitClick().GetCancelHandler(1);
        WaitClick().Question = QStringLiteral("Вы действительно хотите прервать формирование протокола различий?");
    }
    PushWaitMessage(QStringLiteral("Формирование протокола различий..."), Owner, onCancel);
    QStringList report;
    bool done = false;
    try {
        done = BuildDiffReport(sender, report);
    } catch (...) {
        WaitMessage(QString(), WAIT_MESSAGE, true);
        throw;
    }
    WaitMessage(QString(), WAIT_MESSAGE, true);
    if (done) {
        // The caption is the first line without four characters at each end: a line of 20 gives
        // the 12 in the middle, one of 8 or fewer an empty caption.
        const QString first = report.value(0);
        const QString caption = first.size() > 8 ? first.mid(4, first.size() - 8) : QString();
        // There is a screen to ask for only in a GUI application; otherwise the width is 0. A
        // screen of 1920 gives 1680.
        const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                    ? QGuiApplication::primaryScreen()
                                    : nullptr;
        const int width = screen ? screen->geometry().width() * 7 / 8 : 0;
        ShowProtocol(report, caption, false, width, Owner, DiffReportFileName);
    }
    // The focus moves after a stopped report as well, but not after an exception, which has left
    // the method by then.
    emit FocusRequested(Tag == 2 ? tvCur : tvNew);
}
