/*
 * Lets the translator table's queries run from stored query files and ask for their parameters.
 * Load wraps one file and alias in an object whose component holds the description that the other
 * calls read and change. SetPresetText stores texts there, Prepare copies database alias and SQL
 * into the caller's query, and AskParams then offers the texts in the parameter dialog. The single
 * factory object is reached through the service registry, between registration and release.
 */
#include "queries/TabTranQueryLender.h"

#include "evaluator/TabTranQuery.h"
#include "platform/db/DataSet.h"
#include "queries/QueryCom.h"
#include "queries/QueryInfo.h"
#include "queries/QueryWindows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QVariant>

namespace {

// Adds the suffix to the caption of the first dialog shown while it lives:
// the parameter dialog is the query windows' own and keeps its caption.
class TCaptionSuffix : public QObject {
public:
    explicit TCaptionSuffix(const QString& suffix) : m_suffix(suffix)
    {
        // The filter sits on the application object because the dialog is created inside the
        // dialog service and no pointer to it is available here.
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
    }
    ~TCaptionSuffix() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Show && watched->isWidgetType() && watched->inherits("QDialog")) {
            m_done = true;
            watched->setProperty("windowTitle", watched->property("windowTitle").toString() + m_suffix);
        }
        // False lets the event go on to its receiver; true would keep the dialog from being shown.
        return false;
    }

private:
    QString m_suffix;
    bool m_done = false;
};

class TStoredQuery : public ITabTranStoredQuery {
public:
    TStoredQuery(const QString& datFile, const QString& alias)
    {
        m_com.SetPath(datFile);
        m_com.SetQueryAlias(alias);
        if (!m_com.Description())
            m_com.LoadDescription();
    }

    // Gives -2 both for an unknown name and for a parameter marked Absent, so callers can't tell
    // the two apart.
    int ParamType(const QString& name) const override
    {
        const TQueryParam* param = m_com.Description()->Params.FindParam(name);
        return param && !param->Absent ? param->Type : -2;
    }
    int ParamCount() const override { return m_com.Description()->Params.CountActive(); }
    void SetPresetText(const QString& name, const QString& text) override
    {
        if (TQueryParam* param = m_com.Description()->Params.FindParam(name))
            param->Value = text;
    }
    void Prepare(TQuery& query) override
    {
        const TQueryInfo& info = *m_com.Description();
        query.DatabaseName = info.DbAlias;
        query.SetSQL(info.SQL);
    }
    int AskParams(TQuery& query, const QString& captionSuffix) override
    {
        IQueryParamsDialog* dialog = TService<IQueryParamsDialog>::Find();
        // Without a dialog service the answer is 2, the same as when the dialog is not confirmed;
        // only a confirmed dialog gives 1.
        if (!dialog)
            return 2;
        // The dialog proposes what the parameters hold: the preset texts.
        m_com.Description()->Params.AssignValues(query.Params());
        // Must live across the Call below: its destructor takes the event filter off once the
        // dialog has returned.
        TCaptionSuffix caption(captionSuffix);
        return dialog->Call(query, *m_com.Description()) ? 1 : 2;
    }

private:
    TQueryCom m_com;
};

class TTabTranQueries : public ITabTranQueries {
public:
    std::unique_ptr<ITabTranStoredQuery> Load(const QString& datFile, const QString& alias) override
    {
        return std::make_unique<TStoredQuery>(datFile, alias);
    }
};
TTabTranQueries g_tabTranQueries;

}  // namespace

void RegisterTabTranQueries()
{
    TService<ITabTranQueries>::Register(&g_tabTranQueries);
}

void ReleaseTabTranQueries()
{
    TService<ITabTranQueries>::Unregister(&g_tabTranQueries);
}
