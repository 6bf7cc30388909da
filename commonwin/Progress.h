#pragma once
// Progress windows and the program-wide stop request of operations that
// run under the wait window.
#include "common/Service.h"
#include "common/WaitClick.h"
#include "commonwin/WaitBox.h"

#include <QPointer>
#include <QString>
#include <QtGlobal>

class QWidget;
class TProgresControlForm;
class TProgresSimpleForm;

class TProgressDialog {
public:
    explicit TProgressDialog(QWidget* ownerWindow = nullptr);
    ~TProgressDialog();
    TProgressDialog(const TProgressDialog&) = delete;
    TProgressDialog& operator=(const TProgressDialog&) = delete;

    int GetMin() const;
    void SetMin(int value);
    int GetMax() const;
    void SetMax(int value);
    quint16 GetPosition() const;
    // Lets pending events run, so that the stop button reacts.
    void SetPosition(int value);
    QString GetCaption() const;
    void SetCaption(const QString& caption);
    QString GetText() const;
    void SetText(const QString& text);
    bool IsStopped() const;
    void SetShown(bool shown);
    bool IsShown() const { return Shown; }

    // Belongs to the window it stands in front of, which may go first.
    QPointer<TProgresControlForm> Form;
    bool Shown = false;
};

void ShowSimpleProgress(int minimum, int maximum, int step, const QString& text);
void UpdateSimpleProgress(int position, const QString& text);
void HideSimpleProgress();
// The simple progress window while it exists.
TProgresSimpleForm* SimpleProgressForm();

