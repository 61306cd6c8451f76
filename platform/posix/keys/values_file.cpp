// The values file of a registry key: REGEDIT4 value lines, read and written
// whole.
#ifndef _WIN32
#include <stdio.h>

#include <string_view>

#include "keys/keys.h"
#include "platform.h"
#include "text/text.h"

bool reg_is_string_type(uint32_t type)
{
    return type == PLAT_REG_SZ || type == PLAT_REG_EXPAND_SZ || type == PLAT_REG_MULTI_SZ;
}

namespace {

void skip_blanks(const std::string& s, size_t* at)
{
    while (*at < s.size() && (s[*at] == ' ' || s[*at] == '\t'))
        ++*at;
}

int hex_value(char c);

// A quoted text with \\ and \" as escapes, and \xHH for a control byte
// (a line feed in a name would otherwise end the line); false when
// unclosed.
bool parse_quoted(const std::string& s, size_t* at, std::string* text)
{
    text->clear();
    if (*at >= s.size() || s[*at] != '"')
        return false;
    for (size_t i = *at + 1; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            *text += s[++i];
        } else if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hex_value(s[i + 2]) >= 0 &&
                   hex_value(s[i + 3]) >= 0) {
            *text += (char)(hex_value(s[i + 2]) << 4 | hex_value(s[i + 3]));
            i += 3;
        } else if (s[i] == '"') {
            *at = i + 1;
            return true;
        } else {
            *text += s[i];
        }
    }
    return false;
}

// Appends text quoted as a values file holds it: '"' and '\' escaped, a
// control byte as \xhh.
void append_quoted(std::string* out, std::string_view text)
{
    static const char HEX[] = "0123456789abcdef";
    out->push_back('"');
    for (char c : text) {
        unsigned char byte = (unsigned char)c;
        if (byte < 0x20 || byte == 0x7F) {
            const char escape[4] = {'\\', 'x', HEX[byte >> 4], HEX[byte & 15]};
            out->append(escape, sizeof escape);
            continue;
        }
        if (c == '\\' || c == '"')
            out->push_back('\\');
        out->push_back(c);
    }
    out->push_back('"');
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hex digits up to max_digits at *at; false when there are none, or fewer
// than min_digits (a number cut short is no number).
bool parse_number(const std::string& s, size_t* at, int min_digits, int max_digits, uint32_t* number)
{
    *number = 0;
    int digits = 0;
    while (*at < s.size() && digits < max_digits && hex_value(s[*at]) >= 0) {
        *number = *number << 4 | (uint32_t)hex_value(s[(*at)++]);
        ++digits;
    }
    return digits > 0 && digits >= min_digits;
}

// "01,02,ff": comma-separated bytes of two digits each, blanks allowed
// around them.
bool parse_bytes(const std::string& s, size_t at, std::string* bytes)
{
    bytes->clear();
    skip_blanks(s, &at);
    while (at < s.size()) {
        uint32_t byte;
        if (!parse_number(s, &at, 2, 2, &byte))
            return false;
        *bytes += (char)byte;
        skip_blanks(s, &at);
        if (at < s.size() && s[at] == ',') {
            ++at;
            skip_blanks(s, &at);
        } else if (at < s.size()) {
            return false;
        }
    }
    return true;
}

bool starts_with(const std::string& s, size_t at, const char* prefix)
{
    return s.compare(at, std::string(prefix).size(), prefix) == 0;
}

}   // namespace

bool reg_parse_value(const std::string& line, reg_value* value)
{
    size_t at = 0;
    skip_blanks(line, &at);
    if (at < line.size() && line[at] == '@') {
        value->name.clear();
        ++at;
    } else if (!parse_quoted(line, &at, &value->name)) {
        return false;
    }
    skip_blanks(line, &at);
    if (at >= line.size() || line[at++] != '=')
        return false;
    skip_blanks(line, &at);
    if (at < line.size() && line[at] == '"') {
        if (!parse_quoted(line, &at, &value->data))
            return false;
        value->type = PLAT_REG_SZ;
        value->data.push_back('\0');
        skip_blanks(line, &at);
        return at == line.size();
    }
    if (starts_with(line, at, "dword:")) {
        at += 6;
        uint32_t number;
        if (!parse_number(line, &at, 8, 8, &number))
            return false;
        skip_blanks(line, &at);
        value->type = PLAT_REG_DWORD;
        value->data.clear();
        for (int i = 0; i < 4; ++i)
            value->data += (char)(number >> (8 * i) & 0xFF);
        return at == line.size();
    }
    if (starts_with(line, at, "hex:")) {
        value->type = PLAT_REG_BINARY;
        return parse_bytes(line, at + 4, &value->data);
    }
    if (starts_with(line, at, "hex(")) {
        at += 4;
        if (!parse_number(line, &at, 1, 8, &value->type) || !starts_with(line, at, "):"))
            return false;
        return parse_bytes(line, at + 2, &value->data);
    }
    return false;
}

// The start of a value's line: its name quoted, or "@" for the default
// value, with room for room bytes more.
static std::string name_part(const std::string& name, size_t room)
{
    std::string line;
    line.reserve(name.size() + room);
    if (name.empty())
        line = "@";
    else
        append_quoted(&line, name);
    return line;
}

std::string reg_format_value(const reg_value& value)
{
    const std::string& data = value.data;
    std::string line = name_part(value.name, data.size() + 16);
    line += "=";
    if (value.type == PLAT_REG_SZ && !data.empty() && data.find('\0') == data.size() - 1 &&
        data.find_first_of("\r\n") == std::string::npos) {
        append_quoted(&line, std::string_view(data.data(), data.size() - 1));
        return line;
    }
    char text[16];
    if (value.type == PLAT_REG_DWORD && data.size() == 4) {
        uint32_t number = 0;
        for (int i = 3; i >= 0; --i)
            number = number << 8 | (unsigned char)data[(size_t)i];
        snprintf(text, sizeof text, "dword:%08x", number);
        line += text;
        return line;
    }
    if (value.type == PLAT_REG_BINARY) {
        line += "hex:";
    } else {
        snprintf(text, sizeof text, "hex(%x):", value.type);
        line += text;
    }
    // Two lower-case hex digits a byte, as "%02x" writes them.
    static const char HEX_DIGITS[] = "0123456789abcdef";
    line.reserve(line.size() + 3 * data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        if (i > 0)
            line += ',';
        line += HEX_DIGITS[(unsigned char)data[i] >> 4];
        line += HEX_DIGITS[(unsigned char)data[i] & 0x0F];
    }
    return line;
}

bool reg_parse_deletion(const std::string& line, std::string* name)
{
    size_t at = 0;
    skip_blanks(line, &at);
    if (at < line.size() && line[at] == '@') {
        name->clear();
        ++at;
    } else if (!parse_quoted(line, &at, name)) {
        return false;
    }
    skip_blanks(line, &at);
    if (at >= line.size() || line[at++] != '=')
        return false;
    skip_blanks(line, &at);
    if (at >= line.size() || line[at++] != '-')
        return false;
    skip_blanks(line, &at);
    return at == line.size();
}

std::string reg_format_deletion(const std::string& name)
{
    std::string line = name_part(name, 2);
    line += "=-";
    return line;
}

// A later line for a name replaces the data; the value keeps the spelling
// it was created with, as a key does.
static void put_value(reg_value_map* values, reg_value& value)
{
    std::u32string key = text_fold_key(value.name);
    reg_value_map::iterator at = values->lower_bound(key);
    if (at != values->end() && at->first == key) {
        at->second.type = value.type;
        at->second.data.swap(value.data);
    } else {
        reg_value& placed = values->emplace_hint(at, std::move(key), reg_value())->second;
        placed.name.swap(value.name);
        placed.type = value.type;
        placed.data.swap(value.data);
    }
}

// Where the data of a value or deletion line starts, after its name, the
// '=' and blanks; npos for a line that is neither.
static size_t data_start(const std::string& line)
{
    size_t at = 0;
    std::string name;
    skip_blanks(line, &at);
    if (at < line.size() && line[at] == '@')
        ++at;
    else if (!parse_quoted(line, &at, &name))
        return std::string::npos;
    skip_blanks(line, &at);
    if (at >= line.size() || line[at++] != '=')
        return std::string::npos;
    skip_blanks(line, &at);
    return at;
}

// Whether a line ending in '\\' goes on in the next: only a hex list does,
// after a comma ("name"=hex:01,02,\\). A string that ends in an escaped
// backslash, or any other line, ends where it ends.
static bool continues(const std::string& line)
{
    size_t at = data_start(line);
    if (at == std::string::npos || (!starts_with(line, at, "hex:") && !starts_with(line, at, "hex(")))
        return false;
    size_t end = line.size() - 1;   // the '\\'
    while (end > at && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    return end > at && line[end - 1] == ',';
}

// Whether a line, after its blanks, starts a value or a deletion: such a
// line ends any continuation before it.
static bool starts_value(const std::string& bytes, size_t at, size_t end)
{
    while (at < end && (bytes[at] == ' ' || bytes[at] == '\t'))
        ++at;
    return at < end && (bytes[at] == '"' || bytes[at] == '@');
}

// Whether a last line without its line end is whole: a cut leaves no
// closing quote, no 8th digit and no '-', but it can leave a hex list that
// reads as a shorter one, so that is never taken.
static bool whole_without_line_end(const std::string& line)
{
    reg_value value;
    std::string name;
    if (reg_parse_deletion(line, &name))
        return true;
    size_t at = data_start(line);
    return at != std::string::npos && (starts_with(line, at, "\"") || starts_with(line, at, "dword:")) &&
           reg_parse_value(line, &value);
}

static const char UTF8_MARK[] = "\xEF\xBB\xBF";

// The parse of one file so far: the values, and the lines around them.
struct values_reader {
    reg_value_map* values;
    reg_file_notes* notes;   // NULL when the caller wants none
    size_t counted;
    bool seen_value;
    std::string waiting;   // lines with no value since the last value line
};

// One logical line (a hex list joined over its continuations) and the
// bytes it came from, each line with its line end.
static void take_line(values_reader* reader, const std::string& line, const std::string& raw)
{
    reg_value value;
    std::string deleted;
    if (reg_parse_value(line, &value)) {
        if (reader->notes != NULL && !reader->waiting.empty()) {
            std::string& place = reader->seen_value ? reader->notes->before[text_fold_key(value.name)]
                                                    : reader->notes->head;
            place += reader->waiting;
        }
        reader->waiting.clear();
        reader->seen_value = true;
        put_value(reader->values, value);
        ++reader->counted;
    } else if (reg_parse_deletion(line, &deleted)) {
        reader->values->erase(text_fold_key(deleted));
        ++reader->counted;
    } else {
        reader->waiting += raw;
    }
}

void reg_parse_values(const std::string& bytes, reg_value_map* values, size_t* lines, reg_file_notes* notes)
{
    values->clear();
    if (notes != NULL)
        *notes = reg_file_notes();
    values_reader reader = {values, notes, 0, false, std::string()};
    size_t start = 0;
    if (bytes.compare(0, 3, UTF8_MARK) == 0) {
        start = 3;
        if (notes != NULL)
            notes->mark = UTF8_MARK;
    }
    std::string line, raw;   // the logical line being joined, and its bytes
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        bool line_end = end != std::string::npos;
        if (!line_end)
            end = bytes.size();
        size_t piece_end = end > start && bytes[end - 1] == '\r' ? end - 1 : end;
        size_t piece_start = start;
        // The line as it stands, kept should it hold no value; a person's
        // last line gets the line end it lacked.
        std::string piece_raw = bytes.substr(start, end - start) + "\n";
        start = end + 1;
        // A continuation that runs into a new value was never finished:
        // the broken value is lost, the one after it is not.
        if (!line.empty() && starts_value(bytes, piece_start, piece_end)) {
            reader.waiting += raw;
            line.clear();
            raw.clear();
        }
        // A long hex list may go on over several lines, each but the last
        // ending in '\\'.
        if (!line.empty()) {
            while (piece_start < piece_end && (bytes[piece_start] == ' ' || bytes[piece_start] == '\t'))
                ++piece_start;
        }
        bool first_piece = line.empty() && raw.empty();
        line.append(bytes, piece_start, piece_end - piece_start);
        raw += piece_raw;
        if (line_end && !line.empty() && line.back() == '\\' && continues(line)) {
            line.pop_back();
            continue;
        }
        // A last line without its line end is one a writer did not finish
        // (killed, or the disk full) unless no cut could have made it; a
        // line that does not start a value is a person's and is kept.
        if (!line_end && (!first_piece || (starts_value(line, 0, line.size()) && !whole_without_line_end(line))))
            break;
        take_line(&reader, line, raw);
        line.clear();
        raw.clear();
    }
    // A hex list still waiting for its next line at the end was cut, and
    // so was a last line that could be a longer one cut short: both go.
    if (notes != NULL)
        (reader.seen_value ? notes->tail : notes->head) += reader.waiting;
    if (lines != NULL)
        *lines = reader.counted;
}

std::string reg_format_values(const reg_value_map& values, const reg_file_notes* notes)
{
    static const reg_file_notes none;
    if (notes == NULL)
        notes = &none;
    std::string text = notes->mark + notes->head;
    auto before = notes->before.begin();
    for (const auto& entry : values) {
        for (; before != notes->before.end() && !(entry.first < before->first); ++before)
            text += before->second;
        text += reg_format_value(entry.second) + "\n";
    }
    for (; before != notes->before.end(); ++before)
        text += before->second;
    return text + notes->tail;
}
#endif
