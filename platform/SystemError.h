#pragma once
// The text of a system error number in the user's language: our own short
// Russian texts for the errors a user meets with files, the system's own
// text (under the Russian locale where installed) for the rest.
#include <QString>

QString SystemErrorText(int code);
