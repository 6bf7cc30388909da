/*
 * Turns the cause of a failed call, be it an error number, Qt's text or a device's state, into
 * Russian words. DeviceFaultText settles what a device's state adds and hands over to QtFaultText,
 * which picks the number, logs the raw words and asks SystemErrorText for the user's.
 * SystemErrorOfText is the way back from a text to a number, for callers that hold no number. Zero
 * stands for "cause not known" throughout, and an empty text for "no words", which QtFaultText
 * replaces with the caller's own.
 */
#include "platform/SystemError.h"

#include "platform/NameWalk.h"

#include "platform/PlainFile.h"

#include <QFileDevice>
#include <QtGlobal>

#include <cerrno>
#include <cstring>

namespace {

// Our own words for every error number the system defines: the system's
// own texts follow LANGUAGE and the locales installed, so a German desktop
// or a system without the Russian locale would show them in another tongue.
const char* OwnText(int code)
{
    // The texts are UTF-8 bytes without a closing full stop: FileWriteFaultText, for one, adds its
    // own. Names that share a number on Linux, such as EAGAIN and EWOULDBLOCK, can have one case
    // only, as a second would not compile.
    switch (code) {
    case EPERM:
    case EACCES: return "Отказано в доступе";
    case ENOENT: return "Файл или папка не найдены";
    case ESRCH: return "Нет такого процесса";
    case EINTR: return "Системный вызов прерван";
    case EIO: return "Ошибка ввода-вывода";
    case ENXIO: return "Нет такого устройства или адреса";
    case E2BIG: return "Слишком длинный список аргументов";
    case ENOEXEC: return "Неверный формат исполняемого файла";
    case EBADF: return "Неверный дескриптор файла";
    case ECHILD: return "Нет дочерних процессов";
    case EAGAIN: return "Ресурс временно недоступен";
    case ENOMEM: return "Недостаточно памяти";
    case EFAULT: return "Неверный адрес";
    case ENOTBLK: return "Требуется блочное устройство";
    case EBUSY: return "Файл занят";
    case EEXIST: return "Файл уже существует";
    case EXDEV: return "Перемещение между разными файловыми системами невозможно";
    case ENODEV: return "Нет такого устройства";
    // EISDIR has no case here on purpose: SystemErrorText words it through NoPlainFileText, so
    // that a folder met in place of a file is described alike everywhere.
    case ENOTDIR: return "Часть пути не является папкой";
    case EINVAL: return "Недопустимый аргумент";
    case ENFILE:
    case EMFILE: return "Открыто слишком много файлов";
    case ENOTTY: return "Операция не подходит для этого устройства";
    case ETXTBSY: return "Файл занят выполняемой программой";
    case EFBIG: return "Файл слишком велик";
    case ENOSPC: return "Нет места на диске";
    case ESPIPE: return "Перемещение по этому файлу невозможно";
    case EROFS: return "Файловая система доступна только для чтения";
    case EMLINK: return "Слишком много ссылок на файл";
    case EPIPE: return "Канал закрыт с другой стороны";
    case EDOM: return "Аргумент вне области определения";
    case ERANGE: return "Результат вне допустимого диапазона";
    case EDEADLK: return "Предотвращена взаимная блокировка";
    case ENAMETOOLONG: return "Слишком длинное имя файла";
    case ENOLCK: return "Нет свободных блокировок";
    case ENOSYS: return "Функция не реализована";
    case ENOTEMPTY: return "Папка не пуста";
    case ELOOP: return "Слишком много уровней символических ссылок";
    case ENOMSG: return "Нет сообщения нужного типа";
    case EIDRM: return "Идентификатор удалён";
    case ECHRNG: return "Номер канала вне диапазона";
    case EL2NSYNC: return "Уровень 2 не синхронизирован";
    case EL3HLT: return "Уровень 3 остановлен";
    case EL3RST: return "Уровень 3 сброшен";
    case ELNRNG: return "Номер связи вне диапазона";
    case EUNATCH: return "Драйвер протокола не подключён";
    case ENOCSI: return "Нет свободной структуры CSI";
    case EL2HLT: return "Уровень 2 остановлен";
    case EBADE: return "Неверный обмен";
    case EBADR: return "Неверный дескриптор запроса";
    case EXFULL: return "Обмен переполнен";
    case ENOANO: return "Нет анода";
    case EBADRQC: return "Неверный код запроса";
    case EBADSLT: return "Неверный слот";
    case EBFONT: return "Неверный формат файла шрифта";
    case ENOSTR: return "Устройство не является потоком";
    case ENODATA: return "Нет данных";
    case ETIME: return "Время таймера истекло";
    case ENOSR: return "Недостаточно ресурсов потоков";
    case ENONET: return "Компьютер не подключён к сети";
    case ENOPKG: return "Пакет не установлен";
    case EREMOTE: return "Объект находится на другом компьютере";
    case ENOLINK: return "Связь разорвана";
    case EADV: return "Ошибка объявления";
    case ESRMNT: return "Ошибка монтирования на удалённом компьютере";
    case ECOMM: return "Ошибка связи при отправке";
    case EPROTO: return "Ошибка протокола";
    case EMULTIHOP: return "Попытка перехода через несколько узлов";
    case EDOTDOT: return "Ошибка удалённой файловой системы";
    case EBADMSG: return "Неверное сообщение";
    case EOVERFLOW: return "Значение слишком велико для своего типа";
    case ENOTUNIQ: return "Имя в сети не уникально";
    case EBADFD: return "Дескриптор файла в неверном состоянии";
    case EREMCHG: return "Удалённый адрес изменился";
    case ELIBACC: return "Нет доступа к нужной разделяемой библиотеке";
    case ELIBBAD: return "Разделяемая библиотека повреждена";
    case ELIBSCN: return "Повреждён раздел библиотек исполняемого файла";
    case ELIBMAX: return "Слишком много разделяемых библиотек";
    case ELIBEXEC: return "Разделяемую библиотеку нельзя запустить саму по себе";
    case EILSEQ: return "Недопустимый или неполный многобайтовый символ";
    case ERESTART: return "Прерванный системный вызов следует повторить";
    case ESTRPIPE: return "Ошибка канала потоков";
    case EUSERS: return "Слишком много пользователей";
    case ENOTSOCK: return "Это не сокет";
    case EDESTADDRREQ: return "Требуется адрес назначения";
    case EMSGSIZE: return "Слишком длинное сообщение";
    case EPROTOTYPE: return "Протокол не подходит для этого сокета";
    case ENOPROTOOPT: return "Протокол недоступен";
    case EPROTONOSUPPORT: return "Протокол не поддерживается";
    case ESOCKTNOSUPPORT: return "Тип сокета не поддерживается";
    // ENOTSUP is the same number on Linux and gets this text too.
    case EOPNOTSUPP: return "Операция не поддерживается";
    case EPFNOSUPPORT: return "Семейство протоколов не поддерживается";
    case EAFNOSUPPORT: return "Семейство адресов не поддерживается протоколом";
    case EADDRINUSE: return "Адрес уже используется";
    case EADDRNOTAVAIL: return "Запрошенный адрес недоступен";
    case ENETDOWN: return "Сеть не работает";
    case ENETUNREACH: return "Сеть недоступна";
    case ENETRESET: return "Сеть сбросила соединение";
    case ECONNABORTED: return "Соединение прервано";
    case ECONNRESET: return "Соединение сброшено другой стороной";
    case ENOBUFS: return "Нет места в буфере";
    case EISCONN: return "Соединение уже установлено";
    case ENOTCONN: return "Соединение не установлено";
    case ESHUTDOWN: return "Соединение закрыто для отправки";
    case ETOOMANYREFS: return "Слишком много ссылок";
    case ETIMEDOUT: return "Время ожидания соединения истекло";
    case ECONNREFUSED: return "В соединении отказано";
    case EHOSTDOWN: return "Компьютер не работает";
    case EHOSTUNREACH: return "Нет пути к компьютеру";
    case EALREADY: return "Операция уже выполняется";
    case EINPROGRESS: return "Операция выполняется";
    case ESTALE: return "Файл на сервере больше недоступен";
    case EUCLEAN: return "Файловая система повреждена и требует проверки";
    case ENOTNAM: return "Это не именованный файл XENIX";
    case ENAVAIL: return "Нет свободных семафоров XENIX";
    case EISNAM: return "Это именованный файл";
    case EREMOTEIO: return "Ошибка ввода-вывода на удалённом устройстве";
    case EDQUOT: return "Превышена дисковая квота";
    case ENOMEDIUM: return "Носитель не найден";
    case EMEDIUMTYPE: return "Неверный тип носителя";
    case ECANCELED: return "Операция отменена";
    case ENOKEY: return "Нужный ключ недоступен";
    case EKEYEXPIRED: return "Срок действия ключа истёк";
    case EKEYREVOKED: return "Ключ отозван";
    case EKEYREJECTED: return "Ключ отклонён службой";
    case EOWNERDEAD: return "Владелец блокировки завершился";
    case ENOTRECOVERABLE: return "Состояние невосстановимо";
    case ERFKILL: return "Операция невозможна: радиомодуль выключен";
    case EHWPOISON: return "Аппаратная ошибка страницы памяти";
    // Null, not a general phrase, lets SystemErrorText go on to EISDIR and then to an empty
    // result.
    default: return nullptr;
    }
}

}  // namespace

// Takes a positive number, as errno holds it. A result of the -errno kind must have its sign
// turned first, or it finds no text.
QString SystemErrorText(int code)
{
    // The program's own refusal of a link borrows this code: its words name
    // the link and whose it is.
    if (code == ELinkRefused) {
        // Looked at before the table, since a number found there returns at once and the link's
        // own words would be lost. The full stop goes only if there is one; with no refusal text
        // the code is treated like any other.
        if (QString refused = RefusedLinkText(); !refused.isEmpty())
            return refused.endsWith(QLatin1Char('.')) ? refused.chopped(1) : refused;
    }
    // The table is in UTF-8 whatever the locale, so fromLocal8Bit would garble it under another
    // encoding.
    if (const char* own = OwnText(code))
        return QString::fromUtf8(own);
    // The words of the plain-file opening, without the full stop the
    // others do not carry.
    if (code == EISDIR)
        return NoPlainFileText(code).chopped(1);
    // No error, and a code the system does not know, have no text.
    return QString();
}

// Goes through the numbers in rising order and returns the first whose words equal the whole text,
// so "No space left on device" gives ENOSPC. The comparison is exact: a text with a file name or a
// prefix around the reason gives 0.
int SystemErrorOfText(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // The system's words in the program's locale and in English, which Qt
    // uses for a few codes of its own.
    for (int code = 1; code < 134; ++code) {
        // The numbering has gaps, 41 on most Linux platforms for one. There strerrordesc_np has no
        // text to give, and strerror makes up an "Unknown error" phrase that must not pass for a
        // cause.
        if (!strerrorname_np(code))
            continue;
        // strerrordesc_np is not translated, while strerror follows the locale and answers in its
        // encoding, hence the two different conversions.
        if (text == QLatin1String(strerrordesc_np(code)) || text == QString::fromLocal8Bit(std::strerror(code)))
            return code;
    }
    return 0;
}

// Logs the raw words and returns the user's. The result carries no full stop, so `otherwise`
// should come without one too, as TWholeFile::Fail passes it and adds the stop itself.
QString QtFaultText(const QString& qtText, int error, const QString& otherwise)
{
    // A number from the caller wins over the text; the text is searched only when the number is 0.
    const int code = error ? error : SystemErrorOfText(qtText);
    // The raw words for the log: Qt's, and the system's own for its number
    // (Qt may have none for a write it let through unbuffered).
    const char* raw = code && strerrorname_np(code) ? strerrordesc_np(code) : nullptr;
    // Both are logged only when they differ: "Unknown error" with ENOSPC gives "Unknown error (No
    // space left on device)", while a text equal to the system's is logged once. With neither a
    // text nor a known number nothing is logged.
    if (raw && qtText != QLatin1String(raw))
        qWarning("%s (%s)", qUtf8Printable(qtText), raw);
    else if (!qtText.isEmpty())
        qWarning("%s", qUtf8Printable(qtText));
    // Code 0 has no text, so a cause that stayed unknown ends in `otherwise`.
    const QString text = SystemErrorText(code);
    return text.isEmpty() ? otherwise : text;
}

// The device must still hold the failed call's error state, so ask before closing it or using it
// again.
QString DeviceFaultText(const QIODevice& device, int error, const QString& otherwise)
{
    // Null for a device that is no file, such as a QBuffer; it then goes by the number and the
    // text alone.
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    // ResourceError is Qt's broad class for exhausted resources, so lack of space is assumed only
    // as a last resort: the caller gave no number and the device's text names none. A text that
    // does match, say "Too many open files", keeps its own cause.
    if (!error && file && file->error() == QFileDevice::ResourceError && !SystemErrorOfText(device.errorString()))
        error = ENOSPC;
    // The device's text goes along even when the number was filled in above, so that the log shows
    // what Qt said beside the system's words for ENOSPC.
    return QtFaultText(device.errorString(), error, otherwise);
}
