#pragma once
// A main window's menu bar on the keyboard as on the desktop the users come
// from: F10 or a lone Alt selects the first menu, the arrows and Enter go on,
// Escape leaves; Alt with a letter (or the letter alone while the bar is
// selected) opens the menu whose caption begins with it. The captions carry
// no marked letter, so the first letter is the menu's.
#include <QObject>

class QKeyEvent;
class QMainWindow;
class QMenuBar;

class TMenuBarKeys : public QObject {
public:
    explicit TMenuBarKeys(QMainWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenuBar* Bar() const;
    // The bar selected, its first menu highlighted and not opened.
    void Select();
    // The menu whose caption begins with the key's letter, opened; false
    // when none does.
    bool OpenByLetter(const QKeyEvent& key);

    QMainWindow* m_window;
};
