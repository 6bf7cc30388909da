#pragma once
// Read-only and view modes of table forms: the component's switch (what its
// window and data set may still do), the embedded control's menu lines that
// go, and the answers the screen forms ask beside them (which reference-book
// keys stay, whether a field offers a choice).
#include <QString>
#include <QStringList>

class TTblField;
class TTfCom;
class TTfInfo;
class TTfInfoBase;
class TXTable;

// Bits of the component's switch; 0 stands for the first three.
enum TTfViewFlag : int {
    vmDenyDelete = 1,
    vmDenyAdd = 2,
    vmViewOnly = 4,
    vmHideGx = 8,
    vmHideIdBook = 16,
    vmHideSetOpl = 32,
    vmHideTextDoc = 64,
    vmHideEmail = 128,
    vmHideGxB = 256,
};

inline const QString ViewModeSuffix = QStringLiteral(" (просмотр)");
inline const QString ViewModeReasonItem = QStringLiteral("ROReason");
inline const QString ViewModeReasonCaption = QStringLiteral("Почему у табличной формы режим \"просмотр\"?");
// The box the reason item shows.
QString ViewModeReasonText(const QString& reason);

// The component (its events, description and data set) switched by the
// flags; the reason is kept only while the data set is view-only.
void SetTfComViewMode(TTfCom& component, int flags, const QString& reason);
// Hides the tool buttons named by the lines of the text in the component's
// bound description; names it lacks are passed over.
void HideTfComToolButtons(TTfCom& component, const QString& names);
// The same on a description.
void HideToolButtons(TTfInfoBase& info, const QStringList& names);
// A table description's fields and a form's columns made read-only, their
// reference books switched to viewing; with clearEvents the lookup-event
// flags of the columns go too (the component's switch, not the control's).
// The grid columns bound to them are the window's to follow.
void MakeFormViewOnly(TXTable& table, TTfInfo& info, bool clearEvents);

// The denials installed by the switch.
inline const QString DenyAddText = QStringLiteral("Добавление записей запрещено");
inline const QString DenyDeleteText = QStringLiteral("Удаление записей запрещено");
// The caption of a denial box: the description's caption, or, when it is
// longer than the text, the catalogue item's caption when there is one.
QString DenialCaption(const TTfCom& component, const QString& text);
void ShowDenial(const TTfCom& component, const QString& text);

// The shortcuts whose items the control's read-only mode removes.
inline const QStringList ReadOnlyShortcuts = {
    QStringLiteral("F3"), QStringLiteral("F4"), QStringLiteral("F7"), QStringLiteral("Ctrl+I"),
    QStringLiteral("Ctrl+N"), QStringLiteral("Ctrl+S"), QStringLiteral("ESC")};
// Bits of the control's read-only switch.
enum TTfCtlReadOnlyFlag : int { roMenu = 1, roActivate = 2, roFields = 4 };
inline const QString CannotOpenTableText = QStringLiteral("Не могу открыть таблицу");

// Whether a field offers a reference book, a list or an editor of its own
// value; form: the table form over the data set, for its lookup procedure.
bool FieldHasChoice(const TTblField* field, const TXTable& table, const TTfInfo* form);
// The same for a column of a table-form grid, where a date column also
// chooses, from the calendar.
bool ColumnHasChoice(const TTblField* field, const TXTable& table, const TTfInfo* form);
