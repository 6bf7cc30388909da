#pragma once
// The base of the input dialogs: moves the focus between inputs on their
// request, ends or cancels every field's editing before the dialog is
// confirmed or cancelled, runs the dialog's OnWhen, OnValid and OnVCancel,
// and decides the dialog's result when it closes.
#include "common/FieldAccess.h"
#include "common/Service.h"
#include "controls/GetEdit.h"
#include "controls/GetMessages.h"
#include "platform/Exception.h"

#include <QDialog>

// Whether a business procedure runs for the form now (then it neither
// confirms nor cancels). Optional: without it no form is locked.
class IFormLockQuery {
public:
    static QString ServiceName() { return QStringLiteral("Блокировка экранных форм"); }
    static constexpr bool Optional = true;
    virtual ~IFormLockQuery() = default;
    virtual bool IsFormLocked(QWidget* form) = 0;
    // A locked form refuses the operation: the user is told the text.
    virtual bool IsOperationClosed(QWidget* form, const QString& text);
};

// The dialog's OnWhen refused it: it is not to be shown.
class EFormRefused : public Exception {
public:
    EFormRefused() : Exception(QStringLiteral("Форма не может быть открыта.")) {}
};

class TGetButton;

class TKGetForm : public QDialog, public IGetControl {
    Q_OBJECT
public:
    explicit TKGetForm(QWidget* parent = nullptr);

    TValidEvent OnWhen, OnValid, OnVCancel;

    // Ends construction: runs DoWhen; when it agrees, OnCreate and the
    // fields' OnInit. A refusal raises EFormRefused, so that the creator
    // never holds a dialog that has been given up.
    void Loaded();
    std::function<void(QObject*)> OnCreate;

    qintptr PerformMessage(quint32 message, qintptr wParam = 0, qintptr lParam = 0);
    qintptr Broadcast(quint32 message, qintptr wParam = 0, qintptr lParam = 0)
    {
        return BroadcastToControls(this, message, wParam, lParam);
    }
    int CloseResult() const { return m_closeResult; }
    int CheckMode() const { return m_checkMode; }
    // Runs the check of a request code; false when it fails.
    bool Request(int code) { return GetMessage(kgmCheck, code, 0) == 0; }

    qintptr GetMessage(quint32 message, qintptr wParam, qintptr lParam) override;

    virtual bool DoWhen();
    virtual bool DoValid();
    virtual bool DoVCancel();

    void reject() override;
    void accept() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The dialog key: Enter to the default button, Esc to the cancel button.
    virtual void DialogKey(int key);
    // A dialog the user leaves with one Esc from any control (a field being
    // edited drops its edit first): Esc clicks this cancel button at once
    // instead of first moving the focus to it.
    void SetEscapeCloses(TGetButton* cancel) { m_escapeCloses = cancel; }

public:
    bool ClosesOnEscape() const { return m_escapeCloses != nullptr; }

private:
    TGetButton* m_escapeCloses = nullptr;
    int m_checkMode = 6;
    int m_closeResult = mrCancel;
    bool RunCheck(int mode);
    bool Locked();
    bool RunEvent(const TValidEvent& event);
};
