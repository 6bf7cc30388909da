#pragma once
// Helpers of the window tests: act on a modal window once its event loop
// runs; the box recorder and the temporary user settings of the logic tests.
#include "common/RequestTestUtils.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Runs the action on the active modal window of type T as soon as it is
// up; retries through the event loop (no waiting on a clock). T needs no
// meta-object of its own.
template <class T>
void OnModal(std::function<void(T*)> action, int tries = 200)
{
    QTimer::singleShot(0, [action, tries] {
        if (auto* w = dynamic_cast<T*>(QApplication::activeModalWidget())) {
            action(w);
            return;
        }
        if (tries > 0)
            OnModal<T>(action, tries - 1);
    });
}
