/*
 * Table-driven checks of the separator-splitting helpers: StrSplit3 gives every part between
 * separators, StrSplit gives the same less one trailing empty part, and StrSplit2 splits on
 * blanks, commas and semicolons and drops empty parts.
 */
#include "shell/TextTokens.h"

#include <gtest/gtest.h>

using namespace zx::svc;

namespace {

struct SplitCase {
    const char* text;
    QStringList split;   // StrSplit
    QStringList split3;  // StrSplit3
};

} // namespace

TEST(StrSplit, PartsBetweenSeparators)
{
    // Worked: "a;b;" splits into a, b and an empty last part, which StrSplit drops and StrSplit3
    // keeps; parts are never trimmed.
    const SplitCase cases[] = {
        {"", {}, {""}},
        {";", {""}, {"", ""}},
        {"a", {"a"}, {"a"}},
        {"a;b", {"a", "b"}, {"a", "b"}},
        {"a;b;", {"a", "b"}, {"a", "b", ""}},
        {"a;;b;", {"a", "", "b"}, {"a", "", "b", ""}},
        {";a", {"", "a"}, {"", "a"}},
        {" a ; B ", {" a ", " B "}, {" a ", " B "}},
    };
    for (const SplitCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(StrSplit(text, ";"), c.split) << c.text;
        EXPECT_EQ(StrSplit3(text, ";"), c.split3) << c.text;
    }
}

TEST(StrSplit, SeveralCharacterSeparatorIsMatchedWhole)
{
    // In "a||b|c||" the lone '|' is no separator, so it stays inside "b|c".
    EXPECT_EQ(StrSplit("a||b|c||", "||"), QStringList({"a", "b|c"}));
    EXPECT_EQ(StrSplit3("a||b|c||", "||"), QStringList({"a", "b|c", ""}));
    // An empty separator never matches.
    EXPECT_EQ(StrSplit("a;b", ""), QStringList({"a;b"}));
}

TEST(StrSplit2, BlanksCommasAndSemicolons)
{
    EXPECT_EQ(StrSplit2(""), QStringList());
    EXPECT_EQ(StrSplit2(" ,; ;,"), QStringList());
    EXPECT_EQ(StrSplit2("王五"), QStringList({"王五"}));
    EXPECT_EQ(StrSplit2(" 王 ,李;; 张,"), QStringList({"王", "李", "张"}));
    EXPECT_EQ(StrSplit2("100,200"), QStringList({"100", "200"}));
}
