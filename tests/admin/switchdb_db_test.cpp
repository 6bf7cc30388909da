// System procedure "Смена БД" on a real embedded Firebird: the program ends
// only after the main database was switched, and says why first.
#include "MenuItemBuilders.h"
#include "../database/AliasTestUtil.h"
#include "../platform/FbTestDatabase.h"

#include "admin/MenuAdmin.h"
#include "admin/SystemProcedures.h"
#include "common/Commands.h"
#include "database/ReserveDatabase.h"

namespace {

using namespace Qt::StringLiterals;

// The chooser "Выбор БД": takes the named entry, or cancels when none is left.
class TChooser : public IReserveDatabaseRequest {
public:
    // Consumed from the front, one for each request. A name that is not among those offered also
    // gives -1, because indexOf finds nothing, and so acts like a cancel.
    QStringList Answers;
    int Asked = 0;
    int ChooseReserveDatabase(const QStringList& names, int) override
    {
        ++Asked;
        return Answers.isEmpty() ? -1 : int(names.indexOf(Answers.takeFirst()));
    }
};

class SwitchDatabaseTest : public AliasFixture {
protected:
    void SetUp() override
    {
        AliasFixture::SetUp();
        Fb = std::make_unique<TFbTestDatabase>(u"FBSWITCH"_s);
        Fb->Db->DatabaseName = u"FBSWITCH_FIXTURE"_s;
        // An alias whose file does not exist in the temporary folder, so that connecting through
        // it fails.
        AddEngineAlias(u"NODB"_s, u"INTRBASE"_s, {u"SERVER NAME="_s + Dir.path() + u"/missing.fdb"_s,
                                                  u"USER NAME=SYSDBA"_s});
        FreeGlobalMenuAdmin();
        GlobalMenuAdmin().MainForm = &View;
    }
    void TearDown() override
    {
        // View is a member of this fixture, so the global menu object must drop its pointer before
        // the fixture goes. The main connection is then freed before the test database it may be
        // using.
        GlobalMenuAdmin().MainForm = nullptr;
        FreeGlobalMenuAdmin();
        AliasMan().Clear();
        FreeMainConnection();
        Fb.reset();
        AliasFixture::TearDown();
    }

    std::unique_ptr<TFbTestDatabase> Fb;
    TCountingView View;
    TChooser Chooser;
    // Declared after Chooser, so it is destroyed first and never outlives the object it points to.
    TServiceScope<IReserveDatabaseRequest> m_chooser{&Chooser};
    TBoxRecorder Boxes;
};

TEST_F(SwitchDatabaseTest, TheProgramEndsOnlyAfterASwitch)
{
    const QString restart = u"Для завершения переключения на другую БД необходимо перезапустить приложение.\n"
                            u"Сейчас приложение будет закрыто и Вам придется запустить его снова."_s;
    // Between them the rows cover no attempt, a failed attempt, and a failed attempt followed by a
    // good one. The mainAlias value is compared only when the program ended; otherwise TALVEK must
    // still have OLD.
    struct TCase {
        const char* name;
        QStringList answers;
        QStringList boxes;  // the last boxes shown
        int terminated;
        QString mainAlias;
    } cases[] = {
        {"cancelled", {}, {}, 0, u"FBSWITCH"_s},
        {"failed, then cancelled", {u"RES_BAD"_s}, {}, 0, u"FBSWITCH"_s},
        {"failed, then switched", {u"RES_BAD"_s, u"RES_GOOD"_s}, {restart}, 1, u"FBSWITCH"_s},
    };
    TRegistrations procedures = AdminSystemProcedures();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because a successful switch changes the alias of TALVEK.
        // RES_BAD leads to the missing file and RES_GOOD to the real test database.
        WriteIni(u"[TALVEK]\nBdeAlias=OLD\nLP=0\nType=2\n"
                 u"[RES_BAD]\nBdeAlias=NODB\nType=3\nLP=0\nLogin=SYSDBA\n"
                 u"[RES_GOOD]\nBdeAlias=FBSWITCH\nType=3\nLP=0\nLogin=SYSDBA\n"_s);
        AliasMan().Clear();
        AliasMan().LoadFromIni(IniPath());
        Terminated = 0;
        Boxes.Boxes.clear();
        Chooser.Answers = c.answers;
        RunSystemProcedure(29);
        EXPECT_EQ(Terminated, c.terminated);
        EXPECT_EQ(Info(u"TALVEK"_s).BdeAlias, c.terminated ? c.mainAlias : u"OLD"_s);
        QStringList last;
        // Boxes about a failed connection are left out by their opening words. In the third case
        // RES_BAD fails first, and only the restart message may remain after the filter.
        for (const auto& b : Boxes.Boxes)
            if (!b.text.startsWith(u"Не установить связь"_s))
                last << b.text;
        EXPECT_EQ(last, c.boxes);
        if (c.terminated) {
            ASSERT_FALSE(Boxes.Boxes.empty());
            // Compared with the whole mask because in the Win32 values this icon has two bits set
            // (0x30); a plain non-zero test would also accept the error icon (0x10).
            EXPECT_EQ(Boxes.Boxes.back().flags & MB_ICONEXCLAMATION, MB_ICONEXCLAMATION);
        }
    }
}

}  // namespace
