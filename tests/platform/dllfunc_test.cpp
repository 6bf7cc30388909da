// Functions found by name in the plugin folder beside the program, never
// by the system's search, with the library released after a failure.
#include "platform/DllFunc.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLibrary>

namespace {

using TAdd = int (*)(int, int);

// Keeps the reported messages in a list, so a test can count them and compare their texts.
class TRecordingDllFunc : public TDllFunc {
public:
    QStringList Errors;

protected:
    void ReportLoadError(const Exception& error) override { Errors << error.Message(); }
};

QString PluginPath()
{
    // The canonical path has its links resolved, as the process's memory map shows it. For a
    // missing file it is empty, and Mapped would then answer true, since any text contains an
    // empty one.
    return QFileInfo(QDir(PluginFolder()).filePath(QStringLiteral("libtalvektestfuncs.so"))).canonicalFilePath();
}

// Linux lists the files mapped into the process in /proc/self/maps, so a library's path stands
// there for as long as it is loaded.
bool Mapped(const QString& path)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && QString::fromUtf8(maps.readAll()).contains(path);
}

}  // namespace

TEST(DllFunc, AWindowsNameMeansThePluginBesideTheProgramNotTheSearchPath)
{
    // A library of the same name that the system's search finds first.
    QLibrary decoy(QStringLiteral(TALVEK_TEST_SEARCHPATH_DIR "/libtalvektestfuncs.so"));
    ASSERT_TRUE(decoy.load()) << decoy.errorString().toStdString();
    QLibrary byName(QStringLiteral("talvektestfuncs"));
    ASSERT_TRUE(byName.load());
    // The two libraries answer differently: 1 + 2 gives 1003 from the decoy and 3 from the plugin,
    // so the sum tells which one was called.
    ASSERT_EQ(reinterpret_cast<TAdd>(byName.resolve("TestAdd"))(1, 2), 1003);

    // Any letter case, with or without the .dll ending or the lib prefix, must lead to the same
    // plugin file.
    for (const char* name : {"TalvekTestFuncs.dll", "TALVEKTESTFUNCS.DLL", "talvektestfuncs", "libtalvektestfuncs.so"}) {
        SCOPED_TRACE(name);
        TRecordingDllFunc f;
        f.Load(QString::fromLatin1(name), QStringLiteral("TestAdd"));
        ASSERT_TRUE(f.Function) << f.Errors.join(u'\n').toStdString();
        EXPECT_TRUE(f.Errors.isEmpty());
        EXPECT_EQ(reinterpret_cast<TAdd>(f.Function)(1, 2), 3);
        EXPECT_EQ(QFileInfo(f.Module->fileName()).canonicalFilePath(), PluginPath());
        EXPECT_TRUE(Mapped(PluginPath()));
        f.Release();
        // Unmapped again, so the next spelling has to load the library itself.
        EXPECT_FALSE(Mapped(PluginPath()));
    }
}

TEST(DllFunc, AMissingFunctionNamesBothAndLeavesTheLibraryReleased)
{
    // Were the plugin still mapped from before, the last check could not show that Load let it go.
    ASSERT_FALSE(Mapped(PluginPath()));
    TRecordingDllFunc f;
    f.Load(QStringLiteral("TalvekTestFuncs.dll"), QStringLiteral("NoSuchFunc"));
    EXPECT_FALSE(f.Function);
    EXPECT_FALSE(f.Module);
    EXPECT_EQ(f.Errors, QStringList{
                            "Не найдена функция \"NoSuchFunc\" в библиотеке \"TalvekTestFuncs.dll\""});
    EXPECT_FALSE(Mapped(PluginPath()));
}

TEST(DllFunc, MissingAndRefusedLibraries)
{
    struct TCase {
        const char* Name;
        const char* Error;
    };
    // A plain unknown name is "not found". An empty name, "..", or one with a folder or drive in
    // it is refused as a name, even where such a file exists.
    const TCase cases[] = {
        {"NoSuchLib.dll", "Не найдена библиотека \"NoSuchLib.dll\""},
        {"", "Недопустимое имя библиотеки \"\""},
        {"../plugins/libtalvektestfuncs.so", "Недопустимое имя библиотеки \"../plugins/libtalvektestfuncs.so\""},
        {TALVEK_TEST_SEARCHPATH_DIR "/libtalvektestfuncs.so", "Недопустимое имя библиотеки"},
        {"C:\\TALVEK\\TalvekTestFuncs.dll", "Недопустимое имя библиотеки"},
        {"..", "Недопустимое имя библиотеки \"..\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordingDllFunc f;
        f.Load(QString::fromUtf8(c.Name), QStringLiteral("TestAdd"));
        EXPECT_FALSE(f.Function);
        EXPECT_FALSE(f.Module);
        // One failure gives one report. ASSERT is needed because the next line reads Errors[0].
        ASSERT_EQ(f.Errors.size(), 1);
        EXPECT_TRUE(f.Errors[0].startsWith(QString::fromUtf8(c.Error))) << f.Errors[0].toStdString();
    }
}
