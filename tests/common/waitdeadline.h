#ifndef TAVELIN_TESTS_WAITDEADLINE_H
#define TAVELIN_TESTS_WAITDEADLINE_H

// How long a test waits for a condition (a job's end, a state, a window, a thread)
// before it fails. A passing test never waits this long: the bound only keeps a broken
// one from hanging. It is generous because a loaded two-core machine takes tens of
// seconds for a load and sort of a few hundred small pictures that takes under a
// second on a quiet one, and a sanitizer build several times more.
constexpr int m_WaitDeadlineMs = 120000;

#endif
