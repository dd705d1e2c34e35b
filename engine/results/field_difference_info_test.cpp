#include "engine/results/field_difference_info.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(KeyFieldText, NamesTheFieldNumbersThatStartAKeyPart) {
  const std::map<int, std::string> FIELDNUMBER = {{1, "id"}, {2, "name"}, {3, "city"}};
  struct Case {
    const char* key_option;
    const char* text;
  } cases[] = {
      {"1", "id"},
      {"1+3", "id+city"},
      {"2,1,3", "name"},           // position and length of a piece are no field numbers
      {"2,1,3+1", "name+id"},      // the text after the last piece number stays before "+"
      {"3:upper:lpad,5", "city"},  // functions after the last field are dropped
      {"\"3\"", "\"city"},         // a number right after a double quote
      {"9", ""},                   // no such field
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_field_text(c.key_option, FIELDNUMBER), c.text) << c.key_option;
  }
}

}  // namespace
}  // namespace morvane
