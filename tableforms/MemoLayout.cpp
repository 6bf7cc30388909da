/*
 * Stores the place and font of a memo window under its form and field, and checks a stored place
 * against the screen before use. Loading gives an empty layout when the base or the path cannot be
 * opened; saving then quietly does nothing. Child windows and the others keep separate places in
 * one collection but share the font.
 */
#include "tableforms/MemoLayout.h"

#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "configbase/TfLayout.h"

namespace {

QString PathOf(const QString& formAlias, const QString& fieldAlias)
{
    return QStringLiteral("TFORMS\\") + formAlias + u'\\' + fieldAlias + u'\\';
}

// The four numbers lie 10 apart, so a child uses 30, 40, 50, 60 and the other kind 35, 45, 55, 65,
// with no overlap.
int FirstNumber(bool child) { return child ? 30 : 35; }

}  // namespace

TMemoLayout LoadMemoLayout(const QString& formAlias, const QString& fieldAlias, bool child)
{
    TMemoLayout layout;
    // The base is declared before its handles, so they are destroyed first, while it still exists.
    TConfigBase base;
    TCfgBaseOpen open(base, GetConfigDatName(), false, QStringLiteral("CO"));
    if (!open)
        return layout;
    TCfgHandle part(base, base.OpenPath(-1, PathOf(formAlias, fieldAlias), false, false), false);
    if (!part.IsValid())
        return layout;
    {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), QStringLiteral("LAYOUT"), false), true);
        if (coll.IsValid()) {
            TCfgProps p(base, coll.Get());
            const int n = FirstNumber(child);
            int32_t left = 0, top = 0, width = 0, height = 0;
            // Reading stops at the first missing number, so Place has meaning only together with
            // HasPlace.
            layout.HasPlace = p.Long(n, left) && p.Long(n + 10, top) && p.Long(n + 20, width) && p.Long(n + 30, height);
            layout.Place = QRect(left, top, width, height);
        }
    }
    TCfgHandle font(base, base.OpenCollection(part.Get(), QStringLiteral("FONT"), false), true);
    if (font.IsValid()) {
        TCfgProps p(base, font.Get());
        int32_t size = 0;
        // HasFont depends on the name alone, not on the size.
        layout.HasFont = p.Str(80, layout.FontName);
        p.Long(81, size);
        layout.FontName = layout.FontName.left(31);
        layout.FontSize = size;
    }
    return layout;
}

void SaveMemoLayout(const QString& formAlias, const QString& fieldAlias, bool child, const QRect* place,
                    const QString* fontName, int fontSize)
{
    TConfigBase base;
    TCfgBaseOpen open(base, GetConfigDatName(), true, QStringLiteral("CO"));
    if (!open)
        return;
    TCfgHandle part(base, base.OpenPath(-1, PathOf(formAlias, fieldAlias), false, true), false);
    if (!part.IsValid())
        return;
    // A null place leaves the stored one alone, and a null name does the same for the font, size
    // included.
    if (place) {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), QStringLiteral("LAYOUT"), true), true);
        if (coll.IsValid()) {
            TCfgProps p(base, coll.Get());
            const int n = FirstNumber(child);
            p.WLong(n, place->left());
            p.WLong(n + 10, place->top());
            p.WLong(n + 20, place->width());
            p.WLong(n + 30, place->height());
        }
    }
    if (fontName) {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), QStringLiteral("FONT"), true), true);
        if (coll.IsValid()) {
            TCfgProps p(base, coll.Get());
            p.WStr(80, *fontName);
            p.WLong(81, fontSize);
        }
    }
}

bool MemoPlaceOnScreen(const TMemoLayout& layout, bool child, const QSize& screen, const QSize& current, QRect& place)
{
    if (!layout.HasPlace)
        return false;
    const QRect& stored = layout.Place;
    if (child) {
        // Just the size is checked here; a child's position is used unchanged.
        if (stored.width() <= 0 || stored.height() <= 0)
            return false;
        place = stored;
        return true;
    }
    // A screen 1080 high gives 972: a top of 971 passes, 972 is refused, and a height of 1000
    // becomes the current height.
    const int tallest = screen.height() * 9 / 10;
    if (stored.left() < 0 || stored.left() >= screen.width() || stored.top() < 0 || stored.top() >= tallest)
        return false;
    place = QRect(stored.left(), stored.top(), stored.width() > screen.width() ? current.width() : stored.width(),
                  stored.height() > tallest ? current.height() : stored.height());
    return true;
}
