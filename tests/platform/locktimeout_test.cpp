// A lock time-out on a real embedded Firebird: waits started all over the
// engine's second, side by side, so that the whole run takes a few seconds.
#include "platform/FbTestDatabase.h"
#include "platform/db/FbConnection.h"

#include <QElapsedTimer>

#include <chrono>
#include <thread>
#include <vector>

// The engine counts a lock time-out on a clock of whole seconds: a wait of
// N seconds asked for must never end sooner, wherever in its second it began.
TEST(FirebirdLockTimeOut, NeverEndsBeforeItsSeconds)
{
    TFbTestDatabase db;
    db.Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))");
    db.Exec("INSERT INTO T VALUES (1, 'n1')");
    auto holder = db.OpenSecond("HOLDER");
    holder->StartTransaction();
    holder->Execute("UPDATE T SET NAME = 'held' WHERE ID = 1");
    constexpr int tries = 20;
    std::vector<qint64> waited(tries, -1);
    std::vector<TDbErrorKind> kinds(tries, TDbErrorKind::Other);
    std::vector<std::thread> threads;
    for (int i = 0; i < tries; ++i) {
        threads.emplace_back([&, i] {
            // Spread over one second, so that the starts fall all over the engine's second.
            std::this_thread::sleep_for(std::chrono::milliseconds(i * 1000 / tries));
            TFbConnection connection({db.Path, {}, {}, {}, {}});
            connection.Start({false, 2});
            QElapsedTimer clock;
            clock.start();
            try {
                connection.Attachment()->execute(&connection.Status(), connection.Transaction(), 0,
                                                 "UPDATE T SET NAME = 'waiter' WHERE ID = 1", 3, nullptr, nullptr,
                                                 nullptr, nullptr);
            } catch (const Firebird::FbException& e) {
                kinds[i] = connection.Error(e, QString(), false).Kind();
            }
            waited[i] = clock.elapsed();
            connection.Rollback();
        });
    }
    for (std::thread& t : threads)
        t.join();
    holder->Rollback();
    for (int i = 0; i < tries; ++i) {
        EXPECT_EQ(kinds[i], TDbErrorKind::LockConflict) << "try " << i;
        EXPECT_GE(waited[i], 2000) << "try " << i;
    }
}

