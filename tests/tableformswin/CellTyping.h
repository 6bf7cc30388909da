#pragma once
// A user's hands on a table-form window's grid: a field's column, text
// typed into a cell's editor, and Esc twice to take a row's edit back.
#include "controls/XDBGrid.h"
#include "tableformswin/TfWndForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

// The grid's column of a field; -1 when none shows it.
inline int ColumnOf(TTfWndForm* w, const QString& field)
{
    TXDBGrid* g = w->Grid();
    for (int i = 0; i < g->Columns().Count(); ++i)
        if (TField* f = g->Columns().Items(i)->GetField(); f && f->FieldName() == field)
            return i;
    return -1;
}

// The cell's editor opened by F2; then End, or the whole text selected, and
// the characters as the keyboard gives them (Cyrillic ones too). The editor
// stays open.
inline void TypeIntoCell(TTfWndForm* w, int row, const QString& field, const QString& text, bool atEnd)
{
    TXDBGrid* g = w->Grid();
    g->setFocus();
    g->setCurrentIndex(g->Model()->index(row, ColumnOf(w, field)));
    QTest::keyClick(g, Qt::Key_F2);
    TXInplaceEdit* e = g->InplaceEditor();
    ASSERT_NE(e, nullptr);
    if (atEnd)
        QTest::keyClick(e, Qt::Key_End);
    else
        e->selectAll();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(e, &press);
    }
}

// The cell's text replaced by what is typed.
inline void TypeInto(TTfWndForm* w, int row, const QString& field, const QString& text)
{
    TypeIntoCell(w, row, field, text, false);
}

// Typed after the cell's text, as after End.
inline void TypeAtEnd(TTfWndForm* w, int row, const QString& field, const QString& text)
{
    TypeIntoCell(w, row, field, text, true);
}

// Esc in the cell's editor takes the typing back, Esc in the grid the row's edit.
inline void UndoTheRow(TTfWndForm* w)
{
    if (TXInplaceEdit* e = w->Grid()->InplaceEditor())
        QTest::keyClick(e, Qt::Key_Escape);
    w->Grid()->setFocus();
    QTest::keyClick(w->Grid(), Qt::Key_Escape);
}
