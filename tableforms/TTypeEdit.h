#pragma once
// The working copy of the table-type editor, without widgets: the checks of
// the designation and of a button's identifier, a button's fields taken from
// and put into the tool bar, the buttons added, deleted and moved, and the
// save into the catalogue.
#include "common/Service.h"
#include "tableforms/TTypeMan.h"

#include <QByteArray>
#include <QString>

// A button as the editor's controls show it.
struct TTTypeButtonFields {
    QString Id;
    QString Hint;
    bool Hidden = false;
    QByteArray Glyph;  // empty: the stored picture stays
    int NumGlyphs = 1;
    bool LocalMenu = false;
    uint16_t HotKey = 0;
    int ProcKind = 0;  // 0 none, 1 alias, 2 text
    QString AliasText; // the alias, or "alias - [description]"
    QString ProcText;  // the memo's text
};

// Pages and fields a failed check sends the user to.
enum class TTTypeEditPage { General = 0, Templates = 1, Tools = 2 };
enum class TTTypeEditField { None, Name, ToolId, HotKey };

struct TTTypeEditCheck {
    bool Ok = true;
    QString Message;
    bool Information = false;  // an information box, else an error box "Ошибка"
    TTTypeEditPage Page = TTTypeEditPage::General;
    TTTypeEditField Field = TTTypeEditField::None;
};

// A procedure reference for its kind: none empty, an alias, or the memo's
// lines each ended by CR LF and one more LF.
QString ProcedureOfFields(const TTTypeButtonFields& fields);

class TTTypeEditModel {
public:
    TTTypeEditModel(TTTypeMan& man, TTTypeInfo& info, bool readOnly);

    TTTypeMan& Man;
    TTTypeInfo& Info;
    const bool ReadOnly;
    bool Saved = false;
    bool Modified = false;
    int Current = -1;  // the button shown, -1 none

    int ButtonCount() const { return Info.ToolBar.Count(); }
    TTfToolItem* Button(int index) const;
    // The fields of a button for the controls (the procedure's alias as
    // given; the window adds the description).
    TTTypeButtonFields FieldsOf(int index) const;
    // The identifier trimmed and upper-cased into the fields; refused when
    // empty or when another button has it.
    TTTypeEditCheck ValidateId(TTTypeButtonFields& fields) const;
    // Validates and writes the fields into the current button; without a
    // current button nothing is asked.
    TTTypeEditCheck StoreCurrent(TTTypeButtonFields& fields);

    // A new button at the end (the current one stored first): its index, or
    // -1 with the failed check.
    int AddButton(TTTypeButtonFields* current, TTTypeEditCheck& check);
    // Removes the current button; the one shown next, or -1.
    int DeleteCurrent();
    // The current button one place up (-1) or down (+1).
    bool MoveCurrent(int delta, TTTypeButtonFields* current, TTTypeEditCheck& check);

    // Checks the designation, stores the current button and writes the type.
    TTTypeEditCheck Save(const QString& name, const QString& description, const QString& module,
                         const QString& function, TTTypeButtonFields* current);
};

// The procedure catalogue's chooser and wizard, lent by later work: the
// chooser hands back the chosen procedure's full alias, the wizard edits the
// procedure of the alias and hands back its alias (true when it returned one).
class IBPChooser : public IHook<bool, QObject*, QString&> {
public:
    static QString ServiceName() { return QStringLiteral("Выбор бизнес-процедуры"); }
};
class IBPWizard : public IHook<bool, QObject*, QString&> {
public:
    static QString ServiceName() { return QStringLiteral("Мастер бизнес-процедуры"); }
};
