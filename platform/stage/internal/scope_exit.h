// Runs a function when the scope ends, also when an exception leaves it: frame steps use it
// to put their "running" flags back so that a throwing callback cannot wedge the loop.
#pragma once

#include <utility>

namespace stage {

template <typename Function> class ScopeExit {
public:
    explicit ScopeExit(Function function)
        : function_(std::move(function))
    {
    }
    ~ScopeExit() { function_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Function function_;
};

}  // namespace stage
