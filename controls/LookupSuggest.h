#pragma once
// Suggestions from a reference book while a lookup cell is typed into,
// without the window: where the list goes on the screen, and the request
// state (a pause of 300 ms collapses a burst of keys into one request, one
// request is current, results for an older text are dropped). Requests run
// on a worker thread of their own that stops at an atomic flag.
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

#include "queries/AutoComplete.h"

#include <QVariantMap>

class TTblInfo;

struct TListPlacement {
    int Top = 0;
    int Height = 0;
    int Rows = 0;
};
// The list under a control at that screen rectangle: below when it fits,
// else above when that fits, else on the larger side (a tie below) cut to
// whole rows.
TListPlacement PlaceList(const QRect& anchor, int itemCount, int rowLimit, int itemHeight, const QRect& workArea);

// A suggestion source for one request on a worker thread. It is made and
// initialised on the user-interface thread, which reads the statement and
// the connection settings of the program's open database of that name; the
// worker then opens a private connection, reads the rows and closes it.
class TThreadLookupAutoComplete : public IXAutoComplete {
public:
    TThreadLookupAutoComplete();
    ~TThreadLookupAutoComplete() override;
    // The extra condition's ":SG_n" values come in params. Raises on a
    // second call; a database of that name that is not open or not Firebird
    // gives a source that suggests nothing.
    void Init(const TTblInfo* tblInfo, const QString& sessionName, const QString& databaseName,
              const QString& tableName, const QString& resultField, const QString& extraCondition,
              const QVariantMap& params = {});
    QString CompleteText(const QString& text) override;
    void FillSuggestions(const QString& text, QStringList& list) override;
    const QString& SessionName() const { return m_session; }
    const QString& Statement() const { return m_statement; }

private:
    bool m_initialised = false;
    bool m_usable = false;
    QString m_session;
    QString m_statement;         // with "?" for the parameters
    QStringList m_paramNames;    // of each "?", in order
    QVariantMap m_params;
    QStringList m_connect;       // the connection's parameter lines
    QString m_resultField;
};

// The statement with "?" for each ":NAME" outside quotes, and the names in
// order.
QString PositionalSql(const QString& sql, QStringList& names);

// One request on its own thread: the source reads the rows for the text
// and the rows go back to the user-interface thread unless the request
// was abandoned by then. The thread frees itself when done.
class TLookupThread : public QThread {
    Q_OBJECT
public:
    using TDeliver = std::function<void(const QString& text, const QStringList& rows)>;
    using TEnded = std::function<void(const QString& error)>;
    TLookupThread();
    ~TLookupThread() override;

    // Takes the source and starts; a second call raises.
    void Suggest(std::unique_ptr<IXAutoComplete> source, const QString& text, TDeliver deliver, TEnded ended);
    void Abandon() { m_stop->store(true); }
    bool Abandoned() const { return m_stop->load(); }
    // Waits for every request thread still running (at the end of the program).
    static void WaitAll();

protected:
    void run() override;

private:
    std::unique_ptr<IXAutoComplete> m_source;
    QString m_text;
    TDeliver m_deliver;
    TEnded m_ended;
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
};

class TSuggestRequests : public QObject {
    Q_OBJECT
public:
    explicit TSuggestRequests(QObject* parent = nullptr);
    ~TSuggestRequests() override;

    // Makes the source of a request on this thread (its connection
    // settings, its statement); null when the field has none.
    std::function<std::unique_ptr<IXAutoComplete>()> MakeSource;
    std::function<void(const QStringList& rows)> OnShow;
    std::function<void()> OnClose;
    std::function<void(const QString& error)> OnError;

    void SetText(const QString& text);
    const QString& Text() const { return m_text; }
    // Runs by the timer with the current text.
    void StartSuggest(const QString& text);
    void CancelSuggest();
    bool Requesting() const { return m_current != nullptr; }
    int RequestsStarted() const { return m_started; }
    QTimer& Timer() { return m_timer; }

private:
    void ShowSuggestions(TLookupThread* thread, const QString& text, const QStringList& rows);

    QTimer m_timer;
    QString m_text;
    TLookupThread* m_current = nullptr;
    int m_started = 0;
};
