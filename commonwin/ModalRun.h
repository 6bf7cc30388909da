#pragma once
// Modal showing of the dialogs through one hook, so that tests
// can fill and close a dialog the way a user would, without a display.
#include <QDialog>

#include <functional>

using TModalPresenter = std::function<int(QDialog& dialog)>;

// Returns the previous presenter; an empty one restores QDialog::exec.
TModalPresenter SetModalPresenter(TModalPresenter presenter);
int ExecModal(QDialog& dialog);

class TModalPresenterScope {
public:
    explicit TModalPresenterScope(TModalPresenter presenter) : m_saved(SetModalPresenter(std::move(presenter))) {}
    ~TModalPresenterScope() { SetModalPresenter(std::move(m_saved)); }
    TModalPresenterScope(const TModalPresenterScope&) = delete;
    TModalPresenterScope& operator=(const TModalPresenterScope&) = delete;

private:
    TModalPresenter m_saved;
};
