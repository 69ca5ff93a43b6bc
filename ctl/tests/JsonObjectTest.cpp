/*
 * Tests the strict JSON reader for one top-level object. ReadJsonObject fills a JsonObject whose
 * members keep name, kind, value text, an optional int and line. On failure it gives a "line N,
 * column M" message and leaves the object's Line as it was. The tests also cover escape decoding,
 * UTF-8 checks, limits on nesting and text size, and check that JsonQuoted output reads back as
 * the same text.
 */
#include "ctl/JsonObject.h"

#include <gtest/gtest.h>

using Type = JsonMember::Type;

TEST(JsonObject, KeepsEachMembersKindValueAndLine)
{
    // The same text is read with both line ends, so the expected lines prove that CR LF counts as
    // one line.
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        const std::string text = "\xEF\xBB\xBF" + lineEnd + "{ \"s\": \"a\\tb\"," + lineEnd + "\"i\": -12, \"big\": 2147483648," + lineEnd +
                                 lineEnd + "\"min\": -2147483648, \"zero\": -0, \"n\": 1.5e3," + lineEnd +
                                 "\"t\": true, \"f\": false, \"z\": null, \"a\": [1, [\"x\", {}]], \"o\": {\"k\": [] }," +
                                 lineEnd + "\"name" + "\":" + lineEnd + "0 }" + lineEnd;
        SCOPED_TRACE(text);
        JsonObject object;
        std::string error;
        ASSERT_TRUE(ReadJsonObject(text, object, error)) << error;
        EXPECT_EQ(object.Line, 2);
        struct Expected
        {
            std::string name;
            Type kind;
            std::string value;
            std::optional<int> integer;
            int line;
        };
        const Expected expected[] = {
            {"s", Type::String, "a\tb", {}, 2},
            {"i", Type::Integer, "-12", -12, 3},
            {"big", Type::Integer, "2147483648", {}, 3},
            {"min", Type::Integer, "-2147483648", -2147483647 - 1, 5},
            {"zero", Type::Integer, "-0", 0, 5},
            {"n", Type::Number, "1.5e3", {}, 5},
            {"t", Type::Literal, "true", {}, 6},
            {"f", Type::Literal, "false", {}, 6},
            {"z", Type::Literal, "null", {}, 6},
            {"a", Type::Array, "", {}, 6},
            {"o", Type::Object, "", {}, 6},
            {"name", Type::Integer, "0", 0, 7},
        };
        ASSERT_EQ(object.Members.size(), std::size(expected));
        for (size_t i = 0; i < std::size(expected); ++i) {
            const JsonMember &member = object.Members[i];
            EXPECT_EQ(member.Name, expected[i].name);
            EXPECT_EQ(member.Kind, expected[i].kind) << member.Name;
            EXPECT_EQ(member.Value, expected[i].value) << member.Name;
            EXPECT_EQ(member.Integer, expected[i].integer) << member.Name;
            EXPECT_EQ(member.Line, expected[i].line) << member.Name;
        }
    }
}

TEST(JsonObject, DecodesEveryEscape)
{
    struct Case
    {
        std::string literal;
        std::string decoded;
    };
    const Case cases[] = {
        {R"("\" \\ \/ \b \f \n \r \t")", "\" \\ / \b \f \n \r \t"},
        {R"("\u0041\u00e9\u4E2D\u0000!")", std::string("A\xC3\xA9\xE4\xB8\xAD\0!", 8)},
        {R"("\ud83d\ude00 \uDBFF\uDFFF")", "\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
        {"\"\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80 \xEF\xBF\xBF \x7F\"", "\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80 \xEF\xBF\xBF \x7F"},
    };
    for (const Case &c : cases) {
        JsonObject object;
        std::string error;
        // The same literal serves as name and value, so names are decoded exactly like values.
        ASSERT_TRUE(ReadJsonObject("{" + c.literal + ": " + c.literal + "}", object, error)) << c.literal << ": " << error;
        ASSERT_EQ(object.Members.size(), 1u);
        EXPECT_EQ(object.Members[0].Name, c.decoded) << c.literal;
        EXPECT_EQ(object.Members[0].Value, c.decoded) << c.literal;
        // The writer's quoting reads back as the same text.
        ASSERT_TRUE(ReadJsonObject("{\"k\": " + JsonQuoted(c.decoded) + "}", object, error)) << error;
        EXPECT_EQ(object.Members[0].Value, c.decoded) << c.literal;
    }
}

TEST(JsonObject, RefusesWhatIsNotStrictJsonAtItsPlace)
{
    struct Case
    {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        // Invalid UTF-8: overlong, encoded surrogate, above U+10FFFF, cut short, stray continuation byte.
        {"{\"a\": \"x\xC0\x80\"}", "line 1, column 9: invalid UTF-8"},
        {"{\"a\": \"\xED\xA0\x80\"}", "line 1, column 9: invalid UTF-8"},
        {"{\"a\": \"\xF4\x90\x80\x80\"}", "line 1, column 9: invalid UTF-8"},
        {"{\"a\": \"\xC3\"}", "line 1, column 9: invalid UTF-8"},
        {"{\"\x80\": 1}", "line 1, column 3: invalid UTF-8"},
        {"{\"a\": 1, \xC3\xA9}", "line 1, column 10: expected a field name in double quotes"},
        // Columns count characters, not bytes.
        {"{\"\xC3\xA9\xE4\xB8\xAD\": 1 2}", "line 1, column 10: expected ',' or '}'"},
        // Escapes.
        {R"({"a": "\x"})", "line 1, column 9: invalid escape"},
        {R"({"a": "\u12"})", "line 1, column 12: expected four hex digits after \\u"},
        {R"({"a": "\uD800"})", "line 1, column 14: unpaired surrogate"},
        {R"({"a": "\uD800\u0041"})", "line 1, column 19: unpaired surrogate"},
        {R"({"a": "\uDC00\uD800"})", "line 1, column 13: unpaired surrogate"},
        {R"({"a": "\)", "line 1, column 9: invalid escape"},
        // Strings.
        {"{\"a\": \"x\ty\"}", "line 1, column 9: control character in a string"},
        {"{\"a\": \"x\ny\"}", "line 1, column 9: control character in a string"},
        {"{\"a\": \"x", "line 1, column 9: unterminated string"},
        {"{'a': 1}", "line 1, column 2: expected a field name in double quotes"},
        // Numbers and literals.
        {"{\"a\": 01}", "line 1, column 8: leading zero in a number"},
        {"{\"a\": 1.}", "line 1, column 9: expected a digit"},
        {"{\"a\": .5}", "line 1, column 7: expected a value"},
        {"{\"a\": -}", "line 1, column 8: expected a digit"},
        {"{\"a\": 1e+}", "line 1, column 10: expected a digit"},
        {"{\"a\": +1}", "line 1, column 7: expected a value"},
        {"{\"a\": tru}", "line 1, column 7: expected a value"},
        {"{\"a\": True}", "line 1, column 7: expected a value"},
        {"{\"a\": NaN}", "line 1, column 7: expected a value"},
        // Structure.
        {"{\"a\": 1,}", "line 1, column 9: expected a field name in double quotes"},
        {"{\"a\" 1}", "line 1, column 6: expected ':'"},
        {"{\"a\": [1,]}", "line 1, column 10: expected a value"},
        {"{\"a\": [1 2]}", "line 1, column 10: expected ',' or ']'"},
        {"{\"a\": {\"b\"}}", "line 1, column 11: expected ':'"},
        {"{\"a\": 1} // note", "line 1, column 10: expected nothing after the object"},
        {std::string("{\"a\": 1}\0", 9), "line 1, column 9: a zero byte"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "line 1, column 1: expected '{'"},
        {" \xEF\xBB\xBF{}", "line 1, column 2: expected '{'"},
        {"\f{}", "line 1, column 1: expected '{'"},
        {"{\"a\": 1", "line 1, column 8: expected ',' or '}'"},
        {"{\"a\": 1, \"b\": 2, \"a\": 3}", "line 1: duplicate field \"a\""},
        {"{\"a\": 1,\n \"\\u0061\": 3}", "line 2: duplicate field \"a\""},
        // Line ends are LF; CR LF counts once.
        {"{\r\n\r\n\"a\": 1 2}", "line 3, column 8: expected ',' or '}'"},
    };
    for (const Case &c : cases) {
        JsonObject object;
        // Set to a value the reader would never produce, to show that a failed read leaves Line
        // untouched.
        object.Line = 99;
        std::string error;
        EXPECT_FALSE(ReadJsonObject(c.text, object, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(object.Line, 99) << c.text;
    }
}

TEST(JsonObject, BoundsNestingAndSizeWithoutDeepRecursion)
{
    const auto nested = [](size_t depth) {
        return "{\"a\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    JsonObject object;
    std::string error;
    // The outer object counts as one level: MaxJsonNesting - 1 arrays inside it pass. One more
    // fails at that last bracket, which sits at column 7 + MaxJsonNesting - 1.
    EXPECT_TRUE(ReadJsonObject(nested(MaxJsonNesting - 1), object, error)) << error;
    EXPECT_FALSE(ReadJsonObject(nested(MaxJsonNesting), object, error));
    EXPECT_EQ(error, "line 1, column " + std::to_string(7 + MaxJsonNesting - 1) + ": nested too deeply");

    // Unclosed brackets fail at that same column, well before the end of the 100000-byte text.
    EXPECT_FALSE(ReadJsonObject("{\"a\": " + std::string(100000, '['), object, error));
    EXPECT_EQ(error, "line 1, column " + std::to_string(7 + MaxJsonNesting - 1) + ": nested too deeply");
    std::string objects;
    for (int i = 0; i < 100000; ++i)
        objects += "{\"a\":";
    // Each {"a": takes 5 characters, so the object one level past the limit opens at column 1 + 5
    // * MaxJsonNesting.
    EXPECT_FALSE(ReadJsonObject(objects, object, error));
    EXPECT_EQ(error, "line 1, column " + std::to_string(1 + 5 * MaxJsonNesting) + ": nested too deeply");
    // Text that does not begin with an object fails at its first character, whatever follows.
    EXPECT_FALSE(ReadJsonObject(std::string(100000, '['), object, error));
    EXPECT_EQ(error, "line 1, column 1: expected '{'");

    EXPECT_TRUE(ReadJsonObject(std::string(MaxJsonTextSize - 2, '\n') + "{}", object, error)) << error;
    EXPECT_FALSE(ReadJsonObject(std::string(MaxJsonTextSize - 1, '\n') + "{}", object, error));
    EXPECT_EQ(error, "line 1, column 1: longer than 1048576 bytes");
}

TEST(JsonObject, QuotesTextAsValidJson)
{
    struct Case
    {
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"\" \\ / \b \f \n \r \t", R"("\" \\ / \b \f \n \r \t")"},
        {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
        {"\xE4\xB8\xAD\xF0\x9F\x98\x80", "\"\xE4\xB8\xAD\xF0\x9F\x98\x80\""},
        // Bytes that are not UTF-8, one replacement character each.
        {"a\xFF" "b\xC3", "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JsonQuoted(c.text), c.quoted) << c.text;
}
