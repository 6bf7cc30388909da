/*
 * Runs the suggestion requests behind a lookup list and works out where the list goes.
 * TSuggestRequests waits for a pause in typing, asks its owner for a source and hands it to a new
 * TLookupThread. The source is prepared on the user-interface thread, since Init reads the
 * program's open database; the worker then uses only the copied settings and a connection of its
 * own. Results return as a call queued to the application object. There the shared abandon flag,
 * the current thread and the current text decide whether they are still wanted.
 */
#include "controls/LookupSuggest.h"

#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/FbConnection.h"
#include "platform/db/FbStatement.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <exception>

// For 10 rows of 11 pixels the height is 114. With a work area from 0 to 768 and an anchor at 700,
// 20 high, the list would end at 720 + 114 = 834, so it goes above, at 700 - 114 = 586. itemHeight
// must not be zero, as the last branch divides by it.
TListPlacement PlaceList(const QRect& anchor, int itemCount, int rowLimit, int itemHeight, const QRect& workArea)
{
    TListPlacement p;
    // An empty list still counts as one row, so the window never shrinks to its 4 extra pixels.
    p.Rows = itemCount < rowLimit ? std::max(itemCount, 1) : rowLimit;
    p.Height = p.Rows * itemHeight + 4;
    const int y = anchor.top();
    const int below = y + anchor.height();
    const int workTop = workArea.top();
    // Top plus height is the first line past the area; QRect::bottom() would give one less.
    const int workBottom = workArea.top() + workArea.height();
    if (below + p.Height <= workBottom) {
        p.Top = below;
    } else if (y - p.Height >= workTop) {
        p.Top = y - p.Height;
    } else {
        // Neither side holds the whole list. In an area from 0 to 100 with an anchor at 40, 20
        // high, both sides have 40 pixels, so the tie goes below: 40 / 11 = 3 rows, height 37, top
        // 60.
        const int spaceAbove = y - workTop;
        const int spaceBelow = workBottom - below;
        const bool up = spaceAbove > spaceBelow;
        p.Rows = (up ? spaceAbove : spaceBelow) / itemHeight;
        p.Height = p.Rows * itemHeight + 4;
        p.Top = up ? y - p.Height : below;
    }
    return p;
}

// ------------------------------------------------------------- source

QString PositionalSql(const QString& sql, QStringList& names)
{
    // "A = :SG_1 and B = ':x' and C = :txt" becomes "A = ? and B = ':x' and C = ?" with the names
    // SG_1 and txt. A name used twice is listed twice, so names and question marks stay paired by
    // position.
    QString out;
    names.clear();
    // A null quote means outside quotes; otherwise it holds the character that closes the text. A
    // doubled quote inside a text closes and reopens it at once, which leaves the state right.
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
        } else if (c == u':' && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            int j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                ++j;
            names << sql.mid(i + 1, j - i - 1);
            out += u'?';
            // The loop's own increment then moves to the character after the name.
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out;
}

TThreadLookupAutoComplete::TThreadLookupAutoComplete() = default;
TThreadLookupAutoComplete::~TThreadLookupAutoComplete() = default;

void TThreadLookupAutoComplete::Init(const TTblInfo* tblInfo, const QString& sessionName,
                                     const QString& databaseName, const QString& tableName,
                                     const QString& resultField, const QString& extraCondition,
                                     const QVariantMap& params)
{
    if (m_initialised)
        throw Exception(QStringLiteral("Повторная инициализация не допускается"));
    // Set before anything can fail, so a second call raises even when the first left the source
    // unusable.
    m_initialised = true;
    m_session = sessionName;
    m_resultField = resultField;
    m_params = params;
    // The program's own open database gives the settings; without one
    // there is nothing to suggest.
    TDatabase* db = TSession::Default().FindDatabase(databaseName);
    // Returning here leaves m_usable false, and FillSuggestions then gives an empty list instead
    // of an error.
    if (!db || !db->Connected() || db->Kind() != TDbmsKind::InterBase)
        return;
    m_connect = db->ConnectParams();
    // A temporary helper builds the query. Only its SQL text and parameter names are kept, so the
    // worker needs neither the helper nor tblInfo.
    TLookupAutoComplete inner;
    inner.SessionName = sessionName;
    inner.ExtraCondition = extraCondition;
    inner.TblInfo = tblInfo;
    TQuery* query = inner.Init(databaseName, tableName, resultField);
    if (!query)
        return;
    m_statement = PositionalSql(query->SQLText(), m_paramNames);
    m_usable = true;
}

// Runs the whole query on the calling thread and offers the first row only if it continues the
// text, ignoring case.
QString TThreadLookupAutoComplete::CompleteText(const QString& text)
{
    QStringList rows;
    FillSuggestions(text, rows);
    return !rows.isEmpty() && rows.first().startsWith(text, Qt::CaseInsensitive) ? rows.first() : QString();
}

void TThreadLookupAutoComplete::FillSuggestions(const QString& text, QStringList& list)
{
    if (!m_initialised)
        throw Exception(QStringLiteral("Объект не инициализирован"));
    list.clear();
    if (!m_usable)
        return;
    TFbConnection::TOptions o;
    // SERVER NAME wins; PATH is used only when it is empty.
    o.Path = ParamValue(m_connect, QStringLiteral("SERVER NAME"));
    if (o.Path.isEmpty())
        o.Path = ParamValue(m_connect, QStringLiteral("PATH"));
    o.UserName = ParamValue(m_connect, QStringLiteral("USER NAME"));
    o.Password = ParamValue(m_connect, QStringLiteral("PASSWORD"));
    o.RoleName = ParamValue(m_connect, QStringLiteral("ROLE NAME"));
    o.CharSet = ParamValue(m_connect, QStringLiteral("CHARACTER SET"));
    // Opened, used and closed here, on the thread of the request.
    TFbConnection connection(o);
    // All values are stored before their addresses are taken below. Adding to the vector
    // afterwards could move them and leave bound pointing at freed memory.
    std::vector<QVariant> values;
    values.reserve(size_t(m_paramNames.size()));
    // The parameter txt, in any case, takes the typed text. Others come from m_params, where a
    // missing name gives an invalid QVariant.
    for (const QString& name : m_paramNames)
        values.push_back(name.compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0 ? QVariant(text)
                                                                                         : m_params.value(name));
    std::vector<TFbStatement::TValue> bound;
    for (int i = 0; i < m_paramNames.size(); ++i)
        bound.push_back({&values[size_t(i)], &m_paramNames[i]});
    TFbWork work(connection, TFbTransactionMode{});
    TFbStatement statement(connection, work.Transaction(), m_statement);
    // At least one cell, so that row[0] exists whatever the statement reports.
    const int width = std::max<int>(1, int(statement.Columns().size()));
    std::vector<QVariant> cells;
    std::vector<QVariant> row;
    row.resize(size_t(width));
    bool have = false;
    // One buffer serves every row, so each call first saves the first cell of the row before. With
    // three calls, the second saves row one, the third saves row two, and the line after Open
    // saves row three.
    statement.Open(work, bound, [&]() -> QVariant* {
        if (have)
            cells.push_back(row[0]);
        have = true;
        std::fill(row.begin(), row.end(), QVariant());
        return row.data();
    });
    if (have)
        cells.push_back(row[0]);
    work.Commit();
    // NULL cells are left out; empty strings stay.
    for (const QVariant& v : cells)
        if (!v.isNull())
            list << v.toString();
}

// ------------------------------------------------------------- thread

namespace {

// Guards g_running, which the destructor, Suggest and WaitAll change.
QMutex g_runningLock;
QSet<TLookupThread*> g_running;

}  // namespace

TLookupThread::TLookupThread()
{
    // The object belongs to the thread that created it and is deleted by that thread's event loop.
    // run() queues its result before finished is emitted, so m_current is cleared before the
    // object goes.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TLookupThread::~TLookupThread()
{
    QMutexLocker lock(&g_runningLock);
    g_running.remove(this);
}

void TLookupThread::Suggest(std::unique_ptr<IXAutoComplete> source, const QString& text, TDeliver deliver,
                            TEnded ended)
{
    if (m_source)
        throw Exception(QStringLiteral("Повторный вызов метода Suggest не допускается"));
    m_source = std::move(source);
    m_text = QString(text.constData(), text.size());  // a copy of its own
    m_deliver = std::move(deliver);
    m_ended = std::move(ended);
    {
        // Registered before start(), so WaitAll cannot miss a thread that is already running.
        QMutexLocker lock(&g_runningLock);
        g_running.insert(this);
    }
    start();
}

// Call it on the user-interface thread: the request objects are deleted by that thread's event
// loop, which stands still here, so t stays valid after the lock is released.
void TLookupThread::WaitAll()
{
    for (;;) {
        TLookupThread* t = nullptr;
        {
            QMutexLocker lock(&g_runningLock);
            if (g_running.isEmpty())
                return;
            t = *g_running.begin();
            g_running.remove(t);
        }
        t->wait();
    }
}

void TLookupThread::run()
{
    QStringList rows;
    QString error;
    try {
        // The flag is read only before the query. A request abandoned later runs to its end, and
        // its rows are then dropped.
        if (!m_stop->load() && m_source)
            m_source->FillSuggestions(m_text, rows);
    } catch (const std::exception& e) {
        // An exception leaving run() would end the program, so it travels back as text.
        error = QString::fromUtf8(e.what());
        rows.clear();
    }
    // The source and its connection end on this thread.
    m_source.reset();
    // Handed to the user-interface thread through the application object,
    // which outlives every list: the abandon flag, set there before a list
    // goes, is checked there, so a late worker never reaches a gone list.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [stop = m_stop, rows, error, deliver = m_deliver, ended = m_ended, text = m_text] {
            // The rows go first, because ended clears m_current and ShowSuggestions accepts rows
            // only from the current thread. The closure holds copies and a share of the flag, so
            // it does not need the thread object.
            if (!stop->load() && error.isEmpty() && deliver)
                deliver(text, rows);
            // Read again, because the delivery just made may have abandoned the request.
            if (!stop->load() && ended)
                ended(error);
        },
        Qt::QueuedConnection);
}

// ------------------------------------------------------------- requests

TSuggestRequests::TSuggestRequests(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(300);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { StartSuggest(m_text); });
}

TSuggestRequests::~TSuggestRequests() { CancelSuggest(); }

// Each key restarts the pause: keys at 0, 100 and 200 ms give one request at about 500 ms, with
// the last text.
void TSuggestRequests::SetText(const QString& text)
{
    m_text = text;
    m_timer.stop();
    m_timer.start();
}

// Only raises the flag and forgets the thread, without waiting; the thread object deletes itself
// once it has finished.
void TSuggestRequests::CancelSuggest()
{
    if (m_current) {
        m_current->Abandon();
        m_current = nullptr;
    }
}

void TSuggestRequests::StartSuggest(const QString& text)
{
    m_timer.stop();
    // Comes before the test for empty text, so clearing the cell also drops the request still
    // running.
    CancelSuggest();
    if (text.isEmpty()) {
        if (OnClose)
            OnClose();
        return;
    }
    if (!MakeSource)
        return;
    std::unique_ptr<IXAutoComplete> source = MakeSource();
    if (!source)
        return;
    // Nobody owns this pointer: the thread deletes itself, and m_current only marks which request
    // counts.
    auto* thread = new TLookupThread;
    m_current = thread;
    ++m_started;
    thread->Suggest(
        std::move(source), text,
        [this, thread](const QString& t, const QStringList& rows) { ShowSuggestions(thread, t, rows); },
        [this, thread](const QString& error) {
            // A newer request may have taken the place by now; its mark must stay.
            if (m_current == thread)
                m_current = nullptr;
            if (!error.isEmpty() && OnError)
                OnError(error);
        });
}

void TSuggestRequests::ShowSuggestions(TLookupThread* thread, const QString& text, const QStringList& rows)
{
    // After "ab" was sent, typing "c" makes m_text "abc" while the old thread stays current during
    // the pause, so the text has to be compared too. Rows for a text given straight to
    // StartSuggest are dropped unless it equals m_text.
    if (thread != m_current || text != m_text)
        return;
    if (OnShow)
        OnShow(rows);
}
