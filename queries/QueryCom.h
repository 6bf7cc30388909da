#pragma once
// The component through which a form or a module uses one stored query: it
// names the query and its DAT file, loads the description from the files
// the configuration lists under that name, makes data sets from it, asks
// its parameters, and carries the handlers of the result window.
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "queries/QueryInfo.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TStoredProc;
class QObject;

class TQueryCom : public QObject {
    Q_OBJECT
public:
    class EQueryComError : public Exception {
    public:
        using Exception::Exception;
    };

    explicit TQueryCom(QObject* owner = nullptr);
    ~TQueryCom() override;

    const QString& QueryAlias() const { return m_queryAlias; }
    // Loads the description at once, unless the component is being read
    // from its form: a failing load raises from here.
    void SetQueryAlias(const QString& alias);
    const QString& Path() const { return m_path; }
    // Takes the name only; the next load uses it.
    void SetPath(const QString& path) { m_path = path; }
    QString Caption;
    QObject* PopupMenu = nullptr;

    // While set, a new alias is only kept (the form's reading); the first
    // data-set operation loads.
    void SetReading(bool reading) { m_reading = reading; }
    bool Reading() const { return m_reading; }

    virtual void LoadDescription();
    virtual void FreeDescription();
    TQueryInfo* Description() const { return m_info.get(); }

    std::unique_ptr<TDataSet> CreateDataSet(const QStringList* macroValues = nullptr);
    void PrepareDataSet(TQuery* dataSet, const QStringList* macroValues = nullptr);
    void PrepareStoredProc(TStoredProc* dataSet);
    // "Параметры запроса" for the data set; true when closed with OK.
    bool AskParams(TDataSet& dataSet);
    // Lets the user choose a query; the chosen one becomes the alias.
    bool ChooseQuery();
    QString GetFullPath() const;

    // The result window's handlers.
    using TNotify = std::function<void(QObject*)>;
    using TDataSetNotify = std::function<void(TDataSet*)>;
    using TErrorNotify = std::function<void(TDataSet*, const EDatabaseError&, int& action)>;
    using TFieldNotify = std::function<void(TField*)>;
    TNotify OnInit, OnFormCreate, OnFormClose;
    std::function<void(QObject*, bool& canClose)> OnFormCloseQuery;
    TDataSetNotify BeforePost, AfterPost, BeforeDelete, AfterDelete;
    TErrorNotify OnEditError, OnPostError, OnDeleteError;
    TDataSetNotify OnCalcFields, OnNewRecord;
    std::function<void(TDataSet*, bool& accept)> OnFilterRecord;
    TFieldNotify OnFieldValidate, OnFieldChange, OnCallLookup;
    TNotify OnCallScrForm, OnColEnter, BeforeEditCell, AfterEditCell, OnRowChanged;
    std::function<void(QObject*, quint16& key, int shift)> OnKeyDown;
    TNotify OnPrintClick, OnCustButtonClick;

    // Every component alive, in the order they were made.
    static const std::vector<TQueryCom*>& Instances();

private:
    void EnsureDescription();

    QString m_queryAlias;
    QString m_path;
    bool m_reading = false;
    std::unique_ptr<TQueryInfo> m_info;
};
