#pragma once
// One job cut into independent pieces that run side by side: reading many
// descriptions out of one file, each piece through its own copy of the file.
#include "common/MessageBox.h"

#include <functional>

// Runs pieces 0..count-1 on the calling thread and up to PieceThreads()-1
// others, and returns when all are done. Pieces must not change what another
// piece reads. A box a piece shows is held (it answers as Escape would, so a
// piece asks nothing) and shown here afterwards, in piece order, as if the
// pieces had run one after another: the first piece that failed ends the
// run with its boxes and its exception; later pieces' boxes are dropped.
void RunPieces(int count, const std::function<void(int)>& piece);

// How many pieces run at once: the machine's threads, at least 1 and at most 8.
int PieceThreads();

// For ShowMessageBox: true when the calling thread runs a piece, which then
// keeps the box to be shown later.
bool HoldPieceBox(const TMessageBoxRequest& request);
