/*
 * Shows a protocol through the registered presenter, or prints it to stderr.
 */
#include "common/ProtocolView.h"

#include <cstdio>

TProtocolView::TProtocolView(const QStringList* lines, const QString& caption) : Lines(lines), Caption(caption) {}

bool TProtocolView::Execute(quint16 options, int width)
{
    if (IProtocolPresenter* presenter = TService<IProtocolPresenter>::Find())
        return presenter->Call(*this, options, width);
    std::fprintf(stderr, "%s\n", Caption.toLocal8Bit().constData());
    // Lines may be null; then the caption alone is printed. Options, width and the other fields
    // play no part in this output.
    if (Lines)
        for (const QString& line : *Lines)
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    return false;
}
