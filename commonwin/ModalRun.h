#pragma once
// Modal showing of the dialogs through one optional service, so that tests
// can fill and close a dialog the way a user would, without a display.
#include "common/Service.h"

#include <QDialog>

class IModalPresenter : public IHook<int, QDialog&> {
public:
    static QString ServiceName() { return QStringLiteral("Показ модальных окон"); }
    static constexpr bool Optional = true;
};
using TModalPresenter = IModalPresenter::Function;
using TModalPresenterScope = THookScope<IModalPresenter>;

// The lent presenter's answer; QDialog::exec without one.
int ExecModal(QDialog& dialog);
