#pragma once
// The program's start-up after a successful sign-in, and its end.
class QApplication;
class TloginForm;

namespace zx {

// Loads Qt's own texts (standard buttons, file dialogs, print preview) in Simplified Chinese.
void loadQtTranslations(QApplication& app);

// Creates the main window, the menu window, the diagnostics window and the password
// window (the globals mainform, MENUFORM, debugform, changePass), hands the sign-in's
// user, rights and database over to the main window, frees the sign-in window and runs
// Tmainform::init. Closing the main window then ends the program.
void startShell(TloginForm* signedIn);

// Frees the shell windows that are still there.
void closeShell();

} // namespace zx
