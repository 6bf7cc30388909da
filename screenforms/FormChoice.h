#pragma once
// The choice of a form from a form store by its alias: the forms listed
// with their captions, sorted by either, limited to one table's forms when
// asked, with a button that clears the choice and a multiple selection.
// TListForms shows it.
#include <QString>
#include <QStringList>

#include <vector>

class TFormChoice {
public:
    struct TFormItem {
        QString FormAlias;
        QString FormCaption;
    };

    // alias: the current alias, or in datFileMode the DAT file to list.
    // selection (not owned) receives the aliases of a multiple selection.
    TFormChoice(bool printTemplates, const QString& clearCaption, const QString& tableFilter,
                QStringList* selection, bool datFileMode, const QString& alias);

    bool Cleared = false;
    bool DatFileMode = false;
    int SortColumn = 0;  // 0 alias, 1 caption
    bool PrintTemplates = false;
    QString TableFilter;
    QString ClearCaption;
    QString Alias;
    QStringList* Selection = nullptr;

    // The entries in shown order, and the one whose alias is the current
    // alias (-1 when none). Errors of the store are swallowed: what was
    // listed stays.
    void Load();
    const std::vector<TFormItem>& Items() const { return m_items; }
    int Count() const { return int(m_items.size()); }
    int CurrentIndex() const { return m_current; }
    int IndexOf(const QString& alias) const;

    bool ClearVisible() const { return !DatFileMode && !Alias.isEmpty(); }
    bool MultiSelect() const { return Selection && !m_items.empty(); }
    // "Всего форм: n", with ", из них выделено: k" in a multiple selection.
    QString CountText(int selected) const;
    bool OkEnabled(int selected) const { return selected > 0; }

    // Re-sorts by the column's text; nothing when it is the current one.
    void SortBy(int column);
    // The end of the dialog: a cleared choice empties the alias; OK takes
    // the chosen aliases.
    void Finish(bool ok, const QStringList& chosen);

private:
    std::vector<TFormItem> m_items;
    int m_current = -1;

    void Sort();
};

// The order of texts in a sorted list: by the locale, letter case aside.
bool FormTextLess(const QString& a, const QString& b);
