#pragma once
// What an opening of a table form decides and makes before a window shows
// it: the user's rights, the data set with its filters, the group table of
// a tree and the component. The windows themselves are lent by the
// table-form window library.
#include "common/Service.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class TPositionParams;
class TRestrictInfo;
class TRestrictParam;
class TTfCom;
class TXTable;

// Server-filter names and the condition that selects nothing.
inline constexpr const char* kUserServerFilter = "ServUserFilter";
inline constexpr const char* kNothingCondition = "1=2";

// The rights of the current user to a form.
struct TTfRights {
    bool Refused = false;
    bool Authorize = false;  // bit 0: records of the user only
    bool ReadOnly = false;   // bit 2
};
// Without a lender of the access rights every form is allowed. A refusal
// shows its own message.
TTfRights CheckTfRights(const QString& alias, const QString& caption);

// Who asks for the opening. Only the main menu, which has checked the rights
// itself, skips the check; a lookup window's edit button carries whether
// its records are the user's only.
enum class TTfOpenCaller { Any, CheckedByMenu, LookupWindow };

// Everything one opening made; the window takes it over.
struct TTfOpening {
    QObject* Owner = nullptr;
    // The catalogue that opened it: slave forms come from the same one.
    TTfMan* Catalogue = nullptr;
    TTfItemPtr Item;
    std::unique_ptr<TTfInfo> Info;
    std::unique_ptr<TXTable> DataSet;
    std::unique_ptr<TXTable> GroupDataSet;
    TTfCom* Component = nullptr;
    std::unique_ptr<TTfCom> OwnedComponent;  // private or a copy
    bool Modal = false;
    bool ReadOnly = false;
    QString Reason;
    // A tree window instead of the plain one.
    bool Tree = false;

    TTfOpening();
    ~TTfOpening();
    TTfOpening(const TTfOpening&) = delete;
    TTfOpening& operator=(const TTfOpening&) = delete;
    // Unbinds the component and gives everything up, data sets closed.
    void Release();
};

// A reference-book choice in hand for the window.
class TInsList;

struct TTfLookupRun {
    TTfInfo* Info = nullptr;
    TXTable* DataSet = nullptr;
    TXTable* GroupDataSet = nullptr;
    TTfCom* Component = nullptr;
    QObject* Caller = nullptr;
    // 0 plain, 1 tree, 2 detail, 3 memo.
    int Kind = 0;
    // Where to stand when it opens: a key field and value, or the record
    // of another data set.
    QString KeyField;
    QVariant KeyValue;
    TXTable* PositionDataSet = nullptr;
    const TRestrictInfo* Restriction = nullptr;
    // The marked rows of the calling table-form window, or null.
    TInsList* MarkedRows = nullptr;
};

// The windows of the openings, lent by the window library.
class ITfFormWindows {
public:
    static QString ServiceName() { return QStringLiteral("Окна табличных форм"); }
    virtual ~ITfFormWindows() = default;
    // The item's window in front again, restored when minimised.
    virtual void BringForward(QObject* window) = 0;
    // The window over the opening's parts, which it takes; the parts stay
    // with the opening until the window exists.
    virtual QObject* CreateWindow(TTfOpening& opening) = 0;
    // The window runs modally, or shows among the main window's children.
    virtual void ShowWindow(QObject* window, bool modal) = 0;
    virtual void CloseWindow(QObject* window) = 0;
    // The window counts as modal (or not) before it runs: its show
    // procedure is told how it will be shown.
    virtual void SetModalMark(QObject* /*window*/, bool /*modal*/) {}
    // The screen form of the data set's current record; its answer.
    virtual bool ShowRecordScreenForm(TTfOpening& opening) = 0;
    // True when the user chose a record.
    virtual bool RunLookup(const TTfLookupRun& run) = 0;
};

// The component bound to a form's description and data set, and back.
void BindTfCom(TTfCom& component, TTfInfo* info, TXTable* dataSet);
void UnbindTfCom(TTfCom& component);

// The exports of a table-form window that later work lends (the CSV one is
// the exchange windows' dialog); without a lender the command says which
// one is missing.
class ITfExcelExport : public IHook<void, QObject*, TXTable&> {
public:
    static QString ServiceName() { return QStringLiteral("Экспорт в MS Excel"); }
};
class ITfDbfExport : public IHook<void, QObject*, TXTable&> {
public:
    static QString ServiceName() { return QStringLiteral("Экспорт в DBF"); }
};
// The screen form of a table data set's current record; its answer.
class ITfRecordScreenForm : public IHook<bool, TXTable&, TTfInfo&> {
public:
    static QString ServiceName() { return QStringLiteral("Экранная форма записи табличной формы"); }
    static constexpr bool Optional = true;
};
