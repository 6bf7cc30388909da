#pragma once
// Answers the server-error window whenever it comes up modally: records
// what it showed, runs the test's action, then presses the button of the
// next answer (Cancel once the answers run out).
#include "databasewin/FrmEServ.h"

#include <QApplication>
#include <QPushButton>
#include <QLabel>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

class TErrorWindowAnswers {
public:
    struct TSeen {
        TServerErrorView View;
        QString Message;
        bool SkipVisible = false;
        bool RetryVisible = false;
        bool DetailsVisible = false;
    };

    explicit TErrorWindowAnswers(std::initializer_list<int> answers) : m_answers(answers)
    {
        // Fires only while an event loop runs: the window's own.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }

    std::vector<TSeen> Seen;
    // Run before each answer, with the number of the showing (from 0).
    std::function<void(int)> BeforeAnswer;

private:
    void Poll()
    {
        auto* w = qobject_cast<TfrmEServ*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        Seen.push_back({w->View(), w->lbMessage->text(), w->btnSkip->isVisible(), w->btnRetry->isVisible(),
                        w->btnDetails->isVisible()});
        if (BeforeAnswer)
            BeforeAnswer(int(Seen.size()) - 1);
        int answer = esAnswerCancel;
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
        }
        switch (answer) {
        case esAnswerRetry: w->btnRetry->click(); break;
        case esAnswerSkip: w->btnSkip->click(); break;
        default: w->btnCancel->click(); break;
        }
    }

    std::deque<int> m_answers;
    QTimer m_timer;
};
