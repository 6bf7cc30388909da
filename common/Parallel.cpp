#include "common/Parallel.h"

#include "common/ThreadHeap.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct TPartResult {
    std::vector<TMessageBoxRequest> Boxes;
    std::exception_ptr Failure;
};

thread_local std::vector<TMessageBoxRequest>* t_heldBoxes = nullptr;

void RunOne(int index, const std::function<void(int)>& part, TPartResult& result)
{
    // A part of a catalogue's read makes its many small blocks here.
    AdviseLargePagesForThreadHeap();
    std::vector<TMessageBoxRequest>* outer = t_heldBoxes;
    t_heldBoxes = &result.Boxes;
    try {
        part(index);
    } catch (...) {
        result.Failure = std::current_exception();
    }
    t_heldBoxes = outer;
}

} // namespace

int ParallelThreads()
{
    // The processors this process may run on, not all the machine has.
    return std::clamp(QThread::idealThreadCount(), 1, 8);
}

bool HoldParallelBox(const TMessageBoxRequest& request)
{
    if (!t_heldBoxes)
        return false;
    t_heldBoxes->push_back(request);
    return true;
}

void RunInParallel(int count, const std::function<void(int)>& part)
{
    if (count <= 0)
        return;
    // The calling thread's part grows the first heap: marked as it stands
    // now, and again for what the read made it.
    AdviseLargePagesForFirstHeap();
    std::vector<TPartResult> results(static_cast<size_t>(count));
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < count; i = next++)
            RunOne(i, part, results[size_t(i)]);
    };
    const int helpers = std::min(count, ParallelThreads()) - 1;
    std::vector<std::thread> threads;
    threads.reserve(size_t(std::max(helpers, 0)));
    for (int t = 0; t < helpers; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads share the parts
        }
    }
    work();
    for (std::thread& t : threads)
        t.join();
    AdviseLargePagesForFirstHeap();
    for (TPartResult& r : results) {
        for (const TMessageBoxRequest& box : r.Boxes)
            ShowMessageBoxRequest(box);
        if (r.Failure)
            std::rethrow_exception(r.Failure);
    }
}
