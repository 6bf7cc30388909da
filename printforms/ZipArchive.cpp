/*
 * Takes parts out of zip documents and puts them back, using libzip. Packing reads the document
 * and the chosen files into memory, edits a copy in a scratch folder and touches the document
 * itself only in its last step. Unpacking, listing and single reads share one read-only archive
 * object that keeps the document's bytes for as long as the archive is open. The public functions
 * at the end run the private ones through RefusingStandardFaults, with a callback that words a
 * fault as a pack or unpack failure naming the document. A place pointer travels down to the file
 * calls: null means the document is reached by its path, otherwise through the folder and entry
 * the caller holds.
 */
#include "printforms/ZipArchive.h"

#include "platform/FolderSteps.h"
#include "platform/Exception.h"
#include "platform/PlainFile.h"
#include "platform/StandardFault.h"
#include "platform/WholeFile.h"
#include "platform/WorkFolder.h"
#include "platform/Zip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

[[noreturn]] void PackFailed(const QString& document, const QString& cause)
{
    throw Exception(QStringLiteral("Не удалось упаковать документ '") + QDir::toNativeSeparators(document) +
                    QStringLiteral("':\n") + cause);
}

[[noreturn]] void UnpackFailed(const QString& document, const QString& cause)
{
    throw Exception(QStringLiteral("Не удалось распаковать документ '") + QDir::toNativeSeparators(document) +
                    QStringLiteral("':\n") + cause);
}

// With a place, the bytes come from its folder and entry, and the path is passed along and used in
// messages. The fail callback is expected to throw: both branches of the handler rely on it, and
// the empty return at the end would be reached only if it came back.
QByteArray ReadWholeFile(const QString& path, const std::function<void(const QString&)>& fail,
                         const TNameWalk* place = nullptr)
{
    // It is held whole in memory, with the archive made of it.
    const qint64 bound = ZipFileBound();
    try {
        return place ? ReadPlainFileBytesAt(place->Folder(), place->Entry(), path, bound)
                     : ReadPlainFileBytes(path, bound);
    } catch (const EFileRead& e) {
        // Tested first because a file over the bound gets a message with the limit in megabytes,
        // while other causes are worded by the exception itself. Since fail throws, the general
        // message below is not reached for EFBIG.
        if (e.Error() == EFBIG)
            fail(QStringLiteral("файл '") + QDir::toNativeSeparators(path) +
                 QStringLiteral("' больше %1 МБ: столько памяти программе сейчас не отвести").arg(Megabytes(bound)));
        fail(QStringLiteral("не удалось прочитать файл '") + QDir::toNativeSeparators(path) + QStringLiteral("': ") +
             e.Cause());
    }
    return QByteArray();
}

// Two entries of one name: a reader would take one, the office program
// perhaps the other.
QString RepeatedPart(const QString& name)
{
    return QStringLiteral("часть '") + name + QStringLiteral("' в архиве повторяется");
}

// A document's archive read-only from its bytes, which it keeps; every
// failure names the document.
class TReadArchive {
public:
    // The lambda handed to ReadWholeFile calls Fail on an object still being built. That works
    // because Fail needs only m_document, which is already set by then.
    explicit TReadArchive(const QString& document, const TNameWalk* place = nullptr)
        : m_document(document),
          m_zip(ReadWholeFile(document, [this](const QString& cause) { Fail(cause); }, place), ZIP_RDONLY)
    {
        // The handle must be known to exist before the search for repeated names, which walks the
        // open archive.
        if (!m_zip.Archive())
            Fail(ZipErrorText(m_zip.Error()));
        if (const QString repeated = RepeatedZipName(m_zip.Archive()); !repeated.isEmpty())
            Fail(RepeatedPart(repeated));
    }
    [[noreturn]] void Fail(const QString& cause) const { UnpackFailed(m_document, cause); }
    zip_t* Get() const { return m_zip.Archive(); }
    // Gives the entry's index, or a negative number when no entry has this name. The callers treat
    // that differently: Unpack passes over the name, ReadEntry raises.
    zip_int64_t Locate(const QString& name) const
    {
        return zip_name_locate(m_zip.Archive(), name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    }
    // The entry's bytes, never more than the document's size allows.
    QByteArray Read(zip_int64_t index) const
    {
        // The document's own size goes in as the measure for the part. Each result other than
        // Whole ends in Fail, so a caller gets complete bytes or an exception, never a shortened
        // part.
        TZipPart part = ReadZipPart(m_zip.Archive(), zip_uint64_t(index), m_zip.Size());
        const QString name = QString::fromUtf8(zip_get_name(m_zip.Archive(), zip_uint64_t(index), 0));
        if (part.Result == TZipPart::TooLarge)
            Fail(QStringLiteral("часть '") + name + QStringLiteral("' слишком велика"));
        if (part.Result == TZipPart::OverBound)
            Fail(QStringLiteral("часть '") + name +
                 QStringLiteral("' больше %1 МБ: столько памяти программе сейчас не отвести").arg(Megabytes(part.Bound)));
        if (part.Result != TZipPart::Whole)
            Fail(ZipErrorText(TZipError(part.Error).Get()));
        return std::move(part.Bytes);
    }

private:
    // Must stay declared before m_zip: members are initialised in declaration order, and reading
    // the file for m_zip may already need the document's name for its failure message.
    QString m_document;
    TZipBuffer m_zip;
};

// An entry name that stays inside the folder it is written to.
bool SafeEntryName(const QString& name)
{
    // An empty name, one starting at the root, and one with a backslash or a colon are refused
    // outright. Unpack turns backslashes into slashes before it asks, so there "Pictures\a.png"
    // arrives as "Pictures/a.png" and passes.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return false;
    // Whole parts are compared, not substrings: "a..b/c" passes, "a/../c" does not.
    const QStringList parts = name.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral("..")) && !parts.contains(QStringLiteral("."));
}

// The files the name stands for, relative to the folder, "/"-separated.
QStringList ExpandName(const QDir& folder, QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList found;
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString last = name.mid(slash + 1);
    const QString parent = slash < 0 ? QString() : name.left(slash);
    const auto addTree = [&](const QString& relative) {
        // Only files are listed, hidden ones too, at every depth. A folder with no files in it
        // therefore adds nothing to the archive.
        QDirIterator it(folder.filePath(relative), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << folder.relativeFilePath(it.next());
    };
    if (last.contains(QLatin1Char('*')) || last.contains(QLatin1Char('?'))) {
        // Qt takes "*.*" literally and wants a dot in the name, so a file such as "mimetype" would
        // be missed; "*" matches it as well.
        QString mask = last;
        if (mask == QLatin1String("*.*"))
            mask = QStringLiteral("*");
        const QDir sub(folder.filePath(parent));
        // The mask is applied to one level, sorted by name. A folder that matches it is then taken
        // with its whole tree.
        for (const QFileInfo& info : sub.entryInfoList({mask}, QDir::Files | QDir::Dirs | QDir::Hidden |
                                                                   QDir::NoDotAndDotDot, QDir::Name)) {
            const QString relative = folder.relativeFilePath(info.filePath());
            if (info.isDir())
                addTree(relative);
            else
                found << relative;
        }
    } else if (QFileInfo(folder.filePath(name)).isDir()) {
        addTree(name);
    } else if (QFileInfo::exists(folder.filePath(name))) {
        found << name;
    }
    // A name that matches nothing adds nothing and is no error. Overlapping names can list one
    // file twice; Pack then adds it twice, the later one overwriting the earlier.
    return found;
}

}  // namespace

namespace {

// All reading is done before the scratch folder is made, so an unreadable document or part stops
// the work before anything is written.
void Pack(const QString& folder, const QStringList& names, const QString& document, const TNameWalk* place)
{
    const auto fail = [&document](const QString& cause) { PackFailed(document, cause); };
    const QByteArray original = ReadWholeFile(document, fail, place);
    const QDir dir(folder);
    // The contents stay alive until the archive is closed.
    std::vector<QByteArray> contents;
    QStringList files;
    for (const QString& name : names)
        files << ExpandName(dir, name);
    // Filled in step with files: contents[i] holds the bytes of files[i], and the loop that adds
    // the parts depends on that.
    for (const QString& file : files)
        contents.push_back(ReadWholeFile(dir.filePath(file), fail));

    // The archive is rebuilt in a scratch folder of its own and only then
    // written whole over the document.
    TWorkFolder scratch;
    if (!scratch.isValid())
        fail(QStringLiteral("не удалось создать временную папку"));
    const QString work = scratch.filePath(QStringLiteral("document.zip"));
    // The copy has to be on disk before zip_open, which with flags 0 opens an existing archive and
    // does not create one.
    WriteWorkFile(work, original);
    int code = 0;
    TZipPtr archive(zip_open(QFile::encodeName(work).constData(), 0, &code));
    if (!archive)
        fail(ZipErrorText(TZipError(code).Get()));
    // Checked before adding, since an overwrite replaces one entry and would leave its namesake in
    // place.
    if (const QString repeated = RepeatedZipName(archive.get()); !repeated.isEmpty())
        fail(RepeatedPart(repeated));
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QByteArray name = files[i].toUtf8();
        // The final 0 tells libzip not to free the buffer, which belongs to contents. libzip keeps
        // the pointer and reads the bytes when the archive is closed.
        TZipSourcePtr data(
            zip_source_buffer(archive.get(), contents[size_t(i)].constData(), zip_uint64_t(contents[size_t(i)].size()), 0));
        // A source that could not be made also yields -1, so one check below covers both failures.
        // Until the add succeeds the source is still ours and is freed by its pointer when fail
        // throws.
        const zip_int64_t index = data ? zip_file_add(archive.get(), name.constData(), data.get(),
                                                      ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
                                       : -1;
        if (index < 0)
            fail(ZipErrorText(zip_get_error(archive.get())));
        // The archive owns it now.
        data.release();
        // The fastest level: a generated document is packed once and read
        // once. Asked as ZIP_CM_DEFLATE, libzip drops the level of a part
        // that the template held deflated already (content.xml always) and
        // packs it at its default level, several times slower; the default
        // method deflates as well and keeps the level.
        zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFAULT, 1);
    }
    // The new archive is actually written here, so faults of compression or disk space show up
    // now. A failed zip_close leaves the handle allocated and still owned by the pointer; a
    // successful one frees it, hence the release that follows.
    if (zip_close(archive.get()) != 0)
        fail(ZipErrorText(zip_get_error(archive.get())));
    archive.release();
    // The archive the library wrote by name, the very file it made in the
    // scratch folder held, goes in place through the door.
    const int made = OpenMadeFile(scratch.Folder(), "document.zip");
    if (made < 0)
        fail(QStringLiteral("не удалось прочитать файл '") + QDir::toNativeSeparators(work) + QStringLiteral("': ") +
             FileReadFaultText(errno));
    // Closes the descriptor on every way out, including an exception from PlaceMadeFile.
    const auto closeMade = qScopeGuard([made] { ::close(made); });
    // The first step that writes to the document; up to here it has only been read.
    if (place)
        PlaceMadeFile(made, *place, document);
    else
        PlaceMadeFile(made, document);
}

// Returns the names taken in the order asked, with forward slashes. A failure midway raises and
// leaves the parts already written in the folder.
QStringList Unpack(const QString& document, const QStringList& names, const QString& folder, const TNameWalk* place)
{
    const TReadArchive archive(document, place);
    const QDir dir(folder);
    QStringList taken;
    for (QString name : names) {
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Checked before the lookup, so a bad name raises even when the document has no such
        // entry.
        if (!SafeEntryName(name))
            archive.Fail(QStringLiteral("недопустимое имя части '") + name + QStringLiteral("'"));
        const zip_int64_t index = archive.Locate(name);
        if (index < 0)
            continue;
        // Read in full before the folder is made, so a damaged part leaves no empty folder or
        // half-written file of its own.
        const QByteArray data = archive.Read(index);
        const QString target = dir.filePath(name);
        // The name may hold subfolders: "Pictures/a.png" needs "Pictures" under the target folder
        // before the file can be written.
        if (MakeFolderPath(QFileInfo(target).path()) != 0)
            archive.Fail(QStringLiteral("не удалось создать папку '") +
                         QDir::toNativeSeparators(QFileInfo(target).path()) + QStringLiteral("'"));
        // the parts go to a work folder of the caller's own
        WriteWorkFile(target, data);
        taken << name;
    }
    return taken;
}

QStringList EntryNames(const QString& document)
{
    const TReadArchive archive(document);
    QStringList result;
    // Entries are numbered from 0 to count - 1, and the list keeps that order.
    const zip_int64_t count = zip_get_num_entries(archive.Get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        result << QString::fromUtf8(zip_get_name(archive.Get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS));
    return result;
}

QByteArray ReadEntry(const QString& document, const QString& name)
{
    const TReadArchive archive(document);
    const zip_int64_t index = archive.Locate(name);
    // Here a missing entry is an error, as an empty result could not be told from an empty part.
    if (index < 0)
        archive.Fail(QStringLiteral("нет части '") + name + QStringLiteral("'"));
    return archive.Read(index);
}

}  // namespace

// A document larger than the memory left is refused as any other fault.
void PackArchive(const QString& folder, const QStringList& names, const QString& document)
{
    // A null place makes Pack read and replace the document by its path.
    RefusingStandardFaults([&] { Pack(folder, names, document, nullptr); },
                           [&](const QString& cause) { PackFailed(document, cause); });
}

void PackArchive(const QString& folder, const QStringList& names, const TNameWalk& place, const QString& document)
{
    // The place is passed by address for the length of the call only; Pack does not keep it.
    RefusingStandardFaults([&] { Pack(folder, names, document, &place); },
                           [&](const QString& cause) { PackFailed(document, cause); });
}

QStringList UnpackArchive(const QString& document, const QStringList& names, const QString& folder)
{
    return RefusingStandardFaults([&] { return Unpack(document, names, folder, nullptr); },
                                  [&](const QString& cause) { UnpackFailed(document, cause); });
}

QStringList UnpackArchive(const TNameWalk& place, const QString& document, const QStringList& names,
                          const QString& folder)
{
    return RefusingStandardFaults([&] { return Unpack(document, names, folder, &place); },
                                  [&](const QString& cause) { UnpackFailed(document, cause); });
}

QStringList ArchiveEntryNames(const QString& document)
{
    return RefusingStandardFaults([&] { return EntryNames(document); },
                                  [&](const QString& cause) { UnpackFailed(document, cause); });
}

QByteArray ReadArchiveEntry(const QString& document, const QString& name)
{
    return RefusingStandardFaults([&] { return ReadEntry(document, name); },
                                  [&](const QString& cause) { UnpackFailed(document, cause); });
}
