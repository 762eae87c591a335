#pragma once
// The second click of a double-click acts only on the button the first click pressed,
// where that button still stands. A command may close its window or move the buttons
// under the pointer (a picker's "返回", a toolbar that lays out anew); the second click
// must not land on whatever button is there now, and is dropped instead.
namespace zx {

// Watches the application's mouse presses from then on; once is enough, later calls do
// nothing.
void guardSecondClicks();

} // namespace zx
