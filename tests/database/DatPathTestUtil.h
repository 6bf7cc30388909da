#pragma once
// A configuration laid out in a temporary folder as the system writes it:
// files with Windows paths, DAT files with type codes and priorities, and
// the resolver's global state put back after every test.
#include "SessionFolders.h"
#include "common/ProtocolView.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"
#include "database/PrivateDir.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// A file that may not be written for the length of the object's life: its
// write permissions go, and for a user who writes anyway (root) it is made
// immutable. Ok() is false when neither could be done.
class TReadOnlyFile {
public:
    explicit TReadOnlyFile(const QString& path) : m_path(path), m_permissions(QFile::permissions(path))
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        if (::geteuid() == 0)
            m_immutable = SetImmutable(true);
    }
    ~TReadOnlyFile()
    {
        if (m_immutable)
            SetImmutable(false);
        QFile::setPermissions(m_path, m_permissions);
    }
    TReadOnlyFile(const TReadOnlyFile&) = delete;
    TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

    bool Ok() const { return ::geteuid() != 0 || m_immutable; }

private:
    bool SetImmutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString m_path;
    QFile::Permissions m_permissions;
    bool m_immutable = false;
};

// A catalogue receiver that writes down every file handed to it as
// "file=priority", registered for the length of its life.
template <class T, class I = IDatCatalogue<T>>
class TCatchFiles : public I {
public:
    explicit TCatchFiles(QStringList& lines) : m_lines(lines), m_scope(this) {}
    T* Global() override { return nullptr; }
    void AddFile(T*, const QString& file, int priority) override { m_lines << file + "=" + QString::number(priority); }

private:
    QStringList& m_lines;
    TServiceScope<I> m_scope;
};

class TCatchMenuFiles : public TCatchFiles<TMenuAdmin, IMenuCatalogue> {
public:
    using TCatchFiles::TCatchFiles;
    QString MenuFileName(TMenuAdmin*) override { return QString(); }
};

class TCatchQueryFiles : public TCatchFiles<TQueryMan, IQueryCatalogue> {
public:
    using TCatchFiles::TCatchFiles;
    QString QueryMainFile(TQueryMan*) override { return QString(); }
    void SetQueryDatFolder(const QString&) override {}
};

class DatPathFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QStringList messages;
    QStringList missingProtocol;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        messages << r.text;
        return IDYES;
    }};
    // The protocol of missing files is recorded, not shown.
    THookScope<IProtocolPresenter> missingView{[this](const TProtocolView& view, quint16, int) {
        missingProtocol << view.Caption;
        missingProtocol += *view.Lines;
        return false;
    }};
    TTestFolders folders;

    void SetUp() override
    {
        DatPathLogon() = TDatPathLogon();
        folders.Private.Root = Path("tmp");
        QDir().mkpath(Path("tmp"));
        SetPriorityFileFolder(Path("prog"));
    }
    void TearDown() override
    {
        FreeDatFilePaths();
        ReleasePrivateDir();
        ClearDatFilePaths();
        DatPathLogon() = TDatPathLogon();
        SetPriorityFileFolder(QString());
    }

    QString Path(const QString& rel) const { return dir.filePath(rel); }

    // A text file in code page 1251, folders made as needed.
    void WriteText(const QString& rel, const QString& text) const
    {
        QDir().mkpath(QFileInfo(Path(rel)).path());
        QFile f(Path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToCp1251(text));
    }
    QString ReadText(const QString& rel) const
    {
        QFile f(Path(rel));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return FromCp1251(f.readAll());
    }

    // A DAT file with a type code and version, with a priority unless it is negative.
    void MakeDat(const QString& rel, const QString& typeCode, int priority, uint8_t version = 86) const
    {
        QDir().mkpath(QFileInfo(Path(rel)).path());
        TConfigBase base;
        ASSERT_TRUE(base.Create(Path(rel), 512));
        base.SetVersion(version, typeCode);
        if (priority >= 0)
            base.SetPriority(uint8_t(priority));
        base.Close();
    }

    // "PRIORITY.DAT" with the given values; a missing one (-1) stays absent.
    void MakePriorityFile(const QString& rel, int system, int working, int own) const
    {
        QDir().mkpath(QFileInfo(Path(rel)).path());
        TConfigBase base;
        ASSERT_TRUE(base.Create(Path(rel), 512));
        if (own >= 0)
            base.SetPriority(uint8_t(own));
        const int coll = base.OpenCollection(0, QStringLiteral("PRIORITY"), true);
        ASSERT_GE(coll, 0);
        if (system >= 0)
            base.WriteLong(coll, 1, system);
        if (working >= 0)
            base.WriteLong(coll, 2, working);
        base.CloseCollection(coll);
        base.Close();
    }
};
