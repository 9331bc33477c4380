#include "DocumentObservers.h"

#include <algorithm>
#include <utility>

DocumentObservers::Subscription::Subscription(Subscription&& other) noexcept
    : list_(std::exchange(other.list_, nullptr)) {
    if (list_ == nullptr) return;
    for (Entry& entry : list_->entries_)
        if (entry.subscription == &other) entry.subscription = this;
}

DocumentObservers::Subscription&
DocumentObservers::Subscription::operator=(Subscription&& other) noexcept {
    if (this == &other) return *this;
    Release();
    list_ = std::exchange(other.list_, nullptr);
    if (list_ != nullptr)
        for (Entry& entry : list_->entries_)
            if (entry.subscription == &other) entry.subscription = this;
    return *this;
}

DocumentObservers::Subscription::~Subscription() {
    Release();
}

void DocumentObservers::Subscription::Release() noexcept {
    if (list_ == nullptr) return;
    if (list_->telling_ > 0) {
        for (Entry& entry : list_->entries_)
            if (entry.subscription == this) entry = Entry{nullptr, nullptr};
    } else {
        std::erase_if(list_->entries_,
                      [this](const Entry& entry) { return entry.subscription == this; });
    }
    list_ = nullptr;
}

// A document that goes first leaves its subscriptions empty: their end has nothing to undo.
DocumentObservers::~DocumentObservers() {
    for (const Entry& entry : entries_)
        if (entry.subscription != nullptr) entry.subscription->list_ = nullptr;
}

DocumentObservers::Subscription DocumentObservers::Subscribe(DocumentObserver& observer) {
    // Room first, so that a subscription handed out is always in the list.
    entries_.reserve(entries_.size() + 1);
    Subscription subscription(this);
    entries_.push_back(Entry{&observer, &subscription});
    return subscription; // moved out: the move points the entry to where it lands
}

template <typename Tell> void DocumentObservers::TellEach(Tell&& tell) {
    std::exception_ptr failure;
    ++telling_;
    // By index, as a client may subscribe another (a view opened) while it is told; one whose
    // subscription ends meanwhile leaves a gap, closed once all are told.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].observer == nullptr) continue;
        try {
            tell(*entries_[i].observer);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (--telling_ == 0)
        std::erase_if(entries_, [](const Entry& entry) { return entry.observer == nullptr; });
    if (failure) std::rethrow_exception(failure);
}

void DocumentObservers::Changed(const DocumentChange& change) {
    TellEach([&](DocumentObserver& observer) { observer.Changed(change); });
}

void DocumentObservers::StepEnded() {
    TellEach([](DocumentObserver& observer) { observer.StepEnded(); });
}

void DocumentObservers::AboutToRemove(std::size_t position, std::size_t count) noexcept {
    // Each is noexcept: nothing fails here.
    TellEach([&](DocumentObserver& observer) { observer.AboutToRemove(position, count); });
}
