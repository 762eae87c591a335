/*
 * Checks two helpers used after an operation runs. One parses its result text, form id;form
 * type;document code, into a request to open the produced document. The other decides, by form
 * type, which origin table is read again.
 */
#include "templates/queries/OperationRun.h"

#include <gtest/gtest.h>

using namespace zx::query;

// Pieces after the third are ignored. A missing or empty code, a non-numeric or space-padded
// number, or form type 9 gives no request.
TEST(OperationRun, TheProducedDocumentOfAResultText)
{
    struct Case {
        const char* text;
        bool opens;
        int formId;
        int formType;
        const char* docCode;
    } cases[] = {
        {"2001;5;2001000001", true, 2001, 5, "2001000001"},
        {"2002;8;X1;more", true, 2002, 8, "X1"},
        {"2003;16;", false, 0, 0, ""}, // the empty last piece is no piece
        {"2003;16", false, 0, 0, ""},
        {"", false, 0, 0, ""},
        {"abc;5;D1", false, 0, 0, ""},
        {"2001;9;D1", false, 0, 0, ""},
        {"2001; 5;D1", false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<OpenDocumentRequest> r = parseOpenDocumentRequest(c.text);
        ASSERT_EQ(r.has_value(), c.opens);
        if (r) {
            EXPECT_EQ(r->formId, c.formId);
            EXPECT_EQ(r->formType, c.formType);
            EXPECT_EQ(r->docCode, c.docCode);
        }
    }
}

TEST(OperationRun, TheOriginTablesReadAgain)
{
    for (int type : {10, 20, 30, 18, 38})
        EXPECT_FALSE(refreshesOriginTable(OriginTable::Head, type)) << type;
    for (int type : {1, 2, 3, 5, 6, 8, 9, 16})
        EXPECT_TRUE(refreshesOriginTable(OriginTable::Head, type)) << type;
    EXPECT_FALSE(refreshesOriginTable(OriginTable::Detail, 18));
    EXPECT_TRUE(refreshesOriginTable(OriginTable::Detail, 20));
    EXPECT_TRUE(refreshesOriginTable(OriginTable::Third, 8));
}
