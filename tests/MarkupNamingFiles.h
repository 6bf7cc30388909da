#pragma once
// Texts that look like markup naming files a label or a hint must never
// open: a picture and a style sheet of a folder, by path and by address, a
// pipe of that folder and a device in their place.
#include <QString>

#include <vector>

struct TMarkupNamingFiles {
    const char* What;
    QString Markup;
};

// The picture, style sheet and pipe are those of the folder given.
inline std::vector<TMarkupNamingFiles> MarkupNamingFiles(const QString& picture, const QString& styleSheet,
                                                         const QString& pipe)
{
    const QString image = QStringLiteral("<p>Подпись<img src=\"%1\"></p>");
    const QString style = QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head>"
                                         "<body><p>Подпись</p></body></html>");
    return {
        {"a picture by its path", image.arg(picture)},
        {"a picture by its file address", image.arg(QStringLiteral("file://") + picture)},
        {"a style sheet by its path", style.arg(styleSheet)},
        {"a pipe as a picture", image.arg(pipe)},
        {"a pipe as a style sheet", style.arg(QStringLiteral("file://") + pipe)},
        {"a device as a picture", image.arg(QStringLiteral("/dev/zero"))},
        {"a device as a style sheet by its address", style.arg(QStringLiteral("file:///dev/zero"))},
    };
}
