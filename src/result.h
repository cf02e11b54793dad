// Each step of a run gives either its value or the failure that ends the run.
#pragma once

#include "constants.h"

#include <cstddef>

namespace pimadd {

struct failure {
    exit_status status;
    int error_number = 0;     // the system's reason, where there is one
    const char* subject = ""; // the answer concerned, for the message
    std::size_t longest = 0;  // for a refused answer: how many bytes it may have
};

// The value of a step that gives nothing but success.
struct done {};

template <typename T> class [[nodiscard]] result {
  public:
    // Implicit, so that a step returns its value or its failure as it is.
    // cppcheck-suppress noExplicitConstructor
    result(T value) : value_{value} {}
    // cppcheck-suppress noExplicitConstructor
    result(failure error) : error_{error}, failed_{true} {}

    explicit operator bool() const { return !failed_; }
    const T& operator*() const { return value_; }
    const failure& error() const { return error_; }

  private:
    T value_{};
    failure error_{exit_status::appended};
    bool failed_ = false;
};

// Ends the calling step with the failure of a step it depends on. Only a macro can
// return from its caller.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define TRY(step)                                                                                  \
    do {                                                                                           \
        if (auto step_result_ = (step); !step_result_)                                             \
            return step_result_.error();                                                           \
    } while (false)

} // namespace pimadd
