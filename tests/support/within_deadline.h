// Running a call that may hang (on a FIFO, say) so that a hang fails the test instead of stopping it.
#ifndef PLEIADES_TESTS_SUPPORT_WITHIN_DEADLINE_H
#define PLEIADES_TESTS_SUPPORT_WITHIN_DEADLINE_H

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// Long enough for the slowest build (the sanitizers') by far; a call that works takes milliseconds.
inline constexpr std::chrono::seconds kCallDeadline{20};

// Runs action in a child process and gives back the text it returned; nothing when it did not return
// within the deadline (the child is then killed) or the child ended otherwise than by returning.
// An exception that escapes action is returned as "exception: " and its message.
std::optional<std::string> InChildWithin(std::chrono::milliseconds deadline,
                                         const std::function<std::string()>& action);

#endif  // PLEIADES_TESTS_SUPPORT_WITHIN_DEADLINE_H
