#pragma once
// The shared wait window as the logic tests see it: its stack of levels and
// whether it is on screen, kept the way the window library keeps them, with
// nothing drawn. Registered for the length of a scope.
#include "common/Service.h"
#include "common/WaitBox.h"

#include <QStringList>

class TWaitWindowModel : public IWaitWindow {
public:
    TWaitWindowModel() : m_scope(this) {}

    void PushLevel(const QString& text, bool all, QObject*, const TNotifyEvent& onCancel) override
    {
        if (!Levels.isEmpty() && !all)
            Levels.removeLast();
        Levels.append(text);
        Cancel = onCancel;
        m_visible = true;
    }
    // The window closes with its last level, or at once for all of them.
    void PopLevel(bool all) override
    {
        if (!Levels.isEmpty())
            Levels.removeLast();
        if (Levels.isEmpty() || all) {
            Levels.clear();
            m_visible = false;
        }
    }
    void SetStatus(const QString& text) override
    {
        Status = text;
        if (OnStatus)
            OnStatus(text);
    }
    void ShowWindow(bool show) override
    {
        if (Exists())
            m_visible = show;
    }
    bool Exists() const override { return !Levels.isEmpty(); }
    bool Shown() const override { return Exists() && m_visible; }
    void ProcessPending() override {}
    void ApplyCursor(Qt::CursorShape) override {}

    QStringList Levels;
    QString Status;
    // The top level's cancel button, empty when it has none; what a status
    // line shows as it is written.
    TNotifyEvent Cancel;
    std::function<void(const QString&)> OnStatus;

private:
    bool m_visible = false;
    TServiceScope<IWaitWindow> m_scope;
};
