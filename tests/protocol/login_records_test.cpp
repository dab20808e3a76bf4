/*
 * Checks the login records built from a LoginContext. NewAttemptId writes a fresh upper-case UUID
 * text into the context's attempt id field and zeroes the rest of the field. FillLockRecord then
 * copies that field, followed by the password cut or zero-padded to 40 bytes. The file also checks
 * that LoginPassword takes typed text and wipes its source string's whole capacity, and that a
 * moved-from LoginPassword holds nothing.
 */
#include "protocol/login_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

namespace refloq::protocol {
namespace {

TEST(AttemptId, FreshUpperCaseUuidTextZeroPadded) {
  LoginContext context;
  // Filled with 'x' first, so the zeros after the 36 characters can only come from NewAttemptId.
  context.szAttemptId.fill('x');
  NewAttemptId(context);
  const std::string first = AttemptIdText(context.szAttemptId);
  EXPECT_TRUE(std::regex_match(
      first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                        "[0-9A-F]{12}")))
      << first;
  EXPECT_TRUE(std::all_of(context.szAttemptId.begin() + 36,
                          context.szAttemptId.end(),
                          [](std::uint8_t b) { return b == 0; }));
  // A second call must draw a new id rather than keep the first.
  NewAttemptId(context);
  EXPECT_NE(AttemptIdText(context.szAttemptId), first);
}

struct LockRecordCase {
  std::string password;
  std::string expected_tail;  // the 40 bytes after the attempt id
};

class LockRecordTest : public ::testing::TestWithParam<LockRecordCase> {};

TEST_P(LockRecordTest, AttemptIdThenPasswordCutOrPaddedTo40) {
  LoginContext context;
  NewAttemptId(context);
  LockRecord record;
  // 0xAA in every byte shows that both halves, padding included, are written by FillLockRecord
  // rather than left over.
  record.fill(0xAA);
  FillLockRecord(context, LoginPassword(GetParam().password), record);
  EXPECT_TRUE(std::equal(context.szAttemptId.begin(), context.szAttemptId.end(),
                         record.begin()));
  EXPECT_EQ(std::string(record.begin() + 40, record.end()),
            GetParam().expected_tail);
}

// Empty gives 40 zeros, "secret" gets 34 zeros after its 6 bytes, exactly 40 bytes are kept, and
// 44 bytes are cut to their first 40.
INSTANTIATE_TEST_SUITE_P(
    Passwords, LockRecordTest,
    ::testing::Values(
        LockRecordCase{"", std::string(40, '\0')},
        LockRecordCase{"secret", "secret" + std::string(34, '\0')},
        LockRecordCase{std::string(40, 'q'), std::string(40, 'q')},
        LockRecordCase{std::string(40, 'q') + "rest", std::string(40, 'q')}));

TEST(LoginPassword, TakeWipesTheCallersText) {
  std::string typed = "secret";
  const LoginPassword password = LoginPassword::Take(typed);
  EXPECT_TRUE(typed.empty());
  // After Take, typed.data() still points at the old storage; its first 6 bytes must now be zeros,
  // not the typed characters.
  EXPECT_EQ(std::string(typed.data(), 6), std::string(6, '\0'));
  EXPECT_EQ(password.size(), 6u);
}

// Every byte of a text's capacity is zero.
bool AllZero(const std::string& text) {
  const char* data = text.data();
  // Scans the capacity rather than the size, because an emptied string may still hold the old
  // bytes beyond its size.
  return std::all_of(data, data + text.capacity(),
                     [](char c) { return c == '\0'; });
}

// A short text sits in the string's inline buffer: a move copies it and
// leaves it behind in the moved-from string, which must then be wiped as a
// whole, not just emptied.  A long one lives on the heap.
class TextWipe : public ::testing::TestWithParam<std::size_t> {};

TEST_P(TextWipe, TakeWipesTheWholeCapacityOfItsSource) {
  std::string typed(GetParam(), 's');
  const LoginPassword password = LoginPassword::Take(typed);
  EXPECT_TRUE(typed.empty());
  EXPECT_TRUE(AllZero(typed));
  EXPECT_EQ(password.size(), GetParam());
}

TEST_P(TextWipe, MovedFromTextIsWipedByWipeText) {
  std::string typed(GetParam(), 's');
  std::string moved = std::move(typed);
  // WipeText must clear a moved-from string too; for a short text the characters can still sit in
  // its inline buffer.
  WipeText(typed);  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(AllZero(typed));
  const LoginPassword password = LoginPassword::Take(std::move(moved));
  EXPECT_TRUE(AllZero(moved));  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(password.size(), GetParam());
}

// 6 and 15 are short texts and 64 a long one, so both storage paths described above are run.
INSTANTIATE_TEST_SUITE_P(ShortAndLong, TextWipe,
                         ::testing::Values(std::size_t{6}, std::size_t{15},
                                           std::size_t{64}));

TEST(LoginPassword, MovedFromHoldsNothing) {
  LoginPassword first("secret");
  LoginPassword second(std::move(first));
  // The moved-from password reports size 0, so nothing of the secret stays reachable through it.
  EXPECT_EQ(first.size(), 0u);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(second.size(), 6u);
}

}  // namespace
}  // namespace refloq::protocol
