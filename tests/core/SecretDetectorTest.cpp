#include "core/SecretDetector.h"

#include <string>

#include <gtest/gtest.h>

#include "base/Clock.h"
#include "base/Text.h"

namespace core {
namespace {

struct SecretCase {
    const char* name;
    std::string text;
    bool secret;
};

class SecretDetectorTest : public ::testing::TestWithParam<SecretCase> {
protected:
    void SetUp() override { SecretDetector::autoExpiryEnabled = true; }
    void TearDown() override { SecretDetector::autoExpiryEnabled = true; }
    base::FakeClock clock{1'772'902'830.5};
};

TEST_P(SecretDetectorTest, ExpiresExactlyTheSecrets) {
    const SecretCase& c = GetParam();
    const std::optional<Time> expiry = SecretDetector::expiryDate(c.text, clock);
    if (c.secret) {
        ASSERT_TRUE(expiry.has_value());
        EXPECT_EQ(*expiry, clock.now() + 60.0);
    } else {
        EXPECT_FALSE(expiry.has_value()) << "expiry " << *expiry;
    }
}

// Arabic-Indic digits (U+0660..U+0669) are Unicode decimal digits and keep their values.
const std::string kArabic4 = "\u0664", kArabic1 = "\u0661", kArabic2 = "\u0662";

// Mathematical bold digits (U+1D7CE..U+1D7D7) are decimal digits of four UTF-8 bytes each.
std::string boldDigits(const std::string& ascii) {
    std::string out;
    for (char c : ascii)
        out += c >= '0' && c <= '9' ? base::text::fromCodePoint(0x1D7CE + (c - '0'))
                                    : std::string(1, c);
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SecretDetectorTest,
    ::testing::Values(
        // One-time codes: 4 to 8 digits, whole trimmed text.
        SecretCase{"Code", "482913", true}, SecretCase{"CodeWithSpaces", "  482913  ", true},
        SecretCase{"CodeWithTrailingLineBreak", "482913\n", true},
        SecretCase{"CodeWithUnicodeWhiteSpace", "\u00A0\t\r\n482913\u2003\u3000", true},
        SecretCase{"FourDigits", "4829", true}, SecretCase{"EightDigits", "48291357", true},
        SecretCase{"ThreeDigits", "482", false}, SecretCase{"NineDigits", "482913570", false},
        SecretCase{"CodeThenSecondLine", "482913\nyour code", false},
        SecretCase{"SecondLineIsCode", "your code\n482913", false},
        SecretCase{"CodeInOtherScript", "\u0664\u0668\u0662\u0669\u0661\u0663", true},
        SecretCase{"CodeOfFourByteDigits", boldDigits("48291357"), true},
        SecretCase{"CodeInsideSentence", "your code is 482913", false},
        // Payment cards: 13 to 19 digits passing the Luhn check, spaces and hyphens allowed.
        SecretCase{"Card", "4111 1111 1111 1111", true},
        SecretCase{"CardChecksumFails", "4111 1111 1111 1112", false},
        SecretCase{"CardWithHyphens", "4111-1111-1111-1111", true},
        SecretCase{"CardWithDoubleSpaces", "4111  1111  1111  1111", true},
        SecretCase{"CardWithoutSeparators", "4111111111111111", true},
        SecretCase{"CardSurroundedByLineBreaks", "\n4111 1111 1111 1111\n", true},
        SecretCase{"CardThirteenDigits", "4111111111119", true},
        SecretCase{"CardNineteenDigits", "4111111111111111110", true},
        SecretCase{"LongestCardOfFourByteDigits", boldDigits("4111 1111 1111 1111 110"), true},
        SecretCase{"TwelveDigitsInGroups", "4111 1111 1111", false},
        SecretCase{"TwentyLuhnValidDigits", "41111111111111111115", false},
        SecretCase{"PhoneNumberWithHyphens", "555-123-4567", false},
        SecretCase{"CardWithTrailingHyphen", "4111-1111-1111-1111-", false},
        SecretCase{"CardOnTwoLines", "4111 1111\n1111 1111", false},
        SecretCase{"CardInOtherScript",
                   kArabic4 + kArabic1 + kArabic1 + kArabic1 + " " + kArabic1 + kArabic1 +
                       kArabic1 + kArabic1 + " " + kArabic1 + kArabic1 + kArabic1 + kArabic1 + " " +
                       kArabic1 + kArabic1 + kArabic1 + kArabic1,
                   true},
        SecretCase{"CardInOtherScriptChecksumFails",
                   kArabic4 + kArabic1 + kArabic1 + kArabic1 + " " + kArabic1 + kArabic1 +
                       kArabic1 + kArabic1 + " " + kArabic1 + kArabic1 + kArabic1 + kArabic1 + " " +
                       kArabic1 + kArabic1 + kArabic1 + kArabic2,
                   false},
        // Keys and tokens by prefix, case-sensitive, at the start of the trimmed text.
        SecretCase{"PemPrivateKey", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXk=\n",
                   true},
        SecretCase{"PemCertificate",
                   "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIU\n-----END CERTIFICATE-----",
                   true},
        SecretCase{"GitHubToken", "ghp_16C7e42F292c6912E7710c838347Ae178B4a", true},
        SecretCase{"ApiKey", "sk-proj-abcdef0123456789", true},
        SecretCase{"SlackBotToken", "xoxb-123456789012-abcdef", true},
        SecretCase{"AwsAccessKeyId", "AKIAIOSFODNN7EXAMPLE", true},
        SecretCase{"PrefixAfterLeadingWhiteSpace", " \n\tghp_abcdef", true},
        SecretCase{"PrefixInOtherCase", "GHP_abcdef", false},
        SecretCase{"ApiKeyInOtherCase", "SK-abcdef", false},
        SecretCase{"AwsInLowerCase", "akiaIOSFODNN7EXAMPLE", false},
        SecretCase{"PemInLowerCase", "-----begin CERTIFICATE-----", false},
        SecretCase{"PrefixInsideText", "my token is ghp_abcdef", false},
        SecretCase{"PrefixOnSecondLine", "token:\nxoxb-123", false},
        // Ordinary text.
        SecretCase{"Empty", "", false}, SecretCase{"WhiteSpaceOnly", " \n\t ", false},
        SecretCase{"Sentence", "meet at 4pm tomorrow", false}),
    [](const ::testing::TestParamInfo<SecretCase>& param) {
        return std::string(param.param.name);
    });

TEST(SecretDetectorSwitch, OffDetectsNothingAndOnAgainDetects) {
    base::FakeClock clock;
    SecretDetector::autoExpiryEnabled = false;
    for (const char* text : {"482913", "4111 1111 1111 1111", "ghp_abcdef"}) {
        EXPECT_FALSE(SecretDetector::expiryDate(text, clock).has_value()) << text;
    }
    SecretDetector::autoExpiryEnabled = true;
    EXPECT_TRUE(SecretDetector::expiryDate("482913", clock).has_value());
}

TEST(SecretDetectorSwitch, ExpiryFollowsTheClock) {
    base::FakeClock clock(1'000.0);
    EXPECT_EQ(SecretDetector::expiryDate("482913", clock), 1'060.0);
    clock.advance(30.25);
    EXPECT_EQ(SecretDetector::expiryDate("482913", clock), 1'090.25);
    EXPECT_EQ(SecretDetector::expiryInterval, 60.0);
}

}  // namespace
}  // namespace core
