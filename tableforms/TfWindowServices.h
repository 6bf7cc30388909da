#pragma once
// What the table-form window asks of work that lands after it: each piece
// is a service, and a command whose lender is missing says which one.
#include "common/Service.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfOpen.h"

#include <QString>

class QObject;
class TTfCom;
class TTfInfo;
class TTfInfoBase;
class TXTable;

// The memo editing of the current record over the window's grid.
class ITfMemoEditor : public IHook<void, QObject*, TXTable&> {
public:
    static QString ServiceName() { return QStringLiteral("Редактор многострочного текста"); }
};
// The buttons the table types carry out, by the component and the name.
class ITfTypeButtonRun : public IHook<void, TTfCom*, const QString&> {
public:
    static QString ServiceName() { return QStringLiteral("Выполнение кнопок типов таблиц"); }
};
// The print menu of a window in its automatic mode.
class ITfPrintMenu : public IHook<void, QObject*, TXTable&, TTfInfo&> {
public:
    static QString ServiceName() { return QStringLiteral("Меню печати табличной формы"); }
};
// The grid printed as a report titled with the window's caption.
class ITfGridReport : public IHook<void, QObject*, const QString&> {
public:
    static QString ServiceName() { return QStringLiteral("Стандартный отчет по табличной форме"); }
};
// The view mode of a component: flags and the reason shown on request.
class ITfViewMode : public IHook<void, TTfCom&, int, const QString&> {
public:
    static QString ServiceName() { return QStringLiteral("Режим просмотра табличной формы"); }
};
// The table-form editor over a catalogue item; true when it changed it.
class ITfFormEditor : public IHook<bool, QObject*, const TTfItemPtr&> {
public:
    static QString ServiceName() { return QStringLiteral("Редактор табличных форм"); }
};
// The screen-form chooser of the editor's general page: true when a form was
// chosen with OK, the name then replaced (empty when cleared).
class ITfScreenFormChooser : public IHook<bool, QString&> {
public:
    static QString ServiceName() { return QStringLiteral("Выбор экранной формы"); }
};
// The print-form list of a table form: true when closed with OK, the list
// text then replaced; a blank caption keeps the dialog's own.
class ITfPrintFormsChooser : public IHook<bool, QString&, const TTfInfoBase&, const QString&> {
public:
    static QString ServiceName() { return QStringLiteral("Печатные формы табличной формы"); }
};
// The reference-book windows (plain, tree, detail, memo); true when the user
// chose a record.
class ITfLookupWindow : public IHook<bool, const TTfLookupRun&> {
public:
    static QString ServiceName() { return QStringLiteral("Окно выбора из справочника"); }
};
