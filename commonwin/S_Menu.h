/*
 * A small dialog whose widgets are public, so that the caller can read the chosen row from
 * ListBox1.
 */
#pragma once
// "Выбор": pick one line of a list.
#include <QDialog>
#include <QStringList>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

class TS_Menu : public QDialog {
    Q_OBJECT
public:
    TS_Menu(const QStringList* items, const QString& prompt, QWidget* parent = nullptr);

    // The caller's list, not a copy; it may be null.
    const QStringList* Items;
    QString Prompt;

    QFrame* Panel2;
    QLabel* Label1;
    QListWidget* ListBox1;
    QFrame* Panel1;
    QPushButton* bOk;
    QPushButton* bCancel;
};
