/*
 * Tests the command-line options that change single fields of a device configuration. It checks
 * which option names are recognised and how ApplyFieldOption parses a value into a
 * ConfigurationChange. It also checks the exact error text each refusal gives. Each option fills
 * only its own optional fields, a refused value leaves the change empty, and a second use of the
 * same option is refused while the first value stays. ConfigurationChange::AppliedTo lays the set
 * fields over a ConfigRecord, and DifferingFields names the fields in which two records differ.
 */
#include "ctl/FieldOptions.h"

#include "Records.h"

#include <gtest/gtest.h>

namespace {

// The accepted baud rates as the error messages list them. A stored baud is a position in this
// list counting from 0.
const std::string Bauds = "1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400";

} // namespace

TEST(FieldOptions, KnowsItsOptions)
{
    // Only these six exact spellings count as field options.
    for (const std::string option : {"--com1", "--com2", "--com3", "--com4", "--timeout", "--interval"})
        EXPECT_TRUE(IsFieldOption(option)) << option;
    // Matching is exact: COM numbers outside 1..4 are refused, a single dash or none is refused,
    // and case matters, so --COM1 is not an option. An option with its own =value attached is not
    // recognised either.
    for (const std::string option : {"--com0", "--com5", "--com", "--com12", "-com1", "com1", "--COM1", "--timeout=5", "--out", ""})
        EXPECT_FALSE(IsFieldOption(option)) << option;
}

TEST(FieldOptions, SetsOnlyTheFieldsGiven)
{
    struct Case
    {
        std::string option;
        std::string value;
        // Each expected field stays empty when the option must not touch it, so the test also
        // proves that nothing else was set.
        std::optional<int> baud;
        std::optional<int> parity;
        std::optional<int> timeout;
        std::optional<int> interval;
    };
    // Worked values: 115200 is position 7 of Bauds, 1200 is 0 and 230400 is 8. Parity none, odd
    // and even are stored as 0, 1 and 2. A bare baud or a bare parity sets only that half.
    const Case cases[] = {
        {"--com2", "115200,even", 7, 2, {}, {}},
        {"--com2", "1200,none", 0, 0, {}, {}},
        {"--com2", "230400", 8, {}, {}, {}},
        {"--com2", "odd", {}, 1, {}, {}},
        {"--timeout", "0", {}, {}, 0, {}},
        {"--timeout", "10000", {}, {}, 10000, {}},
        {"--interval", "250", {}, {}, {}, 250},
    };
    for (const Case &c : cases) {
        ConfigurationChange change;
        std::string error;
        EXPECT_TRUE(ApplyFieldOption(c.option, c.value, change, error)) << c.option << " " << c.value << ": " << error;
        ConfigurationChange expected;
        // --com2 lands in index 1, because the per-port arrays count COM1 as index 0.
        expected.Baud[1] = c.baud;
        expected.Parity[1] = c.parity;
        expected.Timeout = c.timeout;
        expected.Interval = c.interval;
        EXPECT_EQ(change.Baud, expected.Baud) << c.option << " " << c.value;
        EXPECT_EQ(change.Parity, expected.Parity) << c.option << " " << c.value;
        EXPECT_EQ(change.Timeout, expected.Timeout) << c.option << " " << c.value;
        EXPECT_EQ(change.Interval, expected.Interval) << c.option << " " << c.value;
    }
}

TEST(FieldOptions, RefusesBadValuesNamingTheOption)
{
    struct Case
    {
        std::string option;
        std::string value;
        std::string error;
    };
    // Baud rates must match the listed text exactly, so 09600 is refused. Parity words are
    // lowercase only. When both parts are given, the message names whichever part is bad. A parity
    // given before a baud gets its own message that shows the right order.
    const Case cases[] = {
        {"--com2", "9601", "--com2: 9601 is not one of " + Bauds},
        {"--com2", "09600", "--com2: 09600 is not one of " + Bauds},
        {"--com1", "9601,even", "--com1: 9601 is not one of " + Bauds},
        {"--com3", "evn", "--com3: evn is not one of none, odd, even"},
        {"--com3", "EVEN", "--com3: EVEN is not one of none, odd, even"},
        {"--com3", "115200,evn", "--com3: evn is not one of none, odd, even"},
        // The baud rate comes first, as in the file and the device's reply.
        {"--com4", "even,115200", "--com4: the baud rate comes first: 115200,even"},
        {"--com4", "115200, even", "--com4: expected BAUD,PARITY, BAUD or PARITY such as 115200,even, got \"115200, even\""},
        {"--com4", "", "--com4: expected BAUD,PARITY, BAUD or PARITY such as 115200,even, got \"\""},
        {"--com4", "115200,", "--com4: expected BAUD,PARITY, BAUD or PARITY such as 115200,even, got \"115200,\""},
        {"--com4", ",even", "--com4: expected BAUD,PARITY, BAUD or PARITY such as 115200,even, got \",even\""},
        {"--com4", "115200,even,odd", "--com4: expected BAUD,PARITY, BAUD or PARITY such as 115200,even, got \"115200,even,odd\""},
        // Numbers as the file writes them, nothing looser.
        {"--timeout", "10001", "--timeout: 10001 is outside 0..10000"},
        {"--timeout", "-5", "--timeout: -5 is outside 0..10000"},
        {"--timeout", "4294967296", "--timeout: 4294967296 is outside 0..10000"},
        {"--interval", "1e3", "--interval: expected an integer 0..10000, got \"1e3\""},
        {"--interval", "+5", "--interval: expected an integer 0..10000, got \"+5\""},
        {"--interval", " 5", "--interval: expected an integer 0..10000, got \" 5\""},
        {"--interval", "5 ", "--interval: expected an integer 0..10000, got \"5 \""},
        {"--interval", "05", "--interval: expected an integer 0..10000, got \"05\""},
        {"--interval", "5.0", "--interval: expected an integer 0..10000, got \"5.0\""},
        {"--interval", "", "--interval: expected an integer 0..10000, got \"\""},
        {"--interval", "-", "--interval: expected an integer 0..10000, got \"-\""},
        {"--out", "5", "--out: not a field option"},
    };
    // Numbers follow the file's own spelling: no sign, leading zero, space, fraction or exponent.
    // Digit strings too large for an int, such as 4294967296, and negative ones are reported as
    // out of range, not as malformed.
    for (const Case &c : cases) {
        ConfigurationChange change;
        std::string error;
        EXPECT_FALSE(ApplyFieldOption(c.option, c.value, change, error)) << c.option << " " << c.value;
        EXPECT_EQ(error, c.error);
        // A refusal sets nothing, not even the half that parsed. For example, 9601,even leaves the
        // parity unset.
        EXPECT_TRUE(change.Empty()) << c.option << " " << c.value;
    }
}

TEST(FieldOptions, RefusesAnOptionGivenTwice)
{
    struct Case
    {
        std::string option;
        std::string first;
        std::string second;
    };
    // Repeating an option is refused even with the same value. A bare baud followed by a bare
    // parity for the same port also counts as giving it twice.
    const Case cases[] = {
        {"--com1", "9600", "9600"},
        {"--com1", "115200", "even"},
        {"--com1", "even", "115200,odd"},
        {"--timeout", "5", "6"},
        {"--interval", "5", "5"},
    };
    for (const Case &c : cases) {
        ConfigurationChange change;
        std::string error;
        ASSERT_TRUE(ApplyFieldOption(c.option, c.first, change, error)) << error;
        const ConfigurationChange before = change;
        EXPECT_FALSE(ApplyFieldOption(c.option, c.second, change, error)) << c.option;
        EXPECT_EQ(error, c.option + ": given twice");
        // Applying both changes to an empty record shows that the refused second call left the
        // first value in place.
        EXPECT_EQ(change.AppliedTo({}), before.AppliedTo({}));
    }
    // Different options do not collide.
    ConfigurationChange change;
    std::string error;
    // 4800,odd gives baud index 2 and parity 1 on each port. With timeout 1 and interval 2 this
    // yields Record({2,2,2,2},{1,1,1,1},1,2).
    for (const std::string option : {"--com1", "--com2", "--com3", "--com4"})
        EXPECT_TRUE(ApplyFieldOption(option, "4800,odd", change, error)) << error;
    EXPECT_TRUE(ApplyFieldOption("--timeout", "1", change, error)) << error;
    EXPECT_TRUE(ApplyFieldOption("--interval", "2", change, error)) << error;
    EXPECT_EQ(change.AppliedTo({}), Record({2, 2, 2, 2}, {1, 1, 1, 1}, 1, 2));
}

TEST(ConfigurationChange, ChangesOnlyItsFieldsAndNamesTheDifferences)
{
    // Baud index 3 and parity 0 on every port, timeout 500, interval 1000.
    const ConfigRecord device = Record({3, 3, 3, 3}, {0, 0, 0, 0}, 500, 1000);
    ConfigurationChange change;
    EXPECT_TRUE(change.Empty());
    // An empty change returns the record as it was, and equal records have no differing fields.
    EXPECT_EQ(change.AppliedTo(device), device);
    EXPECT_TRUE(DifferingFields(device, device).empty());

    change.Parity[2] = 2;
    EXPECT_FALSE(change.Empty());
    change.Baud[3] = 8;
    // Zero is a set value, not an absence, so interval 0 still overrides 1000.
    change.Interval = 0;
    const ConfigRecord changed = change.AppliedTo(device);
    EXPECT_EQ(changed, Record({3, 3, 3, 8}, {0, 0, 2, 0}, 500, 0));
    // Parity[2] is COM3 and Baud[3] is COM4, so exactly these three field names come back.
    EXPECT_EQ(DifferingFields(device, changed), (std::vector<std::string>{"com3_parity", "com4_baud", "interval"}));

    for (size_t k = 0; k < 4; ++k) {
        ConfigurationChange one;
        one.Baud[k] = 0;
        EXPECT_FALSE(one.Empty());
        // FieldNames holds each port's baud then parity, so port k's baud is name 2k and its
        // parity is name 2k + 1.
        EXPECT_EQ(DifferingFields(device, one.AppliedTo(device)), std::vector<std::string>{FieldNames[2 * k]});
        // Reset so that the parity check sees only its own field.
        one = {};
        one.Parity[k] = 1;
        EXPECT_FALSE(one.Empty());
        EXPECT_EQ(DifferingFields(device, one.AppliedTo(device)), std::vector<std::string>{FieldNames[2 * k + 1]});
    }
    ConfigurationChange timeout;
    // Timeout 0 differs from the record's 500, so only "timeout" is named.
    timeout.Timeout = 0;
    EXPECT_FALSE(timeout.Empty());
    EXPECT_EQ(DifferingFields(device, timeout.AppliedTo(device)), std::vector<std::string>{"timeout"});
}
