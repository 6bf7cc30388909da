// Each run of a menu item leaves one row "Вход в пункт меню" in CFG_SYSLOG
// when that event is enabled, whatever the item does afterwards.
#include "EventLogFixture.h"
#include "MenuItemBuilders.h"

#include "admin/MenuAdmin.h"
#include "common/RequestTestUtils.h"

namespace {

using namespace Qt::StringLiterals;

TEST_F(EventLogDbTest, EachMenuRunWritesOneRowWhenEnabled)
{
    OpenOrFail();
    EnableStandard({6});
    AdmUser().Current.Login = u"ivan"_s;
    TBoxRecorder boxes;
    FreeGlobalMenuAdmin();
    TMenuAdmin& menu = GlobalMenuAdmin();
    menu.ItemAccess = [](const TCustMenuItem&, TAcsUser& access) { access = TAcsUser(); };
    TCustMenuItems& items = *menu.GetItems();
    menu.RunItem(*AddMenuItem(items, u"A"_s, u"Ничего"_s));
    menu.RunAction(*AddMenuItem(items, u"B"_s, u"Надстройка"_s, makAddIn));
    // An item refused for its settings has been entered all the same.
    menu.RunItem(*AddMenuItem(items, u"C"_s, u"Без формы"_s, makTableForm));
    EXPECT_EQ(LogRows(u"CAPTION, USER_NAME, MESSAGE"_s),
              (QStringList{u"Вход в пункт меню|ivan|Ничего"_s, u"Вход в пункт меню|ivan|Надстройка"_s,
                           u"Вход в пункт меню|ivan|Без формы"_s}));
    EXPECT_EQ(boxes.Boxes.size(), 2u);
    FreeGlobalMenuAdmin();
}

}  // namespace
