#pragma once
// "UsedObject": the "SQL" object over the data set a procedure was started
// for, with members that reach the table form and the screen form showing
// that data set. It points at the data set and its windows without owning
// them, and watches both: a member called after they are gone raises
// "Источник данных закрыт" or its "открытой табличной формы" error.
#include "common/Service.h"
#include "procedures/BPDataSet.h"

#include <QPointer>
#include <QString>

class QObject;
class TMasOb;
class TTfCom;
class TTfInfo;
class TTfToolItem;
class TXTable;
class TValueList;
class IScreenFormRun;

// An embedded table-form control as the used object sees it.
class IUsedTableControl {
public:
    virtual ~IUsedTableControl() = default;
    virtual bool ControlActive() const = 0;
    virtual TTfInfo* ControlInfo() const = 0;
    virtual TXTable* ControlTable() const = 0;
    // The control's "OnCallScrForm" is another than its own default one.
    virtual bool HasForeignScreenFormHandler() const = 0;
    virtual void CallScreenFormHandler() = 0;
    // The window holding the control is a screen form shown read-only.
    virtual bool HolderReadOnly() const = 0;
};

// What the table-form windows do for the used object.
class IUsedObjectForms {
public:
    static QString ServiceName() { return QStringLiteral("Табличные формы объекта UsedObject"); }
    virtual ~IUsedObjectForms() = default;
    // The grid of the table form or embedded control showing the data set;
    // null when none.
    virtual QObject* TableGrid(const TDataSet* dataSet) = 0;
    virtual void ShowMemoEditor(QObject* grid, const QString& column) = 0;
    // The button's slave table form opened from the grid.
    virtual void ShowSlaveForm(QObject* grid, TTfToolItem& button, bool modal) = 0;
    // False when the window is no tree table-form window.
    virtual bool RefreshTree(QObject* window) = 0;
    // The embedded control showing the data set, null when none.
    virtual IUsedTableControl* ControlOf(const TDataSet* dataSet) = 0;
};

// The document-route check of the current record (0 allowed; a refusal
// raises DocflowException with the route rule's message).
class IDocflowActionCheck : public IHook<int, TDataSet*, int /*action*/> {
public:
    static QString ServiceName() { return QStringLiteral("Проверка маршрута документа"); }
};

// The host's chart over a data set: its code, the output text filled.
class IWebChart {
public:
    static QString ServiceName() { return QStringLiteral("Веб-графики ядра системы"); }
    static constexpr bool Optional = true;
    virtual ~IWebChart() = default;
    virtual int ShowWebChart(QObject* grid, TDataSet* dataSet, const QString& t1, const QString& chartName, int n,
                             QString& output, const QString& t2, const QString& t3) = 0;
};

// The host's reload of a shown screen form from its places.
class IScreenFormReload : public IHook<void, TMasOb&, IScreenFormRun&> {
public:
    static QString ServiceName() { return QStringLiteral("Перезагрузка экранной формы"); }
    static constexpr bool Optional = true;
};

class BP_UsedDataSet : public BP_DataSet {
public:
    BP_UsedDataSet();
    // A user filter the procedure switched is switched back, and the table
    // re-read when browsing.
    ~BP_UsedDataSet() override;

    // Binds the members and the data set; an unopenable data set raises.
    void AttachDataSet(TDataSet* dataSet);

    // The table-form component owning the data set, while it lives.
    TTfCom* Component() const;
    bool SavedUserFilter() const { return m_savedUserFilter; }

private:
    bool m_savedUserFilter = true;
    QPointer<TTfCom> m_component;
};

void RegisterUsedObjectMembers(BP_UsedDataSet* object);

// The screen-form options of a description for one display; cleared again
// when the scope ends.
class TScrFormOpts {
public:
    TScrFormOpts(TTfInfo& info, const QString& options, const QString& form, const QString& procedure);
    ~TScrFormOpts();
    TScrFormOpts(const TScrFormOpts&) = delete;
    TScrFormOpts& operator=(const TScrFormOpts&) = delete;

private:
    TTfInfo& m_info;
};

// "ShowSF" and "ShowSFP": the screen form of the current record.
bool ShowScreenFormFromProcedure(BP_UsedDataSet& object, TValueList& args, const QString& memberName);

// The user filter's switch ("ServUserFilter" on) and whether it filters.
bool UserFilterEnabled(const TXTable& table);
void SetUserFilterEnabled(TXTable& table, bool on);
bool UserFilterActive(const TXTable& table);

// The "UsedObject" of programs started for a data set.
void RegisterUsedObjectMaker();
void ReleaseUsedObjectMaker();
