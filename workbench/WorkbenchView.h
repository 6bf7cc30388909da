#pragma once
// What the workbench window shows: captions, the two text panes, the path
// and object edits, the counters and the state of every command. The window
// draws it; the commands and tests read and set it.
#include "common/Commands.h"
#include "workbench/WorkbenchCommands.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

class QWidget;
class TUpgradeTree;

// A read-only text pane; BoldRanges are (start, length) in characters.
struct TTextPane {
    QString Text;
    QList<QPair<int, int>> BoldRanges;
    void Clear()
    {
        Text.clear();
        BoldRanges.clear();
    }
};

struct TCounterLabel {
    QString Text;
    QColor Color = Qt::black;
    bool Bold = false;
};

struct TWorkbenchView {
    QString Caption = QStringLiteral("Обновление");
    // Which tree had the focus last: 1 the new one, 2 the installed one.
    int Tag = 0;
    QString NewCaption = QStringLiteral("Новая версия");
    QString CurCaption = QStringLiteral("Обновляемая версия");
    QString NewPathShown;
    QString CurPathShown;
    QString NewObjectShown;
    QString CurObjectShown;
    TTextPane NewPane;
    TTextPane CurPane;
    // The state of the workbench's commands (ids in WbCmd), one for a
    // button and the menu item of the same command; lent to the program's
    // registry while the window shows this workbench.
    TCommandContext Commands;
    TCounterLabel NewTotal, NewFresh, CurTotal, CurFresh, DiffCount;
    // Captions "Новых" (both versions) and "Различия" beside the counts.
    TCounterLabel NewFreshCaption{QStringLiteral("Новых"), Qt::black, false};
    TCounterLabel CurFreshCaption{QStringLiteral("Новых"), Qt::black, false};
    TCounterLabel DiffCaption{QStringLiteral("Различия"), Qt::black, true};
    // The tree that has the focus, as the window reports it.
    TUpgradeTree* FocusedTree = nullptr;
    // The window (owner of questions and wait messages); null in tests.
    QWidget* Owner = nullptr;
    // Width of the command column and height of the counter panel.
    int CommandColumnWidth = 0;
    int CounterPanelHeight = 0;
};
