#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::core::testsupport {

// Checks every pair and triple of `values`: irreflexive, asymmetric, transitive, and
// incomparability transitive. A sort or a std::map given a comparator that fails any of these
// misbehaves silently, so each comparator handed to one is checked this way.
template <typename Less> void ExpectStrictWeakOrder(const std::vector<std::string>& values, Less less) {
    const auto equivalent = [&](const std::string& a, const std::string& b) {
        return !less(a, b) && !less(b, a);
    };
    for (const auto& a : values) {
        EXPECT_FALSE(less(a, a)) << a;
        for (const auto& b : values) {
            if (less(a, b)) {
                EXPECT_FALSE(less(b, a)) << a << " / " << b;
            }
            for (const auto& c : values) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c)) << a << " < " << b << " < " << c;
                }
                if (equivalent(a, b) && equivalent(b, c)) {
                    EXPECT_TRUE(equivalent(a, c)) << a << " ~ " << b << " ~ " << c;
                }
            }
        }
    }
}

} // namespace vantrel::core::testsupport
