#include "platform/WholeFile.h"

#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

}  // namespace

void SyncFolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

QString FileWriteFaultText(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("Нет места на диске.");
    case EFBIG: return QStringLiteral("Файл слишком велик.");
    case EACCES:
    case EPERM: return QStringLiteral("Нет права на запись в эту папку.");
    case EROFS: return QStringLiteral("Диск доступен только для чтения.");
    case EISDIR: return QStringLiteral("Это папка, а не файл.");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("Папка не найдена.");
    default: {
        const QString text = SystemErrorText(error);
        return text.isEmpty() ? QStringLiteral("Ошибка записи.") : text + QLatin1Char('.');
    }
    }
}

int LikelyWriteError(const QString& folder)
{
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) == 0 && disk.f_bavail == 0)
        return ENOSPC;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return EFBIG;
    return 0;
}

QString FileWriteFailedText(const QString& path, const QString& cause)
{
    return QStringLiteral("Не удалось записать файл \"%1\":\n%2").arg(Native(path), cause);
}

EFileWrite::EFileWrite(const QString& path, const QString& cause)
    : Exception(FileWriteFailedText(path, cause)), m_cause(cause)
{
}

void CheckPlainFileTarget(const QString& path)
{
    if (path.isEmpty())
        throw Exception(QStringLiteral("Не указано имя файла для записи."));
    const QFileInfo target(path);
    QString cause;
    struct stat st {};
    if (::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            cause = FileWriteFaultText(EISDIR);
        else if (!S_ISREG(st.st_mode))
            cause = QStringLiteral("Это устройство, а не файл.");
        else if (::access(QFile::encodeName(target.absoluteFilePath()).constData(), W_OK) != 0)
            cause = QStringLiteral("Нет права на запись в этот файл.");
    } else if (path.endsWith(QLatin1Char('/')) || !QFileInfo(target.absolutePath()).isDir()) {
        cause = FileWriteFaultText(ENOENT);
    }
    if (!cause.isEmpty())
        throw EFileWrite(path, cause);
}

TWholeFile::TWholeFile(const QString& path) : TWholeFile(path, path) {}

TWholeFile::TWholeFile(const QString& path, const QString& named) : m_path(path), m_named(named)
{
    try {
        CheckPlainFileTarget(path);
    } catch (const EFileWrite& e) {
        throw EFileWrite(m_named, e.Cause());
    }
    m_file = std::make_unique<QSaveFile>(path);
    // Unbuffered: a refused write shows at once with its cause.
    errno = 0;
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail(errno ? errno : SystemErrorOfText(m_file->errorString()));
}

TWholeFile::~TWholeFile()
{
    if (m_file && m_file->isOpen())
        m_file->cancelWriting();
}

QIODevice& TWholeFile::Device()
{
    return *m_file;
}

QString TWholeFile::LibraryPath() const
{
    return QStringLiteral("/proc/self/fd/%1").arg(m_file->handle());
}

void TWholeFile::Write(const QByteArray& bytes)
{
    m_buffer += bytes;
    if (m_buffer.size() >= 1 << 16)
        Flush();
}

void TWholeFile::Flush()
{
    errno = 0;
    if (!m_buffer.isEmpty() && m_file->write(m_buffer) != m_buffer.size())
        Fail(errno ? errno : SystemErrorOfText(m_file->errorString()));
    m_buffer.clear();
}

void TWholeFile::Commit()
{
    Flush();
    if (m_file->error() != QFileDevice::NoError)
        FailWithDevice();
    errno = 0;
    if (!m_file->commit()) {
        const int error = errno;
        Fail(SystemErrorOfText(m_file->errorString()) ? SystemErrorOfText(m_file->errorString()) : error);
    }
    SyncFolder(m_path);
}

void TWholeFile::FailWithDevice()
{
    Fail(m_file->error() == QFileDevice::ResourceError ? ENOSPC : SystemErrorOfText(m_file->errorString()));
}

void TWholeFile::Fail(int error)
{
    // A cause Qt names only in its own words: ours for the user, Qt's to the log.
    if (error == 0 && m_file && !m_file->errorString().isEmpty())
        Fail(DeviceFaultText(*m_file, 0, QStringLiteral("Ошибка записи")) + QLatin1Char('.'));
    Fail(FileWriteFaultText(error));
}

void TWholeFile::Fail(const QString& cause)
{
    if (m_file && m_file->isOpen())
        m_file->cancelWriting();
    m_file.reset();
    throw EFileWrite(m_named, cause);
}

void WriteFileWhole(const QString& path, const QByteArray& bytes)
{
    TWholeFile file(path);
    file.Write(bytes);
    file.Commit();
}

void WriteWorkFile(const QString& path, const QByteArray& bytes)
{
    CheckPlainFileTarget(path);
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw EFileWrite(path, FileWriteFaultText(errno ? errno : SystemErrorOfText(file.errorString())));
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const int error = errno ? errno : SystemErrorOfText(file.errorString());
        file.close();
        file.remove();
        throw EFileWrite(path, FileWriteFaultText(error));
    }
    file.close();
}

void WriteFileWholeBy(const QString& path, const std::function<void(TWholeFile& file)>& write)
{
    TWholeFile file(path);
    write(file);
    file.Commit();
}
