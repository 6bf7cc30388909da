#pragma once
// Helpers of the window tests: act on a modal window once its event loop
// runs, record message boxes, keep user settings in a temporary folder.
#include "common/MessageBox.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Runs the action on the active modal window of type T as soon as it is
// up; retries through the event loop (no waiting on a clock).
template <class T>
void OnModal(std::function<void(T*)> action, int tries = 200)
{
    QTimer::singleShot(0, [action, tries] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            action(w);
            return;
        }
        if (tries > 0)
            OnModal<T>(action, tries - 1);
    });
}

// Records every box and answers with the given button.
class TBoxRecorder {
public:
    explicit TBoxRecorder(int answer = IDOK)
        : m_answer(answer),
          m_scope(std::make_unique<TMessageBoxPresenterScope>([this](const TMessageBoxRequest& r) {
              Boxes.push_back(r);
              if (OnBox)
                  OnBox(r);
              return m_answer;
          }))
    {
    }
    void SetAnswer(int answer) { m_answer = answer; }
    std::vector<TMessageBoxRequest> Boxes;
    std::function<void(const TMessageBoxRequest&)> OnBox;

private:
    int m_answer;
    std::unique_ptr<TMessageBoxPresenterScope> m_scope;
};

// User settings of the test go to a temporary folder.
class TTempUserSettings {
public:
    TTempUserSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
