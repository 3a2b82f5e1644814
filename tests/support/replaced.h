#pragma once
// A program-wide hook or value replaced for the life of the object and put back
// when it goes, also when the test stops at a failed assertion.
#include <utility>

namespace zv::test {

template <class T>
class Replaced {
public:
    Replaced(T& slot, T value) : slot_(slot), saved_(std::exchange(slot, std::move(value))) {}
    ~Replaced() { slot_ = std::move(saved_); }
    Replaced(const Replaced&) = delete;
    Replaced& operator=(const Replaced&) = delete;

private:
    T& slot_;
    T saved_;
};

}  // namespace zv::test
