#pragma once
// One job cut into independent parts that run side by side: reading many
// descriptions out of one file, each part through its own handle on it.
#include "common/MessageBox.h"

#include <functional>

// Runs parts 0..count-1 on the calling thread and up to ParallelThreads()-1
// others, and returns when all are done. A part must not change what another
// part reads. A box a part shows is held (it answers as Escape would, so a
// part asks nothing) and shown here afterwards, in part order, as if the
// parts had run one after another: the first part that failed ends the run
// with its boxes and its exception; later parts' boxes are dropped.
void RunInParallel(int count, const std::function<void(int)>& part);

// How many parts run at once: the processors this process may use, at least
// 1 and at most 8.
int ParallelThreads();

// For ShowMessageBox: true when the calling thread runs a part, which then
// keeps the box to be shown later.
bool HoldParallelBox(const TMessageBoxRequest& request);
