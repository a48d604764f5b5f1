// Run-time failures as the original runtime numbered them, and the "end the program at once" unwind.
#pragma once

#include <stdexcept>
#include <string>

namespace plat {

// The error numbers the game's failures carry.
namespace err {
constexpr int Overflow = 6, OutOfMemory = 7, Subscript = 9, DivisionByZero = 11, TypeMismatch = 13,
              FileNotFound = 53, InputPastEnd = 62, ObjectMissing = 91, BadPicture = 481;
// A file read that was never opened, and a path that is there but cannot be read as a file.
constexpr int BadFileNumber = 52, PathFileAccess = 75;
// Anything else the platform cannot do (a failed device call) carries its own code.
constexpr int Internal = 5;  // "invalid procedure call or argument"
}  // namespace err

// A run-time error with its number. Procedures with a handler catch it and pass Number() to
// ReportError; the others let it travel to their caller.
class VbError : public std::runtime_error {
public:
    explicit VbError(int number, const std::string& what = {})
        : std::runtime_error(what.empty() ? "run-time error " + std::to_string(number) : what), number_(number) {}
    int Number() const { return number_; }

private:
    int number_;
};

[[noreturn]] inline void Raise(int number, const std::string& what = {}) { throw VbError(number, what); }

// "End" in the original: stop the program at once. Unwinds to main, which shuts the platform down.
struct EndProgram {};
[[noreturn]] inline void End() { throw EndProgram{}; }

}  // namespace plat
