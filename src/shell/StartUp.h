#pragma once
// The program's start-up after a successful sign-in, and its end.
class QApplication;
class TloginForm;

namespace zx {

// Before the application object is made: the process takes Chinese (China) as its
// locale (for Qt and the font configuration, which read it from the environment then), so
// that the standard dialogs show Chinese dates and numbers and Chinese text is drawn from
// the simplified-Chinese fonts. Programs it starts inherit it.
void useChineseLocale();

// Loads Qt's own texts (standard buttons, file, print and message dialogs) in Simplified
// Chinese and makes Chinese (China) the default locale.
void loadQtTranslations(QApplication& app);

// Creates the main window, the menu window, the diagnostics window and the password
// window (the globals mainform, MENUFORM, debugform, changePass), hands the sign-in's
// user, rights and database over to the main window, frees the sign-in window and runs
// Tmainform::init. Closing the main window then ends the program.
void startShell(TloginForm* signedIn);

// Frees the shell windows that are still there.
void closeShell();

} // namespace zx
