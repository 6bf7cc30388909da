#include "workbench/NewDatFile.h"

#include "common/MessageBox.h"
#include "commonwin/WaitBox.h"
#include "configbase/ConfigBaseFile.h"
#include "configbase/ConfigBaseText.h"
#include "platform/WholeFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

// Closes a store on every way out.
class TCloseStore {
public:
    explicit TCloseStore(TConfigBaseFile& store) : m_store(store) {}
    ~TCloseStore() { m_store.Close(); }
    TCloseStore(const TCloseStore&) = delete;
    TCloseStore& operator=(const TCloseStore&) = delete;

private:
    TConfigBaseFile& m_store;
};

} // namespace

bool CreateDatCopy(const QString& source, const QString& target, int blockSize)
{
    TConfigBaseFile sourceBase;
    TConfigBaseFile targetBase;
    TCloseStore closeSource(sourceBase);
    TCloseStore closeTarget(targetBase);

    if (!sourceBase.OpenReadOnly(true, source, false, QString(), 0)) {
        ShowMessageBox(QStringLiteral("Не могу открыть файл ") + source, QString(), MB_OK | MB_ICONHAND);
        return false;
    }
    // A device, a folder or a link to either is refused before anything
    // is asked or written.
    try {
        CheckPlainFileTarget(target);
    } catch (const EFileWrite& e) {
        ShowMessageBox(QStringLiteral("Ошибка создания файла ") + target + QStringLiteral(":\n") + e.Cause(), QString(),
                       MB_OK | MB_ICONHAND);
        return false;
    }
    // The question names the file that would go: through a link, the one it names.
    TNameWalk replaced;
    if (replaced.Walk(QFile::encodeName(target), true) && replaced.Found()) {
        const QString real = QFile::decodeName(replaced.Path());
        const QString named = real == QDir::cleanPath(QFileInfo(target).absoluteFilePath())
                                  ? target + QStringLiteral(" есть на диске.\n")
                                  : target + QStringLiteral(" - ссылка на файл ") + real + QStringLiteral(".\n");
        if (ShowMessageBox(QStringLiteral("Файл ") + named +
                               QStringLiteral("Для запуска процедуры копирования файл должен быть удален.\n\n") +
                               QStringLiteral("Удалить файл ") + real + QStringLiteral(" ?"),
                           QString(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return false;
    }
    if (ShowMessageBox(QStringLiteral("Сейчас будет запущена процедура создания файла\n") + target +
                           QStringLiteral("\nс размером блока - ") + QString::number(blockSize) +
                           QStringLiteral(" байт.\nВ файл будет скопирована информация из файла\n") + source +
                           QStringLiteral("\n\nЗапустить процедуру создания файла?"),
                       QString(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return false;

    TWaitBox wait(QStringLiteral("Создание файла..."));
    if (blockSize < 0)
        blockSize = sourceBase.GetBlockSize();

    // The old target stays until the new file is complete: Create writes
    // under a name of its own, ends a save of the old target that a crash
    // stopped, keeps its writers out and renames over it at Close.
    errno = 0;
    if (!targetBase.Create(target, blockSize)) {
        const int error = errno;
        ShowMessageBox(QStringLiteral("Ошибка создания файла ") + target +
                           (error ? QStringLiteral(":\n") + FileWriteFaultText(error) : QString()),
                       QString(), MB_OK | MB_ICONHAND);
        return false;
    }

    // The dump goes through memory: no helper file in the current folder.
    QBuffer dump;
    dump.open(QIODevice::ReadWrite);
    DumpPart(sourceBase, source, dump, -1);
    dump.seek(0);
    LoadPart(targetBase, target, dump, -1);

    std::uint8_t version = 0;
    QString typeCode;
    sourceBase.GetVersion(version, typeCode);
    if (!typeCode.isEmpty() && version != 0)
        targetBase.SetVersion(version, typeCode);
    std::uint8_t priority = 0;
    if (sourceBase.GetPriority(priority))
        targetBase.SetPriority(priority);

    sourceBase.Close();
    targetBase.Close();
    return true;
}

void CreateNewDatFile(const QString& source, const QString& target, int blockSize, const QString& caption)
{
    if (CreateDatCopy(source, target, blockSize))
        ShowMessageBox(QStringLiteral("Файл ") + target + QStringLiteral(" успешно создан."), caption,
                       MB_OK | MB_ICONINFORMATION);
}
