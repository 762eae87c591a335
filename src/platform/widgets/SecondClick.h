#pragma once
// The second click of a double-click acts only on the button the first click pressed,
// where that button still stands. A command may close its window or move the buttons
// under the pointer (a picker's "返回", a toolbar that lays out anew); the second click
// must not land on whatever button is there now, and is dropped instead.
//
// A press is the second half of a double-click only as the system counts one: the same
// mouse button, within its double-click interval of the press before and within its
// double-click distance of where that one fell. Any other press, on whatever widget,
// starts afresh: a clerk who clicks one button and then another is never held back.
namespace zx {

// Watches the application's mouse presses from then on (at start-up); once is enough,
// later calls do nothing.
void guardSecondClicks();

} // namespace zx
