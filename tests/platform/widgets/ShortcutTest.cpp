/*
 * Runs zx::parseShortcut over a table of texts and checks each result: one key chord, in any
 * letter case and with spaces around '+', yields a one-chord QKeySequence equal to the expected
 * modifiers and key. Unknown keys, a modifier with no key, blank text and two comma-separated
 * chords yield an empty sequence.
 */
#include "platform/widgets/Shortcut.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* text;
    QKeyCombination expected; // Key_unknown: no shortcut
};

class ShortcutTest : public ::testing::TestWithParam<Case> {};

TEST_P(ShortcutTest, ParsesWithoutRegardToCase)
{
    const Case c = GetParam();
    const QKeySequence seq = zx::parseShortcut(QString::fromUtf8(c.text));
    // Key_unknown is only a marker in the table meaning the parse must fail; it is never compared
    // against the sequence itself.
    if (c.expected.key() == Qt::Key_unknown) {
        EXPECT_TRUE(seq.isEmpty()) << c.text << " -> " << seq.toString().toStdString();
    } else {
        // ASSERT rather than EXPECT, so seq[0] is never read when the sequence came back empty or
        // with two chords.
        ASSERT_EQ(seq.count(), 1) << c.text;
        EXPECT_EQ(seq[0], c.expected) << c.text << " -> " << seq.toString().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShortcutTest,
    ::testing::Values(Case{"ctrl+ALT+F12", Qt::CTRL | Qt::ALT | Qt::Key_F12},
                      Case{"Ctrl+Alt+F12", Qt::CTRL | Qt::ALT | Qt::Key_F12},
                      Case{"ctrl+D", Qt::CTRL | Qt::Key_D},
                      Case{"CTRL+d", Qt::CTRL | Qt::Key_D},
                      Case{"ctrl+F11", Qt::CTRL | Qt::Key_F11},
                      Case{"F5", QKeyCombination(Qt::Key_F5)},
                      Case{"f2", QKeyCombination(Qt::Key_F2)},
                      Case{"shift+ctrl+s", Qt::SHIFT | Qt::CTRL | Qt::Key_S},
                      Case{" alt + x ", Qt::ALT | Qt::Key_X},
                      Case{"ctrl+enter", Qt::CTRL | Qt::Key_Enter},
                      Case{"nonsense", QKeyCombination(Qt::Key_unknown)},
                      Case{"F99", QKeyCombination(Qt::Key_unknown)},
                      Case{"ctrl+F99", QKeyCombination(Qt::Key_unknown)},
                      Case{"ctrl+", QKeyCombination(Qt::Key_unknown)},
                      Case{"ctrl", QKeyCombination(Qt::Key_unknown)},
                      Case{"ctrl+alt", QKeyCombination(Qt::Key_unknown)},
                      Case{"", QKeyCombination(Qt::Key_unknown)},
                      Case{"   ", QKeyCombination(Qt::Key_unknown)},
                      Case{"ctrl+a, ctrl+b", QKeyCombination(Qt::Key_unknown)}));

} // namespace
