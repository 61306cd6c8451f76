// The private profile rules on an in-memory INI file: how lines are read,
// matched, changed and written back.
#ifndef _WIN32
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string_view>

#include "platform.h"
#include "profile/profile.h"
#include "text/text.h"

namespace {

const char UTF8_MARK[] = "\xEF\xBB\xBF";
const char UTF16LE_MARK[] = "\xFF\xFE";

bool is_unicode(const ini_profile& profile)
{
    return profile.utf8_mark || profile.utf16_mark;
}

// UTF-16LE to UTF-8; a lone surrogate becomes U+FFFD, an odd last byte is
// dropped.
std::string utf16le_to_utf8(const std::string& bytes, size_t start)
{
    std::string out;
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        unsigned cp = (unsigned char)bytes[i] | (unsigned char)bytes[i + 1] << 8;
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
            unsigned low = (unsigned char)bytes[i + 2] | (unsigned char)bytes[i + 3] << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;
        char bytes[4];
        out.append(bytes, text_encode_utf8(cp, bytes));
    }
    return out;
}

// UTF-8 to UTF-16LE; a byte that starts no valid sequence is taken as the
// Latin-1 character of that value.
std::string utf8_to_utf16le(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        unsigned cp;
        size_t n = text_decode_utf8(text.data() + i, text.size() - i, &cp);
        if (n == 0) {
            cp = (unsigned char)text[i];
            n = 1;
        }
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unsigned high = 0xD800 + (cp >> 10), low = 0xDC00 + (cp & 0x3FF);
            out += (char)(high & 0xFF);
            out += (char)(high >> 8);
            out += (char)(low & 0xFF);
            out += (char)(low >> 8);
        } else {
            out += (char)(cp & 0xFF);
            out += (char)(cp >> 8);
        }
    }
    return out;
}

// A program's code-page text as the profile holds it: as UTF-8 in a
// Unicode profile.
std::string to_profile_text(bool unicode, const std::string& text)
{
    std::string utf8;
    if (!unicode || text_to_utf8_bytes(text, &utf8) != PLAT_OK)
        return text;
    return utf8;
}

// The profile's text as a program reads it: a character the code page
// lacks becomes '?', as the profile service converts it.
std::string to_program_text(bool unicode, const std::string& text)
{
    std::string ansi;
    if (!unicode || text_from_utf8_bytes(text, &ansi) == PLAT_OK)
        return unicode ? ansi : text;
    ansi.clear();
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;
        while (i + n < text.size() && ((unsigned char)text[i + n] & 0xC0) == 0x80)
            ++n;
        std::string one;
        ansi += text_from_utf8_bytes(text.substr(i, n), &one) == PLAT_OK ? one : std::string("?");
        i += n;
    }
    return ansi;
}

// Appends text as a program reads it; a code-page profile's text as it is,
// without a copy.
void append_program_text(bool unicode, std::string_view text, std::string* out)
{
    if (unicode)
        out->append(to_program_text(unicode, std::string(text)));
    else
        out->append(text);
}

// The profile service counts Ctrl-Z as a blank too, so a DOS end-of-file
// mark at the end of a line or file disappears with the other blanks.
bool is_blank(char c)
{
    // ' ', '\t', '\n', '\v', '\f', '\r' and Ctrl-Z, tested as bits of one mask.
    const uint64_t blanks = 1ull << ' ' | 1ull << '\t' | 1ull << '\n' | 1ull << '\v' |
                            1ull << '\f' | 1ull << '\r' | 1ull << '\x1a';
    const unsigned char u = (unsigned char)c;
    return u <= ' ' && (blanks >> u & 1) != 0;
}

// The bytes of s from from up to to, both within s: every cut below is, so
// it is taken without substr's range check, which is not free on every
// line of every file read.
std::string_view cut(std::string_view s, size_t from, size_t to)
{
    return std::string_view(s.data() + from, to - from);
}

// The trims and cuts look into the line they are given, so that reading a
// file copies each name and value once, into the profile.
std::string_view trim_left(std::string_view s)
{
    size_t start = 0;
    while (start < s.size() && is_blank(s[start]))
        ++start;
    return cut(s, start, s.size());
}

std::string_view trim(std::string_view s)
{
    std::string_view t = trim_left(s);
    size_t end = t.size();
    while (end > 0 && is_blank(t[end - 1]))
        --end;
    return cut(t, 0, end);
}

// Names and values end at a zero byte, as the zero-terminated strings the
// service keeps them in do.
std::string_view up_to_zero(std::string_view s)
{
    return cut(s, 0, std::min(s.find('\0'), s.size()));
}

// One line of a file as the service reads it.
enum line_kind { LINE_BLANK, LINE_HEADER, LINE_KEY };

struct read_line {
    line_kind kind;
    std::string_view name;    // the section's name, or the key's
    std::string_view value;
    bool has_value;           // the key's line holds an '='
    bool nothing_before_equals;
};

read_line classify_line(std::string_view raw)
{
    read_line read = {LINE_BLANK, {}, {}, false, false};
    std::string_view line = trim(raw);
    if (line.empty())
        return read;
    if (line[0] == '[') {
        // The name runs to the last ']'; text after it is dropped.
        size_t close = line.rfind(']');
        if (close != std::string_view::npos && close > 0) {
            read.kind = LINE_HEADER;
            read.name = up_to_zero(trim(cut(line, 1, close)));
            return read;
        }
    }
    read.kind = LINE_KEY;
    size_t equals = line.find('=');
    read.has_value = equals != std::string_view::npos;
    if (read.has_value) {
        std::string_view before = trim(cut(line, 0, equals));
        read.nothing_before_equals = before.empty();
        read.name = up_to_zero(before);
        read.value = up_to_zero(trim_left(cut(line, equals + 1, line.size())));
    } else {
        read.name = up_to_zero(line);
    }
    return read;
}

// A line with no name directly after another nameless line of its section
// is dropped, as the profile service drops it: of "=", "==" and " = x " in
// a row only the first is kept.
bool dropped_as_nameless(const read_line& read, bool last_kept_nameless)
{
    return read.nothing_before_equals && last_kept_nameless;
}

// The lines of a file's text one at a time. A line ends at CR or at LF
// alike; the empty line between CR and LF is dropped as every blank line
// is. The next CR and the next LF are each looked for only once the lines
// have passed them.
struct line_walk {
    std::string_view text;
    size_t start;
    size_t next_cr;
    size_t next_lf;
};

line_walk start_walk(std::string_view text, size_t start)
{
    return {text, start, std::min(text.find('\r', start), text.size()),
            std::min(text.find('\n', start), text.size())};
}

bool next_line(line_walk* walk, std::string_view* line)
{
    if (walk->start >= walk->text.size())
        return false;
    if (walk->next_cr < walk->start)
        walk->next_cr = std::min(walk->text.find('\r', walk->start), walk->text.size());
    if (walk->next_lf < walk->start)
        walk->next_lf = std::min(walk->text.find('\n', walk->start), walk->text.size());
    const size_t end = std::min(walk->next_cr, walk->next_lf);
    *line = cut(walk->text, walk->start, end);
    walk->start = end + 1;
    return true;
}

void parse_line(std::string_view raw, ini_profile* profile)
{
    const read_line read = classify_line(raw);
    if (read.kind == LINE_BLANK)
        return;
    if (read.kind == LINE_HEADER) {
        profile->sections.emplace_back();
        profile->sections.back().name = read.name;
        return;
    }
    std::vector<ini_line>& lines = profile->sections.back().lines;
    if (dropped_as_nameless(read, !lines.empty() && lines.back().name.empty()))
        return;
    // Room for a few lines at once: most sections hold only a few, which
    // then take one list each instead of one per doubling.
    if (lines.empty())
        lines.reserve(8);
    ini_line entry;
    entry.name = read.name;
    entry.value = read.value;
    entry.has_value = read.has_value;
    lines.push_back(std::move(entry));
}

// Names compare without regard to case: code-page texts as the code page
// folds them, the UTF-8 of a Unicode file by its code points. Set while a
// Unicode profile is worked on (one profile at a time, in one thread).
bool unicode_names;

bool same_name(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;   // the same bytes are the same name, without a conversion
    return unicode_names ? text_compare_nocase(a, b) == 0 : text_equal_ansi_nocase(a, b);
}

// Blanks before and after a name given to a write do not count when it is
// looked up; a name created from it keeps the blanks after it.
std::string trim_for_match(const char* name)
{
    return std::string(trim(name));
}

bool delete_section(ini_profile* profile, const char* section)
{
    for (size_t i = 0; i < profile->sections.size(); ++i) {
        if (same_name(profile->sections[i].name, section)) {
            profile->sections.erase(profile->sections.begin() + (long)i);
            return true;
        }
    }
    return false;
}

bool delete_key(ini_profile* profile, const char* section, const char* key)
{
    for (ini_section& s : profile->sections) {
        if (!same_name(s.name, section))
            continue;
        for (size_t i = 0; i < s.lines.size(); ++i) {
            if (same_name(s.lines[i].name, key)) {
                s.lines.erase(s.lines.begin() + (long)i);
                return true;
            }
        }
    }
    return false;
}

// The line for section/key: the first match, else a new key at the end of
// the first matching section, else a new section at the end of the file.
ini_line* find_or_add(ini_profile* profile, const char* section, const char* key)
{
    std::string section_match = trim_for_match(section);
    std::string key_match = trim_for_match(key);
    ini_section* found = NULL;
    for (ini_section& s : profile->sections) {
        if (same_name(s.name, section_match)) {
            found = &s;
            break;
        }
    }
    if (found == NULL) {
        ini_section added;
        added.name = trim_left(section);
        profile->sections.push_back(added);
        found = &profile->sections.back();
    }
    for (ini_line& line : found->lines)
        if (same_name(line.name, key_match))
            return &line;
    ini_line added;
    added.name = trim_left(key);
    added.has_value = false;
    found->lines.push_back(added);
    return &found->lines.back();
}

}   // namespace

void ini_parse(const std::string& bytes, ini_profile* profile)
{
    profile->sections.clear();
    // Room for the nameless section and a few more at once, as for the
    // lines of a section: most files hold a few.
    profile->sections.reserve(4);
    profile->sections.push_back(ini_section());
    size_t start = 0;
    profile->utf8_mark = bytes.compare(0, 3, UTF8_MARK) == 0;
    profile->utf16_mark = bytes.compare(0, 2, UTF16LE_MARK) == 0;
    if (profile->utf16_mark) {
        ini_profile text_profile;
        ini_parse(utf16le_to_utf8(bytes, 2), &text_profile);
        profile->sections.swap(text_profile.sections);
        // A UTF-8 mark inside the UTF-16 text is a character like any other.
        if (text_profile.utf8_mark && !profile->sections.empty() && !profile->sections[0].lines.empty())
            profile->sections[0].lines[0].name.insert(0, UTF8_MARK);
        return;
    }
    if (profile->utf8_mark)
        start = 3;
    line_walk walk = start_walk(bytes, start);
    std::string_view line;
    while (next_line(&walk, &line))
        parse_line(line, profile);
}

std::string ini_serialize(const ini_profile& profile)
{
    // The text is put together piece by piece in one string made at its
    // size, not from a string for each header and value.
    size_t size = 3;
    for (const ini_section& section : profile.sections) {
        size += section.name.size() + 4;
        for (const ini_line& line : section.lines)
            size += line.name.size() + line.value.size() + 3;
    }
    std::string out;
    out.reserve(size);
    if (profile.utf8_mark && !profile.utf16_mark)
        out += UTF8_MARK;
    for (const ini_section& section : profile.sections) {
        // A nameless section has no header to write.
        if (!section.name.empty()) {
            out += '[';
            out += section.name;
            out += "]\r\n";
        }
        for (const ini_line& line : section.lines) {
            out += line.name;
            if (line.has_value) {
                out += '=';
                out += line.value;
            }
            out += "\r\n";
        }
    }
    if (profile.utf16_mark)
        return UTF16LE_MARK + utf8_to_utf16le(out);
    return out;
}

bool ini_apply_write(ini_profile* profile, const char* section, const char* key,
                     const char* value)
{
    unicode_names = is_unicode(*profile);
    std::string section_text = to_profile_text(unicode_names, section);
    std::string key_text = key != NULL ? to_profile_text(unicode_names, key) : std::string();
    bool changed;
    if (key == NULL) {
        changed = delete_section(profile, section_text.c_str());
    } else if (value == NULL) {
        changed = delete_key(profile, section_text.c_str(), key_text.c_str());
    } else {
        ini_line* line = find_or_add(profile, section_text.c_str(), key_text.c_str());
        std::string new_value(trim_left(to_profile_text(unicode_names, value)));
        changed = !line->has_value || line->value != new_value;
        line->value = new_value;
        line->has_value = true;
    }
    unicode_names = false;
    return changed;
}

namespace {

// Whether a line of a section is part of its list. Comment lines are not,
// nor a line with neither name nor '=' (one that begins with a NUL): its
// empty string would end the list for every reader.
bool listed(std::string_view name, bool has_value)
{
    if (!name.empty() && name[0] == ';')
        return false;
    return !name.empty() || has_value;
}

// Adds a line to the list in block, as a program reads it, if it is listed.
void list_line(bool unicode, std::string_view name, bool has_value, std::string_view value,
               std::string* block)
{
    if (!listed(name, has_value))
        return;
    append_program_text(unicode, name, block);
    if (has_value) {
        block->push_back('=');
        append_program_text(unicode, value, block);
    }
    block->push_back('\0');
}

// The list in block (each line one zero-terminated string) into buffer
// (size bytes), closed with a second zero.
uint32_t copy_list(std::string* block, char* buffer, uint32_t size)
{
    block->push_back('\0');
    uint32_t count = (uint32_t)block->size() - 1;

    if (count == 0 || size < 2) {
        // An empty list, or no room for any list: never beyond size bytes.
        memset(buffer, 0, size < 2 ? size : 2);
        return 0;
    }
    if (block->size() < size) {
        memcpy(buffer, block->data(), block->size());
        return count;
    }
    // It does not fit (or fills the buffer to the last byte, which the
    // service reports the same way): the block is cut at size bytes and
    // closed with two zeros, so the last string may be cut short.
    memcpy(buffer, block->data(), size);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

}   // namespace

std::string* ini_reuse(std::string* kept)
{
    if (kept->capacity() > ((size_t)1 << 20))
        std::string().swap(*kept);
    kept->clear();
    return kept;
}

uint32_t ini_copy_section(const ini_profile& profile, const char* section,
                          char* buffer, uint32_t size)
{
    // The whole block first, then as much of it as fits.
    if (buffer == NULL)
        return 0;
    thread_local std::string kept_block;
    std::string& block = *ini_reuse(&kept_block);
    const bool unicode = is_unicode(profile);
    unicode_names = unicode;
    std::string section_text = to_profile_text(unicode, section);
    for (const ini_section& s : profile.sections) {
        if (!same_name(s.name, section_text))
            continue;
        for (const ini_line& line : s.lines)
            list_line(unicode, line.name, line.has_value, line.value, &block);
        break;
    }
    unicode_names = false;
    return copy_list(&block, buffer, size);
}

uint32_t ini_read_section(const std::string& bytes, const char* section,
                          char* buffer, uint32_t size)
{
    if (buffer == NULL)
        return 0;
    const bool utf16 = bytes.compare(0, 2, UTF16LE_MARK) == 0;
    const std::string utf16_text = utf16 ? utf16le_to_utf8(bytes, 2) : std::string();
    // A UTF-8 mark at the start of UTF-16 text belongs to the first line's
    // name, which the profile puts right.
    if (utf16 && utf16_text.compare(0, 3, UTF8_MARK) == 0) {
        ini_profile profile;
        ini_parse(bytes, &profile);
        return ini_copy_section(profile, section, buffer, size);
    }
    const bool utf8 = !utf16 && bytes.compare(0, 3, UTF8_MARK) == 0;
    const bool unicode = utf8 || utf16;
    // The lines go to the list straight from the walk: the list is the
    // first section of the name, whose lines run to the next header.
    thread_local std::string kept_block;
    std::string& block = *ini_reuse(&kept_block);
    unicode_names = unicode;
    const std::string section_text = to_profile_text(unicode, section);
    bool in_section = same_name(std::string_view(), section_text);   // the nameless one
    bool last_kept_nameless = false;
    line_walk walk = utf16 ? start_walk(utf16_text, 0) : start_walk(bytes, utf8 ? 3 : 0);
    std::string_view raw;
    while (next_line(&walk, &raw)) {
        const read_line read = classify_line(raw);
        if (read.kind == LINE_BLANK)
            continue;
        if (read.kind == LINE_HEADER) {
            if (in_section)
                break;
            in_section = same_name(read.name, section_text);
            last_kept_nameless = false;
            continue;
        }
        if (!in_section || dropped_as_nameless(read, last_kept_nameless))
            continue;
        last_kept_nameless = read.name.empty();
        list_line(unicode, read.name, read.has_value, read.value, &block);
    }
    unicode_names = false;
    return copy_list(&block, buffer, size);
}
#endif
