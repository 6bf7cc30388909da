/*
 * Times a pass over rows and, once it runs long, opens the wait box and turns its cancel into
 * EAbort. Current passes form a per-thread stack: the constructor puts a pass on g_current, the
 * destructor puts the outer one back, and StepLongPass reaches the one on top. Step only counts;
 * clock, box and clicks are left to Look.
 */
#include "common/LongPass.h"

#include "common/WaitBox.h"
#include "common/WaitClick.h"
#include "common/WaitDelay.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QThread>

namespace {

thread_local TLongPass* g_current = nullptr;

// The clock is read once in so many rows.
constexpr unsigned kRowsBetweenLooks = 256;
constexpr std::chrono::milliseconds kBoxAfter{1000};
constexpr qint64 kClicksEveryMs = 100;

}  // namespace

TLongPass::TLongPass(bool current, TKind kind) : m_current(current), m_kind(kind)
{
    m_clock.start();
    if (m_current) {
        m_outer = g_current;
        g_current = this;
    }
}

TLongPass::~TLongPass()
{
    // A pass that is not on top leaves the stack alone.
    if (m_current && g_current == this)
        g_current = m_outer;
}

void TLongPass::Step()
{
    if (++m_rows % kRowsBetweenLooks == 0 && m_kind == Stoppable)
        Look();
}

void TLongPass::Look()
{
    const qint64 now = m_clock.elapsed();
    if (!m_box) {
        // Only the program's own thread shows windows.
        const QCoreApplication* app = QCoreApplication::instance();
        if (now < WaitBoxDelay(kBoxAfter).count() || !app || QThread::currentThread() != app->thread())
            return;
        m_box = std::make_unique<TWaitBox>(QStringLiteral("Отбор записей..."), WaitClick().GetCancelHandler(0));
    } else if (now - m_shown < kClicksEveryMs) {
        return;
    }
    // Counted from the pass's start; the next update waits 100 ms from here.
    m_shown = now;
    m_box->SetStatus(QStringLiteral("Просмотрено записей: %1").arg(m_rows));
    if (WaitClick().Stopped)
        throw EAbort();
}

void StepLongPass()
{
    if (g_current)
        g_current->Step();
}

bool LongPassRuns()
{
    return g_current != nullptr;
}
