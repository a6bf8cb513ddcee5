// Counts that stop at the ends of their range instead of wrapping: counts
// read from a saved file or an agent's payload may already sit at the limit,
// and one more must not turn them negative.
#pragma once

#include <cstdint>
#include <limits>

namespace brimlatch {

/// `a + b`, held at the largest or smallest 64-bit count.
constexpr std::int64_t saturatingSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

/// `a - b`, held at the largest or smallest 64-bit count.
constexpr std::int64_t saturatingDifference(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return difference;
}

/// One more, stopping at the largest count.
constexpr std::int64_t incremented(std::int64_t count) {
    return saturatingSum(count, 1);
}

}  // namespace brimlatch
