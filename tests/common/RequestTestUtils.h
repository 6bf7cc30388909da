#pragma once
// Helpers of the tests that need no display: record message boxes and
// answer them in code, keep user settings in a temporary folder.
#include "common/MessageBox.h"

#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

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
