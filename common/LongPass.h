#pragma once
// A pass of the client over many rows (a filter tested on every row) that
// may run long: after a second (WaitBoxDelay) it shows the wait box, whose
// cancel (or Esc) stops the pass by raising EAbort at the next row; the
// caller then leaves its data as it was. A pass made current steps from any row test of its
// thread (StepLongPass) while its scope lives.
#include <QElapsedTimer>

#include <cstdint>
#include <memory>

class TWaitBox;

class TLongPass {
public:
    // A quiet pass shows nothing and cannot be stopped: the way back to
    // the rows as they were, after a pass stopped.
    enum TKind : uint8_t { Stoppable, Quiet };
    explicit TLongPass(bool current = true, TKind kind = Stoppable);
    ~TLongPass();
    TLongPass(const TLongPass&) = delete;
    TLongPass& operator=(const TLongPass&) = delete;

    // One row more; raises EAbort once the wait box was cancelled.
    void Step();

private:
    void Look();

    bool m_current;
    TKind m_kind;
    TLongPass* m_outer = nullptr;
    QElapsedTimer m_clock;
    qint64 m_shown = 0;  // when the box last took its clicks
    unsigned m_rows = 0;
    std::unique_ptr<TWaitBox> m_box;
};

// Steps the current pass of this thread, if there is one.
void StepLongPass();
// Whether this thread runs a current pass.
bool LongPassRuns();
