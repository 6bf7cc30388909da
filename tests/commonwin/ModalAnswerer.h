#pragma once
// Answers every modal window of type T while it lives: the action sees each
// one as soon as it is up and closes it, so that a window too many is
// counted, not waited for.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

template <class T>
class TModalAnswerer {
public:
    explicit TModalAnswerer(std::function<void(T*)> action)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [action] {
            if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()))
                action(w);
        });
        m_timer.start(0);
    }
    TModalAnswerer(const TModalAnswerer&) = delete;
    TModalAnswerer& operator=(const TModalAnswerer&) = delete;

private:
    QTimer m_timer;
};
