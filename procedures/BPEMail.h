#pragma once
// E-mail through the functions the running program itself offers under the
// names "EMailing" and "Mailing" (found only through FindProgramExport,
// never by a name taken from data). Failures and a program without them
// end in a message box; the procedure goes on, and the current folder is
// the one before the call.
#include <QString>
#include <QtGlobal>

class TDataSet;

// What an e-mail export receives as its pointer; the flag is its mode.
struct TEMailingCall {
    TDataSet* DataSet = nullptr;  // none for "Mailing"
    QString Texts[4];
    quint8 Flag = 0;
};

void CallEMailing(TDataSet* dataSet, const QString& text1, const QString& text2, const QString& text3,
                  const QString& text4, quint8 flag);
void CallMailing(const QString& text1, const QString& text2, const QString& text3, const QString& text4,
                 quint8 flag);

// The computer's name; empty when the system does not give one.
QString GetComputerNameText();
