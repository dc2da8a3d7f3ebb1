// A style's notation text from the dialog's form into the record's code
// bytes, byte for byte: the bullet and number codes, numbers that name no
// code (of any length) kept as text, and the record's 30 characters.
#include "engine/stylechanges.h"
#include "engine/notationtransfer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NotationText, CodesAreDecodedAndEverythingElseIsKeptAsItStands) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"<\xB7" "3>", "\x12"},
      {"<#1>.", std::string("\x1A") + "."},
      {"<#5>", "\x1E"},
      {"<#6>", "\x15"},
      {"<#10>", "\x19"},
      {"<\xB7" "1><\xB7" "10>", "\x10\x19"},
      {"<\xB7" "7", "\x16"},
      {"<#12>", "<#12>"},
      {"<\xB7" "11>", "<\xB7" "11>"},
      {"<#0>", "<#0>"},
      {"<#007>", "\x16"},
      {"<#99999999999>", "<#99999999999>"},
      {"<#4294967297>", "<#4294967297>"},
      {"<x", "<x"},
      {"<#>", "<#>"},
      {"a<\xB7", "a<\xB7"},
      {"<<#2>>", "<\x1B>"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char out[31];
    DecodeNotationText(c.in.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), c.out) << c.in;
  }
  // The record holds 30 characters: the rest is dropped.
  char out[31];
  DecodeNotationText(std::string(40, 'n').c_str(), out, sizeof out);
  EXPECT_EQ(std::string(out), std::string(30, 'n'));
  DecodeNotationText((std::string(29, 'n') + "<#1>zz").c_str(), out, sizeof out);
  EXPECT_EQ(std::string(out), std::string(29, 'n') + "\x1A");
}

// The dialog spells a record's leading code out for the style command;
// decoding the spelt-out form gives the record's bytes back.
TEST(NotationText, ALeadingCodeIsSpeltOutAndDecodesToItself) {
  struct Case {
    std::string record, transfer;
  } cases[] = {
      {"\x10", "<\xB7" "1>"},
      {"\x11", "<\xB7" "2>"},
      {"\x19", "<\xB7" "10>"},
      {"\x1A", "<#1>"},
      {"\x1A.", "<#1>."},
      {"\x1A -", "<#1> -"},
      {"\x1A:", "<#1>:"},
      {"\x1E", "<#5>"},
      {"Note:", "Note:"},
      {"", ""},
      // Only the first byte is a code: the rest is separator text.
      {std::string("\x10") + "\x11", "<\xB7" "1>\x11"},
  };
  for (const Case& c : cases) {
    char transfer[256], back[31];
    EncodeNotationText(c.record.c_str(), transfer, sizeof transfer);
    EXPECT_EQ(std::string(transfer), c.transfer) << c.transfer;
    DecodeNotationText(transfer, back, sizeof back);
    EXPECT_EQ(std::string(back), c.record) << c.transfer;
  }
  // A code and 29 characters of separator fit the transfer buffer whole.
  const std::string longest = "\x19" + std::string(29, '-');
  char transfer[256], back[31];
  EncodeNotationText(longest.c_str(), transfer, sizeof transfer);
  EXPECT_EQ(std::string(transfer), "<\xB7" "10>" + std::string(29, '-'));
  DecodeNotationText(transfer, back, sizeof back);
  EXPECT_EQ(std::string(back), longest);
  char small[4];
  EncodeNotationText("\x19", small, sizeof small);
  EXPECT_EQ(std::string(small), "<\xB7" "1") << "cut to the buffer, never past it";
}

}  // namespace
