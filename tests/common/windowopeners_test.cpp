// Windows opened by kind and name: a kind without an opener is not in this
// build, a refusal or an error leaves nothing of what the opener made, an
// opened window keeps its parts for its lifetime.
#include "common/WindowOpeners.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>

#include <stdexcept>

namespace {

// A part that is no object: counts the ones alive.
struct TDataPart {
    // Keeps a reference to the caller's counter, so the counter must outlive the part.
    explicit TDataPart(int& alive) : Alive(alive) { ++Alive; }
    ~TDataPart() { --Alive; }
    int& Alive;
};

// Objects made by an opener, counted while they live.
struct TCountedObject : QObject {
    // The optional parent lets one object belong to another, which is how a child that is deleted
    // along with its window gets tested.
    explicit TCountedObject(int& alive, QObject* parent = nullptr) : QObject(parent), Alive(alive) { ++Alive; }
    ~TCountedObject() override { --Alive; }
    int& Alive;
};

// Needs all six kinds to be unregistered when it runs. The other tests hold their registrations in
// local variables, so those end with the test that made them.
TEST(WindowOpeners, AKindWithoutAnOpenerIsNotInThisBuild)
{
    const struct {
        TWindowKind kind;
        const char* message;
    } cases[] = {
        {TWindowKind::TableForm, "Открытие окон вида «табличная форма» в этой сборке программы недоступно."},
        {TWindowKind::Lookup, "Открытие окон вида «справочник» в этой сборке программы недоступно."},
        {TWindowKind::Tree, "Открытие окон вида «дерево» в этой сборке программы недоступно."},
        {TWindowKind::Query, "Открытие окон вида «запрос» в этой сборке программы недоступно."},
        {TWindowKind::Report, "Открытие окон вида «отчет» в этой сборке программы недоступно."},
        {TWindowKind::ScreenForm, "Открытие окон вида «экранная форма» в этой сборке программы недоступно."},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(HasOpener(c.kind)) << c.message;
        try {
            OpenWindow({c.kind, QStringLiteral("CLIENTS")});
            ADD_FAILURE() << c.message;
        } catch (const EWindowKindMissing& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}

// The opener checks, makes the data, the model and the window, and refuses
// or fails at each step in turn: nothing it made is left.
TEST(WindowOpeners, ARefusalOrAnErrorLeavesNothingMade)
{
    // The opener captures these variables by reference, so they are declared before the
    // registration and outlive it.
    int objects = 0, data = 0;
    enum Outcome { Refuse, Throw, RefuseWithAWindow };
    Outcome outcome = Refuse;
    // The step before which the opener stops: 0 stops before anything is made, 2 after the data
    // and the model, and 3 lets all the steps run and ends in a refusal without a reason.
    int stopAfter = 0;
    TRegistration opener = RegisterOpener(TWindowKind::Query, [&](const TOpenRequest& request, TOpenScope& made) {
        EXPECT_EQ(request.Name, "Q1");
        for (int step = 0; step < 3; ++step) {
            if (step == stopAfter) {
                if (outcome == Throw)
                    throw std::runtime_error("нет запроса");
                TOpenResult result = made.Refused(QStringLiteral("Нет прав на запрос Q1"));
                // A refusal that still carries a window contradicts itself. OpenWindow must drop
                // that window, so the result is checked to hold none and the count to return to
                // zero.
                if (outcome == RefuseWithAWindow)
                    result.Window = std::make_unique<TCountedObject>(objects);
                return result;
            }
            if (step == 0)
                made.Make<TDataPart>(data);
            else if (step == 1)
                made.Make<TCountedObject>(objects);
            else {
                auto* window = made.Make<TCountedObject>(objects);
                // The child is made through the scope and also owned by the window. If cleanup
                // deleted it twice, the count would drop below zero, if the program got that far.
                made.Make<TCountedObject>(objects, window);
            }
        }
        return made.Refused();
    });
    for (const Outcome o : {Refuse, Throw, RefuseWithAWindow}) {
        for (int stop = 0; stop <= 3; ++stop) {
            outcome = o;
            stopAfter = stop;
            const std::string where = std::to_string(int(o)) + "/" + std::to_string(stop);
            // With stop at 3 the opener runs past its loop and has no step left to throw from, so
            // that case is checked as a plain refusal.
            if (o == Throw && stop < 3) {
                EXPECT_THROW(OpenWindow({TWindowKind::Query, QStringLiteral("Q1")}), std::runtime_error) << where;
            } else {
                TOpenResult r = OpenWindow({TWindowKind::Query, QStringLiteral("Q1")});
                EXPECT_TRUE(r.Refused) << where;
                EXPECT_FALSE(r.Window) << where;
                if (stop < 3)
                    EXPECT_EQ(r.Reason, "Нет прав на запрос Q1") << where;
            }
            // The result has gone out of scope by now, so anything still counted would have been
            // left behind by the opener's scope.
            EXPECT_EQ(objects, 0) << where;
            EXPECT_EQ(data, 0) << where;
        }
    }
}

TEST(WindowOpeners, AnOpenedWindowKeepsItsPartsUntilItGoes)
{
    int objects = 0, data = 0;
    QStringList requests;
    TRegistration opener =
        RegisterOpener(TWindowKind::TableForm, [&](const TOpenRequest& request, TOpenScope& made) {
            requests << request.Name + QLatin1Char('/') + QString::number(int(request.Mode));
            made.Make<TDataPart>(data);
            made.Make<TCountedObject>(objects);
            auto* window = made.Make<TCountedObject>(objects);
            // Modal hands back no window, only the accepted flag, so the three parts made above
            // must go as soon as the opener returns.
            if (request.Mode == TOpenMode::Modal)
                return made.Opened(nullptr, true);
            return made.Opened(window);
        });
    EXPECT_TRUE(HasOpener(TWindowKind::TableForm));
    // A second opener for a taken kind is refused at registration, and the first one must still
    // work, as the next block shows by using it.
    EXPECT_THROW((void)RegisterOpener(TWindowKind::TableForm, {}), EOpenerConflict);
    {
        // The inner block ends the result's life, and with it the window's, before the counts are
        // checked again. Until then two objects live, the model and the window, beside one data
        // part.
        TOpenResult r = OpenWindow({TWindowKind::TableForm, QStringLiteral("CLIENTS")});
        EXPECT_FALSE(r.Refused);
        ASSERT_TRUE(r.Window);
        EXPECT_EQ(objects, 2);
        EXPECT_EQ(data, 1);
    }
    EXPECT_EQ(objects, 0) << "the model went with the window";
    EXPECT_EQ(data, 0) << "the data went with the window";
    // A modal window has closed when the opener ends: nothing stays.
    TOpenResult modal = OpenWindow({TWindowKind::TableForm, QStringLiteral("CLIENTS"), TOpenMode::Modal});
    EXPECT_TRUE(modal.Accepted);
    EXPECT_FALSE(modal.Window);
    EXPECT_EQ(objects + data, 0);
    // An omitted mode arrives as 0 and Modal as 1. Two entries also prove that the opener ran once
    // for each call.
    EXPECT_EQ(requests, (QStringList{"CLIENTS/0", "CLIENTS/1"}));

    // Ends the registration before the variable goes out of scope, after which the kind counts as
    // missing again.
    opener.Release();
    EXPECT_FALSE(HasOpener(TWindowKind::TableForm));
    EXPECT_THROW(OpenWindow({TWindowKind::TableForm, QStringLiteral("CLIENTS")}), EWindowKindMissing);
}

} // namespace
