#pragma once
// How the screen forms show a protocol (the form stores' duplicates, the
// errors of an array of common places): the protocol window by default;
// tests and batch runs put their own presenter.
#include <QString>
#include <QStringList>

#include <functional>

using TFormProtocolPresenter =
    std::function<void(const QStringList& lines, const QString& caption, quint16 options, int width)>;

// Installs a presenter (an empty one restores the window); returns the previous.
TFormProtocolPresenter SetFormProtocolPresenter(TFormProtocolPresenter presenter);
void ShowFormProtocol(const QStringList& lines, const QString& caption, quint16 options, int width = -1);
