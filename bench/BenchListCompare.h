#pragma once
// What the benches of "Сравнить списки" share: the other file chosen in the
// file dialog, messages answered by the bench's own function, and every
// protocol window counted and answered "Дальше".
#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/Service.h"
#include "tableforms/TblCompare.h"

#include <QString>

#include <utility>

struct TListCompareAnswers {
    int Windows = 0;
    TMessageBoxPresenterScope Boxes;
    THookScope<IFileDialogPresenter> Dialogs;
    THookScope<IComparisonProtocolWindow> Protocols;

    TListCompareAnswers(const QString& otherFile, IMessageBoxPresenter::Function answer)
        : Boxes(std::move(answer)),
          Dialogs([otherFile](TFileDialogRequest& r) {
              r.FileName = otherFile;
              return true;
          }),
          Protocols([this](const TComparisonProtocol&) {
              ++Windows;
              return IDOK;
          })
    {
    }
    TListCompareAnswers(const TListCompareAnswers&) = delete;
    TListCompareAnswers& operator=(const TListCompareAnswers&) = delete;
};
