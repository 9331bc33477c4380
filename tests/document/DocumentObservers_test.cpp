#include "ByteDocument.h"
#include "RecordingObserver.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What one client heard, in order: changes, step ends and removals.
struct Heard {
    std::vector<std::string> events;
    RecordingObserver observer;
    explicit Heard(const ByteDocument& document) {
        observer.changed = [this](const DocumentChange& change) {
            events.push_back("change " + std::to_string(change.position) + " -" +
                             std::to_string(change.removed) + " +" +
                             std::to_string(change.inserted));
        };
        observer.stepEnded = [this] { events.push_back("step end"); };
        observer.aboutToRemove = [this, &document](std::size_t position, std::size_t count) {
            events.push_back("removing " + document.Bytes(position, count));
        };
    }
};

} // namespace

// Several clients of one document each hear every change, undo and redo included, in the same
// order; a client whose subscription ended hears no more.
TEST(DocumentObservers, EveryClientHearsEveryChange) {
    ByteDocument document;
    document.SetText("eins zwei");
    Heard first(document);
    Heard second(document);
    const auto firstSubscription = document.Subscribe(first.observer);
    std::optional<ByteDocument::Subscription> secondSubscription =
        document.Subscribe(second.observer);

    document.Replace(0, 4, "drei");
    document.Undo();
    const std::vector<std::string> expected{"removing eins", "change 0 -4 +0", "change 0 -0 +4",
                                            "step end",      "removing drei",  "change 0 -4 +0",
                                            "change 0 -0 +4"};
    EXPECT_EQ(first.events, expected);
    EXPECT_EQ(second.events, expected);

    secondSubscription.reset();
    document.Insert(0, "x");
    EXPECT_EQ(first.events.size(), expected.size() + 1);
    EXPECT_EQ(second.events, expected);
}

// A client that fails does not keep the others from hearing of the change: the failure comes
// out of the edit once all of them know.
TEST(DocumentObservers, AFailingClientLeavesTheOthersInStep) {
    ByteDocument document;
    document.SetText("abc");
    RecordingObserver failing;
    failing.changed = [](const DocumentChange& change) {
        if (change.inserted > 0) throw std::runtime_error("refused");
    };
    std::size_t length = document.Size(); // the text's length as the other client follows it
    RecordingObserver following;
    following.changed = [&](const DocumentChange& change) {
        length = length - change.removed + change.inserted;
    };
    const auto failingSubscription = document.Subscribe(failing);
    const auto followingSubscription = document.Subscribe(following);

    EXPECT_THROW(document.Insert(1, "xyz"), std::runtime_error);
    EXPECT_EQ(document.Text(), "axyzbc");
    EXPECT_EQ(length, document.Size());
}

// Either side may go first: a subscription outliving its document ends quietly, and one moved
// elsewhere is still the one the document tells.
TEST(DocumentObservers, SubscriptionsSurviveEitherOrderOfEnding) {
    RecordingObserver observer;
    int changes = 0;
    observer.changed = [&](const DocumentChange&) { ++changes; };
    ByteDocument::Subscription kept;
    {
        auto document = std::make_unique<ByteDocument>();
        ByteDocument::Subscription subscription = document->Subscribe(observer);
        kept = std::move(subscription);
        document->Insert(0, "a");
        EXPECT_EQ(changes, 1);
    }
    kept = {};

    ByteDocument document;
    {
        const auto subscription = document.Subscribe(observer);
        document.Insert(0, "b");
    }
    document.Insert(0, "c");
    EXPECT_EQ(changes, 2);
}

// A client may end another's subscription while it is told of a change (a view closed from a
// signal): the rest are told, and the one gone hears nothing more.
TEST(DocumentObservers, ASubscriptionMayEndWhileClientsAreTold) {
    ByteDocument document;
    int firstHeard = 0;
    int secondHeard = 0;
    int thirdHeard = 0;
    RecordingObserver first;
    RecordingObserver second;
    RecordingObserver third;
    std::optional<ByteDocument::Subscription> firstSubscription;
    first.changed = [&](const DocumentChange&) { ++firstHeard; };
    second.changed = [&](const DocumentChange&) {
        ++secondHeard;
        firstSubscription.reset();
    };
    third.changed = [&](const DocumentChange&) { ++thirdHeard; };
    firstSubscription = document.Subscribe(first);
    const auto secondSubscription = document.Subscribe(second);
    const auto thirdSubscription = document.Subscribe(third);

    document.Insert(0, "a");
    document.Insert(0, "b");
    EXPECT_EQ(firstHeard, 1);
    EXPECT_EQ(secondHeard, 2);
    EXPECT_EQ(thirdHeard, 2);
}
