/*
 * Checks the key language in three steps: the parsed form as dump() prints it, the keys made from
 * a given record, and the errors of faulty calls. Apart from the last test, the cases stand in
 * tables walked by a loop. Tables of expected keys go through evaluate(), which splits the record,
 * parses the key text and runs a KeyBuilder over both. The tests of the parsed form and of errors
 * call the parser directly, because they look at the spec itself or at the moment of the throw.
 */
#include "engine/records/key_spec.h"

#include <gtest/gtest.h>

#include "engine/common/errors.h"

namespace morvane {
namespace {

// Defaults show up in the dump: replace gets 0, match gets 0 and split gets "1-". A backquote is
// dropped where it stands right before a separator, so "a`b" keeps it and "a``:b" becomes "a`:b".
// Without its backquote, the "+" in "[0-9]+" ends the part and leaves an empty second one.
TEST(KeySpecTest, ParsedForm) {
  struct Case {
    const char* key;
    // With tabcon, "1+2" gains a suffix call on part 1 while the last part stays as it is. A bare
    // "3" remains plain, having no second part to be kept apart from.
    bool tabcon;
    const char* dump;
  } cases[] = {
      {"3", false, "plain 3"},
      {"003", false, "plain 3"},
      {"0", false, "plain 0"},
      {"3", true, "plain 3"},
      {"1+2", false, "[1] + [2]"},
      {"1++2", false, "[1] + [] + [2]"},
      {"+1", false, "[] + [1]"},
      {"1+", false, "[1] + []"},
      {"8,1,4", false, "[8|1|4]"},
      {"8,5", false, "[8|5]"},
      {"1:prefix,a`,b", false, "[1][prefix|a,b]"},
      {"1:prefix,a`b", false, "[1][prefix|a`b]"},
      {"1:prefix,a``:b", false, "[1][prefix|a`:b]"},
      {"1`+2", false, "[1+2]"},
      {"1:match,[0-9]`+", false, "[1][match|[0-9]+|0]"},
      {"1:match,[0-9]+", false, "[1][match|[0-9]|0] + []"},
      {"1:match,(a)(b),2`+1", false, "[1][match|(a)(b)|2+1]"},
      {"1:replace,a,b", false, "[1][replace|a|b|0]"},
      {"1:replace,a,", false, "[1][replace|a||0]"},
      {"1:replace,`:,`,,3", false, "[1][replace|:|,|3]"},
      {"0:split,;,2-3", false, "[0][split|;|2-3]"},
      {"0:split,;", false, "[0][split|;|1-]"},
      {"1:leftpad,10,0:upper", false, "[1][leftpad|10|0][upper]"},
      {"1+2", true, "[1][suffix|\\t] + [2]"},
      {"1:trim+2+3:lower", true, "[1][trim][suffix|\\t] + [2][suffix|\\t] + [3][lower]"},
      {"2+1:sort", false, "[2] + [1][sort] sorted"},
      {"1:prefix,sort", false, "[1][prefix|sort] sorted"},  // "sort" as an argument too
      {"1,2`,3", false, "[1|2,3]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keystringparse(c.key, c.tabcon).dump(), c.dump)
        << c.key << (c.tabcon ? " with tabcon" : "");
  }
}

struct EvalCase {
  const char* key;
  const char* record;
  // Used twice: to split the record into fields, and as the file separator handed to the builder.
  const char* fs;
  // Single-key mode gives one entry even when the key is empty; key-list mode gives one per value,
  // in order.
  std::vector<std::string> keys;
  bool key_list = false;
  bool tabcon = false;
  bool utf8 = false;
};

std::vector<std::string> evaluate(const EvalCase& c) {
  Separator fs = Separator::make(c.fs);
  Record record;
  record.assign(c.record, fs);
  KeySpec spec = keystringparse(c.key, c.tabcon);
  KeyBuilder builder;
  std::vector<std::string> keys;
  // Twice: the second evaluation reuses the builder's buffers and must give the same keys.
  for (int round = 0; round < 2; ++round) {
    // Drops the first round's keys, so the caller compares the ones made with used buffers.
    keys.clear();
    // key_list is negated because the last parameter asks for the single joined key.
    for (std::string_view key : builder.keyfieldparse(spec, record, fs, c.utf8, !c.key_list)) {
      // Copied, because the views end with the next keyfieldparse call, and record and builder are
      // local.
      keys.emplace_back(key);
    }
  }
  return keys;
}

// A start below 1 counts as 1 without shortening the length: "2,-3,2" on "abcdef" gives "ab". An
// empty part means field 0, so "1+" on "a b" joins "a" and "a b" to "aa b". The text "x" also
// reads as 0 and gives the whole record, while "-1" gives "". With utf8, "1,2,1" takes the second
// character, "b"; without it, the second byte, \xA4.
TEST(KeySpecTest, FieldsSubstringsAndJoins) {
  const EvalCase cases[] = {
      {"0", "a b  c", " ", {"a b  c"}},
      {"3", "a b c", " ", {"c"}},
      {"003", "a b c", " ", {"c"}},
      {"7", "a b c", " ", {""}},
      {"1+", "a b", " ", {"aa b"}},
      {"1+2", "a b", " ", {"ab"}},
      {"1+2", "a b", " ", {"a\tb"}, false, true},
      {"1+2", "a b", " ", {"a", "b"}, true},
      {"1+2+1", "a b", " ", {"a", "b", "a"}, true},
      {"2", "a b", " ", {"b"}, true},
      {"2,1,2", "x abcdef", " ", {"ab"}},
      {"2,0,2", "x abcdef", " ", {"ab"}},
      {"2,-3,2", "x abcdef", " ", {"ab"}},
      {"2,3", "x abcdef", " ", {"cdef"}},
      {"2,9", "x abcdef", " ", {""}},
      {"2,3,-1", "x abcdef", " ", {""}},
      {"2,3,99", "x abcdef", " ", {"cdef"}},
      {"1,2,1",
       "\xC3\xA4"
       "bc",
       " ",
       {"b"},
       false,
       false,
       true},
      {"1,2",
       "\xC3\xA4"
       "bc",
       " ",
       {"bc"},
       false,
       false,
       true},
      {"1,2,1",
       "\xC3\xA4"
       "bc",
       " ",
       {"\xA4"}},
      {"-1", "a b", " ", {""}},
      {"x", "a b", " ", {"a b"}},
      {"2", "a,,c,", ",", {""}},
      {"4", "a,,c,", ",", {""}},
      {"1:trim", " a ,b", ",", {"a"}},
  };
  for (const EvalCase& c : cases) {
    EXPECT_EQ(evaluate(c), c.keys)
        << c.key << " on " << c.record << (c.key_list ? " (key list)" : "");
  }
}

// Padding counts bytes unless utf8 is set: the two-byte character padded to 3 gets one dot, but
// two dots when it counts as one. Match groups are joined in the order asked for, so "2+1" on
// "xaabbb" gives "bbb", then "aa". In "1:match,[0-9]+" the "+" starts an empty part, so the
// matched "1" is followed by the whole record.
TEST(KeySpecTest, Functions) {
  const EvalCase cases[] = {
      {"1:leftpad,10,0", "42", " ", {"0000000042"}},
      {"1:leftpad,3,0", "123456", " ", {"123456"}},
      {"1:rightpad,4,_", "ab", " ", {"ab__"}},
      {"1:leftpad,3,.", "\xC3\xA4", " ", {".\xC3\xA4"}},
      {"1:leftpad,3,.", "\xC3\xA4", " ", {"..\xC3\xA4"}, false, false, true},
      {"1:replace,a,b", "banana", " ", {"bbnbnb"}},
      {"1:replace,a,b,1", "banana", " ", {"bbnana"}},
      {"1:replace,(x)(y),$2$1", "xyxy", " ", {"yxyx"}},
      {"1:replace,a,", "banana", " ", {"bnn"}},
      {"1:replace,x*,-", "abc", " ", {"-abc"}},
      {"1:match,[0-9]`+", "ab123cd45", " ", {"123"}},
      {"1:match,[0-9]+", "ab123 z", " ", {"1ab123 z"}},
      {"1:match,(a`+)(b`+),2`+1", "xaabbb", " ", {"bbbaa"}},
      {"1:match,[0-9]", "abc", " ", {""}},
      {"1:upper", "ab\xE4", " ", {"AB\xE4"}},
      {"1:lower", "AB", " ", {"ab"}},
      {"1:ltrim:rtrim:prefix,<:suffix,>", " a ", ",", {"<a>"}},
      {"1:prefix,a`,b", "x", " ", {"a,bx"}},
      {"1:suffix,\\t", "x", " ", {"x\t"}},
      {"1:prefix,\\\\", "x", " ", {"\\x"}},
      {"1:trim:upper+2:prefix,-", " a ,b", ",", {"A-b"}},
      {"1:sort", "b", " ", {"b"}},
  };
  for (const EvalCase& c : cases) {
    EXPECT_EQ(evaluate(c), c.keys) << c.key << " on " << c.record;
  }
}

// Sorting goes by bytes, so "B" comes before "a". In a sorted split a value repeated within one
// part is kept once, but equal values of different parts stay: "x,y,x" gives "x", "y", and a
// further part with the value "x" makes it "x", "x", "y".
TEST(KeySpecTest, SplitAndSort) {
  const EvalCase cases[] = {
      {"0:split,;,2-3", "a;b;c;d", " ", {"b", "c"}, true},
      {"0:split,;", "a;b;;d", " ", {"a", "b", "", "d"}, true},
      {"0:split,;,-1", "a;b;c", " ", {"c"}, true},
      {"0:split,;,2`,9", "a;b;c", " ", {"b"}, true},
      {"1:split, ", "a  b", ",", {"a", "b"}, true},
      {"1:split,;;", "a;;b;c", ",", {"a", "b;c"}, true},
      {"1:split,\\t", "a\tb", ",", {"a", "b"}, true},
      // Split by the file's own separator: the record's fields, whatever the part's value.
      {"0:split,;,2-3", "a b;c d;e", ";", {"c d", "e"}, true},
      {"1,1,1:split,;,2-3", "a b;c d;e", ";", {"c d", "e"}, true},
      {"0:split,\\t,2", "a\tb", "\t", {"b"}, true},
      {"0:split,;:upper", "a;b", " ", {"A", "B"}, true},
      {"0:split,;+1", "a;b c", " ", {"a", "b c", "a;b"}, true},
      {"2+1:sort", "b a", " ", {"ab"}},
      {"1+2:sort", "a b", " ", {"ab"}},
      {"1+2:sort", "a a", " ", {"aa"}},
      {"1+2+3:sort", "b B a", " ", {"Bab"}},
      {"1+2:sort", "b a", " ", {"a", "b"}, true},
      {"0:split,`,:sort", "x,y,x", " ", {"x", "y"}, true},
      {"0:split,`,:sort+1,1,1", "x,y,x", " ", {"x", "x", "y"}, true},
      {"0:split,`,:sort", "x,y,x", " ", {"xy"}},
  };
  for (const EvalCase& c : cases) {
    EXPECT_EQ(evaluate(c), c.keys)
        << c.key << " on " << c.record << (c.key_list ? " (key list)" : "");
  }
}

// "1::trim" has an empty name between its colons, hence the message that ends after "function: ".
// "1:leftpad,10,00" has the right number of items but fails on their form.
TEST(KeySpecTest, FaultyCallsStopTheRunWhenEvaluated) {
  struct Case {
    const char* key;
    const char* message;
  } cases[] = {
      {"1:foo", "ERROR: [WRONG USAGE] unknown function: foo"},
      {"1::trim", "ERROR: [WRONG USAGE] unknown function: "},
      {"1:Trim", "ERROR: [WRONG USAGE] unknown function: Trim"},
      {"1:trim,x", "ERROR: [WRONG USAGE] wrong number of arguments for function: trim"},
      {"1:leftpad,10", "ERROR: [WRONG USAGE] wrong number of arguments for function: leftpad"},
      {"1:replace,a", "ERROR: [WRONG USAGE] wrong number of arguments for function: replace"},
      {"1:replace,a,b,1,2", "ERROR: [WRONG USAGE] wrong number of arguments for function: replace"},
      {"1:split", "ERROR: [WRONG USAGE] wrong number of arguments for function: split"},
      {"1:leftpad,10,00", "ERROR: [WRONG USAGE] wrong argument input for function: leftpad"},
      {"1:leftpad,1x,0", "ERROR: [WRONG USAGE] wrong argument input for function: leftpad"},
      {"1:rightpad,3,", "ERROR: [WRONG USAGE] wrong argument input for function: rightpad"},
      {"1:prefix,", "ERROR: [WRONG USAGE] wrong argument input for function: prefix"},
      {"1:match,", "ERROR: [WRONG USAGE] wrong argument input for function: match"},
      {"1:replace,,x", "ERROR: [WRONG USAGE] wrong argument input for function: replace"},
      {"1:split,;,", "ERROR: [WRONG USAGE] wrong argument input for function: split"},
      {"1:split,;,x", "ERROR: [WRONG USAGE] wrong range for function: split"},
      {"1:split,;,1`,x", "ERROR: [WRONG USAGE] wrong range for function: split"},
      // The first faulty call in part and call order is the one reported.
      {"1:upper:bar+2:foo", "ERROR: [WRONG USAGE] unknown function: bar"},
      {"1+2:trim,x:foo", "ERROR: [WRONG USAGE] wrong number of arguments for function: trim"},
  };
  for (const Case& c : cases) {
    // Declared ahead of the macro, since a variable declared inside its statement would not
    // outlive it.
    KeySpec spec;
    // A throw here ends the whole test, because without a parsed spec there is nothing to
    // evaluate.
    ASSERT_NO_THROW(spec = keystringparse(c.key, false)) << c.key;
    Separator fs = Separator::make(" ");
    Record record;
    record.assign("a b", fs);
    KeyBuilder builder;
    try {
      builder.keyfieldparse(spec, record, fs, false, true);
      // Reached when keyfieldparse returns normally; the failure is not fatal, so the remaining
      // keys are still tried.
      ADD_FAILURE() << c.key << ": no error";
    } catch (const EngineError& error) {
      EXPECT_EQ(error.text(), c.message) << c.key;
      EXPECT_TRUE(error.remove_old_results()) << c.key;
    }
  }
}

TEST(KeySpecTest, KeyListMode) {
  EXPECT_TRUE(key_text_has_split("0:split,;"));
  EXPECT_TRUE(key_text_has_split("1+0:split,;,2"));
  // The name alone is not enough: without an argument the call asks for no list.
  EXPECT_FALSE(key_text_has_split("0:split"));
  // Here "split," follows a "," and not a ":", so it is an argument of prefix and no call.
  EXPECT_FALSE(key_text_has_split("1:prefix,split,"));
}

}  // namespace
}  // namespace morvane
