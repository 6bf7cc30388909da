#include "platform/SystemError.h"

#include "platform/PlainFile.h"

#include <QFileDevice>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <locale.h>

namespace {

const char* OwnText(int code)
{
    switch (code) {
    case EACCES:
    case EPERM: return "Отказано в доступе";
    case ENOSPC: return "Нет места на диске";
    case EDQUOT: return "Превышена дисковая квота";
    case EROFS: return "Файловая система доступна только для чтения";
    case ENOENT: return "Файл или папка не найдены";
    case EEXIST: return "Файл уже существует";
    case ENOTDIR: return "Часть пути не является папкой";
    case EBUSY: return "Файл занят";
    case EIO: return "Ошибка ввода-вывода";
    case EMFILE:
    case ENFILE: return "Открыто слишком много файлов";
    case ENAMETOOLONG: return "Слишком длинное имя файла";
    case EFBIG: return "Файл слишком велик";
    case ENOMEM: return "Недостаточно памяти";
    default: return nullptr;
    }
}

}  // namespace

QString SystemErrorText(int code)
{
    if (const char* own = OwnText(code))
        return QString::fromUtf8(own);
    // The words of the plain-file opening, without the full stop the
    // system's texts do not carry.
    if (code == EISDIR)
        return NoPlainFileText(code).chopped(1);
    // No error, and a code the system does not know, have no text.
    if (code == 0 || !strerrorname_np(code))
        return QString();
    QString text;
    // The system's text, in Russian where that locale is installed.
    if (locale_t ru = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "ru_RU.UTF-8", static_cast<locale_t>(nullptr))) {
        text = QString::fromUtf8(strerror_l(code, ru));
        freelocale(ru);
    } else {
        text = QString::fromLocal8Bit(std::strerror(code));
    }
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

int SystemErrorOfText(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // The system's words in the program's locale and in English, which Qt
    // uses for a few codes of its own.
    for (int code = 1; code < 134; ++code) {
        if (!strerrorname_np(code))
            continue;
        if (text == QLatin1String(strerrordesc_np(code)) || text == QString::fromLocal8Bit(std::strerror(code)))
            return code;
    }
    return 0;
}

QString QtFaultText(const QString& qtText, int error, const QString& otherwise)
{
    const int code = error ? error : SystemErrorOfText(qtText);
    // The raw words for the log: Qt's, and the system's own for its number
    // (Qt may have none for a write it let through unbuffered).
    const char* raw = code && strerrorname_np(code) ? strerrordesc_np(code) : nullptr;
    if (raw && qtText != QLatin1String(raw))
        qWarning("%s (%s)", qUtf8Printable(qtText), raw);
    else if (!qtText.isEmpty())
        qWarning("%s", qUtf8Printable(qtText));
    const QString text = SystemErrorText(code);
    return text.isEmpty() ? otherwise : text;
}

QString DeviceFaultText(const QIODevice& device, int error, const QString& otherwise)
{
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    if (!error && file && file->error() == QFileDevice::ResourceError && !SystemErrorOfText(device.errorString()))
        error = ENOSPC;
    return QtFaultText(device.errorString(), error, otherwise);
}
