#pragma once
// Helpers of the window tests: act on a modal window once its event loop
// runs; the box recorder and the temporary user settings of the logic tests.
#include "common/RequestTestUtils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Runs the action on the active modal window of type T as soon as it is
// up; retries through the event loop for as long as a loaded machine may
// take to show it (the bound is only for a fault). T needs no meta-object
// of its own.
template <class T>
void OnModal(std::function<void(T*)> action, std::shared_ptr<QElapsedTimer> since = {})
{
    if (!since) {
        since = std::make_shared<QElapsedTimer>();
        since->start();
    }
    QTimer::singleShot(since->elapsed() < 50 ? 0 : 5, [action, since] {
        if (auto* w = dynamic_cast<T*>(QApplication::activeModalWidget())) {
            action(w);
            return;
        }
        if (since->elapsed() < 30000)
            OnModal<T>(action, since);
    });
}
