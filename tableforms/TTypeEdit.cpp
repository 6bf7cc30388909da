/*
 * Keeps the edits of one table type and its tool-bar buttons between the editor's controls and the
 * catalogue. FieldsOf copies a button out for the controls, and StoreCurrent checks the fields and
 * writes them back into Info. AddButton, MoveCurrent and Save first store the fields they are
 * given, so a refused identifier stops them before the button list or the catalogue changes.
 * Current has to follow the tool bar through each add, delete and move, and is -1 when there is no
 * button.
 */
#include "tableforms/TTypeEdit.h"

#include "common/PlatformInfo.h"
#include "common/TextUtils.h"
#include "tables/TblEdit.h"

#include <QRegularExpression>

namespace {

TTTypeEditCheck Failed(const QString& message, TTTypeEditPage page, TTTypeEditField field, bool information = false)
{
    TTTypeEditCheck check;
    check.Ok = false;
    check.Message = message;
    check.Information = information;
    check.Page = page;
    check.Field = field;
    return check;
}

// A designation names a collection and a part of the store: a backslash or
// a control character in it counts as no designation.
bool IsUsableName(const QString& name)
{
    if (name.isEmpty() || name.contains(u'\\'))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

} // namespace

QString ProcedureOfFields(const TTTypeButtonFields& fields)
{
    switch (fields.ProcKind) {
    case 1: return AliasOfDisplayText(fields.AliasText);
    case 2: {
        static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
        QString text;
        // Splitting an empty text would still give one empty line, hence the test. "A\nB" becomes
        // "A\r\nB\r\n\n", and an empty text becomes a single LF.
        if (!fields.ProcText.isEmpty())
            for (const QString& line : fields.ProcText.split(lineBreak))
                text += line + QStringLiteral("\r\n");
        // FieldsOf tells a text from an alias by a line feed, so this one makes even an empty text
        // read back as kind 2.
        return text + QLatin1Char('\n');
    }
    default: return QString();
    }
}

TTTypeEditModel::TTTypeEditModel(TTTypeMan& man, TTTypeInfo& info, bool readOnly)
    : Man(man), Info(info), ReadOnly(readOnly)
{
    Current = ButtonCount() > 0 ? 0 : -1;
}

TTfToolItem* TTTypeEditModel::Button(int index) const
{
    return Info.ToolBar.GetItem(index);
}

TTTypeButtonFields TTTypeEditModel::FieldsOf(int index) const
{
    TTTypeButtonFields f;
    const TTfToolItem* b = Button(index);
    if (!b)
        return f;
    f.Id = b->ButtonId;
    f.Hint = b->Hint;
    f.Hidden = b->Hidden;
    f.Glyph = b->Glyph;
    f.NumGlyphs = b->GlyphCount;
    f.LocalMenu = b->LocalMenu;
    f.HotKey = b->HotKey;
    if (b->Action.isEmpty()) {
        f.ProcKind = 0;
    } else if (b->Action.contains(u'\n')) {
        f.ProcKind = 2;
        // The line ends a save adds are not shown: the text reads back as stored.
        f.ProcText = b->Action;
        // A stored "A\r\nB\r\n\n" is shown as "A\r\nB", from which ProcedureOfFields builds the
        // same stored text again.
        while (f.ProcText.endsWith(u'\n') || f.ProcText.endsWith(u'\r'))
            f.ProcText.chop(1);
    } else {
        f.ProcKind = 1;
        f.AliasText = b->Action;
    }
    return f;
}

TTTypeEditCheck TTTypeEditModel::ValidateId(TTTypeButtonFields& fields) const
{
    if (Current < 0)
        return {};
    const QString id = TrimText(fields.Id).toUpper();
    if (id.isEmpty())
        return Failed(QStringLiteral("Не задан идентификатор кнопки"), TTTypeEditPage::Tools, TTTypeEditField::ToolId);
    // Written back before the duplicate check, so the caller's fields hold the normalised
    // identifier even when it is refused: " ok " becomes "OK".
    fields.Id = id;
    for (int i = 0; i < ButtonCount(); ++i)
        // Buttons are found by their identifier whatever the letter case.
        if (i != Current && Button(i)->ButtonId.compare(id, Qt::CaseInsensitive) == 0)
            return Failed(QStringLiteral("Идентификатор кнопки уже используется"), TTTypeEditPage::Tools,
                          TTTypeEditField::ToolId);
    return {};
}

TTTypeEditCheck TTTypeEditModel::StoreCurrent(TTTypeButtonFields& fields)
{
    TTfToolItem* b = Button(Current);
    // Having nothing to store counts as success, so the calling command goes on.
    if (!b || ReadOnly)
        return {};
    // The check comes before the first write, so a refusal leaves the button unchanged.
    const TTTypeEditCheck check = ValidateId(fields);
    if (!check.Ok)
        return check;
    b->ButtonId = fields.Id;
    b->Hint = fields.Hint;
    b->Hidden = fields.Hidden;
    if (!fields.Glyph.isEmpty())
        b->Glyph = fields.Glyph;
    // Zero or a negative count is stored as 1.
    b->GlyphCount = std::max(1, fields.NumGlyphs);
    b->LocalMenu = fields.LocalMenu;
    b->HotKey = fields.HotKey;
    b->Action = ProcedureOfFields(fields);
    return {};
}

int TTTypeEditModel::AddButton(TTTypeButtonFields* current, TTTypeEditCheck& check)
{
    check = current ? StoreCurrent(*current) : TTTypeEditCheck();
    if (!check.Ok)
        return -1;
    Info.ToolBar.Add();
    Current = ButtonCount() - 1;
    Modified = true;
    return Current;
}

int TTTypeEditModel::DeleteCurrent()
{
    if (Current < 0 || Current >= ButtonCount())
        return Current;
    Info.ToolBar.Delete(Current);
    // The next button moves into the freed index. Of three buttons, deleting index 0 keeps 0,
    // deleting index 2 gives 1, and deleting an only button gives -1.
    Current = ButtonCount() == 0 ? -1 : std::min(Current, ButtonCount() - 1);
    Modified = true;
    return Current;
}

bool TTTypeEditModel::MoveCurrent(int delta, TTTypeButtonFields* current, TTTypeEditCheck& check)
{
    check = current ? StoreCurrent(*current) : TTTypeEditCheck();
    if (!check.Ok)
        return false;
    // The fields are already stored here, so a move past either end returns false with check.Ok
    // still true; callers tell the two refusals apart by check.
    const int to = Current + delta;
    if (Current < 0 || to < 0 || to >= ButtonCount())
        return false;
    Info.ToolBar.Move(Current, to);
    Current = to;
    Modified = true;
    return true;
}

TTTypeEditCheck TTTypeEditModel::Save(const QString& name, const QString& description, const QString& module,
                                      const QString& function, TTTypeButtonFields* current)
{
    const QString designation = TrimText(name);
    if (!IsUsableName(designation))
        return Failed(QStringLiteral("Не задано имя типа таблиц"), TTTypeEditPage::General, TTTypeEditField::Name);
    const TTTypeCollect& items = Man.GetItems();
    for (int i = 0; i < items.Count(); ++i) {
        const TTTypeItemPtr item = items.GetItem(i);
        // The type's own item is skipped by identity, so it can keep its name or change only the
        // letter case.
        if (item != Info.Item && item->Info.Name.compare(designation, Qt::CaseInsensitive) == 0)
            return Failed(QStringLiteral("Имя '%1' уже используется.\nВведите другое имя!").arg(designation),
                          TTTypeEditPage::General, TTTypeEditField::Name, true);
    }
    // The button is stored only after the designation has passed, and Info's own name and texts
    // change only after both checks.
    if (current) {
        const TTTypeEditCheck check = StoreCurrent(*current);
        if (!check.Ok)
            return check;
    }
    Info.Name = designation;
    Info.Description = description;
    Info.TmplModule = module;
    Info.TmplFunc = function;
    // The stamp has to be in Info before the save writes it.
    GetUserAndTimeStamp(Info.ChangedBy, Info.ChangedAt);
    Man.SaveTTypeInfo(Info);
    // The flags change after the save, so an exception from it leaves both as they were.
    Saved = true;
    Modified = false;
    return {};
}
