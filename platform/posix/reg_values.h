// Internal to the posix backend: the values of one registry key, kept in
// the key directory's values file with one value a line in the syntax of a
// REGEDIT4 export:
//   "Name"="text"        a string with its terminator ('\' and '"' escaped)
//   @=...                the unnamed default value
//   "Name"=dword:0000000a
//   "Name"=hex:01,02     binary data
//   "Name"=hex(7):...    any other type, or a string the quoted form cannot
//                        carry (no terminator, zeros or line ends inside)
// Names and string data are UTF-8 in the file (as a user edits it), bytes of
// other types as they are; a control byte in a quoted text is written \xHH.
// A line counts only whole, so that what a killed or failed writer left is
// never taken for a value: a last line without its line end is ignored, a
// dword needs all 8 digits and a hex byte both of its 2, and only a hex
// list goes on over a line ending in '\' after a comma. A file written whole has its lines sorted by name
// without regard to case, the order in which Windows enumerates values. A
// change to a key with many values is appended instead, so that a run that
// sets n values writes O(n) lines and not O(n^2):
//   "Name"=...           a later line for a name wins over an earlier one
//   "Name"=-             the value is deleted (as in a REGEDIT4 import)
// and the file is written whole again, sorted, once the appended lines
// outnumber the values.
#ifndef QUILLBAY_REG_VALUES_H
#define QUILLBAY_REG_VALUES_H
#ifndef _WIN32

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

struct reg_value {
    std::string name;   // UTF-8; empty for the default value
    uint32_t type;
    std::string data;   // UTF-8 for the string types, else the bytes
};

bool reg_is_string_type(uint32_t type);

// One line of the values file, without its line end; false for a line that
// holds no value (a header, a comment, a broken line).
bool reg_parse_value(const std::string& line, reg_value* value);
std::string reg_format_value(const reg_value& value);

// A deletion line, and back.
bool reg_parse_deletion(const std::string& line, std::string* name);
std::string reg_format_deletion(const std::string& name);

// The values of a key by their names folded to lower case: one entry per
// name whatever its case, in the order Windows enumerates them.
typedef std::map<std::u32string, reg_value> reg_value_map;

// The values a values file holds; *lines (may be NULL) counts its value and
// deletion lines, which tells how much an append has grown it.
void reg_parse_values(const std::string& bytes, reg_value_map* values, size_t* lines);
// The file written whole: one sorted line each.
std::string reg_format_values(const reg_value_map& values);

// The values of the key in dir; no values file is no values.
int reg_load_values(const std::string& dir, std::vector<reg_value>* values);
// Replaces the values file (removes it when no value is left).
int reg_save_values(const std::string& dir, const std::vector<reg_value>& values);

#endif
#endif
