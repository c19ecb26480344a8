#pragma once

// Tests that loop over generated inputs run every input in a plain build and
// one in kWorkShare of them under the sanitizers, which make each input many
// times slower; the build sets the share.
#ifndef TOVANIC_TEST_WORK_SHARE
#define TOVANIC_TEST_WORK_SHARE 1
#endif

namespace tovanic::test {

inline constexpr int kWorkShare = TOVANIC_TEST_WORK_SHARE;
static_assert(kWorkShare >= 1);

// How many of `full` generated inputs this build runs: at least one.
constexpr int sharedCount(int full) {
    return full / kWorkShare > 0 ? full / kWorkShare : 1;
}

// Whether the input numbered `index` is one this build runs: every one in a
// plain build, every kWorkShare-th one otherwise.
constexpr bool isShared(int index) {
    return index % kWorkShare == 0;
}

} // namespace tovanic::test
