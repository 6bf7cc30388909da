#pragma once
// The wait window, cancelled (Esc) as soon as it shows its first status:
// a long pass stopped the moment its box comes up (with the box's delay
// set to zero, the moment the pass first looks).
#include "common/WaitBox.h"
#include "common/WaitClick.h"
#include "common/WaitDelay.h"

#include <QStringList>

struct TEscAtOnce : IWaitWindow {
    void PushLevel(const QString& text, bool, QObject*, const TNotifyEvent& onCancel) override
    {
        Texts << text;
        OnCancel = onCancel;
    }
    void PopLevel(bool) override {}
    void SetStatus(const QString&) override
    {
        if (OnCancel)
            OnCancel(nullptr);
    }
    void ShowWindow(bool) override {}
    bool Exists() const override { return !Texts.isEmpty(); }
    bool Shown() const override { return !Texts.isEmpty(); }
    void ProcessPending() override {}
    void ApplyCursor(Qt::CursorShape) override {}
    QStringList Texts;  // the boxes' messages
    TNotifyEvent OnCancel;
};
