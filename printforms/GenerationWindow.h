#pragma once
// What the two document generation windows share: the run started once,
// after the window is first shown; the status line painted at once; the
// finished run's result; the question before a run is stopped.
#include <functional>

class QLabel;
class QPushButton;
class QString;
class QWidget;
class TEvalProt;

// Calls the action once, just after the window is first shown.
void RunOnFirstShow(QWidget* window, bool& started, const std::function<void()>& action);
// The text in the status line, painted before the run goes on.
void ShowStatusNow(QLabel* status, const QString& text);
// The finished run: the status line bold, with the protocol's summary (red
// with errors, maroon with remarks only) and the protocol button shown and
// focused, or "Документ сформирован" and the print button focused when it
// can be.
void ShowGenerationResult(QLabel* status, QPushButton* protocolButton, QPushButton* printButton,
                          const TEvalProt* protocol);
// "Прервать формирование?": true on Yes.
bool AskStopGeneration();
