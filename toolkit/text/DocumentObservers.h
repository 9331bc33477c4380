#pragma once

#include <cstddef>
#include <exception>
#include <vector>

// What an edit did, for whoever shows the text: at position, removed bytes gave way to inserted
// ones (equal for a substitution).
struct DocumentChange {
    std::size_t position;
    std::size_t removed;
    std::size_t inserted;
};

// One of the clients that follow a document: each view of it, say.
class DocumentObserver {
public:
    // After every change of the bytes, edits, undo and redo alike.
    virtual void Changed(const DocumentChange& change) = 0;
    // When the outermost step ends, so that a view can wait for the step's end to show its many
    // changes at once.
    virtual void StepEnded() {}
    // Just before bytes are taken out, edits, undo and redo alike, with the range that goes: a
    // view learns there what an undo removes. It cannot fail, as it is called while a failed
    // edit is taken back too.
    virtual void AboutToRemove(std::size_t position, std::size_t count) noexcept {
        (void)position;
        (void)count;
    }

protected:
    ~DocumentObserver() = default;
};

// The clients of one document. Each is told of every change, even when one before it throws:
// so all of them stay in step with the text, and the first failure is passed on once all know.
class DocumentObservers {
public:
    // An observer's place in the list, for as long as it lives; either side may go first.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription();

    private:
        friend class DocumentObservers;
        explicit Subscription(DocumentObservers* list) : list_(list) {}
        void Release() noexcept;

        DocumentObservers* list_ = nullptr;
    };

    DocumentObservers() = default;
    DocumentObservers(const DocumentObservers&) = delete;
    DocumentObservers& operator=(const DocumentObservers&) = delete;
    ~DocumentObservers();

    [[nodiscard]] Subscription Subscribe(DocumentObserver& observer);

    void Changed(const DocumentChange& change);
    void StepEnded();
    void AboutToRemove(std::size_t position, std::size_t count) noexcept;

private:
    template <typename Tell> void TellEach(Tell&& tell);

    struct Entry {
        DocumentObserver* observer; // null once its subscription ended while clients were told
        Subscription* subscription;
    };
    std::vector<Entry> entries_;
    // How deep clients are being told: a subscription ending meanwhile leaves a gap, closed after.
    int telling_ = 0;
};
