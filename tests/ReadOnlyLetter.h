#pragma once
// A read-only file of the user's that a link inside a read-only folder of a
// tree names: removing the tree must leave the file as it was, its rights
// and its bytes (a removal that gives a read-only entry write rights by its
// path changes the file the link names).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>

class TReadOnlyLetter {
public:
    explicit TReadOnlyLetter(const QString& path) : Path(path)
    {
        QFile file(path);
        Made = file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
        file.close();
        Made = Made && ::chmod(QFile::encodeName(path).constData(), 0444) == 0;
    }
    // The folder made read-only with a link "letter" to the file in it.
    bool LinkIn(const QString& folder) const
    {
        return QDir().mkpath(folder) && QFile::link(Path, QDir(folder).filePath(QStringLiteral("letter"))) &&
               ::chmod(QFile::encodeName(folder).constData(), 0555) == 0;
    }
    ::testing::AssertionResult Unchanged() const
    {
        struct stat st {};
        if (::lstat(QFile::encodeName(Path).constData(), &st) != 0)
            return ::testing::AssertionFailure() << "the letter is gone";
        if ((st.st_mode & 07777) != 0444)
            return ::testing::AssertionFailure() << "the letter's rights are now " << std::oct << (st.st_mode & 07777);
        QFile file(Path);
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != Bytes)
            return ::testing::AssertionFailure() << "the letter's bytes changed";
        return ::testing::AssertionSuccess();
    }

    const QString Path;
    const QByteArray Bytes = "Письмо\n";
    bool Made = false;
};
