#include "commonwin/ModalRun.h"

namespace {
TModalPresenter& Presenter()
{
    static TModalPresenter p;
    return p;
}
}  // namespace

TModalPresenter SetModalPresenter(TModalPresenter presenter)
{
    TModalPresenter old = std::move(Presenter());
    Presenter() = std::move(presenter);
    return old;
}

int ExecModal(QDialog& dialog)
{
    if (Presenter())
        return Presenter()(dialog);
    return dialog.exec();
}
