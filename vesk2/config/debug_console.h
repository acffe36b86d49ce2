#pragma once
// The debug switch and the console vesk2 prints through. Everything goes to standard output,
// which reaches a console only once debug mode has opened one.
namespace vesk2 {

extern bool debug_mode;

// Sets the switch; turning it on opens a console (once per process) titled "VESK2".
void set_debug_mode(bool on);

// Printed only while debug mode is on.
void debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Printed whatever the switch says (visible only with a console).
void console_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vesk2
