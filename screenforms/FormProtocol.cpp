#include "screenforms/FormProtocol.h"

#include "common/ProtocolView.h"

namespace {

void ShowWindow(const QStringList& lines, const QString& caption, quint16 options, int width)
{
    TProtocolView view(&lines, caption);
    view.Execute(options, width);
}

TFormProtocolPresenter& Presenter()
{
    static TFormProtocolPresenter presenter = ShowWindow;
    return presenter;
}

} // namespace

TFormProtocolPresenter SetFormProtocolPresenter(TFormProtocolPresenter presenter)
{
    TFormProtocolPresenter previous = Presenter();
    Presenter() = presenter ? std::move(presenter) : TFormProtocolPresenter(ShowWindow);
    return previous;
}

void ShowFormProtocol(const QStringList& lines, const QString& caption, quint16 options, int width)
{
    Presenter()(lines, caption, options, width);
}
