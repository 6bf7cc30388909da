#pragma once
// Attachments of closed private databases, kept for the next opening with the
// same parameters: attaching and detaching cost the embedded engine some
// milliseconds, which a data set that opens a connection of its own for a
// moment would pay every time. An attachment comes back as a fresh one would
// be: nothing running, no session state, a new serial. Kept attachments go at
// shut-down and before a database file is made or dropped, and one whose file
// is no longer the one it attached to is never given out.
#include "platform/db/FbConnection.h"

#include <memory>

namespace FbAttachmentPool {

// While one lives, the data sets that make a connection of their own mark
// it for reuse: only short-lived data sets that read ask for it (a reference
// book's check), since an attachment keeps every table it has read in use
// for the engine, and one of a data set left open would keep another
// connection from dropping or altering them.
class TReuseScope {
public:
    TReuseScope();
    ~TReuseScope();
    TReuseScope(const TReuseScope&) = delete;
    TReuseScope& operator=(const TReuseScope&) = delete;
    static bool Active();
};

// A kept attachment made with these options (nullptr when none answers).
std::unique_ptr<TFbConnection> Take(const TFbConnection::TOptions& options);
// Keeps the attachment of a closing database, or detaches it when it cannot
// be reset, the pool for its options is full or the program is ending.
void Give(std::unique_ptr<TFbConnection> connection);
// Detaches every kept attachment.
void Drain();
int KeptCount();

}  // namespace FbAttachmentPool
