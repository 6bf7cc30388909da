// An OpenOffice print form whose template is a Word document, its output
// file in a folder others share: LibreOffice (a stub that writes as it
// does, by name, following every link) converts it. Another user's link
// planted under the converted document's name, in a folder anyone may
// write (sticky or not), never leads the conversion to the file it names;
// a conversion that made nothing is told so, whatever the name holds; and
// the user's folder swapped, before each step of the write in turn, for
// another user's link, or for a fellow group member's, which the rule
// follows, changes nothing outside the folder the walk found. Each run is
// a child as another uid than the test's, and decides by what lies on disk
// afterwards.
#include "OdtTestUtil.h"
#include "OfficeGenerationFixture.h"

#include "../ChildAnswer.h"
#include "../OwnedEntries.h"

#include "platform/FolderSteps.h"
#include "printforms/OOGenerator.h"
#include "printforms/OfficeRunner.h"
#include "printforms/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>


#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace officeconversion_folders_test {

constexpr uid_t User = 4242;
constexpr uid_t Other = 4243;
constexpr uid_t Member = 65534;  // nobody, whom the system lists in group 65534
constexpr gid_t MembersGroup = 65534;

class OfficeConversionFolders : public TOfficeGenerationFixture {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "other users' folders and links are made by the superuser";
        ASSERT_TRUE(Root.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(Root.path()).constData(), 0755), 0);
        Home = Root.filePath(QStringLiteral("home"));
        Cfg = Home + QStringLiteral("/cfg");
        Shared = Root.filePath(QStringLiteral("shared"));
        Tools = Root.filePath(QStringLiteral("tools"));
        MakeOwnedFolder(Tools, 0755, 0, 0);
        // The template: any bytes under a Word document's name, converted by
        // the stub into the document below.
        Templ = Tools + QStringLiteral("/X.doc");
        PutOwnedFile(Templ, "a Word document", 0);
        Converted = Tools + QStringLiteral("/made.odt");
        WriteOdt(Converted, QStringLiteral("<text:p>новый документ</text:p>"));
        ::chmod(QFile::encodeName(Converted).constData(), 0644);
    }

    // A stub that writes what LibreOffice writes, as it writes it: by name
    // into the folder it is given, following every link there.
    void Office(bool makes)
    {
        const QString script = Tools + QStringLiteral("/office.sh");
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray text = "#!/bin/sh\nout=''\nwhile [ $# -gt 1 ]; do [ \"$1\" = --outdir ] && out=\"$2\"; shift; done\n";
        if (makes)
            text += "name=$(basename \"$1\"); cp '" + QFile::encodeName(Converted) + "' \"$out/${name%.*}.odt\"\n";
        file.write(text);
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(script).constData(), 0755), 0);
        SetOfficeProgramForTest(script);
    }

    // The user's files at home: a letter, and a document of the output's name.
    void FreshHome()
    {
        QDir(Home).removeRecursively();
        MakeOwnedFolder(Home, 0755, User, User);
        MakeOwnedFolder(Cfg, 0755, User, User);
        PutOwnedFile(Cfg + QStringLiteral("/victim.odt"), "the user's own document", User);
        PutOwnedFile(Cfg + QStringLiteral("/X.odt"), "the user's X.odt at home", User);
        PutOwnedFile(Cfg + QStringLiteral("/X.doc"), "the user's X.doc at home", User);
    }

    // The generation as the user (his groups as given), the folder swapped
    // at step `at` when asked (0: never): the messages it showed, or
    // "steps N" when it took fewer steps.
    QString GenerateAsUser(const QString& output, int at, const std::function<void()>& swap, bool member)
    {
        static int counted = 0;
        static int swapAt = 0;
        static const std::function<void()>* swapping = nullptr;
        counted = 0;
        swapAt = at;
        swapping = &swap;
        TOOSettings s;
        s.TemplateFile = Templ;
        s.Caption = QStringLiteral("Накладная");
        s.DocScope = Doc;
        s.Evaluator = &Ev;
        s.OutputFile = output;
        const TChildAnswer child = AnswerOfAChild([&] {
            const gid_t groups[] = {User, MembersGroup};
            // The superuser kept as the saved user: the swap is made as the
            // other user would make it, the write as the user.
            if (::setgroups(member ? 2 : 1, groups) != 0 || ::setgid(User) != 0 || ::setresuid(User, User, 0) != 0)
                return QByteArrayLiteral("no user");
            ::umask(022);
            // Made before the first step is counted: its own work folder
            // is no step of the document's write.
            TOOGeneration g(s);
            g.Runner = TOfficeRunner(60);
            QStringList shown;
            g.ShowException = [&shown](const std::exception& e) { shown << QString::fromUtf8(e.what()); };
            FolderStepHook = [](TFolderStep, const QByteArray&) {
                if (++counted != swapAt)
                    return;
                if (::seteuid(0) != 0)
                    ::_exit(4);
                (*swapping)();
                if (::seteuid(User) != 0)
                    ::_exit(5);
            };
            g.RunGeneration();
            FolderStepHook = nullptr;
            if (at > 0 && counted < swapAt)
                return QByteArrayLiteral("steps ") + QByteArray::number(counted);
            return (QStringLiteral("shown|") + shown.join(QStringLiteral("\n---\n"))).toUtf8();
        });
        return child.ExitedNormally() ? QString::fromUtf8(child.Answer)
                                      : QStringLiteral("the child ended with status %1").arg(child.Status);
    }

    QTemporaryDir Root;
    QString Home, Cfg, Shared, Tools, Templ, Converted;
};

// Another user's link under the converted document's name, to the user's
// own document: in a folder anyone may write, sticky or not, the link is
// refused naming it and whose it is, and the document it names keeps its
// bytes. Where the office made nothing, that is told, even with the user's
// own link there: the file it names is never taken for the result.
TEST_F(OfficeConversionFolders, AnotherUsersLinkUnderTheConvertedNameNeverLeadsTheConversion)
{
    for (const mode_t mode : {mode_t(0777), mode_t(01777)})
        for (const bool makes : {true, false}) {
            SCOPED_TRACE(testing::Message() << "a folder of mode " << std::oct << mode << std::dec
                                            << (makes ? "" : ", the office making nothing"));
            FreshHome();
            QDir(Shared).removeRecursively();
            MakeOwnedFolder(Shared, mode, 0, 0);
            const QString link = Shared + QStringLiteral("/X.odt");
            PlantOwnedLink(Cfg + QStringLiteral("/victim.odt"), link, makes ? Other : User);
            Office(makes);
            const std::map<QString, QByteArray> before = FolderSnapshot(Home);
            const QString shown = GenerateAsUser(Shared + QStringLiteral("/X.doc"), 0, [] {}, false);
            ASSERT_TRUE(shown.startsWith(QStringLiteral("shown|"))) << shown.toStdString();
            EXPECT_EQ(FolderSnapshot(Home), before) << shown.toStdString();
            EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays";
            if (makes)
                EXPECT_TRUE(shown.contains(link) && shown.contains(QStringLiteral("ссылка пользователя 4243")))
                    << shown.toStdString();
            else
                EXPECT_TRUE(shown.contains(QStringLiteral("LibreOffice не создал файл")) && shown.contains(QStringLiteral("X.odt")))
                    << shown.toStdString();
        }
}

// The user's folder on the shared path ("shared/proj", his output file
// there) swapped for a link to his folder at home just before each step of
// the generation in turn: another user's link in a folder anyone may write,
// or a fellow member's in the group's folder, whom the rule trusts.
// Whatever the step, nothing at home changes or appears: the document is
// made in the folder the walk found, or the generation fails naming it.
TEST_F(OfficeConversionFolders, TheUsersFolderSwappedBeforeAnyStepChangesNothingOutsideTheFolderWalked)
{
    const struct {
        const char* Name;
        mode_t Mode;
        gid_t Group;
        uid_t LinkOwner;
        bool UserInGroup;
    } folders[] = {
        {"another user's link in a folder anyone may write", 0777, 0, Other, false},
        {"a member's link in the group's folder", 0775, MembersGroup, Member, true},
    };
    Office(true);
    for (const auto& folder : folders) {
        int swaps = 0;
        for (int at = 1; at < 200; ++at) {
            SCOPED_TRACE(testing::Message() << folder.Name << ", swapped before step " << at);
            FreshHome();
            QDir(Shared).removeRecursively();
            MakeOwnedFolder(Shared, folder.Mode, 0, folder.Group);
            const QString proj = Shared + QStringLiteral("/proj");
            const QString moved = Shared + QStringLiteral("/proj.moved");
            MakeOwnedFolder(proj, 0755, User, User);
            PutOwnedFile(proj + QStringLiteral("/X.odt"), "the user's X.odt on the shared path", User);
            const std::map<QString, QByteArray> before = FolderSnapshot(Home);
            const QString cfg = Cfg;
            const uid_t owner = folder.LinkOwner;
            const std::function<void()> swap = [proj, moved, cfg, owner] {
                const QByteArray a = QFile::encodeName(proj), b = QFile::encodeName(moved),
                                 link = QFile::encodeName(cfg);
                if (::rename(a.constData(), b.constData()) != 0 || ::symlink(link.constData(), a.constData()) != 0 ||
                    ::lchown(a.constData(), owner, owner) != 0)
                    ::_exit(6);
            };
            const QString answer = GenerateAsUser(proj + QStringLiteral("/X.doc"), at, swap, folder.UserInGroup);
            if (answer.startsWith(QStringLiteral("steps "))) {
                EXPECT_EQ(FolderSnapshot(Home), before);
                break;
            }
            ++swaps;
            ASSERT_TRUE(answer.startsWith(QStringLiteral("shown|"))) << answer.toStdString();
            EXPECT_EQ(FolderSnapshot(Home), before) << answer.toStdString();
            EXPECT_EQ(QDir(Home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                      QStringList{QStringLiteral("cfg")})
                << "nothing appears beside the user's folder";
            const QString told = answer.mid(6);
            if (told.isEmpty()) {
                // Done: the document is whole in the folder the walk found.
                const QString made = moved + QStringLiteral("/X.odt");
                EXPECT_TRUE(ArchiveEntryNames(made).contains(QStringLiteral("content.xml"))) << made.toStdString();
                EXPECT_FALSE(QFileInfo::exists(moved + QStringLiteral("/X.doc"))) << "the converted copy goes";
            } else {
                EXPECT_TRUE(told.contains(QStringLiteral("X."))) << told.toStdString();
            }
        }
        EXPECT_GE(swaps, 8) << folder.Name;
    }
}

}  // namespace officeconversion_folders_test
