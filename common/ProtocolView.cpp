#include "common/ProtocolView.h"

#include <cstdio>

namespace {
TProtocolPresenter& ProtocolPresenter()
{
    static TProtocolPresenter presenter;
    return presenter;
}
} // namespace

TProtocolView::TProtocolView(const QStringList* lines, const QString& caption) : Lines(lines), Caption(caption) {}

bool TProtocolView::Execute(quint16 options, int width)
{
    if (const TProtocolPresenter& presenter = ProtocolPresenter())
        return presenter(*this, options, width);
    std::fprintf(stderr, "%s\n", Caption.toLocal8Bit().constData());
    if (Lines)
        for (const QString& line : *Lines)
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    return false;
}

TProtocolPresenter SetProtocolPresenter(TProtocolPresenter presenter)
{
    TProtocolPresenter previous = std::move(ProtocolPresenter());
    ProtocolPresenter() = std::move(presenter);
    return previous;
}
