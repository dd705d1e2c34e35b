/*
 * Holds the option rows as a constant array and hands them out as a view, so the parser's
 * knowledge of an option is data rather than code. Each row fills its fields by position, and
 * fields left off the end take the defaults of OptionRow: never shown while at the default, no
 * silencing of the same-file warning. The order matters because the parser adds the rows as they
 * stand, with a general option such as "fs" ahead of its "fs1" and "fs2". Conditions name other
 * rows by their long name without dashes, so renaming an option means changing the conditions that
 * mention it too.
 */
#include "engine/cli/option_table.h"

namespace morvane {
namespace {

// nargs, short, long, value pattern, default, general option, interfering, show default,
// no warning.
constexpr OptionRow kOptionTable[] = {
    {"", "f", "fs", ".+", " ", "", "", "1"},
    {"", "", "fs1", ".+", " ", "fs", ""},
    {"", "", "fs2", ".+", " ", "fs", ""},
    {"", "k", "key", "^[0-9]+|^fname(=|~)|^line_no$", "1", "", "", "1"},
    {"", "", "key1", "^[0-9]+|^fname(=|~)", "1", "key", ""},
    {"", "", "key2", "^[0-9]+|^fname(=|~)", "1", "key", ""},
    {"", "v", "value", "^[01]$", "0", "", ""},
    {"", "", "value1", "^[0-9]+|^fnames=", "0", "", "value=0"},
    {"", "", "value2", "^[0-9]+|^fnames=", "0", "", "value=0"},
    {"", "", "join", "^[01]$", "0", "", ""},
    {"", "", "join1", "^[0-9]+|^fnames=", "0", "", "join=0+joinleft=0"},
    {"", "", "join2", "^[0-9]+|^fnames=", "0", "", "join=0+joinleft=0"},
    {"", "", "joinleft", "^[01]$", "0", "", ""},
    {"", "", "joinhint", "^[01]$", "1", "", "", "1,join=1|joinleft=1"},
    {"", "", "join_ofd", "^[01]$", "0", "", ""},
    {"", "d", "diff", "^[01]$", "0", "", ""},
    {"", "", "dif1", "^[0-9]+|^fname=", "0", "", "diff=0", "1,diff=1"},
    {"", "", "dif2", "^[0-9]+|^fname=", "0", "", "diff=0", "1,diff=1"},
    {"", "a", "difa", "^[01]$", "0", "", ""},
    {"", "", "dife", "^[1-9][0-9]*|^fnames=", "", "", "difa=0,difi=*"},
    {"", "", "difi", "^[1-9][0-9]*|^fname=|^keys$", "", "", "difa=0,dife=*"},
    {"", "", "difa_info1", "^[1-9][0-9]*|^fnames=|^line$|^all$", "", "", "difa=0"},
    {"", "", "difa_info2", "^[1-9][0-9]*|^fnames=|^line$|^all$", "", "", "difa=0"},
    {"", "", "difa_seq", "^[01]$", "0", "",
     "difa=0,difa_level=5,difa_level=6,difa_level=7,difa_level=8,difa_level=9", "0", 1},
    {"", "", "difa_ofd", "^[01]$", "0", "", "difa=0,difa_seq=1"},
    {"", "", "difa_ci", "^[01]$", "0", "", "difa=0"},
    {"", "", "difa_tr", "^[01]$", "0", "", "difa=0"},
    {"", "", "difa_fun", "^.+", "", "", "difa=0"},
    {"", "", "difa_level", "^[0-9]$", "0", "", "difa=0"},
    {"", "h", "header", "^[0-9]+$", "0", "", ""},
    {"", "", "header1", "^[0-9]+$", "0", "header", ""},
    {"", "", "header2", "^[0-9]+$", "0", "header", ""},
    {"", "", "trim", "^[01]$", "1", "", "ltrim=1,rtrim=1", "1"},
    {"", "", "ltrim", "^[01]$", "0", "", "trim=1"},
    {"", "", "rtrim", "^[01]$", "0", "", "trim=1"},
    {"", "", "upper", "^[01]$", "0", "", "lower=1"},
    {"", "", "lower", "^[01]$", "0", "", "upper=1"},
    {"", "", "lpadzero", "^[0-9]+", "0", "", ""},
    {"", "", "tabcon", "^[01]$", "0", "", "conuni=1"},
    {"", "", "conuni", "^[01]$", "0", "", "tabcon=1"},
    {"", "c", "count", "^[01]$", "0", "", ""},
    {"", "p", "print", "^[012]$|^file1$|^file2$", "0", "", ""},
    {"", "", "csv1", "^[01]$", "0", "", ""},
    {"", "", "csv2", "^[01]$", "0", "", ""},
    {"", "", "debug", "^[012]$", "0", "", ""},
    {"", "", "condition1", "^[0-9]+|^fname=|^line_no1", "0", "", ""},
    {"", "", "condition2", "^[0-9]+|^fname=|^line_no2", "0", "", ""},
    {"", "", "utf81", "^[01]$", "0", "", ""},
    {"", "", "utf82", "^[01]$", "0", "", ""},
    {"", "", "largefiles", "^[1-9][0-9]*([bB])?$", "300", "", "", "1"},
    {"", "?", "help", "^[01]$", "0", "", ""},
    {"", "", "version", "^[01]$", "0", "", ""},
};

}  // namespace

// The view points into a constant with static storage, so it stays valid for the whole run and
// copies no rows. As an example of reading one, "join1" has the condition "join=0+joinleft=0": it
// is refused only while both hold 0, whereas the commas in "difa_seq" separate conditions that
// each suffice.
std::span<const OptionRow> option_table() { return kOptionTable; }

}  // namespace morvane
