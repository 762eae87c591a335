// Runs a test executable's GoogleTest cases inside a QApplication on the offscreen platform.
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitized build (ZORIX_SANITIZE): any report ends the process with a failure, however
// the test is started (ctest, the binary, a debugger). Variables in the environment
// (ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS) still override these.
extern "C" const char* __asan_default_options()
{
    return "halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:"
           "strict_init_order=1:check_initialization_order=1";
}
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:abort_on_error=1:print_stacktrace=1";
}
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ZORIX_SOURCE_DIR "/tests/support/lsan.supp:print_suppressions=0";
}
#endif

namespace {

// A test that leaves a window behind hands it to whichever test runs next in the same
// process (each program also runs whole, shuffled): a window there at a test's end that
// was not there at its start fails that test, named by its class and title.
class WindowsLeftBehind : public ::testing::EmptyTestEventListener {
    QList<QPointer<QWidget>> before;

    void OnTestStart(const ::testing::TestInfo&) override
    {
        before.clear();
        for (QWidget* w : QApplication::topLevelWidgets())
            before << w;
    }
    // Runs before the test's result is printed, so the failure is the test's own.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!before.contains(w))
                ADD_FAILURE() << "a window left open: " << w->metaObject()->className() << " \""
                              << w->windowTitle().toStdString() << '"';
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new WindowsLeftBehind);
    return RUN_ALL_TESTS();
}
