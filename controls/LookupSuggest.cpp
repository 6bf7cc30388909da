#include "controls/LookupSuggest.h"

#include "platform/Exception.h"
#include "queries/AutoComplete.h"

#include <QMutex>
#include <QSet>

#include <algorithm>
#include <exception>

TListPlacement PlaceList(const QRect& anchor, int itemCount, int rowLimit, int itemHeight, const QRect& workArea)
{
    TListPlacement p;
    p.Rows = itemCount < rowLimit ? std::max(itemCount, 1) : rowLimit;
    p.Height = p.Rows * itemHeight + 4;
    const int y = anchor.top();
    const int below = y + anchor.height();
    const int workTop = workArea.top();
    const int workBottom = workArea.top() + workArea.height();
    if (below + p.Height <= workBottom) {
        p.Top = below;
    } else if (y - p.Height >= workTop) {
        p.Top = y - p.Height;
    } else {
        const int spaceAbove = y - workTop;
        const int spaceBelow = workBottom - below;
        const bool up = spaceAbove > spaceBelow;
        p.Rows = (up ? spaceAbove : spaceBelow) / itemHeight;
        p.Height = p.Rows * itemHeight + 4;
        p.Top = up ? y - p.Height : below;
    }
    return p;
}

// ------------------------------------------------------------- thread

namespace {

QMutex g_runningLock;
QSet<TLookupThread*> g_running;

}  // namespace

TLookupThread::TLookupThread()
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TLookupThread::~TLookupThread()
{
    QMutexLocker lock(&g_runningLock);
    g_running.remove(this);
}

void TLookupThread::Suggest(std::unique_ptr<IXAutoComplete> source, const QString& text, QObject* receiver,
                            TDeliver deliver, TEnded ended)
{
    if (m_source)
        throw Exception(QStringLiteral("Повторный вызов метода Suggest не допускается"));
    m_source = std::move(source);
    m_text = QString(text.constData(), text.size());  // a copy of its own
    m_receiver = receiver;
    m_deliver = std::move(deliver);
    m_ended = std::move(ended);
    {
        QMutexLocker lock(&g_runningLock);
        g_running.insert(this);
    }
    start();
}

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
        if (!m_stop->load() && m_source)
            m_source->FillSuggestions(m_text, rows);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        rows.clear();
    }
    // The source and its connection end on this thread.
    m_source.reset();
    QObject* receiver = m_receiver.data();
    if (!receiver)
        return;
    // Queued to the receiver's thread; dropped there when the receiver is
    // gone by then, and checked again against the abandon flag.
    QMetaObject::invokeMethod(
        receiver,
        [stop = m_stop, rows, error, deliver = m_deliver, ended = m_ended, text = m_text] {
            if (!stop->load() && error.isEmpty() && deliver)
                deliver(text, rows);
            if (!stop->load() && ended)
                ended(error);
        },
        Qt::QueuedConnection);
}

// ------------------------------------------------------------- requests

TSuggestRequests::TSuggestRequests(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(300);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { StartSuggest(m_text); });
}

TSuggestRequests::~TSuggestRequests() { CancelSuggest(); }

void TSuggestRequests::SetText(const QString& text)
{
    m_text = text;
    m_timer.stop();
    m_timer.start();
}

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
    auto* thread = new TLookupThread;
    m_current = thread;
    ++m_started;
    thread->Suggest(
        std::move(source), text, this,
        [this, thread](const QString& t, const QStringList& rows) { ShowSuggestions(thread, t, rows); },
        [this, thread](const QString& error) {
            if (m_current == thread)
                m_current = nullptr;
            if (!error.isEmpty() && OnError)
                OnError(error);
        });
}

void TSuggestRequests::ShowSuggestions(TLookupThread* thread, const QString& text, const QStringList& rows)
{
    if (thread != m_current || text != m_text)
        return;
    if (OnShow)
        OnShow(rows);
}
